/*
 * Gives bounds-checked access to the listed names; an index outside the list yields empty text.
 */
#include "Foundation/Directory.h"

namespace Veltrane
{
    int Directory::CountFiles() const { return static_cast<int>(files.size()); }

    std::string Directory::GetFile(const int index) const
    {
        if (index < 0 || index >= CountFiles()) return "";
        return files[static_cast<size_t>(index)];
    }
}
