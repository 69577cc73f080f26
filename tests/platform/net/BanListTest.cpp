/*
 * Exercises the ban list's entry parsing and address matching, the dotted-address text
 * conversions, and the wrap-around comparisons of the 32-bit millisecond clock. Every ban case
 * builds a fresh BanList, so each entry's acceptance and match are judged alone. The clock cases
 * place stamps on both sides of the 32-bit wrap, relying on signed differences rather than plain
 * unsigned comparison.
 */
#include <gtest/gtest.h>

#include "platform/net/BanList.h"
#include "platform/net/NetClock.h"
#include "platform/net/NetTypes.h"

using namespace platform::net;

namespace {

TEST(NetBanList, EntriesAndMatches)
{
    // Entries take four decimal octets of 0 to 255, with "*" allowed only as the last octet;
    // short, padded, empty, non-numeric or empty-octet entries are refused and ban nothing, and a
    // non-address text never matches.
    struct Case {
        const char* entry;
        bool accepted;
        const char* address;
        bool banned;
    };
    const Case cases[] = {
        {"10.0.0.5", true, "10.0.0.5", true},
        {"10.0.0.5", true, "10.0.0.6", false},
        {"1.2.3.*", true, "1.2.3.250", true},
        {"1.2.3.*", true, "1.2.4.1", false},
        {"255.255.255.255", true, "255.255.255.255", true},
        {"256.1.1.1", false, "256.1.1.1", false},
        {"1.2.3", false, "1.2.3.0", false},
        {"1.2.*", false, "1.2.0.0", false},
        {"1.2.3.4 ", false, "1.2.3.4", false},
        {"", false, "0.0.0.0", false},
        {"a.b.c.d", false, "1.1.1.1", false},
        {"1..2.3", false, "1.0.2.3", false},
        {"1.2.3.*", true, "not an address", false},
    };
    for (const Case& c : cases) {
        // Labels every failure with the entry under test.
        SCOPED_TRACE(c.entry);
        BanList bans;
        EXPECT_EQ(bans.Add(c.entry), c.accepted);
        EXPECT_EQ(bans.IsBanned(std::string(c.address)), c.banned);
    }
}

TEST(NetBanList, RemoveAndDuplicates)
{
    BanList bans;
    ASSERT_TRUE(bans.Add("1.2.3.4"));
    // A duplicate entry is accepted but stored once, so Size is 2 after three adds.
    ASSERT_TRUE(bans.Add("1.2.3.4"));
    ASSERT_TRUE(bans.Add("5.6.7.*"));
    EXPECT_EQ(bans.Size(), 2u);
    // Removing the exact entry lifts that ban and leaves the wildcard in force.
    bans.Remove("1.2.3.4");
    EXPECT_FALSE(bans.IsBanned(std::string("1.2.3.4")));
    EXPECT_TRUE(bans.IsBanned(std::string("5.6.7.8")));
}

TEST(NetAddress, TextRoundTrip)
{
    // Both ends of the address range convert to binary and back to the same text.
    for (const char* text : {"0.0.0.0", "127.0.0.1", "192.168.1.20", "255.255.255.255"}) {
        std::uint32_t binary = 0;
        ASSERT_TRUE(ParseAddress(text, binary)) << text;
        EXPECT_EQ(AddressText(binary), text);
    }
}

TEST(NetClock, StartsAboveZeroAndComparesAcrossTheWrap)
{
    EXPECT_GT(GetTime(), 0u);
    // Ordering is judged by the signed difference, so 0xFFFFFFF0 comes 0x20 before 0x10 across the
    // wrap; equal stamps are not before each other.
    struct Case {
        std::uint32_t a, b;
        bool before;
        std::int32_t difference; // b - a
    };
    const Case cases[] = {
        {1, 2, true, 1},
        {2, 1, false, -1},
        {0xFFFFFFF0u, 0x10u, true, 0x20},
        {0x10u, 0xFFFFFFF0u, false, -0x20},
        {5, 5, false, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TimeBefore(c.a, c.b), c.before) << c.a << " " << c.b;
        EXPECT_EQ(TimeDifference(c.b, c.a), c.difference);
    }
}

TEST(NetClock, TransitTimesAreSignedWrapSafeAndClamped)
{
    // Transit is now minus stamp taken as signed: negative results (stamps from the future) become
    // 0 and anything above kMaxTransitMs is clamped to it, as 99000 is.
    const struct {
        std::uint32_t now, stamp;
        std::int32_t transit;
    } cases[] = {
        {1050, 1000, 50},
        {0x10u, 0xFFFFFFF0u, 0x20},     // across the wrap
        {1000, 1040, 0},                // a stamp from the future: no delay
        {0xFFFFFFF0u, 0x10u, 0},        // the same across the wrap
        {100000, 1000, kMaxTransitMs},  // stale or forged
        {0x7FFFFFFFu, 0, kMaxTransitMs}, // as far behind as the clock tells
    };
    for (const auto& c : cases)
        EXPECT_EQ(TransitTime(c.now, c.stamp), c.transit) << c.now << " " << c.stamp;
    // The third argument sets the clamp, so a 4000 ms delay reports 3000.
    EXPECT_EQ(TransitTime(5000, 1000, 3000), 3000);
}

} // namespace
