#pragma once

#include "protocol/Fields.h"
#include "protocol/MessageTable.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Reading and writing one record type. A record type names its identifier (the remote one of a
// pair: either identifier of the pair is accepted and written), its name and its fields:
//
//     struct HealthRecord {
//         static constexpr MessageId Id = Health;
//         static constexpr const char* Name = "health";
//         std::uint16_t object = 0;
//         std::int32_t health = 0;
//         template <class S, class F> static void Fields(S& r, F& f) { f(r.object); f(r.health); }
//     };
//
// A record kept at an old length behind its fields says so with `static constexpr std::size_t
// Padding`: that many zero bytes follow the fields.
namespace protocol {

template <class R>
constexpr std::size_t PaddingOf()
{
    if constexpr (requires { R::Padding; })
        return R::Padding;
    else
        return 0;
}

// The fields' least size and whether the record is streamed.
template <class R>
const FieldCounter& Measure()
{
    static const FieldCounter counted = [] {
        R record{};
        FieldCounter counter;
        R::Fields(record, counter);
        return counter;
    }();
    return counted;
}

// The whole record's length (or its least length when streamed), header and padding included.
template <class R>
Length RecordLength()
{
    const MessageRow* row = FindMessage(R::Id);
    const FieldCounter& counted = Measure<R>();
    const std::size_t bytes = (row ? row->HeaderBytes() : 1) + counted.bytes + PaddingOf<R>();
    return {counted.streamed ? Length::AtLeast : Length::Fixed, std::uint16_t(bytes)};
}

// The record under the identifier `id` (one of R's pair), behind the time stamp `time` when the
// row is time-stamped.
template <class R>
std::vector<std::uint8_t> Encode(const R& record, std::uint8_t id, std::uint32_t time = 0)
{
    const MessageRow* row = FindMessage(R::Id);
    platform::net::BitStream out;
    if (row && row->timestamped) {
        out.Write(std::uint8_t(Timestamp));
        out.Write(time);
    }
    out.Write(id);
    FieldWriter writer(out);
    R::Fields(record, writer);
    for (std::size_t i = 0; i < PaddingOf<R>(); ++i)
        out.Write(std::uint8_t(0));
    return std::vector<std::uint8_t>(out.GetData(), out.GetData() + out.GetNumberOfBytesUsed());
}

// The record as a sender sends it: the host identifier of its pair while hosting.
template <class R>
std::vector<std::uint8_t> EncodeToSend(const R& record, bool hosting, std::uint32_t time = 0)
{
    const MessageRow* row = FindMessage(R::Id);
    return Encode(record, row ? row->SendId(hosting) : std::uint8_t(R::Id), time);
}

namespace detail {
// The checks every record shares: an identifier of R's pair, its framing and its length. The
// fields' offset and their byte count (padding left out) on success.
bool CheckFrame(const MessageRow* row, const std::uint8_t* data, std::size_t length, Length expected,
                std::size_t padding, std::size_t& fieldsAt, std::size_t& fieldBytes, std::string& reason);
} // namespace detail

// Reads a record of type R. False, with the reason and `record` in an unspecified state, for a
// record of another identifier, framing or length, or one whose fields fail their checks; nothing
// is ever read past the record's end.
template <class R>
bool Decode(const std::uint8_t* data, std::size_t length, R& record, std::string& reason)
{
    std::size_t at = 0, bytes = 0;
    if (!detail::CheckFrame(FindMessage(R::Id), data, length, RecordLength<R>(), PaddingOf<R>(), at, bytes, reason))
        return false;
    FieldReader reader(data, at + bytes, at);
    R::Fields(record, reader);
    if (reader.Failed()) {
        // Built in steps: g++ 12 warns falsely about one concatenated expression here.
        reason = R::Name;
        reason += " record: ";
        reason += reader.Failure();
        return false;
    }
    return true;
}

template <class R>
bool Rewrite(const std::uint8_t* data, std::size_t length, std::vector<std::uint8_t>* out, std::string& reason)
{
    R record{};
    if (!Decode(data, length, record, reason))
        return false;
    if (out)
        *out = Encode(record, std::uint8_t(RecordId(data, length)), RecordTime(data, length));
    return true;
}

template <class R>
inline constexpr RecordCodec CodecOf{R::Name, &RecordLength<R>, &Rewrite<R>};

// Records without fields, or with one object, character or player slot.
template <MessageId I>
struct IdOnlyRecord {
    static constexpr MessageId Id = I;
    static constexpr const char* Name = "identifier-only";
    template <class S, class F>
    static void Fields(S&, F&)
    {
    }
};

template <MessageId I>
struct ObjectRecord {
    static constexpr MessageId Id = I;
    static constexpr const char* Name = "object";
    std::uint16_t object = 0;
    template <class S, class F>
    static void Fields(S& r, F& f)
    {
        f(r.object);
    }
};

template <MessageId I>
struct SlotRecord {
    static constexpr MessageId Id = I;
    static constexpr const char* Name = "player slot";
    std::uint16_t slot = 0;
    template <class S, class F>
    static void Fields(S& r, F& f)
    {
        f.Slot(r.slot);
    }
};

} // namespace protocol
