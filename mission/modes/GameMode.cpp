/*
 * Holds the rules shared by every mode over the host, the roster and the level: the mode's clock,
 * forced-cycle timing, the checks for which sides still stand, the end result, the limits, and the
 * HUD's texts. Make picks the subclass. Update schedules or drops a forced cycle, which
 * IsMapCycleDue and StatusText then read. TimerMessages reads the local squad's respawn times
 * through LocalRespawnTime.
 */
#include "mission/modes/GameMode.h"

#include "characters/body/Character.h"
#include "characters/player/Player.h"
#include "engine/core/q3DError.h"
#include "mission/loading/MissionLevel.h"
#include "mission/modes/CaptureFlagGameMode.h"
#include "mission/modes/CooperativeGameMode.h"
#include "mission/modes/DeathmatchGameMode.h"
#include "mission/rules/MissionRoster.h"

#include <cstdio>

namespace {

// The score slots that DecideResult scans.
constexpr int PlayerSlots = 32;

std::string Format(const char* format, int value)
{
    char text[128];
    // Output longer than 127 characters is cut short.
    std::snprintf(text, sizeof text, format, value);
    return text;
}

} // namespace

GameMode::GameMode(const GameModeParts& parts, int gameType)
    : host(parts.host), roster(parts.roster), level(parts.level), gameType(gameType)
{
    // The clock is still empty here, so the first times come from the host's network time.
    ResetTimers();
}

GameMode::~GameMode() = default;

std::unique_ptr<GameMode> GameMode::Make(const GameModeParts& parts, int gameType)
{
    switch (gameType) {
    // A deathmatch game type becomes capture the flag on any map with a flag spawn that has an
    // object.
    case DeathmatchType:
        // A map with flag spawns plays for the flags; any other for the kills.
        if (CaptureFlagGameMode::MapHasFlagSpawns())
            return std::make_unique<CaptureFlagGameMode>(parts);
        return std::make_unique<DeathmatchGameMode>(parts);
    case CooperativeType:
        return std::make_unique<CooperativeGameMode>(parts);
    default:
        throw q3DError("Unknown game mode in MissionState::LoadLevel");
    }
}

std::uint32_t GameMode::Now() const
{
    // The clock, when one is set, replaces the network time.
    return clock ? clock() : host.NetworkTime();
}

GameRules GameMode::Rules() const { return host.MatchRules(); }

int GameMode::ResetTimers()
{
    startTime = lastUpdateTime = Now();
    forcedCycleTime = 0.0f;
    counter = 0;
    return 0;
}

void GameMode::Update()
{
    // Zero means no cycle is due. The time is set once, when the condition starts to hold, and
    // kept while it holds: with the condition first true at match clock 100, the cycle is due once
    // the clock passes 120.
    if (!ForcedCycleCondition())
        forcedCycleTime = 0.0f;
    else if (forcedCycleTime == 0.0f)
        forcedCycleTime = host.MatchClock() + ForcedCycleDelay;
    lastUpdateTime = Now();
}

bool GameMode::IsMapCycleDue() const { return forcedCycleTime > 0.0f && host.MatchClock() > forcedCycleTime; }

bool GameMode::NetworkTest(bool withTwoPlayers) const
{
    const GameRules rules = Rules();
    // Unlimited lives never pass. A remote client always passes. A host passes, given two or more
    // connected players when asked. Any other role fails.
    if (rules.lives == GameRules::UnlimitedLives)
        return false;
    const NetworkRole role = host.Role();
    if (IsRemoteClient(role))
        return true;
    if (!IsHost(role))
        return false;
    if (!withTwoPlayers)
        return true;
    // Spectators count: a host whose only other player watches still forces the cycle.
    return host.ConnectedPlayers() >= 2;
}

bool GameMode::IsOnlyOneTeamAlive() const
{
    // Indexed by team number, 1 to MostTeams; slot 0 stays unused.
    bool teamStanding[GameRules::MostTeams + 1] = {};
    int sides = 0;
    for (const std::unique_ptr<Squad>& squad : roster.squads) {
        if (!squad)
            continue;
        bool standing = false;
        for (int i = 0; i < squad->GetMemberCount() && !standing; ++i) {
            const Player* member = squad->GetMember(i);
            // A squad stands as soon as one member has health or is about to respawn.
            standing = member->health > 0 || member->IsAboutToRespawn();
        }
        if (!standing)
            continue;
        // Every squad without a team is a side of its own; a team counts once.
        if (squad->team == 0)
            ++sides;
        else if (squad->team <= GameRules::MostTeams && !teamStanding[squad->team]) {
            teamStanding[squad->team] = true;
            ++sides;
        }
    }
    // No side standing gives false too.
    return sides == 1;
}

bool GameMode::AreAllPlayersDead() const
{
    if (!NetworkTest(true) || !IsOnlyOneTeamAlive())
        return false;
    for (const std::unique_ptr<Squad>& squad : roster.squads)
        for (int i = 0; squad && i < squad->GetMemberCount(); ++i) {
            const Player* member = squad->GetMember(i);
            if (member->health > 0 || member->IsAboutToRespawn())
                return false;
        }
    return true;
}

bool GameMode::AreAllEnemiesDead() const
{
    // Only characters of the enemy kind count; with none, all are dead.
    for (const Character* character : level.characters)
        if (character && character->kind == Character::EnemyKind && character->health > 0)
            return false;
    return true;
}

bool GameMode::ShouldForceMapCycle() const
{
    if (!NetworkTest(true))
        return false;
    // With squads, exactly one side must stand; an empty roster passes. The cycle is forced only
    // once the opening 60 seconds of match clock are past and the host can save.
    if (!roster.squads.empty() && !IsOnlyOneTeamAlive())
        return false;
    return host.CanSave() && host.MatchClock() > OpeningSeconds;
}

int GameMode::FewestPlayersTeam(const MissionRoster& roster, int teams)
{
    if (teams <= 0)
        return 0;
    int fewest = 1;
    // The strict comparison keeps the lowest team number on ties.
    for (int team = 2; team <= teams; ++team)
        if (roster.CountSquadsPerTeam(team) < roster.CountSquadsPerTeam(fewest))
            fewest = team;
    return fewest;
}

int GameMode::DecideResult() const
{
    const NetworkRole role = host.Role();
    // Team scores compete only in a network game with teams. A slot score must beat the best team
    // score strictly to make a player lead.
    int best = -30000;
    int bestTeam = 0;
    if (IsNetworkGame(role) && Rules().teamCount > 0)
        for (int team = 1; team <= GameRules::MostTeams; ++team)
            if (roster.GetTeamScore(team) > best) {
                best = roster.GetTeamScore(team);
                bestTeam = team;
            }
    bool playerLeads = false;
    for (int slot = 0; slot < PlayerSlots; ++slot)
        if (roster.GetScore(slot) > best) {
            best = roster.GetScore(slot);
            playerLeads = true;
        }
    if (!playerLeads)
        return bestTeam != 0 && roster.localTeam == bestTeam ? MissionResult::Won : MissionResult::Lost;
    // A local score equal to the top one wins, ties included.
    return host.LocalScore() == best ? MissionResult::Won : MissionResult::Lost;
}

bool GameMode::IsLimitReached() const
{
    const GameRules rules = Rules();
    const float timeLimit = float(host.TimeLimitSeconds());
    // A time limit of zero or less and a score limit below 1 mean no limit.
    const bool timeUp = timeLimit > 0.0f && host.MatchClock() > timeLimit;
    const int scoreLimit = host.ScoreLimit();
    const bool scoreMet = scoreLimit >= 1 && roster.GetTopScore(host.TeamCount()) >= scoreLimit;
    // Both limits must be met only in a network game whose rules ask for both.
    if (rules.bothLimits && IsNetworkGame(host.Role()))
        return timeUp && scoreMet;
    return timeUp || scoreMet;
}

std::string GameMode::StatusText() const
{
    if (!host.CanSave())
        return "";
    const float clockNow = host.MatchClock();
    if (forcedCycleTime > 0.0f)
        return Format("No remaining resistance.  Forcing a map cycle in %i seconds.", int(forcedCycleTime - clockNow));
    // The spectator countdown shows only in the opening 60 seconds, when lives are counted, no
    // character is controlled and none has spawned yet.
    if (clockNow < OpeningSeconds && NetworkTest(false) && !roster.controlledCharacter && !roster.firstSpawned) {
        char text[128];
        std::snprintf(text, sizeof text, "%.0f remaining seconds to leave spectator mode.", OpeningSeconds - clockNow);
        return text;
    }
    return "";
}

bool GameMode::LocalRespawnTime(std::uint32_t& due, bool& automatic) const
{
    const Squad* squad = roster.localSquad;
    if (!squad || !host.IsSquadDefeated(squad))
        return false;
    // The whole squad is down: it comes back when the last of its members with a life left may.
    // The host brings back on its own every one whose time has come, but for a soldier dead in a
    // vehicle, who waits for the player to ask once the vehicle lets him go.
    bool set = false;
    // Starts from CanRespawn; any riding member among those about to respawn turns it off.
    automatic = CanRespawn();
    for (int i = 0; i < squad->GetMemberCount(); ++i) {
        const Player* member = squad->GetMember(i);
        if (!member->IsAboutToRespawn())
            continue;
        const auto time = std::uint32_t(member->GetRespawnTime());
        // Compared by a signed difference so that clock wrap is handled: with due at 0xFFFFFF00
        // and time 0x100, the difference is positive and the later time wins.
        if (!set || std::int32_t(time - due) > 0)
            due = time;
        set = true;
        automatic = automatic && !member->IsRiding();
    }
    return set;
}

std::vector<std::string> GameMode::TimerMessages() const
{
    std::vector<std::string> messages;
    std::uint32_t respawnDue = 0;
    bool automatic = false;
    const std::uint32_t now = Now();
    if (host.IsStartCountdownRunning()) {
        messages.push_back(Format("Starting in %i seconds", int(host.StartCountdownLeft(now) / 1000)));
    } else if (LocalRespawnTime(respawnDue, automatic) && std::int32_t(respawnDue - now) > 0) {
        // Truncated: 2999 ms shows as 2 seconds.
        const int seconds = int((respawnDue - now) / 1000);
        messages.push_back(automatic ? Format("Automatically respawning in %i seconds.", seconds)
                                     : Format("Able to spawn in %i seconds.", seconds));
    }
    const float timeLimit = float(host.TimeLimitSeconds());
    if (timeLimit > 0.0f && host.MatchClock() > timeLimit)
        messages.push_back("Time limit met");
    // A limit of 0 shows nothing. Above the limit it shows "met". Within 3 points it shows what is
    // left: limit 50 and top 48 give 2 points remaining.
    if (const int limit = host.ScoreLimit(); limit != 0) {
        const int top = roster.GetTopScore(host.TeamCount());
        if (top > limit)
            messages.push_back("Score limit met");
        else if (top > limit - 3)
            messages.push_back(Format("Approaching score limit: %i points remaining", limit - top));
    }
    return messages;
}

std::vector<std::string> GameMode::TimerTexts() const
{
    if (host.IsMapChanging())
        return {};
    return TimerMessages();
}

std::vector<std::string> GameMode::HudTexts() const
{
    std::vector<std::string> texts;
    if (std::string status = StatusText(); !status.empty())
        texts.push_back(std::move(status));
    for (std::string& message : TimerTexts())
        texts.push_back(std::move(message));
    return texts;
}

std::string GameMode::ClockText(int hour, int minute)
{
    static const struct {
        int hour, minute;
        const char* text;
    } remarks[] = {{8, 30, "Breakfast time!  Take a break and have some cereal."},
                   {13, 0, "Lunch time!  Rest your eyes and eat a sandwich."},
                   {19, 0, "Dinner time!  Don't forget to eat :)"},
                   {0, 0, "The witching hour."},
                   {1, 0, "Do your parents know you are still awake?"},
                   {2, 0, "Pulling an all nighter?"},
                   {3, 0, "You must love this game."},
                   {4, 0, "It's 4:00 AM.  Give it a rest."},
                   {5, 0, "Look outside.  Daylight!"},
                   {6, 0, "It's 6:00 AM!  Time to go to work."},
                   {7, 0, "You're going to be late for work."}};
    for (const auto& remark : remarks)
        if (remark.hour == hour && remark.minute == minute)
            return remark.text;
    // Hour 0 shows as 12 AM and hour 13 as 1 PM.
    const int shown = hour % 12 == 0 ? 12 : hour % 12;
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d%s", shown, minute, hour >= 12 ? " PM" : " AM");
    return text;
}

std::string GameMode::TimeLeftText(float secondsLeft)
{
    if (secondsLeft <= 0.0f)
        return "Time Expired";
    // Truncated to whole seconds: 125.7 shows as " 2:05".
    const int whole = int(secondsLeft);
    char text[32];
    std::snprintf(text, sizeof text, "%2d:%02d", whole / 60, whole % 60);
    return text;
}

bool IsFlagGameWithLocalPlayer(const GameMode* mode, const Character* controlled)
{
    return mode && !mode->Flags().empty() && controlled;
}
