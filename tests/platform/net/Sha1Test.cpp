/*
 * Checks Sha1 against known hex digests, once hashed in one call with Of and once fed through
 * Update in pieces before Final, from empty input up to a million bytes.
 */
#include <gtest/gtest.h>

#include "platform/net/Sha1.h"

#include <string>

using platform::net::Sha1;

namespace {

TEST(Sha1, KnownDigestsWholeAndFedInPieces)
{
    const struct {
        std::string text;
        const char* digest;
    } cases[] = {
        {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Sha1::Hex(Sha1::Of(c.text.data(), c.text.size())), c.digest) << c.text.size();
        // Pieces that straddle the 64-byte blocks give the same digest.
        Sha1 pieces;
        // Steps of 37 do not divide 64, so piece edges fall at shifting places inside blocks; the
        // million bytes end with a piece of 1 byte.
        for (std::size_t at = 0; at < c.text.size(); at += 37)
            pieces.Update(c.text.data() + at, std::min<std::size_t>(37, c.text.size() - at));
        EXPECT_EQ(Sha1::Hex(pieces.Final()), c.digest) << c.text.size();
    }
}

} // namespace
