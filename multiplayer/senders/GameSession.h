#pragma once

#include <cstdint>
#include <random>

#include "characters/level/NetworkSession.h"
#include "multiplayer/protocol/VehicleRecords.h"
#include "multiplayer/senders/SquadMemberSends.h"

class SessionTransport;

// The running level's network session: what the game objects read of the game's network and the
// records they send, built as the message table lays them out and sent with its priority and
// reliability. Whether this machine hosts, plays a client or plays alone is the one role it is
// given (the mission's session); it picks a record's host identifier when hosting and its client
// identifier otherwise, and sends nothing while the game is not networked.
class GameSession : public NetworkSession {
public:
    // How long the host keeps one synchronised random integer before it draws the next.
    static constexpr std::uint32_t SyncRandomPeriodMs = 1000;

    GameSession(SessionTransport& transport, const NetworkRoleSource& role);

    CharacterServerSettings ServerSettings() override;
    std::uint32_t Time() override;
    void SyncRandomSeed() override;

    void ClientSendHealth(std::int16_t object, int health) override;
    void ClientSendPosture(std::int16_t character, int oldPosture, bool next) override;
    void SendDamage(int amount, std::int16_t victim, std::int16_t attacker, bool fromServer) override;
    void SendHitDamage(const HitDamageReport& report, bool fromServer) override;
    void SendDeath(std::int16_t character, int killer, int weapon, const char* weaponName, bool fromServer) override;
    void ServerSendPosture(std::int16_t character, int posture) override;
    void SendAlarm(std::int16_t alarm, bool fromServer) override;
    void ClientSendTriggerState(std::int32_t trigger, bool triggered) override;
    void BroadcastCharacterMove(std::int16_t id, std::uint8_t pitch, std::uint8_t yaw, const Vector3& position,
                                float wait) override;
    void ClientSendSelectItem(std::int16_t character, std::int16_t item) override;
    void ClientSendAmmunition(std::int16_t owner, std::int16_t weapon, int cartridges, int magazines) override;
    void ClientSendUseItem(const ItemUseReport& use, bool secondary) override;
    void ClientSendEndUseItem(std::int16_t character, std::int16_t item, std::uint8_t first, std::uint8_t second) override;
    // The hold time goes as the bits of its float.
    void ClientSendGrenadeThrow(std::int16_t thrower, std::int16_t grenade, float holdTime) override;
    void ServerSendVehicleDestroyed(std::uint16_t vehicle) override;
    void SendExplosiveDetonated(std::uint16_t explosive, bool fromServer) override;
    void ClientSendPlaceTimedExplosive(std::uint16_t owner, std::uint16_t previousItem, std::uint16_t charge,
                                       float timer) override;
    // The charge and its direction as three raw floats ("SCMD").
    void ClientSendChargeDirection(std::uint16_t charge, const Vector3& direction) override;
    // The order as its record writes it ("AS"): through this machine's client to the server, or,
    // hosting, from the server to every other client; the host's server flies it and passes on a
    // client's.
    void SendAirStrikeOrder(const AirStrikeOrder& order) override;
    void ClientSendHoldPosition(std::int16_t member) override;
    void ClientSendFollow(std::int16_t member, std::int16_t followed, bool joined) override;
    void ClientSendHoldFire(std::int16_t member) override;
    void ClientSendFireAtWill(std::int16_t member) override;
    void ClientSendAttackOrder(std::int16_t member, std::int16_t target) override;
    void ClientSendSquadRespawn(std::uint16_t squad) override;
    // Time-stamped; its flag byte says the switch is not forced.
    void ClientSendSwitchMember(std::int16_t soldier, std::int16_t member) override;
    void ClientSendSquadMoveOrder(std::int16_t member, const Vector3& point, bool run) override;
    void ClientSendCancelMove(std::int16_t member) override;
    void ClientSendStaminaRestored(std::int16_t soldier) override;
    void ServerSendRespawnCharacter(std::uint16_t character) override;
    // 47, 103 (time-stamped, the rating as a whole number 0 to 65535) and 140 to every client.
    void ServerSendJoinSquad(std::int16_t soldier, std::int16_t leader) override;
    void ServerSendTarget(std::int16_t soldier, std::int16_t target, const Vector3& position, float rating,
                          bool hostile) override;
    void ServerSendCharacterPosition(std::int16_t id, std::uint8_t pitch, std::uint8_t yaw, const Vector3& position,
                                     float wait) override;
    // 183, medium priority and unreliable; nothing while hosting.
    void ClientSendPositionRequest(std::int16_t object) override;
    void ClientSendFormation(std::int16_t leader, int formation) override;

    // ---- Squad members, vehicles, the launcher and destroyed objects ----
    // The periodic vehicle state goes at most this often while the driver's controls change.
    static constexpr std::uint32_t VehicleUpdatePeriodMs = 35;
    // The launcher's aim has its own ordering channel, so that it never waits behind game records.
    static constexpr int LauncherAimChannel = 4;

    void ClientSendSquadMemberUpdate(std::int16_t member, const Vector3& position, std::uint8_t pitch, std::uint8_t yaw,
                                     const Vector3& second, bool sequenced) override;
    void ClientSendSquadMemberMove(std::int16_t member, const Vector3& position, std::uint8_t pitch,
                                   std::uint8_t yaw) override;
    // Sends the driven record at once and schedules the periodic state (SendPendingRecords).
    void ClientSendVehicleUpdate(const VehicleUpdateReport& update) override;
    void ClientSendTankUpdate(std::int16_t tank, const Vector3& targetDirection, const Vector3& targetPoint,
                              bool tracking) override;
    void ClientSendLauncherAim(std::int16_t launcher, float pitch, float yaw) override;
    void ClientSendLeaveLauncher(std::int16_t launcher, std::int16_t gunner) override;
    void ClientSendObjectDestroyed(std::uint16_t number, const Vector3& position, std::int16_t source) override;
    // The records whose time has come, at the end of the client's receive loop.
    void SendPendingRecords() override;

    // --- The local player's movement ---
    // 50/51 while its view turns, 68/69 when both turn rates are at most 0.0001.
    void ClientSendPlayerMovement(const PlayerMovementReport& report) override;

    // --- Doors, vehicles and flags ---
    // The door's flags as bytes and its angle as the bits of a float (82/83).
    void ClientSendDoorState(std::int16_t door, bool open, bool moving, bool locked, float angle) override;
    // 84/85, its seat state left blank: the receivers seat the character as their own use would.
    void ClientSendEnterVehicle(std::int16_t vehicle, std::int16_t character) override;
    // 88/89 from the driver's seat, 142/143 for a rider.
    void ClientSendExitVehicle(std::int16_t character, std::int16_t vehicle) override;
    void ClientSendPassengerLeaves(std::int16_t character, std::int16_t vehicle) override;
    void ClientSendPickUpFlag(std::int16_t character, std::int16_t item) override;
    void ClientSendFlagCaptured(std::int16_t character, std::int16_t flag) override;

private:
    // A record from this machine's client to the server, under the host identifier of its pair
    // while hosting; a record from the host to every client, under the identifier clients handle.
    // Nothing goes out while the game is not networked, and a host's record only from the host.
    template <class Record>
    void FromClient(const Record& record);
    template <class Record>
    void FromHost(const Record& record);

    // The host draws a fresh synchronised integer when the last one has served its period; every
    // machine, the host too, reseeds with the one its client last received.
    void RefreshSynchronizedInteger();

    SessionTransport& transport;
    const NetworkRoleSource& role;
    std::mt19937 hostDraws;
    std::uint32_t lastSyncChange = 0;
    bool syncStarted = false;

    // The local player's AI squad members, told to the host as the periodic rule says.
    void SendSquadMembers();

    SquadMemberSends squadMembers;
    protocol::PassengerVehicleRecord pendingVehicle;
    std::uint32_t vehicleUpdateAt = 0;
    bool vehicleUpdateDue = false;
};
