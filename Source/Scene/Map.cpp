#include "Scene/Map.h"

#include "Entities/Entity.h"
#include "World/LuaHookContainer.h"

namespace Veltrane
{
    // The loader runs no script before the hook, so the hook fetches the error handler
    // itself for every entity.
    void Map::LoadMapHook(Entity* entity, Object* object)
    {
        auto* const container = static_cast<LuaHookContainer*>(object);
        container->Call({entity, static_cast<Object*>(container->GetUserData())}, true);
    }
}
