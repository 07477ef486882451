/*
 * Declares the operations every file source answers. FileSystem asks each registered factory in
 * turn and takes the first answer it accepts, so a derived factory answers only for what it holds.
 * Streams and listings come back on the heap for the caller to free, and failure reads as null,
 * false, 0 or -1.
 */
#pragma once

#include <string>

namespace Veltrane
{
    class Directory;
    class Stream;

    // One source of files behind FileSystem; this class itself is the disk. Factories
    // are made once and freed when the process ends.
    class FileFactory
    {
    public:
        virtual ~FileFactory() = default;
        virtual Stream* ReadFile(const std::string& path);
        virtual Stream* WriteFile(const std::string& path);
        virtual Stream* OpenFile(const std::string& path);
        virtual bool DeleteFile(const std::string& path);
        virtual bool CreateFile(const std::string& path);
        virtual bool CopyFile(const std::string& from, const std::string& to);
        virtual bool RenameFile(const std::string& from, const std::string& to);
        // The disk's versions ignore recursive and act on one level only.
        virtual bool DeleteDir(const std::string& path, const bool recursive);
        virtual bool CreateDir(const std::string& path, const bool recursive);
        virtual bool RenameDir(const std::string& from, const std::string& to);
        virtual int GetFileSize(const std::string& path);
        virtual int GetFileType(const std::string& path);
        virtual int GetFileTime(const std::string& path);
        virtual int GetFileMode(const std::string& path);
        virtual bool SetFileMode(const std::string& path, const int mode);
        virtual Directory* LoadDir(const std::string& path);

    };
}
