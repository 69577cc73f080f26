#pragma once

// The names in a folder, kept between lookups so that resolving a path without regard to case
// does not read the folder each time. A kept listing is used only while the folder's identity and
// change and status-change times are those it was read under (one stat per use), and only when
// those times were old enough, when it was read, that a later change cannot share them: file
// times come from a coarse clock, so a folder changed twice within one tick would otherwise keep
// the times of the first change. This layer forgets every kept listing whenever it creates,
// renames or removes a file itself, so the program's own changes are seen at once.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::os {

struct FolderEntry {
    std::string name;
    std::string folded;      // name with 'A'..'Z' in lower case
    unsigned char type = 0;  // the dirent type (DT_DIR, DT_REG, DT_LNK, DT_UNKNOWN, ...)
};

// Sorted by folded name, then by name in byte order; "." and ".." are left out.
class FolderListing {
public:
    explicit FolderListing(std::vector<FolderEntry> entries);

    const std::vector<FolderEntry>& Entries() const { return entries; }
    // The name itself when the folder holds it, else the first in byte order of those equal to
    // it without regard to ASCII case; null when none is.
    const FolderEntry* Find(std::string_view name) const;

private:
    std::vector<FolderEntry> entries;
};

// The listing of a folder ("" is the working folder), kept or read now. Null when the folder
// does not exist or cannot be read.
std::shared_ptr<const FolderListing> ListFolder(const std::string& folder);

// How long (nanoseconds) after its last change a folder with these modification and change
// times must wait before its listing is kept: a few ticks of the file-time clock when the times
// have a fraction of a second, more than the two seconds of FAT-family file systems when not.
std::int64_t FolderListingTrustAge(std::int64_t modified, std::int64_t changed);

// Drops every kept listing.
void ForgetFolderListings();

// While one lives, a kept listing found current once is used again without looking at the
// folder's times: a load asks of the same few folders hundreds of times, and nothing but the
// program itself (whose changes forget every listing at once) writes to the data folders while
// it runs. The working folder must stay as it is meanwhile. A folder read meanwhile is kept even
// when it changed too recently for its times to be relied on later (the program's own save, say);
// such listings go when the last scope ends. Then each listing is checked again at its next use,
// so a change made between loads is seen.
class FolderListingTrustScope {
public:
    FolderListingTrustScope();
    ~FolderListingTrustScope();
    FolderListingTrustScope(const FolderListingTrustScope&) = delete;
    FolderListingTrustScope& operator=(const FolderListingTrustScope&) = delete;
};

// The wall clock (nanoseconds since 1970) the age rule reads; tests set their own. An empty
// function restores the system's.
void SetFolderListingClock(std::function<std::int64_t()> nowNanoseconds);

// True when, while a FolderListingTrustScope lives, the trusted listing of the folder of a path of
// '/'-separated parts (as spelled) holds no name equal to its last part without regard to case:
// no file of that path exists, and a lookup need not ask the system. False when the listings
// cannot tell.
bool TrustedListingLacks(const std::string& path);

// What the trusted listings tell of such a path without asking the system: that no file of it
// exists (its folder's listing lacks the name, or the nearest trusted listing above a folder that
// is not kept lacks the next folder on the way), that a regular file of exactly that spelling does
// (a link or an unknown type is not told), or nothing.
enum class TrustedListingAnswer { Unknown, Missing, RegularFile };
TrustedListingAnswer AskTrustedListing(const std::string& path);

// Walks a path of '/'-separated parts (already free of '\'), taking each part's name as the
// folder holds it: exact when there, else the case-insensitive match. "." and ".." parts are
// kept. With keepLast, a missing last part is kept as given. Empty when a part is missing.
std::optional<std::string> ResolveThroughListings(const std::string& path, bool keepLast);

} // namespace platform::os
