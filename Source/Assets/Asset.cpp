/*
 * Keeps every live asset in a static list, newest first, and gives the kinds one load rule. Each
 * asset stores its own list iterator, so the destructor removes it without a search. Load turns
 * the path into a real path and a lowercased key. Unless the load is Unmanaged, it first asks the
 * driver's cache and returns a hit of the right kind with one more reference. Otherwise it makes
 * an empty object through the kind's factory, fills it by Reload and caches it on success. Cache
 * and Uncache record the entry the asset was stored under, so a dying asset removes only an entry
 * that still names it.
 */
#include "Assets/Asset.h"

#include "Foundation/Driver.h"
#include "Foundation/FileSystem.h"
#include "Foundation/String.h"
#include "Foundation/System.h"

namespace Veltrane
{
    const int Asset::Unmanaged;
    const int Asset::CreateNew;
    const int Asset::LoadQuiet;
    std::list<Asset*> Asset::List;

    namespace
    {
        // Given to the driver so that the foundation, which cannot see Asset, can treat a cached
        // asset as its Object base.
        Object* AsObject(Asset* asset) { return asset; }

        std::string Quoted(const std::string& text) { return "\"" + text + "\""; }
    }

    Asset::Asset()
    {
        List.push_front(this);
        // The front node is this asset's; list iterators stay valid when other assets come and go,
        // so the destructor can erase this one directly.
        listentry = List.begin();
        // The driver cache lives in the foundation, which cannot see this class; no asset
        // can be cached before the first one is made.
        Driver::AssetObject = AsObject;
    }

    Asset::~Asset()
    {
        List.erase(listentry);
        Uncache();
        path.clear();
    }

    void Asset::Cache(Driver* cache, const std::string& key)
    {
        // An asset replaced here keeps its cachedin, but its Uncache finds another asset under the
        // key and leaves the entry alone.
        cache->assetcache[key] = this;
        cachedin = cache;
        cachekey = key;
    }

    void Asset::Uncache()
    {
        if (!cachedin) return;
        const auto it = cachedin->assetcache.find(cachekey);
        // The key may now map to a newer asset cached under the same path; only this asset's own
        // entry is erased.
        if (it != cachedin->assetcache.end() && it->second == this) cachedin->assetcache.erase(it);
        cachedin = nullptr;
    }

    std::string Asset::GetPath() { return path; }
    std::string Asset::Debug() { return "{path=" + Quoted(path) + "}"; }
    std::string Asset::GetClassName() { return "Asset"; }

    Asset* Asset::Load(const std::string& path, const int flags, const Loader& loader, bool (*kind)(Asset*))
    {
        const std::string real = FileSystem::RealPath(path);
        // Lowercasing makes real paths that differ only in case share one cache entry.
        const std::string key = String::Lower(real);
        const bool managed = (flags & Unmanaged) == 0;

        if (managed && loader.driver)
        {
            Asset* const cached = loader.driver->FindAsset(key);
            // An asset of another kind under the key is left cached and untouched; the load fails
            // as for a file of the wrong format.
            if (cached && !kind(cached)) return Fail(loader, real);
            if (cached)
            {
                cached->AddRef();
                return cached;
            }
        }

        if (!loader.loadingline.empty()) Print(loader.loadingline + "\"" + real + "...\"");

        Asset* const asset = loader.create ? loader.create() : nullptr;
        // A factory that makes nothing gives null without printing the failure line.
        if (!asset) return nullptr;
        asset->path = real;
        asset->driver = loader.driver;

        // With CreateNew the new asset is kept and cached even when Reload fails, so a caller gets
        // an empty object instead of null.
        if (asset->Reload(loader.passflags ? flags : 0) || (flags & CreateNew) != 0)
        {
            // Unmanaged assets, and those loaded without a driver, are returned but never cached.
            if (managed && loader.driver) asset->Cache(loader.driver, key);
            return asset;
        }

        Fail(loader, real);
        // An emptied path keeps the destructor away from the cache and its deleting line.
        asset->path.clear();
        asset->Release();
        return nullptr;
    }

    Asset* Asset::Fail(const Loader& loader, const std::string& real)
    {
        if (!loader.failureline.empty()) Print(loader.failureline + Quoted(real));
        return nullptr;
    }

    void Asset::PrintDeleting(const std::string& text)
    {
        // A failed load clears the path, so no deleting line follows its failure line.
        if (!path.empty()) Print(text + Quoted(path));
    }
}
