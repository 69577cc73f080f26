#pragma once

#include <array>
#include <cstdint>
#include <functional>

// What a vote asks of the game: the networking clock (milliseconds) and whether a player slot is
// taken. Tests hand in their own.
struct VoteWorld {
    std::function<std::uint32_t()> now;
    std::function<bool(int slot)> slotInUse;
};

// One vote of the players of a network game: each slot's answer (1 yes, 0 no, 2 undecided), the
// share of yes votes that carries it, its end time and the team whose players vote.
class Vote {
public:
    static constexpr int VoteBytes = 128;
    static constexpr int CountedSlots = 32;
    static constexpr std::uint8_t Yes = 1, No = 0, Undecided = 2;
    static constexpr int EveryTeam = -1;

    explicit Vote(const VoteWorld& world) : world(world) {}

    // Every answer undecided, the vote running until now + duration; the end time.
    std::uint32_t Start(float ratio, std::uint32_t duration, int teamFilter, const std::uint8_t* teamTable);
    // Stores the answer of a slot 0 to 31 while the vote runs; false when refused.
    bool Cast(int slot, int vote);
    void Cancel() { active = false; }
    void Reset() { active = false; }
    bool IsActive() const { return active; }
    // Milliseconds to the end while running, else 0.
    std::uint32_t GetTimeLeft() const;
    // The answers of the slots in use whose team passes the filter.
    void Count(int& yes, int& no, int& undecided) const;
    int RequiredYesVotes() const;
    // Each ends the vote when it answers true. Undecided voters count against a pass.
    bool HasPassed();
    bool HasFailed();
    float Ratio() const { return ratio; }
    int TeamFilter() const { return teamFilter; }

private:
    bool Over() const;

    const VoteWorld& world;
    std::array<std::uint8_t, VoteBytes> votes{};
    float ratio = 0.0f;
    bool active = false;
    std::uint32_t endTime = 0;
    int teamFilter = EveryTeam;
    const std::uint8_t* teams = nullptr;
};

// The three votes of a network game, by type, and the targets of the kick and ban votes.
class VoteBox {
public:
    enum Type { Kick = 0, KickBan = 1, NextMap = 2, TypeCount = 3 };
    static constexpr std::uint32_t RequestDuration = 60000;

    VoteBox();
    VoteBox(const VoteBox&) = delete;
    VoteBox& operator=(const VoteBox&) = delete;

    static float RatioOf(int type);
    // False for an unknown type or one that already runs.
    bool Start(int target, int type, std::uint32_t duration, int teamFilter, const std::uint8_t* teamTable);
    bool Cast(int slot, int type, int vote);
    void Cancel(int type);
    void ResetAll();
    Vote* Get(int type) { return type >= 0 && type < TypeCount ? &votes[std::size_t(type)] : nullptr; }
    const Vote* Get(int type) const { return type >= 0 && type < TypeCount ? &votes[std::size_t(type)] : nullptr; }
    int Target(int type) const { return type == Kick || type == KickBan ? targets[std::size_t(type)] : -1; }

    VoteWorld world;

private:
    std::array<Vote, TypeCount> votes;
    std::array<std::int16_t, 2> targets{{-1, -1}};
};
