#pragma once

#include "engine/core/Vector.h"
#include "protocol/MessageTable.h"
#include "platform/net/BitStream.h"

#include <cstdint>

// The named remote procedures a game object calls on the server: their payload is the 16-bit
// object and its values, little-endian, without a time stamp, as their handlers read it.
namespace protocol {

// A mounted launcher's aim ("TI"), on an ordering channel of its own, so that it never waits
// behind game records.
struct LauncherAimCall {
    static constexpr const char* Procedure = "TI";
    static constexpr int Channel = 4;
    static constexpr SendParameters Parameters{platform::net::PacketPriority::High,
                                               platform::net::PacketReliability::ReliableSequenced, Channel};
    std::uint16_t launcher = 0;
    float pitch = 0.0f;
    float yaw = 0.0f;
    bool Write(platform::net::BitStream& out) const
    {
        return out.Write(launcher) && out.Write(pitch) && out.Write(yaw);
    }
};

// The gunner leaves a mounted launcher ("GOT").
struct LeaveLauncherCall {
    static constexpr const char* Procedure = "GOT";
    std::uint16_t launcher = 0;
    std::uint16_t gunner = 0;
    bool Write(platform::net::BitStream& out) const { return out.Write(launcher) && out.Write(gunner); }
};

// A squad member's move to a point called off ("CMTP").
struct CancelMoveCall {
    static constexpr const char* Procedure = "CMTP";
    std::uint16_t member = 0;
    bool Write(platform::net::BitStream& out) const { return out.Write(member); }
};

// The blast direction of a remote charge the local player laid ("SCMD"), as three raw floats.
struct ChargeDirectionCall {
    static constexpr const char* Procedure = "SCMD";
    std::uint16_t charge = 0;
    Vector3 direction;
    bool Write(platform::net::BitStream& out) const
    {
        return out.Write(charge) && out.Write(direction.x) && out.Write(direction.y) && out.Write(direction.z);
    }
};

} // namespace protocol
