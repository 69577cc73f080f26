/*
 * File and folder helpers: flushing queued key messages, a file's length, reading the next value
 * from a config pack file, and deleting by wildcard. DeleteDirectory resolves the path and refuses
 * roots and plain files. DeleteTree then walks it with std::filesystem, recursing into subfolders,
 * removing matching files and, when asked, each folder after its contents. An entry that is
 * already gone counts as success; other failures are logged and make the result false.
 */
#include "app/framework/FileHelpers.h"

#include "engine/core/EngineLog.h"
#include "engine/filesystem/PackFile.h"
#include "engine/filesystem/TextLines.h"
#include "platform/os/File.h"
#include "platform/os/Messages.h"
#include "platform/os/Path.h"
#include "platform/os/Window.h"

#include <sys/stat.h>

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

constexpr int ConfigLineSize = 2001;  // lines of up to 2000 characters

void ReportDeleteFailure(const std::error_code& error)
{
    // No error and a vanished entry are both left unlogged, so an entry removed by someone else
    // during the walk stays silent.
    if (!error || error == std::errc::no_such_file_or_directory)
        return;
    LogToEngine("Failed to delete directory - %d\n%s", error.value(), error.message().c_str());
}

bool DeleteTree(const fs::path& folder, bool removeFolder, const char* pattern)
{
    bool ok = true;
    std::error_code error;
    fs::directory_iterator entries(folder, error);
    if (error) {
        ReportDeleteFailure(error);
        // A folder that does not exist counts as already deleted.
        return error == std::errc::no_such_file_or_directory;
    }
    for (const fs::directory_entry& entry : entries) {
        std::error_code statusError;
        // The entry itself, never what a link points to.
        const fs::file_status status = entry.symlink_status(statusError);
        if (statusError) {
            ReportDeleteFailure(statusError);
            ok = false;
            continue;
        }
        if (fs::is_directory(status)) {
            // The recursion comes before the && so that a failing subtree never stops the
            // remaining entries from being walked.
            ok = DeleteTree(entry.path(), removeFolder, pattern) && ok;
            continue;
        }
        // Folders are entered whatever the pattern; only other entries are matched against it, by
        // file name alone.
        if (!platform::os::MatchWildcard(pattern, entry.path().filename().string()))
            continue;
        // Owner read and write are added so that a read-only file can still be removed; the error
        // from this call is not checked, and remove reports any failure.
        fs::permissions(entry.path(), fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add |
                        fs::perm_options::nofollow, statusError);
        std::error_code removeError;
        fs::remove(entry.path(), removeError);
        if (removeError) {
            ReportDeleteFailure(removeError);
            ok = ok && removeError == std::errc::no_such_file_or_directory;
        }
    }
    // Since every subfolder passes through here too, folders are removed bottom up, and one still
    // holding unmatched files fails to go and is logged.
    if (removeFolder) {
        std::error_code removeError;
        fs::remove(folder, removeError);
        if (removeError) {
            ReportDeleteFailure(removeError);
            ok = ok && removeError == std::errc::no_such_file_or_directory;
        }
    }
    return ok;
}

} // namespace

void FlushKeyMessages()
{
    platform::os::RemoveKeyMessages();
}

std::uint64_t FileLength(const char* path)
{
    // Zero stands for a null path, a file that cannot be opened and an empty file alike.
    std::FILE* file = path ? platform::os::OpenFile(path, "rb") : nullptr;
    if (!file)
        return 0;
    platform::os::FileHandle closer(file);
    struct stat info;
    if (fstat(fileno(file), &info) != 0)
        return 0;
    return std::uint64_t(info.st_size);
}

bool ReadConfigLine(PackFile* file, char* buffer, int length)
{
    if (!buffer || length <= 0)
        return false;
    // The buffer is emptied first, so every false return after this point leaves an empty string.
    buffer[0] = '\0';
    if (!file)
        return false;
    char line[ConfigLineSize];
    // Lines that ConfigLineValue gives no value for are skipped; the first line with a value ends
    // the read, so repeated calls walk the file value by value.
    while (PackFileGets(line, sizeof line, file)) {
        std::string_view text(line);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.remove_suffix(1);
        std::string_view value;
        if (!ConfigLineValue(text, value))
            continue;
        // The value is cut to length - 1 characters to leave room for the terminator; with length
        // 1 the caller gets an empty string.
        const std::size_t size = std::min(value.size(), std::size_t(length - 1));
        // An empty value may have no characters behind it at all.
        if (size > 0)
            std::memcpy(buffer, value.data(), size);
        buffer[size] = '\0';
        return true;
    }
    return false;
}

bool DeleteDirectory(const char* folder, bool removeFolder, const char* pattern)
{
    if (!folder || !*folder)
        return false;
    const std::optional<std::string> resolved = platform::os::ResolvePath(folder);
    // A path that cannot be resolved is taken as not being there, which counts as success.
    if (!resolved)
        return true;  // nothing there to delete
    std::error_code error;
    const fs::path canonical = fs::weakly_canonical(fs::absolute(*resolved), error);
    // Refuses a path that cannot be made canonical and a filesystem root such as / or C:\.
    if (error || canonical == canonical.root_path())
        return false;
    // A link named as the folder is removed as a link, not emptied through.
    const fs::file_status status = fs::symlink_status(*resolved, error);
    if (error)
        return false;
    // A plain file named as the folder is never deleted; a link is removed only when removeFolder
    // asks for the folder itself to go.
    if (!fs::is_directory(status)) {
        if (fs::is_symlink(status) && removeFolder) {
            fs::remove(*resolved, error);
            ReportDeleteFailure(error);
            return !error;
        }
        return false;
    }
    // A null or empty pattern matches every file.
    return DeleteTree(*resolved, removeFolder, pattern && *pattern ? pattern : "*");
}
