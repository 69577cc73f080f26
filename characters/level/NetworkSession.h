#pragma once

#include <cstdint>

#include "app/framework/NetworkRole.h"
#include "engine/core/Vector.h"

struct AirStrikeOrder;

// What characters and items read of the server settings; the defaults are those of a fresh record.
struct CharacterServerSettings {
    std::uint8_t lives = 255;       // 255 unlimited
    std::uint8_t enemyLives = 255;
    std::uint32_t respawnDelay = 0; // ms
    std::uint32_t looseItemDelay = 0; // ms, 0 never
    std::uint8_t indiscriminateMines = 0; // 1: a mine may also hurt its placer
    std::int16_t mineSpawnRadius = -1;    // world units around a start point where nothing is laid
};

// The long form of a damage report: where and from which way the hit struck, and with what.
struct HitDamageReport {
    int amount = 0;
    Vector3 point;
    Vector3 direction;
    std::int16_t victim = -1;
    std::int16_t weapon = -1;
    std::int16_t attacker = -1;
    const char* weaponName = "";
    bool vehicle = false; // the weapon is a vehicle
};

// A driven vehicle's state when its driver's controls change: the drawn body, the steering and
// the physics body in its own doubles.
struct VehicleUpdateReport {
    std::int16_t driver = -1;
    std::int16_t vehicle = -1;
    Vector3 bodyPosition;
    float bodyRotation[9] = {}; // rows
    float steerAngle = 0.0f;
    double position[3] = {};
    double velocity[3] = {};
    double angularVelocity[3] = {};
    std::uint8_t controls = 0; // the control bits: 0x01 forward, 0x02 backward, 0x14 left, 0x28 right, 0x40 handbrake
};

// The local player's movement and view as its movement record carries them: the key bits, where
// it stands, where it looks and how fast its view turns (radians per second).
struct PlayerMovementReport {
    std::int16_t character = -1;
    std::uint8_t keys = 0;
    Vector3 position;
    float pitch = 0.0f, yaw = 0.0f;
    float yawRate = 0.0f, pitchRate = 0.0f;
};

// An item the local player began to use, or used the secondary way: his view as his movement
// record carries it, the item's two settings (a weapon's cartridges and magazines before the use)
// and the ray of the shot the use fired (a zero direction without one).
struct ItemUseReport {
    PlayerMovementReport view;
    std::int16_t item = -1;
    std::uint8_t settings[2] = {};
    Vector3 shotOrigin;
    Vector3 shotDirection;
};

// What game objects ask of the multiplayer session: its settings, clock and synchronised
// generator, and the records they send. The networking layer sits above the characters; a running
// level hands over its session (RunningLevel) and, apart, the one answer to "single player, host
// or client" (RunningLevel::Role). With none, this machine plays alone, nothing is sent and the
// generator is never reseeded (NoLevel).
class NetworkSession {
public:
    virtual ~NetworkSession() = default;

    virtual void ClientSendHealth(std::int16_t object, int health) = 0;
    // The fields of the server settings a character reads (the host's own record when hosting,
    // the client's copy otherwise).
    virtual CharacterServerSettings ServerSettings() = 0;
    // The networking library's millisecond clock.
    virtual std::uint32_t Time() = 0;
    // Posture, damage and death reports.
    virtual void ClientSendPosture(std::int16_t character, int oldPosture, bool next) = 0;
    virtual void SendDamage(int amount, std::int16_t victim, std::int16_t attacker, bool fromServer) = 0;
    virtual void SendHitDamage(const HitDamageReport& report, bool fromServer) = 0;
    virtual void SendDeath(std::int16_t character, int killer, int weapon, const char* weaponName, bool fromServer) = 0;
    // The host's posture message to the clients, and an alarm sent to the clients (from the host)
    // or to the server (from a client).
    virtual void ServerSendPosture(std::int16_t character, int posture) = 0;
    virtual void SendAlarm(std::int16_t alarm, bool fromServer) = 0;
    // A client's trigger that changed state, to the host.
    virtual void ClientSendTriggerState(std::int32_t trigger, bool triggered) = 0;
    // Reseeds the shared generator with the session's synchronised value, before a draw that host
    // and clients must make alike.
    virtual void SyncRandomSeed() = 0;
    // The host's time-stamped character-move message to the clients near the character.
    virtual void BroadcastCharacterMove(std::int16_t id, std::uint8_t pitch, std::uint8_t yaw, const Vector3& position,
                                        float wait) = 0;
    // Items: the item a character now holds, and the local player's weapon after a reload
    // (cartridges and magazines go as bytes).
    virtual void ClientSendSelectItem(std::int16_t character, std::int16_t item) = 0;
    virtual void ClientSendAmmunition(std::int16_t owner, std::int16_t weapon, int cartridges, int magazines) = 0;
    // The local player's item use: begun (74/75) or its secondary use (193/194), ended with the
    // item's two settings after it (76/77), and a grenade thrown after it was held that long
    // (136/137).
    virtual void ClientSendUseItem(const ItemUseReport& use, bool secondary) = 0;
    virtual void ClientSendEndUseItem(std::int16_t character, std::int16_t item, std::uint8_t first,
                                      std::uint8_t second) = 0;
    virtual void ClientSendGrenadeThrow(std::int16_t thrower, std::int16_t grenade, float holdTime) = 0;
    // Vehicles: the host's word that a vehicle is destroyed.
    virtual void ServerSendVehicleDestroyed(std::uint16_t vehicle) = 0;
    // Explosives: one set off (from the host to the clients, or from a client to the host), and
    // a client's timed charge that the host is to place.
    virtual void SendExplosiveDetonated(std::uint16_t explosive, bool fromServer) = 0;
    virtual void ClientSendPlaceTimedExplosive(std::uint16_t owner, std::uint16_t previousItem, std::uint16_t charge,
                                               float timer) = 0;
    // The blast direction of a remote charge the local player laid ("SCMD"), to the server, which
    // passes it on.
    virtual void ClientSendChargeDirection(std::uint16_t charge, const Vector3& direction) = 0;
    // An airstrike called on this machine ("AS"): a client's goes to the server, which passes it
    // on; the host's goes to every client.
    virtual void SendAirStrikeOrder(const AirStrikeOrder& order) = 0;
    // Squad orders a client gives (applied at once on the client, then told to the host).
    virtual void ClientSendHoldPosition(std::int16_t member) = 0;
    virtual void ClientSendFollow(std::int16_t member, std::int16_t followed, bool joined) = 0;
    virtual void ClientSendHoldFire(std::int16_t member) = 0;
    virtual void ClientSendFireAtWill(std::int16_t member) = 0;
    virtual void ClientSendAttackOrder(std::int16_t member, std::int16_t target) = 0;
    // The local player handed control from his soldier to another member of his squad (112/113),
    // sent a member to a point, running or not (198/199), and got over being stunned (175/176).
    virtual void ClientSendSwitchMember(std::int16_t soldier, std::int16_t member) = 0;
    virtual void ClientSendSquadMoveOrder(std::int16_t member, const Vector3& point, bool run) = 0;
    // A member's move to a point called off ("CMTP").
    virtual void ClientSendCancelMove(std::int16_t member) = 0;
    virtual void ClientSendStaminaRestored(std::int16_t soldier) = 0;
    // The local player's defeated squad asks the host to bring it back.
    virtual void ClientSendSquadRespawn(std::uint16_t squad) = 0;
    // The squad's leader takes the formation of that place among the formation files (114/115).
    virtual void ClientSendFormation(std::int16_t leader, int formation) = 0;
    // The host brought a character back (81): every client does the same.
    virtual void ServerSendRespawnCharacter(std::uint16_t character) = 0;
    // The host's squad soldiers, told to every client: a soldier waiting to join is about to join
    // the squad of that leader (47); a soldier took another target, where the host sees it, with
    // its rating and whether it is hostile (103; no target as -1); a soldier's place, view and
    // wait, to every client however far (140).
    virtual void ServerSendJoinSquad(std::int16_t soldier, std::int16_t leader) = 0;
    virtual void ServerSendTarget(std::int16_t soldier, std::int16_t target, const Vector3& position, float rating,
                                  bool hostile) = 0;
    virtual void ServerSendCharacterPosition(std::int16_t id, std::uint8_t pitch, std::uint8_t yaw,
                                             const Vector3& position, float wait) = 0;
    // A client asks the host where an object is (183); the host answers this client alone.
    virtual void ClientSendPositionRequest(std::int16_t object) = 0;
    // The local player's squad members: one standing (with its second position) or moving; a
    // standing one goes reliably every fourth time (`sequenced`).
    virtual void ClientSendSquadMemberUpdate(std::int16_t member, const Vector3& position, std::uint8_t pitch,
                                             std::uint8_t yaw, const Vector3& second, bool sequenced) = 0;
    virtual void ClientSendSquadMemberMove(std::int16_t member, const Vector3& position, std::uint8_t pitch,
                                           std::uint8_t yaw) = 0;
    // A driven vehicle whose driver's controls changed.
    virtual void ClientSendVehicleUpdate(const VehicleUpdateReport& update) = 0;
    // A tank's aim: the target direction in the body's frame, the target point and the tracking.
    virtual void ClientSendTankUpdate(std::int16_t tank, const Vector3& targetDirection, const Vector3& targetPoint,
                                      bool tracking) = 0;
    // A mounted launcher's aim, and its gunner leaving it.
    virtual void ClientSendLauncherAim(std::int16_t launcher, float pitch, float yaw) = 0;
    virtual void ClientSendLeaveLauncher(std::int16_t launcher, std::int16_t gunner) = 0;
    // A destroyable object destroyed on this client: its number, the blast point and the source.
    virtual void ClientSendObjectDestroyed(std::uint16_t number, const Vector3& position, std::int16_t source) = 0;
    // Sends the records that wait for their time (the paced vehicle state), after the receive loop.
    virtual void SendPendingRecords() = 0;

    // The local player's movement, from its client to the server; nothing without a session.
    virtual void ClientSendPlayerMovement(const PlayerMovementReport& report) = 0;

    // --- Doors, vehicles and flags changed on this machine; nothing without a session ---
    // A door the local player toggled: its flags and angle (radians) right after the toggle.
    virtual void ClientSendDoorState(std::int16_t, bool /*open*/, bool /*moving*/, bool /*locked*/, float /*angle*/) = 0;
    // A character got into a vehicle: it drives it, or rides when another drives.
    virtual void ClientSendEnterVehicle(std::int16_t /*vehicle*/, std::int16_t /*character*/) = 0;
    // The driver left his vehicle, and a rider left one.
    virtual void ClientSendExitVehicle(std::int16_t /*character*/, std::int16_t /*vehicle*/) = 0;
    virtual void ClientSendPassengerLeaves(std::int16_t /*character*/, std::int16_t /*vehicle*/) = 0;
    // A character took up a loose item (a flag among them) with the use action.
    virtual void ClientSendPickUpFlag(std::int16_t /*character*/, std::int16_t /*item*/) = 0;
    // The carrier brought the flag to his base; only the machine that decides captures sends it.
    virtual void ClientSendFlagCaptured(std::int16_t /*character*/, std::int16_t /*flag*/) = 0;
};

// The running level's session answers each of these; the first three read its one role.
// This machine hosts (NetworkServer::IsActive).
bool IsNetworkServerActive();
// A network game runs: this machine hosts or is a client. The one way the game asks it.
bool IsNetworkGame();
// This machine is a client of another machine's server: the host decides for it.
bool IsNetworkRemoteClient();
// The new health of an object, from a connected client to the server.
void ClientSendHealth(std::int16_t object, int health);

CharacterServerSettings GetCharacterServerSettings();
// Milliseconds; 0 without a session.
std::uint32_t GetNetworkTime();
void ClientSendPosture(std::int16_t character, int oldPosture, bool next);
void ClientSendPlayerMovement(const PlayerMovementReport& report);
void SendDamageReport(int amount, std::int16_t victim, std::int16_t attacker, bool fromServer);
void SendHitDamageReport(const HitDamageReport& report, bool fromServer);
void SendDeathReport(std::int16_t character, int killer, int weapon, const char* weaponName, bool fromServer);
void ServerSendPosture(std::int16_t character, int posture);
void SendAlarm(std::int16_t alarm, bool fromServer);
