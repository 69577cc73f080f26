#pragma once

// The files a piece of work opens under the working folder, traced while it runs once: the
// baseline of a load then reads exactly what the load reads. Each file counts once, by its path
// relative to the working folder.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/support/OpenCounts.h"

inline std::vector<std::string> FilesOpenedBy(const std::function<void()>& work)
{
    std::vector<std::string> files;
    for (const auto& [file, opens] : OpenCountsDuring(work))
        files.push_back(file);
    return files;
}
