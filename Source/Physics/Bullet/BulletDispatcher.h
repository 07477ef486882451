#pragma once

#include <BulletCollision/CollisionDispatch/btCollisionDispatcher.h>

namespace Veltrane
{
    // Bullet's dispatcher, whose pairs get a contact response only where the response
    // table gives them contacts: Bullet's continuous collision asks it what a swept body
    // stops at, and the solver which of the pairs' contacts to solve.
    class BulletDispatcher : public btCollisionDispatcher
    {
    public:
        using btCollisionDispatcher::btCollisionDispatcher;

        bool needsResponse(const btCollisionObject* first, const btCollisionObject* second) override;
    };
}
