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
        // Set while Bullet's continuous collision cuts a swept body's move short at what
        // it meets: at moving bodies only. The world's own sweep cuts it at static
        // geometry (see BulletDynamicsWorld), face by face; the sphere inside a body
        // sliding along a floor of triangles meets the next one's edge, and Bullet would
        // stop the body there.
        bool movingonly = false;

        using btCollisionDispatcher::btCollisionDispatcher;

        bool needsResponse(const btCollisionObject* first, const btCollisionObject* second) override;
    };
}
