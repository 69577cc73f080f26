#pragma once

#include "items/ItemDefinition.h"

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

private:
    std::function<bool()> remoteClient;
    ItemDefinitionList definitions;
    bool loaded = false;
};
