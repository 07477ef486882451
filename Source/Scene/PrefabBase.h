#pragma once

#include <set>
#include <string>

#include "Assets/Asset.h"

namespace Veltrane
{
    class Entity;

    // A prefab file read once into a prototype tree that belongs to no world; every load
    // of the path instances it. Each instance root holds one reference, so the base dies
    // with its last instance.
    class PrefabBase : public Asset
    {
    public:
        Entity* root = nullptr;

        ~PrefabBase() override;

        std::string GetClassName() override;
        bool Reload(const int flags) override;
        void Reset() override;
        Asset* Copy() override;
        // A new instance of the prototype in the current world, or null.
        virtual Entity* Instance();

        static void SetEntityAsPrefab(Entity* entity);
        // True while the prefab of the lower-cased real path is being read: a file that
        // names itself, directly or through others, would never end.
        static bool Reading(const std::string& key);

    private:
        static std::set<std::string> reading;
    };
}
