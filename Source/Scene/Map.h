#pragma once

namespace Veltrane
{
    class Entity;
    class Object;

    // Scene files: the loader and its callbacks. The loading itself comes with the scene
    // file reader.
    class Map
    {
    public:
        // The loader's per-entity callback for a named Lua function: the extra argument
        // is a LuaHookContainer, and the function gets (entity, extra).
        static void LoadMapHook(Entity* entity, Object* container);
    };
}
