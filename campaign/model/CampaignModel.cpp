#include "campaign/model/CampaignModel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "campaign/files/ConfigText.h"
#include "campaign/files/FixedText.h"
#include "campaign/map/PlanningMap.h"
#include "engine/core/EngineLog.h"
#include "engine/core/FormatText.h"
#include "engine/core/q3DError.h"
#include "engine/filesystem/PackFile.h"
#include "engine/filesystem/TextLines.h"
#include "platform/os/Directory.h"

namespace {

constexpr const char* loadoutPath = "GameData/Items/defloadout.txt";
constexpr const char* randomNamesPath = "GameData/Campaign/RandomNames.txt";
constexpr const char* terrainTypesPath = "Maps/BattleMaps/TerrainTypes.txt";
constexpr int SoldierFileCount = 29;
constexpr int MaxRandomNames = 100000;

float Clamp(float v, float low, float high)
{
    return v < low ? low : (v > high ? high : v);
}

} // namespace

CampaignModel::CampaignModel(CampaignRandom source) : random(std::move(source))
{
    ClearRoster();
}

// --- construction files ---

void CampaignModel::ParseDefaultLoadout(std::string_view text)
{
    std::memset(defaultLoadout, 0, sizeof defaultLoadout);
    ConfigText lines{std::string(text)};
    std::string line;
    for (int slot = 0; slot < SoldierRecord::SlotCount; ++slot) {
        if (!lines.Next(line, 38) || line.empty())
            break;
        CopyToField(defaultLoadout[slot], line);
    }
}

void CampaignModel::SetModelNames(std::vector<std::string> names)
{
    for (const std::string& name : names)
        if (name.size() >= 32)
            throw q3DError("Model name greater than 32 characters");
    if (names.size() > std::size_t(MaxModels))
        names.resize(std::size_t(MaxModels));
    modelNames = std::move(names);
}

void CampaignModel::ParseRandomNames(std::string_view text)
{
    randomNames.clear();
    ForEachTextLine(text, 1023, [&](std::string_view line) {
        if (!line.empty() && randomNames.size() < std::size_t(MaxRandomNames))
            randomNames.emplace_back(line.substr(0, line.find('\0')));
        return true;
    });
}

void CampaignModel::ParseTerrainTypes(std::string_view text)
{
    char names[TerrainTypeCount][TerrainNameSize] = {};
    ConfigText lines{std::string(text)};
    std::string line;
    while (lines.Next(line) && !line.empty()) {
        long number = 0;
        if (!ParseInt(line, number))
            throw q3DError("Bad terrain type number %.40s in TerrainTypes.txt", line.c_str());
        // The raster holds one byte per pixel: a number it cannot hold names nothing.
        if (number < 0 || number >= TerrainTypeCount)
            throw q3DError("Terrain type %ld in TerrainTypes.txt is outside 0 to 255", number);
        if (!lines.Next(line, 13) || line.empty())
            throw q3DError("Read the index in TerrainTypes.txt but couldn't read the terrain type name.");
        CopyToField(names[number], line);
    }
    std::memcpy(terrainTypes, names, sizeof names);
}

void CampaignModel::LoadConstructionFiles()
{
    std::string text;
    if (ConfigText::Load(loadoutPath, text))
        ParseDefaultLoadout(text);
    else
        std::memset(defaultLoadout, 0, sizeof defaultLoadout);

    std::vector<std::string> names;
    for (const platform::os::DirectoryEntry& file : platform::os::ListDirectory("GameData/Models/*_lod1.gr2")) {
        if (file.isDirectory)
            continue;
        // The name without its extension and the last five characters ("_lod1").
        std::string name = file.name.substr(0, file.name.size() - std::strlen("_lod1.gr2"));
        if (name.size() >= 32)
            throw q3DError("Model name greater than 32 characters");
        names.push_back(std::move(name));
    }
    std::sort(names.begin(), names.end());
    SetModelNames(std::move(names));

    text.clear();
    if (ConfigText::Load(randomNamesPath, text))
        ParseRandomNames(text);
    ClearRoster();
    text.clear();
    if (!ConfigText::Load(terrainTypesPath, text))
        throw q3DError("Can't find %s", terrainTypesPath);
    ParseTerrainTypes(text);
}

const char* CampaignModel::GetDefaultLoadout(int slot) const
{
    return slot >= 0 && slot < SoldierRecord::SlotCount ? defaultLoadout[slot] : "";
}

const char* CampaignModel::GetTerrainTypeName(int type) const
{
    if (type < 0 || type >= TerrainTypeCount || !terrainTypes[type][0])
        return nullptr;
    return terrainTypes[type];
}

// --- roster ---

SoldierRecord& CampaignModel::GetSoldier(int i)
{
    return roster[std::clamp(i, 0, RosterSize - 1)];
}

const SoldierRecord& CampaignModel::GetSoldier(int i) const
{
    return roster[std::clamp(i, 0, RosterSize - 1)];
}

void CampaignModel::ClearRoster()
{
    for (SoldierRecord& record : roster) {
        record.Clear();
        record.status = SoldierRecord::Empty;
    }
    clock = 0.0f;
}

bool CampaignModel::ReadSoldierFile(const char* path, int i, const SoldierFileContext& context,
                                    const std::function<void(const char*)>& showError)
{
    std::string text, error;
    SoldierRecord& record = GetSoldier(i);
    char message[600];
    if (!ConfigText::Load(path, text)) {
        error = FormatText(message, "Error, can't open %s.", path);
    } else if (ParseSoldierFile(text, path, context, record, error)) {
        return true;
    }
    if (showError)
        showError(error.c_str());
    LogToEngine("%s\n", error.c_str());
    GenerateRecruit(i);
    return false;
}

void CampaignModel::LoadRoster(const SoldierFileContext& context, const std::function<void(const char*)>& showError)
{
    char path[64];
    for (int i = 1; i <= SoldierFileCount; ++i)
        ReadSoldierFile(FormatText(path, "GameData/Campaign/Soldier%02i.txt", i), i - 1, context, showError);
    for (int i = SoldierFileCount; i < RosterSize; ++i) {
        roster[i].Clear();
        roster[i].status = SoldierRecord::Empty;
    }
    routeCounters[RouteShown] = 0;
    raining = false;
    RestartMission();
}

void CampaignModel::GenerateRecruit(int i)
{
    SoldierRecord& record = GetSoldier(i);
    record.rank[0] = '\0';
    CopyToField(record.name, GetRandomName());
    CopyToField(record.bio, "Unknown bio");
    const int models = GetModelCount();
    record.modelIndex = models > 0 ? int(random() % std::uint32_t(models)) : -1;
    for (int slot = 0; slot < SoldierRecord::SlotCount; ++slot)
        CopyToField(record.itemNames[slot], defaultLoadout[slot]);
    int left[SoldierRecord::SkillCount];
    for (int s = 0; s < SoldierRecord::SkillCount; ++s)
        left[s] = s;
    int count = SoldierRecord::SkillCount;
    for (int drawn = 0; drawn < SoldierRecord::SkillCount; ++drawn) {
        const int at = int(random() % std::uint32_t(count));
        const int skill = left[at];
        left[at] = left[--count];
        float value;
        if (drawn < 2)
            value = std::min(1.0f, 0.6f + std::sqrt(float(random() % 250)) * 0.01f);
        else if (drawn < 5)
            value = std::max(0.0f, 0.4f - std::sqrt(float(random() % 250)) * 0.01f);
        else {
            const float a = std::sqrt(float(random() % 250));
            const float b = std::sqrt(float(random() % 250));
            value = 0.5f - (a + b) * 0.01f;
        }
        record.skills[skill] = value;
    }
    record.morale = 5.0f;
    record.health = 100;
    record.fieldFlag = 0;
    record.status = SoldierRecord::Ready;
    for (int slot = 0; slot < SoldierRecord::SlotCount; ++slot)
        record.ammoFirst[slot] = record.ammoSecond[slot] = -1;
    if (const char* model = GetModelName(record.modelIndex))
        FormatText(record.iconPath, "GameData/Menus/SoldierIcons/%s.tga", model);
    else
        record.iconPath[0] = '\0';
    record.voiceIndex = 1;
}

const char* CampaignModel::GetModelName(int i) const
{
    return i >= 0 && i < GetModelCount() ? modelNames[std::size_t(i)].c_str() : nullptr;
}

int CampaignModel::FindModelExact(const char* name) const
{
    for (int i = 0; i < GetModelCount() && i < MaxModels; ++i)
        if (modelNames[std::size_t(i)] == name)
            return i;
    return -1;
}

int CampaignModel::FindModel(const char* name) const
{
    const int found = FindModelExact(name);
    return found < 0 ? 0 : found;
}

const char* CampaignModel::GetRandomName() const
{
    if (randomNames.empty())
        return "";
    return randomNames[random() % randomNames.size()].c_str();
}

int CampaignModel::GetSquadMemberIndex(int n) const
{
    int lastEmpty = -1;
    int seen = 0;
    for (int i = 0; i < SquadSize; ++i) {
        if (roster[i].status == SoldierRecord::Empty) {
            lastEmpty = i;
            continue;
        }
        if (seen++ == n)
            return i;
    }
    return lastEmpty >= 0 ? lastEmpty : RosterSize - 1;
}

float CampaignModel::GetSquadSkill(int n, int skill, bool withMorale) const
{
    return SoldierRecord::GetSkill(roster[GetSquadMemberIndex(n)], skill, withMorale);
}

bool CampaignModel::HasSkillMastery(int n, int medal) const
{
    return IsMedalMastered(roster[GetSquadMemberIndex(n)], medal);
}

bool CampaignModel::IsMedalMastered(const SoldierRecord& record, int medal)
{
    return medal >= 0 && medal < SoldierRecord::MedalCount && record.medals[medal] == 3;
}

int CampaignModel::GetBestSkill(const SoldierRecord& record, bool skipMastered)
{
    int best = -1;
    for (int s = 0; s < SoldierRecord::SkillCount; ++s) {
        if (skipMastered && record.skills[s] == 1.0f)
            continue;
        if (best < 0 || record.skills[s] > record.skills[best])
            best = s;
    }
    return best < 0 ? 0 : best;
}

const SoldierRecord* CampaignModel::FindBestSoldier() const
{
    const SoldierRecord* best = nullptr;
    float bestSum = 0.0f;
    for (const SoldierRecord& record : roster) {
        if (!record.IsAvailable())
            continue;
        float sum = 0.0f;
        for (float skill : record.skills)
            sum += skill;
        if (!best || sum > bestSum) {
            best = &record;
            bestSum = sum;
        }
    }
    return best;
}

bool CampaignModel::IsSoldierInRoster(int i) const
{
    return i >= 0 && i < RosterSize && roster[i].IsInRoster();
}

bool CampaignModel::IsRecordUsed(int i) const
{
    return i >= 0 && i < RosterSize && roster[i].IsUsed();
}

namespace {

bool MatchesLocal(const SoldierRecord& record, bool filterLocal, bool onlyLocal)
{
    if (!filterLocal)
        return true;
    return (std::strcmp(record.rank, "Local") == 0) == onlyLocal;
}

} // namespace

int CampaignModel::CountSoldiers(bool all, bool filterLocal, bool onlyLocal) const
{
    const int end = all ? RosterSize - 1 : SquadSize;
    int count = 0;
    for (int i = 0; i < end; ++i)
        if (roster[i].IsUsed() && MatchesLocal(roster[i], filterLocal, onlyLocal))
            ++count;
    return count;
}

int CampaignModel::FindSoldier(int n, bool all, bool filterLocal, bool onlyLocal, bool* inFieldOut) const
{
    const int end = all ? RosterSize - 1 : SquadSize;
    int lastEmpty = -1, seen = 0;
    for (int i = 0; i < end; ++i) {
        if (!roster[i].IsUsed()) {
            lastEmpty = i;
            continue;
        }
        if (!MatchesLocal(roster[i], filterLocal, onlyLocal))
            continue;
        if (seen++ == n) {
            if (inFieldOut)
                *inFieldOut = i < SquadSize;
            return i;
        }
    }
    const int place = lastEmpty >= 0 ? lastEmpty : RosterSize - 1;
    if (inFieldOut)
        *inFieldOut = place < SquadSize;
    return place;
}

int CampaignModel::CountAvailableSquad() const
{
    int count = 0;
    for (int i = 0; i < SquadSize; ++i)
        if (roster[i].IsAvailable())
            ++count;
    return count;
}

bool CampaignModel::HasAvailableReserves() const
{
    for (int i = SquadSize; i < RosterSize; ++i)
        if (roster[i].IsAvailable())
            return true;
    return false;
}

bool CampaignModel::HasSquadLosses() const
{
    for (int i = 0; i < SquadSize; ++i)
        if (roster[i].status == SoldierRecord::KilledInAction || roster[i].status == SoldierRecord::MissingInAction)
            return true;
    return false;
}

bool CampaignModel::IsSquadFit() const
{
    for (int i = 0; i < SquadSize; ++i)
        if (roster[i].IsInRoster() && (roster[i].health < 100 || roster[i].morale < 5.0f))
            return false;
    return true;
}

void CampaignModel::AddMorale(int n, float delta)
{
    SoldierRecord& record = roster[GetSquadMemberIndex(n)];
    record.morale = Clamp(record.morale + delta, 0.0f, 10.0f);
}

void CampaignModel::SetAllMoraleFull()
{
    for (SoldierRecord& record : roster)
        if (record.IsAvailable())
            record.morale = 10.0f;
}

bool CampaignModel::ReturnSoldiersToDuty()
{
    bool any = false;
    for (SoldierRecord& record : roster)
        if (record.status == SoldierRecord::Injured || record.status == SoldierRecord::InTraining) {
            record.status = SoldierRecord::Ready;
            any = true;
        }
    return any;
}

void CampaignModel::SetSoldierHealth(int i, int health)
{
    SoldierRecord& record = GetSoldier(i);
    record.health = health;
    if (record.IsInRoster() && health < 0)
        record.health = 1 + int(random() % 15);
}

void CampaignModel::RefillSquad(bool all, const char* firstAidName)
{
    const int end = all ? RosterSize : SquadSize;
    for (int i = 0; i < end; ++i) {
        SoldierRecord& record = roster[i];
        // The dead are not healed by a new mission or campaign.
        record.health = record.status == SoldierRecord::KilledInAction ? 0 : 100;
        for (int slot = 0; slot < SoldierRecord::SlotCount; ++slot)
            record.ammoFirst[slot] = record.ammoSecond[slot] = -1;
        if (!record.IsAvailable() || !firstAidName || !*firstAidName)
            continue;
        for (int slot = 3; slot < SoldierRecord::SlotCount; ++slot)
            if (!record.itemNames[slot][0])
                CopyToField(record.itemNames[slot], firstAidName);
    }
}

void CampaignModel::StoreItemsBrought(int i, const std::vector<ItemBrought>& items)
{
    SoldierRecord& record = GetSoldier(i);
    // The character carries his items in the order he selects them, not by slot: each finds its
    // slot again by name first, so that the player's fit-out stands as it was.
    const ItemBrought* placed[SoldierRecord::SlotCount] = {};
    std::vector<const ItemBrought*> unplaced;
    for (const ItemBrought& item : items) {
        int slot = 1;
        while (slot < SoldierRecord::SlotCount &&
               (placed[slot] || item.name != record.itemNames[slot] || !SoldierRecord::FitsSlot(item.kind, slot)))
            ++slot;
        if (slot < SoldierRecord::SlotCount)
            placed[slot] = &item;
        else
            unplaced.push_back(&item);
    }
    for (const ItemBrought* item : unplaced) {
        int slot = 1;
        while (slot < SoldierRecord::SlotCount && (placed[slot] || !SoldierRecord::FitsSlot(item->kind, slot)))
            ++slot;
        if (slot < SoldierRecord::SlotCount)
            placed[slot] = item;
    }
    for (int slot = 1; slot < SoldierRecord::SlotCount; ++slot) {
        CopyToField(record.itemNames[slot], placed[slot] ? placed[slot]->name : std::string());
        record.ammoFirst[slot] = placed[slot] ? placed[slot]->ammoFirst : -1;
        record.ammoSecond[slot] = placed[slot] ? placed[slot]->ammoSecond : -1;
    }
    CopyToField(record.itemNames[0], "Knife");
    record.ammoFirst[0] = record.ammoSecond[0] = -1;
}

int CampaignModel::PlaceSoldier(const SoldierRecord& record, int slot)
{
    if (slot < 0)
        slot = screen.selectedPlace >= 0 ? screen.selectedPlace : 0;
    slot = std::clamp(slot, 0, RosterSize - 1);
    if (record.status != SoldierRecord::Empty) {
        roster[slot] = record;
        return slot;
    }
    for (int i = SquadSize; i < RosterSize; ++i) {
        const int status = roster[i].status;
        if (status == SoldierRecord::Empty || status == SoldierRecord::KilledInAction ||
            status == SoldierRecord::MissingInAction) {
            std::swap(roster[slot], roster[i]);
            break;
        }
    }
    return slot;
}

float CampaignModel::GetEquipmentWeight(int place, const std::function<float(const char* item)>& weightOf) const
{
    const SoldierRecord& record = GetSoldier(place);
    float weight = 0.5f;
    for (int slot = 1; slot < SoldierRecord::SlotCount; ++slot)
        if (record.itemNames[slot][0] && weightOf)
            weight += weightOf(record.itemNames[slot]);
    return weight;
}

std::string CampaignModel::DescribeSoldier(const SoldierRecord& record, int slot, bool withRank, bool withStatus,
                                           float equipmentWeight) const
{
    char piece[256];
    std::string text = withRank ? FormatText(piece, "%s %s\n", record.rank, record.name)
                                : FormatText(piece, "%s\n", record.name);
    int best = 0;
    for (int s = 1; s < SoldierRecord::SkillCount; ++s)
        if (record.skills[s] > record.skills[best])
            best = s;
    text += GetSkillInfo(best).title;
    text += "\n";
    if (withStatus) {
        if (record.status == SoldierRecord::KilledInAction)
            text += "KIA";
        else if (record.status == SoldierRecord::MissingInAction)
            text += "MIA";
        else if (record.status == SoldierRecord::InTraining)
            text += "Training";
        else {
            text += FormatText(piece, "Health: %i", record.health);
            if (record.status == SoldierRecord::Injured)
                text += " (Injured)";
            else if (record.status == SoldierRecord::Disabled)
                text += " (Disabled)";
        }
        text += "\n";
    }
    text += record.health < 1 ? std::string("Morale: --") : std::string(FormatText(piece, "Morale: %.0f%%", record.morale * 10.0f));
    if (slot >= 0)
        text += FormatText(piece, "\nEquipment Weight: %.1f lbs", equipmentWeight);
    return text;
}

// --- the campaign's state ---

int CampaignModel::GetCampaignHour() const
{
    return ::GetCampaignHour(GetTimeOfDayMinutes());
}

void CampaignModel::SetSquadPosition(float x, float y)
{
    squadX = x;
    squadY = y;
}

void CampaignModel::ClearPendingEvent()
{
    pendingEventType = 0;
    pendingEventIndex = -1;
}

void CampaignModel::AddStat(int counter, float value)
{
    if (counter < 0 || counter >= CampaignScore::CounterCount || !std::isfinite(value))
        return;
    counters[counter] += std::int32_t(std::clamp(value, -1.0e6f, 1.0e6f));
}

int CampaignModel::GetCounter(int counter) const
{
    return counter >= 0 && counter < CampaignScore::CounterCount ? counters[counter] : 0;
}

void CampaignModel::CountMeleeKill(int n)
{
    if (n >= 0 && n < SquadSize)
        ++meleeKills[n];
}

void CampaignModel::CountExplosiveKill(int n)
{
    if (n >= 0 && n < SquadSize)
        ++explosiveKills[n];
}

void CampaignModel::ClearBonusFlags()
{
    bonusFlags[PlayerNotDamaged] = false;
    bonusFlags[NoSquadDamaged] = false;
}

void CampaignModel::ClearSquadBonusFlag()
{
    bonusFlags[NoSquadDamaged] = false;
}

void CampaignModel::UseAirstrike()
{
    if (airstrikesRemaining > 0)
        --airstrikesRemaining;
}

void CampaignModel::SetAirstrikeAllowance(int n)
{
    airstrikeAllowance = std::max(0, n);
}

void CampaignModel::UseFlareCall()
{
    if (flareCallsRemaining > 0)
        --flareCallsRemaining;
    AddStat(CampaignScore::FlareCallMade, 1.0f);
}

std::int64_t CampaignModel::ComputeScore() const
{
    std::int64_t sum = 0;
    for (int i = 0; i < CampaignScore::CounterCount; ++i)
        sum += std::int64_t(counters[i]) * CampaignScore::GetCounterWeight(i);
    return sum;
}

std::int64_t CampaignModel::GetCounterScore(int index, int* countOut) const
{
    if (index == CampaignScore::CounterCount) {
        int count = 0;
        for (int c : counters)
            count += c;
        if (countOut)
            *countOut = count;
        return ComputeScore();
    }
    const int count = GetCounter(index);
    if (countOut)
        *countOut = count;
    return std::int64_t(count) * CampaignScore::GetCounterWeight(index);
}

int CampaignModel::CountNonZeroCounters() const
{
    int count = 0;
    for (int c : counters)
        if (c != 0)
            ++count;
    return count;
}

bool CampaignModel::GetScoreBonus(int kind, int record, int* countOut, std::int64_t* pointsOut) const
{
    const int tookPlace = routeCounters[EventsTookPlace];
    const int avoided = routeCounters[EncountersAvoided];
    const int evaded = routeCounters[EncountersEvaded];
    int count = 0;
    switch (kind) {
    case CampaignScore::GoodWaypointPlacement: count = tookPlace + evaded < avoided ? 1 : 0; break;
    case CampaignScore::InfiltratorMedal: count = tookPlace < evaded ? 1 : 0; break;
    case CampaignScore::CommanderMedal: count = bonusFlags[NoSquadKilled] ? 1 : 0; break;
    case CampaignScore::OldSoldierMedal: count = bonusFlags[PlayerNotDamaged] ? 1 : 0; break;
    case CampaignScore::BornLeaderMedal: count = bonusFlags[NoSquadDamaged] ? 1 : 0; break;
    case CampaignScore::AssassinKills:
    case CampaignScore::TacticianKills: {
        const std::int32_t* kills = kind == CampaignScore::AssassinKills ? meleeKills : explosiveKills;
        if (record >= 0 && record < SquadSize)
            count = kills[record];
        else
            for (int i = 0; i < SquadSize; ++i)
                count += kills[i];
        break;
    }
    default: return false;
    }
    if (countOut)
        *countOut = count;
    if (pointsOut)
        *pointsOut = std::int64_t(count) * CampaignScore::GetBonusPoints(kind);
    return count > 0;
}

std::int64_t CampaignModel::SumScoreBonuses() const
{
    std::int64_t sum = 0;
    for (int kind = 0; kind < CampaignScore::BonusCount; ++kind) {
        std::int64_t points = 0;
        if (GetScoreBonus(kind, -1, nullptr, &points))
            sum += points;
    }
    return sum;
}

int CampaignModel::CountScoreBonuses() const
{
    int count = 0;
    for (int kind = 0; kind < CampaignScore::BonusCount; ++kind)
        if (GetScoreBonus(kind, -1, nullptr, nullptr))
            ++count;
    return count;
}

std::int64_t CampaignModel::ApplyDifficultyMultiplier(std::int64_t score) const
{
    return CampaignScore::ApplyDifficultyMultiplier(score, difficulty);
}

bool CampaignModel::IsMedalEarned(int medal, int record) const
{
    const std::int64_t total = ComputeScore() + SumScoreBonuses();
    const SoldierRecord& soldier = GetSoldier(record);
    const int member = record >= 0 && record < SquadSize ? record : -1;
    switch (medal) {
    case SoldierRecord::Bronze: return total >= plan.GetMedalScore(0);
    case SoldierRecord::Silver: return total >= plan.GetMedalScore(1);
    case SoldierRecord::Gold: return total >= plan.GetMedalScore(2);
    case SoldierRecord::WoundMedal:
        return soldier.status == SoldierRecord::Injured || soldier.status == SoldierRecord::Disabled;
    case SoldierRecord::Infiltrator: return routeCounters[EventsTookPlace] < routeCounters[EncountersEvaded];
    case SoldierRecord::BladeSpecialist: return member >= 0 && meleeKills[member] > 0;
    case SoldierRecord::Tactician: return member >= 0 && explosiveKills[member] > 0;
    case SoldierRecord::Commander: return bonusFlags[NoSquadKilled];
    case SoldierRecord::OldSoldier: return bonusFlags[PlayerNotDamaged];
    case SoldierRecord::BornLeader: return bonusFlags[NoSquadDamaged];
    case SoldierRecord::MedalOfMud: return ComputeScore() < 0;
    default: return false;
    }
}

std::int64_t CampaignModel::AwardCampaignMedals()
{
    const std::int64_t total = ComputeScore() + SumScoreBonuses();
    const std::int64_t final = ApplyDifficultyMultiplier(total);
    gameTotal += final;
    for (int i = 0; i < SquadSize; ++i) {
        SoldierRecord& record = roster[i];
        if (!record.IsUsed())
            continue;
        if (total >= plan.GetMedalScore(2))
            ++record.medals[SoldierRecord::Gold];
        else if (total >= plan.GetMedalScore(1))
            ++record.medals[SoldierRecord::Silver];
        else if (total >= plan.GetMedalScore(0))
            ++record.medals[SoldierRecord::Bronze];
        for (int medal = SoldierRecord::WoundMedal; medal < SoldierRecord::MedalCount; ++medal)
            if (record.medals[medal] < 3 && IsMedalEarned(medal, i))
                ++record.medals[medal];
    }
    return final;
}

// --- the flow ---

void CampaignModel::RestartMission(const char* firstAidName)
{
    const MapPoint2 origin = plan.GetOriginPosition();
    SetSquadPosition(origin.x, origin.y);
    RefillSquad(true, firstAidName);
    clock = 0.0001f;
    restartMinutes = 360 + int(random() % 540);
    ClearPendingEvent();
    weatherCountdown = 0.0f;
    raining = true;
    std::fill(std::begin(counters), std::end(counters), 0);
    std::fill(std::begin(routeCounters), std::end(routeCounters), 0);
    std::fill(std::begin(meleeKills), std::end(meleeKills), 0);
    std::fill(std::begin(explosiveKills), std::end(explosiveKills), 0);
    std::fill(std::begin(bonusFlags), std::end(bonusFlags), true);
    airstrikesRemaining = airstrikeAllowance;
    flareCallsRemaining = plan.GetFlareCallCalls();
    atOrigin = false;
    leftOrigin = false;
    screen.travelMode = Stopped;
    screen.promptShown = false;
    screen.promptKind = NoPrompt;
    screen.pendingMission.clear();
}

void CampaignModel::OnMissionEnded(int outcome, int missionKind, const bool (&tookPart)[SquadSize])
{
    for (int i = 0; i < SquadSize; ++i) {
        SoldierRecord& record = roster[i];
        if (record.IsInRoster())
            record.morale = Clamp(record.morale + (outcome == 2 ? 2.0f : -3.0f), 0.0f, 10.0f);
    }
    bool anyAlive = false;
    for (int i = 0; i < SquadSize; ++i)
        if (tookPart[i] && roster[i].health >= 1)
            anyAlive = true;
    if (!anyAlive) {
        AddStat(CampaignScore::TimesSquadDestroyed, 1.0f);
        airstrikesRemaining = airstrikeAllowance;
        if (outcome == 4)
            outcome = 1;
    }
    const bool failed = outcome == 1;
    const bool completed = outcome == 2;
    if (failed || completed) {
        switch (missionKind) {
        case ObjectiveMission: AddStat(failed ? CampaignScore::MissionsFailed : CampaignScore::MissionsCompleted, 1.0f); break;
        case BattleMap: AddStat(failed ? CampaignScore::BattleMapsFailed : CampaignScore::BattleMapsCompleted, 1.0f); break;
        case LZMap: AddStat(failed ? CampaignScore::LZMapsFailed : CampaignScore::LZMapsCompleted, 1.0f); break;
        default: break;
        }
    }
    for (int i = 0; i < SquadSize; ++i)
        if (tookPart[i] && roster[i].health < 1 && roster[i].IsUsed()) {
            roster[i].status = SoldierRecord::KilledInAction;
            bonusFlags[NoSquadKilled] = false;
        }
    if (missionKind == ObjectiveMission) {
        for (MapPoint& event : plan.GetEvents()) {
            if (event.type != MapPoint::Objective || event.x != int(squadX) || event.y != int(squadY))
                continue;
            if (failed)
                screen.failedAtObjective = true;
            else if (outcome >= 2 && outcome != 4)
                event.type = MapPoint::CompletedObjective;
        }
    }
}

bool CampaignModel::CanReequip() const
{
    if (atOrigin)
        return true;
    const MapPoint2 origin = plan.GetOriginPosition();
    if (!leftOrigin && squadX == origin.x && squadY == origin.y)
        return true;
    return plan.HasEventAt(int(squadX), int(squadY), MapPoint::ResupplyPoint) ||
           plan.HasEventAt(int(squadX), int(squadY), MapPoint::UsedResupplyPoint);
}

int CampaignModel::GetSituation() const
{
    const char* terrain = GetTerrainTypeName(plan.GetMap().GetTerrainType(int(squadX), int(squadY)));
    if (terrain && std::strcmp(terrain, "Road") == 0)
        return RandomEvents::OnRoad;
    const int h = GetCampaignHour();
    const bool day = h >= 7 && h <= 19;
    const int mode = screen.travelMode;
    const bool travelling = mode != Resting && mode != Sleeping && mode != Stopped;
    if (travelling)
        return day ? RandomEvents::TravellingByDay : RandomEvents::TravellingByNight;
    return day ? RandomEvents::StoppedByDay : RandomEvents::StoppedByNight;
}

CampaignModel::TimeStep CampaignModel::AdvanceTime(float dt)
{
    TimeStep step;
    if (screen.promptShown || !std::isfinite(dt) || dt < 0.0f)
        return step;
    if (dt > 0.25f)
        dt = 0.001f;
    float m = dt * 240.0f;
    if (screen.travelMode == Stopped)
        m = dt / 60.0f;
    if (screen.travelMode == Sleeping)
        m *= 2.0f;
    const int hourBefore = GetCampaignHour();
    clock += m;
    step.minutes = m;

    if (screen.travelMode != Stopped) {
        const int type = plan.GetMap().GetTerrainType(int(squadX), int(squadY));
        if (plan.GetMap().IsLoaded() && !GetTerrainTypeName(type)) {
            LogToEngine("Unknown terrain type %i in TerrainType.raw\n", type);
            throw q3DError("Unknown terrain type in TerrainType.raw");
        }
        const int h = GetCampaignHour();
        if (screen.travelMode != Resting && screen.travelMode != Sleeping && hourBefore < 20 && h >= 20) {
            screen.promptKind = RestPrompt;
            screen.promptShown = true;
            step.restPrompt = true;
        }
        if (screen.travelMode == Sleeping && h >= 7 && h < 20) {
            screen.travelMode = Stopped;
            step.wokeUp = true;
        }
        int chosen = -1;
        const int eventType = randomEvents.Update(m, GetSituation(), random, &chosen);
        if (eventType != 0 && TriggerEvent(eventType, chosen, &step)) {
            step.eventType = eventType;
            step.eventIndex = chosen;
        }
    }

    weatherCountdown -= m;
    if (weatherCountdown <= 0.0f) {
        raining = !raining;
        weatherCountdown = float(raining ? plan.GetRandomRainTime(random) : plan.GetRandomSunTime(random));
        step.weatherChanged = true;
    }

    if (screen.travelMode == Resting || screen.travelMode == Sleeping)
        ApplyRest(m);
    else if (screen.travelMode >= Fast && screen.travelMode <= Slow)
        Travel(m, step);
    return step;
}

void CampaignModel::ApplyRest(float m)
{
    float hours = m / 60.0f;
    float moraleGain = m * 0.0025f;
    if (screen.travelMode == Sleeping) {
        hours *= 2.0f;
        moraleGain *= 2.0f;
    }
    int gain;
    if (hours < 1.0f)
        gain = UniformRandom(random) < hours ? 1 : 0;
    else
        gain = int(hours);
    for (int i = 0; i < SquadSize; ++i) {
        SoldierRecord& record = roster[i];
        if (!record.IsAvailable())
            continue;
        record.health = std::min(100, record.health + gain);
        if (record.morale < 5.0f)
            record.morale = std::min(5.0f, record.morale + moraleGain);
    }
    if (screen.travelMode == Resting && IsSquadFit())
        screen.travelMode = Stopped;
}

void CampaignModel::Travel(float m, TimeStep& step)
{
    std::vector<MapPoint>& route = plan.GetRoute();
    if (route.empty()) {
        screen.travelMode = Stopped;
        return;
    }
    float factor = screen.travelMode == Fast ? 1.5f : (screen.travelMode == Normal ? 1.0f : 0.75f);
    if (raining)
        factor = plan.GetMap().GetMinSpeed() * 0.5f;
    else if (pendingEventType == 1)
        factor *= 0.8f;
    else if (pendingEventType == 2 || pendingEventType == 4)
        factor *= 1.5f;
    const float budget = plan.GetMap().GetSpeedAt(squadX, squadY, m, factor) * 0.1f;
    const float dx = float(route.front().x) - squadX, dy = float(route.front().y) - squadY;
    const float distance = std::sqrt(dx * dx + dy * dy);
    if (budget >= distance) {
        ArriveAtWaypoint(&step);
        return;
    }
    squadX += dx / distance * budget;
    squadY += dy / distance * budget;
    atOrigin = false;
    leftOrigin = true;
}

void CampaignModel::ArriveAtWaypoint(TimeStep* step)
{
    std::vector<MapPoint>& route = plan.GetRoute();
    if (route.empty())
        return;
    const MapPoint point = route.front();
    route.erase(route.begin());
    SetSquadPosition(float(point.x), float(point.y));
    if (step)
        step->arrived = true;
    const int index = plan.FindEventAt(point.x, point.y, true);
    if (index < 0)
        return;
    if (step)
        step->arrivedEvent = index;
    const MapPoint& event = plan.GetEvents()[std::size_t(index)];
    switch (event.type) {
    case MapPoint::ResupplyPoint:
        screen.pendingMission = event.mission;
        screen.promptImage = event.image2;
        screen.promptText = "The squad has reached a supply point.";
        screen.promptShown = true;
        screen.promptKind = NoPrompt;
        break;
    case MapPoint::LZ:
        screen.pendingMission = event.mission;
        screen.promptImage = "EventAtLZ.tga";
        screen.promptText = "The squad has reached the landing zone.";
        screen.promptKind = AtLZPrompt;
        screen.promptShown = true;
        break;
    case MapPoint::Objective:
        screen.pendingMission = event.mission;
        screen.promptImage = event.image2[0] ? event.image2 : "EventAtObjective.tga";
        screen.promptText = "The squad has reached the objective.";
        screen.promptKind = AtObjectivePrompt;
        screen.promptShown = true;
        break;
    default: break;
    }
    if (screen.promptShown)
        screen.travelMode = Stopped;
}

bool CampaignModel::EncounterTest(int& type)
{
    if (raining) {
        if (UniformRandom(random) < 0.5f) {
            ++routeCounters[EncountersAvoided];
            return false;
        }
        type = 6;
    }
    float e = plan.GetMap().GetEnemyDensity(int(squadX), int(squadY));
    const PlanningMap& map = plan.GetMap();
    if (screen.travelMode == Fast && map.GetMinSpeed() > 0.0f)
        e *= map.GetMaxSpeed() / map.GetMinSpeed();
    else if (screen.travelMode == Normal && map.GetMidSpeed() > 0.0f)
        e *= map.GetMaxSpeed() / map.GetMidSpeed();
    if (UniformRandom(random) > e) {
        ++routeCounters[EncountersAvoided];
        return false;
    }
    return CountAvailableSquad() > 0;
}

std::vector<std::string> CampaignModel::PromptLines() const
{
    if (!screen.promptShown || screen.promptKind == RestPrompt)
        return {};
    std::vector<std::string> lines;
    if (!screen.promptText.empty())
        lines.push_back(screen.promptText);
    const int pending = GetPendingEventType();
    const bool named = !screen.pendingMission.empty() && strcasecmp(screen.pendingMission.c_str(), "None") != 0;
    const bool missionFollows = named || screen.promptKind == AtLZPrompt ||
                                screen.promptKind == FlareCallPrompt || (pending >= 6 && pending <= 8);
    lines.push_back(missionFollows ? "Press any key or click to begin the mission, or I to ignore it."
                                   : "Press any key or click to continue.");
    return lines;
}

bool CampaignModel::TriggerEvent(int type, int eventIndex, TimeStep* step)
{
    pendingEventType = type;
    pendingEventIndex = eventIndex;
    screen.promptText.clear();
    auto cancel = [&] {
        ClearPendingEvent();
        return false;
    };
    if (type == 0)
        return cancel();
    if (screen.travelMode == Sleeping && (random() & 1) == 0)
        return cancel();
    if (type >= 6 && type <= 8) {
        if (!EncounterTest(type))
            return cancel();
        pendingEventType = type;
        if (screen.travelMode == Slow || screen.travelMode == Normal) {
            screen.travelMode = Normal;
            float infiltration = 0.0f;
            int count = 0;
            for (int i = 0; i < SquadSize; ++i)
                if (roster[i].IsAvailable()) {
                    infiltration += SoldierRecord::GetSkill(roster[i], SoldierRecord::Infiltration, true);
                    ++count;
                }
            if (count > 0 && UniformRandom(random) < infiltration / float(count) * 0.5f) {
                ++routeCounters[EncountersEvaded];
                ClearPendingEvent();
                screen.promptImage = "EventEvadedEnemy.tga";
                screen.promptText = "Enemy contact evaded: the squad slipped past a patrol unseen.";
                screen.promptShown = true;
                screen.promptKind = NoPrompt;
                if (step)
                    step->evaded = true;
                return true;
            }
        }
    }
    ++routeCounters[EventsTookPlace];
    switch (type) {
    case 3: {
        // Only a soldier who travels with the squad can be hurt: the dead and the missing keep
        // their status, or the debriefing's return to duty would raise them.
        int present[SquadSize], count = 0;
        for (int i = 0; i < SquadSize; ++i)
            if (roster[i].IsAvailable())
                present[count++] = i;
        if (count == 0) {
            screen.promptText = "A mishap on the way, but no one was hurt.";
            break;
        }
        SoldierRecord& record = roster[present[random() % std::uint32_t(count)]];
        screen.promptText = std::string(record.rank) + (record.rank[0] ? " " : "") + record.name + " has been injured.";
        // A disabled soldier stays disabled: an injury heals by the next return to duty.
        if (record.status != SoldierRecord::Disabled)
            record.status = SoldierRecord::Injured;
        record.morale -= 1.0f;
        // An injury wounds; it never kills.
        record.health = std::max(1, record.health - (10 + int(random() % 10)));
        break;
    }
    case 4:
        raining = false;
        screen.promptText = "The rain has stopped.";
        break;
    case 5:
        RefillSquad(false, "");
        screen.promptText = "Resupply: the squad's health and ammunition are full again.";
        break;
    case 6:
    case 7:
    case 8:
        screen.promptText = "Enemy contact! The squad has run into an enemy patrol.";
        for (int i = 0; i < SquadSize; ++i)
            if (roster[i].IsUsed())
                roster[i].morale -= 0.3f;
        break;
    case 9:
        screen.promptText = "The squad has run into trouble on the way.";
        if (eventIndex >= 0 && std::size_t(eventIndex) < randomEvents.GetEvents().size())
            screen.pendingMission = randomEvents.GetEvents()[std::size_t(eventIndex)].customMap;
        break;
    default: break;
    }
    if (type >= 3) {
        screen.promptShown = true;
        screen.promptKind = NoPrompt;
        screen.promptImage = eventIndex >= 0 && std::size_t(eventIndex) < randomEvents.GetEvents().size()
                                 ? randomEvents.GetEvents()[std::size_t(eventIndex)].iconPath
                                 : std::string();
    }
    return true;
}

int CampaignModel::GetMissionTimeOfDay() const
{
    const int h = GetCampaignHour();
    if (raining)
        return h < 7 || h >= 19 ? 4 : 3;
    if (h < 7)
        return 1;
    if (h <= 8)
        return 2;
    if (h <= 17)
        return 0;
    if (h <= 19)
        return 2;
    return 1;
}

bool CampaignModel::IsLZHot() const
{
    return UniformRandom(random) < plan.GetMap().GetEnemyDensity(int(squadX), int(squadY));
}

std::string CampaignModel::PickLZMap(bool hot) const
{
    const char* pattern = hot ? "Maps/coptermaps/LZhot_%02i.mis" : "Maps/coptermaps/LZclear_%02i.mis";
    char path[128];
    int count = 0;
    while (count < 99 && PackFileCanOpen(FormatText(path, pattern, count + 1)))
        ++count;
    if (count == 0)
        throw q3DError("Can't find %s", FormatText(path, pattern, 1));
    return FormatText(path, pattern, int(random() % std::uint32_t(count)) + 1);
}

std::string CampaignModel::PickBattleMap() const
{
    const int type = plan.GetMap().GetTerrainType(int(squadX), int(squadY));
    const char* name = GetTerrainTypeName(type);
    if (!name) {
        LogToEngine("Unknown terrain type %i in TerrainType.raw\n", type);
        throw q3DError("Unknown terrain type in TerrainType.raw");
    }
    char path[128];
    int count = 0;
    while (count < 99 && PackFileCanOpen(FormatText(path, "Maps/battlemaps/%s_%02i.mpb", name, count + 1)))
        ++count;
    if (count == 0) {
        LogToEngine("Can't count any maps of type %s.\nTrying default.\n", name);
        return {};
    }
    return FormatText(path, "Maps/battlemaps/%s_%02i.mpb", name, int(random() % std::uint32_t(count)) + 1);
}

void CampaignModel::LoadRandomEvents()
{
    char path[128];
    FormatText(path, "Maps/%s/RandomEvents.txt", plan.GetCampaignName());
    randomEvents.Load(path, random);
}

// --- saved blocks ---

void CampaignModel::SaveBlocks(SaveStream& stream) const
{
    plan.SaveBlock(stream);
    SaveBlock(stream);
}

void CampaignModel::LoadBlocks(SaveStream& stream)
{
    // Read into a copy, so a block that fails part-way leaves the campaign as it was.
    auto loaded = std::make_unique<CampaignModel>(*this);
    loaded->plan.LoadBlock(stream, false, random);
    loaded->LoadBlock(stream);
    *this = std::move(*loaded);
}

void CampaignModel::SaveBlock(SaveStream& stream) const
{
    stream.WriteBool(IsActive());
    if (!IsActive())
        return;
    randomEvents.SaveState(stream);
    stream.WriteInt32(airstrikesRemaining);
    stream.WriteInt32(airstrikeAllowance);
    stream.WriteFloat(clock);
    stream.WriteInt32(screen.routeDisplay[0]);
    stream.WriteInt32(screen.routeDisplay[1]);
    stream.WriteUInt8(screen.routeDisplayByte);
    stream.WriteFloat(squadX);
    stream.WriteFloat(squadY);
    stream.WriteInt32(screen.travelMode);
    stream.WriteInt32(screen.screenInt);
    stream.WriteInt32(screen.shownTab);
    stream.WriteInt32(screen.squadSubView);
    std::uint8_t record[SoldierRecord::RecordBytes];
    for (const SoldierRecord& soldier : roster) {
        soldier.Write(record);
        stream.WriteBytes(record, sizeof record);
    }
    stream.WriteInt32(screen.selectedPlace);
    stream.WriteInt32(screen.selectedSlot);
    stream.WriteInt32(pendingEventType);
    stream.WriteFloat(weatherCountdown);
    stream.WriteBool(raining);
    for (std::int32_t counter : counters)
        stream.WriteInt32(counter);
    for (std::int32_t counter : routeCounters)
        stream.WriteInt32(counter);
    for (std::int32_t kills : meleeKills)
        stream.WriteInt32(kills);
    for (std::int32_t kills : explosiveKills)
        stream.WriteInt32(kills);
    for (bool flag : bonusFlags)
        stream.WriteBool(flag);
    stream.WriteInt32(flareCallsRemaining);
    stream.WriteInt32(screen.screenInt2);
    stream.WriteUInt8(screen.screenByte);
    stream.WriteBool(atOrigin);
    stream.WriteBool(leftOrigin);
    for (const MapPoint& event : plan.GetEvents())
        if (event.type == MapPoint::Objective || event.type == MapPoint::CompletedObjective)
            stream.WriteBool(event.type == MapPoint::CompletedObjective);
}

namespace {

bool ReadByteFlag(SaveStream& stream, const char* what)
{
    const std::uint8_t value = stream.ReadUInt8();
    if (value > 1)
        throw q3DError("Saved game: the %s is %u, not 0 or 1", what, unsigned(value));
    return value != 0;
}

std::int32_t ReadCounter(SaveStream& stream, const char* what)
{
    return stream.ReadInRange(-100000000, 100000000, what);
}

} // namespace

void CampaignModel::LoadBlock(SaveStream& stream)
{
    if (!ReadByteFlag(stream, "campaign-running flag")) {
        clock = 0.0f;
        return;
    }
    // The table is reloaded from the campaign folder the planning block restored: the saved
    // game carries only its countdown.
    char path[128];
    FormatText(path, "Maps/%s/RandomEvents.txt", plan.GetCampaignName());
    randomEvents.SetPath(path);
    randomEvents.LoadState(stream, random);
    airstrikesRemaining = stream.ReadInRange(0, 1000, "airstrikes remaining");
    airstrikeAllowance = stream.ReadInRange(0, 1000, "airstrike allowance");
    clock = stream.ReadFloat("campaign clock");
    if (!(clock > 0.0f) || clock > 1.0e8f)
        throw q3DError("Saved game: the campaign clock %g is out of range", double(clock));
    screen.routeDisplay[0] = stream.ReadInt32();
    screen.routeDisplay[1] = stream.ReadInt32();
    screen.routeDisplayByte = stream.ReadUInt8();
    const int width = plan.GetMap().IsLoaded() ? plan.GetMap().GetWidth() : 65536;
    const int height = plan.GetMap().IsLoaded() ? plan.GetMap().GetHeight() : 65536;
    squadX = stream.ReadFloat("squad x");
    squadY = stream.ReadFloat("squad y");
    if (squadX < 0.0f || squadY < 0.0f || squadX > float(width) || squadY > float(height))
        throw q3DError("Saved game: the squad at (%g, %g) is off the %i x %i planning map", double(squadX),
                       double(squadY), width, height);
    screen.travelMode = stream.ReadInRange(Sleeping, Stopped, "travel mode");
    screen.screenInt = stream.ReadInt32();
    screen.shownTab = stream.ReadInRange(0, 1, "shown tab");
    screen.squadSubView = stream.ReadInRange(0, 1, "squad sub-view");
    std::uint8_t record[SoldierRecord::RecordBytes];
    for (SoldierRecord& soldier : roster) {
        stream.ReadBytes(record, sizeof record);
        soldier.Read(record);
    }
    screen.selectedPlace = stream.ReadInRange(-1, RosterSize - 1, "selected roster place");
    screen.selectedSlot = stream.ReadInRange(-1, SoldierRecord::SlotCount - 1, "selected slot");
    pendingEventType = stream.ReadInRange(0, 9, "pending event type");
    pendingEventIndex = -1;
    weatherCountdown = stream.ReadFloat("weather countdown");
    raining = ReadByteFlag(stream, "raining flag");
    for (std::int32_t& counter : counters)
        counter = ReadCounter(stream, "campaign counter");
    for (std::int32_t& counter : routeCounters)
        counter = ReadCounter(stream, "route counter");
    for (std::int32_t& kills : meleeKills)
        kills = stream.ReadInRange(0, 100000, "melee kills");
    for (std::int32_t& kills : explosiveKills)
        kills = stream.ReadInRange(0, 100000, "explosive kills");
    for (bool& flag : bonusFlags)
        flag = ReadByteFlag(stream, "bonus flag");
    flareCallsRemaining = stream.ReadInRange(0, 1000, "flare calls remaining");
    screen.screenInt2 = stream.ReadInt32();
    screen.screenByte = stream.ReadUInt8();
    atOrigin = ReadByteFlag(stream, "at-origin flag");
    leftOrigin = ReadByteFlag(stream, "left-origin flag");
    for (MapPoint& event : plan.GetEvents())
        if (event.type == MapPoint::Objective || event.type == MapPoint::CompletedObjective)
            event.type = ReadByteFlag(stream, "objective-completed flag") ? MapPoint::CompletedObjective
                                                                          : MapPoint::Objective;
    screen.promptShown = false;
    screen.promptKind = NoPrompt;
}
