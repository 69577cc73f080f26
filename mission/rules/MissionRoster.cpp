/*
 * Keeps the mission's squads, its order targets and a byte score table of little-endian 16-bit
 * counters: slot scores, then slot deaths, then slot kills, each block two bytes per player slot,
 * then the team scores. Every scoring method goes through AddPoints, so points given to a slot
 * also go to its team when the team is 1 to TeamCount. Deaths and kills count for the slot alone.
 * The squad queries walk the owned squads in order.
 */
#include "mission/rules/MissionRoster.h"

#include "characters/player/Player.h"
#include "mission/modes/GameRules.h"

#include <algorithm>

namespace {

// The blocks sit back to back, so for slot 3 the kills counter is at PlayerSlots * 4 + 6.
constexpr int PlayerSlots = MissionRoster::PlayerSlots;
constexpr int DeathsOffset = PlayerSlots * 2;
constexpr int KillsOffset = PlayerSlots * 4;
constexpr int TeamsOffset = PlayerSlots * 6;

// The score table keeps little-endian 16-bit counters, as it is saved and sent.
int ReadCounter(const std::uint8_t* table, int offset)
{
    // Casting through int16 makes the counters signed: the bytes 0xFF, 0xFF read as -1.
    return std::int16_t(std::uint16_t(table[offset] | table[offset + 1] << 8));
}

void AddToCounter(std::uint8_t* table, int offset, int amount)
{
    // The sum is cut to 16 bits, so 32767 + 1 is stored as -32768.
    const std::uint16_t value = std::uint16_t(ReadCounter(table, offset) + amount);
    table[offset] = std::uint8_t(value);
    table[offset + 1] = std::uint8_t(value >> 8);
}

bool ValidSlot(int slot) { return slot >= 0 && slot < PlayerSlots; }
// Team 0 has no team counter, so its points go to the slot alone.
bool ValidTeam(int team) { return team >= 1 && team <= MissionRoster::TeamCount; }

// Adds to the slot's score and, for a team other than 0, to the team's.
void AddPoints(std::uint8_t* table, int slot, int team, int points)
{
    AddToCounter(table, slot * 2, points);
    if (ValidTeam(team))
        AddToCounter(table, TeamsOffset + (team - 1) * 2, points);
}

} // namespace

// Out of line: the squads are deleted here rather than in every file that includes the header.
MissionRoster::MissionRoster() = default;
MissionRoster::~MissionRoster() = default;

void MissionRoster::ReadFriendlyFireSettings(const GameRules& rules)
{
    settingsFriendlyFire = rules.friendlyFire;
    settingsAreaDamage = rules.friendlyAreaDamage;
}

Squad* MissionRoster::FindSquadOf(const Character* character) const
{
    if (!character)
        return nullptr;
    for (const std::unique_ptr<Squad>& squad : squads)
        if (squad->Contains(character))
            return squad.get();
    return nullptr;
}

int MissionRoster::CountSquadsPerTeam(int team) const
{
    int count = 0;
    for (const std::unique_ptr<Squad>& each : squads)
        count += each->team == team ? 1 : 0;
    return count;
}

void MissionRoster::CountLivingPlayerSquadsPerTeam(int (&counts)[TeamCount]) const
{
    // counts[team - 1] holds team 1 to TeamCount; squads of other teams or led by a non-squad
    // character are skipped.
    std::fill(std::begin(counts), std::end(counts), 0);
    for (const std::unique_ptr<Squad>& squad : squads) {
        const Player* leader = squad ? squad->GetLeader() : nullptr;
        if (!leader || leader->kind != Character::SquadKind || !ValidTeam(squad->team))
            continue;
        for (int i = 0; i < squad->GetMemberCount(); ++i) {
            const Player* member = squad->GetMember(i);
            // A squad counts once, as soon as one non-ally member is alive or has lives left.
            if ((member->health > 0 || member->GetLives() > 0) && !(member->roles & Character::Ally)) {
                ++counts[squad->team - 1];
                break;
            }
        }
    }
}

int MissionRoster::CountPlayersNotInTeam(int team) const
{
    int count = 0;
    for (const std::unique_ptr<Squad>& other : squads)
        if (other && other->team != team)
            count += other->GetMemberCount();
    return count;
}

const char* MissionRoster::GetTeamName(int team)
{
    static constexpr const char* names[9] = {"MIA soldiers", "1st company", "2nd company", "3rd company", "4th company",
                                             "5th company",  "6th company", "7th company", "8th company"};
    // Index 0 is team 0; any team outside 0 to 8 gets an empty name.
    return team >= 0 && team < 9 ? names[team] : "";
}

int MissionRoster::GetScore(int slot) const { return ValidSlot(slot) ? ReadCounter(scoreTable, slot * 2) : 0; }
int MissionRoster::GetDeaths(int slot) const { return ValidSlot(slot) ? ReadCounter(scoreTable, DeathsOffset + slot * 2) : 0; }
int MissionRoster::GetKills(int slot) const { return ValidSlot(slot) ? ReadCounter(scoreTable, KillsOffset + slot * 2) : 0; }

int MissionRoster::GetTeamScore(int team) const
{
    // Only the team's low byte is used, so 257 reads as team 1.
    const int entry = std::uint8_t(team);
    return ValidTeam(entry) ? ReadCounter(scoreTable, TeamsOffset + (entry - 1) * 2) : 0;
}

int MissionRoster::GetTopScore(int teamCount) const
{
    // Starting at -30000 lets a negative score still be the top one.
    int top = -30000;
    for (int team = 1; team <= teamCount; ++team)
        top = std::max(top, GetTeamScore(team));
    for (int slot = 0; slot < PlayerSlots; ++slot)
        top = std::max(top, GetScore(slot));
    return top;
}

void MissionRoster::AddCaptureScore(int slot, int team)
{
    if (!ValidSlot(slot))
        return;
    // Team 0 becomes -1, so every squad with a team other than -1 counts as opponents. Ten points
    // per opponent, capped: 3 opponents give 30, 6 give 50.
    AddPoints(scoreTable, slot, team, std::min(50, 10 * CountPlayersNotInTeam(team != 0 ? team : -1)));
}

int MissionRoster::AddPointsPerOpponent(int slot, int team)
{
    // Three points per opponent, capped at 15: 4 give 12, 6 give 15. The amount is returned even
    // when the slot is invalid.
    const int points = std::min(15, 3 * CountPlayersNotInTeam(team != 0 ? team : -1));
    if (ValidSlot(slot))
        AddPoints(scoreTable, slot, team, points);
    return points;
}

void MissionRoster::SubtractPointsPerOpponent(int slot, int team)
{
    if (ValidSlot(slot))
        AddPoints(scoreTable, slot, team, -3 * CountPlayersNotInTeam(team != 0 ? team : -1));
}

void MissionRoster::MoveSlotScores(int oldSlot, int newSlot)
{
    if (oldSlot == newSlot || !ValidSlot(oldSlot) || !ValidSlot(newSlot))
        return;
    // The new slot keeps its own counts plus the old slot's, and the old one ends at 0. Team
    // totals are not touched.
    for (int offset : {0, DeathsOffset, KillsOffset}) {
        AddToCounter(scoreTable, offset + newSlot * 2, ReadCounter(scoreTable, offset + oldSlot * 2));
        AddToCounter(scoreTable, offset + oldSlot * 2, -ReadCounter(scoreTable, offset + oldSlot * 2));
    }
}

void MissionRoster::AddKill(int slot, int team)
{
    if (!ValidSlot(slot))
        return;
    AddPoints(scoreTable, slot, team, 1);
    AddToCounter(scoreTable, KillsOffset + slot * 2, 1);
}

void MissionRoster::AddScore(int slot, int team)
{
    if (ValidSlot(slot))
        AddPoints(scoreTable, slot, team, 1);
}

void MissionRoster::AddDeath(int slot)
{
    if (ValidSlot(slot))
        AddToCounter(scoreTable, DeathsOffset + slot * 2, 1);
}

void MissionRoster::PenalizeScore(int slot)
{
    if (ValidSlot(slot))
        AddToCounter(scoreTable, slot * 2, -3);
}

void MissionRoster::DecrementScore(int slot)
{
    if (ValidSlot(slot))
        AddToCounter(scoreTable, slot * 2, -1);
}

void MissionRoster::ResetPlayerScore(int slot)
{
    if (!ValidSlot(slot))
        return;
    // Subtracting each counter's own value sets it to 0 without touching the team total.
    for (int offset : {0, DeathsOffset, KillsOffset})
        AddToCounter(scoreTable, offset + slot * 2, -ReadCounter(scoreTable, offset + slot * 2));
}

void MissionRoster::SelectOrderTarget(Character* character)
{
    if (!character)
        return;
    // Only the controlled character is marked selected.
    if (character == controlledCharacter)
        character->selected = true;
    const std::int16_t id = character->GetID();
    const auto found = std::find(orderTargets.begin(), orderTargets.end(), id);
    // A known ID becomes the current target. A new ID is appended and leaves currentOrderTarget
    // unchanged.
    if (found != orderTargets.end())
        currentOrderTarget = int(found - orderTargets.begin());
    else
        orderTargets.push_back(id);
}
