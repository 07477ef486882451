#pragma once

#include <array>
#include <list>
#include <string>

namespace Veltrane
{
    class Bank;
    class Package;
    class Stream;

    // One entry of a mounted zip package, or the folder that stands for the package.
    class PackageFile
    {
    public:
        static const std::array<unsigned int, 256> crcTable;

        Package* package = nullptr;
        int type = 0;
        std::string name;
        Bank* bank = nullptr;
        std::string fullpath;
        std::list<PackageFile*> children;
        // Where the entry's record stands in the archive's directory, noted when the
        // package is indexed: a read goes straight there instead of walking the directory
        // from its start for the name, and walks it only when another name stands there.
        unsigned long directoryoffset = 0;
        unsigned long number = 0;

        PackageFile(Package* package, const int type, const std::string& name);
        PackageFile(const PackageFile&) = delete;
        PackageFile& operator=(const PackageFile&) = delete;
        virtual ~PackageFile();

        static PackageFile* Find(const std::string& path);
        static unsigned int getcrc(const char* data, const int length);

        Stream* Read();
    };
}
