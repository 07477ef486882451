#pragma once

#include <string>

namespace Veltrane
{
    // Scripts name files in any letter case, as on the case-insensitive disks the
    // games were written on; this finds such a file on a disk that tells cases apart.
    // The names of a folder are read once and kept for as long as the folder is the
    // same, so that a look-up costs the same beside a folder of ten names or of
    // thousands: a folder counts as changed when it gets another change time (the disk
    // gives a folder one whenever a name in it comes or goes, whoever makes the change),
    // or when the engine itself makes, removes or renames something in it.
    class CaselessPath
    {
    public:
        // The disk path an existing file or folder is found under: the path itself when
        // it exists, otherwise the same path taken one component at a time, each as
        // written when the disk holds it so, else matched without regard to letter case
        // (the first match in byte order wins); the path unchanged when nothing matches.
        // Content is named in lower case by its users while the disk keeps the author's
        // case.
        static std::string Resolve(const std::string& path);

        // The existing regular file on disk that equals the absolute path ignoring letter
        // case, or the empty text when there is none.
        static std::string Find(const std::string& path);

        // Something at the path was made, removed or renamed: what is known of the
        // folder that holds it, and of the path itself and every folder under it, is
        // read again at the next look-up.
        static void Changed(const std::string& path);
    };
}
