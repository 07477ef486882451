#include "Foundation/Package.h"

#include <unzip.h>

#include <cstring>
#include <fstream>
#include <set>
#include <vector>

#include "Foundation/Debug.h"
#include "Foundation/FileSystem.h"
#include "Foundation/PackageFile.h"
#include "Foundation/String.h"
#include "Foundation/System.h"

namespace Veltrane
{
    std::map<std::string, PackageFile*> PackageMap__;

    namespace
    {
        // Packages stay mounted for the life of the process; at its end they are closed
        // and freed, before the map that names them goes (it is defined first, so it
        // is destroyed after this).
        struct Unmount
        {
            ~Unmount()
            {
                std::set<Package*> mounted;
                for (const auto& entry : PackageMap__)
                {
                    if (entry.second && entry.second->package) mounted.insert(entry.second->package);
                }
                for (Package* const package : mounted) delete package;
            }
        } unmount;

        const size_t InfoBufferSize = 10240;

        // minizip leaves a name that fills its buffer without a terminator, so the
        // length it reports bounds the text.
        std::string StoredName(const std::vector<char>& buffer, const uLong length)
        {
            const size_t limit = length < buffer.size() ? length : buffer.size();
            return std::string(buffer.data(), strnlen(buffer.data(), limit));
        }

        // An archive without entries is its end record alone, at offset 0, where the
        // minizip of this platform never looks for it; such an archive is recognised
        // here and mounted with its root only.
        bool IsEmptyArchive(const std::string& path)
        {
            const size_t RecordSize = 22;
            std::ifstream file(path, std::ios::binary);
            std::string record(RecordSize, '\0');
            if (!file.read(&record[0], RecordSize)) return false;
            file.seekg(0, std::ios::end);
            const std::streamoff size = file.tellg();
            const auto field = [&](const size_t at) {
                return static_cast<size_t>(static_cast<unsigned char>(record[at]) | static_cast<unsigned char>(record[at + 1]) << 8);
            };
            return record.compare(0, 4, "PK\5\6") == 0 && record.find_first_not_of('\0', 4) >= 20 &&
                   static_cast<std::streamoff>(RecordSize + field(20)) == size;
        }
    }

    Package::~Package() { Close(); }

    Package* Package::Load(const std::string& path, const std::string& password)
    {
        Package* const package = new Package;
        package->path = FileSystem::RealPath(path);
        package->password = password;
        Print(package->path);
        if (!package->Reload())
        {
            delete package;
            return nullptr;
        }
        RegisterPackage(package);
        return package;
    }

    bool Package::Reload()
    {
        // A second indexing starts from nothing, so no entry of the first is left mapped.
        Close();
        archive = unzOpen(path.c_str());
        if (!archive && !IsEmptyArchive(path))
        {
            Print("Failed to load " + path);
            return false;
        }
        root = new PackageFile(this, FileSystem::Dir, "");
        entries[""] = root;
        std::vector<char> name(InfoBufferSize);
        std::vector<char> extra(InfoBufferSize);
        std::vector<char> comment(InfoBufferSize);
        if (!archive) return true;
        // A name stored twice reads its first record, the one a look-up by name finds.
        std::map<std::string, unz_file_pos> firstrecords;
        for (int found = unzGoToFirstFile(archive); found == UNZ_OK; found = unzGoToNextFile(archive))
        {
            unz_file_info info;
            unz_file_pos position;
            if (unzGetCurrentFileInfo(archive, &info, name.data(), InfoBufferSize, extra.data(), InfoBufferSize,
                    comment.data(), InfoBufferSize) != UNZ_OK ||
                unzGetFilePos(archive, &position) != UNZ_OK)
            {
                continue;
            }
            const std::string stored = StoredName(name, info.size_filename);
            const unz_file_pos& record = firstrecords.emplace(stored, position).first->second;
            PackageFile*& slot = entries[String::Lower(stored)];
            // Names that differ only in case share a key and the later entry stays;
            // the earlier one is dropped here so that it does not leak.
            if (slot && slot != root) delete slot;
            slot = new PackageFile(this, FileSystem::File, stored);
            slot->directoryoffset = record.pos_in_zip_directory;
            slot->number = record.num_of_file;
        }
        return true;
    }

    bool Package::Close()
    {
        if (archive)
        {
            unzClose(archive);
            archive = nullptr;
        }
        // The archive's own key (its path without extension) maps to the root as well,
        // so every key of this package goes, not only the entries' full paths.
        for (auto it = PackageMap__.begin(); it != PackageMap__.end();)
        {
            if (it->second && it->second->package == this) it = PackageMap__.erase(it);
            else ++it;
        }
        bool rootlisted = false;
        for (auto& entry : entries)
        {
            if (entry.second == root) rootlisted = true;
            delete entry.second;
        }
        if (!rootlisted) delete root;
        entries.clear();
        root = nullptr;
        return true;
    }

    bool RegisterPackage(Package* package)
    {
        const std::string base = FileSystem::StripExt(package->path);
        PackageMap__[String::Lower(base)] = package->root;
        for (const auto& entry : package->entries)
        {
            Debug::Assert(entry.second != nullptr, "Assert failed.");
            const std::string key = String::Lower(base + "/" + entry.first);
            PackageMap__[key] = entry.second;
            entry.second->fullpath = key;
        }
        return true;
    }

    bool RegisterDir(const std::string&) { return false; }
}
