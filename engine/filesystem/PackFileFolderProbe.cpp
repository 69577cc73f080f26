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
    const std::optional<std::string> onDisk = folder.empty() ? std::optional<std::string>("") : platform::os::ResolveThroughListings(folder, false);
    if (onDisk)
        listing = platform::os::ListFolder(*onDisk);
}

PackFileFolderProbe::~PackFileFolderProbe() = default;

bool PackFileFolderProbe::CanOpen(const char* path) const
{
    if (!path)
        return false;
    const std::string normal = ForwardSlashes(path);
    const std::size_t slash = normal.find_last_of('/');
    const std::string_view parent = slash == std::string::npos ? std::string_view() : std::string_view(normal).substr(0, slash);
    const std::string_view name = slash == std::string::npos ? std::string_view(normal) : std::string_view(normal).substr(slash + 1);
    if (listing && parent == folder && !name.empty() && normal.size() <= kPackFileMaxPath) {
        const platform::os::FolderEntry* entry = listing->Find(name);
        if (entry && entry->type == DT_REG)
            return true;
    }
    return PackFileCanOpen(path);
}
