// Test programs that step bodies run on the Bullet back end, installed before any test as
// the program's start-up installs it.
#include "Physics/Bullet/BulletPhysicsDriver.h"

namespace
{
    [[maybe_unused]] const bool installed = (Veltrane::BulletPhysicsDriver::Install(), true);
}
