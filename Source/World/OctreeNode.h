#pragma once

#include <list>
#include <map>

#include "Entities/EntityList.h"
#include "Foundation/Object.h"
#include "Math/AABB.h"
#include "Math/iVec3.h"

namespace Veltrane
{
    class Camera;
    class Entity;
    class GraphicsDriver;
    class OcclusionQuery;
    class PickInfo;
    class World;

    // A node of a world's scene octree. Top-level entities that are not hidden sit in
    // the node that best fits their recursive box, one list per view range; children are
    // made when a placement or a search first needs them and live as long as the tree.
    class OctreeNode : public Object
    {
    public:
        AABB aabb;
        GraphicsDriver* driver = nullptr;
        // The world whose tree this is: its walks stop once scripts released it.
        World* world = nullptr;
        OctreeNode* parent = nullptr;
        int level = 0;
        EntityList entities[5];
        // Point and spot lights placed here, newest first.
        std::list<Entity*> lights;
        OctreeNode* children[8] = {};
        int counts[5] = {};
        iVec3 index;
        std::map<Camera*, OcclusionQuery*> queries;

        ~OctreeNode() override;

        static OctreeNode* Create(const AABB& box, const int level);

        virtual void InsertEntity(Entity* entity);
        virtual void RemoveEntity(Entity* entity);
        virtual OcclusionQuery* GetOcclusionQuery(Camera* camera);
        virtual void IncrementEntityCount(const int c0, const int c1, const int c2, const int c3, const int c4);
        virtual void ForEachEntityInAABBDo(const AABB& box, void (*callback)(Entity*, Object*), Object* extra);
        // The camera's visibility walk: nodes in its frustum, nearer lists first pruned by
        // the view-range distances, children before the node's own entities.
        virtual void ForEachVisibleEntityDo(Camera* camera, void (*callback)(Camera*, Entity*, Object*),
                                            Object* extra);
        virtual OctreeNode* GetChild(const int x, const int y, const int z);
        virtual void Clear();
        virtual void ForEachNodeInAABBDo(const AABB& box, void (*callback)(OctreeNode*, const AABB&, const char*),
                                         const char* data);
        virtual OctreeNode* FindNode(const Vec3& point);
        virtual OctreeNode* FindNode(const AABB& box);
        virtual bool Pick(const Vec3& p0, const Vec3& p1, PickInfo& pick, const float radius, const bool closest,
                          const int collisiontype);

    private:
        // A script released the world: the walk calls nothing more.
        bool Halted() const;
        // Whether the camera's query of this node found no sample of its box.
        bool Occluded(Camera* camera);
        template <typename Test>
        OctreeNode* Descend(const Test& contains);
        // What placing the entity adds to the counts (sign 1) or removing it takes away.
        void Count(Entity* entity, const int sign);
    };
}
