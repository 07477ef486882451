#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Veltrane
{
    class Stream;

    // Root of nearly every engine class: an intrusive reference count (1 at birth) and
    // the part of it that engine holders own, a class id, user data, a table of native
    // hooks keyed by id, a guard against double destruction and the flag that anchors
    // the object's Lua userdata.
    class Object
    {
    public:
        // A native hook receives the object it is registered on; the table keeps the
        // functions typed, so calling one back needs no cast.
        typedef void (*Hook)(Object*);
        typedef std::multimap<int, Hook> HookTable;
        // Builds an entity of one kind without a parent; the entity subsystem registers
        // its kinds here so that the block reader can create them.
        typedef Object* (*Factory)();

        static constexpr int PivotClass = 1;
        static constexpr int ModelClass = 2;
        static constexpr int CameraClass = 3;
        static constexpr int DirectionalLightClass = 4;
        static constexpr int SpotLightClass = 5;
        static constexpr int PointLightClass = 6;
        static constexpr int ListenerClass = 7;
        static constexpr int Vec2Class = 8;
        static constexpr int Vec3Class = 9;
        static constexpr int Vec4Class = 10;
        static constexpr int Mat4Class = 11;
        static constexpr int SurfaceClass = 12;
        static constexpr int BrushClass = 13;
        static constexpr int EmitterClass = 14;
        static constexpr int AttractorClass = 15;
        static constexpr int JointClass = 17;
        static constexpr int LensFlareClass = 18;
        static constexpr int BoneClass = 19;

        static constexpr int DeleteHook = 1;

        static std::vector<Object*> Garbage;

        // Every math value carries this header, so it holds only what is read, widest
        // first: no padding inside, and a derived class's floats start right after the
        // count of holds.
        void* userdata = nullptr;
        HookTable* hooks = nullptr;
        int classid = 0;
        uint32_t refcount = 1;
        bool persistent = false;
        bool deleted = false;
        // How many references of refcount the engine's holders own (a surface's material,
        // a context's font): a script may give up only the others. It fills the padding
        // after the flags, so the math values keep their size; a count past its range
        // goes on in a side table (see AddHold).
        uint16_t holds = 0;

        Object() = default;
        // Copies are made of value objects only, so they are inline; a copy never shares
        // the source's hooks, and the target of an assignment keeps its own table. Holds
        // belong to the object, not to its value: a copy starts with none.
        Object(const Object& other)
            : userdata(other.userdata), hooks(nullptr), classid(other.classid), refcount(other.refcount),
              persistent(other.persistent), deleted(other.deleted)
        {
        }
        Object& operator=(const Object& other)
        {
            userdata = other.userdata;
            classid = other.classid;
            refcount = other.refcount;
            persistent = other.persistent;
            deleted = other.deleted;
            return *this;
        }
        // Inline so that math temporaries, which never carry hooks and are never
        // persistent, pay only for the marks; everything else takes the slow path.
        virtual ~Object()
        {
            if (deleted || hooks || persistent || holds == MaxHolds) Destroy();
            // The marks must outlive the object: a member destroyed a second time reads
            // them. Plain stores here are dead to the optimizer (the object's lifetime
            // ends with this body), so they are made through volatile lvalues.
            *const_cast<volatile uint32_t*>(&refcount) = 0;
            *const_cast<volatile bool*>(&deleted) = true;
        }

        virtual int GetClass();
        virtual void SetPersistence(const bool persistent);
        virtual std::string GetClassName();
        virtual void AddHook(const int id, Hook function);
        virtual void RemoveHook(const int id, Hook function);
        virtual void Push(const bool owned = false);
        virtual bool UseAsPointer();
        virtual void SetUserData(void* data);
        virtual void* GetUserData();
        virtual void Print_();
        virtual std::string Debug();
        virtual std::string ToString();
        virtual Stream* Serialize(Stream* stream);
        virtual void Deserialize(Stream* stream);
        virtual int Release();
        virtual int AddRef();
        virtual int GetRefCount();
        // Gone for scripts though its memory stays a while (see Keepable): pushed to Lua
        // as nil, and the engine calls no script for it.
        virtual bool Released() const { return false; }

        // A holder (a place that keeps a counted reference for the engine, such as a
        // surface's material) takes its reference with AddHold and gives it back with
        // ReleaseHold; one that keeps the reference it got by making or loading the
        // object counts it with AdoptHold instead. Each returns the reference count.
        int AddHold();
        int AdoptHold();
        int ReleaseHold();
        // The references that holders own; scripts may release only the rest.
        uint32_t CountHolds() const;

        static std::string GetAddress(Object* object);
        static Object* CreateAndDeserialize(Stream* stream);
        static void RegisterFactory(const int classid, Factory factory);

        // Points a holder's slot at the object with a hold of its own. The new hold first:
        // the old object may be the same one, held by this slot alone.
        template <typename Counted> static void SetHeld(Counted*& slot, Counted* object)
        {
            if (object) object->AddHold();
            if (slot) slot->ReleaseHold();
            slot = object;
        }

        // For a holder's slot filled straight from a Create or Load: the reference that
        // made the object becomes the slot's hold.
        template <typename Counted> static Counted* Adopted(Counted* made)
        {
            if (made) made->AdoptHold();
            return made;
        }

        // Seams the interpreter fills in: pushing an object as typed userdata and
        // storing a value in the Lua table "objecttable". Null until the interpreter exists.
        static void (*LuaPush)(Object* object, bool owned);
        static bool (*LuaSetPersistence)(Object* object, bool persistent);

    protected:
        // Runs the delete hooks and drops the hook table and the Lua anchor: what the
        // object's destruction tells the rest of the engine, for an object whose end
        // comes before its destructor.
        void Unbind();

    private:
        // Where holds stops counting in the header and the side table takes over.
        static constexpr uint16_t MaxHolds = UINT16_MAX;

        // The destruction steps beyond the marks: the double-destruction check, the
        // delete hooks and the Lua anchor.
        void Destroy();
    };
}
