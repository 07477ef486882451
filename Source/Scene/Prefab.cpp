#include "Scene/Prefab.h"

#include "Entities/Entity.h"
#include "Foundation/Debug.h"
#include "Foundation/FileSystem.h"
#include "Foundation/String.h"
#include "Foundation/System.h"
#include "Graphics/GraphicsDriver.h"
#include "Scene/PrefabBase.h"
#include "World/World.h"

namespace Veltrane
{
    namespace
    {
        Entity* Fail(const std::string& real)
        {
            System::Print("Error: Failed to load prefab \"" + real + "\".");
            return nullptr;
        }

        // Parents before their children, as a scene file lists them.
        void Note(Entity* entity, Keepable::KeepList& tree)
        {
            tree.Add(entity);
            for (Entity* const child : entity->kids) Note(child, tree);
        }

        // An instance hears "Start" as one that a map places does: each of its entities
        // once. Its scripts may release anything; an instance whose root they released,
        // or whose world, is no load's result. The root's keep ends last, so that the
        // end of whatever else was kept (the world, which then releases its entities)
        // shows in the answer.
        Entity* Start(Entity* instance, const int flags)
        {
            if (!instance || (flags & Map::DeferStartScriptFunction)) return instance;
            const Keepable::Keep result(instance);
            {
                Keepable::KeepList tree;
                Note(instance, tree);
                World* const world = instance->world;
                const Keepable::Keep hold(world);
                for (size_t i = 0; i < tree.Size() && !(world && world->Released()); ++i)
                {
                    Entity* const entity = static_cast<Entity*>(tree[i]);
                    if (!entity->Released()) entity->CallFunction("Start", nullptr);
                }
            }
            return instance->Released() ? nullptr : instance;
        }
    }

    Entity* Prefab::Load(const std::string& path, const int flags)
    {
        GraphicsDriver* const driver = GraphicsDriver::GetCurrent();
        const std::string real = FileSystem::RealPath(path);
        const std::string key = String::Lower(real);
        if (PrefabBase::Reading(key)) return Fail(real);
        const bool managed = (flags & Asset::Unmanaged) == 0;
        if (managed)
        {
            bool other = false;
            if (PrefabBase* const cached = Asset::Cached<PrefabBase>(driver, key, other))
                return Start(cached->Instance(), flags);
            if (other) return Fail(real);
        }
        PrefabBase* const base = new PrefabBase;
        base->driver = driver;
        base->path = real;
        // The instance joins the world current as the call began, whichever one the
        // prototype's class code made current while it was read.
        World* const home = World::GetCurrent();
        const Keepable::Keep hold(home);
        // A base without a prototype would only give null instances: CreateNew keeps none.
        if (base->Reload(flags))
        {
            if (managed && driver) base->Cache(driver, key);
            Entity* instance = nullptr;
            {
                const World::Joining joining(home, World::Joining::Yielding);
                instance = base->Instance();
            }
            base->Release();
            if (instance)
            {
                // Every reference of the base is an instance's: this one, and any that a
                // script run while it was made (a guard on _G that its components' error
                // handler look-up met) made of the base, cached by then.
                Debug::Assert(static_cast<uint32_t>(base->GetRefCount()) == base->CountHolds(), "Assert failed.");
                return Start(instance, flags);
            }
            return Fail(real);
        }
        base->path.clear();
        base->Release();
        return Fail(real);
    }

    Entity* Prefab::Load(Stream* stream, const int flags)
    {
        Prefab reader("", stream);
        return reader.Read(flags) ? reader.Root() : nullptr;
    }
}
