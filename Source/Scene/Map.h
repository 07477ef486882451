#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Scene/SceneFile.h"

namespace Veltrane
{
    class Component;
    class Entity;
    class Model;
    class Object;
    class Stream;
    class Texture;
    class World;

    // The scene file reader. The file is parsed whole first (SceneFile); the build then
    // makes the entities in the current world, attaches scripts and connections, calls
    // "Start", and for a map merges static brushes and hands the rest to a callback.
    class Map
    {
    public:
        typedef void (*Callback)(Entity* entity, Object* extra);

        static const int LoadScripts;
        static const int DeferStartScriptFunction;

        Entity* root = nullptr;
        int version = 0;
        Stream* stream = nullptr;
        SceneFile file;
        std::map<int, Entity*> entitiesbyid;
        // The record each entity of `entities` came from, at the same place, for the
        // script and connection passes.
        std::vector<const SceneRecord*> scriptblocks;
        std::vector<Entity*> entities;
        std::vector<Texture*> lightmaps;
        std::vector<Model*> mergedmodels;
        std::string path;

        Map(const std::string& path, Stream* stream);
        virtual ~Map();
        Map(const Map&) = delete;
        Map& operator=(const Map&) = delete;

        virtual bool Read(const int flags);
        virtual Entity* ReadObject(const SceneRecord& record, Entity* parent, const int index,
            const int prefabchildindex);
        virtual Entity* ReadBrush(const SceneRecord& record);
        virtual Entity* ReadCamera(const SceneRecord& record);
        virtual Entity* ReadEmitter(const SceneRecord& record);
        virtual Entity* ReadAttractor(const SceneRecord& record);
        virtual Model* FindMergedModel(Entity* brush);

        // Static, massless brushes without scripts go into shared models; every other
        // loaded entity still alive goes to the callback.
        void Merge(Callback callback, Object* extra);

        static bool Load(const std::string& path, const int flags);
        static bool Load(const std::string& path, Callback callback, Object* extra, const int flags);
        static bool Load(const std::string& path, const std::string& functionname, Object* extra, const int flags);
        static bool Load(Stream* stream, Callback callback, Object* extra, const int flags, const std::string& path);

        // The loader's per-entity callback for a named Lua function: the extra argument
        // is a LuaHookContainer, and the function gets (entity, extra).
        static void LoadMapHook(Entity* entity, Object* container);

        // The root entity, or null when a script released it while the file was read.
        Entity* Root() const { return Alive(root) ? root : nullptr; }

        static Entity* GetPrefabChildIndex(Entity* parent, const int n);
        static bool CompareEntity(Entity* a, Entity* b);

        // Paths named inside a scene or prefab file must stay inside the working folder,
        // where packages are mounted too; otherwise one error line and false.
        static bool SafePath(const std::string& path);

    protected:
        // The entity loaded under the id while it lives, else null.
        Entity* Loaded(const int id);
        bool Alive(Entity* entity) const;

    private:
        // Entities, merged models too, that scripts freed while the load went on.
        std::set<Object*> dead;
        // The world a load holds: once a script released it, the load calls no further
        // script and returns.
        World* world = nullptr;
        bool watching = false;
        static std::vector<Map*> Active;

        bool Halted() const;
        bool ReadLightmaps(const unsigned char* data);
        Entity* MakeEntity(const SceneRecord& record, Entity* parent, const int index);
        Entity* ReadLimb(const SceneRecord& record, Entity* parent, const int index, const bool report);
        Entity* ReadModel(const SceneRecord& record, Entity* parent, const int index);
        Entity* ReadPrefab(const SceneRecord& record, Entity* parent, const int prefabchildindex);
        void Apply(const SceneRecord& record, Entity* entity, Entity* parent);
        void ApplyPhysics(const SceneRecord& record, Entity* entity);
        void ApplyShape(const SceneRecord& record, Entity* entity);
        void Register(const SceneRecord& record, Entity* entity);
        // Notes that a script may free the entity from now on.
        void Track(Entity* entity);
        void ReadChildren(const SceneRecord& record, Entity* entity, const int index);
        void ForEachOwnEntity(void (Map::*pass)(Entity*, const SceneRecord&));
        void AttachScripts(Entity* entity, const SceneRecord& record);
        void SetProperty(Component* component, const SceneProperty& property);
        void Connect(Entity* entity, const SceneRecord& record);
        void CallStart();
        void MergeBrush(const size_t slot);
        void FinishMergedModels();
        void ReleaseWorldless();
        // From the first script call on, entities freed by scripts are noted.
        void Watch();
        void Unwatch();
        static void Forget(Object* object);
        const std::string& Text(const int index) const { return file.String(index); }
    };
}
