/*
 * Adapts the vote box to the session's vote interface. Starting, casting, cancelling and the
 * target query pass straight to the box, with the team filter clamped. On the host, UpdateVotes
 * checks each vote type once a frame; a vote that has passed or failed is carried out through the
 * links (kick, kick and ban, next map) and announced in an on-screen line. VoteStatusLines builds
 * the HUD text from the same box. Any empty link skips its step.
 */
#include "mission/session/MissionVotes.h"

#include "characters/level/NetworkSession.h"
#include "mission/commands/CommandNetwork.h"
#include "mission/commands/Vote.h"
#include "mission/session/MissionSession.h"
#include "protocol/SessionRecords.h"

#include <cstdio>

namespace {

// How long a vote's result line stays on screen: 5000 ms, five seconds.
constexpr std::uint32_t ResultShownMs = 5000;

} // namespace

MissionVotes::MissionVotes(VoteBox& box, const std::uint8_t* teams, const MissionSession& session, Links links)
    : box(box), teams(teams), session(session), links(std::move(links))
{
}

void MissionVotes::Show(const std::string& text) const
{
    if (links.show)
        links.show(ResultShownMs, text);
}

CommandNetwork* MissionVotes::Commands() const
{
    return links.commands ? links.commands() : nullptr;
}

void MissionVotes::TellResult(int type, int target, bool passed) const
{
    // Without a session link, or when it yields null, no record goes out. The target is narrowed
    // to the record's 16-bit field.
    if (NetworkSession* players = links.session ? links.session() : nullptr)
        players->Send(protocol::VoteResultRecord{.type = type,
                                                 .target = std::uint16_t(target),
                                                 .result = std::uint8_t(passed ? 1 : 0)},
                      protocol::Direction::Clients());
}

bool MissionVotes::StartVote(int target, int type, std::uint32_t duration, int teamFilter)
{
    // The record's 255 (and any other value outside the teams) lets every player vote.
    const int filter = teamFilter >= 0 && teamFilter <= 8 ? teamFilter : Vote::EveryTeam;
    return box.Start(target, type, duration, filter, teams);
}

bool MissionVotes::CastVote(int slot, int type, int vote)
{
    return box.Cast(slot, type, vote);
}

void MissionVotes::CancelVote(int type)
{
    box.Cancel(type);
}

int MissionVotes::VoteTarget(int type) const
{
    return box.Target(type);
}

void MissionVotes::UpdateVotes()
{
    // Only the host counts and carries out votes; on a client this returns at once.
    if (!IsHost(session.Role()))
        return;
    // Every type after KickBan up to TypeCount falls to the map branch below.
    for (int type = VoteBox::Kick; type < VoteBox::TypeCount; ++type) {
        Vote* vote = box.Get(type);
        if (!vote->IsActive())
            continue;
        const bool passed = vote->HasPassed();
        // Neither passed nor failed: the vote still runs, so it is left for a later frame.
        if (!passed && !vote->HasFailed())
            continue;
        const int target = box.Target(type);
        // A kick's result sends no result record here; KickVoteResult kicks the player and shows
        // the line.
        if (type == VoteBox::Kick) {
            KickVoteResult(target, passed);
        } else if (type == VoteBox::KickBan) {
            TellResult(type, target, passed);
            KickBanVoteResult(target, passed);
        } else {
            // A map vote has no player, so its record carries target 0.
            TellResult(type, 0, passed);
            if (passed) {
                if (links.nextMap)
                    links.nextMap();
                Show("Going to next map");
            } else {
                Show("Vote to change maps failed.");
            }
        }
    }
}

void MissionVotes::KickVoteResult(int slot, bool passed)
{
    const std::string name = session.PlayerName(slot);
    // The role is checked again, so a call on a client only shows the line and kicks nobody. The
    // name is read before the kick.
    if (passed && IsHost(session.Role()))
        if (CommandNetwork* network = Commands())
            network->KickPlayer(slot);
    Show(passed ? name + ": kicked." : "Vote to kick " + name + " failed.");
}

void MissionVotes::KickBanVoteResult(int slot, bool passed)
{
    const std::string name = session.PlayerName(slot);
    // As with a kick: a ban happens only on the host with an administration; elsewhere only the
    // line shows.
    if (passed && IsHost(session.Role()))
        if (CommandNetwork* network = Commands())
            network->BanPlayer(slot, true);
    Show(passed ? name + ": kicked and banned." : "Vote to kick/ban " + name + " failed.");
}

std::vector<std::string> MissionVotes::VoteStatusLines() const
{
    std::vector<std::string> lines;
    for (int type = VoteBox::Kick; type < VoteBox::TypeCount; ++type) {
        const Vote* vote = box.Get(type);
        const std::uint32_t left = vote->GetTimeLeft();
        // A vote that is not active, or whose time has run out, gets no status line.
        if (!vote->IsActive() || left == 0)
            continue;
        int yes, no, undecided;
        vote->Count(yes, no, undecided);
        const int target = box.Target(type);
        const std::string name = session.PlayerName(target);
        // The seconds are truncated: 4999 ms left shows as 4.
        const int needed = vote->RequiredYesVotes(), seconds = int(left / 1000);
        char text[320];
        switch (type) {
        case VoteBox::Kick:
            std::snprintf(text, sizeof text,
                          "Voting to kick (%i) %s.\nUsage: kickyes or /kickno\nYes: %i / %i. No: %i. Undecided: %i. "
                          "Time left: %i",
                          target, name.c_str(), yes, needed, no, undecided, seconds);
            break;
        case VoteBox::KickBan:
            std::snprintf(text, sizeof text,
                          "Voting to kick/ban (%i) %s.\nUsage: /banyes or /banno\nYes: %i / %i. No: %i. Undecided: "
                          "%i. Time left: %i",
                          target, name.c_str(), yes, needed, no, undecided, seconds);
            break;
        default:
            // Every type other than the two kicks is shown as the map vote, without a target.
            std::snprintf(text, sizeof text,
                          "Voting to change maps.\nUsage: /nextmapyes or /nextmapno\nYes: %i / %i. No: %i. "
                          "Undecided: %i. Time left: %i",
                          yes, needed, no, undecided, seconds);
            break;
        }
        lines.push_back(text);
    }
    return lines;
}
