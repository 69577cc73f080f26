/*
 * Gives SoldierRecord its defaults, the skill value it acts with and its fixed-size saved form,
 * and holds the skill, medal and status-overlay tables behind it. Write lays each field out at a
 * fixed byte offset in little-endian order. Read checks the same bytes into a temporary and takes
 * it only when every check passes. GetSkill weighs a stored skill by injury, morale and the
 * medals' factors, and the table getters return neutral entries for indexes out of range.
 */
#include "campaign/roster/SoldierRecord.h"

#include <cmath>
#include <cstring>

#include "campaign/files/FixedText.h"
#include "engine/core/q3DError.h"

namespace {

constexpr SkillInfo skillTable[SoldierRecord::SkillCount] = {
    {"Hand-To-Hand", "Hand-To-Hand - increases damage done by melee weapons", "Hand-To-Hand"},
    {"Sidearms", "Sidearms - increases accuracy and damage done by pistols", "Sidearms"},
    {"Small Arms", "Small Arms - increases accuracy and damage done by rifles and sub-machine guns", "Rifleman"},
    {"Heavy Weapons", "Heavy Weapons - increases accuracy and damage done by machineguns", "Heavy Weapons"},
    {"Grenades", "Grenades - increases damage and throwing distance of grenades", "Grenadier"},
    {"Explosives", "Explosives - increases damage and blast radius of explosives", "Explosives"},
    {"Fieldcraft", "Fieldcraft - increases accuracy and damage done when sniping", "Sniper"},
    // Titled after the skill itself: a soldier best at toughness is no rifleman.
    {"Toughness", "Toughness - decreases damage taken", "Toughness"},
    {"Infiltration", "Infiltration - can move more silently and hide in brush/grass easier", "Ranger"},
    {"Medicine", "Medicine - increases health recovered when using a first-aid kit", "Medic"},
};

constexpr int AllSkills = 10;
// Entries are indexed by the Medal enum; GetSkill applies the first three to every skill and each
// later one only to the skill it names.
constexpr MedalEffect medalTable[SoldierRecord::MedalCount] = {
    {1.02f, AllSkills}, {1.04f, AllSkills}, {1.06f, AllSkills}, {1.01f, 7}, {1.05f, 8}, {1.1f, 0},
    {1.05f, 5},         {1.05f, 9},         {1.05f, 7},         {1.05f, 7}, {1.0f, -1},
};

// Indexed by status: Empty and Ready have no overlay.
constexpr const char* overlays[] = {
    nullptr,
    nullptr,
    "GameData/Menus/SoldierIcons/WoundedOverlay.tga",
    "GameData/Menus/SoldierIcons/PermanentlyWoundedOverlay.tga",
    "GameData/Menus/SoldierIcons/KIAOverlay.tga",
    "GameData/Menus/SoldierIcons/MIAOverlay.tga",
    "GameData/Menus/SoldierIcons/UnavailableOverlay.tga",
};

// Byte offsets of the saved form, in field order with the natural alignment of each field.
constexpr std::size_t NameAt = 0;
constexpr std::size_t BioAt = NameAt + SoldierRecord::NameSize;
// The bio ends at byte 1025 (25 + 1000); the int that follows is aligned to 1028.
constexpr std::size_t ModelAt = 1028;
constexpr std::size_t IconAt = ModelAt + 4;
constexpr std::size_t VoiceAt = IconAt + SoldierRecord::IconPathSize;
constexpr std::size_t ItemsAt = VoiceAt + 4;
constexpr std::size_t AmmoFirstAt = ItemsAt + SoldierRecord::SlotCount * SoldierRecord::ItemNameSize;
constexpr std::size_t AmmoSecondAt = AmmoFirstAt + 4 * SoldierRecord::SlotCount;
constexpr std::size_t MedalsAt = AmmoSecondAt + 4 * SoldierRecord::SlotCount;
constexpr std::size_t RankAt = MedalsAt + 4 * SoldierRecord::MedalCount;
constexpr std::size_t HealthAt = RankAt + SoldierRecord::RankSize;
constexpr std::size_t SkillsAt = HealthAt + 4;
constexpr std::size_t MoraleAt = SkillsAt + 4 * SoldierRecord::SkillCount;
constexpr std::size_t FieldFlagAt = MoraleAt + 4;
// Following the sums gives FieldFlagAt 1616, whose one byte is padded to 1620 so the status stays
// aligned, and the record ends at 1624.
constexpr std::size_t StatusAt = 1620;
static_assert(BioAt + SoldierRecord::BioSize <= ModelAt);
static_assert(FieldFlagAt + 1 <= StatusAt && StatusAt + 4 == SoldierRecord::RecordBytes);

// Writes the byte order by hand, so the saved form does not depend on the machine's own order.
void PutInt(std::uint8_t* at, std::int32_t value)
{
    const auto v = std::uint32_t(value);
    at[0] = std::uint8_t(v);
    at[1] = std::uint8_t(v >> 8);
    at[2] = std::uint8_t(v >> 16);
    at[3] = std::uint8_t(v >> 24);
}

void PutFloat(std::uint8_t* at, float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, 4);
    PutInt(at, std::int32_t(bits));
}

std::int32_t GetInt(const std::uint8_t* at)
{
    return std::int32_t(std::uint32_t(at[0]) | std::uint32_t(at[1]) << 8 | std::uint32_t(at[2]) << 16 |
                        std::uint32_t(at[3]) << 24);
}

// The finite check is needed because Clamp lets a NaN through: every comparison with NaN is false.
float GetFloat(const std::uint8_t* at, const char* what)
{
    const std::uint32_t bits = std::uint32_t(GetInt(at));
    float value;
    std::memcpy(&value, &bits, 4);
    if (!std::isfinite(value))
        throw q3DError("Soldier record: the %s is not a finite number", what);
    return value;
}

template <std::size_t N>
void PutText(std::uint8_t* at, const char (&text)[N])
{
    // Terminates a local copy, so the record's own field is never changed by saving.
    char field[N];
    std::memcpy(field, text, N);
    TerminateField(field);
    std::memcpy(at, field, N);
}

template <std::size_t N>
void GetText(const std::uint8_t* at, char (&text)[N])
{
    std::memcpy(text, at, N);
    TerminateField(text);
}

float Clamp(float v, float low, float high)
{
    return v < low ? low : (v > high ? high : v);
}

} // namespace

void SoldierRecord::Clear()
{
    *this = SoldierRecord{};
    // The assignment above has already emptied name, rank and items and zeroed the medals; only
    // the fields that differ from the member initializers are set after it.
    CopyToField(bio, "Unknown bio");
    for (int i = 0; i < SlotCount; ++i)
        ammoFirst[i] = ammoSecond[i] = -1;
    health = 100;
    modelIndex = 0;
    voiceIndex = 1;
    for (float& skill : skills)
        skill = 0.8f;
    morale = 5.0f;
    fieldFlag = 0;
    status = Ready;
}

float SoldierRecord::GetSkill(const SoldierRecord& record, int skill, bool withMorale)
{
    if (skill < 0 || skill >= SkillCount)
        return 0.0f;
    float v = record.skills[skill];
    // Only toughness drops for injured or disabled soldiers, by a fifth.
    if (skill == Toughness && (record.status == Injured || record.status == Disabled))
        v *= 0.8f;
    if (withMorale)
        v *= record.morale * 0.02f + 0.9f;
    for (int medal = Bronze; medal <= Gold; ++medal)
        v *= std::pow(medalTable[medal].factor, float(record.medals[medal]));
    for (int medal = WoundMedal; medal < MedalCount; ++medal)
        if (medalTable[medal].skill == skill)
            v *= std::pow(medalTable[medal].factor, float(record.medals[medal]));
    // Medals and morale can push past 1, so the result is clamped to 0 to 1.
    return Clamp(v, 0.0f, 1.0f);
}

void SoldierRecord::Write(std::uint8_t (&out)[RecordBytes]) const
{
    // Zeroing first makes the alignment padding between fields come out as zeros.
    std::memset(out, 0, RecordBytes);
    PutText(out + NameAt, name);
    PutText(out + BioAt, bio);
    PutInt(out + ModelAt, modelIndex);
    PutText(out + IconAt, iconPath);
    PutInt(out + VoiceAt, voiceIndex);
    for (int i = 0; i < SlotCount; ++i) {
        PutText(out + ItemsAt + std::size_t(i) * ItemNameSize, itemNames[i]);
        PutInt(out + AmmoFirstAt + 4 * std::size_t(i), ammoFirst[i]);
        PutInt(out + AmmoSecondAt + 4 * std::size_t(i), ammoSecond[i]);
    }
    for (int i = 0; i < MedalCount; ++i)
        PutInt(out + MedalsAt + 4 * std::size_t(i), medals[i]);
    PutText(out + RankAt, rank);
    PutInt(out + HealthAt, health);
    for (int i = 0; i < SkillCount; ++i)
        PutFloat(out + SkillsAt + 4 * std::size_t(i), skills[i]);
    PutFloat(out + MoraleAt, morale);
    out[FieldFlagAt] = fieldFlag;
    PutInt(out + StatusAt, status);
}

void SoldierRecord::Read(const std::uint8_t (&in)[RecordBytes])
{
    // Filled in a temporary, so a throw part way leaves this record unchanged.
    SoldierRecord record;
    GetText(in + NameAt, record.name);
    GetText(in + BioAt, record.bio);
    record.modelIndex = GetInt(in + ModelAt);
    if (record.modelIndex < -1 || record.modelIndex >= 128)
        throw q3DError("Soldier record: model index %d is outside -1 to 127", record.modelIndex);
    GetText(in + IconAt, record.iconPath);
    record.voiceIndex = GetInt(in + VoiceAt);
    // The soldier files give 0 to 1000; the level picks a voice set by it.
    if (record.voiceIndex < 0 || record.voiceIndex > 1000)
        throw q3DError("Soldier record: voice index %d is outside 0 to 1000", record.voiceIndex);
    for (int i = 0; i < SlotCount; ++i) {
        // Item names are copied and terminated by hand, unlike the other texts.
        std::memcpy(record.itemNames[i], in + ItemsAt + std::size_t(i) * ItemNameSize, ItemNameSize);
        TerminateField(record.itemNames[i]);
        record.ammoFirst[i] = GetInt(in + AmmoFirstAt + 4 * std::size_t(i));
        record.ammoSecond[i] = GetInt(in + AmmoSecondAt + 4 * std::size_t(i));
    }
    for (int i = 0; i < MedalCount; ++i) {
        record.medals[i] = GetInt(in + MedalsAt + 4 * std::size_t(i));
        // The score medals may be won once per campaign; the others stop at three.
        const int most = i <= Gold ? 1000 : 3;
        if (record.medals[i] < 0 || record.medals[i] > most)
            throw q3DError("Soldier record: medal %d awarded %d times, outside 0 to %d", i, record.medals[i], most);
    }
    GetText(in + RankAt, record.rank);
    record.health = GetInt(in + HealthAt);
    // Health may be far below zero, but never above 100.
    if (record.health > 100 || record.health < -100000)
        throw q3DError("Soldier record: health %d is out of range", record.health);
    for (int i = 0; i < SkillCount; ++i)
        record.skills[i] = Clamp(GetFloat(in + SkillsAt + 4 * std::size_t(i), "skill"), 0.0f, 1.0f);
    record.morale = Clamp(GetFloat(in + MoraleAt, "morale"), 0.0f, 10.0f);
    record.fieldFlag = in[FieldFlagAt];
    record.status = GetInt(in + StatusAt);
    if (record.status < Empty || record.status > InTraining)
        throw q3DError("Soldier record: status %d is not one of 0 to 6", record.status);
    *this = record;
}

const SkillInfo& GetSkillInfo(int skill)
{
    static constexpr SkillInfo none{"", "", ""};
    // An index out of range gets an entry of empty texts rather than a fault.
    return skill >= 0 && skill < SoldierRecord::SkillCount ? skillTable[skill] : none;
}

const MedalEffect& GetMedalEffect(int medal)
{
    // The neutral effect: factor 1 and no skill.
    static constexpr MedalEffect none{1.0f, -1};
    return medal >= 0 && medal < SoldierRecord::MedalCount ? medalTable[medal] : none;
}

const char* GetStatusOverlay(int status)
{
    return status >= 0 && status <= SoldierRecord::InTraining ? overlays[status] : nullptr;
}
