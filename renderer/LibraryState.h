#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/core/PtrList.h"
#include "renderer/Device.h"

class RenderDevice;
class Prim;
struct TextureRecord;
namespace platform::gpu {
class GraphicsDevice;
}

// What the library holds once per process: the device, the graphics device every object draws
// through, and the lists of every prim, texture record, light and shader.
struct LibraryState {
    RenderDevice* device = nullptr;
    platform::gpu::GraphicsDevice* gpu = nullptr; // null before creation and after shut-down
    // The program's file layer, which every data file the library reads comes through; set by
    // CreateDevice, which refuses to make a device without it.
    std::optional<DataFileService> files;
    // Prims come and go by the hundred thousand with large models, so they are kept in a set.
    std::unordered_set<Prim*> prims;
    PtrList textureRecords;
    PtrList namedTextures;
    // The named records by their case-folded name hash, each list in the order of the named list
    // reversed (the newest last): a level looks up hundreds of names among hundreds of textures.
    // Kept by TextureRecord's Register, Unregister and SetName.
    std::unordered_map<std::uint32_t, std::vector<TextureRecord*>> namedByHash;
    PtrList lights;
    PtrList vertexShaders;
    PtrList pixelShaders;
    // Moves whenever any prim's arrays, ranges or graphics buffers change, so that a prim's
    // worked-out draw (Prim::DrawBlock) is known to be current by one comparison.
    std::uint64_t arrayEpoch = 1;
    // Storage of prims (Prim::operator new): slabs of slots handed out in address order, and the
    // slots freed since, each holding the next free one.
    std::vector<std::unique_ptr<unsigned char[]>> primSlabs;
    std::size_t primSlabUsed = 0; // slots handed out of the last slab
    void* freePrimSlot = nullptr;
    // The bytes of the image file being decoded, kept from image to image: a level reads hundreds
    // of images, and each in memory of its own would take fresh pages from the system only to
    // copy them into the image and give them back. Files larger than kMaxKeptImageFile are not kept.
    std::vector<std::uint8_t> imageFileBytes;
    static constexpr std::size_t kMaxKeptImageFile = std::size_t(8) << 20;
};

LibraryState& Library();
