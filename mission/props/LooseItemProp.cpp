/*
 * Reads "looseitem" and "item" lines. The rest of the line names an item, which must exist as a
 * definition; an accepted prop hides its object and joins a shared list until Detach removes it.
 */
#include "mission/props/LooseItemProp.h"

#include <cstdio>
#include <cstring>

#include "app/framework/Application.h"
#include "mission/MissionState.h"
#include "renderer/Device.h"
#include "world/map/MapDescription.h"
#include "world/map/MapObject.h"
#include "world/props/PropArena.h"
#include "world/World.h"

PtrListOf<LooseItemProp>& LooseItemPropList()
{
    static PtrListOf<LooseItemProp> list;
    return list;
}

std::uint32_t LooseItemProp::Parse(MapObject* carrier, const char* line)
{
    object = carrier;
    const char* text = line ? line : "";
    // Skips leading spaces and newlines, then the keyword, then spaces. The name is everything up
    // to CR or LF, inner spaces included, cut to fit itemName.
    text += std::strspn(text, " \n");
    text += std::strcspn(text, " \n"); // the keyword
    text += std::strspn(text, " ");
    std::snprintf(itemName, sizeof itemName, "%.*s", int(std::strcspn(text, "\r\n")), text);
    if (!itemName[0])
        return PropOneShot;
    const MissionState* mission = MissionState::Instance();
    // A mission without a lookup refuses every item.
    if (!mission->links.findItemDefinition || !mission->links.findItemDefinition(itemName)) {
        const LibraryObject* library = carrier ? carrier->GetLibraryEntry() : nullptr;
        if (Device* device = Application::Instance()->GetDevice())
            device->Log("Couldn't find item %s, on object %s", itemName,
                        library && library->entry ? library->entry->objectName : "");
        return PropOneShot;
    }
    // Only accepted props hide their object.
    if (carrier)
        carrier->hidden = true;
    LooseItemPropList().AddHead(this);
    return GetFlags();
}

void LooseItemProp::Detach(MapObject*)
{
    LooseItemPropList().Remove(this);
}

Prop* LooseItemPropFactory()
{
    return MakeArenaProp<LooseItemProp>(&LooseItemPropFactory);
}
