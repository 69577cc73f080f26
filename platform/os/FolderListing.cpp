#include "platform/os/FolderListing.h"

#include <dirent.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <mutex>
#include <unordered_map>
#include <utility>

namespace platform::os {

namespace {

// How old a folder's last change must be before its listing is kept. Times with a fraction of a
// second come from the kernel's coarse clock, whose tick is at most 10 ms, so a change made later
// than a few ticks after them gets other times; whole-second times may come from a FAT-family
// file system, which counts in two seconds.
constexpr std::int64_t kFineTrustAgeNanoseconds = 50'000'000;
constexpr std::int64_t kCoarseTrustAgeNanoseconds = 2'500'000'000;
// A game reads from a handful of folders; past this many the kept listings start again.
constexpr std::size_t kMaxKeptListings = 512;

std::int64_t Nanoseconds(const timespec& time)
{
    return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

std::int64_t SystemNow()
{
    timespec now;
    ::clock_gettime(CLOCK_REALTIME, &now);
    return Nanoseconds(now);
}

// What identifies a folder's contents: any entry created, removed or renamed in it moves both
// times, and the status-change time cannot be set back by a program restoring old times.
struct FolderStamp {
    dev_t device = 0;
    ino_t inode = 0;
    std::int64_t modified = 0;
    std::int64_t changed = 0;

    bool operator==(const FolderStamp&) const = default;
};

struct KeptListing {
    FolderStamp stamp;
    std::shared_ptr<const FolderListing> listing;
    bool trusted = false; // found current while a FolderListingTrustScope lives
    // Read while a trust scope lived, too soon after the folder's last change for its times to
    // tell a later change apart: kept for the scope only.
    bool scopeOnly = false;
};

// Process-wide, as the folders are; guarded because any thread may open files.
struct ListingCache {
    std::mutex mutex;
    std::unordered_map<std::string, KeptListing> kept;
    std::function<std::int64_t()> clock;
    int trustScopes = 0;
};

ListingCache& Cache()
{
    static ListingCache cache;
    return cache;
}

std::int64_t Now(ListingCache& cache)
{
    {
        const std::lock_guard<std::mutex> lock(cache.mutex);
        if (cache.clock)
            return cache.clock();
    }
    return SystemNow();
}

std::string Fold(std::string_view name)
{
    std::string folded(name);
    for (char& c : folded) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return folded;
}

std::shared_ptr<const FolderListing> ReadFolder(const char* path)
{
    DIR* dir = ::opendir(path);
    if (!dir)
        return nullptr;
    std::vector<FolderEntry> entries;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        entries.push_back({std::string(name), Fold(name), entry->d_type});
    }
    ::closedir(dir);
    return std::make_shared<const FolderListing>(std::move(entries));
}

std::string JoinPath(const std::string& folder, std::string_view name)
{
    std::string joined;
    joined.reserve(folder.size() + 1 + name.size());
    joined = folder;
    if (!joined.empty() && joined.back() != '/')
        joined += '/';
    joined += name;
    return joined;
}

bool Exists(const std::string& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
}

// True when the nearest trusted listing above a folder (relative, of plain '/'-separated parts)
// holds no name equal, without regard to case, to the next part on the way down: the folder does
// not exist, and neither does anything in it. A load probes a shared folder the data may not have
// for every texture it resolves, and each probe would otherwise cost two status reads. The cache's
// lock is held.
bool MissingFolderOnTheWay(const ListingCache& cache, const std::string& folder)
{
    if (folder.empty() || folder.front() == '/' || folder.back() == '/' || folder.find("//") != std::string::npos)
        return false;
    std::size_t end = folder.size();
    while (end > 0) {
        const std::size_t slash = folder.rfind('/', end - 1);
        const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
        const std::string_view part(folder.data() + start, end - start);
        if (part == "." || part == "..")
            return false;
        const std::string parent = slash == std::string::npos ? std::string() : folder.substr(0, slash);
        const auto kept = cache.kept.find(parent);
        if (kept != cache.kept.end() && kept->second.trusted)
            return kept->second.listing->Find(part) == nullptr;
        end = slash == std::string::npos ? 0 : slash;
    }
    return false;
}

} // namespace

FolderListing::FolderListing(std::vector<FolderEntry> list) : entries(std::move(list))
{
    std::sort(entries.begin(), entries.end(), [](const FolderEntry& a, const FolderEntry& b) {
        return a.folded != b.folded ? a.folded < b.folded : a.name < b.name;
    });
}

const FolderEntry* FolderListing::Find(std::string_view name) const
{
    const std::string folded = Fold(name);
    auto entry = std::lower_bound(entries.begin(), entries.end(), folded,
                                  [](const FolderEntry& e, const std::string& key) { return e.folded < key; });
    const FolderEntry* first = nullptr;
    for (; entry != entries.end() && entry->folded == folded; ++entry) {
        if (entry->name == name)
            return &*entry;
        if (!first)
            first = &*entry;
    }
    return first;
}

std::shared_ptr<const FolderListing> ListFolder(const std::string& folder)
{
    ListingCache& cache = Cache();
    {
        const std::lock_guard<std::mutex> lock(cache.mutex);
        const auto kept = cache.kept.find(folder);
        if (kept != cache.kept.end() && kept->second.trusted)
            return kept->second.listing;
    }
    // Taken before the folder's times, so every read below happens after the age it judges.
    const std::int64_t now = Now(cache);
    const char* path = folder.empty() ? "." : folder.c_str();
    struct stat info;
    if (::stat(path, &info) != 0 || !S_ISDIR(info.st_mode))
        return nullptr;
    const FolderStamp stamp{info.st_dev, info.st_ino, Nanoseconds(info.st_mtim), Nanoseconds(info.st_ctim)};

    {
        const std::lock_guard<std::mutex> lock(cache.mutex);
        const auto kept = cache.kept.find(folder);
        if (kept != cache.kept.end()) {
            if (kept->second.stamp == stamp) {
                kept->second.trusted = cache.trustScopes > 0;
                return kept->second.listing;
            }
            cache.kept.erase(kept);
        }
    }

    // Read after the stat: a change in between moves the times, so the next use reads again.
    std::shared_ptr<const FolderListing> listing = ReadFolder(path);
    if (!listing)
        return nullptr;
    // Changed too recently for its times to tell a later change apart. While a trust scope lives
    // nothing but the program changes the folder, and its own changes forget the listing, so it is
    // kept until the scope ends: a load that follows the program's own save would otherwise read
    // the folder again at every lookup.
    const bool recent =
        now - std::max(stamp.modified, stamp.changed) < FolderListingTrustAge(stamp.modified, stamp.changed);

    const std::lock_guard<std::mutex> lock(cache.mutex);
    if (recent && cache.trustScopes == 0)
        return listing;
    if (cache.kept.size() >= kMaxKeptListings)
        cache.kept.clear();
    cache.kept[folder] = KeptListing{stamp, listing, cache.trustScopes > 0, recent};
    return listing;
}

FolderListingTrustScope::FolderListingTrustScope()
{
    ListingCache& cache = Cache();
    const std::lock_guard<std::mutex> lock(cache.mutex);
    ++cache.trustScopes;
}

FolderListingTrustScope::~FolderListingTrustScope()
{
    ListingCache& cache = Cache();
    const std::lock_guard<std::mutex> lock(cache.mutex);
    if (--cache.trustScopes > 0)
        return;
    std::erase_if(cache.kept, [](const auto& entry) { return entry.second.scopeOnly; });
    for (auto& [folder, kept] : cache.kept)
        kept.trusted = false;
}

std::int64_t FolderListingTrustAge(std::int64_t modified, std::int64_t changed)
{
    const bool fine = modified % 1'000'000'000 != 0 || changed % 1'000'000'000 != 0;
    return fine ? kFineTrustAgeNanoseconds : kCoarseTrustAgeNanoseconds;
}

void ForgetFolderListings()
{
    ListingCache& cache = Cache();
    const std::lock_guard<std::mutex> lock(cache.mutex);
    cache.kept.clear();
}

void SetFolderListingClock(std::function<std::int64_t()> nowNanoseconds)
{
    ListingCache& cache = Cache();
    const std::lock_guard<std::mutex> lock(cache.mutex);
    cache.clock = std::move(nowNanoseconds);
    cache.kept.clear();
}

bool TrustedListingLacks(const std::string& path)
{
    return AskTrustedListing(path) == TrustedListingAnswer::Missing;
}

TrustedListingAnswer AskTrustedListing(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash);
    const std::string_view name = slash == std::string::npos ? std::string_view(path) : std::string_view(path).substr(slash + 1);
    if (name.empty() || name == "." || name == ".." || (slash != std::string::npos && folder.empty()))
        return TrustedListingAnswer::Unknown;
    ListingCache& cache = Cache();
    const std::lock_guard<std::mutex> lock(cache.mutex);
    if (cache.trustScopes == 0)
        return TrustedListingAnswer::Unknown;
    const auto kept = cache.kept.find(folder);
    if (kept == cache.kept.end() || !kept->second.trusted)
        return MissingFolderOnTheWay(cache, folder) ? TrustedListingAnswer::Missing : TrustedListingAnswer::Unknown;
    const FolderEntry* entry = kept->second.listing->Find(name);
    if (!entry)
        return TrustedListingAnswer::Missing;
    // The listing was kept under the folder as spelled, so an exact name is the path as given.
    return entry->name == name && entry->type == DT_REG ? TrustedListingAnswer::RegularFile : TrustedListingAnswer::Unknown;
}

std::optional<std::string> ResolveThroughListings(const std::string& path, bool keepLast)
{
    // The walk below takes the exact name of each folder first, so when the folder exists as
    // spelled it would end in that folder: its listing alone answers for the last part, instead
    // of one listing for every folder on the way. That counts when a load asks for hundreds of
    // files that are not there or differ from their names on disk only in letter case.
    const std::size_t slash = path.find_last_of('/');
    if (slash != std::string::npos && slash > 0 && slash + 1 < path.size()) {
        const std::string_view name(path.data() + slash + 1, path.size() - slash - 1);
        if (name != "." && name != "..") {
            const std::string folder = path.substr(0, slash);
            if (const std::shared_ptr<const FolderListing> parent = ListFolder(folder)) {
                const FolderEntry* match = parent->Find(name);
                if (!match && !keepLast)
                    return std::nullopt;
                // A path with empty parts is left to the walk, which closes them up.
                if (path.find("//") == std::string::npos)
                    return JoinPath(folder, match ? std::string_view(match->name) : name);
            }
        }
    }
    std::string resolved;
    std::size_t pos = 0;
    if (!path.empty() && path[0] == '/') {
        resolved = "/";
        while (pos < path.size() && path[pos] == '/')
            ++pos;
    }
    while (pos < path.size()) {
        const std::size_t end = std::min(path.find('/', pos), path.size());
        const std::string_view part(path.data() + pos, end - pos);
        const bool last = path.find_first_not_of('/', end) == std::string::npos;
        pos = end + 1;
        if (part.empty())
            continue;
        if (part == "." || part == "..") {
            resolved = JoinPath(resolved, part);
            continue;
        }
        const std::shared_ptr<const FolderListing> listing = ListFolder(resolved);
        const FolderEntry* match = listing ? listing->Find(part) : nullptr;
        if (match) {
            resolved = JoinPath(resolved, match->name);
            continue;
        }
        std::string exact = JoinPath(resolved, part);
        // A folder that can be searched but not read still serves the names given exactly.
        if ((!listing && Exists(exact)) || (keepLast && last)) {
            resolved = std::move(exact);
            continue;
        }
        return std::nullopt;
    }
    if (resolved.empty())
        return std::nullopt;
    return resolved;
}

} // namespace platform::os
