/*
 * Serves reads from the entries of mounted packages, found by PackageFile::Find, which lower-cases
 * the path, so look-ups ignore case and an empty path finds nothing. Only ReadFile, GetFileType
 * and LoadDir look at the packages at all. Every other call refuses at once with null, false or 0,
 * whatever the path.
 */
#include "Foundation/PackageFactory.h"

#include "Foundation/Directory.h"
#include "Foundation/FileSystem.h"
#include "Foundation/PackageFile.h"

namespace Veltrane
{
    Stream* PackageFactory::ReadFile(const std::string& path)
    {
        PackageFile* const entry = PackageFile::Find(path);
        // Null for an unknown path; Read also gives null for a folder or for an entry that cannot
        // be read or fails its checksum.
        return entry ? entry->Read() : nullptr;
    }

    Stream* PackageFactory::WriteFile(const std::string&) { return nullptr; }
    Stream* PackageFactory::OpenFile(const std::string&) { return nullptr; }
    bool PackageFactory::DeleteFile(const std::string&) { return false; }
    bool PackageFactory::CreateFile(const std::string&) { return false; }
    bool PackageFactory::CopyFile(const std::string&, const std::string&) { return false; }
    bool PackageFactory::RenameFile(const std::string&, const std::string&) { return false; }
    bool PackageFactory::DeleteDir(const std::string&, const bool) { return false; }
    bool PackageFactory::CreateDir(const std::string&, const bool) { return false; }
    bool PackageFactory::RenameDir(const std::string&, const std::string&) { return false; }
    // Size, time and mode read 0 even for an existing entry.
    int PackageFactory::GetFileSize(const std::string&) { return 0; }
    int PackageFactory::GetFileTime(const std::string&) { return 0; }
    int PackageFactory::GetFileMode(const std::string&) { return 0; }
    bool PackageFactory::SetFileMode(const std::string&, const int) { return false; }

    int PackageFactory::GetFileType(const std::string& path)
    {
        PackageFile* const entry = PackageFile::Find(path);
        // 0 for a path no package maps.
        return entry ? entry->type : 0;
    }

    Directory* PackageFactory::LoadDir(const std::string& path)
    {
        PackageFile* const entry = PackageFile::Find(path);
        if (!entry || entry->type != FileSystem::Dir) return nullptr;
        Directory* const directory = new Directory;
        // Each child is listed by its last path component only; the caller receives the newly
        // allocated Directory.
        for (const PackageFile* const child : entry->children) directory->files.push_back(FileSystem::StripDir(child->name));
        return directory;
    }
}
