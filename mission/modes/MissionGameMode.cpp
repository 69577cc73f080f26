// The mission's face to the game mode: saving allowed, respawns, spawn points and the flags, each
// answered by the running game mode where there is one.
#include "mission/MissionState.h"

#include "app/framework/Application.h"
#include "characters/body/Character.h"
#include "characters/objects/CarriedItem.h"
#include "mission/modes/CaptureFlag.h"
#include "mission/modes/CaptureFlagGameMode.h"
#include "mission/modes/GameMode.h"
#include "world/map/MapDescription.h"

#include <algorithm>

bool MissionState::CanSave() const
{
    if (!session.IsNetworkGame())
        return true;
    return saveFields.mapChangeTime == 0 && session.match.countdownEnd == 0 && Application::Instance()->GetState() == this;
}

void MissionSquads::RespawnDueCharacters()
{
    if (!mission.gameMode || !IsHost(mission.session.Role()) || mission.GetMissionResult() != MissionResult::Running || !mission.gameMode->CanRespawn() || !mission.CanSave())
        return;
    const std::uint32_t now = mission.gameMode->Now();
    for (Character* character : std::vector<Character*>(mission.level.characters)) {
        if (!character || character->health > 0 || character->GetLives() == 0 || character->GetRespawnTime() == 0)
            continue;
        // A squad soldier in a vehicle comes back when the vehicle lets him go.
        if (character->kind == Character::SquadKind && character->IsRiding())
            continue;
        if (std::int32_t(now - std::uint32_t(character->GetRespawnTime())) < 0)
            continue; // not yet
        RespawnCharacter(character, true, true);
    }
}

bool MissionSquads::GetSpawnPoint(Vector3& position, int team)
{
    if (mission.gameMode && team >= 0)
        return mission.gameMode->GetSpawnPoint(position, team);
    position = mission.level.map ? mission.level.map->startPosition : Vector3();
    return true;
}

bool MissionState::GetFlagTargetPosition(Vector3& position)
{
    const auto* mode = dynamic_cast<const CaptureFlagGameMode*>(gameMode.get());
    if (!mode)
        return false;
    if (const CaptureFlag* flag = mode->GetFlag()) {
        position = flag->Position();
        return true;
    }
    const Vector3 from = roster.controlledCharacter ? roster.controlledCharacter->position : Vector3();
    const int localTeam = roster.localTeam;
    // The nearest of the flags that pass the test, measured from the local player.
    const auto nearest = [&](auto passes) {
        float best = 3.4e38f;
        const CaptureFlag* found = nullptr;
        for (const std::unique_ptr<CaptureFlag>& flag : mode->Flags())
            if (passes(*flag))
                if (const float d = flag->Position().DistanceSquared(from); d < best) {
                    best = d;
                    found = flag.get();
                }
        return found;
    };
    const CaptureFlag* target = nearest([&](const CaptureFlag& f) { return f.Carrier() && f.Team() == localTeam; });
    if (!target)
        target = nearest([&](const CaptureFlag& f) { return f.Carrier() && f.Carrier()->team == localTeam; });
    if (!target)
        target = nearest([&](const CaptureFlag& f) { return f.Team() != localTeam; });
    if (!target)
        return false;
    position = target->Position();
    return true;
}

// Made once the map's population stands, so that the flags join its loose items; the spawn
// points are checked now rather than by the first respawn.
void MissionState::MakeGameMode()
{
    gameMode.reset();
    if (!session.IsNetworkGame())
        return;
    gameMode = GameMode::Make(*this, match.Rules().gameType);
    gameMode->CheckSpawnPoints();
}
