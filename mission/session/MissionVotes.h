#pragma once

#include "mission/session/SessionVotes.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CommandNetwork;
class NetworkSession;
class MissionSession;
class VoteBox;

// The mission's side of the votes: starts and counts them in the vote box, carries out a finished
// vote on the host (kick, ban, next map) and tells the players, and lists what runs for the HUD.
class MissionVotes : public SessionVotes {
public:
    struct Links {
        // The host's administration; null outside a network game.
        std::function<CommandNetwork*()> commands;
        // The way the host's records go to its players; null outside a network game.
        std::function<NetworkSession*()> session;
        // The map vote passed on the host: on to the next map.
        std::function<void()> nextMap;
        // A line shown on screen for that many milliseconds.
        std::function<void(std::uint32_t milliseconds, const std::string& text)> show;
    };

    MissionVotes(VoteBox& box, const std::uint8_t* teams, const MissionSession& session, Links links);

    bool StartVote(int target, int type, std::uint32_t duration, int teamFilter) override;
    bool CastVote(int slot, int type, int vote) override;
    void CancelVote(int type) override;
    int VoteTarget(int type) const override;
    void KickVoteResult(int slot, bool passed) override;
    void KickBanVoteResult(int slot, bool passed) override;

    // The host, once a frame: a running vote that passed or failed is carried out.
    void UpdateVotes();
    // The HUD's status of each running vote (three lines each): what is voted on, how to answer,
    // the answers against the yes votes needed and the seconds left.
    std::vector<std::string> VoteStatusLines() const;

private:
    void Show(const std::string& text) const;
    CommandNetwork* Commands() const;
    // Every player learns the vote's result.
    void TellResult(int type, int target, bool passed) const;

    VoteBox& box;
    const std::uint8_t* teams;
    const MissionSession& session;
    Links links;
};
