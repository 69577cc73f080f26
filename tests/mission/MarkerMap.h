/*
 * Builds a 32 by 32 map in memory with one library entry and one placement per marker, serialises
 * it and writes it to the given path for the tests to load.
 */
#pragma once

#include "tools/demodata/writers/MapWriter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <vector>

// A small map of the demo tiles with marker props (team starts, flags) at the given places.
namespace markermap {

struct Marker {
    const char* prop;
    float x, z;
};

inline void WriteMarkerMap(const char* path, const std::vector<Marker>& markers)
{
    MapFile map;
    map.width = map.height = 32;
    map.SizeBlocks();
    map.groups = {"Props"};
    for (const Marker& marker : markers) {
        map.entries.push_back({"lamp.q3d", "Marker", {marker.prop, "", "", "", ""}, 0, 0});
        MapFilePlacement placement;
        // Size minus one is the entry just pushed, so the third marker's placement gets index 2.
        placement.library = int(map.entries.size() - 1);
        placement.position[0] = marker.x;
        placement.position[2] = marker.z;
        map.placements.push_back(placement);
    }
    std::filesystem::create_directories("Test");
    std::vector<std::uint8_t> bytes = WriteMapFile(map);
    std::FILE* file = std::fopen(path, "wb");
    // ASSERT_NE returns from this void function on failure, so nothing is written.
    ASSERT_NE(file, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

} // namespace markermap
