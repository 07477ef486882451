#include "Scene/PrefabBase.h"

#include "Components/Component.h"
#include "Entities/Entity.h"
#include "Foundation/Debug.h"
#include "Foundation/FileSystem.h"
#include "Foundation/Stream.h"
#include "Foundation/String.h"
#include "Foundation/System.h"
#include "Scene/Prefab.h"
#include "World/World.h"

namespace Veltrane
{
    std::set<std::string> PrefabBase::reading;

    namespace
    {
        // The prototype never started, so it hears no "Delete" either: a game that counts
        // its spawns by one and its despawns by the other stays even.
        void Silence(Entity* entity)
        {
            for (const auto& entry : entity->components) entry.second->Leave();
            for (Entity* const child : entity->kids) Silence(child);
        }
    }

    PrefabBase::~PrefabBase()
    {
        if (!path.empty()) System::Print("Deleting prefab \"" + path + "\"");
        // Out of the cache before the prototype goes: the cleanup of a class whose last
        // component was the prototype's may load the prefab again, which then reads the
        // file anew.
        Uncache();
        Reset();
    }

    std::string PrefabBase::GetClassName() { return "PrefabBase"; }

    bool PrefabBase::Reading(const std::string& key) { return reading.count(key) != 0; }

    // The prototype's class code runs while it is read, and may release the world that
    // was current, which then stays until the read is over and is current no more, or
    // make another world, or none, current, which then stays current as it would after
    // any other script. The prototype, in no world, never hears "Start": each instance
    // does.
    bool PrefabBase::Reload(const int flags)
    {
        System::Print("Loading prefab \"" + path + "\"...");
        Stream* const stream = FileSystem::ReadFile(path);
        if (!stream)
        {
            System::Print("Error: Failed to read file \"" + path + "\".");
            return false;
        }
        const std::string key = String::Lower(path);
        reading.insert(key);
        bool result = false;
        {
            const World::Joining none(nullptr, World::Joining::Yielding);
            Prefab reader(path, stream);
            if (reader.Read(flags | Asset::LoadQuiet | Map::DeferStartScriptFunction) && reader.Root())
            {
                root = reader.Root();
                root->prefabbase = this;
                SetEntityAsPrefab(root);
                result = true;
            }
        }
        reading.erase(key);
        delete stream;
        return result;
    }

    void PrefabBase::Reset()
    {
        if (!root) return;
        Silence(root);
        root->Release();
        root = nullptr;
    }

    Asset* PrefabBase::Copy() { return nullptr; }

    Entity* PrefabBase::Instance()
    {
        if (!root) return nullptr;
        // The instance's scripts may release the last instance that held this base: the
        // hold the new instance will own is taken first.
        AddHold();
        Entity* const instance = root->Instance(true);
        // Kinds that cannot be instanced give nothing, and nothing is held for them.
        if (!instance)
        {
            ReleaseHold();
            return nullptr;
        }
        instance->prefabbase = this;
        instance->prefabhold = this;
        return instance;
    }

    void PrefabBase::SetEntityAsPrefab(Entity* entity)
    {
        entity->isprefab = true;
        for (Entity* const child : entity->kids) SetEntityAsPrefab(child);
    }
}
