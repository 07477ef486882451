#pragma once

#include <list>
#include <string>

#include "Entities/Entity.h"
#include "Math/Vec2.h"

namespace Veltrane
{
    class OctreeNode;

    // The base of the light kinds. Point and spot lights keep the models and brushes
    // their range reaches and sit in their octree node's light list, so the renderer
    // finds the lights near any place; directional lights reach everything.
    class Light : public Entity
    {
    public:
        static constexpr int Dynamic = 1;
        static constexpr int Static = 2;

        float range = 5;
        Vec2 coneangles = Vec2(0, 90);
        // Not counted: an entity leaves this list before it dies, through the place its
        // light list's entry for this light records.
        EntityList litentities;
        float sortdistance = 0;
        std::list<Light*>::iterator worldlightlink;
        // The node whose light list holds this light's one entry, or null.
        OctreeNode* lightnode = nullptr;
        std::list<Entity*>::iterator lightnodelink;

        Light();
        ~Light() override;

        virtual void SetRange(const float range);
        virtual float GetRange();
        // Lists the entity as lit by the light and the light in the entity's light list,
        // each once however often a search meets the pair. Every lighting search links
        // through here, after emptying the list of its own side (the searching light's or
        // the searching entity's); ClearLighting of either side undoes it.
        void Reach(Entity* entity);

        std::string GetClassName() override;
        // A copy keeps the range and the cone angles, so that its boxes, copied with
        // the entity, match its range.
        void CopyTo(Entity* target, const int mode) override;
        void ClearLighting() override;
        void UpdateLighting() override;
        void SetMatrix(const Mat4& m, const bool global = true) override;
        void UpdateMatrix() override;
        void Show() override;
        void UpdateOctreeNode(const bool now) override;
        void RemoveOctreeNode() override;
        void SetViewRange(const int range) override;
        void LeaveWorld() override;

    protected:
        // Point and spot lights: the kinds that light entities and sit in node lists.
        bool Reaches();
        // The range cube as local box, for the kinds whose box is their reach.
        void UpdateRangeBox(const int flags);

    private:
        // The octree puts a light at the front of a node's light list each time it
        // inserts it; the entry recorded before goes, so one entry remains.
        void KeepOneLightEntry();
        void LeaveLightList();
        static void LightCallback(Entity* entity, Object* extra);
    };
}
