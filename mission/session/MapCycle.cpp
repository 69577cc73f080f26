// The match's map cycle in a network game: the end of a map, the intermission with
// the players' ready flags, the next map of the host's playlist, and the session's checks of every
// frame (a connection lost, a map at its end).
#include "mission/session/MissionMatch.h"

#include "app/framework/Application.h"
#include "characters/body/Character.h"
#include "characters/enemy/Enemy.h"
#include "characters/level/NetworkSession.h"
#include "characters/neutral/Animal.h"
#include "engine/core/EngineLog.h"
#include "mission/loading/MissionLevel.h"
#include "mission/save/NetworkGameSaves.h"
#include "mission/modes/GameMode.h"
#include "mission/save/SaveGameReader.h"
#include "mission/session/LevelLife.h"
#include "mission/session/MissionSession.h"
#include "mission/session/MapCycle.h"
#include "mission/session/MissionNetwork.h"
#include "protocol/SessionRecords.h"
#include "platform/net/NetClock.h"

#include <algorithm>
#include <cstring>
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
    if (session.clock)
        return session.clock();
    MissionNetwork* network = life.GetNetwork();
    return network ? network->Time() : platform::net::GetTime();
}

void MissionMatch::OnMapCycle()
{
    if (MissionNetwork* network = life.GetNetwork(); IsHost(session.Role()) && network && network->IsServerActive()) {
        network->Session().Send(protocol::IdOnlyRecord<protocol::MapCycle>{}, protocol::Direction::Clients());
        LogToEngine("<Network/Server> The map has ended: the intermission starts");
    }
    if (life.GetMissionResult() == MissionResult::Running && life.IsLevelPresent() && life.Mode())
        life.SetMissionResult(life.Mode()->DecideResult());
    ++missionCounter;
    life.CloseHelp();
    life.ForgetRespawnRequests();
    // A new intermission starts with nobody ready.
    if (mapChangeTime == 0)
        for (bool& flag : session.ready)
            flag = false;
    mapChangeTime = mapcycle::ScheduleChange(mapChangeTime, SessionNow());
    LogToEngine("<Network> The map has ended; the next one starts in %d ms",
                int(platform::net::TimeDifference(mapChangeTime, SessionNow())));
    if (life.IsLevelPresent())
        CalmTheLevelsEnemies(level);
}

bool MissionMatch::HasVoteMajority() const
{
    const Application* application = Application::Instance();
    int used = 0, ready = 0;
    for (int slot = 0; slot < Application::PlayerSlotCount; ++slot)
        if (application->IsPlayerSlotInUse(slot)) {
            ++used;
            ready += session.ready[slot] ? 1 : 0;
        }
    return mapcycle::HasMajority(used, ready);
}

void MissionMatch::ToggleReady(int slot)
{
    if (!IsIntermission() || slot < 0 || slot >= Application::PlayerSlotCount)
        return;
    session.ready[slot] = !session.ready[slot];
}

void MissionMatch::AdvanceMapCycle()
{
    if (!IsHost(session.Role()))
        return;
    mapChangeTime = 0;
    life.ForgetRespawnRequests();
    const std::string current = session.missionFile;
    std::string next = current;
    const bool anotherRound = (GetGameType() == GameMode::CooperativeType && life.GetMissionResult() == MissionResult::Lost &&
                               missionCounter != SkipRounds) ||
                              missionCounter < GetRoundsPerMap();
    // The players hear of another round, or of the end of the map's rounds, with the rounds played.
    const std::uint16_t played = std::uint16_t(std::clamp(missionCounter, 0, 0xFFFF));
    if (MissionNetwork* network = life.GetNetwork(); network && network->IsServerActive())
        network->Session().Send(protocol::LoadAutoSaveRecord{.value = played, .flag = std::uint8_t(anotherRound ? 1 : 0)},
                                protocol::Direction::Clients());
    if (anotherRound) {
        // The match restarts on its map from the automatic save; the rounds played stand.
        LogToEngine("<Network/Server> The map cycle goes on to %s (another round; %d played)", current.c_str(),
                    int(missionCounter));
        saves.LoadMultiplayerAutoSave(true);
        return;
    }
    missionCounter = 0;
    const int count = session.playlistCount ? session.playlistCount() : 0;
    // A playlist of one map goes on to the follow-up map its mission names, when it names one.
    const std::string followUp(level.definition.followUpMap,
                               strnlen(level.definition.followUpMap, sizeof level.definition.followUpMap));
    bool followed = count == 1 && !followUp.empty() && followUp != "None";
    if (followed && !IsSafeRelativePath(followUp.c_str())) {
        LogToEngine("<Network/Server> The mission's follow-up map %s is no path inside the game: the playlist goes on",
                    followUp.c_str());
        followed = false;
    }
    if (followed) {
        next = followUp;
    } else if (count > 0 && session.playlistMap) {
        // The map played may have been chosen outside the cycle (the command line): the
        // cycle goes on after its own entry when the playlist holds it.
        for (int i = 0; i < count && session.playlistMap(session.playlistIndex) != current; ++i)
            if (session.playlistMap(i) == current)
                session.playlistIndex = i;
        session.playlistIndex = mapcycle::NextIndex(session.playlistIndex, count);
        if (std::string entry = session.playlistMap(session.playlistIndex); !entry.empty())
            next = entry;
    }
    LogToEngine("<Network/Server> The map cycle goes on to %s (the next map)", next.c_str());
    ServerSendChangeMap(next.c_str());
}

bool MissionMatch::UpdateSession()
{
    saves.RunPendingAutoSaveRestart();
    MissionNetwork* network = life.GetNetwork();
    if (!session.IsNetworkGame() || !network)
        return false;
    // A client whose link to the host went without a word (the layer's notices end the session
    // when one comes).
    if (IsRemoteClient(session.Role()) && !network->IsClientConnected() && !network->IsServerActive()) {
        Application* application = Application::Instance();
        life.EndSession();
        if (life.IsLevelPresent())
            life.UnloadLevel();
        life.ReturnToMainMenu();
        application->WriteMultiplayerLog(true, "<Network> Connection lost.");
        application->ShowCenterMessage(0.5f, 0.5f, 1.0f, "Connection Lost", 5000);
        if (application->GetQuitOnLeave())
            application->SetExitMessage("Connection Lost");
        life.EndSession();
        return true;
    }
    // The mode's own timers first: its forced end of the map counts in this frame's decision.
    if (GameMode* mode = life.Mode())
        mode->Update();
    // The match starts when its countdown has run out: the game clock from 0, on every player.
    if (start.countdownEnd != 0 && start.Remaining(SessionNow()) == 0) {
        SetStartCountdown(0);
        clock = 0.0f;
        if (IsHost(session.Role()))
            network->Session().Send(protocol::ElapsedTimeRecord{.milliseconds = 0}, protocol::Direction::Clients());
    }
    // The end of a map is the running server's to decide.
    if (!IsHost(session.Role()) || !network->IsServerActive() || !life.IsLevelPresent())
        return false;
    const bool endRequested = start.endRequested;
    start.endRequested = false;
    if (life.GetMissionResult() == MissionResult::Running && !IsIntermission() && !CanEndMatch() && !(life.Mode() && life.Mode()->IsMapCycleDue()) &&
        !endRequested)
        return false;
    // At a competitive mode's time limit the mode says who won, as the map's end decides it.
    if (life.GetMissionResult() == MissionResult::Running)
        life.SetMissionResult(TimeLimitLoses() ? int(MissionResult::Lost) : life.UpdateObjectives());
    if (!IsIntermission())
        OnMapCycle();
    if (mapcycle::IsDue(mapChangeTime, SessionNow()) || HasVoteMajority()) {
        AdvanceMapCycle();
        return true;
    }
    return false;
}
