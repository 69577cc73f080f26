// The spectator's way out of the game and back into it: Escape once the squad is dead, the host's
// order, the fire button to join, and a new model chosen while dead.
#include "mission/spectators/Spectators.h"

#include "app/framework/Application.h"
#include "app/framework/Options.h"
#include "characters/body/Character.h"
#include "characters/level/NetworkSession.h"
#include "characters/player/Player.h"
#include "engine/core/EngineLog.h"
#include "mission/MissionState.h"
#include "mission/commands/CommandNetwork.h"
#include "protocol/SessionRecords.h"
#include "protocol/SquadRecords.h"
#include "mission/modes/GameMode.h"
#include "mission/rules/Squad.h"
#include "mission/session/MissionNetwork.h"
#include "platform/net/NetClock.h"

#include <cstdio>
#include <cstring>

namespace spectators {

// Only the local squad is removed here. The spectating flag is left as it is unless joinAtOnce
// clears it, so that the client asks for a squad at once.
void WatchAtMatchStart(MissionSquads& squads, MissionRoster& roster, bool joinAtOnce)
{
    squads.RemoveLocalSquad();
    if (joinAtOnce)
        roster.spectating = false;
}

EnterVerdict EnterRule(bool connected, bool spectating, bool hasControlled, bool squadAlive)
{
    // These tests come before the squad test, so the refusal message appears only to a player who
    // could otherwise spectate.
    if (!connected || spectating || !hasControlled)
        return EnterVerdict::NotNow;
    return squadAlive ? EnterVerdict::Refused : EnterVerdict::Enter;
}

LeaveVerdict LeaveRule(const LeaveState& state)
{
    // For example, with lives counted and not forced, a clock of 45 s gives Join and 75 s gives
    // Refused. With unlimited lives, neither the clock nor the forced flag blocks the join.
    if (!state.connected || !state.spectating || state.hasPlayer || !state.waitOver || !state.gameRuns)
        return LeaveVerdict::NotNow;
    if (state.livesCounted && (state.forced || state.gameClock > JoinLimitSeconds))
        return LeaveVerdict::Refused;
    return LeaveVerdict::Join;
}

ReenterVerdict ReenterRule(bool connected, bool deadLocalPlayer, bool modelChanged, bool livesCounted)
{
    if (!connected || !deadLocalPlayer || !modelChanged)
        return ReenterVerdict::None;
    return livesCounted ? ReenterVerdict::LivesCounted : ReenterVerdict::Reenter;
}

bool HasPlayerSetupChanged(const char* squadModel, const char* optionsModel)
{
    // An empty or missing squad model, or no options model, counts as unchanged.
    if (!squadModel || !squadModel[0] || !optionsModel)
        return false;
    return std::strcmp(squadModel, optionsModel) != 0;
}

// The tests run in order of precedence: the statistics screen hides only the plain prompt, never
// the locked or joining line.
const char* SpectatorText(bool locked, bool joinPending, bool statisticsShown)
{
    if (locked)
        return "Locked to spectator mode.";
    if (joinPending)
        return "Joining game, please wait.";
    if (statisticsShown)
        return nullptr;
    return "Spectating, press fire to join or press ESC for options.";
}

int NextTeam(const TeamChoice& choice)
{
    // There are teamCount + 1 places, with 0 meaning no team. For example, with two teams and
    // local team 2, the unbalanced choice is (2 + 1) % 3 = 0. A local team out of range is treated
    // as 0.
    const int order = choice.teamCount + 1;
    if (choice.teamCount < 1)
        return -1;
    const int local = choice.localTeam >= 0 && choice.localTeam < order ? choice.localTeam : 0;
    if (!choice.balanced)
        return (local + 1) % order;
    // Balanced: the next real team as small as the smallest; no team only when none is.
    for (int step = 1; step <= order; ++step) {
        // With balancing, step runs up to order, so the player's own team is tried last. For
        // example, with team 1 holding 3 squads and team 2 holding 2, and team 2 the fewest, a
        // player on team 1 gets team 2 if the mode accepts it.
        const int team = (local + step) % order;
        // Team 0 never passes this test, and with no squadsOf no team passes. Team 0 is reached
        // only through the fallback below, and only if it is accepted.
        const bool even = team != 0 && choice.squadsOf &&
                          choice.squadsOf(choice.context, team) == choice.squadsOf(choice.context, choice.fewestTeam);
        if (even && choice.accepts && choice.accepts(choice.context, team))
            return team;
    }
    return choice.accepts && choice.accepts(choice.context, 0) ? 0 : -1;
}

namespace {

// The clock of the respawn waits: the mode's when a mode runs, else the network's.
std::uint32_t WaitClock(const GameMode* mode)
{
    return mode ? mode->Now() : platform::net::GetTime();
}

// Lives are counted whenever the rules give any limit other than unlimited lives.
bool LivesCounted(const MissionMatch& match) { return match.Rules().lives != GameRules::UnlimitedLives; }

// The local squad leaves the game and its player watches from the map's start.
void BecomeSpectator(MissionRoster& roster, MissionSquads& squads, const GameMode* mode)
{
    squads.RemoveLocalSquad();
    // The stamp starts the respawn delay that TryLeaveSpectator waits out before a join.
    roster.spectatingSince = WaitClock(mode);
}

// The host learns that the local player's squads are gone (named by the controlled soldier), then
// they go here.
void LeaveSquad(MissionRoster& roster, MissionSquads& squads, const GameMode* mode, MissionNetwork* network)
{
    // The host is told only when a network exists and a character is under control. The local
    // removal happens in every case.
    if (network && roster.controlledCharacter)
        network->Session().Send(
            protocol::RemoveSquadsRecord{.character = std::uint16_t(roster.controlledCharacter->GetID())},
            protocol::Direction::Server());
    BecomeSpectator(roster, squads, mode);
}

bool SquadAlive(const MissionRoster& roster, const MissionSquads& squads)
{
    const Squad* squad = roster.localSquad;
    return squad && !squads.IsSquadDefeated(squad);
}

} // namespace

void ApplyForcedSpectator(MissionRoster& roster, MissionSquads& squads, const GameMode* mode, int slot, bool local)
{
    // A slot outside the table is not marked, so IsForcedSpectator reports false for it.
    if (slot >= 0 && slot < MissionRoster::PlayerSlots)
        roster.forcedSpectators[slot] = true;
    if (!local) {
        squads.RemovePlayerSquads(slot);
        return;
    }
    BecomeSpectator(roster, squads, mode);
    // With lives counted, this flag makes LeaveRule refuse every later join. TryLeaveSpectator
    // clears it when a join goes through.
    roster.spectatorForced = true;
    Application::Instance()->ShowMessageText(5000, "You have been forced to spectator mode for the rest of the game.");
}

bool IsForcedSpectator(const MissionRoster& roster, int slot)
{
    return slot >= 0 && slot < MissionRoster::PlayerSlots && roster.forcedSpectators[slot];
}

void RequestNextTeam(const MissionRoster& roster, const MissionMatch& match, MissionNetwork* network)
{
    const GameRules rules = match.Rules();
    TeamChoice choice;
    choice.localTeam = roster.localTeam;
    choice.teamCount = match.GetNumTeams();
    choice.balanced = rules.autobalanceTeams;
    choice.fewestTeam = match.GetFewestPlayersTeam();
    // The team counts are the roster's, the teams the mode accepts the match's.
    struct Parts {
        const MissionRoster& roster;
        const MissionMatch& match;
    } parts{roster, match};
    choice.context = &parts;
    choice.squadsOf = [](const void* context, int team) {
        return static_cast<const Parts*>(context)->roster.CountSquadsPerTeam(team);
    };
    choice.accepts = [](const void* context, int team) {
        return static_cast<const Parts*>(context)->match.CanSelectTeam(team);
    };
    const int team = NextTeam(choice);
    // No request goes out when no team qualifies or when there is no network or command link.
    if (team < 0 || !network || !network->Commands())
        return;
    LogToEngine("<Network/Client> Spectator asks for team %d", team);
    network->Session().Send(protocol::TeamChangeRecord{.team = std::uint8_t(team), .character = 0xFFFF},
                            protocol::Direction::Server());
}

} // namespace spectators

bool MissionState::EnterSpectatorMode()
{
    using namespace spectators;
    const EnterVerdict verdict = EnterRule(session.IsNetworkGame(), roster.spectating,
                                           roster.controlledCharacter != nullptr, SquadAlive(roster, squads));
    // A refusal shows its message and then falls into the false return below, along with NotNow.
    if (verdict == EnterVerdict::Refused)
        Application::Instance()->ShowMessageText(3000, "Your entire squad must be dead before you can spectate");
    if (verdict != EnterVerdict::Enter)
        return false;
    Application::Instance()->ShowMessageText(5000, "Entering spectator mode");
    LeaveSquad(roster, squads, gameMode.get(), links.network);
    return true;
}

bool MissionState::TryLeaveSpectator()
{
    using namespace spectators;
    LeaveState state;
    state.connected = session.IsNetworkGame();
    state.spectating = roster.spectating;
    state.hasPlayer = roster.controlledCharacter != nullptr;
    const std::uint32_t delay = GetCharacterServerSettings().respawnDelay;
    // The signed difference survives clock wraparound. For example, with spectatingSince 10000 and
    // a delay of 5000, a clock of 14000 gives -1000 (still waiting) and 15000 gives 0 (the wait is
    // over).
    state.waitOver = std::int32_t(WaitClock(gameMode.get()) - (roster.spectatingSince + delay)) >= 0;
    state.gameRuns = CanSave();
    state.livesCounted = LivesCounted(match);
    state.forced = roster.spectatorForced;
    state.gameClock = match.GameClock();
    switch (LeaveRule(state)) {
    case LeaveVerdict::NotNow: return false;
    case LeaveVerdict::Refused:
        Application::Instance()->ShowMessageText(
            3000, "You can't leave spectator mode after one minute has elapsed when lives are counted.");
        return false;
    case LeaveVerdict::Join: break;
    }
    // No longer watching, the player's client asks the host for a squad (PeriodicSends) and
    // shows "Joining game" until it comes.
    roster.spectating = false;
    roster.spectatorForced = false;
    // Only a real team, from 1 to MostTeams, is copied into the setup; team 0 leaves the setup's
    // team as it was.
    if (roster.localTeam >= 1 && roster.localTeam <= GameRules::MostTeams)
        roster.localSetup.team = roster.localTeam;
    LogToEngine("<Network/Client> Leaving spectator mode: asking for a squad");
    return true;
}

bool MissionState::ReenterWithNewModel()
{
    using namespace spectators;
    const Character* controlled = roster.controlledCharacter;
    const Options* options = Options::Instance();
    const char* model = options ? options->GetModelName() : nullptr;
    // A change is reported only when a local squad exists, so the Reenter path below may read
    // localSquad.
    const bool changed = roster.localSquad && HasPlayerSetupChanged(roster.localSquad->setup.text, model);
    switch (ReenterRule(session.IsNetworkGame(), controlled && controlled->health <= 0, changed, LivesCounted(match))) {
    case ReenterVerdict::None: return false;
    case ReenterVerdict::LivesCounted:
        Application::Instance()->ShowMessageText(5000, "Lives are counted, cannot change current model.");
        // The true return marks the click as used, and the ordinary respawn request goes out in
        // place of the new model.
        squads.RequestRespawn();
        return true;
    case ReenterVerdict::Reenter: break;
    }
    Application::Instance()->ShowMessageText(5000, "Reentering game with new models");
    roster.localSetup = roster.localSquad->setup;
    // The old setup is kept and only the model text is replaced; a model name too long for the
    // buffer is cut short.
    std::snprintf(roster.localSetup.text, sizeof roster.localSetup.text, "%s", model);
    LeaveSquad(roster, squads, gameMode.get(), links.network);
    // Not a spectator: the client asks for the new squad at once, in the new model.
    roster.spectating = false;
    return true;
}
