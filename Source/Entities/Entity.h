#pragma once

#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Entities/ChildList.h"
#include "Entities/EntityList.h"
#include "Foundation/Keepable.h"
#include "Math/AABB.h"
#include "Math/Mat4.h"
#include "Math/Quat.h"
#include "Math/Vec3.h"
#include "Math/Vec4.h"

namespace Veltrane
{
    class Body;
    class Bone;
    class Camera;
    class CharacterController;
    class Component;
    class GraphicsDriver;
    class Joint;
    class Light;
    class Material;
    class Model;
    class NavTile;
    class OcclusionQuery;
    class OctreeNode;
    class PhysicsDriver;
    class PickInfo;
    class PrefabBase;
    class Shape;
    class Sound;
    class Source;
    class World;

    // A light in an entity's light list, with the entity's place in that light's list of
    // the entities it lights, so that either side leaves the other's list in constant time.
    // It reads as the light.
    struct LightEntry
    {
        Light* light;
        EntityList::Link place;

        LightEntry(Light* light) : light(light) {}
        operator Light*() const { return light; }
    };

    static constexpr int COLOR_DIFFUSE = 0;
    static constexpr int COLOR_SPECULAR = 1;
    static constexpr int COLOR_EDIT = 2;

    // The scene node every kind of scene object derives from. A new entity joins the
    // current world's lists and queues its octree placement; moving, showing or
    // re-parenting it only queues work that the world performs at its next render, pick
    // or walk. Members that later kinds and subsystems fill stay empty here.
    class Entity : public Keepable
    {
    public:
        static constexpr int LocalAABB = 1;
        static constexpr int GlobalAABB = 2;
        static constexpr int RecursiveAABB = 4;
        static constexpr int NearViewRange = 0;
        static constexpr int MediumViewRange = 1;
        static constexpr int FarViewRange = 2;
        static constexpr int MaxViewRange = 3;
        static constexpr int InfiniteViewRange = 4;
        static constexpr int SpherePick = 1;
        static constexpr int PolygonPick = 2;
        static constexpr int RigidBodyPhysics = 1;
        static constexpr int CharacterPhysics = 2;
        static constexpr int UpdateWorldHook = 2;
        static constexpr int UpdatePhysicsHook = 4;
        static constexpr int DrawHook = 5;
        static constexpr int DrawEachHook = 6;
        static constexpr int UpdateMatrixHook = 7;
        static constexpr int CollisionHook = 8;
        static constexpr int PostRenderHook = 9;
        // The hooks under DrawEachHook take the camera too; they are registered cast to
        // Hook and called back as this type.
        typedef void (*DrawEachFunction)(Object* entity, Camera* camera);

        // The entity file reader's progress: how deeply the child lists being read are
        // nested, and whether the file ended before its records did or a count asked for
        // more than the bytes left can hold, which ends the read. The model factory sets
        // them before a read and checks them after.
        static int readnesting;
        static bool readdamaged;
        // The least one record of an entity file takes: its class id and an entity block.
        static constexpr int SmallestRecord = 4 + 88;

        // True when the stream still holds the bytes a read is about to take; otherwise
        // the file is damaged and the read ends.
        static bool ReadFits(Stream* stream, const int64_t bytes);

        GraphicsDriver* driver = nullptr;
        Body* body = nullptr;
        float mass = 0;
        EntityList::Link worldlink;
        ChildList::iterator parentlink;
        bool hidden = false;
        Material* material = nullptr;
        World* world = nullptr;
        Vec3 position = Vec3(0, 0, 0);
        Vec3 rotation = Vec3(0, 0, 0);
        Quat quaternion;
        Vec3 scale = Vec3(1, 1, 1);
        Mat4 mat;
        bool navigationqueued = false;
        bool octreequeued = false;
        EntityList::Link octreequeuelink;
        EntityList::Link navigationqueuelink;
        EntityList::Link octreelink;
        EntityList::Link updateworldlink;
        bool inupdateworldlist = true;
        EntityList::Link updatephysicslink;
        bool inupdatephysicslist = true;
        EntityList::Link postrenderlink;
        bool inpostrenderlist = true;
        OctreeNode* octreenode = nullptr;
        Vec4 color[3] = {Vec4(1, 1, 1, 1), Vec4(1, 1, 1, 1), Vec4(1, 1, 1, 1)};
        float intensity[3] = {1, 1, 1};
        AABB aabb;
        AABB localaabb;
        AABB recursiveaabb;
        bool recursiveaabbdirty = true;
        Entity* parent = nullptr;
        GraphicsDriver* graphicsdriver = nullptr;
        PhysicsDriver* physicsdriver = nullptr;
        ChildList kids;
        std::map<std::string, std::string> keyvalues;
        bool loadedfromfile = false;
        bool navigationmode = false;
        int collisiontype = 1;
        bool matrixlocked = false;
        bool occlusioncullingmode = false;
        std::map<Camera*, OcclusionQuery*> occlusionqueries;
        int viewrange = MaxViewRange;
        bool islight = false;
        std::list<LightEntry> lights;
        bool lit = false;
        bool lightingdirty = true;
        int group = 0;
        bool selected = false;
        std::map<std::string, Component*> components;
        std::vector<NavTile*> navtiles;
        std::list<Joint*> joints;
        std::vector<std::vector<float>> animationkeys;
        std::vector<Bone*> bones;
        bool isfileroot = false;
        Entity* fileroot = nullptr;
        Mat4 skinmatrices[2];
        std::vector<int> animationlengths;
        PrefabBase* prefabbase = nullptr;
        // The reference an instance root holds on its prefab base, given back when the
        // root goes; the prototype root records its base without one.
        Object* prefabhold = nullptr;
        int pickmode = 0;
        float pickradius = 0.5f;
        int lastdrawnframe = -1;
        bool isprefab = false;
        std::string prefabpath;
        int mapindex = 0;
        bool renderable = false;
        int renderableentitycount = 0;
        int physicsmode = RigidBodyPhysics;
        CharacterController* charactercontroller = nullptr;
        std::list<CharacterController*> followers;
        float charactercontrollerangle = 0;
        // The voices the entity emitted that have not been seen to stop, newest first.
        // Each is held by its one reference, which the entity gives up when it goes.
        std::list<Source*> sources;
        int lightcount = 0;
        Shape* shape = nullptr;
        bool lightsunsorted = true;

        Entity();
        ~Entity() override;
        // Every kind lives in the entity heap (see EntityHeap).
        static void* operator new(std::size_t size);
        static void operator delete(void* block, std::size_t size);
        Entity(const Entity&) = delete;
        Entity& operator=(const Entity&) = delete;

        // Object
        void AddHook(const int id, Hook function) override;
        std::string Debug() override;

        virtual Entity* Copy(const bool recursive = true) = 0;
        virtual Entity* Instance(const bool recursive = true) = 0;
        // Deletes the entity at once, whatever its reference count.
        virtual void Free();

        // Hierarchy
        virtual void SetParent(Entity* parent, const bool global = true);
        virtual Entity* GetParent();
        virtual int CountChildren();
        virtual Entity* GetChild(const int index);
        Entity* FindChild(const std::string& name);
        virtual void IncrementLightCount(const int n);
        // Animation sequences: per entity, key frames of the local position and
        // orientation, sampled down the hierarchy.
        virtual int CountAnimations();
        virtual int GetAnimationLength(const int sequence = 0, const bool stored = true);
        // The identity outside the entity's key frames.
        virtual Mat4 GetAnimationFrame(const int frame, const int sequence = 0);
        virtual void SetAnimationFrame(const double& time, const float blend = 1, const int sequence = 0,
                                       const bool recursive = true);
        virtual int ExtractAnimationSequence(const int sequence, const int start, const int length);
        virtual void RemoveAnimationSequence(const int sequence);
        virtual void CopyAnimations(Entity* source);
        virtual int LoadAnimation(const std::string& path);

        // The bone array of a loaded model file's root.
        virtual Bone* GetBone(const int index);
        virtual void PopulateFileRootBoneArray(Entity* root);
        virtual Entity* GetFileRoot();
        // Merges the subtree's models into the target and destroys the children.
        virtual void Collapse(Model* target);

        // The entity file: this entity's block, and a model's surfaces and children.
        // False when the file cannot be created or written whole.
        virtual bool Save(const std::string& path, const bool = false);
        Stream* Serialize(Stream* stream) override;
        void Deserialize(Stream* stream) override;
        virtual void SerializeChildren(Stream* stream);
        virtual void DeserializeChildren(Stream* stream);
        float GetDistanceToEntity(Entity* other);
        Entity* Update() { return this; }

        // Transforms
        virtual Vec3 GetPosition(const bool global = false);
        virtual Vec3 GetRotation(const bool global = false);
        virtual Vec3 GetScale(const bool global = false);
        virtual Quat GetQuaternion(const bool global = false);
        virtual Mat4 GetMatrix(const bool global = true);
        virtual void SetPosition(const Vec3& position, const bool global = false);
        virtual void SetPosition(const float x, const float y, const float z, const bool global = false);
        virtual void SetRotation(const Vec3& rotation, const bool global = false);
        virtual void SetRotation(const Quat& rotation, const bool global = false);
        virtual void SetRotation(const float pitch, const float yaw, const float roll, const bool global = false);
        virtual void SetQuaternion(const Quat& rotation, const bool global = false);
        virtual void SetScale(const float s);
        virtual void SetScale(const Vec3& scale);
        virtual void SetScale(const float x, const float y, const float z);
        virtual void SetMatrix(const Mat4& m, const bool global = true);
        virtual void Translate(const float x, const float y, const float z, const bool global = false);
        virtual void Move(const Vec3& offset, const bool global = false);
        virtual void Move(const float x, const float y, const float z, const bool global = false);
        virtual void Turn(const Vec3& angles, const bool global = false);
        virtual void Turn(const float pitch, const float yaw, const float roll, const bool global = false);
        virtual void Point(Entity* target, const int axis = 2, const float rate = 1, const float roll = 0);
        virtual void AlignToVector(const float x, const float y, const float z, const int axis = 2,
                                   const float rate = 1, const float roll = 0);
        virtual void AlignToVector(const Vec3& direction, const int axis = 2, const float rate = 1,
                                   const float roll = 0);
        virtual void LockMatrix();
        virtual void UnlockMatrix();
        virtual void UpdateMatrix();
        virtual void UpdateGlobalOrientation();
        virtual void UpdateLocalOrientation();
        virtual void UpdateKids();
        virtual void UpdateNavigation();

        // Bounds, visibility and placement
        virtual void UpdateAABB(const int flags);
        virtual AABB GetAABB(const int kind = GlobalAABB);
        virtual void InvalidateRecursiveAABB();
        virtual void Hide();
        virtual void Show();
        virtual bool Hidden();
        virtual int GetViewRange();
        virtual void SetViewRange(const int range);
        virtual void UpdateOctreeNode(const bool now);
        // Not drawn in its world's current frame; never for an entity without a world.
        virtual bool GetCulled();
        virtual void RemoveOctreeNode();
        virtual void IncrementRenderableEntityCount(const int n);

        // Picking and lighting
        virtual bool Pick(const Vec3& p0, const Vec3& p1, PickInfo& pick, const float radius = 0,
                          const bool closest = false, const bool recursive = false, const int collisiontype = 0);
        // A pick of a collision type above 0 examines only entities whose collision type
        // collides with it; without a physics driver nothing does.
        bool PickableBy(const int collisiontype);
        virtual void SetPickMode(const int mode);
        virtual int GetPickMode();
        virtual void SetPickRadius(const float radius);
        virtual float GetPickRadius();
        virtual void ClearLighting();
        virtual void UpdateLighting();
        virtual void SortLights();
        // Lights the entity with e when e is a point or spot light whose box meets its
        // own, then looks for lights among e's children.
        static void UpdateLightCallback(Entity* e, Object* lit);
        // Nearest first; at equal distances the higher address first.
        static bool CompareLights(Light* a, Light* b);

        // Occlusion culling: one query per camera, made on first request.
        virtual void SetOcclusionCullingMode(const bool mode);
        virtual bool GetOcclusionCullingMode();
        virtual OcclusionQuery* GetOcclusionQuery(Camera* camera);
        // Whether the camera's query found fewer than 5 samples of the recursive box.
        virtual bool OcclusionCulled(Camera* camera);

        // Drawing
        virtual void Draw(Camera* camera, const bool drawkids, const bool kidsflag);
        virtual void DrawKids(Camera* camera, const bool kidsflag);

        // Colours, material and selection. A slot is COLOR_DIFFUSE, COLOR_SPECULAR or
        // COLOR_EDIT; any other slot reads as zero and takes nothing.
        virtual void SetColor(const float r, const float g, const float b, const float a, const int slot = COLOR_DIFFUSE,
                              const bool recursive = false);
        virtual void SetColor(const Vec4& color, const int slot = COLOR_DIFFUSE, const bool recursive = false);
        virtual void SetColor(const float r, const float g, const float b);
        virtual Vec4 GetColor(const int slot = COLOR_DIFFUSE);
        virtual void SetIntensity(const float intensity, const int slot = COLOR_DIFFUSE, const bool recursive = false);
        virtual float GetIntensity(const int slot = COLOR_DIFFUSE);
        virtual void SetMaterial(Material* material, const bool recursive = false);
        virtual Material* GetMaterial();
        virtual void SetSelected(const bool selected);
        virtual bool GetSelected();
        // The colour of the slot as drawing hands it on: r, g and b times the slot's
        // intensity, alpha unchanged.
        Vec4 GetDrawColor(const int slot);
        bool Active();

        // Copying: the base settings onto a freshly made entity of the caller's kind, and
        // a duplicate of every child (Copy for mode 1, Instance otherwise).
        virtual void CopyTo(Entity* target, const int mode);
        virtual void CopyKids(Entity* target, const int mode);

        // Physics: settings reach the body, which hands them to the simulation's next
        // step; without a body setters do nothing and getters give false or zero. A call
        // given a number PhysicsInput refuses changes nothing (GoToPoint and Follow answer
        // false).
        virtual void SetMass(const float mass);
        virtual float GetMass();
        // Keeps a reference to the shape, taken before the old one is given up.
        virtual void SetShape(Shape* shape);
        // Gives the body the shape alone: GetShape still answers the last shape set above.
        virtual void SetShape(Shape* shape, const Mat4& offset);
        virtual Shape* GetShape();
        // Gives the body a shape of the entity's own geometry; a plain entity has none.
        virtual bool BuildShape(const bool, const bool);
        virtual void SetCollisionType(const int type);
        virtual int GetCollisionType();
        virtual void SetSweptCollisionMode(const bool mode);
        virtual bool GetSweptCollisionMode();
        virtual void SetGravityMode(const bool mode);
        virtual bool GetGravityMode();
        virtual void SetFriction(const float staticfriction, const float kineticfriction);
        virtual void AddForce(const float x, const float y, const float z, const bool global);
        virtual void AddForce(const Vec3& force, const bool global);
        virtual void AddTorque(const float x, const float y, const float z, const bool global);
        virtual void AddTorque(const Vec3& torque, const bool global);
        virtual void AddPointForce(const float fx, const float fy, const float fz, const float px, const float py,
                                   const float pz, const bool global);
        virtual void AddPointForce(const Vec3& force, const Vec3& point, const bool global);
        virtual Vec3 GetVelocity(const bool global = true);
        virtual Vec3 GetOmega(const bool global = true);
        virtual Vec3 GetPointVelocity(const float x, const float y, const float z);
        virtual Vec3 GetPointVelocity(const Vec3& point);
        // Drives the body towards a pose by a force, resp. a torque, in one step.
        virtual void PhysicsSetPosition(const float x, const float y, const float z, const float strength);
        virtual void PhysicsSetRotation(const float pitch, const float yaw, const float roll,
                                        const float strength);
        // Mode 2 takes the body's mass away; its character controller comes with the
        // controller itself.
        virtual void SetPhysicsMode(const int mode);
        virtual int GetPhysicsMode();
        // Places the entity the fraction t of the way from the body's previous step to its
        // newest one; the simulation calls it between steps.
        virtual void InterpolatePhysics(const float t);
        void UpdatePhysics();
        // Character control: effective in character mode only, where the controller
        // walks the entity; elsewhere these do nothing and answer false.
        virtual void SetCharacterControllerAngle(const float angle);
        virtual float GetCharacterControllerAngle();
        virtual void SetInput(const float angle, const float move, const float strafe = 0, const float jump = 0,
                              const bool crouch = false, const float maxacceleration = 1);
        virtual bool GetCrouched();
        virtual bool GetAirborne();
        virtual bool GoToPoint(const float x, const float y, const float z, const float maxspeed = 1.4f,
                               const float maxacceleration = 1);
        virtual bool GoToPoint(const Vec3& point, const float maxspeed = 1.4f, const float maxacceleration = 1);
        virtual bool Follow(Entity* target, const float maxspeed, const float maxacceleration);
        virtual void Stop();
        // Whether the entity gives geometry to its world's navigation mesh; a change
        // queues the entity for the mesh. Recursive calls reach every child either way.
        virtual void SetNavigationMode(const bool mode, const bool recursive = false);
        virtual bool GetNavigationMode();
        // The angular velocity, in degrees per second, that turns q0 into q1 in the time.
        static Vec3 CalcAverageOmega(const Quat& q0, const Quat& q1, const double& time);

        // Sounds: the voices the entity emitted follow it until they stop.
        virtual void EmitSound(Sound* sound, const float range, const float volume, const float pitch, const bool loop);
        virtual void UpdateActiveSources();

        // Scripts and key-values
        virtual Component* AddComponent(const std::string& path);
        virtual Component* GetComponent(const std::string& name);
        virtual bool CallFunction(const std::string& name, Object* extra);
        virtual bool CallFunction(const std::string& name, const int a, const int b);
        // The collision call of each component: the other entity, the contact point, the
        // normal and the speed follow the component's table.
        bool CallFunction(const std::string& name, Entity* other, const Vec3& position, const Vec3& normal,
                          const float speed);
        // Entities hold no hook-id calls, values or flowgraph outputs of their own:
        // these do nothing and never reach the components.
        virtual bool CallFunction(const int id, Object* extra);
        virtual void SetFloat(const std::string& name, const float value);
        virtual void SetString(const std::string& name, const std::string& value);
        virtual void SetObject(const std::string& name, Object* object);
        virtual void AddOutput(const std::string& output, Entity* target, const std::string& function);
        virtual void CallOutputs(const std::string& output);
        virtual void OnCollision(Entity* other, const Vec3& position, const Vec3& normal, const float speed);
        virtual int CountKeys();
        virtual std::string GetKeyName(const int index);
        std::string GetKeyValue(const std::string& key, const std::string& fallback = "");
        void SetKeyValue(const std::string& key, const std::string& value);
        void ClearKeys();

        // Leaves every list, queue and node of its world, frees its body and forgets the
        // world: the world is going while the entity stays. Kinds that keep lists of
        // their own in the world extend it.
        virtual void LeaveWorld();

        // The functions registered under the hook id, in registration order, copied: a
        // caller may go on safely when one of them removes hooks.
        std::vector<Hook> GetHooks(const int id);
        // Expires when the entity retires or dies; a walk that calls scripts checks it
        // after each.
        std::weak_ptr<const bool> Life();
        // Asks the processor for the entity's fields ahead of a walk that will read them.
        void Prefetch() const;

        // Runs a copy from the source onto the fresh entity. The copy's components run
        // scripts (their classes' loads, the look-ups of their error handler), which may
        // release either: both stay readable until the work is done. The fresh entity, or
        // null once a script released it. Its keep ends last: the end of a source that a
        // script released takes along the children it has by then, the copy among them.
        template <typename Work> static Entity* Copied(Entity* source, Entity* fresh, const Work& work)
        {
            const Keep copy(fresh);
            {
                const Keep kept(source);
                work();
            }
            return fresh->Released() ? nullptr : fresh;
        }

    protected:
        // A kind's Copy (mode 1) and Instance (mode 0): the base settings onto the fresh
        // entity and, when recursive, duplicates of the children.
        Entity* Duplicate(Entity* fresh, const bool recursive, const int mode);
        // New instances of this entity's script classes for the target, each with the
        // values of its source's properties.
        void CopyComponents(Entity* target);
        // Calls the hooks registered under the id with the entity; true when there were any.
        bool CallHooks(const int id);
        // The draw functions and hooks of the entity's components; false when one of
        // them destroyed the entity.
        bool DrawCallbacks(Camera* camera);
        // The body's shape, or the character's upright cylinder, for the camera's
        // debug-physics mode.
        void DrawPhysics(Camera* camera);
        // The components hear "Delete" while the entity and its kind are whole, before
        // any of its destruction, which then undoes whatever they changed.
        void Retire() override;

    private:
        // Expires when the entity dies: a walk over its components stops there. Made by
        // the first walk that needs it.
        std::shared_ptr<const bool> life;
        // The matrix being set is the one the body's step gave: the body is not moved.
        bool followingbody = false;

        // The frame's position and orientation, the frame known to be in the sequence.
        Vec3 KeyPosition(const std::vector<float>& keys, const int frame) const;
        Quat KeyQuaternion(const std::vector<float>& keys, const int frame) const;
        // Empties the places of this root's bone array, whose bones forget it.
        void ReleaseBones(const size_t from);
        // Calls each component in key order until the entity retires, or, when `halts`,
        // until a script released the entity's world; true when any call answered true.
        // The entity and the components live until the walk is over.
        bool CallComponents(bool (*call)(Component*, const void*), const void* context, const bool halts);
        template <typename Call> bool CallComponents(const Call& call, const bool halts = true)
        {
            return CallComponents([](Component* component, const void* it) { return (*static_cast<const Call*>(it))(component); },
                                  &call, halts);
        }
        // Runs the function on each child in order when `recursive` is true.
        void ForEachChild(const bool recursive, const std::function<void(Entity*)>& step);
        // Puts the entity back on the update-world or update-physics list of its world.
        void RejoinWorkList(const int hook);
        // Hands the shape to the body and widens the global box to it.
        void SetBodyShape(Shape* shape, const Mat4& offset);
        // The entity's field named `key` refers to the component's instance table, and
        // the instance's field "entity" to the entity.
        void LinkComponent(Component* component, const std::string& key);
        // LinkComponent's work, which runs protected.
        void LinkInstance(Component* component, const std::string& key);
        void Attach(Entity* newparent, const bool global);
        void Detach(const bool global);
        void LeaveWorkLists();
        void DeleteJoints();
        void DeleteCharacterController();
        // The controller follows a move of the entity's matrix.
        void PlaceCharacter();
        bool CharacterControl() const;
        void InterpolateCharacter(const float t);
        void ReleaseSources();
        bool SpherePickHit(const Vec3& p0, const Vec3& end, PickInfo& pick, const float radius, const bool closest);
        bool PickKids(const Vec3& p0, Vec3& end, PickInfo& pick, const float radius, const bool closest,
                      const int collisiontype, bool& hit);
    };

    // Conversions between the spaces of two entities; a null entity is world space.
    Vec3 TFormPoint(const Vec3& p, Entity* src, Entity* dst);
    Vec3 TFormPoint(const float x, const float y, const float z, Entity* src, Entity* dst);
    Vec3 TFormVector(const Vec3& v, Entity* src, Entity* dst);
    Vec3 TFormVector(const float x, const float y, const float z, Entity* src, Entity* dst);
    Vec3 TFormNormal(const float x, const float y, const float z, Entity* src, Entity* dst);
    Vec3 TFormRotation(const float pitch, const float yaw, const float roll, Entity* src, Entity* dst);
    Quat TFormRotation(const Quat& q, Entity* src, Entity* dst);
    Quat TFormQuaternion(const Quat& q, Entity* src, Entity* dst);
}
