#pragma once

#include <cstdint>
#include <unordered_map>

#include "engine/core/Vector.h"

class MissionState;
class NetworkClient;

// What the client sends at the end of its receive loop, once per frame: its request for a squad
// when it has entered a running level without one, and the movement of the local squad's
// computer-driven members (139/190 standing, 191/192 moving).
class PeriodicSends {
public:
    // A member is sent again when it moved farther than this or after this long.
    static constexpr float ResendDistance = 50.0f;
    static constexpr std::int32_t ResendMs = 3000;

    void Run(NetworkClient& client, MissionState& mission, bool hosting, std::uint32_t now);
    // A new level: every member is sent afresh.
    void Forget() { members.clear(); }

private:
    void RequestOwnSquad(NetworkClient& client, MissionState& mission, bool hosting);
    void SendSquadMembers(NetworkClient& client, MissionState& mission, bool hosting, std::uint32_t now);

    struct MemberSent {
        Vector3 position;
        std::uint32_t time = 0;
        int counter = 0;
    };
    std::unordered_map<std::int16_t, MemberSent> members;
};
