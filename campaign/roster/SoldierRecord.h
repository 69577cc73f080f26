#pragma once

#include <cstddef>
#include <cstdint>

// One roster place of the campaign: everything about a soldier that survives from one mission to
// the next. A plain record copied as a whole; its saved form is 1624 bytes (Write and Read).
struct SoldierRecord {
    static constexpr int NameSize = 25;
    static constexpr int BioSize = 1000;
    static constexpr int IconPathSize = 100;
    static constexpr int SlotCount = 6;
    static constexpr int ItemNameSize = 40;
    static constexpr int MedalCount = 11;
    static constexpr int RankSize = 100;
    static constexpr int SkillCount = 10;
    static constexpr std::size_t RecordBytes = 1624;

    enum Status : std::int32_t {
        Empty = 0,
        Ready = 1,
        Injured = 2,
        Disabled = 3,
        KilledInAction = 4,
        MissingInAction = 5,
        InTraining = 6,
    };
    enum Skill {
        HandToHand = 0, Sidearms, SmallArms, HeavyWeapons, Grenades, Explosives, Fieldcraft, Toughness,
        Infiltration, Medicine,
    };
    enum Medal {
        Bronze = 0, Silver, Gold, WoundMedal, Infiltrator, BladeSpecialist, Tactician, Commander, OldSoldier,
        BornLeader, MedalOfMud,
    };

    char name[NameSize] = {};
    char bio[BioSize] = {};
    std::int32_t modelIndex = 0;
    char iconPath[IconPathSize] = {};
    std::int32_t voiceIndex = 1;
    char itemNames[SlotCount][ItemNameSize] = {};
    std::int32_t ammoFirst[SlotCount] = {};
    std::int32_t ammoSecond[SlotCount] = {};
    std::int32_t medals[MedalCount] = {};
    char rank[RankSize] = {};
    std::int32_t health = 100;
    float skills[SkillCount] = {};
    float morale = 5.0f;
    std::uint8_t fieldFlag = 0;
    std::int32_t status = Empty;

    // Name and rank empty, bio "Unknown bio", no items, full ammunition, no medals, health 100,
    // model 0, voice 1, every skill 0.8, morale 5, status ready.
    void Clear();

    bool IsAvailable() const { return status >= Ready && status <= Disabled; }
    bool IsInRoster() const { return status != Empty && status != KilledInAction && status != MissingInAction; }
    bool IsUsed() const { return status != Empty; }
    // Whether an item definition's kind fits an equipment slot (1 to 5): kind 0 only slot 1, kind
    // 1 only slot 2, kind 2 only slots 3 to 5, any other kind every slot.
    static bool FitsSlot(int kind, int slot)
    {
        switch (kind) {
        case 0: return slot == 1;
        case 1: return slot == 2;
        case 2: return slot >= 3 && slot < SlotCount;
        default: return slot >= 1 && slot < SlotCount;
        }
    }

    // The skill through which the soldier acts: injury, morale and medals applied, 0 to 1.
    static float GetSkill(const SoldierRecord& record, int skill, bool withMorale);

    // The saved form, little-endian with the record's natural padding as zeros.
    void Write(std::uint8_t (&out)[RecordBytes]) const;
    // Refuses with q3DError a status, medal count, model index or float out of range; every text
    // is cut to its field and terminated.
    void Read(const std::uint8_t (&in)[RecordBytes]);
};

// The tables of the skills and medals, indexed as in the record.
struct SkillInfo {
    const char* name;
    const char* description;
    const char* title; // given to a soldier whose best skill it is
};
const SkillInfo& GetSkillInfo(int skill);

// How much one award multiplies its skill, and which skill (-1 none, 10 all ten).
struct MedalEffect {
    float factor;
    int skill;
};
const MedalEffect& GetMedalEffect(int medal);

// The overlay image of a status in the roster screens, or null.
const char* GetStatusOverlay(int status);
