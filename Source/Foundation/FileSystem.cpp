/*
 * Routes file operations through a list of factories, the disk first and packages second, built on
 * first use and freed at process end. Paths are mostly made absolute and normalised by RealPath.
 * Reads and queries then pass through Redirect, so a real path listed in VirtualFileSystem is
 * served from another path. Ask tries the factories in turn and returns the first answer its test
 * accepts. It asks in reverse order for writes and single-level folder creation.
 */
#include "Foundation/FileSystem.h"

#include <unistd.h>

#include <cerrno>
#include <vector>

#include "Foundation/Directory.h"
#include "Foundation/FileFactory.h"
#include "Foundation/PackageFactory.h"
#include "Foundation/Stream.h"
#include "Foundation/String.h"
#include "Foundation/System.h"

namespace Veltrane
{
    std::list<FileFactory*> FileSystem::FileFactories__;
    bool FileSystem::FileFactoriesInitialized_ = false;
    // Looked up by String::Lower of the real path; the values are returned exactly as stored.
    std::map<std::string, std::string> FileSystem::VirtualFileSystem;

    namespace
    {
        // The factories live as long as the process; they are freed at its end, before
        // the list that holds them goes (it is defined first, so it is destroyed after).
        struct ReleaseFactories
        {
            ~ReleaseFactories()
            {
                for (FileFactory* const factory : FileSystem::FileFactories__) delete factory;
                FileSystem::FileFactories__.clear();
                FileSystem::FileFactoriesInitialized_ = false;
            }
        } releasefactories;

        // Asks the factories in turn and returns the first answer they accept;
        // packages first only for the operations that must be refused by them.
        template <typename Result, typename Call, typename Accept>
        Result Ask(const bool packagesfirst, const Call& call, const Accept& accept, const Result failure)
        {
            FileSystem::InitFileFactories();
            // The list is copied so it can be indexed from either end. With [disk, packages],
            // packagesfirst asks order[1] and then order[0].
            const std::vector<FileFactory*> order(FileSystem::FileFactories__.begin(), FileSystem::FileFactories__.end());
            const size_t count = order.size();
            for (size_t i = 0; i < count; ++i)
            {
                const Result result = call(order[packagesfirst ? count - 1 - i : i]);
                // A rejected answer is dropped and the next factory is asked. For streams and
                // listings a rejected answer is null, so nothing is lost.
                if (accept(result)) return result;
            }
            return failure;
        }

        bool IsTrue(const bool result) { return result; }
        bool IsSet(const void* result) { return result != nullptr; }
        // Used for type, time and mode, where 0 means not found. GetFileSize uses IsNotNegative
        // instead, so an empty file's 0 still counts.
        bool IsPositive(const int result) { return result > 0; }
        bool IsNotNegative(const int result) { return result >= 0; }

        bool Contains(const std::string& text, const char character) { return text.find(character) != std::string::npos; }

        std::string Slashes(std::string path)
        {
            for (char& character : path)
            {
                // Every backslash becomes a slash, so "maps\a.txt" and "maps/a.txt" name the same
                // file.
                if (character == '\\') character = '/';
            }
            return path;
        }

        // The root working folder already ends with its separator; adding another would
        // leave a doubled "/" in the real path.
        std::string UnderWorkingFolder(const std::string& relative)
        {
            const std::string here = FileSystem::GetDir();
            // When GetDir fails it returns empty text, so "x" becomes "/x".
            return (!here.empty() && here.back() == '/' ? here : here + "/") + relative;
        }
    }

    void FileSystem::InitFileFactories()
    {
        // Built only once. The disk factory goes in first, so it answers first in normal order.
        if (FileFactoriesInitialized_) return;
        FileFactoriesInitialized_ = true;
        FileFactories__.clear();
        FileFactories__.push_back(new FileFactory);
        FileFactories__.push_back(new PackageFactory);
    }

    std::string FileSystem::FixPath(const std::string& path)
    {
        // Backslashes become slashes, runs of slashes collapse to one, and a trailing slash is
        // dropped, so "data\maps//a/" gives "data/maps/a". The root "/" alone comes out as empty
        // text.
        if (path.empty()) return path;
        std::string fixed;
        for (const char character : Slashes(path))
        {
            if (character == '/' && !fixed.empty() && fixed.back() == '/') continue;
            fixed += character;
        }
        if (!fixed.empty() && fixed.back() == '/') fixed.pop_back();
        return fixed;
    }

    std::string FileSystem::RealPath(const std::string& path)
    {
        std::string full = FixPath(path);
        // Works on the text alone without touching the disk, so links are not followed and missing
        // folders are kept.
        if (full.compare(0, 2, "./") == 0) full = UnderWorkingFolder(full.substr(2));
        else if (full.empty() || full[0] != '/') full = UnderWorkingFolder(full);

        const std::vector<std::string> parts = String::Split(full, "/");
        std::string result;
        int skip = 0;
        // Walking from the end lets each ".." swallow the next real name to its left. With working
        // folder /home/g, "./a/../b/./c" becomes /home/g/b/c. A ".." above the root swallows
        // nothing that matters, so "/../x" gives /x.
        for (auto part = parts.rbegin(); part != parts.rend(); ++part)
        {
            if (*part == ".") continue;
            if (*part == "..")
            {
                ++skip;
                continue;
            }
            if (skip > 0)
            {
                --skip;
                continue;
            }
            result = result.empty() ? *part : *part + "/" + result;
        }
        if (result.empty() || result[0] != '/') result = "/" + result;
        return result;
    }

    std::string FileSystem::GetDir()
    {
        // A folder's path is as long as the platform lets it be, far beyond any usual buffer.
        std::vector<char> buffer(1025);
        // getcwd fails with ERANGE while the buffer is too small. The buffer then doubles (1025,
        // 2050, 4100 and so on) until the path fits.
        while (!getcwd(buffer.data(), buffer.size()))
        {
            if (errno != ERANGE)
            {
                Print("Warning: Failed to get current directory.  Check directory permissions.");
                return "";
            }
            buffer.resize(buffer.size() * 2);
        }
        return Slashes(buffer.data());
    }

    bool FileSystem::SetDir(const std::string& path) { return chdir(FixPath(path).c_str()) == 0; }

    std::string FileSystem::ExtractExt(const std::string& path)
    {
        // "map.tar.gz" gives "gz", and a path with no dot gives empty text.
        const size_t dot = path.rfind('.');
        return dot == std::string::npos ? "" : path.substr(dot + 1);
    }

    std::string FileSystem::StripExt(const std::string& path)
    {
        const size_t dot = path.rfind('.');
        if (dot == std::string::npos) return path;
        const std::string after = path.substr(dot + 1);
        // A dot followed by a slash belongs to a folder name, as in "v1.2/readme", so the path is
        // kept whole and a note is printed.
        if (Contains(after, '/'))
        {
            Print("WTF?");
            return path;
        }
        if (Contains(after, '\\'))
        {
            Print("WTF2?");
            return path;
        }
        return path.substr(0, dot);
    }

    std::string FileSystem::ExtractDir(const std::string& path)
    {
        const std::string fixed = FixPath(path);
        // FixPath runs first, so "a/b/" gives "a". A file right under the root, "/x", gives empty
        // text, which CaselessPath::Changed reads as the root.
        const size_t slash = fixed.rfind('/');
        return slash == std::string::npos ? "" : fixed.substr(0, slash);
    }

    std::string FileSystem::StripDir(const std::string& path)
    {
        // There is no FixPath here, so a trailing slash leaves empty text: "a/b/" gives "".
        const std::string fixed = Slashes(path);
        const size_t slash = fixed.rfind('/');
        return slash == std::string::npos ? fixed : fixed.substr(slash + 1);
    }

    std::string FileSystem::StripAll(const std::string& path) { return StripExt(StripDir(path)); }

    std::string FileSystem::CasedPath(const std::string&) { return ""; }

    std::string FileSystem::Redirect(const std::string& realpath)
    {
        const auto found = VirtualFileSystem.find(String::Lower(realpath));
        return found == VirtualFileSystem.end() ? realpath : found->second;
    }

    Stream* FileSystem::ReadFile(const std::string& path)
    {
        // Redirect applies after RealPath, so keys must be absolute, normalised paths in the form
        // String::Lower gives. The disk is asked before packages.
        const std::string target = Redirect(RealPath(path));
        return Ask<Stream*>(false, [&](FileFactory* factory) { return factory->ReadFile(target); }, IsSet, nullptr);
    }

    Stream* FileSystem::WriteFile(const std::string& path)
    {
        const std::string target = RealPath(path);
        // Not redirected, and asked of the package factory first.
        return Ask<Stream*>(true, [&](FileFactory* factory) { return factory->WriteFile(target); }, IsSet, nullptr);
    }

    bool FileSystem::CloseFile(Stream* stream)
    {
        // Closed here rather than by the stream, whose destructor cannot report failure.
        FILE* const handle = stream->file;
        // The handle is taken out before delete, so this function alone closes it. The stream must
        // not be null.
        stream->file = nullptr;
        delete stream;
        if (!handle) return false;
        // fclose runs even when flushing failed, so the handle is always released. The result is
        // true only if no error was recorded on the stream and the close succeeded.
        const bool written = std::fflush(handle) == 0 && !std::ferror(handle);
        return std::fclose(handle) == 0 && written;
    }

    Stream* FileSystem::OpenFile(const std::string& path)
    {
        // The path goes to the factories as given, without RealPath or Redirect.
        return Ask<Stream*>(false, [&](FileFactory* factory) { return factory->OpenFile(path); }, IsSet, nullptr);
    }

    bool FileSystem::CreateFile(const std::string& path)
    {
        const std::string target = RealPath(path);
        return Ask(false, [&](FileFactory* factory) { return factory->CreateFile(target); }, IsTrue, false);
    }

    bool FileSystem::DeleteFile(const std::string& path)
    {
        return Ask(false, [&](FileFactory* factory) { return factory->DeleteFile(path); }, IsTrue, false);
    }

    bool FileSystem::RenameFile(const std::string& from, const std::string& to)
    {
        return Ask(false, [&](FileFactory* factory) { return factory->RenameFile(from, to); }, IsTrue, false);
    }

    bool FileSystem::CopyFile(const std::string& from, const std::string& to)
    {
        return Ask(false, [&](FileFactory* factory) { return factory->CopyFile(from, to); }, IsTrue, false);
    }

    int FileSystem::GetFileType(const std::string& path)
    {
        const std::string target = Redirect(RealPath(path));
        return Ask(false, [&](FileFactory* factory) { return factory->GetFileType(target); }, IsPositive, 0);
    }

    int FileSystem::GetFileSize(const std::string& path)
    {
        const std::string target = Redirect(RealPath(path));
        return Ask(false, [&](FileFactory* factory) { return factory->GetFileSize(target); }, IsNotNegative, -1);
    }

    int FileSystem::GetFileTime(const std::string& path)
    {
        const std::string target = Redirect(RealPath(path));
        // A time of 0 counts as not found, and the next factory is asked.
        return Ask(false, [&](FileFactory* factory) { return factory->GetFileTime(target); }, IsPositive, 0);
    }

    int FileSystem::GetFileMode(const std::string& path)
    {
        const std::string target = Redirect(RealPath(path));
        return Ask(false, [&](FileFactory* factory) { return factory->GetFileMode(target); }, IsPositive, 0);
    }

    bool FileSystem::SetFileMode(const std::string& path, const int mode)
    {
        return Ask(false, [&](FileFactory* factory) { return factory->SetFileMode(path, mode); }, IsTrue, false);
    }

    Directory* FileSystem::LoadDir(const std::string& path)
    {
        const std::string target = RealPath(path);
        return Ask<Directory*>(false, [&](FileFactory* factory) { return factory->LoadDir(target); }, IsSet, nullptr);
    }

    bool FileSystem::CreateDir(const std::string& path, const bool recursive)
    {
        const std::string target = RealPath(path);
        if (!recursive)
        {
            return Ask(true, [&](FileFactory* factory) { return factory->CreateDir(target, false); }, IsTrue, false);
        }
        const std::vector<std::string> parts = String::Split(target, "/");
        if (parts.size() < 2) return false;
        // Every level is made when missing; levels that already exist count as made.
        std::string built = parts[0];
        for (size_t i = 1; i < parts.size(); ++i)
        {
            built += "/" + parts[i];
            // Each prefix of the path is made in turn. The single-level result is ignored because
            // an existing level fails mkdir yet is fine. Only a level that still is not a folder
            // afterwards, such as a file in the way, ends with false.
            CreateDir(built, false);
            if (GetFileType(built) != Dir) return false;
        }
        return true;
    }

    bool FileSystem::DeleteDir(const std::string& path, const bool recursive)
    {
        return Ask(false, [&](FileFactory* factory) { return factory->DeleteDir(path, recursive); }, IsTrue, false);
    }

    bool FileSystem::RenameDir(const std::string& from, const std::string& to)
    {
        return Ask(false, [&](FileFactory* factory) { return factory->RenameDir(from, to); }, IsTrue, false);
    }

    bool FileSystem::CopyDir(const std::string& from, const std::string& to)
    {
        const std::string source = FixPath(from);
        const std::string destination = FixPath(to);
        // The destination tree is made first when missing. Each entry is then copied by kind, and
        // the first failure stops the walk.
        if (GetFileType(destination) != Dir && !CreateDir(destination, true)) return false;
        Directory* const listing = LoadDir(source);
        if (!listing) return false;
        bool copied = true;
        for (const std::string& name : listing->files)
        {
            const std::string item = source + "/" + name;
            // Entries that are neither file nor folder are passed over and leave copied as it was.
            const int type = GetFileType(item);
            if (type == File) copied = CopyFile(item, to + "/" + name);
            else if (type == Dir) copied = CopyDir(item, destination + "/" + name);
            if (!copied) break;
        }
        delete listing;
        return copied;
    }

    std::string FileSystem::LoadString(const std::string& path)
    {
        // A missing file and an empty one both give empty text. Bytes are taken one at a time
        // until the stream reports its end.
        Stream* const stream = ReadFile(path);
        if (!stream) return "";
        std::string text;
        while (!stream->EOF()) text += static_cast<char>(stream->ReadUChar());
        delete stream;
        return text;
    }
}
