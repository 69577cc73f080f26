#include "items/ItemRegistry.h"

void ItemRegistry::Load()
{
    if (loaded)
        return;
    const bool remote = remoteClient && remoteClient();
    LoadItemDefinitionFolder(definitions, remote);
    // Before the server's files have arrived a client finds none: it reads them again when next asked.
    loaded = !remote || definitions.Count() > 0;
}

void ItemRegistry::Free()
{
    definitions = ItemDefinitionList{};
    loaded = false;
}

const ItemDefinition* ItemRegistry::Find(const char* name) const
{
    return name ? definitions.Find(name) : nullptr;
}

const ItemDefinition* ItemRegistry::LoadAndFind(const char* name)
{
    if (!name || !*name)
        return nullptr;
    Load();
    return Find(name);
}

const ItemDefinition* ItemRegistry::At(int index) const
{
    if (index < 0 || index >= Count())
        return nullptr;
    return &definitions.At(std::size_t(index));
}
