#include "engine/filesystem/PackFileFolderProbe.h"

#include <dirent.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>

#include "engine/filesystem/PackFile.h"
#include "platform/os/FolderListing.h"

namespace {

std::string ForwardSlashes(std::string_view path)
{
    std::string normal(path);
    std::replace(normal.begin(), normal.end(), '\\', '/');
    return normal;
}

} // namespace

PackFileFolderProbe::PackFileFolderProbe(const char* path) : folder(ForwardSlashes(path ? path : ""))
{
    while (!folder.empty() && folder.back() == '/')
        folder.pop_back();
    // Paths that leave the data folders are PackFileCanOpen's to refuse.
    if (folder.find("..") != std::string::npos)
        return;
    // The folder as named is the usual case: one look. Another letter case is resolved part by part.
    listing = platform::os::ListFolder(folder);
    if (listing || folder.empty())
        return;
    if (const std::optional<std::string> onDisk = platform::os::ResolveThroughListings(folder, false))
        listing = platform::os::ListFolder(*onDisk);
}

PackFileFolderProbe::~PackFileFolderProbe() = default;

bool PackFileFolderProbe::CanOpen(const char* path) const
{
    if (!path)
        return false;
    const std::string normal = ForwardSlashes(path);
    const std::size_t slash = normal.find_last_of('/');
    const std::string_view whole(normal);
    const std::string_view parent = slash == std::string::npos ? std::string_view() : whole.substr(0, slash);
    const std::string_view name = slash == std::string::npos ? whole : whole.substr(slash + 1);
    if (listing && parent == folder && !name.empty() && normal.size() <= kPackFileMaxPath) {
        const platform::os::FolderEntry* entry = listing->Find(name);
        if (!entry)
            return PackFileArchiveHolds(path); // no plain file: only an archive can hold it
        if (entry->type == DT_REG)
            return true;
    }
    return PackFileCanOpen(path);
}
