// The mission's face to the game mode: the settings' rules and limits, teams, spawn points and the
// flags, each answered by the running game mode where there is one.
#include "mission/MissionState.h"

#include "app/framework/Application.h"
#include "characters/body/Character.h"
#include "characters/objects/CarriedItem.h"
#include "mission/modes/CaptureFlag.h"
#include "mission/modes/CaptureFlagGameMode.h"
#include "mission/modes/GameMode.h"
#include "world/map/MapDescription.h"

#include <algorithm>

GameRules MissionState::Rules() const
{
    GameRules rules;
    if (!gameRules || !session.IsNetworkGame())
        return rules;
    rules = gameRules->Rules();
    rules.teamCount = std::clamp(rules.teamCount, 0, GameRules::MostTeams);
    return rules;
}

int MissionState::GetGameType() const
{
    const int type = gameMode ? gameMode->GetType() : Rules().gameType;
    return type == GameMode::DeathmatchType || type == GameMode::CooperativeType ? type : GameMode::UndefinedType;
}

int MissionState::GetSettingsTimeLimit() const { return Rules().timeLimitMinutes * 60; }
int MissionState::GetScoreLimit() const { return session.IsNetworkGame() ? Rules().scoreLimit : 0; }

int MissionState::GetRoundsPerMap() const
{
    const int rounds = Rules().rounds;
    return rounds == 0 || !session.IsNetworkGame() ? 1 : rounds;
}

int MissionState::GetNumTeams() const { return Rules().teamCount; }

int MissionState::CanJoinTeamBalanced(int team) const
{
    if (!Rules().autobalanceTeams || !gameMode)
        return 1;
    return gameMode->CanJoinTeam(team) ? 1 : 0;
}

bool MissionState::CanSelectTeam(int team) const
{
    if (team > GetNumTeams())
        return false;
    if (gameMode && !gameMode->IsValidTeam(team))
        return false;
    return CanJoinTeamBalanced(team) != 0;
}

int MissionState::ChooseTeam() const { return gameMode ? gameMode->ChooseTeamForNewPlayer() : 0; }

int MissionState::GetFewestPlayersTeam() const
{
    if (!gameMode)
        return 255;
    // The deathmatch rule, whatever the mode.
    return GameMode::FewestPlayersTeam(*this);
}

bool MissionState::CanSave() const
{
    if (!session.IsNetworkGame())
        return true;
    return saveFields.mapChangeTime == 0 && session.match.countdownEnd == 0 && Application::Instance()->GetState() == this;
}

bool MissionState::CanEndMatch() const { return gameMode && gameMode->IsLimitReached(); }

void MissionState::RespawnDueCharacters()
{
    if (!gameMode || !IsHost(session.Role()) || missionResult != Running || !gameMode->CanRespawn() || !CanSave())
        return;
    const std::uint32_t now = gameMode->Now();
    for (Character* character : std::vector<Character*>(level.characters)) {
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

bool MissionState::GetSpawnPoint(Vector3& position, int team)
{
    if (gameMode && team >= 0)
        return gameMode->GetSpawnPoint(position, team);
    position = level.map ? level.map->startPosition : Vector3();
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
    gameMode = GameMode::Make(*this, Rules().gameType);
    gameMode->CheckSpawnPoints();
}
