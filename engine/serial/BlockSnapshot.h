#pragma once

#include <cstdint>
#include <memory>

#include "engine/core/q3DError.h"
#include "engine/serial/SaveStream.h"

// An object's saved block as it stood before a Load that applies its fields as it reads them, so
// that a Load refused part way can put the object back. A block of the usual size is kept in the
// snapshot itself, which costs no allocation and no clearing; a larger one is written again into
// a block of the given room on the heap, where a block that does not fit raises the stream's
// q3DError.
class BlockSnapshot {
public:
    static constexpr std::uint32_t InlineBytes = 8u << 10;

    // save(SaveStream*) writes the block; room: the most bytes the block may take.
    template <class SaveBlock>
    BlockSnapshot(std::uint32_t room, SaveBlock&& save)
    {
        SaveStream stream = SaveStream::OnMemory(inlineBytes, InlineBytes);
        try {
            save(&stream);
        } catch (const q3DError&) {
            // Most likely the block outgrew the inline bytes; a save that fails for another
            // reason fails again below and raises its error.
            heapBytes = std::make_unique_for_overwrite<std::uint8_t[]>(room);
            stream = SaveStream::OnMemory(heapBytes.get(), room);
            save(&stream);
        }
        size = stream.position;
    }

    BlockSnapshot(const BlockSnapshot&) = delete;
    BlockSnapshot& operator=(const BlockSnapshot&) = delete;

    // A stream that reads the block back from its start.
    SaveStream Reader() { return SaveStream::OnMemory(heapBytes ? heapBytes.get() : inlineBytes, size); }

private:
    std::uint8_t inlineBytes[InlineBytes];
    std::unique_ptr<std::uint8_t[]> heapBytes;
    std::uint32_t size = 0;
};
