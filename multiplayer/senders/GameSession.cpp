#include "multiplayer/senders/GameSession.h"

#include "characters/level/LevelScene.h"
#include "characters/level/RunningLevel.h"
#include "characters/player/Player.h"
#include "engine/core/RandomMT.h"
#include "items/events/AirStrikeOrder.h"
#include "mission/MissionState.h"
#include "mission/rules/Squad.h"
#include "multiplayer/handlers/PlayerSquads.h"
#include "multiplayer/protocol/Angles.h"
#include "multiplayer/protocol/CombatRecords.h"
#include "multiplayer/protocol/ItemRecords.h"
#include "multiplayer/protocol/MovementRecords.h"
#include "multiplayer/protocol/Record.h"
#include "multiplayer/protocol/SquadRecords.h"
#include "multiplayer/protocol/VehicleRecords.h"
#include "multiplayer/protocol/WorldRecords.h"
#include "multiplayer/ServerSettings.h"
#include "multiplayer/senders/SessionTransport.h"
#include "platform/net/BitStream.h"
#include "platform/net/NetClock.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>

namespace {

constexpr std::uint16_t Everybody = 0xFFFF;

// Identifiers travel as their unsigned 16 bits.
std::uint16_t Id(int id) { return std::uint16_t(id); }

// A count sent as a byte: clamped into it (an unlimited supply, -1, goes as 0).
std::uint8_t CountByte(int count) { return std::uint8_t(std::clamp(count, 0, 255)); }

} // namespace

GameSession::GameSession(SessionTransport& transport, const NetworkRoleSource& role)
    : transport(transport), role(role), hostDraws(transport.Time())
{
}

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
    return read;
}

std::uint32_t GameSession::Time() { return transport.Time(); }

void GameSession::RefreshSynchronizedInteger()
{
    const std::uint32_t now = transport.Time();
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
    seedMT(transport.SynchronizedRandomInteger());
}

template <class Record>
void GameSession::FromClient(const Record& record)
{
    const NetworkRole now = role.Role();
    const protocol::MessageRow* row = protocol::FindMessage(Record::Id);
    if (!IsNetworkGame(now) || !row)
        return;
    const std::vector<std::uint8_t> bytes = protocol::EncodeToSend(record, IsHost(now), transport.Time());
    transport.SendToServer(bytes.data(), bytes.size(), row->send.priority, row->send.reliability, row->send.channel);
}

template <class Record>
void GameSession::FromHost(const Record& record)
{
    const protocol::MessageRow* row = protocol::FindMessage(Record::Id);
    if (!IsHost(role.Role()) || !row)
        return;
    const std::vector<std::uint8_t> bytes = protocol::Encode(record, row->remoteId, transport.Time());
    transport.SendToClients(bytes.data(), bytes.size(), Everybody, row->sendToClients.priority,
                            row->sendToClients.reliability, row->sendToClients.channel);
}

void GameSession::ClientSendHealth(std::int16_t object, int health)
{
    FromClient(protocol::HealthRecord{.object = Id(object), .health = health});
}

void GameSession::ClientSendPosture(std::int16_t character, int oldPosture, bool next)
{
    if (next)
        FromClient(protocol::PostureNextRecord{.character = Id(character), .value = std::uint8_t(oldPosture)});
    else
        FromClient(protocol::PosturePreviousRecord{.character = Id(character), .value = std::uint8_t(oldPosture)});
}

void GameSession::SendDamage(int amount, std::int16_t victim, std::int16_t attacker, bool fromServer)
{
    const protocol::DamageRecord record{.amount = std::uint16_t(amount), .victim = Id(victim), .attacker = Id(attacker)};
    if (fromServer)
        FromHost(record);
    else
        FromClient(record);
}

void GameSession::SendHitDamage(const HitDamageReport& report, bool fromServer)
{
    protocol::DamageReportRecord record;
    record.victim = Id(report.victim);
    record.hitPosition = report.point;
    record.hitDirection = report.direction;
    record.amount = std::uint16_t(report.amount);
    record.attacker = Id(report.attacker);
    record.weapon = Id(report.weapon);
    record.flags = report.vehicle ? 1 : 0;
    record.weaponName.value = report.weaponName ? report.weaponName : "";
    if (record.weaponName.value.size() >= protocol::DamageReportRecord::WeaponNameLimit)
        record.weaponName.value.resize(protocol::DamageReportRecord::WeaponNameLimit - 1);
    if (fromServer)
        FromHost(record);
    else
        FromClient(record);
}

void GameSession::SendDeath(std::int16_t character, int killer, int weapon, const char* weaponName, bool fromServer)
{
    protocol::DeathRecord record;
    record.victim = Id(character);
    record.killer = Id(killer);
    record.weaponKind = std::uint8_t(weapon);
    record.weaponName.value = weaponName ? weaponName : "";
    if (record.weaponName.value.size() >= protocol::DeathRecord::WeaponNameLimit)
        record.weaponName.value.resize(protocol::DeathRecord::WeaponNameLimit - 1);
    if (fromServer)
        FromHost(record);
    else
        FromClient(record);
}

void GameSession::ServerSendPosture(std::int16_t character, int posture)
{
    FromHost(protocol::SetPostureRecord{.character = Id(character), .posture = std::uint8_t(posture)});
}

void GameSession::SendAlarm(std::int16_t alarm, bool fromServer)
{
    const protocol::AlarmRecord record{.alarm = Id(alarm), .value = 1, .time = transport.Time()};
    if (fromServer)
        FromHost(record);
    else
        FromClient(record);
}

void GameSession::ClientSendTriggerState(std::int32_t trigger, bool triggered)
{
    FromClient(protocol::TriggerStateRecord{.state = std::uint8_t(triggered ? 1 : 0), .trigger = std::uint32_t(trigger)});
}

void GameSession::BroadcastCharacterMove(std::int16_t id, std::uint8_t pitch, std::uint8_t yaw, const Vector3& position,
                                         float wait)
{
    const protocol::MessageRow* row = protocol::FindMessage(protocol::AIPosition);
    if (!IsHost(role.Role()) || !row)
        return;
    const protocol::AIPositionRecord record{.soldier = Id(id), .pitch = pitch, .yaw = yaw, .position = position, .wait = wait};
    const std::vector<std::uint8_t> bytes = protocol::Encode(record, row->remoteId, transport.Time());
    transport.SendToClientsNear(bytes.data(), bytes.size(), position, *row);
}

void GameSession::ClientSendSelectItem(std::int16_t character, std::int16_t item)
{
    FromClient(protocol::SelectItemRecord{.character = Id(character), .item = Id(item)});
}

void GameSession::ClientSendAmmunition(std::int16_t owner, std::int16_t weapon, int cartridges, int magazines)
{
    FromClient(protocol::WeaponModeRecord{
        .character = Id(owner), .item = Id(weapon), .mode = {CountByte(cartridges), CountByte(magazines)}});
}

void GameSession::ClientSendUseItem(const ItemUseReport& use, bool secondary)
{
    const std::array<float, 6> shot{use.shotOrigin.x,    use.shotOrigin.y,    use.shotOrigin.z,
                                    use.shotDirection.x, use.shotDirection.y, use.shotDirection.z};
    const std::uint32_t now = transport.Time();
    const std::uint8_t pitch = protocol::PitchToByte(use.view.pitch);
    const std::uint8_t yaw = protocol::YawToByte(use.view.yaw);
    if (secondary)
        FromClient(protocol::SecondaryUseRecord{.time = now, .character = Id(use.view.character), .item = Id(use.item),
                                                .pitch = pitch, .yaw = yaw, .pitchRate = use.view.pitchRate,
                                                .yawRate = use.view.yawRate, .position = use.view.position, .shot = shot});
    else
        FromClient(protocol::UseItemRecord{.time = now, .character = Id(use.view.character), .item = Id(use.item),
                                           .pitch = pitch, .yaw = yaw, .pitchRate = use.view.pitchRate,
                                           .yawRate = use.view.yawRate, .position = use.view.position,
                                           .settings = {use.settings[0], use.settings[1]}, .shot = shot});
}

void GameSession::ClientSendEndUseItem(std::int16_t character, std::int16_t item, std::uint8_t first, std::uint8_t second)
{
    FromClient(protocol::EndUseItemRecord{.character = Id(character), .item = Id(item), .settings = {first, second}});
}

void GameSession::ClientSendGrenadeThrow(std::int16_t thrower, std::int16_t grenade, float holdTime)
{
    FromClient(protocol::GrenadeThrownRecord{.thrower = Id(thrower), .grenade = Id(grenade),
                                             .value = std::bit_cast<std::uint32_t>(holdTime)});
}

void GameSession::ServerSendVehicleDestroyed(std::uint16_t vehicle)
{
    FromHost(protocol::DropItemRecord{.object = vehicle});
}

void GameSession::SendExplosiveDetonated(std::uint16_t explosive, bool fromServer)
{
    const protocol::ExplosiveRemovedRecord record{.object = explosive};
    if (fromServer)
        FromHost(record);
    else
        FromClient(record);
}

void GameSession::ClientSendPlaceTimedExplosive(std::uint16_t owner, std::uint16_t previousItem, std::uint16_t charge,
                                                float timer)
{
    FromClient(protocol::PlaceTimedExplosiveRecord{.placer = owner, .value = previousItem, .explosive = charge, .timer = timer});
}

void GameSession::ClientSendHoldPosition(std::int16_t member) { FromClient(protocol::HoldPositionRecord{.soldier = Id(member)}); }

void GameSession::ClientSendFollow(std::int16_t member, std::int16_t followed, bool joined)
{
    FromClient(protocol::FollowRecord{.soldier = Id(member), .leader = Id(followed), .value = std::uint8_t(joined ? 1 : 0)});
}

void GameSession::ClientSendHoldFire(std::int16_t member) { FromClient(protocol::HoldFireRecord{.soldier = Id(member)}); }
void GameSession::ClientSendSquadRespawn(std::uint16_t squad) { FromClient(protocol::SquadRespawnRecord{.squad = squad}); }
void GameSession::ClientSendFormation(std::int16_t leader, int formation)
{
    if (formation < 0 || formation > 0xFFFF)
        return;
    FromClient(protocol::FormationRecord{.soldier = Id(leader), .formation = std::uint16_t(formation)});
}

void GameSession::ClientSendSwitchMember(std::int16_t soldier, std::int16_t member)
{
    FromClient(protocol::SwitchMemberRecord{.time = transport.Time(), .character = Id(soldier), .value = 0, .member = Id(member)});
}

void GameSession::ClientSendSquadMoveOrder(std::int16_t member, const Vector3& point, bool run)
{
    FromClient(protocol::SquadMoveOrderRecord{.soldier = Id(member), .position = point, .value = std::uint8_t(run ? 1 : 0)});
}

void GameSession::ClientSendStaminaRestored(std::int16_t soldier)
{
    FromClient(protocol::PlayerViewRecord{.character = Id(soldier), .flag = 0});
}

void GameSession::ServerSendRespawnCharacter(std::uint16_t character)
{
    FromHost(protocol::RespawnCharacterRecord{.character = character});
    // The clients make his items anew as he does; the squad told again names them as the host did.
    const protocol::MessageRow* row = protocol::FindMessage(protocol::SquadAdded);
    MissionState* mission = MissionState::Instance();
    auto* soldier = dynamic_cast<Character*>(GameObject::GetByID(std::int16_t(character)));
    Squad* squad = mission && soldier ? mission->FindSquadOf(soldier) : nullptr;
    if (!IsHost(role.Role()) || !row || !squad || squad->playerSlot < 0)
        return;
    const std::vector<std::uint8_t> bytes = handlers::EncodeSquadData(protocol::SquadAdded, handlers::DescribeSquad(*squad));
    transport.SendToClients(bytes.data(), bytes.size(), Everybody, row->sendToClients.priority,
                            row->sendToClients.reliability, row->sendToClients.channel);
}

void GameSession::ServerSendJoinSquad(std::int16_t soldier, std::int16_t leader)
{
    FromHost(protocol::PlayerCommandRecord{.character = Id(soldier), .object = Id(leader)});
}

void GameSession::ServerSendTarget(std::int16_t soldier, std::int16_t target, const Vector3& position, float rating,
                                   bool hostile)
{
    // The record carries the rating as a whole number: below nothing is no rating at all, and the
    // engaging ratings (above 10000) fit well inside its range.
    const float clamped = std::isfinite(rating) ? std::clamp(rating, 0.0f, 65535.0f) : 0.0f;
    FromHost(protocol::AITargetRecord{.soldier = Id(soldier), .target = Id(target), .position = position,
                                      .value = std::uint16_t(clamped), .mode = std::uint8_t(hostile ? 1 : 0)});
}

void GameSession::ServerSendCharacterPosition(std::int16_t id, std::uint8_t pitch, std::uint8_t yaw,
                                              const Vector3& position, float wait)
{
    FromHost(protocol::AIPositionRecord{.soldier = Id(id), .pitch = pitch, .yaw = yaw, .position = position, .wait = wait});
}

void GameSession::ClientSendPositionRequest(std::int16_t object)
{
    if (IsHost(role.Role()))
        return; // the host knows where everything is
    FromClient(protocol::PositionRequestRecord{.object = Id(object)});
}

void GameSession::ClientSendFireAtWill(std::int16_t member) { FromClient(protocol::FireAtWillRecord{.soldier = Id(member)}); }

void GameSession::ClientSendAttackOrder(std::int16_t member, std::int16_t target)
{
    FromClient(protocol::SquadTargetRecord{.soldier = Id(member), .target = Id(target)});
}

// ---- Squad members, vehicles, the launcher and destroyed objects ----

void GameSession::ClientSendSquadMemberUpdate(std::int16_t member, const Vector3& position, std::uint8_t pitch,
                                              std::uint8_t yaw, const Vector3& second, bool sequenced)
{
    const protocol::MessageRow* row = protocol::FindMessage(protocol::SquadMemberUpdate);
    const NetworkRole now = role.Role();
    if (!IsNetworkGame(now) || !row)
        return;
    const protocol::SquadMemberUpdateRecord record{
        .time = transport.Time(), .position = position, .pitch = pitch, .yaw = yaw, .soldier = Id(member), .second = second};
    const std::vector<std::uint8_t> bytes = protocol::EncodeToSend(record, IsHost(now), transport.Time());
    // Every fourth standing update goes so that it cannot be lost, still never behind a newer one.
    transport.SendToServer(bytes.data(), bytes.size(), row->send.priority,
                           sequenced ? platform::net::PacketReliability::ReliableSequenced : row->send.reliability,
                           row->send.channel);
}

void GameSession::ClientSendSquadMemberMove(std::int16_t member, const Vector3& position, std::uint8_t pitch,
                                            std::uint8_t yaw)
{
    FromClient(protocol::SquadMemberMoveRecord{
        .time = transport.Time(), .position = position, .pitch = pitch, .yaw = yaw, .soldier = Id(member)});
}

void GameSession::ClientSendVehicleUpdate(const VehicleUpdateReport& update)
{
    if (!IsNetworkGame(role.Role()))
        return;
    protocol::DrivenVehicleRecord driven;
    driven.vehicle = Id(update.vehicle);
    driven.driver = Id(update.driver);
    driven.bodyPosition = update.bodyPosition;
    std::copy(std::begin(update.bodyRotation), std::end(update.bodyRotation), driven.orientation.begin());
    driven.steerAngle = update.steerAngle;
    std::copy(std::begin(update.position), std::end(update.position), driven.position.begin());
    std::copy(std::begin(update.velocity), std::end(update.velocity), driven.velocity.begin());
    std::copy(std::begin(update.angularVelocity), std::end(update.angularVelocity), driven.angularVelocity.begin());
    driven.controls = update.controls;
    FromClient(driven);

    // The periodic state follows at most every VehicleUpdatePeriodMs; the last values win.
    protocol::PassengerVehicleRecord& state = pendingVehicle;
    state.vehicle = driven.vehicle;
    state.keys = update.controls;
    state.position = Vector3(float(update.position[0]), float(update.position[1]), float(update.position[2]));
    state.velocity = Vector3(float(update.velocity[0]), float(update.velocity[1]), float(update.velocity[2]));
    state.angularVelocity =
        Vector3(float(update.angularVelocity[0]), float(update.angularVelocity[1]), float(update.angularVelocity[2]));
    state.orientation = driven.orientation;
    state.steerAngle = update.steerAngle;
    state.driver = driven.driver;
    state.bodyPosition = update.bodyPosition;
    if (!vehicleUpdateDue) {
        vehicleUpdateDue = true;
        vehicleUpdateAt = transport.Time() + VehicleUpdatePeriodMs;
    }
}

void GameSession::SendPendingRecords()
{
    if (!IsNetworkGame(role.Role())) {
        squadMembers.Clear();
        return;
    }
    SendSquadMembers();
    if (!vehicleUpdateDue || platform::net::TimeDifference(transport.Time(), vehicleUpdateAt) < 0)
        return;
    vehicleUpdateDue = false;
    FromClient(pendingVehicle);
}

void GameSession::SendSquadMembers()
{
    auto* player = dynamic_cast<Player*>(RunningLevel::Scene().CurrentPlayer());
    SquadRoster* squad = player ? player->GetSquad() : nullptr;
    std::vector<SquadMemberSends::Member> members;
    for (int i = 0; squad && squad->GetMemberCount() > 1 && i < squad->GetMemberCount(); ++i) {
        Player* member = squad->GetMember(i);
        if (!member || member == player || member->health <= 0)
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
    squadMembers.Send(*this, members, transport.Time());
}

void GameSession::ClientSendTankUpdate(std::int16_t tank, const Vector3& targetDirection, const Vector3& targetPoint,
                                       bool tracking)
{
    FromClient(protocol::TankTurretRecord{.tank = Id(tank),
                                          .targetDirection = targetDirection,
                                          .targetPoint = targetPoint,
                                          .tracking = std::uint8_t(tracking ? 1 : 0)});
}

namespace {

// A procedure's payload: the 16-bit object and its values, little-endian, as the handlers read it.
struct Payload {
    std::uint8_t bytes[14] = {};
    std::size_t size = 0;
    Payload& U16(std::uint16_t value)
    {
        bytes[size++] = std::uint8_t(value);
        bytes[size++] = std::uint8_t(value >> 8);
        return *this;
    }
    Payload& F32(float value)
    {
        const auto bits = std::bit_cast<std::uint32_t>(value);
        for (int i = 0; i < 4; ++i)
            bytes[size++] = std::uint8_t(bits >> (8 * i));
        return *this;
    }
};

} // namespace

void GameSession::ClientSendLauncherAim(std::int16_t launcher, float pitch, float yaw)
{
    if (!IsNetworkGame(role.Role()))
        return;
    const Payload payload = Payload().U16(Id(launcher)).F32(pitch).F32(yaw);
    transport.CallOnServer("TI", payload.bytes, std::uint32_t(payload.size * 8), platform::net::PacketPriority::High,
                           platform::net::PacketReliability::ReliableSequenced, LauncherAimChannel);
}

void GameSession::ClientSendLeaveLauncher(std::int16_t launcher, std::int16_t gunner)
{
    if (!IsNetworkGame(role.Role()))
        return;
    const Payload payload = Payload().U16(Id(launcher)).U16(Id(gunner));
    transport.CallOnServer("GOT", payload.bytes, std::uint32_t(payload.size * 8), platform::net::PacketPriority::High,
                           platform::net::PacketReliability::ReliableOrdered, 0);
}

void GameSession::ClientSendCancelMove(std::int16_t member)
{
    if (!IsNetworkGame(role.Role()))
        return;
    const Payload payload = Payload().U16(Id(member));
    transport.CallOnServer("CMTP", payload.bytes, std::uint32_t(payload.size * 8), platform::net::PacketPriority::High,
                           platform::net::PacketReliability::ReliableOrdered, 0);
}

void GameSession::ClientSendChargeDirection(std::uint16_t charge, const Vector3& direction)
{
    if (!IsNetworkGame(role.Role()))
        return;
    const Payload payload = Payload().U16(charge).F32(direction.x).F32(direction.y).F32(direction.z);
    transport.CallOnServer("SCMD", payload.bytes, std::uint32_t(payload.size * 8), platform::net::PacketPriority::High,
                           platform::net::PacketReliability::ReliableOrdered, 0);
}

void GameSession::SendAirStrikeOrder(const AirStrikeOrder& order)
{
    const NetworkRole now = role.Role();
    if (!IsNetworkGame(now))
        return;
    platform::net::BitStream out;
    if (!order.Write(out))
        return;
    const auto bits = std::uint32_t(out.GetNumberOfBitsUsed());
    // The host flies its own strike already; through its own client the order would come back to
    // its server and fly twice there.
    if (IsHost(now))
        transport.CallOnClients("AS", out.GetData(), bits, platform::net::PacketPriority::High,
                                platform::net::PacketReliability::ReliableOrdered, 0);
    else
        transport.CallOnServer("AS", out.GetData(), bits, platform::net::PacketPriority::High,
                               platform::net::PacketReliability::ReliableOrdered, 0);
}

void GameSession::ClientSendObjectDestroyed(std::uint16_t number, const Vector3& position, std::int16_t source)
{
    // The receivers destroy it silently (the flag), so that it is not reported back.
    FromClient(protocol::ObjectDestroyedRecord{.object = number, .position = position, .value = 1, .other = Id(source)});
}

// --- The local player's movement ---

void GameSession::ClientSendPlayerMovement(const PlayerMovementReport& report)
{
    const std::uint32_t now = transport.Time();
    const std::uint8_t pitch = protocol::PitchToByte(report.pitch);
    const std::uint8_t yaw = protocol::YawToByte(report.yaw);
    if (std::abs(report.yawRate) <= 0.0001f && std::abs(report.pitchRate) <= 0.0001f)
        FromClient(protocol::PlayerStandingRecord{.time = now, .keys = report.keys, .position = report.position,
                                                  .pitch = pitch, .yaw = yaw, .character = Id(report.character)});
    else
        FromClient(protocol::PlayerMovingRecord{.time = now, .keys = report.keys, .position = report.position,
                                                .pitch = pitch, .yaw = yaw, .movement = {report.yawRate, report.pitchRate},
                                                .character = Id(report.character)});
}

// --- Doors, vehicles and flags ---

void GameSession::ClientSendDoorState(std::int16_t door, bool open, bool moving, bool locked, float angle)
{
    FromClient(protocol::DoorStateRecord{.door = Id(door),
                                         .state = {std::uint8_t(open), std::uint8_t(moving), std::uint8_t(locked)},
                                         .value = std::bit_cast<std::uint32_t>(angle)});
}

void GameSession::ClientSendEnterVehicle(std::int16_t vehicle, std::int16_t character)
{
    FromClient(protocol::EnterVehicleRecord{.vehicle = Id(vehicle), .character = Id(character)});
}

void GameSession::ClientSendExitVehicle(std::int16_t character, std::int16_t vehicle)
{
    FromClient(protocol::ExitVehicleRecord{.character = Id(character), .vehicle = Id(vehicle), .seat = 0});
}

void GameSession::ClientSendPassengerLeaves(std::int16_t character, std::int16_t vehicle)
{
    FromClient(protocol::PassengerLeavesRecord{.character = Id(character), .vehicleItem = Id(vehicle)});
}

void GameSession::ClientSendPickUpFlag(std::int16_t character, std::int16_t item)
{
    FromClient(protocol::PickUpFlagRecord{.character = Id(character), .flag = Id(item)});
}

void GameSession::ClientSendFlagCaptured(std::int16_t character, std::int16_t flag)
{
    FromClient(protocol::FlagCapturedRecord{.character = Id(character), .flag = Id(flag)});
}
