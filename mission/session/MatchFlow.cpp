// The in-game state's side of a network match's start: the countdown after a map change, the
// level marked running (the host tells its players), and the players who had not loaded the game
// the host loaded when it starts.
#include "mission/MissionState.h"

#include "engine/core/EngineLog.h"
#include "mission/commands/CommandNetwork.h"
#include "mission/modes/GameMode.h"
#include "mission/rules/Squad.h"
#include "mission/session/MissionNetwork.h"
#include "mission/session/SessionSends.h"

#include <set>

void MissionState::SetStartCountdown(std::uint32_t end)
{
    if (!session.match.Set(end, SessionNow()) && gameMode)
        gameMode->OnCountdownEnded();
}

void MissionState::MarkLevelRunning()
{
    if (IsHost(session.Role()) && network)
        if (SessionSends* sends = network->Sessions())
            sends->ServerSendMissionRunning();
    levelRunning = true;
    session.missionRunning = true;
    session.cancelFlag = false;
    session.clockRunning = false;
}

void MissionState::RemoveAbsentPlayers()
{
    std::set<int> absent;
    for (const std::unique_ptr<Squad>& squad : roster.squads) {
        // This machine's own player is here: it loaded the game itself.
        if (!squad || !squad->GetLeader() || squad.get() == roster.localSquad)
            continue;
        const int slot = squad->playerSlot;
        if (slot >= 0 && slot < MatchStart::Slots && !session.match.loaded[slot])
            absent.insert(slot);
    }
    CommandNetwork* commands = IsHost(session.Role()) && network ? network->Commands() : nullptr;
    for (int slot : absent) {
        LogToEngine("<Network> Player slot %d had not loaded the game: it spectates", slot);
        RemovePlayerSquads(slot);
        if (commands)
            commands->ServerSendForceSpectator(slot);
    }
}
