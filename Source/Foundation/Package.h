#pragma once

#include <map>
#include <string>

namespace Veltrane
{
    class PackageFile;

    // One mounted zip archive, open for the life of the process, with the index of its
    // entries keyed by their stored names lower-cased.
    class Package
    {
    public:
        bool modified = false;
        bool verified = false;
        void* archive = nullptr;
        std::string path;
        std::string password;
        std::map<std::string, PackageFile*> entries;
        PackageFile* root = nullptr;

        Package() = default;
        Package(const Package&) = delete;
        Package& operator=(const Package&) = delete;
        virtual ~Package();

        static Package* Load(const std::string& path, const std::string& password = "");

        virtual bool Close();
        virtual bool Reload();
    };

    // Lower-cased virtual path to entry, across every mounted package.
    extern std::map<std::string, PackageFile*> PackageMap__;

    bool RegisterPackage(Package* package);
    bool RegisterDir(const std::string& path);
}
