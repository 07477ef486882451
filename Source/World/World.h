#pragma once

#include <functional>
#include <list>
#include <string>

#include "Entities/EntityList.h"
#include "Foundation/Keepable.h"
#include "Math/AABB.h"
#include "Math/Vec3.h"
#include "Math/Vec4.h"

namespace Veltrane
{
    class Attractor;
    class Body;
    class Camera;
    class CharacterController;
    class DirectionalLight;
    class Emitter;
    class Entity;
    class GraphicsDriver;
    class Joint;
    class Light;
    class Model;
    class NavMesh;
    class OctreeNode;
    class PickInfo;
    class Simulation;

    // One scene: every entity made while it is current joins its lists. It keeps the work
    // lists walked each frame, the queues of pending octree and navigation updates and
    // the scene octree. Its lists hold plain pointers; an entity's creation reference is
    // the one Clear(true) gives back.
    // A walk or an update keeps the world while it calls scripts. A script may release
    // the world from there (a game ending its level): the world then retires, no longer
    // current, and goes when the walk or update returns, which asks Released() after each
    // call it makes and calls no further script.
    class World : public Keepable
    {
    public:
        // The wall clock of Update and Render, replaceable by tests.
        static int (*Clock)();
        // The sound layer stands above this one and fills this in: the sound driver's
        // update of one world frame. Without it the step is skipped.
        static void (*UpdateSound)();

        GraphicsDriver* driver = nullptr;
        Vec4 ambientlight = Vec4(0.25f, 0.25f, 0.25f, 1);
        int frame = 0;
        Simulation* simulation = nullptr;
        OctreeNode* octree = nullptr;
        AABB aabb;
        EntityList updateworldentities;
        EntityList updatephysicsentities;
        EntityList postrenderentities;
        EntityList entities;
        std::list<Model*> models;
        std::list<Camera*> cameras;
        std::list<Light*> lights;
        std::list<DirectionalLight*> directionallights;
        std::list<Body*> bodies;
        EntityList navigationqueue;
        std::list<Emitter*> emitters;
        std::list<Attractor*> attractors;
        std::list<CharacterController*> charactercontrollers;
        std::list<Joint*> joints;
        float viewrangedistances[3] = {50, 250, 1000};
        NavMesh* navmesh = nullptr;
        EntityList octreequeue;
        Vec3 gravity = Vec3(0, -20, 0);
        int rendertime = 0;
        int updatetime = 0;
        int polygoncount = 0;
        int batchcount = 0;

        ~World() override;
        World(const World&) = delete;
        World& operator=(const World&) = delete;

        static World* Create();
        static World* GetCurrent();
        static void SetCurrent(World* world);

        // While one lives, the entities made join the given world, or none (a released
        // world is none). It ends with the world current before it current again, or
        // none if that one was released meanwhile. One that yields does so only unless a
        // script made a world current, or none, meanwhile: what one call builds as a
        // tree (a copy's parts, a scene's records) joins one world, though its scripts
        // (a component's error handler looked up through a guard on _G) may make another
        // one current, which then stays current.
        class Joining
        {
        public:
            enum Ending
            {
                Restoring,
                Yielding
            };
            Joining(World* world, Ending ending);
            ~Joining();
            Joining(const Joining&) = delete;
            Joining& operator=(const Joining&) = delete;

        private:
            World* const previous;
            // The scripts on the way may release it: kept, it is asked, never reached
            // after its end.
            const Keep keep;
            const unsigned chosen;
            const Ending ending;
        };

        std::string Debug() override;
        std::string GetClassName() override;
        virtual void UpdateOctree();
        virtual int CountEntities();
        virtual Entity* GetEntity(const int index);
        virtual bool Pick(const Vec3& p0, const Vec3& p1, PickInfo& pick, const float radius = 0,
                          const bool closest = false, const int collisiontype = 0);
        virtual bool Pick(const float x0, const float y0, const float z0, const float x1, const float y1,
                          const float z1, PickInfo& pick, const float radius = 0, const bool closest = false,
                          const int collisiontype = 0);
        virtual int Update();
        virtual int Render();
        virtual World* SetAmbientLight(const float brightness);
        virtual World* SetAmbientLight(const float r, const float g, const float b);
        virtual World* SetAmbientLight(const float r, const float g, const float b, const float a);
        virtual Vec4 GetAmbientLight();
        virtual void ForEachEntityInAABBDo(const AABB& box, void (*callback)(Entity*, Object*), Object* extra);
        // The entities the camera sees, after the queued placements; a null camera sees
        // nothing.
        virtual void ForEachVisibleEntityDo(Camera* camera, void (*callback)(Camera*, Entity*, Object*), Object* extra);
        // The named forms: the global Lua function of the name gets (camera, entity,
        // extra) or (entity, extra) for each entity, with the script error handler.
        virtual void ForEachVisibleEntityDo(Camera* camera, const std::string& functionname, Object* extra);
        virtual void ForEachEntityInAABBDo(const AABB& box, const std::string& functionname, Object* extra);
        static void ForEachVisibleEntityDoLuaCallback(Camera* camera, Entity* entity, Object* container);
        static void ForEachEntityInAABBDoLuaCallback(Entity* entity, Object* container);
        virtual void InvalidateNavMeshTiles(const AABB& box);
        virtual void Clear(const bool release);
        virtual bool UpdateNavigation();
        virtual bool NavMeshFinished();

        // Calls the named script function with a and b on each entity of the current
        // world, in list order; the event layer's seam.
        static void CallEntityScripts(const std::string& name, int a, int b);

        // Runs the named script function and the hooks of the id on each entity of the
        // work list; an entity with neither leaves the list. The simulation walks the
        // update-physics list with it at each step.
        void WalkWorkList(EntityList& list, const std::string& function, const int hook,
                          bool Entity::*membership);

    protected:
        // A released world is no longer current.
        void Retire() override;

    private:
        // An Update runs, a Render runs, the Render's cameras draw; a Render may run
        // inside an Update, and an Update in a Render once its cameras are done.
        bool updating = false;
        bool rendering = false;
        bool drawing = false;
        struct Frame
        {
            explicit Frame(bool& running) : running(running) { running = true; }
            ~Frame() { running = false; }
            bool& running;
        };

        World();
        // Pushes the error handler for the walk's calls, runs the walk with a container
        // of the name and the extra object, and puts the stack back.
        void WalkNamed(const std::string& functionname, Object* extra, const std::function<void(Object*)>& walk);
        void ProcessNavigationQueue();
        // Every camera that is not hidden renders, the newest first.
        void RenderCameras();
    };
}
