#pragma once

#include "engine/core/Matrix.h"
#include "engine/core/PtrList.h"
#include "engine/core/Vector.h"

#include <cstdint>
#include <functional>

class MapDescription;
class PlayerStartProp;

// Where the local squad's leader starts and how the squad faces.
struct SquadStart {
    Vector3 position;
    Matrix3 rotation;
};

// The start of the local squad. A campaign battle (a battle map or a landing zone) whose map has
// "playerstart" markers starts at one of them, the one at index draw() mod their count in the
// list's order, raised by 6 and turned as the marker is; draw is called only then. Any other
// level starts at the map's start point, facing the map's start heading.
SquadStart ChooseSquadStart(const MapDescription& map, const PtrListOf<PlayerStartProp>& starts, bool campaignBattle,
                            const std::function<std::uint32_t()>& draw);
