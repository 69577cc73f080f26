/*
 * Implements the library's geometry object: vertex and index data live in reference-counted arrays
 * in memory that prims can share, each mirrored in a graphics buffer unless the prim uses system
 * memory. Writes through GetVertices or GetIndices mark an array modified and move the
 * library-wide array epoch. CurrentBlock then sees the stale epoch, and RefreshBlock checks the
 * ranges, uploads modified arrays and rebuilds the cached draw. Prims are carved from fixed-size
 * slots in slabs, and freed slots are chained for reuse. A descriptor prim views another prim or
 * caller memory, and its getters look there first.
 */
#include "renderer/Prim.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>

#include "engine/core/FormatText.h"
#include "platform/gpu/GraphicsDevice.h"
#include "renderer/LibraryState.h"
#include "renderer/RenderDevice.h"

namespace gpu = platform::gpu;

namespace {

// Drops one reference on a shared vertex or index array; the last frees it with its buffer.
template <class Array>
void DropArray(Array*& array)
{
    // A null pointer is a no-op, so a prim lacking one of the arrays can still drop both.
    if (!array)
        return;
    // The epoch moves even when other prims still hold the array, so every prim's cached draw
    // block is worked out again.
    ++Library().arrayEpoch;
    // The reference that brings the count to zero releases the graphics buffer and deletes the
    // array; the caller's pointer is cleared either way.
    if (--array->references <= 0) {
        if (array->buffer)
            array->buffer->Release();
        delete array;
    }
    array = nullptr;
}

} // namespace

Prim::~Prim() = default;

namespace {

// Rounds the prim size up to a multiple of the strictest fundamental alignment so each slot starts
// aligned; a 300-byte prim with 16-byte alignment takes 304-byte slots.
constexpr std::size_t kSlotSize = (sizeof(Prim) + alignof(std::max_align_t) - 1) / alignof(std::max_align_t) *
                                  alignof(std::max_align_t);
constexpr std::size_t kSlotsPerSlab = 256;

} // namespace

void* Prim::operator new(std::size_t)
{
    // Prim is final: every allocation is one slot.
    LibraryState& library = Library();
    // Freed slots form a singly linked list whose next pointer is stored in the slot's own first
    // bytes; reuse pops the head before any fresh slot is taken.
    if (void* slot = library.freePrimSlot) {
        std::memcpy(&library.freePrimSlot, slot, sizeof(void*));
        return slot;
    }
    // A new slab is added only when the newest one has handed out all 256 slots; older slabs give
    // slots back only through the free list.
    if (library.primSlabs.empty() || library.primSlabUsed == kSlotsPerSlab) {
        // new[] of unsigned char is aligned for any fundamental type.
        library.primSlabs.push_back(std::make_unique<unsigned char[]>(kSlotSize * kSlotsPerSlab));
        library.primSlabUsed = 0;
    }
    // primSlabUsed counts the slots taken from the newest slab, so slot n starts n slot sizes into
    // it.
    return library.primSlabs.back().get() + kSlotSize * library.primSlabUsed++;
}

void Prim::operator delete(void* slot) noexcept
{
    if (!slot)
        return;
    LibraryState& library = Library();
    // The slot goes back on the free list rather than to the heap; the slabs stay allocated.
    std::memcpy(slot, &library.freePrimSlot, sizeof(void*));
    library.freePrimSlot = slot;
}

int Prim::MakeVertexBuffer()
{
    gpu::GraphicsDevice* device = Library().gpu;
    // The buffer is sized to the whole array in bytes; without a graphics device the result is an
    // invalid-call failure.
    const gpu::Result result = device ? device->CreateBuffer(gpu::BufferKind::Vertex, vertices->data.size(),
                                                             &vertices->buffer, vertices->stride)
                                      : gpu::ErrorInvalidCall;
    if (gpu::Failed(result)) {
        SetError("Can't create Vertex Buffer %s", gpu::ResultName(result));
        return -1;
    }
    // A new buffer holds nothing yet, so the array is marked modified for Upload to copy it in on
    // the next draw, and the epoch moves so cached draws pick up the buffer.
    vertices->modified = true;
    MoveEpoch();
    return 0;
}

int Prim::MakeIndexBuffer()
{
    gpu::GraphicsDevice* device = Library().gpu;
    const gpu::Result result =
        device ? device->CreateBuffer(indices->wide ? gpu::BufferKind::Index32 : gpu::BufferKind::Index16,
                                      indices->data.size(), &indices->buffer)
               : gpu::ErrorInvalidCall;
    if (gpu::Failed(result)) {
        SetError("Can't create Index Buffer %s", gpu::ResultName(result));
        return -1;
    }
    indices->modified = true;
    MoveEpoch();
    return 0;
}

int Prim::Create(int type, int vertexCount, int indexCount, const VertexLayout* layout, std::uint32_t newFlags)
{
    primitiveType = type;
    // Whether the arrays start cleared is a request of this call, not a property of the prim.
    const bool cleared = !(newFlags & PrimUncleared);
    flags = newFlags & ~std::uint32_t(PrimUncleared);
    material = nullptr;
    // Creating again on the same prim first lets go of its old arrays and resets every range to
    // the whole array.
    DropArray(vertices);
    DropArray(indices);
    firstIndex = endIndex = firstVertex = endVertex = 0;
    if (vertexCount > 0) {
        // A vertex array needs a layout with a positive vertex size; without one nothing is
        // allocated and the vertex-buffer error is reported.
        if (!layout || layout->vertexSize <= 0) {
            SetError("Can't create Vertex Buffer %s", gpu::ResultName(gpu::ErrorInvalidCall));
            return -1;
        }
        vertices = new VertexArray();
        vertices->stride = layout->vertexSize;
        vertices->formatKey = FormatKey(*layout);
        // Computed in size_t: 100 vertices of 32 bytes take 3200 bytes.
        const std::size_t bytes = std::size_t(vertexCount) * std::size_t(layout->vertexSize);
        if (cleared)
            vertices->data.assign(bytes, 0);
        else
            vertices->data.resize(bytes);
        vertices->count = vertexCount;
        vertices->layout = *layout;
        // System-memory prims get no graphics buffer, so RefreshBlock draws them from memory.
        if (!(flags & PrimSystemMemory) && MakeVertexBuffer() < 0)
            return -1;
    }
    if (indexCount > 0) {
        indices = new IndexArray();
        indices->wide = (flags & PrimIndex32) != 0;
        // Two bytes per index, four with PrimIndex32: 300 narrow indices take 600 bytes.
        const std::size_t bytes = std::size_t(indexCount) * (indices->wide ? 4 : 2);
        if (cleared)
            indices->data.assign(bytes, 0);
        else
            indices->data.resize(bytes);
        indices->count = indexCount;
        if (!(flags & PrimSystemMemory) && MakeIndexBuffer() < 0)
            return -1;
    }
    // listed keeps the prim from being inserted again when Create runs on it more than once.
    if (!listed)
        Library().prims.insert(this);
    listed = true;
    return 0;
}

void Prim::TakeOffList()
{
    if (listed)
        Library().prims.erase(this);
    listed = false;
}

void Prim::Destroy()
{
    TakeOffList();
    DropArray(vertices);
    DropArray(indices);
    material = nullptr;
    // Runs Prim::operator delete, which puts the slot on the free list; the prim must not be
    // touched afterwards.
    delete this;
}

void Prim::Release()
{
    Destroy();
}

void Prim::DropArrays()
{
    DropArray(vertices);
    DropArray(indices);
}

std::uint64_t Prim::FormatKey(const VertexLayout& layout)
{
    // Bits 0-15 hold the vertex size, bit 16 plus an element's index marks a present element, and
    // from bit 29 each texture-coordinate set takes two bits.
    std::uint64_t key = std::uint64_t(std::uint32_t(layout.vertexSize) & 0xFFFFu);
    for (int element = 0; element < VertexLayout::ElementCount; ++element)
        if (layout.Has(element))
            key |= std::uint64_t(1) << (16 + element);
    for (int set = 0; set < VertexLayout::kTexCoordSets; ++set) {
        const int size = layout.texCoordSizes[set];
        // The two bits hold the float count minus one: 4 bytes give 0, 12 give 2, 16 give 3, and 8
        // or any other size give 1. A 32-byte layout with an 8-byte set 0 has 32 in the low bits
        // and 1 at bit 29.
        const std::uint64_t floats = size == 4 ? 0 : size == 12 ? 2 : size == 16 ? 3 : 1;
        key |= floats << (29 + 2 * set);
    }
    return key;
}

void Prim::DescribePrim(Prim* drawn)
{
    memoryVertices = nullptr;
    memoryLayout.vertexSize = 0;
    // While view is non-null every getter forwards to the drawn prim.
    view = drawn;
    primitiveType = drawn->primitiveType;
}

void Prim::DescribeMemory(void* vertexData, int vertexCount, const VertexLayout* layout, void* indexData,
                          int indexCount)
{
    // Drops any view and arrays first, so the description is only the caller's memory.
    ClearDescription();
    memoryVertices = static_cast<std::uint8_t*>(vertexData);
    memoryIndices = static_cast<std::uint16_t*>(indexData);
    memoryVertexCount = vertexCount;
    memoryIndexCount = indexData ? indexCount : 0;
    memoryLayout = *layout;
}

void Prim::ClearDescription()
{
    view = nullptr;
    DropArrays();
    memoryVertices = nullptr;
    memoryIndices = nullptr;
    memoryVertexCount = memoryIndexCount = 0;
    memoryLayout.Reset();
    firstVertex = endVertex = firstIndex = endIndex = 0;
}

void* Prim::GetVertices(bool write, bool whole)
{
    if (view)
        return view->GetVertices(write, whole);
    // A memory description with a layout but no vertex data returns null here instead of falling
    // through to the prim's own arrays.
    if (memoryVertices || memoryLayout.vertexSize > 0)
        return memoryVertices;
    if (!vertices)
        return nullptr;
    // Any write request marks the array for upload and moves the epoch, even if the caller then
    // writes nothing.
    if (write) {
        vertices->modified = true;
        MoveEpoch();
    }
    // With whole false the pointer starts at the range's first vertex: vertex 10 with 32-byte
    // vertices is 320 bytes in.
    const std::size_t offset = whole ? 0 : std::size_t(firstVertex) * std::size_t(vertices->layout.vertexSize);
    if (offset > vertices->data.size())
        return nullptr;
    return vertices->data.data() + offset;
}

std::uint16_t* Prim::GetIndices(bool write, bool whole)
{
    if (view)
        return view->GetIndices(write, whole);
    if (memoryVertices)
        return memoryIndices;
    if (!indices)
        return nullptr;
    if (write) {
        indices->modified = true;
        // The largest stored index must be scanned again by RefreshBlock, since the caller may
        // write any value.
        indices->maxKnown = false;
        MoveEpoch();
    }
    // Wide arrays come back through the same pointer type but step four bytes per index.
    const std::size_t offset = whole ? 0 : std::size_t(firstIndex) * (indices->wide ? 4 : 2);
    if (offset > indices->data.size())
        return nullptr;
    return reinterpret_cast<std::uint16_t*>(indices->data.data() + offset);
}

void Prim::Nop4() {}
void Prim::Nop6() {}

void Prim::ShareVertices(D3DPrim* other)
{
    auto* source = static_cast<Prim*>(other);
    if (!source || source == this)
        return;
    // The count is raised before the old array is dropped, so sharing an array this prim already
    // holds leaves it alive with its count unchanged.
    VertexArray* shared = source->vertices;
    if (shared)
        ++shared->references;
    DropArray(vertices);
    vertices = shared;
}

void Prim::ShareIndices(D3DPrim* other)
{
    auto* source = static_cast<Prim*>(other);
    if (!source || source == this)
        return;
    IndexArray* shared = source->indices;
    if (shared)
        ++shared->references;
    DropArray(indices);
    indices = shared;
}

void Prim::SetIndexRange(int first, int end)
{
    // An end of zero means the whole array to the count methods; first 6 and end 12 select 6
    // indices.
    firstIndex = first;
    endIndex = end;
    MoveEpoch();
}

void Prim::SetVertexRange(int first, int end)
{
    firstVertex = first;
    endVertex = end;
    MoveEpoch();
}

int Prim::GetVertexCount(bool whole)
{
    if (view)
        return view->GetVertexCount(whole);
    if (memoryVertices)
        return memoryVertexCount;
    if (!vertices)
        return 0;
    // With end zero the whole count is returned and first is not subtracted.
    if (endVertex != 0 && !whole)
        return endVertex - firstVertex;
    return vertices->count;
}

int Prim::GetIndexCount(bool whole)
{
    if (view)
        return view->GetIndexCount(whole);
    if (memoryVertices)
        return memoryIndexCount;
    if (!indices)
        return 0;
    if (endIndex != 0 && !whole)
        return endIndex - firstIndex;
    return indices->count;
}

int Prim::GetFirstIndex() { return view ? view->GetFirstIndex() : firstIndex; }
int Prim::GetFirstVertex() { return view ? view->GetFirstVertex() : firstVertex; }

void Prim::GetVertexFormat(VertexLayout* out)
{
    if (view) {
        view->GetVertexFormat(out);
        return;
    }
    // A memory layout, when set, wins over the array's own; a null out receives nothing.
    if (memoryLayout.vertexSize > 0 && out)
        *out = memoryLayout;
    else if (vertices && out)
        *out = vertices->layout;
}

std::uint32_t Prim::GetFlags() { return flags; }
Device* Prim::GetDevice() { return Library().device; }
const char* Prim::GetLastError() { return errorText.Get(); }

void Prim::SetError(const char* format, ...)
{
    std::va_list args;
    va_start(args, format);
    errorText.Format(format, args);
    va_end(args);
}

void Prim::ReleaseBuffers()
{
    // The epoch moves so cached draws stop recording the buffers being released; the arrays and
    // their data stay.
    MoveEpoch();
    if (vertices && vertices->buffer) {
        vertices->buffer->Release();
        vertices->buffer = nullptr;
    }
    if (indices && indices->buffer) {
        indices->buffer->Release();
        indices->buffer = nullptr;
    }
}

int Prim::RecreateBuffers()
{
    MoveEpoch();
    if (flags & PrimSystemMemory)
        return 0;
    // Only missing buffers are made, and each new one is marked modified so Upload refills it from
    // the array.
    if (vertices && !vertices->buffer && MakeVertexBuffer() < 0)
        return -1;
    if (indices && !indices->buffer && MakeIndexBuffer() < 0)
        return -1;
    return 0;
}

const Prim::DrawBlock* Prim::RefreshBlock()
{
    // The epoch is stored before any check, so a prim whose ranges do not fit stays cached as not
    // drawable, and CurrentBlock returns null without rechecking until the epoch moves.
    block.epoch = ArrayEpoch();
    block.drawable = false;
    block.flags = flags;
    block.buffers = gpu::BufferDraw{};
    DrawCall& call = block.call;
    call = DrawCall{};
    call.primitiveType = primitiveType;
    if (!vertices || vertices->stride <= 0)
        return nullptr;
    call.layout = &vertices->layout;
    call.layoutKey = vertices->formatKey;
    call.stride = vertices->stride;
    // Texture-coordinate sets present: bits 21-28 of the key.
    call.texCoordSets = __builtin_popcountll((vertices->formatKey >> (16 + VertexLayout::TexCoord0)) & 0xFF);
    call.vertices = vertices->data.data();
    call.firstVertex = firstVertex;
    // With 100 vertices and range 90 to 110 the count is 20, and 90 + 20 exceeds 100, so the block
    // is refused.
    call.vertexCount = VertexCountInRange();
    // Ranges come from the program: refuse any that reach outside the arrays.
    if (call.firstVertex < 0 || call.vertexCount <= 0 || call.firstVertex + call.vertexCount > vertices->count)
        return nullptr;
    // The buffer path needs a graphics buffer for every array present; otherwise the draw is made
    // from memory.
    const bool buffers = vertices->buffer && (!indices || indices->buffer);
    if (indices) {
        call.indexCount = IndexCountInRange();
        if (firstIndex < 0 || call.indexCount <= 0 || firstIndex + call.indexCount > indices->count)
            return nullptr;
        call.wideIndices = indices->wide;
        call.indices = indices->data.data() + std::size_t(firstIndex) * (indices->wide ? 4 : 2);
        // The scan covers the whole index array, not just the range, and is cached on the shared
        // array until a write through GetIndices clears it.
        if (!indices->maxKnown) {
            std::uint32_t largest = 0;
            for (int i = 0; i < indices->count; ++i) {
                std::uint32_t value;
                if (indices->wide) {
                    std::memcpy(&value, indices->data.data() + std::size_t(i) * 4, 4);
                } else {
                    std::uint16_t narrow;
                    std::memcpy(&narrow, indices->data.data() + std::size_t(i) * 2, 2);
                    value = narrow;
                }
                largest = std::max(largest, value);
            }
            indices->maxIndex = largest;
            indices->maxKnown = true;
        }
        // Buffer draws index the whole array; each index of a memory draw is checked as it goes.
        if (buffers && indices->maxIndex >= std::uint32_t(vertices->count))
            return nullptr;
    }
    if (buffers) {
        call.prim = this;
        call.vertexLimit = vertices->count;
        // Modified arrays are copied into their buffers before the buffer draw is recorded, so the
        // device reads current data.
        Upload();
        const int primitives = PrimitiveCount(call.primitiveType, indices ? call.indexCount : call.vertexCount);
        if (gpu::GraphicsDevice* device = Library().gpu)
            device->MakeBufferDraw(call.primitiveType, vertices->buffer, call.stride, indices ? indices->buffer : nullptr,
                                   call.firstVertex, call.vertexCount, firstIndex, primitives, block.buffers);
    } else {
        // Drawn from memory, a prim's indices count from the first vertex of its range.
        call.vertices += std::size_t(call.firstVertex) * std::size_t(call.stride);
        // After the base pointer moves, the call's first vertex is zero and indices may reach only
        // vertexCount vertices.
        call.firstVertex = 0;
        call.vertexLimit = call.vertexCount;
    }
    block.drawable = true;
    return &block;
}

void Prim::Upload()
{
    void* target = nullptr;
    // The whole array is copied, not only the range in use.
    if (vertices && vertices->buffer && vertices->modified &&
        !gpu::Failed(vertices->buffer->Lock(0, 0, &target))) {
        std::memcpy(target, vertices->data.data(), vertices->data.size());
        vertices->buffer->Unlock();
        // modified is cleared only after a successful lock, so a failed lock is retried the next
        // time Upload runs.
        vertices->modified = false;
    }
    if (indices && indices->buffer && indices->modified && !gpu::Failed(indices->buffer->Lock(0, 0, &target))) {
        std::memcpy(target, indices->data.data(), indices->data.size());
        indices->buffer->Unlock();
        indices->modified = false;
    }
}
