#include "items/ItemRegistry.h"

#include "items/DefinitionLines.h"

#include <cstdio>
#include <memory>
#include <string>
#include <strings.h>

void ItemRegistry::Load()
{
    if (loaded)
        return;
    const bool remote = remoteClient && remoteClient();
    ItemDefinitionList read;
    LoadItemDefinitionFolder(read, remote);
    // Before the server's files have arrived a client finds none: it reads them again when next asked.
    loaded = !remote || read.Count() > 0;
    // What a running level made for its vehicles meanwhile stays, unless a file now names it.
    for (std::size_t i = 0; i < definitions.Count(); ++i) {
        const ItemDefinition& made = definitions.At(i);
        if (made.kind == kLevelKind && !read.Find(made.name))
            read.Insert(std::make_unique<ItemDefinition>(made));
    }
    definitions = std::move(read);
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

const ItemDefinition& ItemRegistry::VehicleDefinition(const char* vehicleName)
{
    Load();
    ItemDefinition key;
    CopyBounded(key.name, std::string(vehicleName ? vehicleName : ""));
    for (std::size_t i = 0; i < definitions.Count(); ++i)
        if (strcasecmp(definitions.At(i).name, key.name) == 0)
            return definitions.At(i);
    auto made = std::make_unique<ItemDefinition>();
    CopyBounded(made->path, std::string(key.name));
    CopyBounded(made->name, std::string(key.name));
    made->kind = kLevelKind;
    made->restriction = 2;
    // Its driver leaves it through its exit, never by the drop key.
    made->notDroppable = true;
    std::snprintf(made->killMessage, sizeof made->killMessage, "# was killed with a %s by @.", key.name);
    // With the blank before the killer's name that the other two lines have.
    std::snprintf(made->teamKillMessage, sizeof made->teamKillMessage, "# was TEAMKILLED with a %s by @", key.name);
    std::snprintf(made->suicideMessage, sizeof made->suicideMessage, "@ killed himself with a %s.", key.name);
    return definitions.Insert(std::move(made));
}

void ItemRegistry::RemoveLevelDefinitions() { definitions.RemoveKind(kLevelKind); }

const ItemDefinition* ItemRegistry::At(int index) const
{
    if (index < 0 || index >= Count())
        return nullptr;
    return &definitions.At(std::size_t(index));
}
