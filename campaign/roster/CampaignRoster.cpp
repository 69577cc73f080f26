/*
 * Holds the fixed array of soldier records: the first SquadSize places are the squad and the rest
 * are reserves. LoadFiles reads the default loadout, the model names and the random names that
 * GenerateRecruit draws from. A recruit made before they are read gets an empty name and loadout
 * and no model. The nth-member lookups skip empty places and fall back to a valid place, so
 * callers can always index the result. Every random draw uses the source given at construction,
 * and Save and Load write and read the whole array as fixed-size byte records in place order.
 */
#include "campaign/roster/CampaignRoster.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "campaign/files/ConfigText.h"
#include "campaign/files/FixedText.h"
#include "engine/core/EngineLog.h"
#include "engine/core/FormatText.h"
#include "engine/core/q3DError.h"
#include "engine/filesystem/TextLines.h"
#include "engine/serial/SaveStream.h"
#include "platform/os/Directory.h"

namespace {

constexpr const char* loadoutPath = "GameData/Items/defloadout.txt";
constexpr const char* randomNamesPath = "GameData/Campaign/RandomNames.txt";
// Files Soldier01 to Soldier29 fill places 0 to 28; every place from 29 on is emptied by
// LoadSoldierFiles.
constexpr int SoldierFileCount = 29;
constexpr int MaxRandomNames = 100000;

float Clamp(float v, float low, float high)
{
    return v < low ? low : (v > high ? high : v);
}

} // namespace

CampaignRoster::CampaignRoster(CampaignRandom source) : random(std::move(source))
{
    // Every place starts Empty until soldier files or a saved block fill it.
    Clear();
}

// --- what recruits are made of ---

void CampaignRoster::ParseDefaultLoadout(std::string_view text)
{
    // Zeroing first leaves each slot after the first blank or missing line as an empty name; three
    // lines, for example, fill slots 0 to 2 and leave the rest empty.
    std::memset(defaultLoadout, 0, sizeof defaultLoadout);
    ConfigText lines{std::string(text)};
    std::string line;
    for (int slot = 0; slot < SoldierRecord::SlotCount; ++slot) {
        if (!lines.Next(line, 38) || line.empty())
            break;
        CopyToField(defaultLoadout[slot], line);
    }
}

void CampaignRoster::SetModelNames(std::vector<std::string> names)
{
    // Any name of 32 characters or more throws before anything is stored, so a failed call keeps
    // the previous list.
    for (const std::string& name : names)
        if (name.size() >= 32)
            throw q3DError("Model name greater than 32 characters");
    // Names past MaxModels are dropped, keeping the first ones of the order given.
    if (names.size() > std::size_t(MaxModels))
        names.resize(std::size_t(MaxModels));
    modelNames = std::move(names);
}

void CampaignRoster::ParseRandomNames(std::string_view text)
{
    randomNames.clear();
    ForEachTextLine(text, 1023, [&](std::string_view line) {
        // Blank lines are skipped, each name is cut at its first NUL, and names past
        // MaxRandomNames are ignored.
        if (!line.empty() && randomNames.size() < std::size_t(MaxRandomNames))
            randomNames.emplace_back(line.substr(0, line.find('\0')));
        return true;
    });
}

void CampaignRoster::LoadFiles()
{
    std::string text;
    // Without the loadout file every default slot is empty, so recruits carry no default items.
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
    // Sorting makes each model's index independent of the directory listing's order, so the same
    // files always give the same indices.
    std::sort(names.begin(), names.end());
    SetModelNames(std::move(names));

    text.clear();
    // If the names file cannot be read, ParseRandomNames is not called and the names from an
    // earlier load stay.
    if (ConfigText::Load(randomNamesPath, text))
        ParseRandomNames(text);
}

const char* CampaignRoster::GetDefaultLoadout(int slot) const
{
    // An out-of-range slot gives an empty name.
    return slot >= 0 && slot < SoldierRecord::SlotCount ? defaultLoadout[slot] : "";
}


// --- the records ---

SoldierRecord& CampaignRoster::GetSoldier(int i)
{
    // The index is clamped, so -1 gives place 0 and Size or more gives the last place; never out
    // of bounds.
    return roster[std::clamp(i, 0, Size - 1)];
}

const SoldierRecord& CampaignRoster::GetSoldier(int i) const
{
    return roster[std::clamp(i, 0, Size - 1)];
}

void CampaignRoster::Clear()
{
    for (SoldierRecord& record : roster) {
        record.Clear();
        record.status = SoldierRecord::Empty;
    }
}

bool CampaignRoster::ReadSoldierFile(const char* path, int i, const SoldierFileContext& context,
                                    const std::function<void(const char*)>& showError)
{
    std::string text, error;
    SoldierRecord& record = GetSoldier(i);
    char message[600];
    // A missing file and a parse failure take the same path: the error goes to showError (when
    // given) and the log, and the place gets a random recruit instead.
    if (!ConfigText::Load(path, text)) {
        error = FormatText(message, "Error, can't open %s.", path);
    } else if (ParseSoldierFile(text, path, context, record, error)) {
        return true;
    }
    if (showError)
        showError(error.c_str());
    LogToEngine("%s\n", error.c_str());
    // GenerateRecruit overwrites only the fields it sets, so whatever ParseSoldierFile wrote to
    // the other fields before failing stays.
    GenerateRecruit(i);
    return false;
}

void CampaignRoster::LoadSoldierFiles(const SoldierFileContext& context, const std::function<void(const char*)>& showError)
{
    char path[64];
    // File number i goes to place i - 1, so Soldier05.txt fills place 4.
    for (int i = 1; i <= SoldierFileCount; ++i)
        ReadSoldierFile(FormatText(path, "GameData/Campaign/Soldier%02i.txt", i), i - 1, context, showError);
    for (int i = SoldierFileCount; i < Size; ++i) {
        roster[i].Clear();
        roster[i].status = SoldierRecord::Empty;
    }
}

void CampaignRoster::GenerateRecruit(int i)
{
    SoldierRecord& record = GetSoldier(i);
    record.rank[0] = '\0';
    CopyToField(record.name, GetRandomName());
    CopyToField(record.bio, "Unknown bio");
    const int models = GetModelCount();
    // With no models the index is -1, which GetModelName answers with nullptr, leaving the icon
    // path empty.
    record.modelIndex = models > 0 ? int(random() % std::uint32_t(models)) : -1;
    for (int slot = 0; slot < SoldierRecord::SlotCount; ++slot)
        CopyToField(record.itemNames[slot], defaultLoadout[slot]);
    // Draws the skills in random order without repeats by swapping each pick with the last undrawn
    // entry, so every skill gets exactly one value.
    int left[SoldierRecord::SkillCount];
    for (int s = 0; s < SoldierRecord::SkillCount; ++s)
        left[s] = s;
    int count = SoldierRecord::SkillCount;
    for (int drawn = 0; drawn < SoldierRecord::SkillCount; ++drawn) {
        const int at = int(random() % std::uint32_t(count));
        const int skill = left[at];
        left[at] = left[--count];
        float value;
        // random() % 250 gives 0 to 249 and its square root 0 to about 15.78, so the first two
        // skills drawn land in 0.6 to about 0.758; a draw of 100 gives 0.6 + 0.1 = 0.7.
        if (drawn < 2)
            value = std::min(1.0f, 0.6f + std::sqrt(float(random() % 250)) * 0.01f);
        else if (drawn < 5)
            value = std::max(0.0f, 0.4f - std::sqrt(float(random() % 250)) * 0.01f);
        else {
            const float a = std::sqrt(float(random() % 250));
            const float b = std::sqrt(float(random() % 250));
            // Each remaining skill lands in about 0.184 to 0.5.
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
    // The place keeps its voice set, and its medals, for the recruit.
}

const char* CampaignRoster::GetModelName(int i) const
{
    // nullptr for any index outside the loaded names, including the -1 of a recruit without a
    // model.
    return i >= 0 && i < GetModelCount() ? modelNames[std::size_t(i)].c_str() : nullptr;
}

int CampaignRoster::FindModelExact(const char* name) const
{
    for (int i = 0; i < GetModelCount() && i < MaxModels; ++i)
        if (modelNames[std::size_t(i)] == name)
            return i;
    return -1;
}

int CampaignRoster::FindModel(const char* name) const
{
    const int found = FindModelExact(name);
    // A name that is not found maps to model 0, even when no models are loaded.
    return found < 0 ? 0 : found;
}

const char* CampaignRoster::GetRandomName() const
{
    // Without loaded names every recruit gets an empty name.
    if (randomNames.empty())
        return "";
    return randomNames[random() % randomNames.size()].c_str();
}

int CampaignRoster::GetSquadMemberIndex(int n) const
{
    // Counts only non-Empty squad places, so killed or missing soldiers still count; with places 0
    // Empty and 1 and 2 filled, n = 0 gives 1 and n = 1 gives 2.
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
    // When n is past the last member, the last Empty squad place is returned, or the last roster
    // place when the squad has none.
    return lastEmpty >= 0 ? lastEmpty : Size - 1;
}

float CampaignRoster::GetSquadSkill(int n, int skill, bool withMorale) const
{
    return SoldierRecord::GetSkill(roster[GetSquadMemberIndex(n)], skill, withMorale);
}

bool CampaignRoster::HasSkillMastery(int n, int medal) const
{
    return IsMedalMastered(roster[GetSquadMemberIndex(n)], medal);
}

bool CampaignRoster::IsMedalMastered(const SoldierRecord& record, int medal)
{
    // Level 3 is mastery; an out-of-range medal is never mastered.
    return medal >= 0 && medal < SoldierRecord::MedalCount && record.medals[medal] == 3;
}

int CampaignRoster::GetBestSkill(const SoldierRecord& record, bool skipMastered)
{
    // Strict comparison keeps the lowest index among equal skills; with skipMastered, skills at
    // exactly 1.0 are passed over, and 0 is returned when all are.
    int best = -1;
    for (int s = 0; s < SoldierRecord::SkillCount; ++s) {
        if (skipMastered && record.skills[s] == 1.0f)
            continue;
        if (best < 0 || record.skills[s] > record.skills[best])
            best = s;
    }
    return best < 0 ? 0 : best;
}

const SoldierRecord* CampaignRoster::FindBestSoldier() const
{
    const SoldierRecord* best = nullptr;
    float bestSum = 0.0f;
    // Scans the whole roster, reserves included; ties keep the earlier place, and nullptr means no
    // record is available.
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

bool CampaignRoster::IsSoldierInRoster(int i) const
{
    return i >= 0 && i < Size && roster[i].IsInRoster();
}

bool CampaignRoster::IsRecordUsed(int i) const
{
    return i >= 0 && i < Size && roster[i].IsUsed();
}

namespace {

bool MatchesLocal(const SoldierRecord& record, bool filterLocal, bool onlyLocal)
{
    // With filterLocal, only records whose rank is exactly "Local" pass when onlyLocal is set, and
    // only the others pass when it is not.
    if (!filterLocal)
        return true;
    return (std::strcmp(record.rank, "Local") == 0) == onlyLocal;
}

} // namespace

int CampaignRoster::CountSoldiers(bool all, bool filterLocal, bool onlyLocal) const
{
    // With all, places 0 to Size - 2 are counted; otherwise only the squad places.
    const int end = all ? Size - 1 : SquadSize;
    int count = 0;
    for (int i = 0; i < end; ++i)
        if (roster[i].IsUsed() && MatchesLocal(roster[i], filterLocal, onlyLocal))
            ++count;
    return count;
}

int CampaignRoster::FindSoldier(int n, bool all, bool filterLocal, bool onlyLocal, bool* inFieldOut) const
{
    // Same scan limits as CountSoldiers; the nth used record that passes the Local filter is
    // returned, and inFieldOut says whether it is a squad place.
    const int end = all ? Size - 1 : SquadSize;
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
    // Falls back like GetSquadMemberIndex; lastEmpty tracks unused places only, not those the
    // filter rejected.
    const int place = lastEmpty >= 0 ? lastEmpty : Size - 1;
    if (inFieldOut)
        *inFieldOut = place < SquadSize;
    return place;
}

int CampaignRoster::CountAvailableSquad() const
{
    int count = 0;
    for (int i = 0; i < SquadSize; ++i)
        if (roster[i].IsAvailable())
            ++count;
    return count;
}

bool CampaignRoster::HasAvailableReserves() const
{
    for (int i = SquadSize; i < Size; ++i)
        if (roster[i].IsAvailable())
            return true;
    return false;
}

bool CampaignRoster::HasSquadLosses() const
{
    for (int i = 0; i < SquadSize; ++i)
        if (roster[i].status == SoldierRecord::KilledInAction || roster[i].status == SoldierRecord::MissingInAction)
            return true;
    return false;
}

bool CampaignRoster::IsSquadFit() const
{
    // Every roster member in the squad needs health 100 and morale of at least 5; a squad with no
    // such members counts as fit.
    for (int i = 0; i < SquadSize; ++i)
        if (roster[i].IsInRoster() && (roster[i].health < 100 || roster[i].morale < 5.0f))
            return false;
    return true;
}

float CampaignRoster::GetSquadInfiltration() const
{
    float infiltration = 0.0f;
    int count = 0;
    for (int i = 0; i < SquadSize; ++i)
        if (roster[i].IsAvailable()) {
            infiltration += SoldierRecord::GetSkill(roster[i], SoldierRecord::Infiltration, true);
            ++count;
        }
    // The average of the available members' morale-adjusted Infiltration, for example 0.6 and 0.4
    // give 0.5; 0 when no member is available.
    return count > 0 ? infiltration / float(count) : 0.0f;
}

// --- health, morale and equipment ---

void CampaignRoster::AddMorale(int n, float delta)
{
    SoldierRecord& record = roster[GetSquadMemberIndex(n)];
    // Morale stays within 0 to 10, so 9 + 3 gives 10.
    record.morale = Clamp(record.morale + delta, 0.0f, 10.0f);
}

float CampaignRoster::GetMorale(int n) const
{
    return roster[GetSquadMemberIndex(n)].morale;
}

void CampaignRoster::SetAllMoraleFull()
{
    for (SoldierRecord& record : roster)
        if (record.IsAvailable())
            record.morale = 10.0f;
}

void CampaignRoster::Rest(int healthGain, float moraleGain)
{
    // Only the squad rests; health is capped at 100.
    for (int i = 0; i < SquadSize; ++i) {
        SoldierRecord& record = roster[i];
        if (!record.IsAvailable())
            continue;
        record.health = std::min(100, record.health + healthGain);
        // Morale rises only while below 5 and never past it, so 4.2 + 1.5 gives 5, and morale
        // already above 5 is left alone.
        if (record.morale < 5.0f)
            record.morale = std::min(5.0f, record.morale + moraleGain);
    }
}

bool CampaignRoster::ReturnSoldiersToDuty()
{
    bool any = false;
    // Covers the whole roster and reports whether any soldier changed status.
    for (SoldierRecord& record : roster)
        if (record.status == SoldierRecord::Injured || record.status == SoldierRecord::InTraining) {
            record.status = SoldierRecord::Ready;
            any = true;
        }
    return any;
}

void CampaignRoster::SetSoldierHealth(int i, int health)
{
    SoldierRecord& record = GetSoldier(i);
    record.health = health;
    // A negative health for a roster member becomes 1 to 15; records outside the roster keep the
    // negative value.
    if (record.IsInRoster() && health < 0)
        record.health = 1 + int(random() % 15);
}

void CampaignRoster::Refill(bool all, const char* firstAidName)
{
    // Health and ammunition are reset for every place in range, empty ones included.
    const int end = all ? Size : SquadSize;
    for (int i = 0; i < end; ++i) {
        SoldierRecord& record = roster[i];
        // The killed keep their status, which alone keeps them out of the field.
        record.health = 100;
        for (int slot = 0; slot < SoldierRecord::SlotCount; ++slot)
            record.ammoFirst[slot] = record.ammoSecond[slot] = -1;
        // First aid goes only to available records, and only when a non-empty item name is given.
        if (!record.IsAvailable() || !firstAidName || !*firstAidName)
            continue;
        // Every empty slot from 3 on gets the item.
        for (int slot = 3; slot < SoldierRecord::SlotCount; ++slot)
            if (!record.itemNames[slot][0])
                CopyToField(record.itemNames[slot], firstAidName);
    }
}

void CampaignRoster::StoreItemsBrought(int i, const std::vector<ItemBrought>& items)
{
    SoldierRecord& record = GetSoldier(i);
    // The character carries his items in the order he selects them, not by slot: each finds its
    // slot again by name first, so that the player's fit-out stands as it was.
    const ItemBrought* placed[SoldierRecord::SlotCount] = {};
    std::vector<const ItemBrought*> unplaced;
    for (const ItemBrought& item : items) {
        // First pass: an item takes the first free slot from 1 whose current name matches and
        // whose kind fits, so a rifle brought back returns to the slot it left even if it was
        // selected last.
        int slot = 1;
        while (slot < SoldierRecord::SlotCount &&
               (placed[slot] || item.name != record.itemNames[slot] || !SoldierRecord::FitsSlot(item.kind, slot)))
            ++slot;
        if (slot < SoldierRecord::SlotCount)
            placed[slot] = &item;
        else
            unplaced.push_back(&item);
    }
    // Second pass: items that matched no name take the first free slot that fits their kind; an
    // item left without one is dropped.
    for (const ItemBrought* item : unplaced) {
        int slot = 1;
        while (slot < SoldierRecord::SlotCount && (placed[slot] || !SoldierRecord::FitsSlot(item->kind, slot)))
            ++slot;
        if (slot < SoldierRecord::SlotCount)
            placed[slot] = item;
    }
    // Slots 1 and up are rewritten in full, so a slot no item took ends up empty with ammunition
    // -1.
    for (int slot = 1; slot < SoldierRecord::SlotCount; ++slot) {
        CopyToField(record.itemNames[slot], placed[slot] ? placed[slot]->name : std::string());
        record.ammoFirst[slot] = placed[slot] ? placed[slot]->ammoFirst : -1;
        record.ammoSecond[slot] = placed[slot] ? placed[slot]->ammoSecond : -1;
    }
    // Slot 0 is always the knife, whatever was brought.
    CopyToField(record.itemNames[0], "Knife");
    record.ammoFirst[0] = record.ammoSecond[0] = -1;
}

int CampaignRoster::PlaceSoldier(const SoldierRecord& record, int slot)
{
    slot = std::clamp(slot, 0, Size - 1);
    // A non-empty record overwrites the place, whatever was there.
    if (record.status != SoldierRecord::Empty) {
        roster[slot] = record;
        return slot;
    }
    // Dismissal swaps the place with the first reserve place that is Empty, killed or missing,
    // moving the old soldier into the reserves; with no such reserve place nothing changes.
    for (int i = SquadSize; i < Size; ++i) {
        const int status = roster[i].status;
        if (status == SoldierRecord::Empty || status == SoldierRecord::KilledInAction ||
            status == SoldierRecord::MissingInAction) {
            std::swap(roster[slot], roster[i]);
            break;
        }
    }
    return slot;
}

float CampaignRoster::GetEquipmentWeight(int place, const std::function<float(const char* item)>& weightOf) const
{
    const SoldierRecord& record = GetSoldier(place);
    // Starts from 0.5 and adds each named item in slots 1 and up, leaving out slot 0; items of 8
    // and 2 give 10.5, and without weightOf the result is 0.5.
    float weight = 0.5f;
    for (int slot = 1; slot < SoldierRecord::SlotCount; ++slot)
        if (record.itemNames[slot][0] && weightOf)
            weight += weightOf(record.itemNames[slot]);
    return weight;
}

std::string CampaignRoster::DescribeSoldier(const SoldierRecord& record, int slot, bool withRank, bool withStatus,
                                           float equipmentWeight) const
{
    char piece[256];
    std::string text = withRank ? FormatText(piece, "%s %s\n", record.rank, record.name)
                                : FormatText(piece, "%s\n", record.name);
    // Ties keep the lowest skill index, whose title names the soldier.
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
    // Morale 7.5 shows as "Morale: 75%"; a soldier with health below 1 shows "--".
    text += record.health < 1 ? std::string("Morale: --") : std::string(FormatText(piece, "Morale: %.0f%%", record.morale * 10.0f));
    // The weight line appears only for a slot of 0 or more, using the weight the caller passed.
    if (slot >= 0)
        text += FormatText(piece, "\nEquipment Weight: %.1f lbs", equipmentWeight);
    return text;
}


void CampaignRoster::Save(SaveStream& stream) const
{
    // Each place is written as RecordBytes bytes in place order, so the block's size follows Size
    // and RecordBytes.
    std::uint8_t record[SoldierRecord::RecordBytes];
    for (const SoldierRecord& soldier : roster) {
        soldier.Write(record);
        stream.WriteBytes(record, sizeof record);
    }
}

void CampaignRoster::Load(SaveStream& stream)
{
    // Reads the places in the order Save wrote them; changing either side alone shifts every
    // record after it.
    std::uint8_t record[SoldierRecord::RecordBytes];
    for (SoldierRecord& soldier : roster) {
        stream.ReadBytes(record, sizeof record);
        soldier.Read(record);
    }
}
