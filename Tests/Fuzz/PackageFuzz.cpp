// Mounts an arbitrary byte string as a zip package and reads every entry.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "FatalReturn.h"
#include "Foundation/Package.h"
#include "Foundation/PackageFile.h"
#include "Foundation/Stream.h"

using namespace Veltrane;

namespace
{
    // The process id keeps parallel fuzzer processes off one shared file. The static string is
    // built once per process.
    const std::string& ArchivePath()
    {
        static const std::string path = "/tmp/veltrane-fuzz-" + std::to_string(getpid()) + ".zip";
        return path;
    }

    // Reads an entry's whole size into a buffer and discards it. Read is not called for an empty
    // entry.
    void ReadAll(Stream& stream)
    {
        std::vector<char> bytes(static_cast<size_t>(stream.GetSize()));
        if (!bytes.empty()) stream.Read(bytes.data(), stream.GetSize());
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Installed before any package code runs. The catch below takes the FatalError that ends a
    // load.
    VeltraneFuzz::InstallFatalReturn();
    FILE* const file = std::fopen(ArchivePath().c_str(), "wb");
    if (!file) return 0;
    // Empty input still leaves an empty archive file to mount.
    if (size > 0) std::fwrite(data, 1, size, file);
    std::fclose(file);

    // Starts as null so the delete below is harmless when Load fails or throws.
    Package* package = nullptr;
    try
    {
        package = Package::Load(ArchivePath());
        if (package)
        {
            for (const auto& entry : package->entries)
            {
                std::unique_ptr<Stream> stream(entry.second->Read());
                if (stream) ReadAll(*stream);
            }
        }
    }
    catch (const VeltraneFuzz::FatalError&)
    {
    }
    // Runs on both the normal and the fatal path, before the emptiness check of PackageMap__.
    delete package;
    std::remove(ArchivePath().c_str());
    // Closing must take every key of the package with it.
    if (!PackageMap__.empty()) __builtin_trap();
    return 0;
}
