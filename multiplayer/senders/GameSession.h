#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "characters/level/NetworkSession.h"
#include "multiplayer/senders/SquadMemberSends.h"

class SessionRoster;
class SessionTransport;

// The running level's network session: what the game objects read of the game's network, and the
// one way their records go out, with the priority, reliability and channel of the record's row.
// Whether this machine hosts, plays a client or plays alone is the one role it is given (the
// mission's session); it picks a record's host identifier when hosting and its client identifier
// otherwise, and sends nothing while the game is not networked.
class GameSession : public NetworkSession {
public:
    // How long the host keeps one synchronised random integer before it draws the next.
    static constexpr std::uint32_t SyncRandomPeriodMs = 1000;

    // The roster finds the squad of a character brought back; without it none is told again.
    GameSession(SessionTransport& transport, const NetworkRoleSource& role, const SessionRoster* roster = nullptr);

    CharacterServerSettings ServerSettings() override;
    std::uint32_t Time() override;
    int AveragePing() override;
    void SyncRandomSeed() override;
    // A table record goes under the host identifier of its pair when a hosting machine's client
    // sends it, behind this machine's time when its row is time-stamped. A named remote procedure
    // goes through this machine's client, or from the host's server to the other clients.
    void SendEncoded(const protocol::EncodedRecord& record, protocol::Direction direction) override;
    // The paced records whose time has come and the local squad's members, at the end of the
    // client's receive loop.
    void SendPendingRecords() override;

private:
    // The host draws a fresh synchronised integer when the last one has served its period; every
    // machine, the host too, reseeds with the one its client last received.
    void RefreshSynchronizedInteger();
    void SendProcedure(const protocol::EncodedRecord& record, protocol::Direction direction);
    // After a character brought back, the host tells his squad again: the clients make his items
    // anew as he does, and the squad told again names them as the host did.
    void RetellSquadOf(const protocol::EncodedRecord& respawn);
    // The local player's AI squad members, told to the host as the periodic rule says.
    void SendSquadMembers();

    SessionTransport& transport;
    const NetworkRoleSource& role;
    const SessionRoster* roster;
    std::mt19937 hostDraws;
    std::uint32_t lastSyncChange = 0;
    bool syncStarted = false;

    // A paced record waiting for its time: the last one of its identifier wins.
    struct Paced {
        protocol::EncodedRecord record;
        std::uint32_t at = 0;
    };
    std::vector<Paced> paced;

    SquadMemberSends squadMembers;
};
