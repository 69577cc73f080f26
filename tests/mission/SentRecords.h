#pragma once

// A network session that keeps every record sent through it, with its direction, for tests that
// watch what the game tells the host or the players. Its settings are those of a fresh record.
#include "characters/level/NetworkSession.h"
#include "protocol/Outgoing.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class SentRecords : public NetworkSession {
public:
    struct Sent {
        protocol::EncodedRecord record;
        protocol::Direction direction;
    };
    std::vector<Sent> sent;

    void SendEncoded(const protocol::EncodedRecord& record, protocol::Direction direction) override
    {
        sent.push_back({record, direction});
    }
    CharacterServerSettings ServerSettings() override { return {}; }
    std::uint32_t Time() override { return 0; }
    void SyncRandomSeed() override {}
    void SendPendingRecords() override {}

    // The records of type R sent, in order, each with its direction.
    template <class R>
    std::vector<std::pair<R, protocol::Direction>> Of() const
    {
        std::vector<std::pair<R, protocol::Direction>> found;
        for (const Sent& s : sent)
            if (std::optional<R> record = protocol::DecodeOutgoing<R>(s.record))
                found.emplace_back(*record, s.direction);
        return found;
    }
};

// A session whose host answers a join's version question (the hello) at once, through `answer`.
class HelloAnswering : public SentRecords {
public:
    explicit HelloAnswering(std::function<void()> answer) : answer(std::move(answer)) {}
    void SendEncoded(const protocol::EncodedRecord& record, protocol::Direction direction) override
    {
        SentRecords::SendEncoded(record, direction);
        if (direction.way == protocol::Direction::ToServer && record.id == protocol::Hello && answer)
            answer();
    }
    std::function<void()> answer;
};
