/*
 * Runs the votes of a network game. Each Vote keeps one answer byte per slot, times itself against
 * the VoteWorld clock, and counts only slots in use that pass its team filter. VoteBox starts a
 * vote by type with that type's ratio and kick target. Cast then stores answers until HasPassed or
 * HasFailed reports an outcome and switches the vote off.
 */
#include "mission/commands/Vote.h"

#include <cmath>

namespace {

// Wrap-safe: the networking clock runs over 2^32 ms.
bool Later(std::uint32_t a, std::uint32_t b)
{
    // The difference is read as signed. After the clock wraps, with a = 5 and b = 0xFFFFFFF0, a -
    // b is 21, so a still counts as later.
    return std::int32_t(a - b) > 0;
}

} // namespace

std::uint32_t Vote::Start(float shareNeeded, std::uint32_t duration, int filter, const std::uint8_t* teamTable)
{
    votes.fill(Undecided);
    ratio = shareNeeded;
    active = true;
    // Without a clock the vote starts at time 0 and ends at the duration.
    endTime = (world.now ? world.now() : 0) + duration;
    teamFilter = filter;
    teams = teamTable;
    return endTime;
}

bool Vote::Cast(int slot, int vote)
{
    // Only the counted slots take answers: anything else is a peer's bad record.
    if (!active || slot < 0 || slot >= CountedSlots)
        return false;
    votes[std::size_t(slot)] = std::uint8_t(vote);
    return true;
}

bool Vote::Over() const
{
    return Later(world.now ? world.now() : 0, endTime);
}

std::uint32_t Vote::GetTimeLeft() const
{
    if (!active || Over())
        return 0;
    return endTime - (world.now ? world.now() : 0);
}

void Vote::Count(int& yes, int& no, int& undecided) const
{
    yes = no = undecided = 0;
    for (int slot = 0; slot < CountedSlots; ++slot) {
        if (!world.slotInUse || !world.slotInUse(slot))
            continue;
        if (teamFilter != EveryTeam && (!teams || teams[slot] != teamFilter))
            continue;
        const std::uint8_t vote = votes[std::size_t(slot)];
        if (vote == Yes)
            ++yes;
        else if (vote == No)
            ++no;
        else
            ++undecided;
    }
}

int Vote::RequiredYesVotes() const
{
    int yes, no, undecided;
    Count(yes, no, undecided);
    // Rounded up: 5 counted voters at ratio 0.51 give 2.55, so 3 yes votes are needed.
    return int(std::ceil(float(yes + no + undecided) * ratio));
}

bool Vote::HasPassed()
{
    if (!active || Over())
        return false;
    int yes, no, undecided;
    Count(yes, no, undecided);
    // Undecided voters stay in the denominator. 3 yes, 1 no and 1 undecided give 0.6, which
    // carries 0.51 but not a kick-ban's 0.75. With no yes or no answers the share is 0.
    const float share = yes + no > 0 ? float(yes) / float(yes + no + undecided) : 0.0f;
    if (share < ratio)
        return false;
    active = false;
    return true;
}

bool Vote::HasFailed()
{
    if (!active)
        return false;
    int yes, no, undecided;
    Count(yes, no, undecided);
    const float answered = yes + no > 0 ? float(yes) / float(yes + no) : 0.0f;
    const bool decidedNo = undecided == 0 && answered < ratio;
    // The vote fails in three cases: everyone answered and yes falls short among the answers; even
    // every undecided voter turning yes could not reach RequiredYesVotes; or time is up.
    const bool unreachable = undecided < RequiredYesVotes() - yes;
    if (!decidedNo && !unreachable && !Over())
        return false;
    active = false;
    return true;
}

VoteBox::VoteBox() : votes{Vote(world), Vote(world), Vote(world)} {}

float VoteBox::RatioOf(int type)
{
    // Kick-ban needs three quarters; kick and next map need a bare majority.
    return type == KickBan ? 0.75f : 0.51f;
}

bool VoteBox::Start(int target, int type, std::uint32_t duration, int teamFilter, const std::uint8_t* teamTable)
{
    Vote* vote = Get(type);
    if (!vote || vote->IsActive())
        return false;
    vote->Start(RatioOf(type), duration, teamFilter, teamTable);
    if (type == Kick || type == KickBan)
        targets[std::size_t(type)] = std::int16_t(target);
    return true;
}

bool VoteBox::Cast(int slot, int type, int vote)
{
    Vote* record = Get(type);
    return record && record->Cast(slot, vote);
}

void VoteBox::Cancel(int type)
{
    if (Vote* vote = Get(type))
        vote->Cancel();
}

void VoteBox::ResetAll()
{
    for (Vote& vote : votes)
        vote.Reset();
}
