#include "platform/gpu/ImageCopy.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/gpu/GraphicsDevice.h"
#include "platform/gpu/PixelFormat.h"

namespace platform::gpu {
namespace {

// Overwrite: every byte of the image is written before it is read, so what it held is not kept.
enum class Access { Read, Write, Overwrite };

Result LockImage(const ImageTarget& image, LockedRect& locked, Access access)
{
    if (image.surface)
        return access == Access::Overwrite ? image.surface->LockToOverwrite(locked)
                                           : image.surface->Lock(locked, access == Access::Read);
    if (image.texture)
        return access == Access::Overwrite ? image.texture->LockLevelToOverwrite(image.face, image.level, locked)
                                           : image.texture->LockLevel(image.face, image.level, locked,
                                                                      access == Access::Read);
    return ErrorInvalidCall;
}

void UnlockImage(const ImageTarget& image)
{
    if (image.surface)
        image.surface->Unlock();
    else if (image.texture)
        image.texture->UnlockLevel(image.face, image.level);
}

bool ReadPixels(const ImageTarget& image, std::vector<std::uint32_t>& pixels, int& width, int& height)
{
    int format = 0;
    if (!DescribeImage(image, width, height, format) || !CanConvert(format))
        return false;
    LockedRect locked;
    if (Failed(LockImage(image, locked, Access::Read)))
        return false;
    pixels.resize(std::size_t(width) * height);
    DecodeImage(format, locked.bits, std::size_t(locked.pitch), width, height, pixels.data());
    UnlockImage(image);
    return true;
}

bool WritePixels(const ImageTarget& image, const std::vector<std::uint32_t>& pixels)
{
    int width = 0, height = 0, format = 0;
    if (!DescribeImage(image, width, height, format) || !CanConvert(format))
        return false;
    // Every row is encoded whole, so every byte of the image is written.
    LockedRect locked;
    if (Failed(LockImage(image, locked, Access::Overwrite)))
        return false;
    EncodeImage(format, pixels.data(), width, height, locked.bits, std::size_t(locked.pitch));
    UnlockImage(image);
    return true;
}

// Writes pixels into one rectangle of an image; block-compressed images are re-encoded whole.
bool WriteRegion(const ImageTarget& image, const Rect& rect, const std::vector<std::uint32_t>& pixels)
{
    int width = 0, height = 0, format = 0;
    if (!DescribeImage(image, width, height, format) || !CanConvert(format))
        return false;
    if (rect.left == 0 && rect.top == 0 && rect.Width() == width && rect.Height() == height)
        return WritePixels(image, pixels);
    if (IsBlockCompressed(format)) {
        std::vector<std::uint32_t> whole;
        if (!ReadPixels(image, whole, width, height))
            return false;
        for (int y = 0; y < rect.Height(); ++y)
            std::copy(pixels.begin() + std::ptrdiff_t(y) * rect.Width(),
                      pixels.begin() + std::ptrdiff_t(y + 1) * rect.Width(),
                      whole.begin() + std::ptrdiff_t(rect.top + y) * width + rect.left);
        return WritePixels(image, whole);
    }
    LockedRect locked;
    if (Failed(LockImage(image, locked, Access::Write)))
        return false;
    const int bytes = BitsPerPixel(format) / 8;
    for (int y = 0; y < rect.Height(); ++y)
        EncodeImage(format, pixels.data() + std::size_t(y) * rect.Width(), rect.Width(), 1,
                    locked.bits + std::size_t(rect.top + y) * std::size_t(locked.pitch) + std::size_t(rect.left) * bytes,
                    std::size_t(locked.pitch));
    UnlockImage(image);
    return true;
}

// The rounded mean of each 8-bit channel of four pixels. Two channels at a time, each in 16 bits,
// where four of them and the rounding (at most 1022) fit.
std::uint32_t MeanOfFour(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d)
{
    constexpr std::uint32_t kEven = 0x00FF00FFu, kRound = 0x00020002u;
    const std::uint32_t even = (((a & kEven) + (b & kEven) + (c & kEven) + (d & kEven) + kRound) >> 2) & kEven;
    const std::uint32_t odd =
        ((((a >> 8) & kEven) + ((b >> 8) & kEven) + ((c >> 8) & kEven) + ((d >> 8) & kEven) + kRound) >> 2) & kEven;
    return even | odd << 8;
}


// MeanOfFour of four pixel pairs side by side, from eight pixels of each of two rows: the same
// arithmetic in vector lanes, so the same values to the bit.
void MeanOfFourRun(const std::uint32_t* top, const std::uint32_t* bottom, std::uint32_t* out)
{
    using Lanes = std::uint32_t __attribute__((vector_size(16)));
    Lanes t0, t1, b0, b1;
    std::memcpy(&t0, top, sizeof t0);
    std::memcpy(&t1, top + 4, sizeof t1);
    std::memcpy(&b0, bottom, sizeof b0);
    std::memcpy(&b1, bottom + 4, sizeof b1);
    const Lanes a = __builtin_shufflevector(t0, t1, 0, 2, 4, 6), b = __builtin_shufflevector(t0, t1, 1, 3, 5, 7);
    const Lanes c = __builtin_shufflevector(b0, b1, 0, 2, 4, 6), d = __builtin_shufflevector(b0, b1, 1, 3, 5, 7);
    constexpr std::uint32_t kEven = 0x00FF00FFu, kRound = 0x00020002u;
    const Lanes even = (((a & kEven) + (b & kEven) + (c & kEven) + (d & kEven) + kRound) >> 2) & kEven;
    const Lanes odd =
        ((((a >> 8) & kEven) + ((b >> 8) & kEven) + ((c >> 8) & kEven) + ((d >> 8) & kEven) + kRound) >> 2) & kEven;
    const Lanes mean = even | odd << 8;
    std::memcpy(out, &mean, sizeof mean);
}
} // namespace

bool DescribeImage(const ImageTarget& image, int& width, int& height, int& format)
{
    if (image.surface) {
        width = image.surface->GetWidth();
        height = image.surface->GetHeight();
        format = image.surface->GetFormat();
        return image.surface->GetKind() != SurfaceKind::DepthStencil;
    }
    if (image.texture && image.level >= 0 && image.level < image.texture->GetLevelCount()) {
        image.texture->GetLevelSize(image.level, width, height);
        format = image.texture->GetFormat();
        return true;
    }
    return false;
}

namespace {

// Same format and size: the rows are copied as they are.
bool CopyRows(const ImageTarget& destination, const Rect& d, const ImageTarget& source, const Rect& s, int format)
{
    int width = 0, height = 0, ignored = 0;
    DescribeImage(destination, width, height, ignored);
    const std::size_t bytes = std::size_t(BitsPerPixel(format) / 8);
    const bool whole = d.left == 0 && d.top == 0 && d.Width() == width && d.Height() == height &&
                       RowPitch(format, width) == std::size_t(width) * bytes;
    LockedRect from, to;
    if (Failed(LockImage(source, from, Access::Read)))
        return false;
    if (Failed(LockImage(destination, to, whole ? Access::Overwrite : Access::Write))) {
        UnlockImage(source);
        return false;
    }
    for (int y = 0; y < d.Height(); ++y)
        std::memcpy(to.bits + std::size_t(d.top + y) * std::size_t(to.pitch) + std::size_t(d.left) * bytes,
                    from.bits + std::size_t(s.top + y) * std::size_t(from.pitch) + std::size_t(s.left) * bytes,
                    std::size_t(d.Width()) * bytes);
    UnlockImage(destination);
    UnlockImage(source);
    return true;
}

// The texture level behind an image that lives on the GPU: a texture level, or the colour texture
// of a render target or single-sampled back buffer. Null for images kept only in memory.
Texture* GpuImage(const ImageTarget& image, int& face, int& level)
{
    face = image.face;
    level = image.level;
    if (image.texture)
        return image.texture;
    if (image.surface && !(image.surface->GetKind() == SurfaceKind::BackBuffer && image.surface->GetSamples() > 0)) {
        face = level = 0;
        return image.surface->GetColorTexture();
    }
    return nullptr;
}

// A copy onto an image whose newest picture was drawn on the GPU (a back buffer or render target
// in the middle of a frame) is made there, instead of reading the whole image back to copy in
// memory and uploading it again.
bool CopyOnGpu(const ImageTarget& destination, const Rect& d, const ImageTarget& source, const Rect& s)
{
    int destinationFace = 0, destinationLevel = 0, sourceFace = 0, sourceLevel = 0;
    Texture* to = GpuImage(destination, destinationFace, destinationLevel);
    Texture* from = GpuImage(source, sourceFace, sourceLevel);
    if (!to || !from || destinationFace != 0 || destinationLevel != 0)
        return false;
    return Texture::CopyOnGpu(to, d.left, d.top, from, sourceFace, sourceLevel, s);
}

// The same for a copy that scales point by point or converts the format: drawn there by the
// device, with the texels and values a copy in memory gives.
bool ScaleOnGpu(const ImageTarget& destination, const Rect& d, const ImageTarget& source, const Rect& s)
{
    GraphicsDevice* device = GraphicsDevice::Current();
    int destinationFace = 0, destinationLevel = 0, sourceFace = 0, sourceLevel = 0;
    Texture* to = GpuImage(destination, destinationFace, destinationLevel);
    Texture* from = GpuImage(source, sourceFace, sourceLevel);
    if (!device || !to || !from || destinationFace != 0 || destinationLevel != 0 || sourceFace != 0)
        return false;
    return device->CopyTextureOnGpu(to, d, from, sourceLevel, s);
}

} // namespace

Result LoadImage(const ImageTarget& destination, const Rect* destinationRect, const ImageTarget& source,
                 const Rect* sourceRect, Filter filter)
{
    {
        int sw = 0, sh = 0, sf = 0, dw = 0, dh = 0, df = 0;
        if (DescribeImage(source, sw, sh, sf) && DescribeImage(destination, dw, dh, df) && sf == df &&
            !IsBlockCompressed(sf) && BitsPerPixel(sf) % 8 == 0 && BitsPerPixel(sf) > 0 &&
            !(source.surface && source.surface == destination.surface) &&
            !(source.texture && source.texture == destination.texture && source.level == destination.level &&
              source.face == destination.face)) {
            const Rect s = sourceRect ? *sourceRect : Rect{0, 0, sw, sh};
            const Rect d = destinationRect ? *destinationRect : Rect{0, 0, dw, dh};
            if (s.Width() == d.Width() && s.Height() == d.Height() && s.left >= 0 && s.top >= 0 && s.right <= sw &&
                s.bottom <= sh && d.left >= 0 && d.top >= 0 && d.right <= dw && d.bottom <= dh && s.Width() > 0 &&
                s.Height() > 0) {
                // A source stored in memory byte order is not copied raw onto a drawn image; the
                // drawn copy gives the same values.
                if (CopyOnGpu(destination, d, source, s) || ScaleOnGpu(destination, d, source, s))
                    return Ok;
                return CopyRows(destination, d, source, s, sf) ? Ok : ErrorInvalidCall;
            }
        }
    }
    const bool averaging = filter == Filter::Linear || filter == Filter::Box;
    {
        int sw = 0, sh = 0, sf = 0, dw = 0, dh = 0, df = 0;
        if (DescribeImage(source, sw, sh, sf) && DescribeImage(destination, dw, dh, df)) {
            const Rect s = sourceRect ? *sourceRect : Rect{0, 0, sw, sh};
            const Rect d = destinationRect ? *destinationRect : Rect{0, 0, dw, dh};
            if (!(averaging && (s.Width() != d.Width() || s.Height() != d.Height())) && ScaleOnGpu(destination, d, source, s))
                return Ok;
        }
    }
    std::vector<std::uint32_t> sourcePixels, destinationPixels;
    int sw = 0, sh = 0, dw = 0, dh = 0;
    if (!ReadPixels(source, sourcePixels, sw, sh))
        return ErrorInvalidCall;
    int destinationFormat = 0;
    if (!DescribeImage(destination, dw, dh, destinationFormat) || !CanConvert(destinationFormat))
        return ErrorInvalidCall;
    const Rect s = sourceRect ? *sourceRect : Rect{0, 0, sw, sh};
    const Rect d = destinationRect ? *destinationRect : Rect{0, 0, dw, dh};
    if (s.left < 0 || s.top < 0 || s.right > sw || s.bottom > sh || s.Width() <= 0 || s.Height() <= 0 ||
        d.left < 0 || d.top < 0 || d.right > dw || d.bottom > dh || d.Width() <= 0 || d.Height() <= 0)
        return ErrorInvalidCall;
    if (s.Width() == d.Width() && s.Height() == d.Height()) {
        // A conversion without scaling: the rectangle's rows as they are.
        if (s.left == 0 && s.top == 0 && s.Width() == sw && s.Height() == sh)
            return WriteRegion(destination, d, sourcePixels) ? Ok : ErrorInvalidCall;
        destinationPixels.resize(std::size_t(d.Width()) * d.Height());
        for (int y = 0; y < d.Height(); ++y)
            std::copy_n(sourcePixels.begin() + std::ptrdiff_t(s.top + y) * sw + s.left, d.Width(),
                        destinationPixels.begin() + std::ptrdiff_t(y) * d.Width());
        return WriteRegion(destination, d, destinationPixels) ? Ok : ErrorInvalidCall;
    }
    destinationPixels.assign(std::size_t(d.Width()) * d.Height(), 0);
    for (int y = 0; y < d.Height(); ++y) {
        for (int x = 0; x < d.Width(); ++x) {
            std::uint32_t value;
            if (!averaging || (s.Width() == d.Width() && s.Height() == d.Height())) {
                const int sx = s.left + int((std::int64_t(x) * s.Width()) / d.Width());
                const int sy = s.top + int((std::int64_t(y) * s.Height()) / d.Height());
                value = sourcePixels[std::size_t(sy) * sw + sx];
            } else {
                // The source texels whose area this destination texel covers (at least one).
                const int x0 = s.left + int((std::int64_t(x) * s.Width()) / d.Width());
                const int x1 = std::max(x0 + 1, s.left + int((std::int64_t(x + 1) * s.Width()) / d.Width()));
                const int y0 = s.top + int((std::int64_t(y) * s.Height()) / d.Height());
                const int y1 = std::max(y0 + 1, s.top + int((std::int64_t(y + 1) * s.Height()) / d.Height()));
                std::uint64_t sum[4] = {0, 0, 0, 0};
                for (int yy = y0; yy < y1; ++yy)
                    for (int xx = x0; xx < x1; ++xx) {
                        const std::uint32_t p = sourcePixels[std::size_t(yy) * sw + xx];
                        for (int c = 0; c < 4; ++c)
                            sum[c] += (p >> (8 * c)) & 0xFF;
                    }
                const std::uint64_t n = std::uint64_t(x1 - x0) * std::uint64_t(y1 - y0);
                value = 0;
                for (int c = 0; c < 4; ++c)
                    value |= std::uint32_t((sum[c] + n / 2) / n) << (8 * c);
            }
            destinationPixels[std::size_t(y) * d.Width() + x] = value;
        }
    }
    return WriteRegion(destination, d, destinationPixels) ? Ok : ErrorInvalidCall;
}

namespace {

// One row of a level from two rows of the level above (pw pixels wide), a 2 x 2 box filter; a
// level above of odd or single size repeats its last column.
void FilterRow(const std::uint32_t* top, const std::uint32_t* bottom, int pw, int w, std::uint32_t* out)
{
    if (pw == 2 * w) {
        int x = 0;
        for (; x + 4 <= w; x += 4)
            MeanOfFourRun(top + 2 * x, bottom + 2 * x, out + x);
        for (; x < w; ++x)
            out[x] = MeanOfFour(top[2 * x], top[2 * x + 1], bottom[2 * x], bottom[2 * x + 1]);
        return;
    }
    for (int x = 0; x < w; ++x) {
        const int x0 = std::min(2 * x, pw - 1), x1 = std::min(2 * x + 1, pw - 1);
        out[x] = MeanOfFour(top[x0], top[x1], bottom[x0], bottom[x1]);
    }
}

// Levels first and up of one face, each a 2 x 2 box filter of the full-depth pixels of the level
// above (pw x ph, level first - 1's in previous on entry), so that no level inherits the rounding
// of the texture's own format. The two buffers swap roles level by level, without further
// allocation.
Result FilterLevels(Texture* texture, int face, std::vector<std::uint32_t>& previous, int pw, int ph,
                    std::vector<std::uint32_t>& next, int first = 1)
{
    for (int level = first; level < texture->GetLevelCount(); ++level) {
        int w = 0, h = 0;
        texture->GetLevelSize(level, w, h);
        next.resize(std::size_t(w) * h);
        for (int y = 0; y < h; ++y)
            FilterRow(previous.data() + std::size_t(std::min(2 * y, ph - 1)) * pw,
                      previous.data() + std::size_t(std::min(2 * y + 1, ph - 1)) * pw, pw, w,
                      next.data() + std::size_t(y) * w);
        if (!WritePixels(ImageTarget::Of(texture, level, face), next))
            return ErrorInvalidCall;
        previous.swap(next);
        pw = w;
        ph = h;
    }
    return Ok;
}

// Level 0 from the source two rows at a time, each pair decoded, written in the texture's format
// and filtered into its row of level 1, whose full-depth pixels come back in level1: the source's
// whole picture is never held at full depth. Only for formats stored row by row.
bool FillTopTwoLevels(Texture* texture, const ImageTarget& source, int sourceFormat, int w, int h,
                      std::vector<std::uint32_t>& level1)
{
    int w1 = 0, h1 = 0;
    texture->GetLevelSize(1, w1, h1);
    level1.resize(std::size_t(w1) * h1);
    std::vector<std::uint32_t> rows(std::size_t(w) * 2);
    LockedRect from, to;
    if (Failed(LockImage(source, from, Access::Read)))
        return false;
    if (Failed(LockImage(ImageTarget::Of(texture), to, Access::Overwrite))) {
        UnlockImage(source);
        return false;
    }
    const int format = texture->GetFormat();
    for (int y = 0; y < h; y += 2) {
        const int count = std::min(2, h - y);
        DecodeImage(sourceFormat, from.bits + std::size_t(y) * std::size_t(from.pitch), std::size_t(from.pitch), w,
                    count, rows.data());
        EncodeImage(format, rows.data(), w, count, to.bits + std::size_t(y) * std::size_t(to.pitch),
                    std::size_t(to.pitch));
        // The last row of an odd height stands for the one below it too.
        if (y / 2 < h1)
            FilterRow(rows.data(), rows.data() + std::size_t(count - 1) * w, w, w1,
                      level1.data() + std::size_t(y / 2) * w1);
    }
    UnlockImage(ImageTarget::Of(texture));
    UnlockImage(source);
    return true;
}

} // namespace

Result FilterTexture(Texture* texture)
{
    if (!texture || !CanConvert(texture->GetFormat()))
        return ErrorInvalidCall;
    // A single level has nothing below it to make: its picture is not read at all.
    if (texture->GetLevelCount() < 2)
        return Ok;
    std::vector<std::uint32_t> previous, next;
    for (int face = 0; face < texture->GetFaceCount(); ++face) {
        int pw = 0, ph = 0;
        if (!ReadPixels(ImageTarget::Of(texture, 0, face), previous, pw, ph))
            return ErrorInvalidCall;
        if (const Result result = FilterLevels(texture, face, previous, pw, ph, next); Failed(result))
            return result;
    }
    return Ok;
}

Result FilterTextureFrom(Texture* texture, const ImageTarget& source)
{
    int w = 0, h = 0, format = 0;
    if (!texture || texture->IsCube() || !CanConvert(texture->GetFormat()) || !DescribeImage(source, w, h, format))
        return ErrorInvalidCall;
    int tw = 0, th = 0;
    texture->GetLevelSize(0, tw, th);
    if (tw != w || th != h)
        return ErrorInvalidCall;
    std::vector<std::uint32_t> previous, next;
    if (texture->GetLevelCount() > 1 && source.texture != texture && CanConvert(format) &&
        !IsBlockCompressed(format) && !IsBlockCompressed(texture->GetFormat())) {
        if (!FillTopTwoLevels(texture, source, format, w, h, previous))
            return ErrorInvalidCall;
        int w1 = 0, h1 = 0;
        texture->GetLevelSize(1, w1, h1);
        if (!WritePixels(ImageTarget::Of(texture, 1), previous))
            return ErrorInvalidCall;
        return FilterLevels(texture, 0, previous, w1, h1, next, 2);
    }
    if (!ReadPixels(source, previous, w, h) || !WritePixels(ImageTarget::Of(texture), previous))
        return ErrorInvalidCall;
    return FilterLevels(texture, 0, previous, w, h, next);
}

} // namespace platform::gpu
