/*
 * Turns the text of ".idf" item files into ItemDefinition records and keeps them in a name-sorted
 * list. ParseItemDefinition reads the fourteen common lines in a fixed order through
 * DefinitionLines. Numbers pass through two helpers that log and replace any out-of-range value
 * instead of failing. LoadItemDefinition reads a file's bytes through the pack-file layer before
 * parsing them, and LoadItemDefinitionFolder runs that over every ".idf" file of the item folder,
 * inserting each record in name order.
 */
#include "items/ItemDefinition.h"
#include "items/DefinitionLines.h"

#include "characters/objects/CarriedItem.h"
#include "engine/core/EngineLog.h"
#include "engine/core/q3DError.h"
#include "engine/filesystem/PackFile.h"
#include "platform/os/Directory.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <strings.h>
#include <cstdlib>
#include <cstring>
#include <string>


long BoundedDefinitionInt(const std::string& text, long low, long high, const char* path, const char* field)
{
    // Text that is not a number reads as 0, which is in range for every field here. "20000" as a
    // unit count is logged and 10000 is used.
    const long value = std::strtol(text.c_str(), nullptr, 10);
    if (value >= low && value <= high)
        return value;
    const long used = std::clamp(value, low, high);
    LogToEngine("%s: %s %ld is outside %ld to %ld; %ld is used", path, field, value, low, high, used);
    return used;
}

float FiniteDefinitionFloat(const std::string& text, const char* path, const char* field, float limit)
{
    const float value = std::strtof(text.c_str(), nullptr);
    // NaN fails this test as well as infinity does, so both reach the finite check below and
    // become 0.
    if (std::fabs(value) <= limit)
        return value;
    if (!std::isfinite(value)) {
        LogToEngine("%s: %s \"%s\" is not a finite number; 0 is used", path, field, text.c_str());
        return 0.0f;
    }
    // Example: a weight of "2e6" is logged and 1e6 is used.
    LogToEngine("%s: %s %g is beyond %g; clamped", path, field, double(value), double(limit));
    return std::clamp(value, -limit, limit);
}

bool DroppableByHand(const CarriedItem& item, const ItemDefinition* definition)
{
    return item.category != CarriedItem::Vehicle && !(definition && definition->notDroppable);
}

void ParseItemDefinition(std::string_view text, const char* path, ItemDefinition& definition)
{
    // Resetting first means a reused record keeps nothing from an earlier parse, and missing lines
    // stay empty or zero.
    definition = ItemDefinition{};
    CopyBounded(definition.path, std::string(path ? path : ""));
    // A zero byte ends the text, as it ends the buffer the file is read into.
    std::size_t zero = text.find('\0');
    if (zero != std::string_view::npos)
        text = text.substr(0, zero);

    DefinitionLines lines{text};
    CopyBounded(definition.name, lines.Next());
    CopyBounded(definition.displayText, lines.Next());
    std::string icon = lines.Next();
    // Only the icon line has a "-" convention; the world model's "N/A" is copied as text and left
    // to the item to interpret.
    if (!icon.empty() && icon[0] != '-')
        CopyBounded(definition.iconPath, icon);
    const char* file = definition.path;
    // Weights are summed with the unit count: bounded, the total stays finite.
    constexpr float kMaxWeight = 1.0e6f;
    definition.baseWeight = FiniteDefinitionFloat(lines.Next(), file, "weight", kMaxWeight);
    definition.unitWeight = FiniteDefinitionFloat(lines.Next(), file, "unit weight", kMaxWeight);
    definition.unitCount = std::int32_t(BoundedDefinitionInt(lines.Next(), -1, kMaxDefinitionCount, file, "unit count"));
    definition.kind = std::int32_t(BoundedDefinitionInt(lines.Next(), INT32_MIN, INT32_MAX, file, "slot"));
    definition.restriction = std::int32_t(BoundedDefinitionInt(lines.Next(), INT32_MIN, INT32_MAX, file, "restriction"));
    CopyBounded(definition.keyword, lines.Next());
    CopyBounded(definition.animationSet, lines.Next());
    CopyBounded(definition.killMessage, lines.Next());
    CopyBounded(definition.teamKillMessage, lines.Next());
    CopyBounded(definition.suicideMessage, lines.Next());
    CopyBounded(definition.worldModel, lines.Next());
    // Example: unit count 3, unit weight 0.5 and base weight 2 give a total weight of 3.5.
    definition.totalWeight = float(definition.unitCount) * definition.unitWeight + definition.baseWeight;
    // The reader's byte position after the fourteenth line, where the item class's own lines
    // begin.
    definition.classDataOffset = std::int32_t(lines.position);
}

bool LoadItemDefinition(const char* path, ItemDefinition& definition)
{
    std::vector<std::uint8_t> bytes;
    if (!PackFileReadAll(path, bytes))
        return false;
    ParseItemDefinition(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), path,
                        definition);
    return true;
}

ItemDefinition& ItemDefinitionList::Insert(std::unique_ptr<ItemDefinition> definition)
{
    // A linear walk that stops at the first greater name keeps the vector in ascending strcmp
    // order. Only byte-identical names count as duplicates, so names differing in case are both
    // kept.
    auto it = definitions.begin();
    for (; it != definitions.end(); ++it) {
        int order = std::strcmp((*it)->name, definition->name);
        if (order == 0)
            throw q3DError("Duplicate item name for item %s", definition->name);
        if (order > 0)
            break;
    }
    // Insert returns an iterator to the owning pointer; the reference stays valid for as long as
    // the list holds the record.
    return **definitions.insert(it, std::move(definition));
}

const ItemDefinition* ItemDefinitionList::Find(const char* name) const
{
    // Names are matched as loadouts, maps and saves spell them: without regard to case, over the
    // 40 characters an item name holds.
    for (const auto& definition : definitions)
        if (::strncasecmp(definition->name, name, kLookupLength) == 0)
            return definition.get();
    return nullptr;
}

void ItemDefinitionList::RemoveKind(std::int32_t kind)
{
    std::erase_if(definitions, [kind](const auto& definition) { return definition->kind == kind; });
}

int LoadItemDefinitionFolder(ItemDefinitionList& list, bool networkClient)
{
    static constexpr const char* folders[] = {"GameData/Items/"};
    int added = 0;
    for (const char* folder : folders) {
        const std::string prefix = networkClient ? std::string("MultiTXT/") + folder : std::string(folder);
        // A duplicate name throws out of this loop, and the definitions inserted before it stay in
        // the list.
        for (const auto& entry : platform::os::ListDirectory(prefix + "*.idf")) {
            if (entry.isDirectory)
                continue;
            const std::string path = prefix + entry.name;
            auto definition = std::make_unique<ItemDefinition>();
            if (!LoadItemDefinition(path.c_str(), *definition))
                continue;
            list.Insert(std::move(definition));
            ++added;
        }
    }
    return added;
}
