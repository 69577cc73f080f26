#pragma once

#include "items/ItemDefinition.h"

#include <cstdint>
#include <functional>
#include <memory>

// The item definitions of the whole program, sorted by name: read from the ".idf" files when
// first asked for, freed so that a new roster reads them again.
class ItemRegistry {
public:
    // Tells whether this copy is a client of a game it does not host: such a client reads the
    // definitions the server sent.
    explicit ItemRegistry(std::function<bool()> remoteClient) : remoteClient(std::move(remoteClient)) {}

    // Reads every ".idf" file once; throws q3DError on a duplicate item name.
    void Load();
    // Frees the definitions so that the next use reads them again.
    void Free();
    // Item names compare exactly; null when absent or for a null name.
    const ItemDefinition* Find(const char* name) const;
    // Loads first, then finds; null for a null or empty name.
    const ItemDefinition* LoadAndFind(const char* name);
    int Count() const { return int(definitions.Count()); }
    // Null outside 0 .. count - 1.
    const ItemDefinition* At(int index) const;

    // The definition a level's vehicle goes by, from the name its file gives (cut to a
    // definition's name): loads first, then the definition of that name in any case; else one made
    // for the level (kind 4, gone with RemoveLevelDefinitions) whose kill lines name the vehicle.
    const ItemDefinition& VehicleDefinition(const char* vehicleName);
    // Deletes what the levels made (kind 4), as a level goes.
    void RemoveLevelDefinitions();

    // The kind of a definition a running level made for itself.
    static constexpr std::int32_t kLevelKind = 4;

private:
    std::function<bool()> remoteClient;
    ItemDefinitionList definitions;
    bool loaded = false;
};
