/*
 * Checks every protocol record against a golden layout written independently of the record types.
 * Layouts gives each record identifier, the side that receives it and its fields. ForEachCase
 * looks each one up in the message table, expands it by direction and by the host or remote
 * identifier, and builds the golden bytes with BuildRecord. The tests check four things: that the
 * layouts cover exactly the codecs the table defines, that each codec rewrites the golden bytes to
 * themselves, that records cut short or lengthened are refused with a reason, and that each side's
 * dispatcher hands every record to one handler with the right details.
 */
#include "ByteBuilder.h"
#include "RecordLayouts.h"

#include "protocol/Dispatcher.h"
#include "protocol/MessageTable.h"

#include <gtest/gtest.h>

#include <set>

namespace recordgoldentest {

// The directive stays in the file's own namespace, away from the files compiled with it.
using namespace protocol;

namespace {

// The receiving side: ToHost tests the host's codec, ToClient the client's, Both tests each.
enum Way { ToHost, ToClient, Both };

struct Layout {
    int id;
    Way way;
    const char* fields; // after the identifier (or the time stamp and identifier)
};

// Every record of the protocol, field by field as the protocol lays it out.
const Layout Layouts[] = {
    // Records a client originates.
    {48, Both, "u16 u16"},
    {50, Both, "u32 u8 v u8 u8 f f u16"},
    {57, ToHost, "b1316"},
    {68, Both, "u32 u8 v u8 u8 u16"},
    {118, Both, "u16 u8"},
    {71, Both, "u16 i32"},
    {72, Both, "u16 u16"},
    {74, Both, "u32 u16 u16 u8 u8 f f v b2 f*6"},
    {76, Both, "u16 u16 u8 u8"},
    {79, Both, "u16 v v u32*3 u16 u16 u16 u8 t40=Rifle"},
    {81, Both, "u16 b5"},
    {82, Both, "u16 u8 u8 u8 u32"},
    {84, Both, "u16 u16 b72 u8"},
    {86, Both, "u16 u16"},
    {88, Both, "u16 u16 u8"},
    {90, Both, "u16 u8"},
    {92, Both, "u16 u8"},
    {94, ToHost, ""},
    {96, Both, "u16 u16 u8 u8"},
    {100, Both, "u16"},
    {105, Both, "u16"},
    {107, Both, "u16"},
    {109, Both, "u16"},
    {111, Both, "u16 u16 u8"},
    {113, Both, "u32 u16 u8 u16"},
    {115, Both, "u16 u16"},
    {117, Both, "u16 v u8 u16"},
    {120, Both, "u16 u8 v v v f*9 f u16 v"},
    {122, Both, "u16 u16 v f*9 f d*3 d*3 d*3 i32"},
    {124, Both, "u16 v v u8"},
    {127, Both, "u16"},
    {134, Both, "u16 u16 u16"},
    {136, Both, "u16 u16 u32"},
    {138, ToHost, "b1202"},
    {190, Both, "u32 v u8 u8 u16 v"},
    {141, Both, "u8 u16 u8=1 u16"},
    {142, Both, "u16 u16"},
    {145, ToHost, "u16 u16 u16 f"},
    {145, ToClient, "u16 u16 u16 f u16"},
    {146, ToHost, ""},
    {146, ToClient, "u16"},
    {153, Both, "u8 u32"},
    {155, Both, "i32=2 i32=60000 u16 i32=255"},
    {156, Both, "u8 i16 i32=1"},
    {164, Both, "u8 i16 u16"},
    {168, Both, "u16 u16 u16"},
    {170, ToHost, ""},
    {170, ToClient, "f=1"},
    {172, Both, "u16 u16"},
    {174, ToHost, ""},
    {176, Both, "u16 u8"},
    {178, Both, "u16 u16 u8 t40=Knife"},
    {179, ToHost, ""},
    {179, ToClient, "i32=3 b3"},
    {183, ToHost, "u16"},
    {185, Both, "u16"},
    {188, Both, "u16 u8 u32"},
    {192, Both, "u32 v u8 u8 u16"},
    {194, Both, "u32 u16 u16 u8 u8 f f v f*6"},
    {196, Both, "u16 u16 u8 u8"},
    {199, Both, "u16 v u8"},
    {70, Both, "u8=1 i16 u16 t500=hello,there"},
    {54, ToHost, "u16"},
    // Records the host originates.
    {47, ToClient, "u16 u16"},
    {56, ToClient, "b7"},
    {59, ToClient, "b3"},
    {98, ToClient, "u32 s256=Quick u32 u32*4 u16 b9"},
    {99, ToClient, "i16*104"},
    {102, ToClient, "u16 u16 v f*7"},
    {103, ToClient, "u16 u16 v u16 u8 z6"},
    {125, ToClient, "u16 u32"},
    {132, ToClient, "u16 u8 f z1"},
    {189, ToClient, "u16 u8"},
    {129, ToClient, "s60=Maps/Demo/Demo.mis"},
    {130, ToClient, "u32"},
    {131, ToClient, "f"},
    {133, ToClient, "u16 u8"},
    {140, ToClient, "u16 u8 u8 v f z4"},
    {147, ToClient, "u16"},
    {148, ToClient, "u32 u16 i16 t25=Ann"},
    {149, ToClient, "u32 u16 i16 t25=Bob"},
    {150, ToClient, ""},
    {151, ToClient, ""},
    {154, ToClient, ""},
    {157, ToClient, "i32 u16 u8"},
    {158, ToClient, ""},
    {159, ToClient, "u8=1"},
    {160, ToClient, "i64 u32 u32 u16"},
    {161, ToClient, ""},
    {162, ToClient, "u8=1"},
    {169, ToClient, "u16"},
    {173, ToClient, "u32"},
    {180, ToClient, "u16 i32=250 v v"},
    {182, ToClient, ""},
    {184, ToClient, "u16 v"},
    {186, ToClient, ""},
    {200, ToClient, ""},
};

// Picks the receiving side's codec; either pointer is null for a row that travels only one way.
const RecordCodec* CodecFor(const MessageRow& row, bool toHost) { return toHost ? row.hostRecord : row.clientRecord; }

// The identifiers a case sends: a client's record both under its remote and its host identifier
// to the host, only the remote one to clients.
std::vector<int> IdsFor(const MessageRow& row, bool toHost)
{
    // Only pair rows have a separate host identifier, and only the host is sent it.
    if (toHost && row.IsPair())
        return {row.remoteId, row.hostId};
    return {row.remoteId};
}

template <class Fn>
void ForEachCase(Fn fn)
{
    for (const Layout& layout : Layouts) {
        // An ASSERT inside this helper returns from ForEachCase, so a layout with no table row
        // ends all remaining cases of that test.
        const MessageRow* row = FindMessage(std::uint8_t(layout.id));
        ASSERT_NE(row, nullptr) << layout.id;
        for (bool toHost : {true, false}) {
            // Skips the directions the layout does not declare.
            if ((toHost && layout.way == ToClient) || (!toHost && layout.way == ToHost))
                continue;
            for (int id : IdsFor(*row, toHost)) {
                SCOPED_TRACE(std::string(toHost ? "to the host " : "to a client ") + std::to_string(id) + " " + row->name);
                // BuildRecord stamps timestamped rows with its default time 0x01020304, which the
                // dispatch test later expects in message.time.
                fn(*row, toHost, id, BuildRecord(id, row->timestamped, layout.fields));
            }
        }
    }
}

} // namespace

TEST(RecordGoldenTest, EveryRecordOfTheTableIsCoveredByALayout)
{
    // Keys are remote identifier and direction, with true meaning to the host; the set keeps each
    // key once.
    std::set<std::pair<int, bool>> covered;
    for (const Layout& layout : Layouts) {
        if (layout.way != ToClient)
            covered.insert({FindMessage(std::uint8_t(layout.id))->remoteId, true});
        if (layout.way != ToHost)
            covered.insert({FindMessage(std::uint8_t(layout.id))->remoteId, false});
    }
    for (const MessageRow& row : AllMessages()) {
        // Rows of origin Layer have no layouts here and are skipped.
        if (row.origin == Origin::Layer)
            continue;
        // A layout must exist exactly where the row defines a codec for that direction, and none
        // may exist where it does not.
        EXPECT_EQ(covered.count({row.remoteId, true}), row.hostRecord ? 1u : 0u) << int(row.remoteId);
        EXPECT_EQ(covered.count({row.remoteId, false}), row.clientRecord ? 1u : 0u) << int(row.remoteId);
    }
}

TEST(RecordGoldenTest, EveryRecordReadsAndWritesBackToItsOwnBytes)
{
    ForEachCase([](const MessageRow& row, bool toHost, int id, const std::vector<std::uint8_t>& golden) {
        const RecordCodec* codec = CodecFor(row, toHost);
        ASSERT_NE(codec, nullptr);
        // A Fixed length must match the golden size exactly; otherwise bytes is a minimum and
        // records with tails may be longer.
        const Length length = toHost ? row.toHost : row.toClient;
        if (length.kind == Length::Fixed)
            EXPECT_EQ(golden.size(), length.bytes);
        else
            EXPECT_GE(golden.size(), length.bytes);
        std::vector<std::uint8_t> written;
        std::string reason;
        // rewrite decodes and re-encodes the record; comparing hex strings gives a readable
        // difference.
        ASSERT_TRUE(codec->rewrite(golden.data(), golden.size(), &written, reason)) << reason << "\n" << Hex(golden);
        EXPECT_EQ(Hex(written), Hex(golden));
    });
}

TEST(RecordGoldenTest, ARecordCutShortOrLengthenedIsRefusedWithItsReason)
{
    ForEachCase([](const MessageRow& row, bool toHost, int id, const std::vector<std::uint8_t>& golden) {
        const RecordCodec* codec = CodecFor(row, toHost);
        std::string reason;
        // Every shorter length: never read past the end.
        for (std::size_t cut = 0; cut < golden.size(); ++cut) {
            const std::vector<std::uint8_t> shorter(golden.begin(), golden.begin() + cut);
            // For AtLeast records a cut at or beyond the minimum may be a valid shorter tail, so
            // only cuts below the minimum must fail. For example, with a minimum of 5 and a
            // 12-byte golden record, cuts 0 to 4 must be refused and 5 to 11 go unchecked.
            const bool tailRecord = (toHost ? row.toHost : row.toClient).kind == Length::AtLeast &&
                                    cut >= (toHost ? row.toHost : row.toClient).bytes;
            reason.clear();
            const bool read = codec->Check(shorter.data(), shorter.size(), reason);
            if (!tailRecord) {
                EXPECT_FALSE(read) << cut;
                EXPECT_FALSE(reason.empty()) << cut;
            }
        }
        // One extra byte must be refused only by fixed-length records, and their reason must
        // contain "bytes, not"; variable-length records are not checked here.
        std::vector<std::uint8_t> longer = golden;
        longer.push_back(0x5A);
        reason.clear();
        const Length length = toHost ? row.toHost : row.toClient;
        if (length.kind == Length::Fixed) {
            EXPECT_FALSE(codec->Check(longer.data(), longer.size(), reason));
            EXPECT_NE(reason.find("bytes, not"), std::string::npos) << reason;
        }
    });
}

TEST(RecordGoldenTest, EachLoopTakesEveryRecordOfItsDirection)
{
    std::vector<std::string> lines;
    // Collects every line either dispatcher reports; it must stay empty, so no golden record may
    // provoke a report.
    Dispatcher host(Side::Host, [&](const std::string& line) { lines.push_back(line); });
    Dispatcher client(Side::Client, [&](const std::string& line) { lines.push_back(line); });
    ForEachCase([&](const MessageRow& row, bool toHost, int id, std::vector<std::uint8_t> golden) {
        Dispatcher& dispatcher = toHost ? host : client;
        int calls = 0;
        dispatcher.On(std::uint8_t(id), [&](Message& message) {
            ++calls;
            EXPECT_EQ(message.row, &row);
            EXPECT_EQ(message.id, id);
            // hostVariant must be true only when the identifier is the host identifier of a pair
            // row.
            EXPECT_EQ(message.hostVariant, row.IsPair() && id == row.hostId);
            EXPECT_EQ(message.length, golden.size());
            EXPECT_EQ(message.time, row.timestamped ? 0x01020304u : 0u);
        });
        // The record must be Handled and reach the handler exactly once.
        const DispatchResult result = dispatcher.Dispatch(golden.data(), golden.size(), 3);
        EXPECT_EQ(result.outcome, Outcome::Handled) << result.reason;
        EXPECT_EQ(calls, 1);
    });
    EXPECT_TRUE(lines.empty()) << lines.front();
}

} // namespace recordgoldentest
