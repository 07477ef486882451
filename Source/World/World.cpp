#include "World/World.h"

#include "Entities/Camera.h"
#include "Entities/Entity.h"
#include "Foundation/Debug.h"
#include "Foundation/Event.h"
#include "Foundation/ObjectLink.h"
#include "Foundation/Time.h"
#include "Graphics/Context.h"
#include "Graphics/GraphicsDriver.h"
#include "Navigation/NavMesh.h"
#include "Navigation/NavTile.h"
#include "Physics/PhysicsDriver.h"
#include "Physics/Simulation.h"
#include "Script/Interpreter.h"
#include "Script/StackGuard.h"
#include "World/LuaHookContainer.h"
#include "World/OctreeNode.h"

namespace Veltrane
{
    int (*World::Clock)() = Time::Millisecs;
    void (*World::UpdateSound)() = nullptr;

    namespace
    {
        World* current = nullptr;
        // How many times a script made a world, or none, current: a joining that yields
        // sees whether one chose while it lasted. The engine's own joinings count none.
        unsigned choices = 0;

        // Input events reach the scripts of the current world's entities through this.
        [[maybe_unused]] const bool eventseam = (Event::CallEntityScripts = World::CallEntityScripts, true);

        // A context's statistics report the current world's last frame.
        bool ReadCurrentStats(WorldStats& stats)
        {
            if (!current) return false;
            stats.polygons = current->polygoncount;
            stats.batches = current->batchcount;
            stats.rendertime = current->rendertime;
            stats.updatetime = current->updatetime;
            return true;
        }
        [[maybe_unused]] const bool statsseam = (Context::ReadWorldStats = ReadCurrentStats, true);
    }

    World::World() = default;

    World* World::Create()
    {
        World* const world = new World;
        world->aabb.min = Vec3(-512, -512, -512);
        world->aabb.max = Vec3(512, 512, 512);
        world->aabb.min.y -= 10;
        world->aabb.Update();
        world->octree = OctreeNode::Create(world->aabb, 7);
        world->octree->world = world;
        if (NavMesh::Backend) world->navmesh = NavMesh::Backend(world, 1024, 1024, 1024, 0, 0, 0, 0.5f, 1.8f, 0.5f);
        world->driver = GraphicsDriver::GetCurrent();
        if (PhysicsDriver* const physics = PhysicsDriver::GetCurrent())
        {
            world->simulation = physics->CreateSimulation();
            if (world->simulation) world->simulation->world = world;
        }
        SetCurrent(world);
        world->octree->driver = world->driver;
        return world;
    }

    World::~World()
    {
        // A world released by the last holder was cleared as it retired.
        if (!Released()) Clear(true);
        // What something else still holds stays alive, so it must not keep pointing into
        // this world.
        while (!entities.Empty()) entities.items.front()->LeaveWorld();
        delete simulation;
        delete navmesh;
        delete octree;
        simulation = nullptr;
        navmesh = nullptr;
        octree = nullptr;
        if (current == this) current = nullptr;
    }

    World* World::GetCurrent() { return current; }

    void World::SetCurrent(World* world)
    {
        current = world;
        ++choices;
    }

    namespace
    {
        World* Unreleased(World* world) { return world && !world->Released() ? world : nullptr; }
    }

    World::Joining::Joining(World* world, const Ending ending)
        : previous(current), keep(previous), chosen(choices), ending(ending)
    {
        current = Unreleased(world);
    }

    World::Joining::~Joining()
    {
        if (ending == Restoring || choices == chosen) current = Unreleased(previous);
    }

    std::string World::Debug() { return "{ambientlight=" + ambientlight.Debug() + "}"; }

    std::string World::GetClassName() { return "World"; }

    // A world ends for scripts at once, also inside a call of its own frame (a trigger
    // changing the level): its entities get the list's reference back, and each that
    // nothing else holds ends with it, its components hearing "Delete" before the script
    // goes on. The frame under way keeps what it still uses and calls no more scripts.
    void World::Retire()
    {
        if (current == this) current = nullptr;
        // Its entities' scripts no longer reach the world itself.
        Unbind();
        Clear(true);
    }

    void World::UpdateOctree()
    {
        // One at a time from the front: a placement may queue another entity.
        while (!octreequeue.Empty())
        {
            Entity* const entity = octreequeue.items.front();
            octreequeue.Erase(entity->octreequeuelink);
            entity->octreequeued = false;
            entity->UpdateOctreeNode(true);
        }
    }

    int World::CountEntities() { return static_cast<int>(entities.Size()); }

    Entity* World::GetEntity(const int index)
    {
        if (index < 0 || index >= CountEntities()) return nullptr;
        return entities.At(index);
    }

    bool World::Pick(const Vec3& p0, const Vec3& p1, PickInfo& pick, const float radius, const bool closest,
                     const int collisiontype)
    {
        UpdateOctree();
        return octree->Pick(p0, p1, pick, radius, closest, collisiontype);
    }

    bool World::Pick(const float x0, const float y0, const float z0, const float x1, const float y1, const float z1,
                     PickInfo& pick, const float radius, const bool closest, const int collisiontype)
    {
        return Pick(Vec3(x0, y0, z0), Vec3(x1, y1, z1), pick, radius, closest, collisiontype);
    }

    void World::WalkWorkList(EntityList& list, const std::string& function, const int hook,
                             bool Entity::*membership)
    {
        const Keep hold(this);
        EntityList::Walk walk(list);
        while (!hold.Released() && walk.Next())
        {
            Entity* const entity = walk.Current();
            bool kept = entity->CallFunction(function, nullptr);
            if (walk.Gone()) continue;
            for (const Object::Hook callback : entity->GetHooks(hook))
            {
                if (hold.Released()) return;
                callback(entity);
                kept = true;
                if (walk.Gone()) break;
            }
            if (hold.Released()) return;
            if (walk.Gone() || kept) continue;
            entity->*membership = false;
            walk.EraseCurrent();
        }
    }

    void World::ProcessNavigationQueue()
    {
        while (!navigationqueue.Empty())
        {
            Entity* const entity = navigationqueue.items.front();
            navigationqueue.Erase(entity->navigationqueuelink);
            entity->navigationqueued = false;
            for (NavTile* const tile : entity->navtiles) tile->Invalidate();
            entity->navtiles.clear();
            if (entity->navigationmode && navmesh) navmesh->InvalidateTiles(entity->aabb);
        }
    }

    int World::Update()
    {
        // One update of the world at a time, and none while its cameras draw: a script
        // that they call may ask for one, which does nothing. An update's script may
        // render, and a post-render script may update.
        if (updating || drawing) return 0;
        const Keep hold(this);
        const Frame busy(updating);
        const int start = Clock();
        if (simulation) simulation->Update();
        if (hold.Released()) return 0;
        WalkWorkList(updateworldentities, "UpdateWorld", Entity::UpdateWorldHook, &Entity::inupdateworldlist);
        if (hold.Released()) return 0;
        ProcessNavigationQueue();
        if (UpdateSound) UpdateSound();
        updatetime = Clock() - start;
        return updatetime;
    }

    // The world's counters sum what every camera drew, so the statistics show the
    // whole frame.
    int World::Render()
    {
        if (rendering) return 0;
        const Keep hold(this);
        const Frame busy(rendering);
        const int start = Clock();
        ++frame;
        polygoncount = batchcount = 0;
        UpdateOctree();
        RenderCameras();
        if (driver) driver->SetShader(nullptr);
        if (hold.Released()) return 0;
        WalkWorkList(postrenderentities, "PostRender", Entity::PostRenderHook, &Entity::inpostrenderlist);
        rendertime = Clock() - start;
        return rendertime;
    }

    // A camera's scripts may hide, show or release any camera, itself included: each
    // stays until the cameras are done.
    void World::RenderCameras()
    {
        const Frame busy(drawing);
        KeepList passes;
        for (Camera* const camera : cameras) passes.Add(camera);
        for (std::size_t i = 0; i < passes.Size(); ++i)
        {
            Camera* const camera = static_cast<Camera*>(passes[i]);
            if (camera->Released() || camera->Hidden()) continue;
            camera->Render();
            if (Released()) return;
            if (camera->Released()) continue;
            polygoncount += camera->polygonsdrawn;
            batchcount += camera->batchesdrawn;
        }
    }

    World* World::SetAmbientLight(const float brightness) { return SetAmbientLight(brightness, brightness, brightness); }

    World* World::SetAmbientLight(const float r, const float g, const float b)
    {
        return SetAmbientLight(r, g, b, ambientlight.w);
    }

    World* World::SetAmbientLight(const float r, const float g, const float b, const float a)
    {
        ambientlight = Vec4(r, g, b, a);
        return this;
    }

    Vec4 World::GetAmbientLight() { return ambientlight; }

    void World::ForEachEntityInAABBDo(const AABB& box, void (*callback)(Entity*, Object*), Object* extra)
    {
        const Keep hold(this);
        UpdateOctree();
        octree->ForEachEntityInAABBDo(box, callback, extra);
    }

    void World::ForEachVisibleEntityDo(Camera* camera, void (*callback)(Camera*, Entity*, Object*), Object* extra)
    {
        if (!camera || camera->Released()) return;
        const Keep hold(this);
        const Keep seeing(camera);
        UpdateOctree();
        octree->ForEachVisibleEntityDo(camera, callback, extra);
    }

    void World::WalkNamed(const std::string& functionname, Object* extra, const std::function<void(Object*)>& walk)
    {
        const Keep hold(this);
        UpdateOctree();
        LuaHookContainer container;
        container.SetUserData(extra);
        container.functionname = functionname;
        container.world = this;
        const StackGuard guard;
        // The handler's look-up may run a script that ends the extra object.
        const ObjectLink link(extra);
        Interpreter::GetGlobal("LuaErrorHandler");
        container.handler = Interpreter::GetStackSize();
        Interpreter::PushObject(link);
        container.extra = Interpreter::GetStackSize();
        walk(&container);
    }

    void World::ForEachVisibleEntityDo(Camera* camera, const std::string& functionname, Object* extra)
    {
        // The handler's look-up may run a script that releases the camera: kept, a
        // released camera sees nothing.
        const Keep seeing(camera);
        WalkNamed(functionname, extra, [&](Object* container) {
            ForEachVisibleEntityDo(camera, ForEachVisibleEntityDoLuaCallback, container);
        });
    }

    void World::ForEachEntityInAABBDo(const AABB& box, const std::string& functionname, Object* extra)
    {
        WalkNamed(functionname, extra, [&](Object* container) {
            octree->ForEachEntityInAABBDo(box, ForEachEntityInAABBDoLuaCallback, container);
        });
    }

    // An entity a script released during the walk is gone for scripts, though the walk
    // still meets it.
    void World::ForEachVisibleEntityDoLuaCallback(Camera* camera, Entity* entity, Object* object)
    {
        if (entity->Released()) return;
        static_cast<LuaHookContainer*>(object)->Call({camera, entity});
    }

    void World::ForEachEntityInAABBDoLuaCallback(Entity* entity, Object* object)
    {
        if (entity->Released()) return;
        static_cast<LuaHookContainer*>(object)->Call({entity});
    }

    void World::InvalidateNavMeshTiles(const AABB& box)
    {
        if (navmesh) navmesh->InvalidateTiles(box);
    }

    void World::Clear(const bool release)
    {
        EntityList::Walk walk(entities);
        while (walk.Next())
        {
            Entity* const entity = walk.Current();
            if (!release)
                entity->Free();
            // An entity being destroyed (a child's "Delete" released this world) has no
            // reference left to give back: it only leaves the world, as a held one does.
            else if (entity->refcount > 0)
                entity->Release();
        }
    }

    bool World::UpdateNavigation()
    {
        ProcessNavigationQueue();
        return navmesh ? navmesh->Update() : false;
    }

    bool World::NavMeshFinished() { return navmesh ? navmesh->Finished() : true; }

    void World::CallEntityScripts(const std::string& name, int a, int b)
    {
        World* const world = current;
        if (!world) return;
        const Keep hold(world);
        EntityList::Walk walk(world->entities);
        while (!hold.Released() && walk.Next()) walk.Current()->CallFunction(name, a, b);
    }
}
