#pragma once

class btCollisionDispatcher;
struct btBroadphasePair;
struct btDispatcherInfo;

namespace Veltrane
{
    // Bullet's near callback: the response table decides whether a pair meets, triggers
    // are recorded without contact, and every contact point is recorded with the
    // pair's restitution and friction.
    class BulletContacts
    {
    public:
        // Below this sliding speed a contact grips with the static friction.
        static constexpr float SlipSpeed = 0.1f;

        static void NearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher,
                                 const btDispatcherInfo& info);
    };
}
