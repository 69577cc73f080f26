#include "protocol/Angles.h"

#include <cmath>

namespace protocol {

namespace {

constexpr float HalfPi = 1.5707964f;
constexpr float Pi = 3.1415927f;
constexpr float PitchScale = 81.48733f;
constexpr float PitchStep = 0.012271847f;
constexpr float YawScale = 40.743664f;
constexpr float YawStep = 0.024543693f;

std::uint8_t Truncate(float value)
{
    if (!(value >= 0.0f)) // also NaN
        return 0;
    if (value >= 255.0f)
        return 255;
    return std::uint8_t(value);
}

} // namespace

std::uint8_t PitchToByte(float pitch) { return Truncate((pitch + HalfPi) * PitchScale); }
float PitchFromByte(std::uint8_t byte) { return float(byte) * PitchStep - HalfPi; }
std::uint8_t YawToByte(float yaw)
{
    // A turn is periodic: a yaw past half a turn wraps to the other end, as its byte would.
    float value = (yaw + Pi) * YawScale;
    if (!std::isfinite(value))
        return 0;
    value = std::fmod(value, 256.0f);
    if (value < 0.0f)
        value += 256.0f;
    return std::uint8_t(int(value) & 0xFF);
}
float YawFromByte(std::uint8_t byte) { return float(byte) * YawStep - Pi; }

} // namespace protocol
