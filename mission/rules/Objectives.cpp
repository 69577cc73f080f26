// How a mission ends: defeat, the campaign's clearing rule, protected targets, the objectives in
// the order of their prerequisites, the required items and the exit zones.

#include <climits>
#include <cstdio>
#include <string>
#include <strings.h>

#include "app/framework/Application.h"
#include "characters/body/Character.h"
#include "characters/level/CampaignStatistics.h"
#include "characters/level/RunningLevel.h"
#include "characters/player/Player.h"
#include "engine/core/EngineLog.h"
#include "engine/core/q3DError.h"
#include "engine/mesh/qMesh.h"
#include "media/SoundStream.h"
#include "mission/MissionState.h"
#include "mission/rules/ObjectiveSaveName.h"
#include "mission/rules/Squad.h"
#include "platform/os/Path.h"
#include "world/map/MapObject.h"
#include "world/World.h"

namespace {

// The value currentObjective takes once no objective is left open; AdvanceObjective stops on it
// before indexing, and AnnounceObjective's range check sends it to the exit-zone text.
constexpr int AllObjectivesDone = INT_MAX;


// True when any member has health above 0; a squad with no members gives false. The exit checks
// need this because SquadInside and SquadOutside both answer true for a squad whose members are
// all dead.
bool HasLivingMember(const Squad& squad)
{
    for (int i = 0; i < squad.GetMemberCount(); ++i)
        if (squad.GetMember(i)->health > 0)
            return true;
    return false;
}

// Every member inside the sphere or dead.
bool SquadInside(const Squad& squad, const Vector3& centre, float radius)
{
    // Dead members are skipped. The comparison is strict, so a living member exactly on the radius
    // counts as outside: with radius 10, a distance squared of 100 fails the check.
    for (int i = 0; i < squad.GetMemberCount(); ++i) {
        const Player* member = squad.GetMember(i);
        if (member->health > 0 && !(member->position.DistanceSquared(centre) < radius * radius))
            return false;
    }
    return true;
}

// Every member outside the play rectangle or dead.
bool SquadOutside(const Squad& squad, const float (&rectangle)[4])
{
    for (int i = 0; i < squad.GetMemberCount(); ++i) {
        const Player* member = squad.GetMember(i);
        const Vector3& at = member->position;
        // The rectangle is read as minimum x, minimum z, maximum x, maximum z. All four
        // comparisons are strict, so a member standing on an edge already counts as outside.
        const bool inside = at.x > rectangle[0] && at.x < rectangle[2] && at.z > rectangle[1] && at.z < rectangle[3];
        if (member->health > 0 && inside)
            return false;
    }
    return true;
}

// A mission is defined and every primary objective is completed; secondary ones do not count.
bool PrimaryObjectivesDone(const MissionDefinition& definition)
{
    // An empty map path means no mission is defined. Without this check a definition with no
    // objectives would pass vacuously.
    if (definition.mapPath[0] == '\0')
        return false;
    for (const MissionObjective& objective : definition.objectives)
        if (objective.kind == 0 && !objective.completed)
            return false;
    return true;
}

// Each required item is held by some member of some squad.
bool RequiredItemsHeld(const MissionDefinition& definition, const std::vector<std::unique_ptr<Squad>>& squads)
{
    // Entries of -1 are skipped, and an empty list passes. An item counts as held if any member of
    // any squad carries it, whatever that squad's team.
    for (std::int32_t item : definition.requiredItems) {
        if (item == -1)
            continue;
        bool held = false;
        for (const auto& squad : squads)
            for (int i = 0; i < squad->GetMemberCount() && !held; ++i)
                held = squad->GetMember(i)->FindItemByType(item) != nullptr;
        if (!held)
            return false;
    }
    return true;
}

} // namespace

// The first record with the ID decides; any later record with the same ID is never looked at.
bool MissionState::IsTriggerFired(std::int32_t id) const
{
    for (const TriggerRecord& record : level.triggers)
        if (record.triggerID == id)
            return record.fired != 0;
    return false; // an ID no record carries counts as not fired
}

bool MissionState::PrerequisitesDone(const MissionObjective& objective) const
{
    const auto& objectives = level.definition.objectives;
    // Prerequisites are 1-based objective numbers: prerequisite 2 checks objectives[1]. Entries of
    // -1 are unused.
    for (std::int32_t number : objective.prerequisites) {
        if (number == -1)
            continue;
        if (number < 1 || number > std::int32_t(objectives.size())) {
            // A number naming no objective holds nothing back; said once per level.
            if (!level.badPrerequisiteLogged) {
                LogToEngine("Objective prerequisite %d names no objective of %zu; it is ignored", number,
                            objectives.size());
                level.badPrerequisiteLogged = true;
            }
            continue;
        }
        if (!objectives[std::size_t(number - 1)].completed)
            return false;
    }
    return true;
}

// Only the first objective that lists the trigger among its targets is asked, even if later
// objectives list it too.
bool MissionState::UseTriggerAllowed(std::int32_t triggerID) const
{
    for (const MissionObjective& objective : level.definition.objectives)
        for (std::int32_t target : objective.targets)
            if (target == triggerID)
                return PrerequisitesDone(objective);
    return false; // a use trigger no objective lists never fires by use
}

// For example, with the parts SplitPath gives, "Missions/Raid.mis" yields "Raid" and
// "Missions/Desert/mission.mis" yields "Desert". The name is compared without regard to case.
std::string ObjectiveSaveName(const char* campaign, const char* missionFile)
{
    if (campaign)
        return campaign;
    const platform::os::PathParts parts = platform::os::SplitPath(missionFile ? missionFile : "");
    if (strcasecmp(parts.fname.c_str(), "mission") != 0)
        return parts.fname;
    std::string folder = parts.dir;
    // Trailing separators are removed first; otherwise "Missions/Desert/" would give an empty name
    // after its last slash.
    while (!folder.empty() && (folder.back() == '/' || folder.back() == '\\'))
        folder.pop_back();
    const std::size_t slash = folder.find_last_of("/\\");
    return slash == std::string::npos ? folder : folder.substr(slash + 1);
}

void MissionState::SaveObjectiveAutoSave(int objective)
{
    char path[512];
    CampaignLink* campaign = ActiveCampaign();
    // The path is built in a 512-byte buffer, so snprintf cuts off a name that is too long.
    std::snprintf(path, sizeof path, "Saves/%sObj%i-Auto.sav",
                  ObjectiveSaveName(campaign ? campaign->GetCampaignName() : nullptr, session.missionFile).c_str(),
                  objective);
    // A failed automatic save must never end the mission: it is reported and play goes on.
    std::string failure;
    // Both failure paths are covered: Save returning false and Save throwing.
    try {
        if (!Save(path))
            failure = "the file could not be written";
    } catch (const q3DError& error) {
        failure = error.GetText();
    } catch (const std::exception& error) {
        failure = error.what();
    }
    if (failure.empty())
        return;
    LogToEngine("Objective save to %s failed: %s", path, failure.c_str());
    Application::Instance()->ShowMessage(8000, "Objective save failed: %s", failure.c_str());
}

void MissionState::AnnounceObjective(int completed)
{
    const auto& objectives = level.definition.objectives;
    // completed is 0-based, while the messages show it as completed + 1.
    const MissionObjective& done = objectives[std::size_t(completed)];
    Application* application = Application::Instance();
    // In a network game the team only gets a three-second notice. There is no automatic save, no
    // centre text and no spoken message.
    if (session.IsNetworkGame()) {
        application->ShowMessage(3000, "Your team has completed objective %d!", completed + 1);
        return;
    }
    SaveObjectiveAutoSave(completed);
    std::string text = done.kind != 0 ? "Secondary Objective Complete!" : "Objective Complete!";
    text += "\n";
    text += done.completionText;
    text += "\nNext Objective: ";
    // An index outside the list, such as AllObjectivesDone, falls through to the exit-zone
    // instruction.
    if (level.currentObjective >= 0 && level.currentObjective < int(objectives.size()))
        text += objectives[std::size_t(level.currentObjective)].text;
    else
        text += "Get all surviving squad members to the exit zone.";
    if (done.soundFile[0]) {
        // Any earlier objective message is released before the new one loads; if the load fails,
        // no message remains.
        audio.objectiveMessage.reset();
        auto stream = std::make_unique<SoundStream>();
        if (stream->Create(application->GetSoundSystem(), done.soundFile) >= 0) {
            stream->SetLoopCount(1);
            stream->SetPlaybackRate(11025);
            stream->Play();
            audio.objectiveMessage = std::move(stream);
        } else {
            LogToEngine("Can't load objective message %s: %s", done.soundFile, stream->GetErrorText());
        }
    }
    application->ShowCenterMessage(1.0f, 1.0f, 1.0f, text.c_str(), 3000);
}

// Returns Lost or Running; winning is decided in UpdateObjectives.
int MissionState::CheckDefeat() const
{
    const Character* player = roster.controlledCharacter;
    // A single game is lost only while a character is under control and the local squad is
    // defeated.
    if (!session.IsNetworkGame())
        return player && squads.IsSquadDefeated(roster.localSquad) ? MissionResult::Lost : MissionResult::Running;
    // A player who has not joined with a squad yet (or watches) has none to lose.
    if (!player)
        return roster.localSquad && squads.IsSquadDefeated(roster.localSquad) ? MissionResult::Lost : MissionResult::Running;
    // A team-0 player depends on his own squad alone. It is lost only when that squad is defeated
    // and cannot respawn.
    if (player->team == 0)
        return squads.IsSquadDefeated(roster.localSquad) && !squads.IsSquadReadyToRespawn(roster.localSquad) ? MissionResult::Lost : MissionResult::Running;
    // Otherwise the game runs on while any squad whose leader shares the player's team has someone
    // standing or is ready to respawn. Squads without a leader are skipped.
    for (const auto& squad : roster.squads) {
        const Player* leader = squad->GetLeader();
        if (leader && leader->team == player->team && (!squads.IsSquadDefeated(squad.get()) || squads.IsSquadReadyToRespawn(squad.get())))
            return MissionResult::Running;
    }
    return MissionResult::Lost;
}

// Returns true only when the current objective becomes complete for the first time in this call.
bool MissionState::AdvanceObjective()
{
    auto& objectives = level.definition.objectives;
    if (level.currentObjective < 0 || level.currentObjective == AllObjectivesDone ||
        level.currentObjective >= int(objectives.size()))
        return false;
    MissionObjective& current = objectives[std::size_t(level.currentObjective)];
    const bool wasCompleted = current.completed != 0;
    // The flag is worked out again on every call from the targets' triggers and the prerequisites.
    // wasCompleted stops a second announcement of an objective that was already done.
    current.completed = 0;
    bool fired = true;
    for (std::int32_t target : current.targets)
        if (target != -1 && !IsTriggerFired(target))
            fired = false;
    if (!fired || !PrerequisitesDone(current))
        return false;
    current.completed = 1;
    if (wasCompleted)
        return false;
    const int completed = level.currentObjective;
    // Completing an objective adds 0.3 morale to each of the slots 0 to 3.
    for (int slot = 0; slot < 4; ++slot)
        RunningLevel::Statistics().CampaignAddMorale(slot, 0.3f);
    // The next current objective is the first incomplete one in list order, which can come before
    // the one just finished. If every objective is done, the value becomes AllObjectivesDone.
    level.currentObjective = AllObjectivesDone;
    for (std::size_t i = 0; i < objectives.size(); ++i)
        if (!objectives[i].completed) {
            level.currentObjective = int(i);
            break;
        }
    AnnounceObjective(completed);
    return true;
}

int MissionState::UpdateObjectives()
{
    // A single game with no character under control is neither won nor lost.
    if (!session.IsNetworkGame() && !roster.controlledCharacter)
        return MissionResult::Running;
    // The checks run in this order: defeat, the campaign's clearing rule, protected targets,
    // objective progress, and then the exits.
    if (const int defeat = CheckDefeat(); defeat != MissionResult::Running)
        return defeat;

    // The campaign's clearing missions end once no enemy stands.
    if (RunningLevel::Statistics().CampaignActive() && session.campaignMissionKind == 1 && CountStandingEnemies() == 0)
        return MissionResult::Won;
    // Protected targets count only in single games: once any of their triggers fires, the mission
    // is lost.
    if (!session.IsNetworkGame())
        for (std::int32_t target : level.definition.protectedTargets)
            if (target != -1 && IsTriggerFired(target))
                return MissionResult::Lost;

    // The result is ignored here; the call is made so that completions count before the exit check
    // below.
    AdvanceObjective();

    const bool objectivesDone = PrimaryObjectivesDone(level.definition);
    const bool itemsDone = RequiredItemsHeld(level.definition, roster.squads);

    // Counters are indexed by team 1 to 8. The % 9 keeps any team number inside the array.
    int teamsAtExit[9] = {};
    bool anyAtExit = false;
    Application* application = Application::Instance();
    // The first entry alone decides whether the map has exit zones. A zone's radius is its mesh
    // radius times its scale, or 0 without a mesh.
    if (level.exitZones[0]) {
        for (MapObject* zone : level.exitZones) {
            if (!zone)
                continue;
            const LibraryObject* library = zone->GetLibraryEntry();
            const float radius = (library && library->mesh ? library->mesh->GetRadius() : 0.0f) * zone->GetScale();
            for (const auto& squad : roster.squads) {
                if (!HasLivingMember(*squad) || !SquadInside(*squad, zone->GetPosition(), radius) || !objectivesDone ||
                    !itemsDone)
                    continue;
                const Player* leader = squad->GetLeader();
                // In a single game, or for a leaderless or team-0 squad, one squad at the exit
                // wins the mission at once.
                if (!session.IsNetworkGame() || !leader || leader->team == 0) {
                    application->ClearCenterMessage();
                    return MissionResult::Won;
                }
                ++teamsAtExit[leader->team % 9];
                anyAtExit = true;
                break; // each exit zone counts at most one squad a call
            }
        }
        if (!anyAtExit)
            return MissionResult::Running;
    } else {
        // Outside a campaign, a map with no exit zone can't be won here.
        if (!RunningLevel::Statistics().CampaignActive())
            return MissionResult::Running;
        // In a campaign a map without an exit zone is left over its edge.
        const Vector3 at = roster.controlledCharacter ? roster.controlledCharacter->position : Vector3();
        for (const auto& squad : roster.squads) {
            // With no character under control, the marked-object check is made around the origin.
            if (!HasLivingMember(*squad) || !SquadOutside(*squad, level.playRectangle) || CountMarkedNear(at, 100.0f) > 0)
                continue;
            const Player* leader = squad->GetLeader();
            if (!session.IsNetworkGame() || !leader || leader->team == 0) {
                application->ClearCenterMessage();
                return MissionResult::Won;
            }
            ++teamsAtExit[leader->team % 9];
            anyAtExit = true;
            break;
        }
        if (!anyAtExit)
            return MissionResult::Running;
    }

    // A team wins when every one of its living squads stands at an exit.
    int living[MissionRoster::TeamCount] = {};
    // living[team - 1] holds team's count.
    roster.CountLivingPlayerSquadsPerTeam(living);
    for (int team = 1; team <= MissionRoster::TeamCount; ++team)
        if (teamsAtExit[team] > 0 && teamsAtExit[team] >= living[team - 1]) {
            const Vector3 at = roster.controlledCharacter ? roster.controlledCharacter->position : Vector3();
            // Escaped when an enemy stands within 100 units of the controlled character, otherwise
            // Won.
            return CountEnemiesNear(at, 100.0f) > 0 ? MissionResult::Escaped : MissionResult::Won;
        }
    return MissionResult::Running;
}
