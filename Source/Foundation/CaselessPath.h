#pragma once

#include <string>

namespace Veltrane
{
    // Scripts name files in any letter case, as on the case-insensitive disks the
    // games were written on; this finds such a file on a disk that tells cases apart.
    class CaselessPath
    {
    public:
        // The existing path on disk that equals the absolute path ignoring letter case,
        // or the empty text when there is none.
        static std::string Find(const std::string& path);
    };
}
