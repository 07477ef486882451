// Reading 20 MB through FileSystem, from a package entry and from a loose file,
// against raw minizip and stdio reads of the same bytes.
#include <benchmark/benchmark.h>

#include <unzip.h>
#include <zip.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Foundation/FileSystem.h"
#include "Foundation/Package.h"
#include "Foundation/Stream.h"
#include "Foundation/System.h"
#include "Support/TempFolder.h"

using namespace Veltrane;

namespace
{
    const int Size = 20 * 1024 * 1024;

    // Text-like bytes, so that the entry is deflated as game content would be.
    std::string Content()
    {
        std::string bytes(Size, '\0');
        uint32_t state = 1;
        for (char& byte : bytes)
        {
            state = state * 1103515245u + 12345u;
            byte = static_cast<char>('a' + (state >> 16) % 16);
        }
        return bytes;
    }

    // The files live for the whole run in one temporary folder.
    struct Files
    {
        const VeltraneTest::TempFolder folder{"veltrane-bench"};
        const std::string loose = folder / "loose.bin";
        const std::string archive = folder / "data.zip";
        Package* package = nullptr;

        Files()
        {
            const std::string bytes = Content();
            folder.Write("loose.bin", bytes);
            zipFile zip = zipOpen(archive.c_str(), APPEND_STATUS_CREATE);
            zip_fileinfo info = {};
            zipOpenNewFileInZip(zip, "entry.bin", &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, Z_DEFAULT_COMPRESSION);
            zipWriteInFileInZip(zip, bytes.data(), static_cast<unsigned>(bytes.size()));
            zipCloseFileInZip(zip);
            zipClose(zip, nullptr);
            SetLogMode(false);
            package = Package::Load(archive);
        }

        ~Files() { delete package; }
    };

    Files& Fixture()
    {
        static Files files;
        return files;
    }

    void ReadThroughFileSystem(benchmark::State& state, const std::string& path)
    {
        std::vector<char> buffer(Size);
        for (auto _ : state)
        {
            std::unique_ptr<Stream> stream(FileSystem::ReadFile(path));
            if (!stream || stream->GetSize() != Size)
            {
                state.SkipWithError("no stream");
                break;
            }
            stream->Read(buffer.data(), Size);
            benchmark::DoNotOptimize(buffer.data());
        }
        state.SetBytesProcessed(state.iterations() * Size);
    }

    void PackageEntry(benchmark::State& state) { ReadThroughFileSystem(state, Fixture().folder / "data/entry.bin"); }
    void LooseFile(benchmark::State& state) { ReadThroughFileSystem(state, Fixture().loose); }

    void RawMinizip(benchmark::State& state)
    {
        std::vector<char> buffer(Size);
        for (auto _ : state)
        {
            unzFile archive = unzOpen(Fixture().archive.c_str());
            unzLocateFile(archive, "entry.bin", 0);
            unzOpenCurrentFile(archive);
            const int read = unzReadCurrentFile(archive, buffer.data(), Size);
            unzCloseCurrentFile(archive);
            unzClose(archive);
            if (read != Size) state.SkipWithError("short read");
            benchmark::DoNotOptimize(buffer.data());
        }
        state.SetBytesProcessed(state.iterations() * Size);
    }

    void RawStdio(benchmark::State& state)
    {
        std::vector<char> buffer(Size);
        for (auto _ : state)
        {
            FILE* const file = std::fopen(Fixture().loose.c_str(), "rb");
            const size_t read = std::fread(buffer.data(), 1, Size, file);
            std::fclose(file);
            if (read != static_cast<size_t>(Size)) state.SkipWithError("short read");
            benchmark::DoNotOptimize(buffer.data());
        }
        state.SetBytesProcessed(state.iterations() * Size);
    }
}

BENCHMARK(PackageEntry)->Unit(benchmark::kMillisecond);
BENCHMARK(RawMinizip)->Unit(benchmark::kMillisecond);
BENCHMARK(LooseFile)->Unit(benchmark::kMillisecond);
BENCHMARK(RawStdio)->Unit(benchmark::kMillisecond);
