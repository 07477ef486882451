#pragma once

#include <list>
#include <map>
#include <string>

namespace Veltrane
{
    class Directory;
    class FileFactory;
    class Stream;

    // The engine's static file service: the normal form of paths and every file
    // operation, handed to the disk and then to the mounted packages.
    class FileSystem
    {
    public:
        static constexpr int File = 1;
        static constexpr int Dir = 2;

        static std::list<FileFactory*> FileFactories__;
        static bool FileFactoriesInitialized_;
        // Lower-cased real path to another real path; nothing in the engine fills it.
        static std::map<std::string, std::string> VirtualFileSystem;

        static void InitFileFactories();

        static std::string FixPath(const std::string& path);
        static std::string RealPath(const std::string& path);
        static std::string GetDir();
        static bool SetDir(const std::string& path);
        static std::string ExtractExt(const std::string& path);
        static std::string StripExt(const std::string& path);
        static std::string ExtractDir(const std::string& path);
        static std::string StripDir(const std::string& path);
        static std::string StripAll(const std::string& path);
        static std::string CasedPath(const std::string& path);

        static Stream* ReadFile(const std::string& path);
        static Stream* WriteFile(const std::string& path);
        static Stream* OpenFile(const std::string& path);
        // Deletes a stream that was written to and tells whether everything written
        // reached the file: a full disk shows only when the file is flushed and closed.
        static bool CloseFile(Stream* stream);
        static bool CreateFile(const std::string& path);
        static bool DeleteFile(const std::string& path);
        static bool RenameFile(const std::string& from, const std::string& to);
        static bool CopyFile(const std::string& from, const std::string& to);
        static int GetFileType(const std::string& path);
        static int GetFileSize(const std::string& path);
        static int GetFileTime(const std::string& path);
        static int GetFileMode(const std::string& path);
        static bool SetFileMode(const std::string& path, const int mode);
        static Directory* LoadDir(const std::string& path);
        static bool CreateDir(const std::string& path, const bool recursive = false);
        static bool DeleteDir(const std::string& path, const bool recursive = false);
        static bool RenameDir(const std::string& from, const std::string& to);
        static bool CopyDir(const std::string& from, const std::string& to);
        static std::string LoadString(const std::string& path);

    private:
        static std::string Redirect(const std::string& realpath);
    };
}
