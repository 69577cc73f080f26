#include "app/framework/ArenaAlloc.h"

#include <cstdint>
#include <memory>
#include <new>
#include <vector>

namespace {

constexpr std::size_t BlockSize = 10000;
constexpr std::size_t Alignment = alignof(std::max_align_t);

struct Arena {
    std::vector<std::unique_ptr<std::byte[]>> blocks;
    std::size_t held = 0;
    std::size_t used = BlockSize;  // no current block yet
    std::size_t currentSize = 0;
};

// At namespace scope and initialised as a constant, so that it is there before anything can ask
// for it and is destroyed only after every object made once the program runs: a map object kept
// to the process's exit (a benchmark's fixture held in a function's static) still destroys its
// props in place in the arena's blocks.
constinit Arena propArena;

Arena& MapPropArena() { return propArena; }

} // namespace

void* ArenaAlloc(std::size_t size)
{
    Arena& arena = MapPropArena();
    const std::size_t rounded = (size + Alignment - 1) & ~(Alignment - 1);
    if (rounded < size)
        return nullptr;
    if (arena.blocks.empty() || arena.used + rounded > arena.currentSize) {
        const std::size_t blockSize = rounded > BlockSize ? rounded : BlockSize;
        std::unique_ptr<std::byte[]> block(new (std::nothrow) std::byte[blockSize]);
        if (!block)
            return nullptr;
        arena.blocks.push_back(std::move(block));
        arena.held += blockSize;
        arena.used = 0;
        arena.currentSize = blockSize;
    }
    void* result = arena.blocks.back().get() + arena.used;
    arena.used += rounded;
    return result;
}

void ArenaFreeAll()
{
    Arena& arena = MapPropArena();
    arena.blocks.clear();
    arena.held = 0;
    arena.used = BlockSize;
    arena.currentSize = 0;
}

std::size_t ArenaBytesHeld() { return MapPropArena().held; }
