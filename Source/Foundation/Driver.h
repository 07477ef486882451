#pragma once

#include <map>
#include <string>

#include "Foundation/Object.h"

namespace Veltrane
{
    class Asset;

    // Common base of the back-end drivers. Each driver makes the resources of its kind,
    // so each keeps the cache through which those resources are shared.
    class Driver : public Object
    {
    public:
        // Assets live above the foundation; the asset class fills this in so that the
        // cache can count and delete what it holds without knowing the asset type.
        static Object* (*AssetObject)(Asset* asset);

        std::string name;
        // Keyed by the lower-cased real path of the asset's file. Holds no reference:
        // each asset erases its own entry when it dies.
        std::map<std::string, Asset*> assetcache;

        Driver() = default;
        ~Driver() override;

        virtual std::string GetName();
        virtual Asset* FindAsset(const std::string& path);

    protected:
        // Deletes every cached asset; a back end whose assets need its library calls it
        // before it shuts the library down, the base destructor after everything else.
        void DeleteAssets();
    };
}
