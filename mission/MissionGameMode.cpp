// The mission's face to the game mode: saving allowed, spawn points and the flags, each answered
// by the running game mode where there is one.
#include "mission/MissionState.h"

#include "characters/body/Character.h"
#include "app/framework/Application.h"
#include "engine/core/EngineLog.h"
#include "characters/objects/CarriedItem.h"
#include "mission/modes/CaptureFlag.h"
#include "mission/modes/GameMode.h"
#include "mission/session/MissionNetwork.h"
#include "platform/net/NetClock.h"
#include "world/map/MapDescription.h"

#include <algorithm>

bool MissionState::CanSave() const
{
    if (!session.IsNetworkGame())
        return true;
    return match.MapChangeTime() == 0 && match.Start().countdownEnd == 0 && IsCurrentScreen();
}

bool MissionState::GetFlagTargetPosition(Vector3& position)
{
    const GameMode* mode = gameMode.get();
    if (!mode || mode->Flags().empty())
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

int MissionState::GetCurrentObjective() const
{
    return IsFlagGameWithLocalPlayer(gameMode.get(), roster.controlledCharacter) ? 0 : level.currentObjective;
}

OverheadMapSources MissionState::MapSources()
{
    const int objective = GetCurrentObjective();
    Vector3 target;
    const bool hasTarget = objective != -1 && GetCompassTarget(objective, target);
    return {level, roster, squads, session.IsNetworkGame(), FrameTime(), objective, hasTarget, target};
}

// Made once the level stands and its host is known to be there, so that the flags join its loose
// items; the spawn points are checked now rather than by the first respawn.
void MissionState::MakeGameMode()
{
    gameMode.reset();
    if (!session.IsNetworkGame())
        return;
    gameMode = GameMode::Make(ModeParts(), match.Rules().gameType);
    LogToEngine("<Network> Game mode %d made for %s", int(match.Rules().gameType), level.mapPath);
    gameMode->CheckSpawnPoints();
}

// --- What the game mode asks of the game ---

GameRules MissionState::MatchRules() const { return match.Rules(); }
int MissionState::TimeLimitSeconds() const { return match.GetSettingsTimeLimit(); }
int MissionState::ScoreLimit() const { return match.GetScoreLimit(); }
int MissionState::TeamCount() const { return match.GetNumTeams(); }
int MissionState::LocalScore() const { return match.GetLocalScore(); }

float MissionState::MatchClock() const { return match.GameClock(); }
std::uint32_t MissionState::NetworkTime() const { return links.network ? links.network->Time() : platform::net::GetTime(); }

bool MissionState::IsStartCountdownRunning() const { return match.Start().countdownEnd != 0; }
std::uint32_t MissionState::StartCountdownLeft(std::uint32_t now) const { return match.Start().Remaining(now); }
bool MissionState::IsMapChanging() const { return match.MapChangeTime() != 0; }
bool MissionState::FindSpawnPoint(Vector3& position, int kind) { return squads.FindSpawnPoint(position, kind); }
bool MissionState::IsSquadDefeated(const Squad* squad) const { return squads.IsSquadDefeated(squad); }
std::string MissionState::PlayerName(int slot) const { return session.PlayerName(slot); }

int MissionState::ConnectedPlayers() const
{
    const Application* application = Application::Instance();
    int count = 0;
    for (int slot = 0; application && slot < 32; ++slot)
        count += application->IsPlayerSlotInUse(slot) ? 1 : 0;
    return count;
}
