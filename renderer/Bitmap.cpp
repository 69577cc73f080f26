/*
 * Wraps a GPU texture, cube texture or surface in a Bitmap whose image lives in a TextureRecord,
 * which several bitmaps of one name can share. A bitmap holds a user count on its record and a
 * reference on the record's texture or surface; NewRecord, ShareRecord, Clone and DropRecord keep
 * those counts in step. Create and CreateTwoStage first try JoinSharedRecord, so a non-private
 * name that is already registered reuses its image instead of allocating a new one.
 * ReadDescription refreshes the cached size, format, pitch and level count after each change of
 * image. Copies, reformatting and locking work on level 0, and each bitmap keeps the text of its
 * effect lines beside the effect objects the render device built from them.
 */
#include "renderer/Bitmap.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "engine/core/FormatText.h"
#include "engine/filesystem/PackFile.h"
#include "platform/gpu/GraphicsDevice.h"
#include "platform/gpu/PixelFormat.h"
#include "renderer/LibraryState.h"
#include "renderer/RenderDevice.h"

namespace gpu = platform::gpu;

namespace {

// The graphics device from the library state; it may be null, and the create paths test it before
// making any object.
gpu::GraphicsDevice* Gpu()
{
    return Library().gpu;
}

// The library's render device, used for format queries, depth settings and creating and freeing
// effects.
RenderDevice* TheDevice()
{
    return Library().device;
}

// Hash of the first word of a line; the separators are blank, newline and carriage return.
std::uint32_t FirstWordHash(const char* line, std::string* word = nullptr)
{
    // Skips leading separators, then takes characters up to the next separator or the end of the
    // string; for example, "  blur 4\n" yields the word "blur".
    const char* start = line;
    while (*start == ' ' || *start == '\n' || *start == '\r')
        ++start;
    const char* end = start;
    while (*end && *end != ' ' && *end != '\n' && *end != '\r')
        ++end;
    const std::string first(start, end);
    if (word)
        *word = first;
    // Uses the archive name hash, so HasEffect can hash a bare name with PackFileHashName and
    // compare it with the stored hashes.
    return PackFileHashName(first.c_str());
}

} // namespace

// Starts with no record; lockedLevel starts at -1, which means no level is locked.
Bitmap::Bitmap(std::uint32_t flags) : flags(flags) {}

// Frees only the stored effect-line texts. The record and the effect objects are given up in
// Release or Destroy, which then delete the bitmap.
Bitmap::~Bitmap()
{
    for (EffectLine* line : effectLines)
        delete line;
    effectLines.RemoveAll();
}

// Private and one-level, so it is registered with false, as private bitmaps are. The surface
// reference is taken over, not added. ReadDescription fills in the size and format; with readPitch
// false, the pitch is then zeroed, and GetPitch reports that zero.
Bitmap* Bitmap::ForSurface(const char* name, gpu::Surface* surface, bool readPitch)
{
    Bitmap* bitmap = new Bitmap(BitmapSurface | BitmapOneLevel | BitmapPrivate);
    TextureRecord* r = bitmap->NewRecord(name);
    r->surface = surface;
    bitmap->ReadDescription();
    if (!readPitch)
        r->pitch = 0;
    r->Register(false);
    return bitmap;
}

Bitmap* Bitmap::ForDepthSurface(const char* name, gpu::Surface* surface)
{
    // A depth format has no colour format, so the format is FormatUnknown and the bit count comes
    // from the depth format. The pitch is bytes times width; for example, a 1024-wide 32-bit depth
    // buffer gives 4 × 1024 = 4096.
    Bitmap* bitmap = new Bitmap(BitmapSurface | BitmapOneLevel | BitmapPrivate | BitmapDepthStencil);
    TextureRecord* r = bitmap->NewRecord(name);
    r->surface = surface;
    r->width = std::uint32_t(surface->GetWidth());
    r->height = std::uint32_t(surface->GetHeight());
    r->format = FormatUnknown;
    r->bitsPerPixel = std::uint32_t(gpu::DepthFormatBitsPerPixel(surface->GetDepthFormat()));
    r->bytesPerPixel = r->bitsPerPixel / 8;
    r->pitch = r->bytesPerPixel * r->width;
    r->levelCount = 1;
    r->Register(false);
    return bitmap;
}

// Drops any current record first, so a bitmap holds at most one. The new record has one user and
// no image; the caller attaches the texture or surface and registers it.
TextureRecord* Bitmap::NewRecord(const char* name)
{
    DropRecord();
    record = new TextureRecord();
    record->users = 1;
    record->SetName(name);
    return record;
}

// Adds both a user on the record and a reference on its GPU objects, which matches what DropRecord
// gives back. Sharing the record already held returns early, so the counts are not doubled.
void Bitmap::ShareRecord(TextureRecord* shared)
{
    if (shared == record)
        return;
    DropRecord();
    record = shared;
    ++record->users;
    if (record->texture)
        record->texture->AddRef();
    if (record->surface)
        record->surface->AddRef();
}

// Releases one reference on each object. A pointer is cleared only when its count reaches zero, so
// other sharers keep theirs. When the last user leaves, the record is unregistered and deleted.
void Bitmap::DropRecord()
{
    if (!record)
        return;
    if (record->texture && record->texture->Release() == 0)
        record->texture = nullptr;
    if (record->surface && record->surface->Release() == 0)
        record->surface = nullptr;
    if (--record->users <= 0) {
        record->Unregister();
        delete record;
    }
    record = nullptr;
}

bool Bitmap::IsCube() const
{
    return record && record->texture && record->texture->IsCube();
}

// Returns the surface if there is one, otherwise face 0, level 0 of the texture, or an empty
// target when there is no record. Every copy and LoadImage call in this file addresses the image
// through this.
gpu::ImageTarget Bitmap::Level0() const
{
    if (!record)
        return {};
    if (record->surface)
        return gpu::ImageTarget::Of(record->surface);
    return gpu::ImageTarget::Of(record->texture, 0, 0);
}

// Refreshes the cached description from the texture, or from the surface when there is no texture.
// With neither, only the bit counts are recomputed from the format already stored.
void Bitmap::ReadDescription()
{
    if (!record)
        return;
    if (record->texture) {
        gpu::Texture* t = record->texture;
        record->width = std::uint32_t(t->GetWidth());
        record->height = std::uint32_t(t->GetHeight());
        record->format = t->GetFormat();
        record->levelCount = std::uint32_t(t->GetLevelCount());
        // A default-pool texture or a cube map cannot be locked for this.
        record->pitch = (t->GetPool() == gpu::Pool::Default || t->IsCube()) ? 0 : gpu::RowPitch(t->GetFormat(), t->GetWidth());
    } else if (record->surface) {
        gpu::Surface* s = record->surface;
        record->width = std::uint32_t(s->GetWidth());
        record->height = std::uint32_t(s->GetHeight());
        record->format = s->GetFormat();
        record->levelCount = 1;
        record->pitch = gpu::RowPitch(s->GetFormat(), s->GetWidth());
    }
    record->bitsPerPixel = std::uint32_t(gpu::BitsPerPixel(record->format));
    // Integer division: a format under 8 bits per pixel gives 0 bytes per pixel, and DrawLine then
    // refuses to draw.
    record->bytesPerPixel = record->bitsPerPixel / 8;
}

// Merges the new flags into the bitmap's own before anything else, so they stick even when the
// create fails; a surface is forced to one level. A null name becomes empty, and name is passed by
// reference so the caller's error texts use the replacement. A private bitmap never shares.
bool Bitmap::JoinSharedRecord(const char*& name, std::uint32_t newFlags)
{
    flags |= newFlags;
    if (flags & BitmapSurface)
        flags |= BitmapOneLevel;
    if (!name)
        name = "";
    if (flags & BitmapPrivate)
        return false;
    TextureRecord* shared = FindByName(name);
    if (!shared)
        return false;
    ShareRecord(shared);
    ReadDescription();
    return true;
}

int Bitmap::Create(const char* name, int width, int height, int format, std::uint32_t newFlags)
{
    if (JoinSharedRecord(name, newFlags))
        return 1;
    gpu::GraphicsDevice* device = Gpu();
    RenderDevice* owner = TheDevice();
    // Sizes outside 1 to 16384 are refused before any device call; for example, 0×256 or 20000×64
    // return -1 with the invalid-call error.
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384) {
        SetError("Error creating texture %s: %s", name, gpu::ResultName(gpu::ErrorInvalidCall));
        return -1;
    }
    // A depth-stencil surface takes the render device's depth format and multisample count. The
    // format argument is only stored in the record.
    if ((flags & BitmapSurface) && (flags & BitmapDepthStencil)) {
        TextureRecord* r = NewRecord(name);
        gpu::Surface* surface = nullptr;
        const gpu::Result result =
            device ? device->CreateDepthStencilSurface(width, height, owner->GetDepthStencilFormat(),
                                                       owner->GetMultisamples(), &surface)
                   : gpu::ErrorInvalidCall;
        // On failure, the new record stays with this bitmap, holding no surface and never
        // registered.
        if (gpu::Failed(result)) {
            SetError("Error creating depth/stencil surface (%s)", gpu::ResultName(result));
            return -1;
        }
        r->surface = surface;
        r->width = std::uint32_t(width);
        r->height = std::uint32_t(height);
        r->format = format;
        r->bitsPerPixel = std::uint32_t(gpu::DepthFormatBitsPerPixel(surface->GetDepthFormat()));
        r->bytesPerPixel = r->bitsPerPixel / 8;
        r->pitch = r->bytesPerPixel * r->width;
        r->levelCount = 1;
        // Registered as private. ReadDescription is not called, so the depth-based values set
        // above stay.
        r->Register(false);
        return 1;
    }
    if (flags & BitmapSurface) {
        TextureRecord* r = NewRecord(name);
        gpu::Surface* surface = nullptr;
        gpu::Result result = gpu::ErrorInvalidCall;
        if (device) {
            // Uses a default-pool surface when the render device accepts the format and scratch
            // was not asked for. Otherwise it uses a scratch-pool surface, and the record is
            // marked not recreatable.
            if (owner->IsTextureFormatSupported(format, true) && !(flags & BitmapScratch)) {
                result = device->CreateSurface(width, height, format, gpu::Pool::Default, true, &surface);
            } else {
                result = device->CreateSurface(width, height, format, gpu::Pool::Scratch, false, &surface);
                r->recreatable = false;
            }
        }
        if (gpu::Failed(result)) {
            SetError("Error creating surface (%s)", gpu::ResultName(result));
            return -1;
        }
        r->surface = surface;
    } else {
        TextureRecord* r = NewRecord(name);
        // One level when BitmapOneLevel is set, otherwise 0; ReadDescription afterwards reads the
        // level count the texture actually got. The format is first mapped to the nearest one the
        // render device reports.
        const int levels = (flags & BitmapOneLevel) ? 1 : 0;
        const int chosen = owner ? owner->GetNearestTextureFormat(format) : format;
        std::uint32_t usage = gpu::UsageNone;
        if (flags & BitmapDynamic)
            usage |= gpu::UsageDynamic;
        if (flags & BitmapRenderTarget)
            usage |= gpu::UsageRenderTarget;
        const gpu::Pool pool = (flags & BitmapDefaultPool) ? gpu::Pool::Default : gpu::Pool::Managed;
        gpu::Texture* texture = nullptr;
        gpu::Result result = gpu::ErrorInvalidCall;
        if (device) {
            // A cube texture takes width as its edge length; height is not passed.
            result = (flags & BitmapCube) ? device->CreateCubeTexture(width, levels, usage, chosen, pool, &texture)
                                          : device->CreateTexture(width, height, levels, usage, chosen, pool, &texture);
        }
        if (gpu::Failed(result)) {
            SetError("Error creating texture %s: %s", name, gpu::ResultName(result));
            return -1;
        }
        r->texture = texture;
    }
    // Registered only after a GPU object exists (shareable unless private), and then the
    // description is read back from that object.
    record->Register(!(flags & BitmapPrivate));
    ReadDescription();
    return 1;
}

// Stage 1 makes a managed texture the size of the source, in the requested format or, when format
// is 0, in the source's format. Stage 2 copies the source's level 0 into it with a box filter.
int Bitmap::CreateTwoStage(const char* name, D3DBitmap* sourceBitmap, int format, std::uint32_t newFlags)
{
    if (JoinSharedRecord(name, newFlags))
        return 1;
    // The source must be a Bitmap, because the cast is unchecked.
    auto* source = static_cast<Bitmap*>(sourceBitmap);
    if (!source || !source->record || !Gpu()) {
        SetError("Error creating texture %s during stage 1: %s", name, gpu::ResultName(gpu::ErrorInvalidCall));
        return -1;
    }
    const int chosen = TheDevice()->GetNearestTextureFormat(format ? format : source->record->format);
    gpu::Texture* texture = nullptr;
    gpu::Result result = Gpu()->CreateTexture(int(source->record->width), int(source->record->height),
                                              (flags & BitmapOneLevel) ? 1 : 0, gpu::UsageNone, chosen,
                                              gpu::Pool::Managed, &texture);
    if (gpu::Failed(result)) {
        SetError("Error creating texture %s during stage 1: %s", name, gpu::ResultName(result));
        return -1;
    }
    // The record is made only after the texture exists, so a stage-1 failure leaves the bitmap's
    // current record untouched.
    TextureRecord* r = NewRecord(name);
    r->texture = texture;
    result = gpu::LoadImage(gpu::ImageTarget::Of(texture), nullptr, source->Level0(), nullptr, gpu::Filter::Box);
    if (gpu::Failed(result)) {
        SetError("Error creating texture %s during stage 2: %s", name, gpu::ResultName(result));
        // On a stage-2 failure, the texture is kept and registered as private, and -1 is returned.
        r->Register(false);
        return -1;
    }
    r->Register(!(flags & BitmapPrivate));
    ReadDescription();
    return 1;
}

int Bitmap::Release()
{
    errorText.Clear();
    // Releases the effects with argument 0, where Destroy passes 1. Otherwise, the two tear down
    // the same way.
    ReleaseEffects(0);
    // Shared records stay for their other bitmaps: the release counts like Destroy's.
    DropRecord();
    // The bitmap deletes itself, so the caller must not use it after Release or Destroy.
    delete this;
    return 0;
}

void Bitmap::Destroy()
{
    ReleaseEffects(1);
    DropRecord();
    delete this;
}

D3DBitmap* Bitmap::Clone()
{
    // The copy takes the record directly, adding a user and object references just as ShareRecord
    // does, even for a private bitmap, and it rebuilds each effect from its stored line.
    Bitmap* copy = new Bitmap(flags);
    if (record) {
        copy->record = record;
        ++record->users;
        if (record->texture)
            record->texture->AddRef();
        if (record->surface)
            record->surface->AddRef();
    }
    // The lines are stored newest first; the clone gets them in the same order.
    for (PtrListNode* node = effectLines.GetTail(); node; node = node->prev)
        copy->AddEffect(static_cast<EffectLine*>(node->item)->text.c_str());
    return copy;
}

int Bitmap::Reformat(int format)
{
    if (!record || (!record->texture && !record->surface)) {
        SetError("Error reformating texture %s: %s", GetName() ? GetName() : "", gpu::ResultName(gpu::ErrorInvalidCall));
        return -1;
    }
    const bool oneLevel = (flags & BitmapOneLevel) != 0;
    // Nothing to do when the format already matches, unless a one-level bitmap holds more levels.
    // For example, a 9-level texture with BitmapOneLevel set is rebuilt even in the same format.
    if (record->format == format && (!oneLevel || record->levelCount == 1))
        return 1;
    const std::uint32_t savedFlags = flags;
    // The new image is built by a private stack bitmap, so it is not shared under the name. This
    // bitmap's flags are saved and restored around the create.
    Bitmap temporary(flags | BitmapPrivate);
    const int made = temporary.Create(record->name, int(record->width), int(record->height), format,
                                      flags | BitmapPrivate);
    flags = savedFlags;
    if (made != 1) {
        temporary.DropRecord();
        SetError("Error reformating texture %s: %s", record->name, temporary.GetLastError());
        return -1;
    }
    // From here, the temporary's record holds the new image, and each failure path drops it so the
    // new object is freed.
    TextureRecord* fresh = temporary.record;
    // Level 0 of face 0 (or the surface) is copied first with a box filter, converting the pixel
    // format on the way.
    gpu::Result result = gpu::LoadImage(temporary.Level0(), nullptr, Level0(), nullptr, gpu::Filter::Box);
    if (gpu::Failed(result)) {
        SetError("Error reformating texture %s: %s", record->name, gpu::ResultName(result));
        temporary.DropRecord();
        return -1;
    }
    // The other faces of a cube map come across level by level below; level 0 of each first.
    if (fresh->texture && fresh->texture->IsCube() && record->texture && record->texture->IsCube()) {
        for (int face = 1; face < fresh->texture->GetFaceCount(); ++face) {
            result = gpu::LoadImage(gpu::ImageTarget::Of(fresh->texture, 0, face), nullptr,
                                    gpu::ImageTarget::Of(record->texture, 0, face), nullptr, gpu::Filter::Box);
            if (gpu::Failed(result)) {
                SetError("Error reformating texture %s: %s", record->name, gpu::ResultName(result));
                temporary.DropRecord();
                return -1;
            }
        }
    }
    // With a one-level or surface source, the whole new chain is filtered from level 0. Otherwise,
    // each face copies the levels both textures have, skipping level 0 (already done), and the
    // levels left over are filtered; for example, 10 new levels and 6 old ones copy levels 1 to 5,
    // then filter.
    if (fresh->texture && fresh->texture->GetLevelCount() > 1) {
        if (!record->texture || record->texture->GetLevelCount() == 1) {
            result = gpu::FilterTexture(fresh->texture);
            if (gpu::Failed(result)) {
                SetError("Error generating mipmaps for texture: %s Error: %s", record->name, gpu::ResultName(result));
                temporary.DropRecord();
                return -1;
            }
        } else {
            const int levels = std::min(fresh->texture->GetLevelCount(), record->texture->GetLevelCount());
            for (int face = 0; face < fresh->texture->GetFaceCount(); ++face)
                for (int level = 0; level < levels; ++level) {
                    if (level == 0)
                        continue;
                    result = gpu::LoadImage(gpu::ImageTarget::Of(fresh->texture, level, face), nullptr,
                                            gpu::ImageTarget::Of(record->texture, level, face), nullptr,
                                            gpu::Filter::Box);
                    if (gpu::Failed(result)) {
                        SetError("Error reformating texture mipmap level %d %s: %s", level, record->name,
                                 gpu::ResultName(result));
                        temporary.DropRecord();
                        return -1;
                    }
                }
            if (levels < fresh->texture->GetLevelCount())
                gpu::FilterTexture(fresh->texture);
        }
    }
    // Every bitmap sharing the record sees the new image: the old objects go completely and the
    // record takes over the new ones with the same number of references, one per sharer.
    const int sharers = std::max(record->texture ? record->texture->GetReferenceCount() : 0,
                                 record->surface ? record->surface->GetReferenceCount() : 0);
    // Releases until the count reaches zero, so the old object goes however many references
    // remain.
    while (record->texture && record->texture->Release() > 0) {
    }
    while (record->surface && record->surface->Release() > 0) {
    }
    record->texture = fresh->texture;
    record->surface = fresh->surface;
    record->recreatable = fresh->recreatable;
    // The new objects already carry one reference from the temporary's create, so sharers − 1 more
    // are added; with three sharers, that makes 1 + 2 = 3.
    for (int i = 1; i < sharers; ++i) {
        if (record->texture)
            record->texture->AddRef();
        if (record->surface)
            record->surface->AddRef();
    }
    // The temporary's record is emptied before it is unregistered and deleted, and its pointer is
    // cleared, so it no longer refers to the objects that were moved over.
    fresh->texture = nullptr;
    fresh->surface = nullptr;
    fresh->Unregister();
    delete fresh;
    temporary.record = nullptr;
    ReadDescription();
    return 1;
}

void Bitmap::CopyTo(int x, int y, D3DBitmap* destinationBitmap)
{
    auto* destination = static_cast<Bitmap*>(destinationBitmap);
    // Nothing is copied, and no error is set, for a missing image or a cube map on either side.
    if (!record || !destination || !destination->record || IsCube() || destination->IsCube())
        return;
    const int from = record->format, to = destination->record->format;
    // Formats must match unless either one is block-compressed.
    if (from != to && !gpu::IsBlockCompressed(from) && !gpu::IsBlockCompressed(to))
        return;
    gpu::Rect target{x, y, x + int(record->width), y + int(record->height)};
    gpu::Rect source{0, 0, int(record->width), int(record->height)};
    // Clipped to the destination, so a copy that hangs over its edge copies what fits.
    const int dw = int(destination->record->width), dh = int(destination->record->height);
    // For example, a 64×64 bitmap copied to x = -10 gives target.left 0 and source.left 10, so 54
    // columns are copied.
    if (target.left < 0) { source.left -= target.left; target.left = 0; }
    if (target.top < 0) { source.top -= target.top; target.top = 0; }
    if (target.right > dw) { source.right -= target.right - dw; target.right = dw; }
    if (target.bottom > dh) { source.bottom -= target.bottom - dh; target.bottom = dh; }
    if (target.Width() <= 0 || target.Height() <= 0)
        return;
    // Source and target have the same size after clipping, so the point filter copies pixel for
    // pixel.
    gpu::LoadImage(destination->Level0(), &target, Level0(), &source, gpu::Filter::Point);
}

void Bitmap::CopyRect(const float sourceRect[4], const float destRect[4], D3DBitmap* destinationBitmap)
{
    auto* destination = static_cast<Bitmap*>(destinationBitmap);
    if (!record || !destination || !destination->record || !sourceRect || !destRect || IsCube() ||
        destination->IsCube())
        return;
    const int from = record->format, to = destination->record->format;
    if (from != to && !gpu::IsBlockCompressed(from) && !gpu::IsBlockCompressed(to))
        return;
    // Each rectangle is x, y, width, height, in pixels.
    float sx = sourceRect[0], sy = sourceRect[1], sw = sourceRect[2], sh = sourceRect[3];
    float dx = destRect[0], dy = destRect[1], dw = destRect[2], dh = destRect[3];
    if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0)
        return;
    // Clip the destination to its bitmap, moving the source edges in proportion.
    const float scaleX = sw / dw, scaleY = sh / dh;
    const float destWidth = float(destination->record->width), destHeight = float(destination->record->height);
    if (dx < 0) { sx -= dx * scaleX; sw += dx * scaleX; dw += dx; dx = 0; }
    if (dy < 0) { sy -= dy * scaleY; sh += dy * scaleY; dh += dy; dy = 0; }
    if (dx + dw > destWidth) { const float cut = dx + dw - destWidth; dw -= cut; sw -= cut * scaleX; }
    if (dy + dh > destHeight) { const float cut = dy + dh - destHeight; dh -= cut; sh -= cut * scaleY; }
    // Then the source to this bitmap, moving the destination edges back.
    const float width = float(record->width), height = float(record->height);
    if (sx < 0) { dx -= sx / scaleX; dw += sx / scaleX; sw += sx; sx = 0; }
    if (sy < 0) { dy -= sy / scaleY; dh += sy / scaleY; sh += sy; sy = 0; }
    if (sx + sw > width) { const float cut = sx + sw - width; sw -= cut; dw -= cut / scaleX; }
    if (sy + sh > height) { const float cut = sy + sh - height; sh -= cut; dh -= cut / scaleY; }
    // Truncated to whole pixels; a rectangle that clipping leaves empty or inverted copies
    // nothing.
    const gpu::Rect source{int(sx), int(sy), int(sx + sw), int(sy + sh)};
    const gpu::Rect target{int(dx), int(dy), int(dx + dw), int(dy + dh)};
    if (source.Width() <= 0 || source.Height() <= 0 || target.Width() <= 0 || target.Height() <= 0)
        return;
    gpu::LoadImage(destination->Level0(), &target, Level0(), &source, gpu::Filter::Point);
}

// Locks the top level and keeps its old contents.
void* Bitmap::Lock(bool write)
{
    return LockTop(write, false);
}

void* Bitmap::LockTop(bool write, bool overwrite)
{
    // Locks the surface or face 0, level 0 of the texture, read-only when write is false. A cube
    // map cannot be locked this way.
    if (!record || IsCube())
        return nullptr;
    gpu::LockedRect locked;
    gpu::Result result = gpu::ErrorInvalidCall;
    if (record->surface)
        result = overwrite ? record->surface->LockToOverwrite(locked) : record->surface->Lock(locked, !write);
    else if (record->texture)
        result = overwrite ? record->texture->LockLevelToOverwrite(0, 0, locked)
                           : record->texture->LockLevel(0, 0, locked, !write);
    if (gpu::Failed(result)) {
        SetError("Lock Error on surface %s: %s", record->name, gpu::ResultName(result));
        return nullptr;
    }
    return locked.bits;
}

int Bitmap::Unlock()
{
    if (!record)
        return -1;
    // Returns 0 for a cube map, which LockTop refuses to lock.
    if (IsCube())
        return 0;
    gpu::Result result = gpu::ErrorInvalidCall;
    if (record->surface)
        result = record->surface->Unlock();
    else if (record->texture)
        result = record->texture->UnlockLevel(0, 0);
    if (gpu::Failed(result)) {
        SetError("Unlock Error on surface %s: %s", record->name, gpu::ResultName(result));
        return -1;
    }
    return 1;
}

void* Bitmap::LockLevel(int level, std::int32_t* pitch, bool write)
{
    // Textures only; the level is remembered so that UnlockLevel unlocks the same one, which
    // allows a single level lock at a time.
    if (!record || !record->texture || IsCube())
        return nullptr;
    gpu::LockedRect locked;
    const gpu::Result result = record->texture->LockLevel(0, level, locked, !write);
    if (gpu::Failed(result)) {
        SetError("Lock Error on surface %s: %s", record->name, gpu::ResultName(result));
        return nullptr;
    }
    lockedLevel = level;
    if (pitch)
        *pitch = locked.pitch;
    return locked.bits;
}

int Bitmap::UnlockLevel()
{
    if (!record || !record->texture || IsCube() || lockedLevel < 0)
        return -1;
    const gpu::Result result = record->texture->UnlockLevel(0, lockedLevel);
    // Cleared before the result is checked, so a failed unlock also forgets the level.
    lockedLevel = -1;
    if (gpu::Failed(result)) {
        SetError("Unlock Error on surface %s: %s", record->name, gpu::ResultName(result));
        return -1;
    }
    return 1;
}

void Bitmap::DrawLine(float fx0, float fy0, float fx1, float fy1, std::uint32_t value)
{
    // Only for formats with whole bytes per pixel that are not block-compressed.
    if (!record || record->bytesPerPixel == 0 || gpu::IsBlockCompressed(record->format))
        return;
    auto* bits = static_cast<std::uint8_t*>(Lock(true));
    if (!bits)
        return;
    // Rows are stepped by the pitch computed from the format and width.
    const int pitch = int(gpu::RowPitch(record->format, int(record->width)));
    const int bytes = int(record->bytesPerPixel);
    const int width = int(record->width), height = int(record->height);
    // Integer Bresenham line between the truncated endpoints. Points outside the image are
    // skipped, not clipped, so the loop still walks the whole line.
    int x0 = int(fx0), y0 = int(fy0);
    const int x1 = int(fx1), y1 = int(fy1);
    const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    const int stepX = x0 < x1 ? 1 : -1, stepY = y0 < y1 ? 1 : -1;
    int error = dx + dy;
    for (;;) {
        if (x0 >= 0 && y0 >= 0 && x0 < width && y0 < height) {
            std::uint8_t* pixel = bits + y0 * pitch + x0 * bytes;
            // The value is written low byte first, at most 4 bytes; for example, 0xAABBCCDD into a
            // 2-byte pixel stores DD, then CC.
            for (int b = 0; b < bytes && b < 4; ++b)
                pixel[b] = std::uint8_t(value >> (8 * b));
        }
        if (x0 == x1 && y0 == y1)
            break;
        // For example, (0,0) to (3,1): dx 3, dy -1, error 2, so the line visits (0,0), (1,0),
        // (2,1), (3,1), stepping y only when twice the error is no more than dx.
        const int twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            x0 += stepX;
        }
        if (twice <= dx) {
            error += dx;
            y0 += stepY;
        }
    }
}

// Counts on the surface when there is one, otherwise on the texture, and returns AddRef's result,
// or -1 when there is no object.
int Bitmap::AddRefTexture()
{
    if (!record)
        return -1;
    if (record->surface)
        return record->surface->AddRef();
    if (record->texture)
        return record->texture->AddRef();
    return -1;
}

int Bitmap::ReleaseTexture()
{
    if (!record)
        return -1;
    // The pointer is cleared when the count reaches zero, so later calls see no image; the record
    // itself stays.
    if (record->surface) {
        const int left = record->surface->Release();
        if (left == 0)
            record->surface = nullptr;
        return left;
    }
    if (record->texture) {
        const int left = record->texture->Release();
        if (left == 0)
            record->texture = nullptr;
        return left;
    }
    return -1;
}

void Bitmap::SetFlags(std::uint32_t newFlags) { flags = newFlags; }
std::uint32_t Bitmap::GetFlags() { return flags; }
// These getters return null or 0 when the bitmap has no record.
const char* Bitmap::GetName() { return record ? record->name : nullptr; }
int Bitmap::GetWidth() { return record ? int(record->width) : 0; }
int Bitmap::GetHeight() { return record ? int(record->height) : 0; }
int Bitmap::GetBitsPerPixel() { return record ? int(record->bitsPerPixel) : 0; }
int Bitmap::GetBytesPerPixel() { return record ? int(record->bytesPerPixel) : 0; }
int Bitmap::GetPitch() { return record ? int(record->pitch) : 0; }
int Bitmap::GetFormat() { return record ? record->format : 0; }
int Bitmap::GetLevelCount() { return record ? int(record->levelCount) : 0; }
Device* Bitmap::GetDevice() { return Library().device; }
const char* Bitmap::GetLastError() { return errorText.Get(); }
int Bitmap::Unsupported(int) { return -1; }

// Formats into the bitmap's own error text, which GetLastError returns until the next error, or
// until Release clears it.
void Bitmap::SetError(const char* format, ...)
{
    std::va_list args;
    va_start(args, format);
    errorText.Format(format, args);
    va_end(args);
}

void Bitmap::MaskToShift(std::uint32_t mask, std::int16_t* shift, std::int16_t* width)
{
    // The shift is the lowest set bit, and the width is the run of set bits from there; 0x0000FF00
    // gives 8 and 8, and 0x0F0F gives 0 and 4, because only the first run counts. A zero mask
    // gives shift 32, width 0.
    std::int16_t s = 32, w = 0;
    if (mask != 0) {
        s = 0;
        while (!(mask & (1u << s)))
            ++s;
        while (s + w < 32 && (mask & (1u << (s + w))))
            ++w;
    }
    if (shift)
        *shift = s;
    if (width)
        *width = w;
}

TextureRecord* Bitmap::FindByName(const char* name)
{
    if (!name)
        return nullptr;
    const auto& byHash = Library().namedByHash;
    // Looks in the bucket for the case-folded name hash, then compares names ignoring case,
    // because different names can share a hash.
    const auto bucket = byHash.find(TextureRecord::FoldedNameHash(name));
    if (bucket == byHash.end())
        return nullptr;
    // Newest first, as on the named list.
    const std::vector<TextureRecord*>& records = bucket->second;
    for (auto at = records.rbegin(); at != records.rend(); ++at) {
        TextureRecord* candidate = *at;
        if (strcasecmp(candidate->name, name) != 0)
            continue;
        if (candidate->References() > 0)
            return candidate;
        // Its image is gone (released at a shut-down); its bitmaps still free the record.
        candidate->Unregister();
        return nullptr;
    }
    return nullptr;
}

bool Bitmap::CopyFromBackBuffer(gpu::Surface* back)
{
    const gpu::Result result = gpu::LoadImage(Level0(), nullptr, gpu::ImageTarget::Of(back), nullptr, gpu::Filter::Point);
    // The back buffer reference is released whether or not the copy worked.
    back->Release();
    if (gpu::Failed(result)) {
        SetError("Error copying frontbuffer copy to final surface (%s)", gpu::ResultName(result));
        return false;
    }
    return true;
}

// ---- Effects ----

void Bitmap::AddEffect(const char* line)
{
    if (!line)
        return;
    // The line text is stored even when there is no device or no effect is made, so HasEffect and
    // Clone still see it.
    EffectLine* stored = new EffectLine();
    stored->text = line;
    stored->hash = FirstWordHash(line);
    // Added at the head, so the newest comes first; Clone walks from the tail to keep the order.
    effectLines.AddHead(stored);
    RenderDevice* device = TheDevice();
    if (!device)
        return;
    Effect* effect = nullptr;
    if (device->CreateEffect(line, &effect)) {
        // If Init throws, the half-made effect is freed and the exception passed on. The stored
        // line stays.
        try {
            effect->Init(device, this, line, 0);
        } catch (...) {
            device->FreeEffect(&effect);
            throw;
        }
        effects.AddHead(effect);
    }
}

void Bitmap::RemoveEffect(const char* line)
{
    if (!line)
        return;
    std::string word;
    // Removes the first stored line whose first word has the same hash, and the first effect whose
    // name equals that word within 32 characters. A word longer than 32 characters matches no
    // effect.
    const std::uint32_t hash = FirstWordHash(line, &word);
    for (EffectLine* stored : effectLines) {
        if (stored->hash == hash) {
            effectLines.Remove(stored);
            delete stored;
            break;
        }
    }
    for (Effect* effect : effects) {
        if (word.size() <= 32 && std::strncmp(effect->name, word.c_str(), 32) == 0) {
            effects.Remove(effect);
            // The effect leaves the list even when there is no device; it is released and freed
            // only when there is one.
            if (RenderDevice* device = TheDevice()) {
                effect->Release(device, 0);
                device->FreeEffect(&effect);
            }
            break;
        }
    }
}

bool Bitmap::HasEffect(const char* name, char* line)
{
    if (!name)
        return false;
    // name is a bare word, hashed directly. line receives the stored text cut to 2048 bytes, so
    // that buffer must hold at least 2048 bytes.
    const std::uint32_t hash = PackFileHashName(name);
    for (EffectLine* stored : effectLines) {
        if (stored->hash == hash) {
            if (line)
                std::snprintf(line, 2048, "%s", stored->text.c_str());
            return true;
        }
    }
    return false;
}

Effect* Bitmap::FindEffect(const char* line)
{
    if (!line)
        return nullptr;
    // Matches the effect's name hash against the hash of the first word of line, so a whole effect
    // line can be passed.
    const std::uint32_t hash = FirstWordHash(line);
    for (Effect* effect : effects)
        if (std::uint32_t(effect->nameHash) == hash)
            return effect;
    return nullptr;
}

void Bitmap::ApplyEffects(bool apply, D3DPrim* descriptor)
{
    RenderDevice* device = TheDevice();
    // Walks the effects newest first, applying each one to the descriptor when apply is true and
    // restoring it otherwise.
    for (Effect* effect : effects) {
        if (apply)
            effect->Apply(device, descriptor);
        else
            effect->Restore(device, descriptor);
    }
}

void Bitmap::ReleaseEffects(int releaseArgument)
{
    RenderDevice* device = TheDevice();
    // Takes the effects off from the head. Without a device they leave the list, but they are not
    // released or freed.
    while (!effects.IsEmpty()) {
        Effect* effect = PtrListOf<Effect>::ItemOf(effects.GetHead());
        effects.Remove(effect);
        if (device) {
            effect->Release(device, releaseArgument);
            device->FreeEffect(&effect);
        }
    }
}
