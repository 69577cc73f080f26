#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::skeleton {

// Finds names in a list the way Skeleton::FindBone does (the first of that name, letter case
// ignored) without comparing against every entry: binding a mesh's bones to a skeleton asked for
// each mesh bone in turn, comparing names all along the skeleton.
class NameIndex {
public:
    // names(i) gives the i-th of count names. Find reads its candidates through the same kind of
    // accessor, so the names must stay as they were while the index is used.
    template <typename NameOf>
    NameIndex(std::size_t count, NameOf names)
    {
        entries.reserve(count);
        for (std::size_t i = 0; i < count; ++i)
            entries.emplace_back(Hash(names(i)), static_cast<int>(i));
        Sort();
    }

    // Index of the first name equal to name (case ignored), by way of names(i) for candidates;
    // -1 when none is.
    template <typename NameOf>
    int Find(std::string_view name, NameOf names) const
    {
        const std::uint32_t hash = Hash(name);
        for (auto it = First(hash); it != entries.end() && it->first == hash; ++it)
            if (Matches(names(static_cast<std::size_t>(it->second)), name))
                return it->second;
        return -1;
    }

private:
    static std::uint32_t Hash(std::string_view name);
    static bool Matches(std::string_view a, std::string_view b);
    void Sort();
    std::vector<std::pair<std::uint32_t, int>>::const_iterator First(std::uint32_t hash) const;

    std::vector<std::pair<std::uint32_t, int>> entries; // (hash, index), by hash, then by index
};

} // namespace platform::skeleton
