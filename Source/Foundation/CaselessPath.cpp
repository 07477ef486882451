#include "Foundation/CaselessPath.h"

#include <dirent.h>
#include <sys/stat.h>

#include <ctime>
#include <map>
#include <mutex>
#include <unordered_map>

#include "Foundation/FileSystem.h"
#include "Foundation/String.h"

namespace Veltrane
{
    namespace
    {
        // The same folder with the same change time holds the same names: the disk gives
        // a folder a new change time whenever a name in it comes or goes.
        struct Stamp
        {
            dev_t device = 0;
            ino_t inode = 0;
            timespec changed = {};
            timespec modified = {};

            bool operator==(const Stamp& other) const
            {
                return device == other.device && inode == other.inode && changed.tv_sec == other.changed.tv_sec &&
                       changed.tv_nsec == other.changed.tv_nsec && modified.tv_sec == other.modified.tv_sec &&
                       modified.tv_nsec == other.modified.tv_nsec;
            }
        };

        // A folder's names by their lower-cased form, each the first in byte order of
        // the names that share it.
        typedef std::unordered_map<std::string, std::string> Names;

        struct Listing
        {
            Stamp stamp;
            Names names;
        };

        // A game's look-ups pass through few folders; past this many the remembered ones
        // are all dropped, so that a walk through a large tree holds no more.
        const size_t MostFolders = 256;

        std::mutex lock;
        std::map<std::string, Listing> listings;

        double Seconds(const timespec& time) { return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) * 1e-9; }

        bool Examine(const std::string& folder, Stamp& stamp)
        {
            struct stat info;
            if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
            stamp = {info.st_dev, info.st_ino, info.st_ctim, info.st_mtim};
            return true;
        }

        bool ReadNames(const std::string& folder, Names& names)
        {
            DIR* const dir = opendir(folder.c_str());
            if (!dir) return false;
            while (const dirent* const entry = readdir(dir))
            {
                const std::string name = entry->d_name;
                const auto placed = names.emplace(String::Lower(name), name);
                if (!placed.second && name < placed.first->second) placed.first->second = name;
            }
            closedir(dir);
            return true;
        }

        // A change made within the same tick of the disk's clock as an earlier one may
        // leave the folder's change time as it was, so a listing is kept only when the
        // folder's last change is older than the listing by more than a tick; a disk
        // that keeps whole seconds only (its times show no fraction) needs two of them.
        bool Settled(const Stamp& stamp, const timespec& listed)
        {
            const double tick = stamp.changed.tv_nsec == 0 ? 2.5 : 0.05;
            return Seconds(stamp.changed) + tick < Seconds(listed);
        }

        std::string Named(const Names& names, const std::string& lowered)
        {
            const auto found = names.find(lowered);
            return found == names.end() ? "" : found->second;
        }

        // The name in the folder that equals the wanted one without regard to case, the
        // first in byte order when several do; empty when none does.
        std::string Match(const std::string& folder, const std::string& wanted)
        {
            const std::string lowered = String::Lower(wanted);
            // A relative folder names another folder whenever the working folder changes.
            if (folder.empty() || folder[0] != '/')
            {
                Names names;
                ReadNames(folder.empty() ? "." : folder, names);
                return Named(names, lowered);
            }
            const std::lock_guard<std::mutex> guard(lock);
            timespec now;
            clock_gettime(CLOCK_REALTIME, &now);
            Listing listing;
            if (!Examine(folder, listing.stamp))
            {
                listings.erase(folder);
                return "";
            }
            const auto known = listings.find(folder);
            if (known != listings.end() && known->second.stamp == listing.stamp) return Named(known->second.names, lowered);
            if (known != listings.end()) listings.erase(known);
            if (!ReadNames(folder, listing.names)) return "";
            const std::string name = Named(listing.names, lowered);
            if (Settled(listing.stamp, now))
            {
                if (listings.size() >= MostFolders) listings.clear();
                listings.emplace(folder, std::move(listing));
            }
            return name;
        }

        bool Exists(const std::string& path)
        {
            struct stat info;
            return lstat(path.c_str(), &info) == 0;
        }
    }

    std::string CaselessPath::Resolve(const std::string& path)
    {
        struct stat info;
        if (path.empty() || stat(path.c_str(), &info) == 0) return path;
        std::string found = path[0] == '/' ? "/" : "";
        size_t start = 0;
        while (start <= path.size())
        {
            size_t end = path.find('/', start);
            if (end == std::string::npos) end = path.size();
            const std::string part = path.substr(start, end - start);
            start = end + 1;
            if (part.empty()) continue;
            const std::string folder = found.empty() || found.back() == '/' ? found : found + "/";
            // A name the folder holds as written needs no listing of the folder, so the
            // folders above a missing file are never listed.
            if (part == "." || part == ".." || Exists(folder + part))
            {
                found = folder + part;
                continue;
            }
            const std::string name = Match(found, part);
            if (name.empty()) return path;
            found = folder + name;
        }
        return found;
    }

    std::string CaselessPath::Find(const std::string& path)
    {
        if (path.empty() || path[0] != '/') return "";
        const std::string found = Resolve(path);
        struct stat info;
        return stat(found.c_str(), &info) == 0 && S_ISREG(info.st_mode) ? found : "";
    }

    void CaselessPath::Changed(const std::string& path)
    {
        const std::lock_guard<std::mutex> guard(lock);
        // Which folders a relative path touches depends on the working folder.
        if (path.empty() || path[0] != '/')
        {
            listings.clear();
            return;
        }
        const std::string real = FileSystem::RealPath(path);
        const std::string name = FileSystem::StripDir(real);
        const std::string folder = FileSystem::ExtractDir(real);
        // A name the listing already holds that is still there, as when a file is
        // written over, leaves the listing as good as it was.
        const auto holder = listings.find(folder.empty() ? "/" : folder);
        if (holder != listings.end() && (Named(holder->second.names, String::Lower(name)) == name) != Exists(real))
            listings.erase(holder);
        listings.erase(real);
        listings.erase(listings.lower_bound(real + "/"), listings.lower_bound(real + "0"));
    }
}
