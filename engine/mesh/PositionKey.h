#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/core/Vector.h"

// A position compared exactly, as float ==, for hashing (-0 and +0 are the same position).
struct PositionKey {
    std::uint32_t bits[3];

    explicit PositionKey(const Vector3& p)
    {
        const float xyz[3] = {p.x == 0.0f ? 0.0f : p.x, p.y == 0.0f ? 0.0f : p.y, p.z == 0.0f ? 0.0f : p.z};
        std::memcpy(bits, xyz, sizeof(bits));
    }
    friend bool operator==(const PositionKey& a, const PositionKey& b)
    {
        return a.bits[0] == b.bits[0] && a.bits[1] == b.bits[1] && a.bits[2] == b.bits[2];
    }
};

struct PositionKeyHash {
    std::size_t operator()(const PositionKey& key) const
    {
        std::size_t h = key.bits[0];
        h = h * 0x9E3779B97F4A7C15ull + key.bits[1];
        h = h * 0x9E3779B97F4A7C15ull + key.bits[2];
        return h ^ (h >> 29);
    }
};

// Sums of vectors per exact position (the face normals around each corner), in one flat table:
// each sum takes its vectors in the order they are added, as a map's entry would.
class PositionSums {
public:
    // Room for this many positions without growing.
    explicit PositionSums(std::size_t expected)
    {
        std::size_t size = 16;
        while (size < expected * 2)
            size *= 2;
        entries.resize(size);
    }

    void Add(const Vector3& position, const Vector3& value) { AddAt(EntryOf(position), value); }

    // The number of the position's entry, made with a zero sum when absent. Entry numbers stay
    // valid while no more positions than expected are placed (the table then never grows), so a
    // caller can place each vertex once and add at its entry for every corner.
    std::size_t EntryOf(const Vector3& position)
    {
        const PositionKey key(position);
        Entry* entry = Place(key);
        if (!entry->used) {
            if ((used + 1) * 2 > entries.size()) {
                Grow();
                entry = Place(key);
            }
            entry->used = true;
            entry->key = key;
            ++used;
        }
        return std::size_t(entry - entries.data());
    }
    void AddAt(std::size_t entry, const Vector3& value) { entries[entry].sum += value; }
    const Vector3& SumAt(std::size_t entry) const { return entries[entry].sum; }

    // The sum at the position, or null when nothing was added there.
    const Vector3* Find(const Vector3& position) const
    {
        const PositionKey key(position);
        for (std::size_t i = PositionKeyHash()(key) & (entries.size() - 1);; i = (i + 1) & (entries.size() - 1)) {
            const Entry& entry = entries[i];
            if (!entry.used)
                return nullptr;
            if (entry.key == key)
                return &entry.sum;
        }
    }

private:
    struct Entry {
        PositionKey key{Vector3()};
        Vector3 sum;
        bool used = false;
    };

    // The entry holding the key, or the free one where it goes; the table is never full.
    Entry* Place(const PositionKey& key)
    {
        for (std::size_t i = PositionKeyHash()(key) & (entries.size() - 1);; i = (i + 1) & (entries.size() - 1))
            if (!entries[i].used || entries[i].key == key)
                return &entries[i];
    }
    void Grow()
    {
        std::vector<Entry> old(entries.size() * 2);
        old.swap(entries);
        for (const Entry& entry : old)
            if (entry.used)
                *Place(entry.key) = entry;
    }

    std::vector<Entry> entries; // a power of two long, at most half full
    std::size_t used = 0;
};
