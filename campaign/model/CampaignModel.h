#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "campaign/events/RandomEvents.h"
#include "campaign/model/CampaignRandom.h"
#include "campaign/model/CampaignScore.h"
#include "campaign/roster/SoldierFile.h"
#include "campaign/roster/SoldierRecord.h"
#include "campaign/route/CampaignPlan.h"
#include "engine/serial/SaveStream.h"

// The campaign's model, apart from every screen: the roster of 33 soldier records, the default
// loadout, model and random names, terrain types, the current campaign's plan, the random
// events, the campaign clock and weather, the squad on the planning map, the score counters and
// bonus flags, and the saved block. The campaign screen, the running level and the saved games
// all reach the campaign through it.
class CampaignModel {
public:
    static constexpr int RosterSize = 33;
    static constexpr int SquadSize = 4;
    static constexpr int MaxModels = 128;
    static constexpr int TerrainTypeCount = 256;
    static constexpr int TerrainNameSize = 15;
    static constexpr int RouteCounterCount = 4;
    static constexpr int DefaultAirstrikes = 3;

    enum TravelMode { Sleeping = 0, Fast = 1, Normal = 2, Slow = 3, Resting = 4, Stopped = 5 };
    enum MissionKind { ObjectiveMission = 0, BattleMap = 1, LZMap = 2, FlareCallLanding = 3 };
    enum PromptKind { NoPromptKind = 0, AtLZPrompt = 1, AtObjectivePrompt = 2, FlareCallPrompt = 4, RestPrompt = 5, NoPrompt = 6 };
    // The four route counters.
    enum RouteCounter { RouteShown = 0, EventsTookPlace, EncountersAvoided, EncountersEvaded };
    enum BonusFlag { NoSquadKilled = 0, PlayerNotDamaged, NoSquadDamaged };

    // The screen's state that the saved block carries with the model's.
    struct ScreenState {
        std::int32_t routeDisplay[2] = {};
        std::uint8_t routeDisplayByte = 0;
        std::int32_t travelMode = Stopped;
        std::int32_t screenInt = 0;
        std::int32_t shownTab = 0;
        std::int32_t squadSubView = 0;
        std::int32_t selectedPlace = -1;
        std::int32_t selectedSlot = 0;
        std::int32_t screenInt2 = 0;
        std::uint8_t screenByte = 0;
        // The prompt shown over the map (not saved): its kind, picture path and the pending
        // mission file.
        int promptKind = NoPrompt;
        bool promptShown = false;
        std::string promptImage;
        // What happened, in words, shown with the picture (the picture alone may not say).
        std::string promptText;
        std::string pendingMission;
        bool returnedToDuty = false;
        bool failedAtObjective = false;
    };

    // What one step of campaign time did, for the screen to show.
    struct TimeStep {
        float minutes = 0.0f;
        bool restPrompt = false;   // the rest-overnight question came up
        bool wokeUp = false;
        bool weatherChanged = false;
        int eventType = 0;         // a random event that took place (0 none)
        int eventIndex = -1;       // its entry in the random-event table
        bool evaded = false;       // an enemy contact evaded through infiltration
        bool arrived = false;      // a route point was reached
        int arrivedEvent = -1;     // the waypoint event standing there, or -1
    };

    explicit CampaignModel(CampaignRandom random = SharedCampaignRandom());

    void SetRandom(CampaignRandom source) { random = std::move(source); }
    const CampaignRandom& GetRandom() const { return random; }
    // The difficulty option (0 Easy, 1 Medium, 2 Hard) that the score multiplier uses.
    void SetDifficulty(int value) { difficulty = value; }
    int GetDifficulty() const { return difficulty; }

    // --- the files read at construction ---
    // "GameData/Items/defloadout.txt", the soldier models, "GameData/Campaign/RandomNames.txt"
    // and "Maps/BattleMaps/TerrainTypes.txt"; q3DError as the files' messages say.
    void LoadConstructionFiles();
    void ParseDefaultLoadout(std::string_view text);
    void SetModelNames(std::vector<std::string> names);
    void ParseRandomNames(std::string_view text);
    // Pairs of lines: a number 0 to 255, then its name; q3DError on a number without name or out
    // of range.
    void ParseTerrainTypes(std::string_view text);
    const char* GetDefaultLoadout(int slot) const;
    // The name of a terrain type, or null when it has none.
    const char* GetTerrainTypeName(int type) const;

    // --- the roster ---
    SoldierRecord& GetSoldier(int i);
    const SoldierRecord& GetSoldier(int i) const;
    void ClearRoster();
    // Reads "GameData/Campaign/Soldier%02i.txt" 1 to 29 into places 0 to 28 (each failure shown
    // through showError and replaced by a recruit), clears 29 to 32 and restarts the mission.
    void LoadRoster(const SoldierFileContext& context, const std::function<void(const char*)>& showError);
    // One soldier file into place i; on a fault the message goes to showError and the place
    // gets a random recruit. True when the file was read.
    bool ReadSoldierFile(const char* path, int i, const SoldierFileContext& context,
                         const std::function<void(const char*)>& showError);
    void GenerateRecruit(int i);
    int GetModelCount() const { return int(modelNames.size()); }
    const char* GetModelName(int i) const;
    int FindModel(const char* name) const; // 0 when not found
    int FindModelExact(const char* name) const; // -1 when not found
    const char* GetRandomName() const;

    // Squad member n: the n-th used record among places 0 to 3; when there is none, the last
    // empty place passed, else place 32.
    int GetSquadMemberIndex(int n) const;
    float GetSquadSkill(int n, int skill, bool withMorale) const;
    bool HasSkillMastery(int n, int medal) const;
    static bool IsMedalMastered(const SoldierRecord& record, int medal);
    static int GetBestSkill(const SoldierRecord& record, bool skipMastered);
    const SoldierRecord* FindBestSoldier() const;
    bool IsSoldierInRoster(int i) const;
    bool IsRecordUsed(int i) const;
    int CountSoldiers(bool all, bool filterLocal, bool onlyLocal) const;
    int FindSoldier(int n, bool all, bool filterLocal, bool onlyLocal, bool* inFieldOut) const;
    int CountAvailableSquad() const;
    bool HasAvailableSquad() const { return CountAvailableSquad() > 0; }
    bool HasAvailableReserves() const;
    bool HasSquadLosses() const;
    bool IsSquadFit() const;
    void AddMorale(int n, float delta);
    void SetAllMoraleFull();
    // Injured and training soldiers back to ready; true when any was.
    bool ReturnSoldiersToDuty();
    void SetSoldierHealth(int i, int health);
    // Health 100, full ammunition and, for available records, a first-aid kit in every empty slot
    // from 3 on (firstAidName, when not empty).
    void RefillSquad(bool all, const char* firstAidName);
    // An item a soldier brings back from the field: its name, its definition's kind and, for a
    // weapon, its two ammunition counts (cartridges and magazines; -1 full).
    struct ItemBrought {
        std::string name;
        int kind = -1;
        int ammoFirst = -1;
        int ammoSecond = -1;
    };
    // After a mission: the items record i carried back go into its slots, slot 0 keeping the
    // knife. An item keeps the slot it had before the mission when it had one, else takes the first
    // free slot its kind fits; what finds no slot is left behind, and a slot left over is emptied.
    void StoreItemsBrought(int i, const std::vector<ItemBrought>& items);
    // Puts a record into a roster place (slot -1: the selected place, or 0). An empty record
    // dismisses the soldier of that place instead: the place is swapped with the first place from
    // 4 on that is empty, killed or missing (when there is one). Returns the place used.
    int PlaceSoldier(const SoldierRecord& record, int slot);
    // The weight of a squad member's equipment: 0.5 plus the weights of slots 1 to 5.
    float GetEquipmentWeight(int place, const std::function<float(const char* item)>& weightOf) const;
    // The tooltip of a record; slot >= 0 adds the equipment weight given.
    std::string DescribeSoldier(const SoldierRecord& record, int slot, bool withRank, bool withStatus,
                                float equipmentWeight = 0.0f) const;

    // --- the campaign's state ---
    bool IsActive() const { return clock > 0.0f; }
    float GetClock() const { return clock; }
    void SetClock(float minutes) { clock = minutes; }
    // Start time + clock: the time of day shown and used everywhere.
    float GetTimeOfDayMinutes() const { return plan.GetMissionStartTime() + clock; }
    int GetCampaignHour() const;
    bool IsRaining() const { return raining; }
    void SetRaining(bool value) { raining = value; }
    float GetWeatherCountdown() const { return weatherCountdown; }
    float GetSquadX() const { return squadX; }
    float GetSquadY() const { return squadY; }
    void SetSquadPosition(float x, float y);
    int GetPendingEventType() const { return pendingEventType; }
    int GetPendingEventIndex() const { return pendingEventIndex; }
    void ClearPendingEvent();

    void AddStat(int counter, float value);
    int GetCounter(int counter) const;
    void CountMeleeKill(int n);
    void CountExplosiveKill(int n);
    int GetRouteCounter(int i) const { return i >= 0 && i < RouteCounterCount ? routeCounters[i] : 0; }
    void AddRouteCounter(int i) { if (i >= 0 && i < RouteCounterCount) ++routeCounters[i]; }
    void ClearBonusFlags();
    void ClearSquadBonusFlag();
    bool GetBonusFlag(int flag) const { return flag >= 0 && flag < 3 && bonusFlags[flag]; }
    void UseAirstrike();
    int GetAirstrikesRemaining() const { return airstrikesRemaining; }
    void SetAirstrikeAllowance(int n);
    int GetAirstrikeAllowance() const { return airstrikeAllowance; }
    int GetFlareCallsRemaining() const { return flareCallsRemaining; }
    void UseFlareCall();
    bool IsAtOrigin() const { return atOrigin; }
    void SetAtOrigin(bool value) { atOrigin = value; }
    bool HasLeftOrigin() const { return leftOrigin; }
    bool continueFlag = false;

    std::int64_t ComputeScore() const;
    // Points of a counter (13: all, with the summed count).
    std::int64_t GetCounterScore(int index, int* countOut) const;
    int CountNonZeroCounters() const;
    bool GetScoreBonus(int kind, int record, int* countOut, std::int64_t* pointsOut) const;
    std::int64_t SumScoreBonuses() const;
    int CountScoreBonuses() const;
    std::int64_t ApplyDifficultyMultiplier(std::int64_t score) const;
    bool IsMedalEarned(int medal, int record) const;
    // The final score, added to the game total; then the medal awards of the squad.
    std::int64_t AwardCampaignMedals();
    std::int64_t GetGameTotal() const { return gameTotal; }

    // --- the flow ---
    // The squad at the origin LZ, everyone refilled, the clock at 0.0001, the counters, kills and
    // route counters zeroed, the bonus flags set, the allowances renewed.
    void RestartMission(const char* firstAidName = "");
    // After a mission: morale, losses, counters. outcome as the mission result (1 lost, 2 won,
    // 3 escaped, 4 surrendered); tookPart says which squad members were in the field.
    void OnMissionEnded(int outcome, int missionKind, const bool (&tookPart)[SquadSize]);
    // The travel the squad may make now.
    bool CanReequip() const;

    // One frame of campaign time: dt seconds of real time (above 0.25 counts as 0.001).
    TimeStep AdvanceTime(float dt);
    // The words shown under the prompt's picture: what happened, then what the keys do.
    std::vector<std::string> PromptLines() const;
    // Applies a random or waypoint event; whether it took place.
    bool TriggerEvent(int type, int eventIndex, TimeStep* step = nullptr);
    // The squad reaches the first route point.
    void ArriveAtWaypoint(TimeStep* step = nullptr);
    // The situation of the random-event table for where and how the squad is.
    int GetSituation() const;
    // The time of day of a mission started now: 0 day, 1 night, 2 dawn or dusk, 3 rain by day,
    // 4 rain by night.
    int GetMissionTimeOfDay() const;
    // "Maps/coptermaps/LZhot_%02i.mis" or "LZclear_%02i.mis" counted from 01; one chosen at random.
    // q3DError "Can't find %s" when there is none.
    std::string PickLZMap(bool hot) const;
    // "Maps/battlemaps/<terrain>_%02i.mpb" for the terrain under the squad; q3DError on a terrain
    // type without name. Empty (and logged) when no map of the type exists.
    std::string PickBattleMap() const;
    bool IsLZHot() const;

    ScreenState screen;

    CampaignPlan& GetPlan() { return plan; }
    const CampaignPlan& GetPlan() const { return plan; }
    RandomEvents& GetRandomEvents() { return randomEvents; }
    // Loads "Maps/%s/RandomEvents.txt" of the current campaign.
    void LoadRandomEvents();

    // --- saved blocks ---
    // The planning block, then the campaign block.
    void SaveBlocks(SaveStream& stream) const;
    // Reads both blocks; the model is replaced only when the whole was read, so a bad block
    // changes nothing. q3DError names what was wrong.
    void LoadBlocks(SaveStream& stream);
    void SaveBlock(SaveStream& stream) const;
    void LoadBlock(SaveStream& stream);

private:
    void ApplyRest(float minutes);
    void Travel(float minutes, TimeStep& step);
    bool EncounterTest(int& type);

    CampaignRandom random;
    int difficulty = 1;
    char defaultLoadout[SoldierRecord::SlotCount][SoldierRecord::ItemNameSize] = {};
    std::vector<std::string> modelNames;
    std::vector<std::string> randomNames;
    char terrainTypes[TerrainTypeCount][TerrainNameSize] = {};

    SoldierRecord roster[RosterSize];
    CampaignPlan plan;
    RandomEvents randomEvents;

    float clock = 0.0f;
    float squadX = 0.0f;
    float squadY = 0.0f;
    int pendingEventType = 0;
    int pendingEventIndex = -1;
    float weatherCountdown = 0.0f;
    bool raining = false;
    int restartMinutes = 0;
    std::int32_t counters[CampaignScore::CounterCount] = {};
    std::int32_t routeCounters[RouteCounterCount] = {};
    std::int32_t meleeKills[SquadSize] = {};
    std::int32_t explosiveKills[SquadSize] = {};
    bool bonusFlags[3] = {true, true, true};
    int airstrikesRemaining = DefaultAirstrikes;
    int airstrikeAllowance = DefaultAirstrikes;
    int flareCallsRemaining = 0;
    bool atOrigin = false;
    bool leftOrigin = false;
    std::int64_t gameTotal = 0;
};
