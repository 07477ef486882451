#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace VeltraneTest
{
    // Writes the file whole, making the folders on its path first.
    inline void WriteFile(const std::string& path, const std::string& bytes)
    {
        const std::filesystem::path parent = std::filesystem::path(path).parent_path();
        if (!parent.empty()) std::filesystem::create_directories(parent);
        std::ofstream(path, std::ios::binary) << bytes;
    }

    // The whole file; empty when it cannot be read.
    inline std::string ReadFile(const std::string& path)
    {
        std::ifstream file(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }

    // A fresh folder under the system's temporary folder, removed with everything in it.
    // Its path is the real one, as the engine reports paths after resolving links.
    class TempFolder
    {
    public:
        explicit TempFolder(const std::string& prefix = "veltrane")
        {
            std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
            if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder from " + pattern);
            path = std::filesystem::canonical(pattern).string();
        }
        ~TempFolder()
        {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
        TempFolder(const TempFolder&) = delete;
        TempFolder& operator=(const TempFolder&) = delete;

        std::string operator/(const std::string& name) const { return path + "/" + name; }

        void Write(const std::string& name, const std::string& bytes) const { WriteFile(*this / name, bytes); }

        std::string path;
    };

    // The smallest game the interpreter starts in: Scripts/Error.lua with the error
    // handler every state looks for.
    class GameFolder : public TempFolder
    {
    public:
        static constexpr const char* Handler = "function LuaErrorHandler(message) return tostring(message) end\n";

        explicit GameFolder(const std::string& handler = Handler) : TempFolder("veltrane-game")
        {
            Write("Scripts/Error.lua", handler);
        }
    };

    // Makes a folder the working folder while it lives and restores the earlier one,
    // because a test program is shared with cases that expect their own.
    class WorkingFolder
    {
    public:
        explicit WorkingFolder(const std::string& path) : previous(std::filesystem::current_path().string())
        {
            std::filesystem::current_path(path);
        }
        ~WorkingFolder()
        {
            std::error_code ignored;
            std::filesystem::current_path(previous, ignored);
        }
        WorkingFolder(const WorkingFolder&) = delete;
        WorkingFolder& operator=(const WorkingFolder&) = delete;

    private:
        std::string previous;
    };
}
