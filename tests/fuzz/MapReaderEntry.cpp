/*
 * Serves the fuzz bytes to the map description reader as if they were a map file, by pointing its
 * open, read and close callbacks at one in-memory buffer, and then checks what the reader
 * promises. A refused map must give a reason and keep the description's defaults. A taken map must
 * have data blocks sized to its width and height, finite numbers, terminated texts, names that
 * stay inside the data folder, and library entries and placements with in-range indices. The
 * buffer is one shared global, so only one load can run at a time.
 */
#include "tests/fuzz/ReaderEntries.h"
#include "tests/fuzz/ReaderChecks.h"

#include <cmath>
#include <cstring>
#include <string_view>

#include "world/map/MapDescription.h"

namespace readers {

namespace {

// The file the map reader's callbacks serve: one at a time.
struct MemoryFile {
    // Borrowed bytes of the input; nothing here owns or frees them.
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    // Offset of the next unread byte; it never passes size, because ReadServed only moves it by
    // amounts that fit.
    std::size_t position = 0;
};
// Shared by all three callbacks and reset by ReadMapDescriptionBytes before each load.
MemoryFile served;

// Ignores the name, so whatever path the reader opens gets the same buffer.
void* OpenServed(const char*) { return &served; }
void CloseServed(void*) {}
bool ReadServed(void* handle, void* destination, std::size_t size)
{
    auto* file = static_cast<MemoryFile*>(handle);
    // Comparing against the bytes left cannot overflow the way position + size could: with size 10
    // and position 8, a read of 4 is refused (4 > 2) and position stays at 8.
    if (size > file->size - file->position)
        return false;
    std::memcpy(destination, file->data + file->position, size);
    file->position += size;
    return true;
}

using checks::Terminated;

// Refuses a drive prefix such as "C:" and any component that is exactly "..", with either slash
// kind as a separator.
bool NameStaysInside(const char* name)
{
    const std::string_view text(name);
    if (text.size() >= 2 && text[1] == ':')
        return false;
    std::size_t start = 0;
    // The "<=" lets the last component, even an empty one after a trailing separator, be looked
    // at. When no separator is left, end becomes text.size() and start passes the end. For
    // example, "a/../b" stops at its second component.
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find_first_of("/\\", start), text.size());
        if (text.substr(start, end - start) == "..")
            return false;
        start = end + 1;
    }
    return true;
}

} // namespace

std::string ReadMapDescriptionBytes(const std::uint8_t* data, std::size_t size)
{
    // A fresh position of 0 for this load.
    served = MemoryFile{data, size, 0};
    MapDescription map;
    map.SetFileCallbacks(OpenServed, CloseServed, ReadServed);
    if (!map.Load("Maps/Fuzz/area.mpb")) {
        // A refusal must leave a non-empty reason.
        if (!map.GetLastError()[0])
            return "a refused map gives no reason";
        // A refused load must leave the default title "Unnamed", no library entries and no
        // records.
        if (std::strcmp(map.title, "Unnamed") != 0 || map.GetLibraryCount() != 0 || map.recordCount != 0)
            return "a refused map changed the description";
        return {};
    }
    // The product is taken in size_t so two large ints do not overflow; negative sizes are refused
    // on the next line.
    const std::size_t cells = std::size_t(map.width) * std::size_t(map.height);
    // Three height values and one color per cell, and one water value per 16 by 16 block. For
    // width 64 and height 32, that gives 64/16 × 32 / 16 = 8 water values.
    if (map.width < 0 || map.height < 0 || map.heightData.size() != cells * 3 || map.colorData.size() != cells ||
        map.waterData.size() != std::size_t(map.width / 16) * std::size_t(map.height) / 16)
        return "the data blocks do not match the map size";
    for (float value : {map.scalarA, map.heightScale, map.startPosition.x, map.startPosition.y, map.startPosition.z,
                        map.startRotation.x, map.startRotation.y, map.startRotation.z, map.viewDistance})
        if (!std::isfinite(value))
            return "a scalar is not finite";
    // Written as !(x > 0) so that NaN fails too.
    if (!(map.cellSize > 0.0f) || !std::isfinite(map.cellSize))
        return "the cell size is not a positive number";
    for (const auto& table : map.lighting)
        for (float value : table)
            if (!std::isfinite(value))
                return "a lighting value is not finite";
    const char* names[] = {map.title, map.heightMapName, map.colorMapName, map.waterPath, map.tileDirectory,
                           map.objectDirectory, map.cloudTexture};
    for (const char* name : names)
        if (!Terminated(name, name == map.title ? MapDescription::kTitleSize : MapDescription::kPathSize))
            return "a text is not terminated";
    for (const char* name : names)
        if (name != map.title && !NameStaysInside(name))
            return std::string("a name leads outside the data folder: ") + name;
    // Checked first because the entries' group indices are measured against this count.
    if (map.groupCount < 0 || map.groupCount > MapDescription::kMaxGroups)
        return "the group count is out of range";
    for (int i = 0; i < map.GetLibraryCount(); ++i) {
        const LibraryEntry* entry = map.GetLibraryEntry(i);
        if (!Terminated(entry->modelPath, LibraryEntry::kTextSize) || !NameStaysInside(entry->modelPath))
            return "a model path is unterminated or leads outside";
        if (entry->groupIndex < 0 || entry->groupIndex >= map.groupCount)
            return "an entry's group is out of range";
    }
    int records = 0;
    // The counter moves in the loop step, so it ends equal to the number of nodes walked.
    for (const MapObjectRecord* record = map.firstRecord; record; record = record->next, ++records) {
        if (record->libraryIndex < 0 || record->libraryIndex > 32767)
            return "a placement's library index is out of range";
        for (float value : {record->position.x, record->position.y, record->position.z, record->scale})
            if (!std::isfinite(value))
                return "a placement value is not finite";
    }
    // The stored count must agree with the list's real length.
    if (records != map.recordCount)
        return "the placement count does not match the list";
    return {};
}

} // namespace readers
