#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "campaign/model/CampaignRandom.h"
#include "campaign/roster/SoldierFile.h"
#include "campaign/roster/SoldierRecord.h"

class SaveStream;

// The campaign's soldiers: 33 roster places, the squad in the first four, and what a new recruit
// is made of (the default loadout, the soldier models and the random names). Health, morale,
// training and equipment of the records change only through here or through the record itself.
class CampaignRoster {
public:
    static constexpr int Size = 33;
    static constexpr int SquadSize = 4;
    static constexpr int MaxModels = 128;

    explicit CampaignRoster(CampaignRandom random);
    void SetRandom(CampaignRandom source) { random = std::move(source); }

    // --- what recruits are made of ---
    // "GameData/Items/defloadout.txt", the soldier models and "GameData/Campaign/RandomNames.txt";
    // q3DError as the files' messages say.
    void LoadFiles();
    void ParseDefaultLoadout(std::string_view text);
    void SetModelNames(std::vector<std::string> names);
    void ParseRandomNames(std::string_view text);
    const char* GetDefaultLoadout(int slot) const;
    int GetModelCount() const { return int(modelNames.size()); }
    const char* GetModelName(int i) const;
    int FindModel(const char* name) const;      // 0 when not found
    int FindModelExact(const char* name) const; // -1 when not found
    const char* GetRandomName() const;

    // --- the records ---
    SoldierRecord& GetSoldier(int i);
    const SoldierRecord& GetSoldier(int i) const;
    // Every place empty.
    void Clear();
    // Reads "GameData/Campaign/Soldier%02i.txt" 1 to 29 into places 0 to 28 (each failure shown
    // through showError and replaced by a recruit) and empties 29 to 32.
    void LoadSoldierFiles(const SoldierFileContext& context, const std::function<void(const char*)>& showError);
    // One soldier file into place i; on a fault the message goes to showError and the place
    // gets a random recruit. True when the file was read.
    bool ReadSoldierFile(const char* path, int i, const SoldierFileContext& context,
                         const std::function<void(const char*)>& showError);
    void GenerateRecruit(int i);

    // --- the squad ---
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
    // The mean infiltration skill (morale counted) of the available squad members; 0 without any.
    float GetSquadInfiltration() const;

    // --- health, morale and equipment ---
    void AddMorale(int n, float delta);
    // Squad member n's morale, 0 to 10.
    float GetMorale(int n) const;
    void SetAllMoraleFull();
    // Each available squad member gains health (to 100) and, below 5, morale (to 5).
    void Rest(int healthGain, float moraleGain);
    // Injured and training soldiers back to ready; true when any was.
    bool ReturnSoldiersToDuty();
    void SetSoldierHealth(int i, int health);
    // Health 100 (the dead stay at 0), full ammunition and, for available records, a first-aid
    // kit in every empty slot from 3 on (firstAidName, when not empty). all: every place, else
    // the squad.
    void Refill(bool all, const char* firstAidName);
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
    // Puts a record into roster place slot. An empty record dismisses the soldier of that place
    // instead: the place is swapped with the first place from 4 on that is empty, killed or
    // missing (when there is one). Returns the place used.
    int PlaceSoldier(const SoldierRecord& record, int slot);
    // The weight of a place's equipment: 0.5 plus the weights of slots 1 to 5.
    float GetEquipmentWeight(int place, const std::function<float(const char* item)>& weightOf) const;
    // The tooltip of a record; slot >= 0 adds the equipment weight given.
    std::string DescribeSoldier(const SoldierRecord& record, int slot, bool withRank, bool withStatus,
                                float equipmentWeight = 0.0f) const;

    // The 33 records in the saved block's layout.
    void Save(SaveStream& stream) const;
    void Load(SaveStream& stream);

private:
    CampaignRandom random;
    char defaultLoadout[SoldierRecord::SlotCount][SoldierRecord::ItemNameSize] = {};
    std::vector<std::string> modelNames;
    std::vector<std::string> randomNames;
    SoldierRecord roster[Size];
};
