/*
 * Filters Bullet's contact-response decision: optionally ignores static or kinematic partners, and
 * also requires the response table to call the pair solid.
 */
#include "Physics/Bullet/BulletDispatcher.h"

#include "Physics/Bullet/BulletContacts.h"

namespace Veltrane
{
    bool BulletDispatcher::needsResponse(const btCollisionObject* first, const btCollisionObject* second)
    {
        // While movingonly is set, a pair with any static or kinematic object gets no response.
        if (movingonly && (first->isStaticOrKinematicObject() || second->isStaticOrKinematicObject())) return false;
        return btCollisionDispatcher::needsResponse(first, second) && BulletContacts::Solid(first, second);
    }
}
