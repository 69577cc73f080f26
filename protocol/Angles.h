#pragma once

#include <cstdint>

// The view pitch and yaw of the movement records, one byte each. Encoding truncates; a pitch
// outside its range is clamped to the byte, a yaw wraps round as the angle does.
namespace protocol {

std::uint8_t PitchToByte(float pitch);
float PitchFromByte(std::uint8_t byte);
std::uint8_t YawToByte(float yaw);
float YawFromByte(std::uint8_t byte);

} // namespace protocol
