// The in-game state's side of a network game's map cycle: the end of a map, the intermission with
// the players' ready flags, the next map of the host's playlist, and the session's checks of every
// frame (a connection lost, a map at its end).
#include "mission/MissionState.h"

#include "app/framework/Application.h"
#include "characters/body/Character.h"
#include "characters/enemy/Enemy.h"
#include "characters/level/NetworkSession.h"
#include "characters/neutral/Animal.h"
#include "engine/core/EngineLog.h"
#include "mission/modes/GameMode.h"
#include "mission/save/NetworkSaves.h"
#include "mission/session/MapCycle.h"
#include "mission/session/MissionNetwork.h"
#include "protocol/SessionRecords.h"
#include "platform/net/NetClock.h"

#include <string>
#include <vector>

namespace {

// The map is over: the level's enemies stop fighting through the intermission and its alarm
// goes quiet. Nothing when the level made no characters (no enemies were asked for).
void CalmTheLevelsEnemies(MissionLevel& level)
{
    if (level.characters.empty())
        return;
    for (Character* character : std::vector<Character*>(level.characters)) {
        if (!character || character->kind != Character::EnemyKind)
            continue;
        // Soldiers and dogs alike are enemies; each drops its target its own way.
        if (auto* enemy = dynamic_cast<Enemy*>(character))
            enemy->DropTarget();
        else if (auto* dog = dynamic_cast<Animal*>(character))
            dog->ClearTarget();
    }
    level.combatFlag = false;
    level.lastEnemyInCombat = nullptr;
    level.lastEnemyInCombatValue = 0.0f;
}

} // namespace

std::uint32_t MissionMatch::SessionNow() const
{
    if (mission.session.clock)
        return mission.session.clock();
    return mission.network ? mission.network->Time() : platform::net::GetTime();
}

void MissionMatch::OnMapCycle()
{
    if (IsHost(mission.session.Role()) && mission.network && mission.network->IsServerActive()) {
        mission.network->Session().Send(protocol::IdOnlyRecord<protocol::MapCycle>{}, protocol::Direction::Clients());
        LogToEngine("<Network/Server> The map has ended: the intermission starts");
    }
    if (mission.missionResult == MissionResult::Running && mission.levelPresent && mission.gameMode)
        mission.SetMissionResult(mission.gameMode->DecideResult());
    ++mission.saveFields.missionCounter;
    mission.controls.helpShown = false;
    // A new intermission starts with nobody ready.
    if (mission.saveFields.mapChangeTime == 0)
        for (bool& flag : mission.session.ready)
            flag = false;
    mission.saveFields.mapChangeTime = mapcycle::ScheduleChange(mission.saveFields.mapChangeTime, SessionNow());
    LogToEngine("<Network> The map has ended; the next one starts in %d ms",
                int(platform::net::TimeDifference(mission.saveFields.mapChangeTime, SessionNow())));
    if (mission.levelPresent)
        CalmTheLevelsEnemies(mission.level);
}

bool MissionMatch::HasVoteMajority() const
{
    const Application* application = Application::Instance();
    int used = 0, ready = 0;
    for (int slot = 0; slot < Application::PlayerSlotCount; ++slot)
        if (application->IsPlayerSlotInUse(slot)) {
            ++used;
            ready += mission.session.ready[slot] ? 1 : 0;
        }
    return mapcycle::HasMajority(used, ready);
}

void MissionMatch::ToggleReady(int slot)
{
    if (!IsIntermission() || slot < 0 || slot >= Application::PlayerSlotCount)
        return;
    mission.session.ready[slot] = !mission.session.ready[slot];
}

void MissionMatch::AdvanceMapCycle()
{
    if (!IsHost(mission.session.Role()))
        return;
    mission.saveFields.mapChangeTime = 0;
    const std::string current = mission.session.missionFile;
    std::string next = current;
    const bool anotherRound = (GetGameType() == GameMode::CooperativeType && mission.missionResult == MissionResult::Lost &&
                               mission.saveFields.missionCounter != 255) ||
                              mission.saveFields.missionCounter < GetRoundsPerMap();
    if (!anotherRound) {
        mission.saveFields.missionCounter = 0;
        const int count = mission.session.playlistCount ? mission.session.playlistCount() : 0;
        if (count > 0 && mission.session.playlistMap) {
            // The map played may have been chosen outside the cycle (the command line): the
            // cycle goes on after its own entry when the playlist holds it.
            for (int i = 0; i < count && mission.session.playlistMap(mission.session.playlistIndex) != current; ++i)
                if (mission.session.playlistMap(i) == current)
                    mission.session.playlistIndex = i;
            mission.session.playlistIndex = mapcycle::NextIndex(mission.session.playlistIndex, count);
            if (std::string entry = mission.session.playlistMap(mission.session.playlistIndex); !entry.empty())
                next = entry;
        }
    }
    LogToEngine("<Network/Server> The map cycle goes on to %s (%s)", next.c_str(),
                anotherRound ? "another round" : "the next map");
    ServerSendChangeMap(next.c_str());
}

bool MissionMatch::UpdateSession()
{
    mission.networkSaves.RunPendingAutoSaveRestart();
    if (!mission.session.IsNetworkGame() || !mission.network)
        return false;
    // A client whose link to the host went without a word (the layer's notices end the session
    // when one comes).
    if (IsRemoteClient(mission.session.Role()) && !mission.network->IsClientConnected() && !mission.network->IsServerActive()) {
        Application* application = Application::Instance();
        mission.EndSession();
        if (mission.levelPresent)
            mission.UnloadLevel();
        if (mission.returnToMainMenu)
            mission.returnToMainMenu();
        application->WriteMultiplayerLog(true, "<Network> Connection lost.");
        application->ShowCenterMessage(0.5f, 0.5f, 1.0f, "Connection Lost", 5000);
        mission.EndSession();
        return true;
    }
    // The match starts when its countdown has run out: the game clock from 0, on every player.
    if (mission.session.match.countdownEnd != 0 && mission.session.match.Remaining(SessionNow()) == 0) {
        SetStartCountdown(0);
        mission.level.gameClock = 0.0f;
        if (IsHost(mission.session.Role()))
            mission.network->Session().Send(protocol::ElapsedTimeRecord{.milliseconds = 0}, protocol::Direction::Clients());
    }
    // The end of a map is the running server's to decide.
    if (!IsHost(mission.session.Role()) || !mission.network->IsServerActive() || !mission.levelPresent)
        return false;
    const bool endRequested = mission.session.match.endRequested;
    mission.session.match.endRequested = false;
    if (mission.missionResult == MissionResult::Running && !IsIntermission() && !CanEndMatch() && !(mission.gameMode && mission.gameMode->IsMapCycleDue()) &&
        !endRequested)
        return false;
    if (mission.missionResult == MissionResult::Running) {
        const int limit = GetSettingsTimeLimit();
        mission.SetMissionResult(limit > 0 && mission.level.gameClock > float(limit) ? int(MissionResult::Lost) : mission.UpdateObjectives());
    }
    if (!IsIntermission())
        OnMapCycle();
    if (mapcycle::IsDue(mission.saveFields.mapChangeTime, SessionNow()) || HasVoteMajority()) {
        AdvanceMapCycle();
        return true;
    }
    return false;
}
