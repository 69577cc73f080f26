// The match's start in a network game: the countdown after a map change, the
// level marked running (the host tells its players), and the players who had not loaded the game
// the host loaded when it starts.
#include "mission/session/MissionMatch.h"

#include "app/framework/Application.h"
#include "engine/core/EngineLog.h"
#include "media/SoundSystem.h"
#include "mission/loading/MissionLevel.h"
#include "mission/modes/GameMode.h"
#include "mission/rules/MissionRoster.h"
#include "mission/rules/MissionSquads.h"
#include "mission/rules/Squad.h"
#include "mission/session/LevelLife.h"
#include "mission/session/MissionSession.h"
#include "characters/level/NetworkSession.h"
#include "mission/session/MissionNetwork.h"
#include "mission/session/PlayerLoaded.h"
#include "protocol/SessionRecords.h"

#include <algorithm>
#include <set>

namespace {

// A player's word that he loaded the level, without a place in a saved game to take back.
constexpr std::uint8_t NoSquadMember = 255;

} // namespace

void MissionMatch::SetStartCountdown(std::uint32_t end)
{
    if (!start.Set(end, SessionNow()) && life.Mode())
        life.Mode()->OnCountdownEnded();
}

void MissionMatch::StartPlanningCountdown()
{
    if (!IsHost(session.Role()))
        return;
    // The clients refuse a countdown longer than the longest a record may start.
    const std::uint32_t countdown =
        std::min(std::uint32_t(std::max(Rules().intermissionSeconds, 0)) * 1000u, MatchStart::LongestCountdownMs);
    SetStartCountdown(MatchStart::EndAfter(SessionNow(), countdown));
    if (MissionNetwork* network = life.GetNetwork(); network && network->IsServerActive())
        network->Session().Send(protocol::StartCountdownRecord{.milliseconds = countdown}, protocol::Direction::Clients());
}

void MissionMatch::MarkLevelRunning()
{
    // The host's player has loaded the level himself; a client's has once the host's running game
    // is loaded in it, which the network reports.
    if (MissionNetwork* network = life.GetNetwork(); network && IsHost(session.Role())) {
        network->Session().Send(protocol::IdOnlyRecord<protocol::MissionRunning>{}, protocol::Direction::Clients());
        TellPlayerLoaded(*network, start, NoSquadMember, -1);
    }
    level.running = true;
    session.missionRunning = true;
    session.cancelFlag = false;
    session.clockRunning = false;
}

void MissionMatch::WaitForPlayersToLoad()
{
    MissionNetwork* network = life.GetNetwork();
    if (!IsHost(session.Role()) || !network)
        return;
    // Each player loads the game anew from the host and takes back his place in it; until the
    // host unpauses, the game stands still and shows who has loaded.
    start.ClearLoaded();
    start.waitingToStart = true;
    paused = true;
    if (SoundSystem* sound = Application::Instance()->GetSoundSystem())
        sound->PauseAll();
    Application::Instance()->ShowCenterMessage(1.0f, 1.0f, 1.0f, MatchStart::UnpauseToStartNotice, 5000);
    LogToEngine("<Network/Server> A saved game was loaded: the game waits for its players to load it");
    NetworkSession& players = network->Session();
    players.Send(protocol::PauseRecord{.flag = 1}, protocol::Direction::Clients());
    players.Send(protocol::UnpauseToStartRecord{.flag = 1}, protocol::Direction::Clients());
    players.Send(protocol::IdOnlyRecord<protocol::NewGameLoaded>{}, protocol::Direction::Clients());
    TellPlayerLoaded(*network, start, NoSquadMember, -1);
}

void MissionMatch::RemoveAbsentPlayers()
{
    std::set<int> absent;
    for (const std::unique_ptr<Squad>& squad : squads.Roster().squads) {
        // This machine's own player is here: it loaded the game itself.
        if (!squad || !squad->GetLeader() || squad.get() == squads.Roster().localSquad)
            continue;
        const int slot = squad->playerSlot;
        if (slot >= 0 && slot < MatchStart::Slots && !start.loaded[slot])
            absent.insert(slot);
    }
    MissionNetwork* network = life.GetNetwork();
    const bool tell = IsHost(session.Role()) && network;
    for (int slot : absent) {
        LogToEngine("<Network> Player slot %d had not loaded the game: it spectates", slot);
        squads.RemovePlayerSquads(slot);
        if (tell)
            network->Session().Send(protocol::ForceSpectatorRecord{.slot = std::uint16_t(slot)},
                                            protocol::Direction::Clients());
    }
}
