#pragma once

// Small stand-ins for what the handlers reach of the running mission: each keeps what a handler
// asked of it and answers what the test set, so a handler test needs no program, level or mission.
// The session, roster, chat audience, save state and HUD they hand out are the real small records.

#include "app/framework/NetworkRole.h"
#include "engine/core/Vector.h"
#include "mission/drawing/MissionHud.h"
#include "mission/input/ChatAudience.h"
#include "mission/rules/MissionRoster.h"
#include "mission/save/NetworkSaves.h"
#include "mission/session/MissionResult.h"
#include "mission/session/MissionSession.h"
#include "mission/session/SessionAccess.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace fakesession {

// The match and the level's life beside it, in one: a handler's test sets both at once.
class FakeMatch final : public SessionMatch, public SessionLife {
public:
    // Role() reads this record, so a test sets the handler's role through session.SetRole rather
    // than through a field of the fake.
    MissionSession session;
    MatchStart start;
    bool levelLoaded = true;
    bool levelPresent = true;
    bool levelRunning = true;
    bool currentScreen = false;
    bool paused = false;
    float gameClock = 0.0f;
    // What SessionNow returns; nothing advances it, so a test moves it by hand between calls to
    // simulate time passing.
    std::uint32_t now = 0;
    bool intermission = false;
    bool begunLevelRuns = true; // a level BeginLevel loads runs at once
    // Starts as Running; SetMissionResult overwrites it and GetMissionResult reads the new code
    // back.
    int missionResult = MissionResult::Running;
    GameMode* mode = nullptr;
    MissionNetwork* network = nullptr;

    // What the handlers asked for, in order.
    std::vector<std::uint32_t> countdownEnds;
    // One entry per ToggleReady call in call order, with repeats kept, so toggling slot 2 twice
    // leaves {2, 2}.
    std::vector<int> readyToggles;
    std::vector<std::string> mapChanges;
    int mapCycles = 0;
    int shown = 0;
    int levelsBegun = 0;
    int levelsUnloaded = 0;
    int settingsApplied = 0;
    int sessionsLeft = 0;

    MissionSession& Session() override { return session; }
    NetworkRole Role() const override { return session.Role(); }
    bool IsLevelLoaded() const override { return levelLoaded; }
    bool IsLevelPresent() const override { return levelPresent; }
    bool IsLevelRunning() const override { return levelRunning; }
    bool IsCurrentScreen() const override { return currentScreen; }
    void ShowMission() override
    {
        ++shown;
        currentScreen = true;
    }
    bool IsPaused() const override { return paused; }
    void SetPaused(bool value) override { paused = value; }
    float GameClock() const override { return gameClock; }
    void SetGameClock(float seconds) override { gameClock = seconds; }
    std::uint32_t SessionNow() const override { return now; }
    void SetStartCountdown(std::uint32_t end) override { countdownEnds.push_back(end); }
    MatchStart& Start() override { return start; }
    void OnMapCycle() override { ++mapCycles; }
    bool IsIntermission() const override { return intermission; }
    void ToggleReady(int slot) override { readyToggles.push_back(slot); }
    // A null path is stored as an empty string, so a handler passing null still leaves one entry
    // per call.
    void ClientChangeMap(const char* path) override { mapChanges.emplace_back(path ? path : ""); }
    void BeginLevel() override
    {
        ++levelsBegun;
        // All three flags take begunLevelRuns, so setting it false makes a begun level stay
        // absent: after one call levelsBegun is 1 and IsLevelLoaded is false.
        levelPresent = levelLoaded = levelRunning = begunLevelRuns;
    }
    void UnloadLevel() override
    {
        ++levelsUnloaded;
        // Clears the three level flags but leaves currentScreen as it was.
        levelPresent = levelLoaded = levelRunning = false;
    }
    int GetMissionResult() const override { return missionResult; }
    void SetMissionResult(int code) override { missionResult = code; }
    GameMode* Mode() const override { return mode; }
    MissionNetwork* GetNetwork() const override { return network; }
    void ApplyServerSettings() override { ++settingsApplied; }
    void LeaveEndedSession() override { ++sessionsLeft; }
};

class FakeRoster final : public SessionRoster {
public:
    // One SetTeam call with its four arguments; the defaulted equality lets a test compare
    // teamsSet with an expected vector in one assertion.
    struct TeamSet {
        int team;
        Squad* squad;
        bool alsoLocal;
        int slot;
        bool operator==(const TeamSet&) const = default;
    };
    struct Reassigned {
        int oldSlot, newSlot, member;
        bool makeLocal;
        bool operator==(const Reassigned&) const = default;
    };
    struct Scored {
        const char* what;
        int slot, team;
        // Compares the label's text rather than its pointer, so an expected entry written in the
        // test matches the literal the fake stored.
        bool operator==(const Scored& other) const
        {
            return std::string(what) == other.what && slot == other.slot && team == other.team;
        }
    };

    MissionRoster roster;
    // The teams a player may choose; the fake takes every team 0 to 8 unless told otherwise.
    std::vector<int> refusedTeams;
    int chosenTeam = 1;
    bool squadDefeated = false;
    bool respawnWaitOver = false;
    bool respawnAnswer = true;
    bool flagAnswer = true;

    std::vector<TeamSet> teamsSet;
    std::vector<Reassigned> reassigned;
    std::vector<int> squadsRemoved;
    std::vector<Squad*> squadsRespawned;
    std::vector<Character*> charactersRespawned;
    std::vector<int> forcedSpectators;
    std::vector<Scored> scores;

    MissionRoster& Roster() override { return roster; }
    // Always null, so a handler looking up a character's squad in these tests never finds one.
    Squad* FindSquadOf(const Character*) const override { return nullptr; }
    bool CanSelectTeam(int team) const override
    {
        // Teams outside 0 to 8 are refused before refusedTeams is searched: 9 is refused, and 3 is
        // taken unless it is listed.
        if (team < 0 || team > 8)
            return false;
        for (int refused : refusedTeams)
            if (refused == team)
                return false;
        return true;
    }
    int ChooseTeam() const override { return chosenTeam; }
    void SetTeam(int team, Squad* squad, bool alsoLocal, int slot) override
    {
        teamsSet.push_back({team, squad, alsoLocal, slot});
    }
    // Always null: this fake never creates a remote squad, and the call is not recorded.
    Squad* AddRemoteSquad(bool, const SquadSetup&, int, const std::uint16_t*, int) override { return nullptr; }
    void RemovePlayerSquads(int slot) override { squadsRemoved.push_back(slot); }
    void ReassignPlayerSlot(int oldSlot, int newSlot, int memberIndex, bool makeLocal) override
    {
        reassigned.push_back({oldSlot, newSlot, memberIndex, makeLocal});
    }
    bool IsSquadDefeated(const Squad*) const override { return squadDefeated; }
    bool IsRespawnWaitOver(const Squad*) const override { return respawnWaitOver; }
    void RespawnSquad(Squad* squad) override { squadsRespawned.push_back(squad); }
    bool RespawnCharacter(Character* character, bool, bool) override
    {
        charactersRespawned.push_back(character);
        return respawnAnswer;
    }
    void EquipFromSetup(Player*, const SquadSetup&, int) override {}
    bool PickUpFlag(CarriedItem*, Character*, bool) override { return flagAnswer; }
    // Reads the same list ApplyForcedSpectator appends to, so a slot forced once reports true from
    // then on; the bool argument is ignored.
    bool IsForcedSpectator(int slot) const override
    {
        for (int forced : forcedSpectators)
            if (forced == slot)
                return true;
        return false;
    }
    void ApplyForcedSpectator(int slot, bool) override { forcedSpectators.push_back(slot); }
    // Every scoring call is logged as one Scored entry with a fixed label; calls that take no team
    // record team 0.
    void ResetPlayerScore(int slot) override { scores.push_back({"reset", slot, 0}); }
    void AddKill(int slot, int team) override { scores.push_back({"kill", slot, team}); }
    void AddScore(int slot, int team) override { scores.push_back({"score", slot, team}); }
    void AddDeath(int slot) override { scores.push_back({"death", slot, 0}); }
    void PenalizeScore(int slot) override { scores.push_back({"penalty", slot, 0}); }
    void DecrementScore(int slot) override { scores.push_back({"decrement", slot, 0}); }
    int AddPointsPerOpponent(int slot, int team) override
    {
        scores.push_back({"per opponent", slot, team});
        // The opponent count is always reported as 0, whatever the roster holds.
        return 0;
    }
};

// Keeps every call in order, one line each ("start 2 0 60000 255", "cast 1 0 1", "cancel 0",
// "kick 3 passed", "ban 3 failed").
class FakeVotes final : public SessionVotes {
public:
    // What the fake answers: a start or a vote is taken unless told otherwise.
    bool accept = true;
    // VoteTarget answers -1 for any type not in this map.
    std::map<int, int> targets; // type -> target

    std::vector<std::string> calls;

    bool StartVote(int target, int type, std::uint32_t duration, int teamFilter) override
    {
        calls.push_back("start " + std::to_string(target) + " " + std::to_string(type) + " " +
                        std::to_string(duration) + " " + std::to_string(teamFilter));
        // The start is logged before accept is returned, so a refused start still appears in
        // calls.
        return accept;
    }
    bool CastVote(int slot, int type, int vote) override
    {
        calls.push_back("cast " + std::to_string(slot) + " " + std::to_string(type) + " " + std::to_string(vote));
        return accept;
    }
    void CancelVote(int type) override { calls.push_back("cancel " + std::to_string(type)); }
    int VoteTarget(int type) const override
    {
        const auto found = targets.find(type);
        return found == targets.end() ? -1 : found->second;
    }
    void KickVoteResult(int slot, bool passed) override
    {
        calls.push_back("kick " + std::to_string(slot) + (passed ? " passed" : " failed"));
    }
    void KickBanVoteResult(int slot, bool passed) override
    {
        calls.push_back("ban " + std::to_string(slot) + (passed ? " passed" : " failed"));
    }
};

class FakeSaves final : public SessionSaves {
public:
    NetworkSaveState state;
    // Returned on every SaveToMemory call; savedKinds keeps the kind each call asked for.
    std::vector<std::uint8_t> saved; // what SaveToMemory answers
    bool loadAnswer = true;
    bool autoSaveAnswer = true;

    std::vector<int> savedKinds;
    std::vector<std::vector<std::uint8_t>> loaded;
    std::vector<bool> autoSavesLoaded; // the reload flag of each
    int autoSaveWaits = 0;
    std::vector<std::string> left;
    std::vector<std::uint32_t> leftShownMs; // how long each leaving text shows
    // Mutable because LogSquads is const and still has to record each prefix.
    mutable std::vector<std::string> squadsLogged;

    NetworkSaveState& SaveState() override { return state; }
    std::vector<std::uint8_t> SaveToMemory(int stateKind) override
    {
        savedKinds.push_back(stateKind);
        return saved;
    }
    bool LoadRunningGame(std::vector<std::uint8_t>& bytes) override
    {
        // Keeps its own copy of the bytes, so the test can check them after the handler's buffer
        // is gone.
        loaded.push_back(bytes);
        return loadAnswer;
    }
    void LoadMultiplayerAutoSave(bool reload) override { autoSavesLoaded.push_back(reload); }
    bool WaitForAutoSave() override
    {
        ++autoSaveWaits;
        // Counts every wait and answers autoSaveAnswer, so a test can make the auto save fail.
        return autoSaveAnswer;
    }
    void LeaveNetworkGame(const char* text, std::uint32_t shownMs) override
    {
        // A null text is stored as an empty string, with its display time at the same index in
        // leftShownMs.
        left.emplace_back(text ? text : "");
        leftShownMs.push_back(shownMs);
    }
    void LogSquads(const char* prefix) const override { squadsLogged.emplace_back(prefix); }
};

class FakeChat final : public SessionChat {
public:
    ChatAudience audience;
    int localTeam = 0;
    // Number of PlayChatBeep calls.
    int beeps = 0;

    ChatAudience& Audience() override { return audience; }
    int LocalTeam() const override { return localTeam; }
    void PlayChatBeep() override { ++beeps; }
};

class FakeLevel final : public SessionLevel {
public:
    Camera* camera = nullptr;
    MissionVehicles* vehicles = nullptr;
    MissionHud hud;
    std::map<std::string, const ItemDefinition*> items;
    bool hasStart = false;
    Vector3 start;

    Camera* LevelCamera() const override { return camera; }
    MissionVehicles* Vehicles() const override { return vehicles; }
    const MissionHud& Hud() const override { return hud; }
    const ItemDefinition* FindItemDefinition(const char* name) const override
    {
        // A null name is looked up as an empty string; a name missing from items gives null.
        const auto found = items.find(name ? name : "");
        return found == items.end() ? nullptr : found->second;
    }
    bool FindStartPoint(Vector3& position) override
    {
        // The out parameter is written only when hasStart is set; otherwise the caller's value
        // stays as it was and false is returned.
        if (hasStart)
            position = start;
        return hasStart;
    }
};

// The six together, handed to a registration as the mission would hand itself.
struct FakeSession {
    FakeMatch match;
    FakeRoster roster;
    FakeVotes votes;
    FakeSaves saves;
    FakeChat chat;
    FakeLevel level;

    // The match goes in twice, first and last, once for each of the two interfaces it implements,
    // so level state and match state set on it agree.
    SessionAccess Access() { return {match, roster, votes, saves, chat, level, match}; }
};

} // namespace fakesession
