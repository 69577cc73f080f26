#include "multiplayer/senders/PeriodicSends.h"

#include "app/framework/Application.h"
#include "app/framework/Options.h"
#include "characters/player/Player.h"
#include "engine/core/EngineLog.h"
#include "mission/MissionState.h"
#include "mission/rules/Squad.h"
#include "multiplayer/NetworkClient.h"
#include "multiplayer/protocol/Angles.h"
#include "multiplayer/protocol/MovementRecords.h"
#include "multiplayer/protocol/Record.h"
#include "multiplayer/protocol/SquadRecords.h"
#include "platform/net/NetClock.h"

#include <cstdio>
#include <cstring>

namespace {

// The members' records travel on the channel apart from the game's ordered records.
constexpr std::uint8_t MemberChannel = 2;

template <class Record>
void SendMember(NetworkClient& client, const Record& record, bool hosting, std::uint32_t now,
                platform::net::PacketReliability reliability)
{
    const protocol::MessageRow* row = protocol::FindMessage(Record::Id);
    if (!row)
        return;
    const std::vector<std::uint8_t> bytes = protocol::EncodeToSend(record, hosting, now);
    client.Interface().Send(bytes.data(), bytes.size(), row->send.priority, reliability, MemberChannel);
}

} // namespace

void PeriodicSends::Run(NetworkClient& client, MissionState& mission, bool hosting, std::uint32_t now)
{
    if (!client.Interface().IsConnected() || !mission.IsLevelRunning() ||
        Application::Instance()->GetState() != &mission || mission.controls.paused)
        return;
    RequestOwnSquad(client, mission, hosting);
    SendSquadMembers(client, mission, hosting, now);
}

// A player that has entered the running level without a squad, and has not chosen to watch, asks
// the host for one once: its own set-up, or a lone soldier with a knife in the model the options
// name.
void PeriodicSends::RequestOwnSquad(NetworkClient& client, MissionState& mission, bool hosting)
{
    MissionRoster& roster = mission.roster;
    if (roster.localSquad || roster.spectating || roster.joinRequested)
        return;
    SquadSetup setup = roster.localSetup;
    if (setup.MemberTotal() == 0) {
        setup.members[0] = 0;
        std::snprintf(setup.itemNames[0][0], SquadSetup::ItemNameSize, "%s", "Knife");
    }
    if (!setup.text[0])
        if (const Options* options = Options::Instance())
            std::snprintf(setup.text, SquadSetup::TextSize, "%s", options->GetModelName());
    protocol::SquadRequestRecord record;
    static_assert(sizeof setup == std::tuple_size_v<decltype(record.request)>);
    std::memcpy(record.request.data(), &setup, sizeof setup);
    const protocol::MessageRow* row = protocol::FindMessage(protocol::SquadRequest);
    const std::vector<std::uint8_t> bytes = protocol::EncodeToSend(record, hosting);
    if (row && client.Send(bytes.data(), bytes.size(), row->send.priority, row->send.reliability)) {
        roster.joinRequested = true;
        LogToEngine("<Network/Client> Asked the server for a squad");
    }
}

void PeriodicSends::SendSquadMembers(NetworkClient& client, MissionState& mission, bool hosting, std::uint32_t now)
{
    const Squad* squad = mission.roster.localSquad;
    if (!squad || squad->GetMemberCount() < 2)
        return;
    for (int i = 0; i < squad->GetMemberCount(); ++i) {
        Player* member = squad->GetMember(i);
        if (!member || member == mission.roster.controlledCharacter || member->health <= 0 ||
            member->controller != Player::kComputer)
            continue;
        const std::int16_t id = member->GetID();
        MemberSent& sent = members[id];
        const bool due = (member->position - sent.position).LengthSquared() > ResendDistance * ResendDistance ||
                         sent.time == 0 || platform::net::TimeDifference(now, sent.time) > ResendMs;
        if (!due)
            continue;
        const std::uint8_t pitch = protocol::PitchToByte(member->pitch);
        const std::uint8_t yaw = protocol::YawToByte(member->GetYaw());
        if (member->speedSamples.Mean() > 0.01f) {
            SendMember(client,
                       protocol::SquadMemberMoveRecord{.time = now, .position = member->position, .pitch = pitch,
                                                       .yaw = yaw, .soldier = std::uint16_t(id)},
                       hosting, now, platform::net::PacketReliability::UnreliableSequenced);
        } else {
            // Every fourth standing record goes reliably, so that a member at rest is known at last.
            const bool reliable = sent.counter == 3;
            sent.counter = reliable ? 0 : sent.counter + 1;
            SendMember(client,
                       protocol::SquadMemberUpdateRecord{.time = now, .position = member->position, .pitch = pitch,
                                                         .yaw = yaw, .soldier = std::uint16_t(id),
                                                         .second = member->lastSetPosition},
                       hosting, now,
                       reliable ? platform::net::PacketReliability::ReliableSequenced
                                : platform::net::PacketReliability::UnreliableSequenced);
        }
        sent.position = member->position;
        sent.time = now == 0 ? 1 : now;
    }
}
