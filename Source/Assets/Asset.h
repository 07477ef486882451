#pragma once

#include <functional>
#include <list>
#include <string>

#include "Foundation/Driver.h"
#include "Foundation/Object.h"

namespace Veltrane
{
    // Base of every resource that is loaded from a file and shared through its driver's
    // cache. An asset leaves the cache itself when it dies.
    class Asset : public Object
    {
    public:
        static const int Unmanaged = 1;
        static const int CreateNew = 2;
        static const int LoadQuiet = 4;

        // Every live asset, newest first. Holds no reference.
        static std::list<Asset*> List;

        // What a kind brings to the shared load rule.
        struct Loader
        {
            Driver* driver = nullptr;
            // The driver's factory of a new, empty object of the kind.
            std::function<Asset*()> create;
            // Printed before the object is made; empty for kinds that print in Reload.
            std::string loadingline;
            // Printed when the load fails; empty for kinds that print none.
            std::string failureline;
            // Kinds whose Reload takes no notice of the caller's flags get 0.
            bool passflags = true;
        };

        int filetime = 0;
        std::string path;
        std::list<Asset*>::iterator listentry;
        Driver* driver = nullptr;

        Asset();
        ~Asset() override;

        virtual std::string GetPath();
        virtual bool Reload(const int flags) = 0;
        virtual void Reset() = 0;
        virtual Asset* Copy() = 0;
        std::string Debug() override;
        std::string GetClassName() override;

        // The cached asset of the path with one more reference, or a new one filled by
        // Reload; null when that fails (unless CreateNew), when the factory makes nothing
        // or when the cache holds an asset of another kind under the path.
        template <class Kind>
        static Kind* Load(const std::string& path, const int flags, const Loader& loader)
        {
            return static_cast<Kind*>(Load(path, flags, loader, &IsKind<Kind>));
        }

        // What the driver caches under the key, when it is of the kind. The cache is keyed
        // by path alone, so it may hold an asset of another kind there: `other` then tells
        // the loader to fail as for a file of the wrong format and to leave that asset be.
        template <class Kind>
        static Kind* Cached(Driver* driver, const std::string& key, bool& other)
        {
            Asset* const asset = driver ? driver->FindAsset(key) : nullptr;
            Kind* const kind = dynamic_cast<Kind*>(asset);
            other = asset && !kind;
            return kind;
        }

        // Stores the asset in the driver's cache under the key, replacing any entry there.
        void Cache(Driver* cache, const std::string& key);

    protected:
        // Takes the asset out of the cache it was stored in, when the entry there is
        // still this asset's.
        void Uncache();
        // The line a kind's destructor prints for a loaded asset ("Deleting texture ").
        void PrintDeleting(const std::string& text);

    private:
        // The entry the asset was cached under: a script may have written its path since,
        // and a dying asset left in the cache would be found under its old path.
        Driver* cachedin = nullptr;
        std::string cachekey;

        template <class Kind> static bool IsKind(Asset* asset) { return dynamic_cast<Kind*>(asset) != nullptr; }

        static Asset* Load(const std::string& path, const int flags, const Loader& loader, bool (*kind)(Asset*));
        // Prints the kind's failure line, if it has one; null.
        static Asset* Fail(const Loader& loader, const std::string& real);
    };
}
