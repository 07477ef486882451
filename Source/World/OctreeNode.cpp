/*
 * Builds and walks a world's scene octree. Each node splits into eight octants made on demand and
 * files entities into per-view-range lists. Counts of entities are summed up the parent chain, so
 * each node knows what its whole subtree holds. Three walks descend into the children whose boxes
 * pass a test before visiting the node's own entities: one by visibility, one by box overlap and
 * one by line pick. The visibility and box walks stop as soon as the world is released.
 */
#include "World/OctreeNode.h"

#include "Entities/Camera.h"
#include "Entities/Entity.h"
#include "Geometry/ConvexHull.h"
#include "Geometry/PickInfo.h"
#include "Graphics/OcclusionQuery.h"
#include "World/World.h"

namespace Veltrane
{
    namespace
    {
        // How many entities ahead of the one culled and drawn the walk asks for the
        // fields of: they lie far apart in memory, and one entity's work is too short to
        // hide the wait for the next one's.
        constexpr int PrefetchDistance = 4;

        // Point and spot lights are counted in the fifth slot and also join the node's light list,
        // besides their view-range list.
        bool IsPlacedLight(Entity* entity)
        {
            const int id = entity->GetClass();
            return id == Object::PointLightClass || id == Object::SpotLightClass;
        }
    }

    OctreeNode* OctreeNode::Create(const AABB& box, const int level)
    {
        // The result has no parent, so it is a root; its world and driver must be set before
        // children are made, because GetChild copies both from the parent.
        OctreeNode* const node = new OctreeNode;
        node->aabb = box;
        node->level = level;
        return node;
    }

    OctreeNode::~OctreeNode()
    {
        Clear();
        OcclusionQuery::DeleteAll(queries);
        // Descend stops at level 0, so only higher levels can own children; deleting a child runs
        // its destructor, which nulls the same slot again through its parent pointer.
        if (level > 0)
        {
            for (OctreeNode*& child : children)
            {
                delete child;
                child = nullptr;
            }
        }
        // The slot formula matches GetChild: octant (1,0,1) is slot 1*4+0*2+1 = 5.
        if (parent) parent->children[index.x * 4 + index.y * 2 + index.z] = nullptr;
    }

    OctreeNode* OctreeNode::GetChild(const int x, const int y, const int z)
    {
        OctreeNode*& slot = children[x * 4 + y * 2 + z];
        if (slot) return slot;
        OctreeNode* const child = new OctreeNode;
        child->index = iVec3(x, y, z);
        child->level = level - 1;
        child->parent = this;
        // Each octant is one half-size corner of the parent; for a parent from (0,0,0) to (8,8,8),
        // octant (1,0,1) spans (4,0,4) to (8,4,8).
        const Vec3 half = aabb.size * 0.5f;
        child->aabb.min = aabb.min + Vec3(x ? half.x : 0, y ? half.y : 0, z ? half.z : 0);
        child->aabb.max = child->aabb.min + half;
        child->aabb.Update();
        child->driver = driver;
        child->world = world;
        slot = child;
        return child;
    }

    template <typename Test>
    OctreeNode* OctreeNode::Descend(const Test& contains)
    {
        // Octants are tried in x, y, z order and each one tested is created, even when its test
        // fails; the deepest node that passes is returned, or this node when no octant passes, as
        // with a box that straddles a split.
        if (level <= 0) return this;
        for (int x = 0; x < 2; ++x)
            for (int y = 0; y < 2; ++y)
                for (int z = 0; z < 2; ++z)
                {
                    OctreeNode* const child = GetChild(x, y, z);
                    if (contains(child->aabb)) return child->Descend(contains);
                }
        return this;
    }

    OctreeNode* OctreeNode::FindNode(const AABB& box)
    {
        return Descend([&box](const AABB& node) { return node.ContainsAABB(box); });
    }

    OctreeNode* OctreeNode::FindNode(const Vec3& point)
    {
        return Descend([&point](const AABB& node) { return node.IntersectsPoint(point, 0); });
    }

    void OctreeNode::Count(Entity* entity, const int sign)
    {
        // A placed light with view range 2 gives {0,0,1,0,1}: its range slot plus the light slot,
        // negated on removal.
        int c[5] = {};
        c[entity->viewrange] = sign;
        if (IsPlacedLight(entity)) c[4] = sign;
        IncrementEntityCount(c[0], c[1], c[2], c[3], c[4]);
    }

    void OctreeNode::InsertEntity(Entity* entity)
    {
        Count(entity, 1);
        if (IsPlacedLight(entity)) lights.push_front(entity);
        // The node is recorded on the entity so that a later removal or move can find it.
        entities[entity->viewrange].PushFront(entity, entity->octreelink);
        entity->octreenode = this;
    }

    // Leaving the light list is the light's own step.
    void OctreeNode::RemoveEntity(Entity* entity)
    {
        Count(entity, -1);
        entities[entity->viewrange].Erase(entity->octreelink);
        entity->octreenode = nullptr;
    }

    void OctreeNode::IncrementEntityCount(const int c0, const int c1, const int c2, const int c3, const int c4)
    {
        // Adding to every ancestor makes a node's counts cover its whole subtree, which is what
        // lets the visibility walk skip empty branches.
        for (OctreeNode* node = this; node; node = node->parent)
        {
            node->counts[0] += c0;
            node->counts[1] += c1;
            node->counts[2] += c2;
            node->counts[3] += c3;
            node->counts[4] += c4;
        }
    }

    void OctreeNode::ForEachVisibleEntityDo(Camera* camera, void (*callback)(Camera*, Entity*, Object*), Object* extra)
    {
        // The walk's caller keeps the camera; a script that released it ends the walk.
        if (Halted() || camera->Released()) return;
        ++camera->octreenodesvisited;
        aabb.Update();
        // The node's distance picks r, the first list still drawn: with distances {50,250,1000}, a
        // camera range of 2000 and d=300, r falls from 4 to 3 and then to 2, so lists 2, 3 and 4
        // are walked. Without a world only 3 or 4 can be chosen.
        const double d = aabb.DistanceToPoint(camera->GetPosition(true), 0);
        const float* const distances = camera->world ? camera->world->viewrangedistances : nullptr;
        int r = 4;
        if (d < camera->range.y) r = 3;
        if (distances && d < distances[2]) r = 2;
        if (distances && d < distances[1]) r = 1;
        if (distances && d < distances[0]) r = 0;
        // The subtree is skipped when it holds no light and none of the lists r to 3 has an
        // entity; when r is 4, no pruning happens here.
        if (counts[4] == 0 && r <= 3)
        {
            bool any = false;
            for (int l = r; l <= 3; ++l) any = any || counts[l] != 0;
            if (!any) return;
        }
        for (OctreeNode* const child : children)
        {
            if (child && camera->frustum->IntersectsAABB(child->aabb) && !child->Occluded(camera))
                child->ForEachVisibleEntityDo(camera, callback, extra);
            // A callback below may have run a script, so the checks are repeated after every
            // child.
            if (Halted() || camera->Released()) return;
        }
        if (camera->debugoctreemode) camera->DrawAABB(aabb, true);
        for (int l = 0; l <= 4; ++l)
        {
            // List 4 is walked at any distance; lower lists only when they are at least r.
            if (l != 4 && l < r) continue;
            EntityList::Walk walk(entities[l]);
            while (walk.Next())
            {
                Entity* const entity = walk.Current();
                // The entity a few places ahead is requested now, so its fields are in cache by
                // the time the walk reaches it.
                if (Entity* const ahead = walk.Ahead(PrefetchDistance)) ahead->Prefetch();
                if (entity->renderableentitycount == 0 || entity->Hidden() || camera->CullsEntity(entity)) continue;
                callback(camera, entity, extra);
                if (Halted() || camera->Released()) return;
            }
        }
    }

    bool OctreeNode::Halted() const { return world && world->Released(); }

    OcclusionQuery* OctreeNode::GetOcclusionQuery(Camera* camera)
    {
        OcclusionQuery* const query = camera->GetOcclusionQuery(queries, driver);
        // The query records its node so that its result can be tied back to this box.
        if (query) query->node = this;
        return query;
    }

    bool OctreeNode::Occluded(Camera* camera)
    {
        if (!camera->occlusioncullingmode) return false;
        OcclusionQuery* const query = GetOcclusionQuery(camera);
        // Without a query for this camera the node counts as visible.
        return query && camera->QueryHides(*query, aabb, 1);
    }

    void OctreeNode::ForEachEntityInAABBDo(const AABB& box, void (*callback)(Entity*, Object*), Object* extra)
    {
        if (Halted()) return;
        for (OctreeNode* const child : children)
        {
            if (child && child->aabb.IntersectsAABB(box, 0)) child->ForEachEntityInAABBDo(box, callback, extra);
            if (Halted()) return;
        }
        for (int list = 0; list < 4; ++list)
        {
            EntityList::Walk walk(entities[list]);
            while (walk.Next())
            {
                Entity* const entity = walk.Current();
                // A dirty recursive box is refreshed before the test, so moved children are
                // included.
                if (entity->recursiveaabbdirty) entity->UpdateAABB(Entity::RecursiveAABB);
                if (!entity->recursiveaabb.IntersectsAABB(box, 0)) continue;
                callback(entity, extra);
                if (Halted()) return;
            }
        }
    }

    void OctreeNode::Clear()
    {
        for (OctreeNode* const child : children)
        {
            if (child) child->Clear();
        }
    }

    void OctreeNode::ForEachNodeInAABBDo(const AABB& box, void (*callback)(OctreeNode*, const AABB&, const char*),
                                         const char* data)
    {
        // This node is reported whether or not the box touches it; children are reported only when
        // their boxes intersect it, and this walk never checks for a released world.
        callback(this, box, data);
        for (OctreeNode* const child : children)
        {
            if (child && child->aabb.IntersectsAABB(box, 0)) child->ForEachNodeInAABBDo(box, callback, data);
        }
    }

    bool OctreeNode::Pick(const Vec3& p0, const Vec3& p1, PickInfo& pick, const float radius, const bool closest,
                          const int collisiontype)
    {
        Vec3 end = p1;
        bool hit = false;
        // A hit shortens the segment the later tests use; returns true when the search is over.
        const auto found = [&](const Vec3& position) {
            if (!closest) return true;
            hit = true;
            end = PickInfo::Cut(p0, p1, position);
            return end == p0;
        };
        for (OctreeNode* const child : children)
        {
            if (!child || !child->aabb.IntersectsLine(p0, end, radius)) continue;
            // Children are tested against the current, possibly shortened, end, so only nearer
            // hits can succeed later.
            if (child->Pick(p0, end, pick, radius, closest, collisiontype) && found(pick.position)) return true;
        }
        for (int list = 0; list < 4; ++list)
        {
            EntityList::Walk walk(entities[list]);
            while (walk.Next())
            {
                Entity* const entity = walk.Current();
                if (!entity->PickableBy(collisiontype)) continue;
                if (entity->recursiveaabbdirty) entity->UpdateAABB(Entity::RecursiveAABB);
                if (!entity->recursiveaabb.IntersectsLine(p0, end, radius)) continue;
                if (entity->Pick(p0, end, pick, radius, closest, true, collisiontype) && found(pick.position))
                    return true;
            }
        }
        // In closest mode the pick holds the last hit found, which is the nearest, since each
        // later test used a shorter segment.
        return hit;
    }
}
