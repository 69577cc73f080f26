#pragma once

#include <cstdint>
#include <random>

#include "characters/level/NetworkSession.h"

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
    void ServerSendVehicleDestroyed(std::uint16_t vehicle) override;
    void SendExplosiveDetonated(std::uint16_t explosive, bool fromServer) override;
    void ClientSendPlaceTimedExplosive(std::uint16_t owner, std::uint16_t previousItem, std::uint16_t charge,
                                       float timer) override;
    void ClientSendHoldPosition(std::int16_t member) override;
    void ClientSendFollow(std::int16_t member, std::int16_t followed, bool joined) override;
    void ClientSendHoldFire(std::int16_t member) override;
    void ClientSendFireAtWill(std::int16_t member) override;
    void ClientSendAttackOrder(std::int16_t member, std::int16_t target) override;

    // --- The local player's movement ---
    // 50/51 while its view turns, 68/69 when both turn rates are at most 0.0001.
    void ClientSendPlayerMovement(const PlayerMovementReport& report) override;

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
};
