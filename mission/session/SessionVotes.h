#pragma once

#include <cstdint>

// The votes of a network game (kick 0, kick and ban 1, next map 2): the host starts them,
// everybody counts them, and their outcome is carried out and shown.
class SessionVotes {
public:
    virtual ~SessionVotes() = default;

    // False when a vote of the type runs; a team filter outside 0-8 lets every player vote.
    virtual bool StartVote(int target, int type, std::uint32_t duration, int teamFilter) = 0;
    // False when no vote of the type runs or the slot is no voter.
    virtual bool CastVote(int slot, int type, int vote) = 0;
    virtual void CancelVote(int type) = 0;
    // The player a kick or ban vote is about; -1 for the map vote or an unknown type.
    virtual int VoteTarget(int type) const = 0;
    virtual void KickVoteResult(int slot, bool passed) = 0;
    virtual void KickBanVoteResult(int slot, bool passed) = 0;
};
