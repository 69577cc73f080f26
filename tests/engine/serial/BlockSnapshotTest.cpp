#include "engine/serial/BlockSnapshot.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/ErrorText.h"

namespace {

// A block of count bytes that each say where they stand, so a byte read back from the wrong
// place (the inline bytes after a spill to the heap, a stale tail) shows.
void WritePattern(SaveStream* out, std::uint32_t count)
{
    for (std::uint32_t i = 0; i < count; ++i)
        out->WriteUInt8(std::uint8_t(i * 7 + i / 251));
}

std::vector<std::uint8_t> ReadAll(SaveStream& in)
{
    std::vector<std::uint8_t> bytes(in.capacity);
    if (!bytes.empty())
        in.ReadBytes(bytes.data(), std::uint32_t(bytes.size()));
    return bytes;
}

TEST(BlockSnapshotTest, BlocksOfEverySizeUpToTheRoomReadBackWholeAndExact)
{
    constexpr std::uint32_t room = 3 * BlockSnapshot::InlineBytes;
    for (const std::uint32_t count : {0u, 1u, BlockSnapshot::InlineBytes - 1, BlockSnapshot::InlineBytes,
                                      BlockSnapshot::InlineBytes + 1, room}) {
        SCOPED_TRACE(count);
        int saves = 0;
        BlockSnapshot snapshot(room, [&](SaveStream* out) {
            ++saves;
            WritePattern(out, count);
        });
        // A block that fits inline is written once; a larger one once more on the heap.
        EXPECT_EQ(saves, count <= BlockSnapshot::InlineBytes ? 1 : 2);
        SaveStream reader = snapshot.Reader();
        std::vector<std::uint8_t> expected(count);
        SaveStream pattern = SaveStream::OnMemory(expected.data(), count);
        WritePattern(&pattern, count);
        EXPECT_EQ(ReadAll(reader), expected);
        EXPECT_NE(ErrorText([&] { reader.ReadUInt8(); }), "");
    }
}

TEST(BlockSnapshotTest, ABlockBeyondTheRoomOrASaveThatFailsRaisesItsError)
{
    EXPECT_EQ(ErrorText([] { BlockSnapshot(BlockSnapshot::InlineBytes + 4, [](SaveStream* out) {
                  WritePattern(out, BlockSnapshot::InlineBytes + 5);
              }); }),
              "Save stream: 1 bytes at offset 8196 do not fit in the 8196-byte block");
    EXPECT_EQ(ErrorText([] { BlockSnapshot(1u << 16, [](SaveStream*) { throw q3DError("the block refuses"); }); }),
              "the block refuses");
}

} // namespace
