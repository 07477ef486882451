/*
 * Fills the FileFactory interface for packages, which can only be read. GetFileSize, GetFileTime
 * and GetFileMode return 0 for every path, so they cannot show whether an entry exists;
 * GetFileType and LoadDir can.
 */
#pragma once

#include "Foundation/FileFactory.h"

namespace Veltrane
{
    // Answers from the mounted zip packages and refuses everything that would change them.
    class PackageFactory : public FileFactory
    {
    public:
        // The one call that yields data, as a stream over the whole unpacked entry.
        Stream* ReadFile(const std::string& path) override;
        Stream* WriteFile(const std::string& path) override;
        Stream* OpenFile(const std::string& path) override;
        bool DeleteFile(const std::string& path) override;
        bool CreateFile(const std::string& path) override;
        bool CopyFile(const std::string& from, const std::string& to) override;
        bool RenameFile(const std::string& from, const std::string& to) override;
        bool DeleteDir(const std::string& path, const bool recursive) override;
        bool CreateDir(const std::string& path, const bool recursive) override;
        bool RenameDir(const std::string& from, const std::string& to) override;
        int GetFileSize(const std::string& path) override;
        int GetFileType(const std::string& path) override;
        int GetFileTime(const std::string& path) override;
        int GetFileMode(const std::string& path) override;
        bool SetFileMode(const std::string& path, const int mode) override;
        // Null unless the path names a package folder.
        Directory* LoadDir(const std::string& path) override;
    };
}
