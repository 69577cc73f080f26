#pragma once

// How often each file under the working folder is opened while a piece of work runs, traced with
// inotify; each file by its path relative to the working folder. Folders listed are not counted.
// Closes are watched as well, so that the kernel cannot fold two opens of one file in a row into
// one event.
#include <sys/inotify.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>

inline std::map<std::string, int> OpenCountsDuring(const std::function<void()>& work)
{
    namespace fs = std::filesystem;
    std::map<std::string, int> counts;
    const int watcher = inotify_init1(IN_NONBLOCK);
    if (watcher < 0)
        return counts;
    std::map<int, std::string> folders;
    auto watch = [&](const fs::path& folder, const std::string& relative) {
        const int id = inotify_add_watch(watcher, folder.c_str(), IN_OPEN | IN_CLOSE_NOWRITE);
        if (id >= 0)
            folders[id] = relative;
    };
    watch(".", "");
    std::error_code error;
    for (fs::recursive_directory_iterator it(".", fs::directory_options::follow_directory_symlink, error), end;
         !error && it != end; it.increment(error))
        if (it->is_directory(error))
            watch(it->path(), it->path().lexically_relative(".").string() + "/");
    work();

    alignas(inotify_event) char buffer[1 << 16];
    for (;;) {
        const ssize_t got = read(watcher, buffer, sizeof buffer);
        if (got <= 0)
            break;
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            at += ssize_t(sizeof(inotify_event) + event->len);
            const auto folder = folders.find(event->wd);
            if ((event->mask & IN_OPEN) && !(event->mask & IN_ISDIR) && event->len > 0 && folder != folders.end())
                ++counts[folder->second + event->name];
        }
    }
    close(watcher);
    return counts;
}
