#pragma once

#include <map>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "Foundation/ObjectLink.h"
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
    // Scripts run while it builds may release anything, and the entity heap hands a freed
    // block to the next entity at once: what it made is known by links, which read null
    // once their entity ends, never by address.
    class Map
    {
    public:
        typedef void (*Callback)(Entity* entity, Object* extra);

        static const int LoadScripts;
        static const int DeferStartScriptFunction;

        ObjectLink root;
        int version = 0;
        Stream* stream = nullptr;
        SceneFile file;
        // The place in `entities` of the entity loaded under each object id.
        std::map<int, size_t> entitiesbyid;
        // The record each entity of `entities` came from, at the same place, for the
        // script and connection passes.
        std::vector<const SceneRecord*> scriptblocks;
        std::vector<ObjectLink> entities;
        std::vector<Texture*> lightmaps;
        std::vector<ObjectLink> mergedmodels;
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
        Entity* Root() const { return Live(root); }

        static Entity* GetPrefabChildIndex(Entity* parent, const int n);
        static bool CompareEntity(Entity* a, Entity* b);

        // Paths named inside a scene or prefab file must stay inside the working folder,
        // where packages are mounted too; otherwise one error line and false.
        static bool SafePath(const std::string& path);

    protected:
        // The entity loaded under the id while it lives, else null.
        Entity* Loaded(const int id);
        // The linked entity while scripts may still reach it, else null.
        static Entity* Live(const ObjectLink& link);

    private:
        // The world a load holds: once a script released it, the load calls no further
        // script and returns.
        World* world = nullptr;
        // The world current as the read began, which every record joins.
        World* home = nullptr;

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
        // The entity, or null once a script that the read of its children ran released it.
        Entity* ReadChildren(const SceneRecord& record, Entity* entity, const int index);
        void ForEachOwnEntity(void (Map::*pass)(const ObjectLink&, const SceneRecord&));
        void AttachScripts(const ObjectLink& entity, const SceneRecord& record);
        void SetProperty(Component* component, const SceneProperty& property);
        void Connect(const ObjectLink& entity, const SceneRecord& record);
        void CallStart();
        // The parts of a placed prefab under the entity that the file has no record for
        // (added to the prefab after the scene was written), each before its own parts.
        static void AddUnrecorded(Entity* entity, const std::unordered_set<Entity*>& recorded,
            std::vector<ObjectLink>& order);
        void MergeBrush(const size_t slot);
        void FinishMergedModels();
        void ReleaseWorldless();
        const std::string& Text(const int index) const { return file.String(index); }
    };
}
