#pragma once

// The environment of a copy of the program started as a child process: this process's own, with
// the video, sound and audio drivers set for a headless run. It is made before the fork: until it
// execs, the child of a process with threads (the network's service threads) may only make calls
// that take no lock, and setenv takes the allocator's, which another thread may have held at the
// fork.
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

namespace programrun {

class HeadlessEnvironment {
public:
    HeadlessEnvironment()
    {
        static const char* const drivers[] = {"SDL_VIDEODRIVER=offscreen", "ALSOFT_DRIVERS=null", "SDL_AUDIODRIVER=dummy"};
        for (char** entry = environ; entry && *entry; ++entry) {
            bool replaced = false;
            for (const char* driver : drivers)
                replaced = replaced || std::strncmp(*entry, driver, std::strchr(driver, '=') - driver + 1) == 0;
            if (!replaced)
                entries.emplace_back(*entry);
        }
        entries.insert(entries.end(), std::begin(drivers), std::end(drivers));
        for (std::string& entry : entries)
            pointers.push_back(entry.data());
        pointers.push_back(nullptr);
    }
    HeadlessEnvironment(const HeadlessEnvironment&) = delete;
    HeadlessEnvironment& operator=(const HeadlessEnvironment&) = delete;

    char* const* Get() const { return pointers.data(); }

private:
    std::vector<std::string> entries;
    std::vector<char*> pointers;
};

} // namespace programrun
