#pragma once

// A network session of set answers that keeps what is sent; installed for its lifetime.

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "characters/level/NetworkSession.h"
#include "characters/level/NoLevel.h"
#include "characters/level/RunningLevel.h"

class SessionFake : public NoLevel {
public:
    bool hosting = false;
    bool connected = false;
    std::uint32_t now = 0;
    int ping = 0; // the client's average round trip, ms
    CharacterServerSettings settings;

    std::vector<std::pair<std::int16_t, int>> healthSent;   // object, health
    std::vector<std::pair<std::int16_t, int>> posturesSent; // the host's: character, posture
    std::vector<std::pair<protocol::DamageReportRecord, bool>> hitReports; // report, from the server
    int shortDamageReports = 0;
    int deathReports = 0;
    std::vector<std::pair<std::int16_t, bool>> alarmsSent; // alarm, from the server
    struct Move {
        std::uint8_t pitch, yaw;
        Vector3 position;
    };
    std::vector<Move> movesSent; // the host's character moves
    // Every record sent, as the session got it.
    std::vector<std::pair<protocol::EncodedRecord, protocol::Direction>> sent;

    template <class R>
    static std::optional<R> Read(const protocol::EncodedRecord& encoded)
    {
        return protocol::DecodeOutgoing<R>(encoded);
    }
    // Every record of type R sent, each with its direction.
    template <class R>
    std::vector<std::pair<R, protocol::Direction>> SentOf() const
    {
        std::vector<std::pair<R, protocol::Direction>> found;
        for (const auto& [encoded, direction] : sent)
            if (auto record = Read<R>(encoded))
                found.emplace_back(*record, direction);
        return found;
    }

    // A host's own client is connected too; a connection alone makes a client.
    NetworkRole Role() const override
    {
        return hosting ? NetworkRole::Host : connected ? NetworkRole::Client : NetworkRole::SinglePlayer;
    }
    CharacterServerSettings ServerSettings() override { return settings; }
    std::uint32_t Time() override { return now; }
    int AveragePing() override { return ping; }
    void SendEncoded(const protocol::EncodedRecord& encoded, protocol::Direction direction) override
    {
        sent.emplace_back(encoded, direction);
        const bool fromServer = direction.way != protocol::Direction::ToServer;
        if (auto health = Read<protocol::HealthRecord>(encoded))
            healthSent.emplace_back(std::int16_t(health->object), health->health);
        if (auto posture = Read<protocol::SetPostureRecord>(encoded))
            posturesSent.emplace_back(std::int16_t(posture->character), posture->posture);
        if (auto hit = Read<protocol::DamageReportRecord>(encoded))
            hitReports.emplace_back(*hit, fromServer);
        if (Read<protocol::DamageRecord>(encoded))
            ++shortDamageReports;
        if (Read<protocol::DeathRecord>(encoded))
            ++deathReports;
        if (auto alarm = Read<protocol::AlarmRecord>(encoded))
            alarmsSent.emplace_back(std::int16_t(alarm->alarm), fromServer);
        if (auto move = Read<protocol::AIPositionRecord>(encoded);
            move && direction.way == protocol::Direction::ToClientsNear)
            movesSent.push_back({move->pitch, move->yaw, move->position});
    }

private:
    RunningLevel level{{.network = this, .role = this}};
};
