#include "Foundation/Driver.h"

#include "Foundation/Debug.h"
#include "Foundation/FileSystem.h"
#include "Foundation/String.h"

namespace Veltrane
{
    Object* (*Driver::AssetObject)(Asset*) = nullptr;

    Driver::~Driver() { DeleteAssets(); }

    void Driver::DeleteAssets()
    {
        // Each entry leaves the map before its asset is deleted: an asset that dies may
        // release others and so erase further entries, which a held position would not
        // survive. Key order is kept all the same.
        while (!assetcache.empty())
        {
            const auto first = assetcache.begin();
            Asset* const asset = first->second;
            assetcache.erase(first);
            if (asset && AssetObject) delete AssetObject(asset);
        }
    }

    std::string Driver::GetName() { return name; }

    Asset* Driver::FindAsset(const std::string& path)
    {
        const std::string key = String::Lower(FileSystem::RealPath(path));
        if (key.empty()) return nullptr;
        const auto it = assetcache.find(key);
        if (it == assetcache.end() || !it->second) return nullptr;
        Asset* const asset = it->second;
        Debug::Assert(AssetObject && AssetObject(asset)->GetRefCount() != 0, "Assert failed.");
        return asset;
    }
}
