#pragma once

#include <cstdint>

#include "app/framework/NetworkRole.h"
#include "engine/core/Vector.h"
#include "protocol/Outgoing.h"
#include "protocol/Records.h"

// What characters and items read of the server settings; the defaults are those of a fresh record.
struct CharacterServerSettings {
    std::uint8_t lives = 255;       // 255 unlimited
    std::uint8_t enemyLives = 255;
    std::uint32_t respawnDelay = 0; // ms
    std::uint32_t looseItemDelay = 0; // ms, 0 never
    std::uint8_t indiscriminateMines = 0; // 1: a mine may also hurt its placer
    std::int16_t mineSpawnRadius = -1;    // world units around a start point where nothing is laid
    std::uint8_t friendlyFire = 0;           // 1: guns and everything else hurt team mates
    std::uint8_t friendlyFireAreaDamage = 0; // 0: explosions spare team mates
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
// generator, and the one way a record goes out. The networking layer sits above the characters; a
// running level hands over its session (RunningLevel) and, apart, the one answer to "single
// player, host or client" (RunningLevel::Role). With none, this machine plays alone, nothing is
// sent and the generator is never reseeded (NoLevel).
//
// A game object builds the record of the message table (protocol/) and sends it in
// its direction; the row gives the identifier (the host one of a pair while hosting), the time
// stamp, the priority, the reliability, the channel and what the host relays:
//
//     network.Send(protocol::HealthRecord{.object = id, .health = health}, protocol::Direction::Server());
class NetworkSession {
public:
    virtual ~NetworkSession() = default;

    // Sends a record of the message table (or a named remote procedure) the way it is to go.
    // Nothing goes while the game is not networked, and nothing to the clients but from the host.
    template <class R>
    void Send(const R& record, protocol::Direction direction)
    {
        SendEncoded(protocol::EncodeOutgoing(record), direction);
    }
    virtual void SendEncoded(const protocol::EncodedRecord& record, protocol::Direction direction) = 0;

    // The fields of the server settings a character reads (the host's own record when hosting,
    // the client's copy otherwise).
    virtual CharacterServerSettings ServerSettings() = 0;
    // The networking library's millisecond clock.
    virtual std::uint32_t Time() = 0;
    // This machine's client's average round trip to the server in milliseconds (0 without one).
    virtual int AveragePing() { return 0; }
    // Reseeds the shared generator with the session's synchronised value, before a draw that host
    // and clients must make alike.
    virtual void SyncRandomSeed() = 0;
    // Sends the records that wait for their time (the paced ones, the local squad's members),
    // after the receive loop.
    virtual void SendPendingRecords() = 0;
};

// The running level's session answers each of these; the first three read its one role.
// This machine hosts (NetworkServer::IsActive).
bool IsNetworkServerActive();
// A network game runs: this machine hosts or is a client. The one way the game asks it.
bool IsNetworkGame();
// This machine is a client of another machine's server: the host decides for it.
bool IsNetworkRemoteClient();

CharacterServerSettings GetCharacterServerSettings();
// Milliseconds; 0 without a session.
std::uint32_t GetNetworkTime();
// The running level's session (the no-level answer without one), to send a record through.
NetworkSession& LevelSession();
