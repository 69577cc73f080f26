// The validation scramble and its 6-bit text, against vectors worked out by hand.
#include "multiplayer/query/Validation.h"
#include "tests/multiplayer/query/IdentityKey.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using querytest::IdentityKey;

std::vector<std::uint8_t> Scrambled(const std::string& key, std::vector<std::uint8_t> buffer)
{
    query::Scramble(reinterpret_cast<const std::uint8_t*>(key.data()), key.size(), buffer.data(), buffer.size());
    return buffer;
}

} // namespace

// With zero bytes the walk steps by one, as the classic byte stream does: its published
// key-stream vectors hold.
TEST(ValidationScramble, ZeroBytesGiveTheKeyStream)
{
    struct Case {
        std::string key;
        std::vector<std::uint8_t> stream;
    };
    const Case cases[] = {
        {"Key", {0xEB, 0x9F, 0x77, 0x81, 0xB7, 0x34, 0xCA, 0x72, 0xA7, 0x19}},
        {"Wiki", {0x60, 0x44, 0xDB, 0x6D, 0x41, 0xB7}},
        {"Secret", {0x04, 0xD4, 0x6B, 0x05, 0x3C, 0xA8, 0x7B, 0x59}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Scrambled(c.key, std::vector<std::uint8_t>(c.stream.size(), 0)), c.stream) << c.key;
}

// Worked by hand with the state 0 to 255:
//   'A' (65): x = 66, y = 66, no swap, 65 ^ S[132] = 0x41 ^ 0x84 = 0xC5
//   'B' (66): x = 133, y = 66 + 133 = 199, S[133] = 199 and S[199] = 133, 66 ^ S[76] = 0x42 ^ 0x4C = 0x0E
//   'C' (67): x = 201, y = 199 + 201 = 144, S[201] = 144 and S[144] = 201, 67 ^ S[89] = 0x43 ^ 0x59 = 0x1A
TEST(ValidationScramble, EachClearByteStepsTheWalk)
{
    EXPECT_EQ(Scrambled(IdentityKey(), {'A'}), (std::vector<std::uint8_t>{0xC5}));
    EXPECT_EQ(Scrambled(IdentityKey(), {'A', 'B', 'C'}), (std::vector<std::uint8_t>{0xC5, 0x0E, 0x1A}));
    EXPECT_EQ(Scrambled("Key", {}), std::vector<std::uint8_t>{});
}

TEST(ValidationScramble, AnEmptyKeyDoesNotFail)
{
    const std::vector<std::uint8_t> out = Scrambled("", {1, 2, 3});
    EXPECT_EQ(out.size(), 3u);
}

TEST(SixBitEncoding, ThreeBytesMakeFourCharactersWithoutFill)
{
    struct Case {
        std::vector<std::uint8_t> bytes;
        std::string text;
    };
    const Case cases[] = {
        {{}, ""},
        {{'M', 'a', 'n'}, "TWFu"},
        // 'a' 0 0: 011000 010000 000000 000000
        {{'M', 'a', 'n', 'a'}, "TWFuYQAA"},
        {{'M', 'a'}, "TWEA"},
        {{0xFF, 0xFF, 0xFF}, "////"},
        {{0xFB, 0xEF, 0xBE}, "++++"},
        {{0, 0, 0}, "AAAA"},
        // 0xC5 0x0E 0x1A: 110001 010000 111000 011010 = 49 16 56 26
        {{0xC5, 0x0E, 0x1A}, "xQ4a"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(query::EncodeSixBit(c.bytes.data(), c.bytes.size()), c.text) << c.text;
}

TEST(SixBitEncoding, FourBytesGiveEightCharacters)
{
    const std::uint8_t bytes[] = {1, 2, 3, 4};
    // 00000100 00000000 00000000: 000001 000000 000000 000000
    EXPECT_EQ(query::EncodeSixBit(bytes, 4), "AQIDBAAA");
}

TEST(ValidationText, ScramblesThenEncodes)
{
    EXPECT_EQ(query::ValidationText("ABC", IdentityKey()), "xQ4a");
    EXPECT_EQ(query::ValidationText("", IdentityKey()), "");
}
