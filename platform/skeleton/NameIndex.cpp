#include "platform/skeleton/NameIndex.h"

#include "platform/skeleton/FileData.h"

#include <algorithm>

namespace platform::skeleton {

std::uint32_t NameIndex::Hash(std::string_view name)
{
    // The length and four letters, as EqualsIgnoringCase compares them, tell bone names apart well
    // enough ("Bip01 L Hand", "Bip01 R Hand"); the few that share them are told apart by Matches.
    // Hashing whole names cost more than the comparisons it saved.
    const std::size_t length = name.size();
    std::uint32_t hash = (2166136261u ^ static_cast<std::uint32_t>(length)) * 16777619u;
    if (length == 0)
        return hash;
    for (const std::size_t at : {std::size_t(0), length / 2, (length * 3) / 4, length - 1}) {
        const char c = name[at];
        const char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        hash = (hash ^ static_cast<std::uint8_t>(lower)) * 16777619u;
    }
    return hash;
}

bool NameIndex::Matches(std::string_view a, std::string_view b)
{
    // Names nearly always match letter for letter: the mesh and the skeleton come from one build.
    return a == b || EqualsIgnoringCase(a, b);
}

void NameIndex::Sort()
{
    std::sort(entries.begin(), entries.end());
}

std::vector<std::pair<std::uint32_t, int>>::const_iterator NameIndex::First(std::uint32_t hash) const
{
    return std::lower_bound(entries.begin(), entries.end(), std::pair<std::uint32_t, int>(hash, -1));
}

} // namespace platform::skeleton
