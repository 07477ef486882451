#pragma once

#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "Foundation/Directory.h"
#include "Foundation/System.h"
#include "Support/TempFolder.h"

namespace VeltraneTest
{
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
