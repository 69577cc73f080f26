/*
 * Keeps the hosted game's item table as an ordered list of names cut to 29 characters, each with
 * its allowed flag, and moves it into and out of the fixed arrays of a ServerSettings record. Add
 * and Find keep names unique on their first 29 characters. CopyTo fills every slot of the record.
 * AllowedBy reads a record without a table at hand.
 */
#include "menus/host/AllowedItems.h"

#include "multiplayer/ServerSettings.h"

#include <cstring>

static_assert(AllowedItems::MaxItems == ServerSettings::ItemCount);
static_assert(AllowedItems::NameLength + 1 == ServerSettings::ItemNameSize);

bool AllowedItems::Add(const std::string& name, bool allowed)
{
    // Cutting before the lookup makes two names that differ only after character 29 count as the
    // same item, so the second is refused.
    const std::string cut = name.substr(0, NameLength);
    if (cut.empty() || items.size() >= MaxItems || Find(cut) >= 0)
        return false;
    items.push_back({cut, allowed});
    return true;
}

int AllowedItems::Find(const std::string& name) const
{
    for (std::size_t i = 0; i < items.size(); ++i)
        if (std::strncmp(items[i].name.c_str(), name.c_str(), NameLength) == 0)
            return int(i);
    return -1;
}

bool AllowedItems::IsAllowed(const std::string& name) const
{
    const int index = Find(name);
    return index < 0 || items[std::size_t(index)].allowed;
}

void AllowedItems::SetAllowed(std::size_t index, bool allowed)
{
    if (index < items.size())
        items[index].allowed = allowed;
}

void AllowedItems::CopyTo(ServerSettings& settings) const
{
    for (std::size_t i = 0; i < MaxItems; ++i) {
        char* field = settings.itemNames[i];
        // Each of the 50 slots is zeroed and marked allowed first, so slots past the table's end
        // hold an empty name that AllowedBy skips; a name of at most 29 bytes always leaves a
        // terminator in the 30-byte field.
        std::memset(field, 0, ServerSettings::ItemNameSize);
        settings.allowedItems[i] = 1;
        if (i < items.size()) {
            std::memcpy(field, items[i].name.data(), items[i].name.size());
            settings.allowedItems[i] = items[i].allowed ? 1 : 0;
        }
    }
}

bool AllowedItems::AllowedBy(const ServerSettings& settings, const std::string& name)
{
    for (std::size_t i = 0; i < MaxItems; ++i) {
        const char* field = settings.itemNames[i];
        if (field[0] && std::strncmp(field, name.c_str(), NameLength) == 0)
            return settings.allowedItems[i] != 0;
    }
    return true;
}
