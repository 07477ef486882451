#include "Entities/Light.h"

#include <algorithm>

#include "Foundation/Debug.h"
#include "World/OctreeNode.h"
#include "World/World.h"

namespace Veltrane
{
    Light::Light()
    {
        islight = true;
        if (world)
        {
            world->lights.push_front(this);
            worldlightlink = world->lights.begin();
        }
    }

    Light::~Light()
    {
        ClearLighting();
        LeaveLightList();
        if (world) world->lights.erase(worldlightlink);
    }

    void Light::LeaveWorld()
    {
        if (!world) return;
        ClearLighting();
        LeaveLightList();
        world->lights.erase(worldlightlink);
        Entity::LeaveWorld();
    }

    bool Light::Reaches() { return classid == PointLightClass || classid == SpotLightClass; }

    // What lies in the new reach is lit from the next frame, not from the light's next
    // move.
    void Light::SetRange(const float newrange)
    {
        range = newrange;
        UpdateAABB(LocalAABB);
        UpdateAABB(GlobalAABB);
        if (Reaches()) UpdateLighting();
        UpdateOctreeNode(false);
    }

    float Light::GetRange() { return range; }

    std::string Light::GetClassName() { return "Light"; }

    void Light::UpdateRangeBox(const int flags)
    {
        if (flags & LocalAABB)
        {
            localaabb.min = Vec3(-range, -range, -range);
            localaabb.max = Vec3(range, range, range);
            localaabb.Update();
        }
        Entity::UpdateAABB(flags & ~LocalAABB);
    }

    void Light::CopyTo(Entity* target, const int mode)
    {
        Entity::CopyTo(target, mode);
        // A script may name an entity of any kind as the target: it gets the entity's part.
        Light* const light = dynamic_cast<Light*>(target);
        if (!light) return;
        light->coneangles = coneangles;
        light->SetRange(range);
    }

    // A search empties the list on its own side first, so that a pair it made already is
    // the newest entry of the light's list or of the entity's. An entity or a light that
    // has ended lists nothing more: a script run by its destruction (a child's Delete) may
    // move or make a light whose search takes up the entity's queued place in the octree,
    // after its destruction emptied its list for the last time.
    void Light::Reach(Entity* entity)
    {
        if (entity->Released() || Released()) return;
        if (!litentities.Empty() && litentities.items.front() == entity) return;
        if (!entity->lights.empty() && entity->lights.back().light == this) return;
        entity->lights.emplace_back(this);
        litentities.PushFront(entity, entity->lights.back().place);
        entity->lightsunsorted = true;
    }

    void Light::ClearLighting()
    {
        EntityList::Walk walk(litentities);
        while (walk.Next())
        {
            std::list<LightEntry>& lights = walk.Current()->lights;
            const auto entry = std::find(lights.begin(), lights.end(), this);
            Debug::Assert(entry != lights.end(), "Assert failed.");
            walk.EraseCurrent();
            lights.erase(entry);
        }
    }

    void Light::UpdateLighting()
    {
        ClearLighting();
        if (world) world->ForEachEntityInAABBDo(aabb, LightCallback, this);
    }

    void Light::LightCallback(Entity* entity, Object* extra)
    {
        Light* const light = static_cast<Light*>(extra);
        const int id = entity->GetClass();
        if ((id == ModelClass || id == BrushClass) && entity->aabb.IntersectsAABB(light->aabb, 0))
            light->Reach(entity);
        if (entity->renderableentitycount <= 0) return;
        for (Entity* const child : entity->kids)
        {
            if (child->renderableentitycount <= 0) continue;
            if (child->recursiveaabbdirty) child->UpdateAABB(RecursiveAABB);
            if (child->recursiveaabb.IntersectsAABB(light->aabb, 0)) LightCallback(child, light);
        }
    }

    void Light::SetMatrix(const Mat4& m, const bool global)
    {
        Entity::SetMatrix(m, global);
        if (Reaches()) UpdateLighting();
    }

    void Light::UpdateMatrix()
    {
        Entity::UpdateMatrix();
        if (Reaches()) UpdateLighting();
    }

    void Light::Show()
    {
        if (!hidden) return;
        Entity::Show();
        if (Reaches()) UpdateLighting();
    }

    void Light::UpdateOctreeNode(const bool now)
    {
        Entity::UpdateOctreeNode(now);
        if (Reaches()) KeepOneLightEntry();
    }

    void Light::RemoveOctreeNode()
    {
        LeaveLightList();
        Entity::RemoveOctreeNode();
    }

    void Light::SetViewRange(const int newrange)
    {
        Entity::SetViewRange(newrange);
        if (Reaches()) KeepOneLightEntry();
    }

    void Light::KeepOneLightEntry()
    {
        if (!octreenode) return LeaveLightList();
        std::list<Entity*>& list = octreenode->lights;
        const bool inserted = !list.empty() && list.front() == this &&
                              (lightnode != octreenode || list.begin() != lightnodelink);
        if (!inserted) return;
        LeaveLightList();
        lightnode = octreenode;
        lightnodelink = list.begin();
    }

    void Light::LeaveLightList()
    {
        if (lightnode) lightnode->lights.erase(lightnodelink);
        lightnode = nullptr;
    }
}
