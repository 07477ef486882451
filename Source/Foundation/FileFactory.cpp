#include "Foundation/FileFactory.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "Foundation/Directory.h"
#include "Foundation/FileSystem.h"
#include "Foundation/Stream.h"
#include "Foundation/String.h"

namespace Veltrane
{
    namespace
    {
        bool Examine(const std::string& path, struct stat& info) { return !path.empty() && stat(path.c_str(), &info) == 0; }

        Stream* Open(const std::string& path, const char* how, const int mode)
        {
            FILE* const file = std::fopen(path.c_str(), how);
            if (!file) return nullptr;
            Stream* const stream = new Stream;
            stream->file = file;
            stream->mode = mode;
            std::fseek(file, 0, SEEK_END);
            const long size = std::ftell(file);
            std::fseek(file, 0, SEEK_SET);
            // Positions are 32-bit; a larger file is seen up to the largest one.
            stream->size = size < 0 ? 0 : (size > INT_MAX ? INT_MAX : static_cast<int>(size));
            return stream;
        }

        // The name in the folder that equals the wanted one without regard to case,
        // the first in byte order when several do; empty when none does.
        std::string MatchName(const std::string& folder, const std::string& wanted)
        {
            DIR* const listing = opendir(folder.empty() ? "." : folder.c_str());
            if (!listing) return "";
            const std::string lowered = String::Lower(wanted);
            std::string best;
            while (const dirent* const entry = readdir(listing))
            {
                const std::string name = entry->d_name;
                if (String::Lower(name) == lowered && (best.empty() || name < best)) best = name;
            }
            closedir(listing);
            return best;
        }
    }

    std::string FileFactory::FindPath(const std::string& path)
    {
        struct stat info;
        if (path.empty() || Examine(path, info)) return path;
        std::string found = path[0] == '/' ? "/" : "";
        size_t start = 0;
        while (start <= path.size())
        {
            size_t end = path.find('/', start);
            if (end == std::string::npos) end = path.size();
            const std::string part = path.substr(start, end - start);
            start = end + 1;
            if (part.empty()) continue;
            std::string name = part;
            if (part != "." && part != "..")
            {
                name = MatchName(found, part);
                if (name.empty()) return path;
            }
            if (!found.empty() && found.back() != '/') found += "/";
            found += name;
        }
        return found;
    }

    Stream* FileFactory::ReadFile(const std::string& path)
    {
        const std::string found = FindPath(path);
        if (GetFileType(found) != FileSystem::File) return nullptr;
        return Open(found, "rb", 1);
    }

    Stream* FileFactory::WriteFile(const std::string& path)
    {
        Stream* const stream = Open(path, "w+b", 2);
        if (stream) stream->size = 0;
        return stream;
    }

    Stream* FileFactory::OpenFile(const std::string& path) { return Open(FindPath(path), "r+b", 3); }

    bool FileFactory::DeleteFile(const std::string& path) { return std::remove(path.c_str()) == 0; }

    bool FileFactory::CreateFile(const std::string& path)
    {
        FILE* const file = std::fopen(path.c_str(), "wb");
        if (!file) return false;
        std::fclose(file);
        return true;
    }

    bool FileFactory::CopyFile(const std::string& from, const std::string& to)
    {
        const std::string source = FileSystem::FixPath(from);
        const std::string destination = FileSystem::FixPath(to);
        // Opening the destination would empty the source when both are one file.
        struct stat sourceinfo;
        struct stat destinationinfo;
        if (Examine(FindPath(source), sourceinfo) && Examine(destination, destinationinfo) &&
            sourceinfo.st_dev == destinationinfo.st_dev && sourceinfo.st_ino == destinationinfo.st_ino)
        {
            return false;
        }
        Stream* const input = ReadFile(source);
        if (!input) return false;
        Stream* const output = WriteFile(destination);
        if (!output)
        {
            delete input;
            return false;
        }
        while (!input->EOF()) output->WriteUChar(input->ReadUChar());
        delete input;
        delete output;
        return true;
    }

    bool FileFactory::RenameFile(const std::string& from, const std::string& to)
    {
        return std::rename(FileSystem::FixPath(from).c_str(), FileSystem::FixPath(to).c_str()) == 0;
    }

    bool FileFactory::DeleteDir(const std::string& path, const bool) { return rmdir(FileSystem::FixPath(path).c_str()) == 0; }

    bool FileFactory::CreateDir(const std::string& path, const bool) { return mkdir(FileSystem::FixPath(path).c_str(), 0775) == 0; }

    bool FileFactory::RenameDir(const std::string& from, const std::string& to) { return RenameFile(from, to); }

    int FileFactory::GetFileSize(const std::string& path)
    {
        struct stat info;
        if (!Examine(FindPath(FileSystem::FixPath(path)), info)) return -1;
        return static_cast<int>(static_cast<uint32_t>(info.st_size));
    }

    int FileFactory::GetFileType(const std::string& path)
    {
        struct stat info;
        if (!Examine(FindPath(path), info)) return 0;
        if (S_ISDIR(info.st_mode)) return FileSystem::Dir;
        if (S_ISREG(info.st_mode)) return FileSystem::File;
        return 0;
    }

    int FileFactory::GetFileTime(const std::string& path)
    {
        struct stat info;
        if (!Examine(FindPath(FileSystem::FixPath(path)), info)) return -1;
        return static_cast<int>(info.st_mtime);
    }

    int FileFactory::GetFileMode(const std::string& path)
    {
        struct stat info;
        if (!Examine(FindPath(FileSystem::FixPath(path)), info)) return -1;
        return static_cast<unsigned short>(info.st_mode);
    }

    bool FileFactory::SetFileMode(const std::string& path, const int mode)
    {
        return chmod(FileSystem::FixPath(path).c_str(), static_cast<mode_t>(static_cast<unsigned short>(mode))) == 0;
    }

    Directory* FileFactory::LoadDir(const std::string& path)
    {
        DIR* const listing = opendir(FindPath(FileSystem::FixPath(path)).c_str());
        if (!listing) return nullptr;
        Directory* const directory = new Directory;
        while (const dirent* const entry = readdir(listing))
        {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") directory->files.push_back(name);
        }
        closedir(listing);
        return directory;
    }
}
