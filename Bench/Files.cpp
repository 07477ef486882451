// Reading through FileSystem. First 20 MB from a package entry and from a loose file,
// against raw minizip and stdio reads of the same bytes. Then a table of medians of
// rounds: reading every entry of packages of 500 and of 5,000 small entries, per entry,
// against reading the same files loose, and a missing file in a folder of 20,000 names
// against one in a folder of ten. A read that walks the package's directory for its entry,
// or a look-up that lists the folders on its path, grows with the names; the program ends
// with status 1 when an entry of the larger package costs more than 1.5 times one of the
// smaller, or a miss beside the large folder more than 1.5 times one beside the small.
#include <benchmark/benchmark.h>

#include <unzip.h>
#include <zip.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Foundation/FileSystem.h"
#include "Foundation/Package.h"
#include "Foundation/Stream.h"
#include "Foundation/System.h"
#include "Rounds.h"
#include "Support/TempFolder.h"

using namespace Veltrane;
using VeltraneBench::Median;
using VeltraneBench::Seconds;

namespace
{
    const int Size = 20 * 1024 * 1024;

    // Text-like bytes, so that the entry is deflated as game content would be.
    std::string Content(const size_t size, uint32_t state = 1)
    {
        std::string bytes(size, '\0');
        for (char& byte : bytes)
        {
            state = state * 1103515245u + 12345u;
            byte = static_cast<char>('a' + (state >> 16) % 16);
        }
        return bytes;
    }

    void WriteZip(const std::string& archive, const std::vector<std::pair<std::string, std::string>>& entries)
    {
        zipFile zip = zipOpen(archive.c_str(), APPEND_STATUS_CREATE);
        for (const auto& entry : entries)
        {
            zip_fileinfo info = {};
            zipOpenNewFileInZip(zip, entry.first.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                Z_DEFAULT_COMPRESSION);
            zipWriteInFileInZip(zip, entry.second.data(), static_cast<unsigned>(entry.second.size()));
            zipCloseFileInZip(zip);
        }
        zipClose(zip, nullptr);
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
            const std::string bytes = Content(Size);
            folder.Write("loose.bin", bytes);
            WriteZip(archive, {{"entry.bin", bytes}});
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

    const int Rounds = 5;
    const int Misses = 500;
    const double Limit = 1.5;

    volatile size_t sink = 0;

    // Reads each file whole through the file system; a file that cannot be read counts
    // as a failed round.
    void ReadAll(const std::vector<std::string>& paths)
    {
        std::vector<char> buffer;
        for (const std::string& path : paths)
        {
            std::unique_ptr<Stream> stream(FileSystem::ReadFile(path));
            if (!stream) throw std::runtime_error("cannot read " + path);
            buffer.resize(static_cast<size_t>(stream->GetSize()));
            if (!buffer.empty()) stream->Read(buffer.data(), stream->GetSize());
            sink = sink + buffer.size();
        }
    }

    void Miss(const std::string& path)
    {
        for (int i = 0; i < Misses; ++i)
        {
            if (FileSystem::ReadFile(path)) throw std::runtime_error("found " + path);
        }
    }

    // A package of n small entries, mounted, and the same files loose in a folder; the
    // paths to read from each.
    struct Paths
    {
        std::vector<std::string> packed;
        std::vector<std::string> loose;
    };

    Paths MountEntries(const VeltraneTest::TempFolder& folder, const int n)
    {
        const std::string name = "p" + std::to_string(n);
        std::vector<std::pair<std::string, std::string>> entries;
        Paths paths;
        for (int i = 0; i < n; ++i)
        {
            char file[32];
            std::snprintf(file, sizeof(file), "Scripts/e%05d.lua", i);
            entries.emplace_back(file, Content(200, static_cast<uint32_t>(i + 1)));
            folder.Write(name + "/" + file, entries.back().second);
            paths.packed.push_back(folder / (name + "zip/" + file));
            paths.loose.push_back(folder / (name + "/" + file));
        }
        WriteZip(folder / (name + "zip.zip"), entries);
        Package::Load(folder / (name + "zip.zip"));
        return paths;
    }

    // A folder holding n empty files.
    void Crowd(const VeltraneTest::TempFolder& folder, const std::string& name, const int n)
    {
        for (int i = 0; i < n; ++i) folder.Write(name + "/f" + std::to_string(i), "");
    }

    struct Measure
    {
        double now;
        double plain;
    };

    // Medians of rounds that run the two back to back, each divided by the count of work.
    Measure Time(const std::function<void()>& now, const std::function<void()>& plain, const double count)
    {
        std::vector<double> nows, plains;
        for (int round = 0; round < Rounds; ++round)
        {
            nows.push_back(Seconds(now) / count);
            plains.push_back(Seconds(plain) / count);
        }
        return {Median(nows), Median(plains)};
    }

    bool PrintGrowth()
    {
        const VeltraneTest::TempFolder folder{"veltrane-bench"};
        const Paths small = MountEntries(folder, 500);
        const Paths large = MountEntries(folder, 5000);
        Crowd(folder, "crowded", 20000);
        Crowd(folder, "sparse", 10);

        const Measure five = Time([&] { ReadAll(small.packed); }, [&] { ReadAll(small.loose); }, 500);
        const Measure fifty = Time([&] { ReadAll(large.packed); }, [&] { ReadAll(large.loose); }, 5000);
        const Measure miss = Time([&] { Miss(folder / "crowded/Missing.lua"); }, [&] { Miss(folder / "sparse/Missing.lua"); },
            Misses);

        std::printf("\n| measure | now | reference | ratio |\n|---|---|---|---|\n");
        // Only the rows that compare like with like are held to the limit.
        const auto row = [](const char* measure, const double now, const char* reference, const double plain, const bool held) {
            const double ratio = now / plain;
            std::printf("| %s | %.2f µs | %s %.2f µs | %.2f%s |\n", measure, now * 1e6, reference, plain * 1e6, ratio,
                held && ratio > Limit ? " (over 1.5)" : "");
            return !held || ratio <= Limit;
        };
        row("every entry of a package of 500, per entry", five.now, "the same files loose", five.plain, false);
        row("every entry of a package of 5,000, per entry", fifty.now, "the same files loose", fifty.plain, false);
        const bool growth = row("an entry of the package of 5,000", fifty.now, "one of the package of 500", five.now, true);
        const bool crowd = row("a missing file in a folder of 20,000 names", miss.now, "in a folder of ten", miss.plain, true);
        return growth && crowd;
    }
}

BENCHMARK(PackageEntry)->Unit(benchmark::kMillisecond);
BENCHMARK(RawMinizip)->Unit(benchmark::kMillisecond);
BENCHMARK(LooseFile)->Unit(benchmark::kMillisecond);
BENCHMARK(RawStdio)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    SetLogMode(false);
    return PrintGrowth() ? 0 : 1;
}
