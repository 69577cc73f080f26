/*
 * Handles votes, team changes and the game clock over the network, and gives the chat commands
 * their administration actions. On the host a vote request is checked, the full duration and the
 * chosen team are written into the received bytes, the vote is started and those bytes are relayed
 * to every client. A cast is stamped with its voter's slot before it is counted and relayed the
 * same way. A client starts, counts and ends the votes the host relays, shortening each duration
 * by the time the record spent in transit. A team change is applied on the host and answered
 * twice: as accepted to the asker, as not accepted to everyone else.
 */
#include "multiplayer/handlers/VoteHandlers.h"

#include "engine/core/EngineLog.h"
#include "engine/core/FormatText.h"
#include "mission/commands/MissionCommands.h"
#include "mission/rules/MissionRoster.h"
#include "mission/rules/Squad.h"
#include "multiplayer/ServerSettings.h"
#include "multiplayer/handlers/NetworkNotice.h"
#include "multiplayer/handlers/Shell.h"
#include "protocol/Dispatcher.h"
#include "protocol/SessionRecords.h"
#include "multiplayer/senders/SessionTransport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace handlers {

namespace {

constexpr std::int32_t EveryTeam = protocol::VoteRequestRecord::EveryTeam;
// Byte offsets into a received record's data, where the host overwrites the duration and team of a
// request, and the voter of a cast, before relaying it.
constexpr std::size_t VoteDurationAt = 10; // the time-stamped request's duration field
constexpr std::size_t VoteTeamAt = 16;     // and its team field
constexpr std::size_t VoterAt = 2;         // a vote's voter slot

// Writes the value little-endian: for 0x01020304, at[0] is 4 and at[3] is 1.
void Put32(std::uint8_t* at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = std::uint8_t(value >> (8 * i));
}

// Encodes the record under its message row's remoteId rather than under R::Id.
template <class R>
std::vector<std::uint8_t> HostRecord(const R& record, std::uint32_t time = 0)
{
    return protocol::Encode(record, protocol::FindMessage(R::Id)->remoteId, time);
}

// Sends to every client but `except`, with the send options of the row of `id`; nothing is sent
// without a toClients link.
void Send(const HandlerLinks& links, const std::vector<std::uint8_t>& bytes, std::uint16_t except,
          protocol::MessageId id)
{
    if (links.toClients)
        links.toClients(bytes.data(), bytes.size(), except, protocol::FindMessage(id)->sendToClients);
}

// The transit time rounded to whole milliseconds: 0.1234 seconds gives 123.
std::uint32_t TransitMs(const HandlerLinks& links, const protocol::Message& message)
{
    return std::uint32_t(std::lround(TransitSeconds(links, message) * 1000.0f));
}

// A vote as the log names it: "to kick Bob", "to go to the next map".
std::string VoteName(const Shell& shell, int type, int target)
{
    // Any type other than next map or kick reads as kick/ban, and a target outside the player
    // slots is named by its number.
    if (type == VoteBox::NextMap)
        return "to go to the next map";
    const bool valid = target >= 0 && target < protocol::PlayerSlots;
    return std::string(type == VoteBox::Kick ? "to kick " : "to kick/ban ") +
           (valid ? shell.GetPlayerName(target) : ("player " + std::to_string(target)));
}

} // namespace

// --- What the commands ask of the administration ---

bool CommandActions::KickPlayer(int slot)
{
    // False when no kick action is linked.
    return administration.kick && administration.kick(slot);
}

void CommandActions::BanPlayer(int slot, bool exactAddress)
{
    if (administration.ban)
        administration.ban(slot, exactAddress);
}

void CommandActions::SetMessageOfTheDay(const char* text)
{
    // The settings are read whole from the transport, one field is replaced and the whole set is
    // published, so the other fields keep their values; a null text empties the field, and
    // snprintf cuts a longer one to the field's size.
    ServerSettings settings;
    transport.GetServerSettings(settings);
    std::snprintf(settings.messageOfTheDay, sizeof settings.messageOfTheDay, "%s", text ? text : "");
    if (administration.publish)
        administration.publish(settings);
}

// Works as SetMessageOfTheDay does, for the server name.
void CommandActions::SetServerName(const char* text)
{
    ServerSettings settings;
    transport.GetServerSettings(settings);
    std::snprintf(settings.serverName, sizeof settings.serverName, "%s", text ? text : "");
    if (administration.publish)
        administration.publish(settings);
}

// --- The client's loop ---

void RegisterClientVotes(protocol::Dispatcher& dispatcher, const HandlerLinks& links, const SessionAccess& mission,
                         Shell& shell)
{
    using namespace protocol;
    dispatcher.OnRecord<VoteRequestRecord>(VoteRequest, ClientOnly<VoteRequestRecord>(mission, [links, mission, &shell](Message& message,
                                                                                          const auto& record) {
        // The duration is shortened by the transit time so the vote ends here near the host's end;
        // a negative duration counts as 0, and one shorter than the transit leaves 0. For example
        // 30000 ms with 120 ms in transit leaves 29880.
        const std::uint32_t transit = TransitMs(links, message);
        const std::uint32_t duration = std::uint32_t(std::max(record.duration, 0));
        // The host started this vote: a record of the type still open here (its end was never
        // told, as with kick votes) gives way.
        mission.votes.CancelVote(record.type);
        mission.votes.StartVote(record.target, record.type, duration > transit ? duration - transit : 0, record.team);
        LogToEngine("<Network/Client> Vote %s started", VoteName(shell, record.type, record.target).c_str());
        return Refusal();
    }));
    dispatcher.OnRecord<VoteCastRecord>(VoteCast, ClientOnly<VoteCastRecord>(mission, [mission, &shell](Message&,
                                                                                                         const auto& record) {
        // The voter comes from the record, which the host filled with the sender's slot before
        // relaying.
        if (!mission.votes.CastVote(record.voter, record.type, record.choice))
            return Refusal("no vote of its type runs, or its voter is no player");
        // The log names the target of the vote of that type that runs here.
        LogToEngine("<Network/Client> Player %d votes %s in the vote %s", int(record.voter), record.choice ? "yes" : "no",
                    VoteName(shell, record.type, mission.votes.VoteTarget(record.type)).c_str());
        return Refusal();
    }));
    dispatcher.OnRecord<VoteResultRecord>(VoteResult, ClientOnly<VoteResultRecord>(mission, [mission, &shell](Message&,
                                                                                                             const auto& record) {
        const bool passed = record.result != 0;
        switch (record.type) {
        case VoteBox::Kick: mission.votes.KickVoteResult(record.target, passed); break;
        case VoteBox::KickBan: mission.votes.KickBanVoteResult(record.target, passed); break;
        case VoteBox::NextMap:
            shell.ShowMessageText(5000, passed ? "Map change vote succeeded." : "Map change vote failed.");
            LogToEngine("<Network/Client> %s", passed ? "Map change vote succeeded." : "Map change vote failed.");
            break;
        // An unknown type is shown and logged, then returns before CancelVote, so no vote is
        // ended.
        default:
            shell.ShowMessageText(5000, ("Unknown vote type " + std::to_string(int(record.type)) + ".").c_str());
            LogToEngine("Unknown vote type %i.", int(record.type));
            return Refusal();
        }
        // Each known type's vote closes here once its result has come.
        mission.votes.CancelVote(record.type);
        return Refusal();
    }));
    // The host's one-byte answers to a refused request: a vote of that type runs already, or the
    // vote aimed at the host's own player.
    dispatcher.On(VoteInProgress, [&shell](Message&) {
        shell.ShowMessageText(
            5000, "Server: Request to initiate vote denied. This vote is already in progress.");
    });
    dispatcher.On(VoteAgainstAdmin, [&shell](Message&) {
        shell.ShowMessageText(
            5000, "Server: You cannot initiate kick or ban votes against the server admin.");
    });
    dispatcher.OnRecord<TeamChangeRecord>(TeamChange, ClientOnly<TeamChangeRecord>(mission, [mission](Message&, const auto& record) {
        Squad* squad = Resolve<Squad>(record.character);
        // An accepted flag of 1 marks the host's answer to this machine's own request; a slot of
        // NoPlayer becomes -1.
        mission.roster.SetTeam(record.team, squad, record.accepted == 1, record.slot == NoPlayer ? -1 : int(record.slot));
        return Refusal();
    }));
    dispatcher.OnRecord<ElapsedTimeRecord>(ElapsedTime, ClientOnly<ElapsedTimeRecord>(mission, [links, mission](Message& message,
                                                                                          const auto& record) {
        // The host's elapsed time plus the transit gives the clock now: 60000 ms sent with 0.05 s
        // in transit sets 60.05 seconds.
        mission.match.SetGameClock(float(record.milliseconds) / 1000.0f + TransitSeconds(links, message));
        return Refusal();
    }));
}

// --- The host's loop ---

void RegisterHostVotes(protocol::Dispatcher& dispatcher, const HandlerLinks& links, ToPlayer toPlayer,
                       const SessionAccess& mission, Shell& shell)
{
    using namespace protocol;
    dispatcher.OnRecord<VoteRequestRecord>(VoteRequest, [links, toPlayer, mission, &shell](Message& message,
                                                                                           const auto& record) {
        const int sender = message.sender;
        const int target = record.target;
        const bool againstPlayer = record.type != VoteBox::NextMap;
        // A next-map vote has no player target, so only the other types check it.
        if (againstPlayer && !MissionCommands::IsActivePlayer(target))
            return message.Refuse("its target is no player");
        // A vote against oneself is only shown on the host's screen; the sender gets no answer.
        if (againstPlayer && sender == target) {
            shell.ShowMessageText(6000, "You cannot vote to kick or ban yourself");
            return;
        }
        const std::uint16_t own = links.ownSlot ? links.ownSlot() : NoPlayer;
        // A vote against the host's own player never starts: the host is shown who tried and which
        // commands remove him, and the sender gets the one-byte VoteAgainstAdmin.
        if (againstPlayer && target == own) {
            char notice[Shell::TextSize] = {};
            if (record.type == VoteBox::Kick)
                FormatText(notice,
                           "Player %i (%s) tried to initiate a kick vote against the server "
                           "client (you).  Input in the chat window /kick %i if you wish to "
                           "kick him out.",
                           sender, shell.GetPlayerName(sender), sender);
            else
                FormatText(
                    notice,
                    "Player %i (%s) tried to initiate a ban vote against the server client (you).  Input in the chat "
                    "window /kick %i, /ban %i, or /bansubnet %i if you wish to remove this player.",
                    sender, shell.GetPlayerName(sender), sender, sender, sender);
            shell.ShowMessageText(6000, notice);
            if (toPlayer) {
                const std::uint8_t denied = VoteAgainstAdmin;
                toPlayer(&denied, 1, std::uint16_t(sender));
            }
            return;
        }
        const std::uint32_t transit = TransitMs(links, message);
        // The host's own vote runs for RequestDuration less the request's transit, or 0 when the
        // transit is longer.
        const std::uint32_t remaining = VoteBox::RequestDuration > transit ? VoteBox::RequestDuration - transit : 0;
        std::int32_t team = EveryTeam;
        const std::uint8_t* teams = mission.roster.Roster().teams;
        // A vote against a player is limited to the sender's team when both are on the same
        // non-zero team; otherwise every team votes.
        if (againstPlayer && sender >= 0 && sender < PlayerSlots && teams[sender] != 0 && teams[sender] == teams[target])
            team = teams[sender];
        // The relayed bytes carry the full RequestDuration, not the remaining time, since each
        // client subtracts its own transit; the team written is the one chosen here, whatever the
        // request held.
        Put32(message.data + VoteDurationAt, VoteBox::RequestDuration);
        Put32(message.data + VoteTeamAt, std::uint32_t(team));
        // When StartVote refuses, only the sender gets VoteInProgress and nothing is relayed.
        if (!mission.votes.StartVote(target, record.type, remaining, team)) {
            if (toPlayer) {
                const std::uint8_t running = VoteInProgress;
                toPlayer(&running, 1, std::uint16_t(sender));
            }
            return;
        }
        // The rewritten request goes to every client, the sender included.
        if (links.toClients)
            links.toClients(message.data, message.length, NoPlayer, message.row->sendToClients);
    });
    dispatcher.OnRecord<VoteCastRecord>(VoteCast, [links, mission](Message& message, const auto& record) {
        // Only a choice of 0 or 1 is taken.
        if (record.choice > 1)
            return message.Refuse("its choice is neither yes nor no");
        const std::uint16_t voter = message.sender;
        // The sender's slot is written little-endian over whatever voter the record named, so a
        // cast is always counted and relayed under its sender's slot.
        message.data[VoterAt] = std::uint8_t(voter);
        message.data[VoterAt + 1] = std::uint8_t(voter >> 8);
        // A refused cast is not relayed, though its bytes already carry the sender's slot.
        if (!mission.votes.CastVote(voter, record.type, record.choice))
            return message.Refuse("no vote of its type runs, or its voter is no player");
        if (links.toClients)
            links.toClients(message.data, message.length, NoPlayer, message.row->RelayParameters());
    });
    dispatcher.OnRecord<TeamChangeRecord>(TeamChange, [links, toPlayer, mission](Message& message, const auto& record) {
        Squad* squad = Resolve<Squad>(record.character);
        // A spectator has no squad: he names none and chooses the team his next squad joins.
        if (!squad && record.character != NoPlayer)
            return message.Refuse("its squad does not exist");
        // The host's own client may change any squad's team; any other sender only his own
        // squad's.
        if (squad && squad->playerSlot != message.sender &&
            message.sender != (links.ownSlot ? links.ownSlot() : NoPlayer))
            return message.Refuse("its squad is another player's");
        if (!mission.roster.CanSelectTeam(record.team))
            return message.Refuse("its team may not be chosen");
        // `own` tells SetTeam that the change is the host's own player's request.
        const bool own = message.sender == (links.ownSlot ? links.ownSlot() : NoPlayer);
        mission.roster.SetTeam(record.team, squad, own, message.sender);
        // The answer keeps the record's team and character and names the sender's slot; the asker
        // gets it with accepted 1, every other client with accepted 0, so only the asker treats it
        // as its own.
        TeamChangeRecord answer = record;
        answer.slot = message.sender;
        answer.accepted = 1;
        const std::vector<std::uint8_t> toAsker = HostRecord(answer);
        if (toPlayer)
            toPlayer(toAsker.data(), toAsker.size(), message.sender);
        answer.accepted = 0;
        Send(links, HostRecord(answer), message.sender, TeamChange);
    });
}

} // namespace handlers
