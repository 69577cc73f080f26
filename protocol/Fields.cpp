/*
 * Holds the reads of FieldReader that need more than one byte-reader call or a range check. Each
 * checked read notes the field's offset first for its reason, checks only while the reader has not
 * failed so that the first reason stands, and sets the value to zero when the check fails. Fail
 * then runs the byte reader past its end, so every later field reads zero.
 */
#include "protocol/Fields.h"

#include <bit>
#include <cmath>

namespace protocol {

// Takes every remaining byte, with none giving an empty tail, which is why a tail can only end a
// record.
void FieldReader::operator()(Tail& tail)
{
    const std::size_t length = in.Remaining();
    tail.bytes.resize(length);
    in.Bytes(tail.bytes.data(), length);
}

void FieldReader::operator()(double& value)
{
    const std::size_t at = in.Offset();
    // Low half first, as little-endian order places it; NaN and infinity fail the record.
    const std::uint64_t low = in.U32();
    value = std::bit_cast<double>(std::uint64_t(in.U32()) << 32 | low);
    if (!Failed() && !std::isfinite(value)) {
        value = 0.0;
        Fail("a value that is not finite at offset " + std::to_string(at));
    }
}

// The whole rest of the record goes to the string compressor; limit counts the terminator, so a
// limit of 40 allows 39 characters.
void FieldReader::ReadText(std::string& value, std::size_t limit)
{
    value.clear();
    if (Failed())
        return;
    const std::size_t at = in.Offset();
    const std::size_t length = in.Remaining();
    const std::uint8_t* bytes = in.Block(length);
    platform::net::BitStream stream(bytes, length, length);
    if (!platform::net::StringCompressor::DecodeString(value, limit, stream)) {
        value.clear();
        Fail("a text at offset " + std::to_string(at) + " that is cut short, holds a zero or is longer than " +
             std::to_string(limit - 1) + " characters");
        return;
    }
    // Only the padding of the text's last byte may follow it.
    if (stream.GetNumberOfUnreadBits() >= 8) {
        Fail(std::to_string(stream.GetNumberOfUnreadBits() / 8) + " bytes after the text at offset " +
             std::to_string(at));
        value.clear();
    }
}

void FieldReader::Slot(std::uint16_t& slot)
{
    const std::size_t at = in.Offset();
    slot = in.U16();
    // PlayerSlots is 32, so 0xFFFF fails here, unlike in SlotOrNone.
    if (!Failed() && slot >= PlayerSlots) {
        Fail("player slot " + std::to_string(slot) + " at offset " + std::to_string(at) + " out of 0-31");
        slot = 0;
    }
}

void FieldReader::SlotOrNone(std::uint16_t& slot)
{
    const std::size_t at = in.Offset();
    slot = in.U16();
    if (!Failed() && slot >= PlayerSlots && slot != NoPlayer) {
        Fail("player slot " + std::to_string(slot) + " at offset " + std::to_string(at) + " out of 0-31");
        slot = 0;
    }
}

void FieldReader::SlotOrNone(std::int16_t& slot)
{
    const std::size_t at = in.Offset();
    slot = in.I16();
    // -1 is none, the signed form of 0xFFFF.
    if (!Failed() && (slot < -1 || slot >= PlayerSlots)) {
        Fail("player slot " + std::to_string(slot) + " at offset " + std::to_string(at) + " out of 0-31");
        slot = 0;
    }
}

void FieldReader::Team(std::uint8_t& team)
{
    const std::size_t at = in.Offset();
    team = in.U8();
    // 0, for no team, passes; 9 fails.
    if (!Failed() && team > LastTeam) {
        Fail("team " + std::to_string(team) + " at offset " + std::to_string(at) + " out of 0-8");
        team = 0;
    }
}

void FieldReader::UpTo(std::uint8_t& value, std::uint8_t last)
{
    const std::size_t at = in.Offset();
    value = in.U8();
    if (!Failed() && value > last) {
        Fail("value " + std::to_string(value) + " at offset " + std::to_string(at) + " out of 0-" +
                 std::to_string(last));
        value = 0;
    }
}

void FieldReader::UpTo32(std::int32_t& value, std::int32_t last)
{
    const std::size_t at = in.Offset();
    value = in.I32();
    // Both bounds count: with last 100000, both -1 and 100001 fail.
    if (!Failed() && (value < 0 || value > last)) {
        Fail("value " + std::to_string(value) + " at offset " + std::to_string(at) + " out of 0-" +
                 std::to_string(last));
        value = 0;
    }
}

} // namespace protocol
