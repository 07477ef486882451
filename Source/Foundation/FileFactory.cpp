/*
 * Implements the disk factory with C stdio and POSIX calls. Lookups and opens of existing files go
 * through CaselessPath::Resolve, so a name written in another letter case still finds its file.
 * Calls that make, remove or rename use the path as given and, on success, report it through Noted
 * to CaselessPath::Changed. That way the cached folder listings take in the change at once.
 * Streams are heap objects holding the open FILE and its size, and the caller owns them.
 */
#include "Foundation/FileFactory.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "Foundation/CaselessPath.h"
#include "Foundation/Directory.h"
#include "Foundation/FileSystem.h"
#include "Foundation/Stream.h"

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
            // ftell gives -1 on failure, which the clamp below turns into size 0.
            const long size = std::ftell(file);
            std::fseek(file, 0, SEEK_SET);
            // Positions are 32-bit; a larger file is seen up to the largest one.
            stream->size = size < 0 ? 0 : (size > INT_MAX ? INT_MAX : static_cast<int>(size));
            return stream;
        }

        // What the engine itself makes, removes or renames reaches the case look-up at
        // once, whatever the disk's clock shows.
        bool Noted(const bool done, const std::string& path)
        {
            if (done) CaselessPath::Changed(path);
            return done;
        }
    }

    Stream* FileFactory::ReadFile(const std::string& path)
    {
        const std::string found = CaselessPath::Resolve(path);
        // Folders and special files are refused before fopen, so a read stream is only ever over a
        // regular file.
        if (GetFileType(found) != FileSystem::File) return nullptr;
        return Open(found, "rb", 1);
    }

    Stream* FileFactory::WriteFile(const std::string& path)
    {
        // The file is created or truncated under the exact path given, and the case lookup is told
        // only once it is open.
        Stream* const stream = Open(path, "w+b", 2);
        if (!Noted(stream != nullptr, path)) return nullptr;
        stream->size = 0;
        return stream;
    }

    // "r+b" neither creates nor truncates, so nothing new appears and CaselessPath needs no
    // report.
    Stream* FileFactory::OpenFile(const std::string& path) { return Open(CaselessPath::Resolve(path), "r+b", 3); }

    // The path is taken exactly as written, and on POSIX std::remove also takes away an empty
    // folder.
    bool FileFactory::DeleteFile(const std::string& path) { return Noted(std::remove(path.c_str()) == 0, path); }

    bool FileFactory::CreateFile(const std::string& path)
    {
        FILE* const file = std::fopen(path.c_str(), "wb");
        if (!file) return false;
        std::fclose(file);
        return Noted(true, path);
    }

    bool FileFactory::CopyFile(const std::string& from, const std::string& to)
    {
        const std::string source = FileSystem::FixPath(from);
        const std::string destination = FileSystem::FixPath(to);
        // Opening the destination would empty the source when both are one file.
        struct stat sourceinfo;
        struct stat destinationinfo;
        if (Examine(CaselessPath::Resolve(source), sourceinfo) && Examine(destination, destinationinfo) &&
            sourceinfo.st_dev == destinationinfo.st_dev && sourceinfo.st_ino == destinationinfo.st_ino)
        {
            return false;
        }
        // ReadFile and WriteFile here are this object's virtual calls, so a derived factory's
        // versions are the ones used.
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
        const std::string source = FileSystem::FixPath(from);
        const std::string destination = FileSystem::FixPath(to);
        // The inner Noted reports the source and passes the result on to the outer one. A failed
        // rename reports neither path.
        return Noted(Noted(std::rename(source.c_str(), destination.c_str()) == 0, source), destination);
    }

    // The recursive flag is ignored: rmdir removes only an empty folder.
    bool FileFactory::DeleteDir(const std::string& path, const bool)
    {
        const std::string folder = FileSystem::FixPath(path);
        return Noted(rmdir(folder.c_str()) == 0, folder);
    }

    bool FileFactory::CreateDir(const std::string& path, const bool)
    {
        const std::string folder = FileSystem::FixPath(path);
        // 0775 is further narrowed by the process umask, as with any mkdir.
        return Noted(mkdir(folder.c_str(), 0775) == 0, folder);
    }

    // rename moves folders as well as files, so renaming a folder shares the file path.
    bool FileFactory::RenameDir(const std::string& from, const std::string& to) { return RenameFile(from, to); }

    int FileFactory::GetFileSize(const std::string& path)
    {
        struct stat info;
        if (!Examine(CaselessPath::Resolve(FileSystem::FixPath(path)), info)) return -1;
        // Only the low 32 bits survive, read as a signed int. A 5 GiB file (5368709120 bytes)
        // reports 1073741824, and a 3 GiB one reads as -1073741824.
        return static_cast<int>(static_cast<uint32_t>(info.st_size));
    }

    int FileFactory::GetFileType(const std::string& path)
    {
        struct stat info;
        if (!Examine(CaselessPath::Resolve(path), info)) return 0;
        if (S_ISDIR(info.st_mode)) return FileSystem::Dir;
        if (S_ISREG(info.st_mode)) return FileSystem::File;
        // Sockets, pipes and devices count as absent, which is 0.
        return 0;
    }

    int FileFactory::GetFileTime(const std::string& path)
    {
        struct stat info;
        if (!Examine(CaselessPath::Resolve(FileSystem::FixPath(path)), info)) return -1;
        // The time of the last modification, in whole seconds, cut to int.
        return static_cast<int>(info.st_mtime);
    }

    int FileFactory::GetFileMode(const std::string& path)
    {
        struct stat info;
        if (!Examine(CaselessPath::Resolve(FileSystem::FixPath(path)), info)) return -1;
        // The type bits and the permission bits of st_mode, as one number.
        return static_cast<unsigned short>(info.st_mode);
    }

    bool FileFactory::SetFileMode(const std::string& path, const int mode)
    {
        // The path is not case-resolved, and only the low 16 bits of mode reach chmod.
        return chmod(FileSystem::FixPath(path).c_str(), static_cast<mode_t>(static_cast<unsigned short>(mode))) == 0;
    }

    Directory* FileFactory::LoadDir(const std::string& path)
    {
        DIR* const listing = opendir(CaselessPath::Resolve(FileSystem::FixPath(path)).c_str());
        if (!listing) return nullptr;
        Directory* const directory = new Directory;
        while (const dirent* const entry = readdir(listing))
        {
            const std::string name = entry->d_name;
            // The self and parent entries are left out; every other name keeps readdir's order.
            if (name != "." && name != "..") directory->files.push_back(name);
        }
        closedir(listing);
        return directory;
    }
}
