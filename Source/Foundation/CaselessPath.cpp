#include "Foundation/CaselessPath.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include "Foundation/String.h"

namespace Veltrane
{
    namespace
    {
        std::string FindEntry(const std::string& folder, const std::string& name)
        {
            DIR* const dir = opendir(folder.empty() ? "/" : folder.c_str());
            if (!dir) return "";
            std::string found;
            while (const dirent* const entry = readdir(dir))
            {
                if (strcasecmp(entry->d_name, name.c_str()) == 0)
                {
                    found = entry->d_name;
                    if (found == name) break;
                }
            }
            closedir(dir);
            return found;
        }
    }

    std::string CaselessPath::Find(const std::string& path)
    {
        if (path.empty() || path[0] != '/') return "";
        std::string result;
        for (const std::string& part : String::Split(path.substr(1), "/"))
        {
            if (part.empty()) continue;
            const std::string entry = FindEntry(result, part);
            if (entry.empty()) return "";
            result += "/" + entry;
        }
        struct stat info;
        return stat(result.c_str(), &info) == 0 && S_ISREG(info.st_mode) ? result : "";
    }
}
