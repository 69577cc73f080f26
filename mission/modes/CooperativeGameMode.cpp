#include "mission/modes/CooperativeGameMode.h"

#include "characters/player/Player.h"
#include "mission/loading/MissionLevel.h"
#include "mission/rules/MissionRoster.h"
#include "mission/rules/MissionSquads.h"
#include "mission/rules/Squad.h"
#include "world/World.h"
#include "world/map/MapObject.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// A soldier standing within this of a place has it: a squad put there would stand in him, or
// have him within the 7 units behind its leader where the third-person camera stands.
constexpr float HeldPlaceRadius = 10.0f;
// The map's start markers stand in for the point only as far as they are by it: a squad that
// respawns by an objective is not sent back to the start.
constexpr float StartMarkerReach = 40.0f;
// With no marker free by the point, the places round it: two rings of eight, a squad's width
// apart.
constexpr float RingStep = 14.0f;
constexpr int RingCount = 2;
constexpr int RingPlaces = 8;
constexpr float NoGround = 3.4e38f;

float AcrossTheGround(const Vector3& a, const Vector3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

} // namespace

bool CooperativeGameMode::GetSpawnPoint(Vector3& position, int)
{
    // Near the last objective done, else the map's start: there is always a point.
    host.FindSpawnPoint(position, MissionSquads::SpawnNearObjective);
    // Every squad of the game is sent to that one point: one already standing there keeps it,
    // and the newcomer takes the free place nearest to it.
    position = NearestFreePlace(position);
    return true;
}

bool CooperativeGameMode::IsPlaceHeld(const Vector3& place) const
{
    for (const std::unique_ptr<Squad>& squad : roster.squads)
        for (int i = 0; squad && i < squad->GetMemberCount(); ++i) {
            const Player* member = squad->GetMember(i);
            if (member && member->health > 0 && AcrossTheGround(member->position, place) < HeldPlaceRadius)
                return true;
        }
    return false;
}

Vector3 CooperativeGameMode::NearestFreePlace(const Vector3& point) const
{
    if (!IsPlaceHeld(point))
        return point;
    // The map's start markers by the point, nearest first (the first in the map's order of
    // equally near ones): the places its maker chose for the squads.
    std::vector<Vector3> markers;
    for (MapObject* object = level.world ? level.world->GetFirstObject() : nullptr; object; object = object->next)
        if (object->HasPropText("multistart") && AcrossTheGround(object->GetPosition(), point) <= StartMarkerReach)
            markers.push_back(object->GetPosition());
    std::stable_sort(markers.begin(), markers.end(), [&point](const Vector3& a, const Vector3& b) {
        return AcrossTheGround(a, point) < AcrossTheGround(b, point);
    });
    for (const Vector3& marker : markers)
        if (!IsPlaceHeld(marker))
            return marker;
    // Round the point, where there is ground; the spawn fitting moves a place inside a building
    // out of it.
    for (int ring = 1; ring <= RingCount; ++ring)
        for (int k = 0; k < RingPlaces; ++k) {
            const float angle = 6.2831853f * float(k) / float(RingPlaces);
            Vector3 place(point.x + std::sin(angle) * RingStep * float(ring), point.y, point.z + std::cos(angle) * RingStep * float(ring));
            const float ground = host.GetGroundHeight(place + Vector3(0.0f, 6.0f, 0.0f));
            if (ground >= NoGround || IsPlaceHeld(place))
                continue;
            place.y = ground;
            return place;
        }
    // Crowded all round: the point, where the spawn spreads the soldiers apart.
    return point;
}
