#pragma once

#include <string>
#include <vector>

namespace Veltrane
{
    // A folder listing, names in the order their source delivered them. The caller of
    // FileSystem::LoadDir owns it.
    class Directory
    {
    public:
        std::vector<std::string> files;

        int CountFiles() const;
        std::string GetFile(const int index) const;
    };
}
