/*
 * Builds a text picture of the running mission, one line per fact: squads and their soldiers,
 * nonzero player and team scores, flags, doors and vehicles found by object ID, numbered
 * destroyable props, and the ring of order targets. DescribeMissionView gathers the lines in a
 * set, so they come out sorted and identical lines merge, and then joins them with newlines.
 * WriteMissionView writes that text to a file, replacing any earlier content, and logs a failure.
 */
#include "mission/views/MissionView.h"

#include "characters/body/Character.h"
#include "characters/player/Player.h"
#include "engine/core/EngineLog.h"
#include "items/vehicles/PassengerVehicleItem.h"
#include "mission/modes/CaptureFlag.h"
#include "mission/modes/GameMode.h"
#include "mission/props/DoorProp.h"
#include "mission/props/destruction/DestroyableProp.h"
#include "mission/rules/MissionRoster.h"
#include "mission/rules/Squad.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <set>

namespace {

std::string Line(const char* format, auto... values)
{
    // Each line is formatted into 256 characters, and longer output is cut short.
    char text[256];
    std::snprintf(text, sizeof text, format, values...);
    return text;
}

int IdOf(GameObject* object)
{
    // A missing object is written as -1, e.g. a flag or vehicle with nobody holding it.
    return object ? int(object->GetID()) : -1;
}

} // namespace

std::string DescribeMissionView(const MissionViewSource& mission)
{
    // Sorted, so that two copies that see the same give the same text.
    std::set<std::string> lines;
    for (const auto& squad : mission.roster.squads) {
        // Squads that hold no player slot are left out.
        if (!squad || squad->playerSlot < 0)
            continue;
        lines.insert(Line("squad %d team %d members %d", squad->playerSlot, int(squad->team), squad->GetMemberCount()));
        for (int i = 0; i < squad->GetMemberCount(); ++i) {
            const Player* member = squad->GetMember(i);
            lines.insert(Line("soldier %d.%d at %.2f %.2f %.2f health %d", squad->playerSlot, i, member->position.x,
                              member->position.y, member->position.z, member->health));
        }
    }
    // Slots 0 to 31 are checked, and a slot whose score, deaths and kills are all zero gives no
    // line.
    for (int slot = 0; slot < 32; ++slot)
        if (mission.roster.GetScore(slot) || mission.roster.GetDeaths(slot) || mission.roster.GetKills(slot))
            lines.insert(Line("score %d %d deaths %d kills %d", slot, mission.roster.GetScore(slot), mission.roster.GetDeaths(slot),
                              mission.roster.GetKills(slot)));
    for (int team = 1; team <= 8; ++team)
        if (mission.roster.GetTeamScore(team))
            lines.insert(Line("team %d score %d", team, mission.roster.GetTeamScore(team)));
    if (mission.gameMode)
        for (const auto& flag : mission.gameMode->Flags()) {
            // A carried flag is where its carrier is, and the soldier's line holds that place.
            const Vector3 at = flag->Position();
            if (flag->Carrier())
                lines.insert(Line("flag %d home %d carrier %d", flag->Team(), int(flag->IsAtHome()),
                                  IdOf(flag->Carrier())));
            else
                lines.insert(Line("flag %d home %d carrier -1 at %.2f %.2f %.2f", flag->Team(), int(flag->IsAtHome()),
                                  at.x, at.y, at.z));
        }
    // Every ID below the next free one is tried. Objects that are neither doors nor vehicles add
    // nothing.
    for (std::uint32_t id = 0; id < GameObject::GetNextObjectID(); ++id) {
        GameObject* object = GameObject::GetByID(std::int16_t(id));
        if (const auto* door = dynamic_cast<const DoorProp*>(object))
            lines.insert(Line("door %u open %d locked %d", id, int(door->open), int(door->locked)));
        else if (const auto* vehicle = dynamic_cast<const PassengerVehicleItem*>(object))
            lines.insert(Line("vehicle %u at %.2f %.2f %.2f health %d driver %d", id, vehicle->position.x,
                              vehicle->position.y, vehicle->position.z, vehicle->health, IdOf(vehicle->owner)));
    }
    for (const DestroyableProp* prop : DestroyablePropList())
        if (prop && prop->number >= 0 && FindDestroyableByNumber(prop->number) == prop)
            lines.insert(Line("destroyable %d destroyed %d health %d", prop->number, int(prop->destroyed), prop->health));

    // The targets stay on one line in their stored order; as separate lines the set would sort
    // them.
    if (!mission.roster.orderTargets.empty()) {
        std::string ring = "order targets";
        for (const std::int16_t id : mission.roster.orderTargets)
            ring += " " + std::to_string(id);
        lines.insert(ring + Line(" current %d", mission.roster.currentOrderTarget));
    }

    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

bool WriteMissionView(const MissionViewSource& mission, const char* path)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << DescribeMissionView(mission);
    file.close();
    // Testing after close catches a failure to open, write or close the file alike.
    if (!file) {
        LogToEngine("The view of the game could not be written to %s.", path);
        return false;
    }
    return true;
}
