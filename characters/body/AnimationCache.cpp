/*
 * Keeps one sorted vector of normalised animation paths. Add and Build insert in order without
 * duplicates. Lookups normalise the asked path the same way and then binary-search it, so a match
 * ignores case and slash direction.
 */
#include "characters/body/AnimationCache.h"

#include <algorithm>
#include <cctype>

#include "engine/filesystem/PackFile.h"
#include "platform/os/Directory.h"

AnimationCache& AnimationCache::Instance()
{
    static AnimationCache cache;
    return cache;
}

std::string AnimationCache::Normalise(std::string_view path)
{
    std::string normal(path);
    for (char& c : normal) {
        if (c == '\\')
            c = '/';
        else
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return normal;
}

void AnimationCache::Add(std::string_view folder, std::string_view fileName)
{
    std::string path(folder);
    path += fileName;
    path = Normalise(path);
    // lower_bound gives the place that keeps the order; an equal string already there means the
    // path is held, and nothing is inserted.
    const auto at = std::lower_bound(paths.begin(), paths.end(), path);
    if (at == paths.end() || *at != path)
        paths.insert(at, std::move(path));
}

void AnimationCache::Build(const char* folder)
{
    // The folder is joined as given, so it must already end in a separator for the pattern and the
    // added paths to be right.
    const std::string pattern = std::string(folder) + "*.gr2";
    for (const platform::os::DirectoryEntry& entry : platform::os::ListDirectory(pattern))
        if (!entry.isDirectory)
            Add(folder, entry.name);
}

bool AnimationCache::Contains(std::string_view path) const
{
    return ContainsNormalised(Normalise(path));
}

bool AnimationCache::ContainsNormalised(std::string_view normalPath) const
{
    // The comparison takes string_views, so the stored strings and the asked view compare without
    // building a temporary string.
    return std::binary_search(paths.begin(), paths.end(), normalPath,
                              [](std::string_view a, std::string_view b) { return a < b; });
}

bool AnimationFileExists(const char* path)
{
    // The listing answers most asks (loose files) without building the archive candidates.
    return AnimationCache::Instance().Contains(path) || PackFileExists(path);
}
