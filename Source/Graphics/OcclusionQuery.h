#pragma once

#include <list>
#include <map>

#include "Foundation/Object.h"
#include "Math/AABB.h"

namespace Veltrane
{
    class Camera;
    class Entity;
    class OctreeNode;

    // A count of the samples of a box that passed the depth test in an earlier frame,
    // kept per camera by an entity or an octree node. The camera owns its queries; the
    // owner that asked for one only points at it.
    class OcclusionQuery : public Object
    {
    public:
        static constexpr int NotIssued = 0;
        static constexpr int Running = 1;
        static constexpr int Waiting = 2;
        static constexpr int Ready = 3;

        // Takes a dying query out of its owner's map and its camera's lists. Owners and
        // cameras live above the graphics subsystem, so the camera's subsystem fills it;
        // while it is missing a query leaves nothing behind.
        static void (*Unlink)(OcclusionQuery& query);

        AABB box;
        Entity* entity = nullptr;
        OctreeNode* node = nullptr;
        Camera* camera = nullptr;
        // The world frame at which the owner last asked; the owner reads and writes it.
        int lastframe = -1;
        std::list<OcclusionQuery*>::iterator cameralink;

        // A dying owner's queries go with it, leaving their cameras' lists.
        static void DeleteAll(std::map<Camera*, OcclusionQuery*>& owned);

        OcclusionQuery() = default;
        ~OcclusionQuery() override;

        virtual void Reset() = 0;
        virtual void Begin() = 0;
        virtual void End() = 0;
        virtual unsigned int GetResult() = 0;
        virtual int GetState() = 0;
    };
}
