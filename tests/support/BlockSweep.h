#pragma once

// Sweeps for a saved block's reader: a block it wrote reads back into an object that writes the
// same bytes; every shortened copy is refused with q3DError; every copy with one byte changed is
// either refused with q3DError or read into an object whose own block then reads back stably.
// Where the reader reads into one object again and again, a refused block must leave that object
// as it was. Any other exception, or a crash under the sanitizers, is a fault of the reader. Each
// sweep stops after a few faults, so that one broken field does not bury the report.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/core/q3DError.h"

namespace blocksweep {

using ByteBlock = std::vector<std::uint8_t>;
// Reads the bytes into an object (a fresh one, or the same one each time) and returns what that
// object then writes; throws what the read throws.
using Reload = std::function<ByteBlock(const ByteBlock&)>;
// What the reading object holds, as its own block; empty for readers into fresh objects.
using State = std::function<ByteBlock()>;

constexpr int kFaultsShown = 5;

inline void ExpectRoundTrip(const std::string& name, const Reload& reload, const ByteBlock& block)
{
    try {
        const ByteBlock again = reload(block);
        std::size_t at = 0;
        while (at < again.size() && at < block.size() && again[at] == block[at])
            ++at;
        EXPECT_TRUE(again == block) << name << ": the block does not read back byte for byte; it differs from byte "
                                    << at << " of " << block.size() << " (" << again.size() << " read back)";
    } catch (const q3DError& error) {
        ADD_FAILURE() << name << ": its own block is refused: " << error.GetText();
    }
}

inline void ExpectEveryCutRefused(const std::string& name, const Reload& reload, const ByteBlock& block,
                                  const State& state = {})
{
    int faults = 0;
    for (std::size_t length = 0; length < block.size() && faults < kFaultsShown; ++length) {
        const ByteBlock cut(block.begin(), block.begin() + std::ptrdiff_t(length));
        const ByteBlock before = state ? state() : ByteBlock();
        bool refused = false;
        try {
            reload(cut);
        } catch (const q3DError&) {
            refused = true;
        }
        if (!refused) {
            ++faults;
            ADD_FAILURE() << name << ": the cut at byte " << length << " of " << block.size() << " is taken";
        } else if (state && state() != before) {
            ++faults;
            ADD_FAILURE() << name << ": the cut at byte " << length << " is refused, but the object was changed";
        }
    }
}

// Each byte in turn takes each of the given changes (xor masks).
inline void ExpectMutationsHandled(const std::string& name, const Reload& reload, const ByteBlock& block,
                                   std::initializer_list<std::uint8_t> masks = {0xFF, 0x80, 0x01},
                                   const State& state = {})
{
    int faults = 0;
    for (std::size_t at = 0; at < block.size() && faults < kFaultsShown; ++at)
        for (const std::uint8_t mask : masks) {
            const std::string what = name + ": byte " + std::to_string(at) + " ^ " + std::to_string(mask);
            ByteBlock changed = block;
            changed[at] ^= mask;
            const ByteBlock before = state ? state() : ByteBlock();
            ByteBlock again;
            try {
                again = reload(changed);
            } catch (const q3DError&) {
                if (state && state() != before) {
                    ++faults;
                    ADD_FAILURE() << what << " is refused, but the object was changed";
                }
                continue;
            } catch (const std::exception& other) {
                ++faults;
                ADD_FAILURE() << what << " throws " << other.what();
                continue;
            }
            try {
                if (reload(again) != again) {
                    ++faults;
                    ADD_FAILURE() << what << " reads into an object whose block does not read back";
                }
            } catch (const q3DError& error) {
                ++faults;
                ADD_FAILURE() << what << " is taken, but the object's own block is then refused: " << error.GetText();
            }
        }
}

} // namespace blocksweep
