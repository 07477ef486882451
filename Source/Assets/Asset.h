#pragma once

#include <functional>
#include <list>
#include <string>

#include "Foundation/Object.h"

namespace Veltrane
{
    class Driver;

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
        // Reload; null when that fails (unless CreateNew) or the factory makes nothing.
        static Asset* Load(const std::string& path, const int flags, const Loader& loader);

    protected:
        // The line a kind's destructor prints for a loaded asset ("Deleting texture ").
        void PrintDeleting(const std::string& text);
    };
}
