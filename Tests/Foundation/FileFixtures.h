#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "Foundation/Directory.h"
#include "Foundation/System.h"

namespace VeltraneTest
{
    // A fresh folder under the system's temporary folder, removed with everything in it.
    class TempFolder
    {
    public:
        TempFolder()
        {
            std::string pattern = (std::filesystem::temp_directory_path() / "veltrane-files-XXXXXX").string();
            if (mkdtemp(pattern.data())) path = std::filesystem::canonical(pattern).string();
        }
        ~TempFolder()
        {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
        TempFolder(const TempFolder&) = delete;
        TempFolder& operator=(const TempFolder&) = delete;

        std::string operator/(const std::string& name) const { return path + "/" + name; }

        std::string path;
    };

    // Makes a folder the working folder for one test and restores the earlier one,
    // because the test program is shared with suites that expect their own.
    class WorkingFolder
    {
    public:
        explicit WorkingFolder(const std::string& path) : previous(std::filesystem::current_path().string())
        {
            std::filesystem::current_path(path);
        }
        ~WorkingFolder() { std::filesystem::current_path(previous); }
        WorkingFolder(const WorkingFolder&) = delete;
        WorkingFolder& operator=(const WorkingFolder&) = delete;

    private:
        std::string previous;
    };

    inline void WriteBytes(const std::string& path, const std::string& bytes)
    {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
    }

    inline std::string ReadBytes(const std::string& path)
    {
        std::ifstream file(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }

    // Listings come in the platform's order, so they are compared as sets.
    inline std::set<std::string> Names(const Veltrane::Directory& directory)
    {
        std::set<std::string> names;
        for (int i = 0; i < directory.CountFiles(); ++i) names.insert(directory.GetFile(i));
        return names;
    }

    // Collects the log lines written while it lives.
    class LogCapture
    {
    public:
        LogCapture()
        {
            Lines().clear();
            Veltrane::System::AddHook(Veltrane::CALLBACK_PRINT, reinterpret_cast<void*>(&Record));
        }
        ~LogCapture() { Veltrane::System::RemoveHook(Veltrane::CALLBACK_PRINT, reinterpret_cast<void*>(&Record)); }
        LogCapture(const LogCapture&) = delete;
        LogCapture& operator=(const LogCapture&) = delete;

        static std::vector<std::string>& Lines()
        {
            static std::vector<std::string> lines;
            return lines;
        }

    private:
        static void Record(char* line) { Lines().push_back(line); }
    };
}
