#pragma once

#include "engine/core/LittleEndianReader.h"
#include "engine/core/Vector.h"
#include "platform/net/BitStream.h"
#include "platform/net/StringCompressor.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

// The field vocabulary of the game's records and the three walkers every record type is run
// through: a reader, a writer and a size counter. A record type lists its fields once, in wire
// order, in a static Fields(record, walker); the same list reads, writes and measures it.
namespace protocol {

// A text of at most Limit - 1 characters through the string compressor; always a record's last
// field, since it leaves the stream off a byte boundary.
template <std::size_t Limit>
struct Text {
    std::string value;

    // A sender's text, cut to what the field carries; none reads as empty.
    static Text Of(const char* text)
    {
        Text cut{text ? text : ""};
        if (cut.value.size() >= Limit)
            cut.value.resize(Limit - 1);
        return cut;
    }
};

// A text in a field of Width bytes, zero-terminated within it and padded with zeros.
template <std::size_t Width>
struct FixedText {
    char value[Width] = {};
};

// The rest of the record as it lies: file contents and blocks whose layout is another owner's.
struct Tail {
    std::vector<std::uint8_t> bytes;
};

inline constexpr std::uint16_t NoPlayer = 0xFFFF;
inline constexpr int PlayerSlots = 32;
// Teams 1 to 8; 0 is no team, which a player may ask for too (the game's rules decide).
inline constexpr int FirstTeam = 1;
inline constexpr int LastTeam = 8;

// Reads fields with the bounds of the record: a field past its end, a float that is not finite, a
// text longer than its limit or a value out of its range fails the reader with the reason; that
// field and every later one then read zero (texts empty), and the caller refuses the record
// without using any of them.
class FieldReader {
public:
    // The fields of a record of `size` bytes begin at `start`; reasons name the record's offsets.
    FieldReader(const std::uint8_t* data, std::size_t size, std::size_t start = 0) : in(data, size) { in.Skip(start); }

    void operator()(std::uint8_t& value) { value = in.U8(); }
    void operator()(std::uint16_t& value) { value = in.U16(); }
    void operator()(std::int16_t& value) { value = in.I16(); }
    void operator()(std::uint32_t& value) { value = in.U32(); }
    void operator()(std::int32_t& value) { value = in.I32(); }
    void operator()(std::int64_t& value)
    {
        const std::uint32_t low = in.U32();
        value = static_cast<std::int64_t>(std::uint64_t(in.U32()) << 32 | low);
    }
    void operator()(float& value) { value = in.FiniteF32(); }
    void operator()(double& value);
    void operator()(Vector3& value) { value = in.FiniteVector3(); }
    template <typename T, std::size_t N>
    void operator()(std::array<T, N>& value)
    {
        for (T& v : value)
            (*this)(v);
    }
    template <std::size_t Width>
    void operator()(FixedText<Width>& text)
    {
        // A peer's text that fills its field is cut to keep the terminator.
        in.Text(text.value, Width);
    }
    template <std::size_t Limit>
    void operator()(Text<Limit>& text)
    {
        ReadText(text.value, Limit);
    }
    void operator()(Tail& tail);
    // A text in a field of W bytes that must hold its terminator.
    template <std::size_t W>
    void Terminated(char (&text)[W])
    {
        const std::size_t at = in.Offset();
        in.Bytes(text, W);
        if (!std::memchr(text, 0, W)) {
            std::memset(text, 0, W);
            Fail("an unterminated text of " + std::to_string(W) + " bytes at offset " + std::to_string(at));
        }
    }

    // A player slot 0 to 31.
    void Slot(std::uint16_t& slot);
    // A player slot or 0xFFFF (-1) for none or the server.
    void SlotOrNone(std::uint16_t& slot);
    void SlotOrNone(std::int16_t& slot);
    // A team 1 to 8, or 0 for none.
    void Team(std::uint8_t& team);
    // A byte that must lie in [0, last].
    void UpTo(std::uint8_t& value, std::uint8_t last);
    void UpTo32(std::int32_t& value, std::int32_t last);

    bool Failed() const { return failure.size() > 0 || in.Failed(); }
    std::string Failure() const { return failure.size() > 0 ? failure : in.Failure(); }
    std::size_t Remaining() const { return in.Remaining(); }
    void Fail(std::string why)
    {
        if (Failed())
            return;
        failure = std::move(why);
        // The byte reader is run past its end, which fails it for good: every later field reads zero.
        in.Skip(in.Remaining() + 1);
    }

private:
    void ReadText(std::string& value, std::size_t limit);

    LittleEndianReader in;
    std::string failure;
};

// Writes fields little-endian into a bit stream (whole bytes until a text).
class FieldWriter {
public:
    explicit FieldWriter(platform::net::BitStream& out) : out(out) {}

    template <typename T>
    void operator()(const T& value)
        requires std::is_arithmetic_v<T>
    {
        out.Write(value);
    }
    void operator()(const Vector3& value)
    {
        out.Write(value.x);
        out.Write(value.y);
        out.Write(value.z);
    }
    template <typename T, std::size_t N>
    void operator()(const std::array<T, N>& value)
    {
        for (const T& v : value)
            out.Write(v);
    }
    template <std::size_t Width>
    void operator()(const FixedText<Width>& text)
    {
        Terminated(text.value);
    }
    template <std::size_t Limit>
    void operator()(const Text<Limit>& text)
    {
        platform::net::StringCompressor::EncodeString(text.value, Limit, out);
    }
    void operator()(const Tail& tail) { out.WriteBytes(tail.bytes.data(), tail.bytes.size()); }
    // At most W - 1 characters, so that the field always holds its terminator.
    template <std::size_t W>
    void Terminated(const char (&text)[W])
    {
        char field[W] = {};
        std::memcpy(field, text, strnlen(text, W - 1));
        out.WriteBytes(field, W);
    }

    void Slot(std::uint16_t slot) { out.Write(slot); }
    void SlotOrNone(std::uint16_t slot) { out.Write(slot); }
    void SlotOrNone(std::int16_t slot) { out.Write(slot); }
    void Team(std::uint8_t team) { out.Write(team); }
    void UpTo(std::uint8_t value, std::uint8_t) { out.Write(value); }
    void UpTo32(std::int32_t value, std::int32_t) { out.Write(value); }

private:
    platform::net::BitStream& out;
};

// The least number of bytes a record's fields take, and whether the record is streamed (holds a
// text or a tail, so that its length is a minimum).
class FieldCounter {
public:
    template <typename T>
    constexpr void operator()(const T&)
        requires std::is_arithmetic_v<T>
    {
        bytes += sizeof(T);
    }
    constexpr void operator()(const Vector3&) { bytes += 12; }
    template <typename T, std::size_t N>
    constexpr void operator()(const std::array<T, N>&)
    {
        bytes += sizeof(T) * N;
    }
    template <std::size_t Width>
    constexpr void operator()(const FixedText<Width>&)
    {
        bytes += Width;
    }
    template <std::size_t Limit>
    constexpr void operator()(const Text<Limit>&)
    {
        bytes += 2; // the empty text: its length group and its alphabet bit
        streamed = true;
    }
    constexpr void operator()(const Tail&) { streamed = true; }
    template <std::size_t W>
    constexpr void Terminated(const char (&)[W])
    {
        bytes += W;
    }
    constexpr void Slot(std::uint16_t) { bytes += 2; }
    constexpr void SlotOrNone(std::uint16_t) { bytes += 2; }
    constexpr void SlotOrNone(std::int16_t) { bytes += 2; }
    constexpr void Team(std::uint8_t) { bytes += 1; }
    constexpr void UpTo(std::uint8_t, std::uint8_t) { bytes += 1; }
    constexpr void UpTo32(std::int32_t, std::int32_t) { bytes += 4; }

    std::size_t bytes = 0;
    bool streamed = false;
};

} // namespace protocol
