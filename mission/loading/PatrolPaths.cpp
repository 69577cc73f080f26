// A map's patrol paths: loaded from its ".pth" file onto the characters it places, and saved.
#include "mission/loading/PatrolPaths.h"

#include "app/framework/Application.h"
#include "characters/ai/AI.h"
#include "engine/core/EngineLog.h"
#include "engine/core/q3DError.h"
#include "characters/ai/Soldier.h"
#include "engine/filesystem/PackFile.h"
#include "mission/MissionState.h"
#include "platform/os/Path.h"
#include "renderer/Device.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

namespace {

// A start line matches a character within 2.1 units (the start node stands 2 above it).
constexpr float matchDistanceSquared = 4.41f;

} // namespace

std::string MissionState::PatrolPathFileName() const
{
    // The path file sits beside the map with the same drive, folder and name and the extension
    // ".pth", so "maps/dock.map" gives "maps/dock.pth".
    const platform::os::PathParts parts = platform::os::SplitPath(level.mapPath);
    return parts.drive + parts.dir + parts.fname + ".pth";
}

bool MissionState::LoadPatrolPaths()
{
    const std::string path = PatrolPathFileName();
    std::vector<PatrolPathRecord> records;
    bool accepted = true;
    // A missing file is no error: the records stay empty, the result stays true, and every
    // character below still gets a path of its start alone.
    if (PackFileHandle file{PackFileOpen(path.c_str(), "rt")}) {
        std::string error;
        // A refused file leaves no records, so the characters still get start-only paths below;
        // the false is returned only at the end.
        accepted = ReadPatrolPathFile(file.get(), records, error);
        if (!accepted)
            LogToEngine("Can't read patrol paths %s: %s; the characters keep their places", path.c_str(), error.c_str());
    }

    // Finds the first listed character in no squad within 2.1 units of the point, so of two
    // characters that close together, the earlier one in the list always wins.
    const auto characterNear = [this](const Vector3& point) -> Character* {
        for (Character* character : level.characters)
            if (character && !roster.FindSquadOf(character) && character->position.DistanceSquared(point) < matchDistanceSquared)
                return character;
        return nullptr;
    };
    // Each character's waypoints in file order; the path runs from the start through them backwards,
    // as the file's reader always put each one at the head.
    std::map<AI*, std::vector<const PatrolPathPoint*>> found;
    for (const PatrolPathRecord& record : records) {
        auto* ai = dynamic_cast<AI*>(characterNear(record.start));
        // A leader already leading a formation takes the character in; a leader following someone
        // else is only logged; a leader in neither gets the file formation and then takes the
        // character in.
        if (ai && record.hasLeader)
            if (auto* leader = dynamic_cast<AI*>(characterNear(record.leader))) {
                if (leader->LeadsFormation()) {
                    if (leader != ai)
                        ai->JoinFormationOf(leader);
                } else if (leader->GetFormationLeader()) {
                    LogToEngine("Character at %f,%f,%f leader but already in group", double(leader->position.x),
                        double(leader->position.y), double(leader->position.z));
                } else {
                    leader->SetFormation("Ranger File.for");
                    ai->JoinFormationOf(leader);
                }
            }
        // A start line that matches no AI character loses its waypoints, although its leader may
        // already have been set up above.
        if (!ai)
            continue;
        // Several records for the same character append their waypoints one after the other.
        std::vector<const PatrolPathPoint*>& points = found[ai];
        for (const PatrolPathPoint& point : record.waypoints)
            points.push_back(&point);
    }

    // The squads walk where their leaders take them, never on a patrol path.
    for (Character* character : level.characters) {
        auto* ai = roster.FindSquadOf(character) ? nullptr : dynamic_cast<AI*>(character);
        if (!ai)
            continue;
        // Every AI character in no squad gets a new path whose start node stands 2 units above it,
        // inside the 2.1-unit match distance, so the start line that is saved finds it again.
        ai->ClearPatrolPath();
        Waypoint start;
        start.position = ai->position + Vector3(0.0f, 2.0f, 0.0f);
        ai->AddPatrolWaypoint(start);
        // The points are walked backwards to undo the file's order: file points A, B, C follow the
        // start as C, B, A.
        if (auto points = found.find(ai); points != found.end())
            for (auto point = points->second.rbegin(); point != points->second.rend(); ++point) {
                Waypoint waypoint;
                waypoint.position = (*point)->position;
                waypoint.waitMin = (*point)->minimumIdle;
                waypoint.waitMax = (*point)->maximumIdle;
                waypoint.chitChat = (*point)->talker ? 1 : 0;
                waypoint.firstAngle = (*point)->firstAngle;
                waypoint.secondAngle = (*point)->secondAngle;
                ai->AddPatrolWaypoint(waypoint);
            }
        ai->PlaceAtPathStart();
        // Only a path with a waypoint beyond its start puts a soldier into patrol; the others keep
        // their state.
        if (ai->patrolPath->GetCount() > 1)
            if (auto* soldier = dynamic_cast<Soldier*>(ai))
                soldier->SetState(StatePatrol, 0.0f);
    }
    return accepted;
}

void MissionState::SavePatrolPaths()
{
    std::vector<PatrolPathRecord> records;
    for (Character* character : level.characters) {
        auto* ai = roster.FindSquadOf(character) ? nullptr : dynamic_cast<AI*>(character);
        // Characters in squads, characters that are not AI, and characters without a path node are
        // left out of the file.
        if (!ai || !ai->patrolPath || ai->patrolPath->GetCount() <= 0)
            continue;
        PatrolPathRecord record;
        record.start = PathPosition(ai->patrolPath->GetHead());
        // The leader is named by his path's start, where the loader finds him again: where he
        // stands now is wherever he walked or settled to, too far from his place on the map.
        if (Character* leader = ai->GetFormationLeader()) {
            auto* leaderAI = dynamic_cast<AI*>(leader);
            const PtrListNode* leaderStart = leaderAI && leaderAI->patrolPath ? leaderAI->patrolPath->GetHead() : nullptr;
            record.hasLeader = true;
            // A leader without a path is named by where he stands now.
            record.leader = leaderStart ? PathPosition(leaderStart) : leader->position;
        }
        // The walk goes from the tail back to the node after the head, so the start is not written
        // as a waypoint and the points come out in reverse path order, which the loader's backward
        // walk restores.
        for (const PtrListNode* node = ai->patrolPath->GetTail(); node && node != ai->patrolPath->GetHead();
             node = node->prev) {
            const auto* waypoint = static_cast<const Waypoint*>(node->item);
            PatrolPathPoint point;
            point.position = waypoint->position;
            point.minimumIdle = waypoint->waitMin;
            point.maximumIdle = waypoint->waitMax;
            point.firstAngle = waypoint->firstAngle;
            point.secondAngle = waypoint->secondAngle;
            point.talker = waypoint->chitChat != 0;
            record.waypoints.push_back(point);
        }
        records.push_back(std::move(record));
    }
    const std::string path = PatrolPathFileName();
    std::string error;
    // Unlike a refused load, which only returns false, a failed save throws.
    if (!WritePatrolPathFile(path.c_str(), records, error))
        throw q3DError("Can't save patrol paths %s: %s", path.c_str(), error.c_str());
}
