/*
 * Applies player and squad-member movement records to this machine's characters and, on the host,
 * relays them onward. A client applies records only when it does not host, because the host's
 * server applies everyone else's records and its own client already applied its own. The host's
 * paired handlers apply or rename each record through HostPair, then forward it. Player moves go
 * out through RelayByDistance, which sends to each in-use slot that has a squad member within the
 * camera's far distance plus the row's margin, and always to spectators. Member moves go to
 * everyone but the sender.
 */
#include "multiplayer/handlers/MovementHandlers.h"

#include "characters/ai/Soldier.h"
#include "characters/player/Player.h"
#include "engine/camera/Camera.h"
#include "mission/rules/MissionRoster.h"
#include "multiplayer/NetworkServer.h"
#include "multiplayer/handlers/HandlerSupport.h"
#include "multiplayer/handlers/NetworkNotice.h"
#include "multiplayer/handlers/Shell.h"
#include "platform/net/NetClock.h"
#include "protocol/Angles.h"
#include "protocol/Dispatcher.h"
#include "protocol/MovementRecords.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace handlers {

namespace {

using protocol::Message;

// Two decimals per axis: (1.5, 0, -2) gives "(1.50, 0.00, -2.00)".
std::string FormatPosition(const Vector3& at)
{
    char text[96];
    std::snprintf(text, sizeof text, "(%.2f, %.2f, %.2f)", double(at.x), double(at.y), double(at.z));
    return text;
}

// A row may give relayed copies their own reliability; otherwise relays use the row's sending
// reliability.
platform::net::PacketReliability RelayReliability(const protocol::MessageRow& row)
{
    return row.relayRetuned ? row.relayReliability : row.send.reliability;
}

// A place a record may name: finite, and no farther out than any map reaches.
bool InMap(const Vector3& at)
{
    // A NaN fails every comparison, so it is rejected along with values beyond the bound, such as
    // x = 2.0e6.
    constexpr float most = 1.0e6f;
    return std::fabs(at.x) <= most && std::fabs(at.y) <= most && std::fabs(at.z) <= most;
}

// A changed destination is planned afresh; the same one keeps the route already under way.
void HeadFor(Soldier& soldier, const Vector3& destination)
{
    // Within 0.1 units (a squared distance under 0.01), the destination counts as unchanged and no
    // replan is requested.
    if ((soldier.destination.destination - destination).LengthSquared() < 0.01f)
        return;
    soldier.destination.destination = destination;
    soldier.destination.replan = 1;
}

// Another player's character starting or stopping, as this machine sees it: for the multiplayer
// log, with how long the record took to come.
void NoteStartOrStop(Shell& shell, const Player& player, const Message& message, std::uint8_t keys,
                     const Vector3& position)
{
    // Logs only remote human players, and only on a transition between keys held and none received
    // before. A player who keeps moving, or stays still, logs nothing.
    if (player.controller != Player::kRemoteHuman || (keys != 0) == (player.receivedBits != 0))
        return;
    // A negative transit time, from clocks out of step, is shown as 0 ms. showMs of 0 sends the
    // line to the logs only.
    const std::int32_t transit = platform::net::TimeDifference(platform::net::GetTime(), message.time);
    NetworkNotice(shell, std::string("<Network> ") + shell.GetPlayerName(player.squadNumber) +
                      (keys ? " starts moving at " : " stops at ") + FormatPosition(position) + ", " +
                      std::to_string(std::max(transit, 0)) + " ms after it was sent",
                  0);
}

// A player's movement on this machine: aim, then position, both ordered by the sender's time.
template <class R>
bool ApplyPlayerMove(Shell& shell, const Message& message, const R& record, float yawRate, float pitchRate)
{
    // A missing or dead character makes the caller refuse the record.
    Character* character = LivingCharacter(record.character);
    if (!character)
        return false;
    // Runs before ApplyRemoteAim, so receivedBits still holds the keys from the previous record.
    if (auto* player = dynamic_cast<Player*>(character))
        NoteStartOrStop(shell, *player, message, record.keys, record.position);
    if (auto* player = dynamic_cast<Player*>(character))
        player->ApplyRemoteAim(protocol::PitchFromByte(record.pitch), protocol::YawFromByte(record.yaw), yawRate,
                               pitchRate, message.time, record.time, record.keys);
    // Position applies to any character; aim and turn rates apply only to players.
    character->ApplyRemoteMove(record.position.x, record.position.y, record.position.z, message.time, record.time);
    return true;
}

template <class R>
bool ApplyMemberMove(const Message& message, const R& record)
{
    Character* member = LivingCharacter(record.soldier);
    if (!member)
        return false;
    // Members take pitch and yaw directly, without the turn rates players get.
    member->ApplyRemoteMove(record.position.x, record.position.y, record.position.z, message.time, record.time);
    member->SetPitch(protocol::PitchFromByte(record.pitch));
    member->SetYaw(protocol::YawFromByte(record.yaw));
    // A standing member's record also says where its own machine sends it: the member's AI runs
    // on every machine, and heading elsewhere here it would walk off the place just received.
    if constexpr (requires { record.second; })
        if (auto* soldier = dynamic_cast<Soldier*>(member); soldier && InMap(record.second))
            HeadFor(*soldier, record.second);
    return true;
}

// The host's part of a pair: the host variant is only renamed (its own client applied it), the
// remote one is applied; either way the others get it under the remote identifier.
template <class R, class Apply, class Send>
void HostPair(NetworkServer& server, Message& message, const R& record, Apply apply, Send send)
{
    // A host-variant record keeps its bytes but takes the remote identifier, so clients read it as
    // the remote message. A remote record that fails to apply is refused and not forwarded.
    if (message.hostVariant)
        protocol::RewriteRecordId(message.data, message.length, message.row->remoteId);
    else if (!apply(message, record))
        return message.Refuse("its character is missing or dead");
    send(message, record);
}

} // namespace

// A far distance of 500 with a margin of 50 gives 550; before a camera exists, the radius is the
// margin alone.
float RelayRadius(const protocol::MessageRow& row, const SessionLevel& level)
{
    Camera* camera = level.LevelCamera();
    const float far = camera ? camera->GetFar() : 0.0f;
    return far + float(row.relayMargin);
}

RelayChoice ChooseRelay(bool ownsSquads, const std::vector<Vector3>& members, const Vector3& position, float radius)
{
    // Compares squared distances, so a member exactly on the radius does not count: radius 550
    // needs a squared distance under 302500. Owning squads with no members gives Skip.
    if (!ownsSquads)
        return RelayChoice::Spectator;
    for (const Vector3& member : members)
        if ((member - position).LengthSquared() < radius * radius)
            return RelayChoice::Near;
    return RelayChoice::Skip;
}

void RelayByDistance(NetworkServer& server, SessionRoster& roster, const Shell& shell, const std::uint8_t* data,
                     std::size_t length, std::uint16_t sender, platform::net::PacketPriority priority,
                     platform::net::PacketReliability reliability, const Vector3& position, float radius)
{
    // The sender and unused slots are skipped. Members are gathered from every squad the slot
    // holds, so one near member is enough.
    for (int slot = 0; slot < protocol::PlayerSlots; ++slot) {
        if (slot == sender || !shell.IsPlayerSlotInUse(slot))
            continue;
        bool owns = false;
        std::vector<Vector3> members;
        for (const auto& squad : roster.Roster().squads) {
            if (!squad || squad->playerSlot != slot)
                continue;
            owns = true;
            for (int i = 0; i < squad->GetMemberCount(); ++i)
                if (const Player* member = squad->GetMember(i))
                    members.push_back(member->position);
        }
        switch (ChooseRelay(owns, members, position, radius)) {
        case RelayChoice::Near:
            server.Interface().SendToPlayer(data, length, std::uint16_t(slot), priority, reliability, 0);
            break;
        case RelayChoice::Spectator:
            server.Interface().SendToPlayer(data, length, std::uint16_t(slot), priority, reliability, 2);
            break;
        case RelayChoice::Skip:
            break;
        }
    }
}

void RegisterClientMovement(protocol::Dispatcher& dispatcher, const SessionAccess& mission, Shell& shell)
{
    // The host's own client applied its own records when it sent them, and its server applies
    // everybody else's: the session's role says whether this machine hosts.
    dispatcher.OnRecord<protocol::PlayerMovingRecord>(protocol::PlayerMoving, [mission, &shell](Message& message,
                                                                                                 const auto& record) {
        if (!Hosting(mission.match) && !ApplyPlayerMove(shell, message, record, record.movement[0], record.movement[1]))
            message.Refuse("its character is missing or dead");
    });
    dispatcher.OnRecord<protocol::PlayerStandingRecord>(protocol::PlayerStanding, [mission, &shell](Message& message,
                                                                                                     const auto& record) {
        // A standing player turns at no rate.
        if (!Hosting(mission.match) && !ApplyPlayerMove(shell, message, record, 0.0f, 0.0f))
            message.Refuse("its character is missing or dead");
    });
    dispatcher.OnRecord<protocol::SquadMemberUpdateRecord>(protocol::SquadMemberUpdate,
                                                           [mission](Message& message, const auto& record) {
        if (!Hosting(mission.match) && !ApplyMemberMove(message, record))
            message.Refuse("its soldier is missing or dead");
    });
    dispatcher.OnRecord<protocol::SquadMemberMoveRecord>(protocol::SquadMemberMove, [mission](Message& message, const auto& record) {
        if (!Hosting(mission.match) && !ApplyMemberMove(message, record))
            message.Refuse("its soldier is missing or dead");
    });
}

void RegisterHostMovement(protocol::Dispatcher& dispatcher, NetworkServer& server, const SessionAccess& mission,
                          Shell& shell)
{
    // Player records relay by distance from the record's position, with the row's priority and
    // relay reliability.
    auto byDistance = [&server, mission, &shell](Message& message, const auto& record) {
        const protocol::MessageRow& row = *message.row;
        RelayByDistance(server, mission.roster, shell, message.data, message.length, message.sender, row.send.priority,
                        RelayReliability(row), record.position, RelayRadius(row, mission.level));
    };
    // Member records go to all but the sender, on the row's channel, regardless of distance.
    auto toOthers = [&server](Message& message, const auto&) {
        server.SendToAllExcept(message.data, message.length, message.sender, message.row->send.priority,
                               RelayReliability(*message.row), message.row->send.channel);
    };
    // Each handler copies byDistance, which holds server and shell by reference, so both must
    // outlive the dispatcher.
    dispatcher.OnPair<protocol::PlayerMovingRecord>([&server, &shell, byDistance](Message& message, const auto& record) {
        HostPair(server, message, record,
                 [&shell](const Message& m, const auto& r) {
                     return ApplyPlayerMove(shell, m, r, r.movement[0], r.movement[1]);
                 },
                 byDistance);
    });
    dispatcher.OnPair<protocol::PlayerStandingRecord>([&server, &shell, byDistance](Message& message, const auto& record) {
        HostPair(server, message, record,
                 [&shell](const Message& m, const auto& r) { return ApplyPlayerMove(shell, m, r, 0.0f, 0.0f); },
                 byDistance);
    });
    dispatcher.OnPair<protocol::SquadMemberUpdateRecord>([&server, toOthers](Message& message, const auto& record) {
        HostPair(server, message, record, [](const Message& m, const auto& r) { return ApplyMemberMove(m, r); }, toOthers);
    });
    dispatcher.OnPair<protocol::SquadMemberMoveRecord>([&server, toOthers](Message& message, const auto& record) {
        HostPair(server, message, record, [](const Message& m, const auto& r) { return ApplyMemberMove(m, r); }, toOthers);
    });
}

} // namespace handlers
