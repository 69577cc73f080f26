/*
 * Sends the session's records and random seed through a SessionTransport, choosing by the current
 * network role. SendEncoded stamps each record with the transport time and routes it by direction.
 * It sends toward the server in any network game, and to all clients, one player or nearby clients
 * only on the host. Paced sends go into a list that keeps the newest record per id until its time
 * comes. Procedure records go out as remote calls through SendProcedure. SendPendingRecords
 * flushes squad member views and due paced records. SyncRandomSeed lets the host redraw the shared
 * integer at most once per period and seeds the generator from it on every network machine.
 */
#include "multiplayer/senders/GameSession.h"

#include "characters/level/LevelScene.h"
#include "characters/level/RunningLevel.h"
#include "characters/player/Player.h"
#include "engine/core/RandomMT.h"
#include "mission/session/SessionRoster.h"
#include "mission/rules/Squad.h"
#include "multiplayer/handlers/PlayerSquads.h"
#include "protocol/Angles.h"
#include "protocol/CombatRecords.h"
#include "protocol/Record.h"
#include "multiplayer/ServerSettings.h"
#include "multiplayer/senders/SessionTransport.h"
#include "platform/net/NetClock.h"

#include <algorithm>
#include <string>

namespace {

// Given as the excepted slot in every SendToClients call made here.
constexpr std::uint16_t Everybody = 0xFFFF;
// Fails to compile if the two follow-state constants stop matching, because member states are
// handed to SquadMemberSends unchanged.
static_assert(SquadMemberSends::FollowState == StateFollow);

} // namespace

// hostDraws is built from the transport's time when the session is created.
GameSession::GameSession(SessionTransport& transport, const NetworkRoleSource& role, const SessionRoster* roster)
    : transport(transport), role(role), roster(roster), hostDraws(transport.Time())
{
}

// Copies only the fields characters use; the two delay times are converted to unsigned
// milliseconds.
CharacterServerSettings GameSession::ServerSettings()
{
    ::ServerSettings settings;
    transport.GetServerSettings(settings);
    CharacterServerSettings read;
    read.lives = settings.lives;
    read.enemyLives = settings.enemyLives;
    read.respawnDelay = std::uint32_t(settings.respawnTime);
    read.looseItemDelay = std::uint32_t(settings.looseItemTime);
    read.indiscriminateMines = settings.indiscriminateMines;
    read.mineSpawnRadius = settings.mineSpawnRadius;
    read.friendlyFire = settings.friendlyFire;
    read.friendlyFireAreaDamage = settings.friendlyFireAreaDamage;
    return read;
}

std::uint32_t GameSession::Time() { return transport.Time(); }

int GameSession::AveragePing() { return transport.AveragePing(); }

void GameSession::RefreshSynchronizedInteger()
{
    const std::uint32_t now = transport.Time();
    // The first call always draws because syncStarted is false. After that, with a period P, a
    // call P - 1 ms after the last change keeps the value, and one at P or later draws a new one.
    if (syncStarted && platform::net::TimeDifference(now, lastSyncChange) < std::int32_t(SyncRandomPeriodMs))
        return;
    transport.SetSynchronizedRandomInteger(hostDraws());
    lastSyncChange = now;
    syncStarted = true;
}

void GameSession::SyncRandomSeed()
{
    const NetworkRole now = role.Role();
    if (!IsNetworkGame(now))
        return;
    if (IsHost(now))
        RefreshSynchronizedInteger();
    // The seed is read back through the transport rather than taken from the value just drawn, so
    // the host seeds the same way as its clients.
    seedMT(transport.SynchronizedRandomInteger());
}

void GameSession::SendEncoded(const protocol::EncodedRecord& record, protocol::Direction direction)
{
    // Invalid records are dropped silently. Procedure records skip the message table.
    if (!record.valid)
        return;
    if (record.procedure) {
        SendProcedure(record, direction);
        return;
    }
    const NetworkRole now = role.Role();
    const protocol::MessageRow* row = protocol::FindMessage(record.id);
    if (!row)
        return;
    // Works on a copy, so the caller's record and any paced copy keep their bytes; the time
    // written is the moment of sending.
    std::vector<std::uint8_t> bytes = record.bytes;
    protocol::WriteRecordTime(bytes.data(), bytes.size(), transport.Time());
    switch (direction.way) {
    case protocol::Direction::ToServer:
        if (!IsNetworkGame(now))
            return;
        // The id on the wire depends on whether the sender is the host, as the row's SendId
        // decides.
        protocol::RewriteRecordId(bytes.data(), bytes.size(), row->SendId(IsHost(now)));
        transport.SendToServer(bytes.data(), bytes.size(), row->send.priority,
                               direction.sequenced ? platform::net::PacketReliability::ReliableSequenced
                                                   : row->send.reliability,
                               row->send.channel);
        // Only sends to the server and to all clients also hand the bytes to ApplyOwnRecord; sends
        // to one player or to nearby clients do not.
        transport.ApplyOwnRecord(bytes.data(), bytes.size());
        return;
    case protocol::Direction::ToClients:
        if (!IsHost(now))
            return;
        transport.SendToClients(bytes.data(), bytes.size(), Everybody, row->sendToClients.priority,
                                row->sendToClients.reliability, row->sendToClients.channel);
        transport.ApplyOwnRecord(bytes.data(), bytes.size());
        // A respawn is followed by the squad being told again.
        if (record.id == protocol::RespawnCharacter)
            RetellSquadOf(record);
        return;
    case protocol::Direction::ToPlayer:
        if (!IsHost(now))
            return;
        transport.SendToPlayer(bytes.data(), bytes.size(), direction.slot, row->sendToClients.priority,
                               row->sendToClients.reliability, row->sendToClients.channel);
        return;
    case protocol::Direction::ToClientsNear:
        if (!IsHost(now))
            return;
        transport.SendToClientsNear(bytes.data(), bytes.size(), direction.near, *row);
        return;
    case protocol::Direction::ToServerPaced: {
        if (!IsNetworkGame(now))
            return;
        // A record whose id is already waiting replaces it but keeps the first due time. With a
        // period of 100 and sends at 0, 30 and 60, only the one from 60 goes out, at 100.
        auto waiting = std::find_if(paced.begin(), paced.end(), [&](const Paced& p) { return p.record.id == record.id; });
        if (waiting != paced.end())
            waiting->record = record;
        else
            paced.push_back({record, transport.Time() + direction.periodMs});
        return;
    }
    }
}

void GameSession::SendProcedure(const protocol::EncodedRecord& record, protocol::Direction direction)
{
    const NetworkRole now = role.Role();
    const protocol::SendParameters& send = record.parameters;
    if (direction.way == protocol::Direction::ToClients) {
        if (IsHost(now))
            transport.CallOnClients(record.procedure, record.bytes.data(), record.bits, send.priority,
                                    send.reliability, send.channel);
    } else if (IsNetworkGame(now)) {
        transport.CallOnServer(record.procedure, record.bytes.data(), record.bits, send.priority, send.reliability,
                               send.channel);
    }
}


void GameSession::RetellSquadOf(const protocol::EncodedRecord& respawn)
{
    protocol::RespawnCharacterRecord told;
    std::string reason;
    if (!protocol::Decode(respawn.bytes.data(), respawn.bytes.size(), told, reason))
        return;
    const std::uint16_t character = told.character;
    // The clients make his items anew as he does; the squad told again names them as the host did.
    const protocol::MessageRow* row = protocol::FindMessage(protocol::SquadAdded);
    // An id that names no Character yields null, and then nothing is sent.
    auto* soldier = dynamic_cast<Character*>(GameObject::GetByID(std::int16_t(character)));
    Squad* squad = roster && soldier ? roster->FindSquadOf(soldier) : nullptr;
    // Requires the host role, a SquadAdded row, a found squad and a non-negative player slot.
    if (!IsHost(role.Role()) || !row || !squad || squad->playerSlot < 0)
        return;
    const std::vector<std::uint8_t> bytes = handlers::EncodeSquadData(protocol::SquadAdded, handlers::DescribeSquad(*squad));
    transport.SendToClients(bytes.data(), bytes.size(), Everybody, row->sendToClients.priority,
                            row->sendToClients.reliability, row->sendToClients.channel);
    // He stands where the host put him, off whoever stood on his spawn point.
    for (const std::vector<std::uint8_t>& place : handlers::EncodeSquadPlaces(*squad))
        transport.SendToClients(place.data(), place.size(), Everybody, row->sendToClients.priority,
                                row->sendToClients.reliability, row->sendToClients.channel);
}

void GameSession::SendPendingRecords()
{
    // Outside a network game, the squad member state is cleared and paced records stay waiting.
    if (!IsNetworkGame(role.Role())) {
        squadMembers.Clear();
        return;
    }
    SendSquadMembers();
    const std::uint32_t now = transport.Time();
    for (auto waiting = paced.begin(); waiting != paced.end();) {
        // Records not yet due are skipped and checked again on a later call.
        if (platform::net::TimeDifference(now, waiting->at) < 0) {
            ++waiting;
            continue;
        }
        // The record is moved out and erased before sending, so the loop continues from the
        // returned iterator.
        const protocol::EncodedRecord due = std::move(waiting->record);
        waiting = paced.erase(waiting);
        SendEncoded(due, protocol::Direction::Server());
    }
}

void GameSession::SendSquadMembers()
{
    auto* player = dynamic_cast<Player*>(RunningLevel::Scene().CurrentPlayer());
    SquadRoster* squad = player ? player->GetSquad() : nullptr;
    std::vector<SquadMemberSends::Member> members;
    // The loop runs only when the squad has more than one member. It skips the player himself,
    // members without health and those that Considered rejects.
    for (int i = 0; squad && squad->GetMemberCount() > 1 && i < squad->GetMemberCount(); ++i) {
        Player* member = squad->GetMember(i);
        if (!member || member == player || member->health <= 0 ||
            !SquadMemberSends::Considered(member->state, member->segmentProgress, member->pathFollower.segmentLength))
            continue;
        SquadMemberSends::Member view;
        view.id = std::int16_t(member->GetID());
        view.position = member->position;
        view.speed = member->GetVelocity()->Length();
        view.pitch = protocol::PitchToByte(member->GetPitch());
        view.yaw = protocol::YawToByte(member->GetYaw());
        view.second = member->destination.destination;
        members.push_back(view);
    }
    // Send receives the list even when it is empty.
    squadMembers.Send(*this, members, transport.Time());
}
