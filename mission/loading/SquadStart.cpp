/*
 * Chooses where the local squad starts. In a campaign battle whose map has start markers, a drawn
 * index picks one marker by walking the list; in every other case the map's own start point is
 * used, turned only about the vertical by the map's heading.
 */
#include "mission/loading/SquadStart.h"

#include "mission/props/CharacterProps.h"
#include "world/map/MapDescription.h"
#include "world/map/MapObject.h"

SquadStart ChooseSquadStart(const MapDescription& map, const PtrListOf<PlayerStartProp>& starts, bool campaignBattle,
                            const std::function<std::uint32_t()>& draw)
{
    const int count = starts.GetCount();
    if (campaignBattle && count > 0) {
        // With 3 markers and a draw of 7, the index is 1: the second marker in list order.
        const std::uint32_t index = draw() % std::uint32_t(count);
        std::uint32_t i = 0;
        for (const PlayerStartProp* marker : starts)
            if (i++ == index && marker->object)
                return {marker->object->GetPosition() + Vector3(0.0f, 6.0f, 0.0f), marker->object->GetRotation()};
    }
    return {map.startPosition, Matrix3().FromEulerAngles(0.0f, map.startRotation.y, 0.0f)};
}
