#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "engine/core/Vector.h"

class NetworkSession;

// The client's periodic word on the AI members of its player's squad, at the end of each receive
// loop: a member goes when it has moved more than 50 units since it was last sent or 3000 ms have
// passed; a moving one (speed over 0.01) as a move, a standing one as an update with its second
// position, every fourth of those reliably.
class SquadMemberSends {
public:
    static constexpr float ResendDistance = 50.0f;
    static constexpr std::uint32_t ResendAfterMs = 3000;
    static constexpr float MovingSpeed = 0.01f;

    // One member as the send rule reads it.
    struct Member {
        std::int16_t id = -1;
        Vector3 position;
        float speed = 0.0f;
        std::uint8_t pitch = 0;
        std::uint8_t yaw = 0;
        Vector3 second; // where it is ordered to go
    };

    // A living member is left out while it follows its leader (state 5) with its two progress
    // values equal: its segment walked as far as the segment is long, it stands in its place.
    static bool Considered(int state, float segmentProgress, float segmentLength)
    {
        return !(state == FollowState && segmentProgress == segmentLength);
    }
    static constexpr int FollowState = 5;

    void Send(NetworkSession& session, const std::vector<Member>& members, std::uint32_t now);
    // A new squad or session starts afresh.
    void Clear() { sent.clear(); }

private:
    struct Sent {
        Vector3 position;
        std::uint32_t time = 0;
        int standingCount = 0; // 0 to 3
    };
    std::map<std::int16_t, Sent> sent;
};
