#pragma once

#include "protocol/Record.h"

// Where players and AI squad members are and where they look.
namespace protocol {

// 50/51: a player moving; 68/69 the same standing, without the movement values.
struct PlayerMovingRecord {
    static constexpr MessageId Id = PlayerMoving;
    static constexpr const char* Name = "player moving";
    std::uint32_t time = 0; // the sender's sequence time
    std::uint8_t keys = 0;  // movement key bits
    Vector3 position;
    std::uint8_t pitch = 0; // angle bytes (Angles.h)
    std::uint8_t yaw = 0;
    std::array<float, 2> movement{};
    std::uint16_t character = 0;
    template <class S, class F>
    static void Fields(S& r, F& f)
    {
        f(r.time), f(r.keys), f(r.position), f(r.pitch), f(r.yaw), f(r.movement), f(r.character);
    }
};

struct PlayerStandingRecord {
    static constexpr MessageId Id = PlayerStanding;
    static constexpr const char* Name = "player standing";
    std::uint32_t time = 0;
    std::uint8_t keys = 0;
    Vector3 position;
    std::uint8_t pitch = 0;
    std::uint8_t yaw = 0;
    std::uint16_t character = 0;
    template <class S, class F>
    static void Fields(S& r, F& f)
    {
        f(r.time), f(r.keys), f(r.position), f(r.pitch), f(r.yaw), f(r.character);
    }
};

// 139/190: an AI squad member standing (speed at most 0.01), with its second position vector.
struct SquadMemberUpdateRecord {
    static constexpr MessageId Id = SquadMemberUpdate;
    static constexpr const char* Name = "squad member update";
    std::uint32_t time = 0;
    Vector3 position;
    std::uint8_t pitch = 0;
    std::uint8_t yaw = 0;
    std::uint16_t soldier = 0;
    Vector3 second;
    template <class S, class F>
    static void Fields(S& r, F& f)
    {
        f(r.time), f(r.position), f(r.pitch), f(r.yaw), f(r.soldier), f(r.second);
    }
};

// 191/192: an AI squad member moving.
struct SquadMemberMoveRecord {
    static constexpr MessageId Id = SquadMemberMove;
    static constexpr const char* Name = "squad member move";
    std::uint32_t time = 0;
    Vector3 position;
    std::uint8_t pitch = 0;
    std::uint8_t yaw = 0;
    std::uint16_t soldier = 0;
    template <class S, class F>
    static void Fields(S& r, F& f)
    {
        f(r.time), f(r.position), f(r.pitch), f(r.yaw), f(r.soldier);
    }
};

// 140: where the host's AI character walks, where it looks and how long it waits there (seconds),
// sent by the host to the players near it. Its time is the stamp's.
struct AIPositionRecord {
    static constexpr MessageId Id = AIPosition;
    static constexpr const char* Name = "AI position";
    static constexpr std::size_t Padding = 4;
    std::uint16_t soldier = 0;
    std::uint8_t pitch = 0;
    std::uint8_t yaw = 0;
    Vector3 position;
    float wait = 0.0f;
    template <class S, class F>
    static void Fields(S& r, F& f)
    {
        f(r.soldier), f(r.pitch), f(r.yaw), f(r.position), f(r.wait);
    }
};

// 183 asks for an object's position; 184 answers it to the asking player.
using PositionRequestRecord = ObjectRecord<PositionRequest>;

struct PositionAnswerRecord {
    static constexpr MessageId Id = PositionAnswer;
    static constexpr const char* Name = "position answer";
    std::uint16_t object = 0;
    Vector3 position;
    template <class S, class F>
    static void Fields(S& r, F& f)
    {
        f(r.object), f(r.position);
    }
};

} // namespace protocol
