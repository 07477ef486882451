#include "Physics/Bullet/BulletDispatcher.h"

#include "Physics/Bullet/BulletContacts.h"

namespace Veltrane
{
    bool BulletDispatcher::needsResponse(const btCollisionObject* first, const btCollisionObject* second)
    {
        return btCollisionDispatcher::needsResponse(first, second) && BulletContacts::Solid(first, second);
    }
}
