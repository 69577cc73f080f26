// Image files of D3DBitmap: loading ".tga" and ".dds", the ".shd" texture script, and the ".tga"
// and ".bmp" writers.
#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>
#include <utility>
#include <vector>

#include "engine/core/LittleEndianReader.h"
#include "platform/gpu/GraphicsDevice.h"
#include "platform/gpu/PixelFormat.h"
#include "platform/os/Path.h"
#include "renderer/Bitmap.h"
#include "renderer/DataFile.h"
#include "renderer/LibraryState.h"
#include "renderer/RenderDevice.h"

namespace gpu = platform::gpu;

namespace {

constexpr std::uint32_t kDdsMagic = 0x20534444;         // "DDS "
// A mask of caps2 bits. LoadDds treats the file as a cube map when any of these bits is set.
constexpr std::uint32_t kDdsCubeFaces = 0xFE00;
// These are the only FourCC codes LoadDds accepts, and each maps to one block-compressed format.
// Any other code is reported as an invalid DDS format.
constexpr std::uint32_t kFourCcDxt1 = 0x31545844;       // "DXT1"
constexpr std::uint32_t kFourCcDxt3 = 0x33545844;
constexpr std::uint32_t kFourCcDxt5 = 0x35545844;
// Bounds each side of a .dds image. It is checked before any level sizes are summed, so the face
// and chain sizes computed from the header stay bounded.
constexpr int kMaxImageSide = 16384;

// Example: 256 & 255 is 0, so 256 passes, while 384 & 383 is 256, so 384 fails. Zero is excluded
// explicitly because 0 & (0 - 1) is also 0.
bool IsPowerOfTwo(std::uint32_t v)
{
    return v != 0 && (v & (v - 1)) == 0;
}

// drive + folder + file name of a path, without its extension.
std::string WithoutExtension(const char* path)
{
    // Load uses this to look for a .dds beside any path, and RunScript uses it to find the .shd
    // script of a record's name.
    const platform::os::PathParts parts = platform::os::SplitPath(path);
    return parts.drive + parts.dir + parts.fname;
}

// The result includes whatever SplitPath puts in the extension. Load compares it
// case-insensitively with ".tga" and ".dds".
std::string ExtensionOf(const char* path)
{
    return platform::os::SplitPath(path).ext;
}

// Opens a file for writing: an existing file of any letter case, else a new one in the folder.
std::FILE* OpenForWriting(const char* path)
{
    // When no existing file matches, the path is opened exactly as given.
    const auto resolved = platform::os::ResolvePathForWrite(path);
    return std::fopen(resolved ? resolved->c_str() : path, "wb");
}

// Appends the low 16 bits low byte first. For example, 0x1234 becomes the bytes 0x34, 0x12. Any
// higher bits are dropped.
void Put16(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    out.push_back(std::uint8_t(v));
    out.push_back(std::uint8_t(v >> 8));
}

// Appends two Put16 halves with the low half first, so 0x00012345 becomes 45 23 01 00.
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// The 16-bit format a texture of a full-depth image is made in under BitmapSixteenBit; other
// formats stay.
int SixteenBitFormatOf(int format)
{
    // Only BuildTextureFromSurface calls this, and only when no explicit format was asked for.
    switch (format) {
    case FormatR8G8B8: case FormatX8R8G8B8: return FormatR5G6B5;
    case FormatA8R8G8B8: return FormatA4R4G4B4;
    default: return format;
    }
}

// The library's image file memory, lent for one image and given back after.
class ImageFileBytes {
public:
    // Moves the library's buffer out, so the library's vector is left moved-from while this object
    // lives. A second ImageFileBytes made meanwhile therefore cannot share the same memory.
    ImageFileBytes() : bytes(std::move(Library().imageFileBytes)) {}
    ~ImageFileBytes()
    {
        // Only a buffer whose capacity is within kMaxKeptImageFile goes back to the library,
        // replacing whatever the library holds. A larger buffer is freed with this object, so one
        // big file does not keep its memory held.
        if (bytes.capacity() <= LibraryState::kMaxKeptImageFile)
            Library().imageFileBytes = std::move(bytes);
    }
    ImageFileBytes(const ImageFileBytes&) = delete;
    ImageFileBytes& operator=(const ImageFileBytes&) = delete;

    // Filled by ReadDataFile. It stays alive for the whole load, because the reader and every copy
    // point into it.
    std::vector<std::uint8_t> bytes;
};

} // namespace

// Both failures set the same message. A null path is printed as "(null)", so SetError never
// receives a null for %s. Returns true only when the whole file was read into the vector.
bool Bitmap::ReadImageFile(const char* path, std::vector<std::uint8_t>& file)
{
    if (!path) {
        SetError("Can't open %s", "(null)");
        return false;
    }
    if (!ReadDataFile(path, file)) {
        SetError("Can't open %s", path);
        return false;
    }
    return true;
}

// ---- .tga ----

int Bitmap::LoadTga(const char* path)
{
    // Plain load with no widening. Returns 1 on success and -1 after SetError, exactly as ReadTga
    // does.
    return ReadTga(path, false);
}

// Only uncompressed true-colour files (image type 2) are accepted. The descriptor byte is read but
// ignored, so every file is taken as bottom-up: the first file row lands in the last surface row.
// With widen, 24-bit rows are decoded into a 32-bit X8R8G8B8 surface.
int Bitmap::ReadTga(const char* path, bool widen)
{
    // The bytes are borrowed for this whole call, and the reader below points into them.
    ImageFileBytes memory;
    const std::vector<std::uint8_t>& file = memory.bytes;
    if (!ReadImageFile(path, memory.bytes))
        return -1;
    // The header fields are all read first, and failure is checked once after the ID field is
    // skipped, rather than after each read.
    LittleEndianReader in(file.data(), file.size());
    const std::uint8_t idLength = in.U8();
    const std::uint8_t colorMapType = in.U8();
    const std::uint8_t imageType = in.U8();
    in.U16(); // colour-map first entry
    const std::uint16_t colorMapLength = in.U16();
    const std::uint8_t colorMapEntrySize = in.U8();
    in.U16(); // x origin
    in.U16(); // y origin
    const std::uint16_t width = in.U16();
    const std::uint16_t height = in.U16();
    const std::uint8_t bitsPerPixel = in.U8();
    in.U8(); // descriptor
    in.Skip(idLength);
    if (in.Failed()) {
        SetError("Can't load %s: the file is truncated", path);
        return -1;
    }
    // Only type 2 falls through. Every other type, known or not, fails with its own message before
    // any surface is created.
    switch (imageType) {
    case 0: case 3:
        SetError("Unsupported TGA file format: Monochrome");
        return -1;
    case 1:
        SetError("Unsupported TGA file format: 8-bit Palettized");
        return -1;
    case 9: case 10: case 11: case 32: case 33:
        SetError("Unsupported TGA file format, compressed TGA files not supported");
        return -1;
    case 2:
        break;
    default:
        SetError("Unsupported TGA file format: image type %d", imageType);
        return -1;
    }
    int format = 0;
    // The bits per pixel alone choose the surface format. A width and height of zero are rejected
    // afterwards.
    switch (bitsPerPixel) {
    case 8: format = FormatP8; break;
    case 16: format = FormatX1R5G5B5; break;
    case 24: format = FormatR8G8B8; break;
    case 32: format = FormatA8R8G8B8; break;
    default:
        SetError("Can't load %s: invalid pixel format", path);
        return -1;
    }
    if (width == 0 || height == 0) {
        SetError("Can't load %s: the image has no pixels", path);
        return -1;
    }
    // A colour map in front of true-colour pixels is not used, but its bytes are skipped.
    if (colorMapType != 0)
        in.Skip(std::size_t(colorMapLength) * ((colorMapEntrySize + 7) / 8));
    // Example: width 256 at 24 bits gives 256 * 3 = 768 bytes per row, and 256 such rows need
    // 196608 bytes after the header and colour map.
    const std::size_t rowBytes = std::size_t(width) * (bitsPerPixel / 8);
    // Checking the whole pixel block here means the row reads in the loop below cannot run out
    // midway.
    if (in.Failed() || in.Remaining() < rowBytes * height) {
        SetError("Can't load %s: the file is truncated", path);
        return -1;
    }
    // X8R8G8B8 bytes in memory are the decoded 0xAARRGGBB pixels only on a little-endian machine,
    // and the wider image is only worth it where the device keeps such textures.
    widen = widen && format == FormatR8G8B8 && std::endian::native == std::endian::little &&
            Library().device && Library().device->IsTextureFormatSupported(FormatX8R8G8B8, false);
    // A widened image is stored as X8R8G8B8, while the rows are still read in the file's own
    // format.
    const int stored = widen ? FormatX8R8G8B8 : format;
    // Create uses the member flags, which Load may have replaced for this call.
    if (Create(path, width, height, stored, flags) != 1)
        return -1;
    // The raw row copy below assumes the record holds exactly the format asked for, so any other
    // format fails the load.
    if (record->format != stored) {
        SetError("Can't load %s: invalid pixel format", path);
        return -1;
    }
    // Every row comes whole from the file (its size was checked above).
    auto* bits = static_cast<std::uint8_t*>(LockTop(true, true));
    if (!bits)
        return -1;
    // The surface pitch can exceed rowBytes, so rows are addressed by pitch and only rowBytes of
    // each row are filled.
    const std::size_t pitch = gpu::RowPitch(stored, width);
    for (int row = 0; row < height; ++row) {
        // Flips the image: file row 0 goes to surface row height - 1.
        std::uint8_t* to = bits + std::size_t(height - 1 - row) * pitch;
        // The widened path decodes one row of width pixels into 32-bit words. Otherwise the row's
        // bytes are copied unchanged.
        if (widen)
            gpu::DecodeImage(format, in.Block(rowBytes), rowBytes, width, 1, reinterpret_cast<std::uint32_t*>(to));
        else
            in.Bytes(to, rowBytes);
    }
    Unlock();
    return 1;
}

// ---- .dds ----

int Bitmap::LoadDds(const char* path)
{
    // Only DXT1, DXT3 and DXT5 files are read. When the device supports and enables that
    // compression, the file's level chain (for each face of a cube) is copied straight into a
    // compressed texture. Otherwise level 0 alone is decoded into a private 16-bit surface.
    // Returns 1 or -1.
    ImageFileBytes memory;
    const std::vector<std::uint8_t>& file = memory.bytes;
    if (!ReadImageFile(path, memory.bytes))
        return -1;
    LittleEndianReader in(file.data(), file.size());
    // Failed is also tested so that a file shorter than four bytes is reported as invalid.
    if (in.U32() != kDdsMagic || in.Failed()) {
        SetError("Invalid DDS file %s", path);
        return -1;
    }
    in.U32(); // header size
    in.U32(); // flags: with or without the linear-size flag, level sizes follow from the dimensions
    // The header stores height before width.
    const std::uint32_t height = in.U32();
    const std::uint32_t width = in.U32();
    in.U32(); // pitch or linear size: the level sizes follow from the dimensions
    in.U32(); // depth
    // A count of 0 still means one level in the file. On the compressed route it also asks for a
    // one-level texture.
    const std::uint32_t mipCount = in.U32();
    // Eleven reserved header words are skipped.
    in.Skip(11 * 4);
    in.U32(); // pixel format size
    in.U32(); // pixel format flags
    const std::uint32_t fourCc = in.U32();
    in.Skip(5 * 4); // bit count and masks
    in.U32();       // caps
    const std::uint32_t caps2 = in.U32();
    in.Skip(3 * 4); // caps 3, caps 4, reserved
    if (in.Failed()) {
        SetError("Can't load %s: the file is truncated", path);
        return -1;
    }
    int format = 0;
    switch (fourCc) {
    case kFourCcDxt1: format = FormatDXT1; break;
    case kFourCcDxt3: format = FormatDXT3; break;
    case kFourCcDxt5: format = FormatDXT5; break;
    default:
        SetError("Invalid DDS format in %s", path);
        return -1;
    }
    if (width == 0 || height == 0 || width > kMaxImageSide || height > kMaxImageSide) {
        SetError("Can't load %s: invalid size %ux%u", path, width, height);
        return -1;
    }
    const bool cube = (caps2 & kDdsCubeFaces) != 0;
    if (cube && width != height) {
        SetError("Can't load %s: cube faces must be square", path);
        return -1;
    }
    // Examples: mipCount 0 gives 1, 9 gives 9, and 40 is clamped to 32.
    const int fileLevels = std::max<std::uint32_t>(1, std::min<std::uint32_t>(mipCount, 32));
    const int faces = cube ? 6 : 1;
    // Each level halves both sides, stopping at 1. For example, a 256x4 image at level 5 is 8x1,
    // and LevelSize gives that level's block-compressed byte count.
    auto levelBytes = [&](int level) {
        const int w = std::max(1, int(width) >> level), h = std::max(1, int(height) >> level);
        return gpu::LevelSize(format, w, h);
    };
    // Each face holds its whole chain before the next face starts.
    std::size_t faceBytes = 0;
    for (int level = 0; level < fileLevels; ++level)
        faceBytes += levelBytes(level);
    // One check covers all the face and level copies below, so the memcpy calls cannot read past
    // the file.
    if (in.Remaining() < faceBytes * std::size_t(faces)) {
        SetError("Can't load %s: the file is truncated", path);
        return -1;
    }
    // After the header reads this is 128 bytes into the file, where the first face's level 0
    // starts.
    const std::size_t dataStart = in.Offset();

    RenderDevice* device = Library().device;
    // The compressed route needs a device, support for the DXT format, and texture compression
    // switched on.
    const bool compressed = device && device->IsTextureFormatSupported(format, false) && device->GetTextureCompression();
    if (compressed) {
        // The record is named as the .tga the file replaces, which is the path Load was given with
        // its extension changed. Names shorter than four characters stay unchanged.
        std::string name = path;
        if (name.size() >= 4)
            name.replace(name.size() - 4, 4, ".tga");
        std::uint32_t extra = 0;
        if (cube)
            extra |= BitmapCube;
        if (mipCount == 0)
            extra |= BitmapOneLevel;
        // BitmapCube and BitmapOneLevel are only added for this Create, and the member flags are
        // left unchanged.
        if (Create(name.c_str(), int(width), int(height), format, flags | extra) != 1)
            return -1;
        // The texture must match the file in size, format and cube-ness, and must have no more
        // levels than the file holds. Otherwise the record is dropped and the decompressed route
        // runs instead.
        if (record->texture && record->width == width && record->height == height &&
            int(record->levelCount) <= fileLevels && record->texture->GetFormat() == format &&
            record->texture->IsCube() == cube) {
            for (int face = 0; face < faces; ++face) {
                // The faces start every faceBytes from the data start, whatever number of levels
                // the texture takes.
                std::size_t offset = dataStart + faceBytes * std::size_t(face);
                // File levels beyond the texture's levelCount are skipped, because the next face's
                // offset comes from faceBytes rather than from this loop.
                for (int level = 0; level < int(record->levelCount); ++level) {
                    gpu::LockedRect locked;
                    // The level comes whole from the file (the sizes were checked above).
                    gpu::Result result = record->texture->LockLevelToOverwrite(face, level, locked);
                    if (gpu::Failed(result)) {
                        SetError("Lock Error on surface %s: %s", record->name, gpu::ResultName(result));
                        return -1;
                    }
                    // The locked level receives exactly levelBytes(level) bytes, and the next
                    // level follows directly in the file.
                    std::memcpy(locked.bits, file.data() + offset, levelBytes(level));
                    offset += levelBytes(level);
                    result = record->texture->UnlockLevel(face, level);
                    if (gpu::Failed(result)) {
                        SetError("Unlock Error on surface %s: %s", record->name, gpu::ResultName(result));
                        return -1;
                    }
                }
            }
            return 1;
        }
        // Discards the mismatching record so the Create below starts afresh.
        DropRecord();
    }
    // Decompressed route: level 0 into a private memory surface, converted to a 16-bit format.
    const std::uint32_t savedFlags = flags;
    flags = BitmapSurface | BitmapPrivate | BitmapScratch;
    if (Create(path, int(width), int(height), format, flags) != 1) {
        flags = savedFlags;
        return -1;
    }
    auto* bits = static_cast<std::uint8_t*>(Lock(true));
    if (!bits) {
        flags = savedFlags;
        return -1;
    }
    // Only level 0 is copied. Any further levels and faces in the file are not used on this route.
    std::memcpy(bits, file.data() + dataStart, levelBytes(0));
    Unlock();
    // DXT1 becomes R5G6B5, while DXT3 and DXT5 keep an alpha channel as A4R4G4B4. Reformat's
    // result is returned as is.
    const int result = Reformat(format == FormatDXT1 ? FormatR5G6B5 : FormatA4R4G4B4);
    flags = savedFlags;
    return result;
}

// ---- Load ----

int Bitmap::BuildTextureFromSurface(const char* name, int format)
{
    // Turns the record's loaded surface into a texture, then runs the texture script. The device
    // is dereferenced without a check, so Library().device must be set. The record ends with the
    // texture only, its surface released completely. Returns 1, or -1 after SetError.
    RenderDevice* device = Library().device;
    gpu::GraphicsDevice* graphics = Library().gpu;
    // An explicit format wins. Otherwise the record's own format is used, narrowed under
    // BitmapSixteenBit. For example, A8R8G8B8 becomes A4R4G4B4.
    int wanted = format ? format : record->format;
    if (!format && (flags & BitmapSixteenBit))
        wanted = SixteenBitFormatOf(record->format);
    // The device may substitute a supported format for the wanted one, and the texture is created
    // in that substitute.
    const int chosen = device->GetNearestTextureFormat(wanted);
    gpu::Texture* texture = nullptr;
    // A level count of 0 asks for a full chain, and BitmapOneLevel forces a single level.
    gpu::Result result = graphics ? graphics->CreateTexture(int(record->width), int(record->height),
                                                            (flags & BitmapOneLevel) ? 1 : 0, gpu::UsageNone, chosen,
                                                            gpu::Pool::Managed, &texture)
                                  : gpu::ErrorInvalidCall;
    if (gpu::Failed(result)) {
        SetError("Error creating texture %s during stage 1: %s", name, gpu::ResultName(result));
        return -1;
    }
    // The test uses wanted, not chosen, so only narrowing through BitmapSixteenBit takes the first
    // branch.
    if (wanted != (format ? format : record->format)) {
        // The narrower chain straight from the surface: no full-depth texture is made only to be
        // converted level by level.
        result = gpu::FilterTextureFrom(texture, Level0());
    } else {
        // The surface goes below, so level 0 takes its picture over when it is already in the
        // texture's format, rather than a copy of it.
        if (!texture->TakeLevelFrom(0, Level0().surface))
            result = gpu::LoadImage(gpu::ImageTarget::Of(texture), nullptr, Level0(), nullptr, gpu::Filter::Box);
        if (gpu::Failed(result)) {
            texture->Release();
            SetError("Error creating texture %s during stage 2: %s", name, gpu::ResultName(result));
            return -1;
        }
        result = gpu::FilterTexture(texture);
    }
    if (gpu::Failed(result)) {
        texture->Release();
        SetError("Error generating mipmaps for texture: %s Error: %s", name, gpu::ResultName(result));
        return -1;
    }
    // The loaded surface goes completely; the record keeps the texture.
    while (record->surface && record->surface->Release() > 0) {
    }
    record->surface = nullptr;
    record->texture = texture;
    record->recreatable = true;
    record->SetName(name);
    // A private bitmap's record is registered without being shared, so FindByName in Load does not
    // hand it to other bitmaps.
    record->Register(!(flags & BitmapPrivate));
    // The script runs only after the texture is in place. A failing script fails the load even
    // though the record keeps its texture.
    if (!RunScript())
        return -1;
    ReadDescription();
    return 1;
}

int Bitmap::Load(const char* path, int format, std::uint32_t newFlags)
{
    if (!path) {
        SetError("Can't find file");
        return -1;
    }
    flags |= newFlags;
    // A surface has a single level.
    if (flags & BitmapSurface)
        flags |= BitmapOneLevel;
    if (!(flags & BitmapPrivate)) {
        // A shared record gets its script run again for this bitmap, but nothing is reloaded.
        if (TextureRecord* shared = FindByName(path)) {
            ShareRecord(shared);
            ReadDescription();
            return RunScript() ? 1 : -1;
        }
    }
    // The surface route reads .tga files only and makes no texture. A format differs from the
    // loaded one only through the optional Reformat.
    if (flags & BitmapSurface) {
        if (LoadTga(path) != 1)
            return -1;
        if (format != 0 && format != record->format)
            return Reformat(format);
        return 1;
    }
    // A .dds beside the file is preferred whatever extension the path has. For example,
    // "a/wall.tga" becomes "a/wall.dds".
    const std::string dds = WithoutExtension(path) + ".dds";
    if (DataFileExists(dds.c_str())) {
        if (LoadDds(dds.c_str()) != 1)
            return -1;
        // A texture here means LoadDds took the compressed route, which already built the chain.
        if (record->texture)
            return RunScript() ? 1 : -1;
        // The decompressed route holds level 0 of a single face only, which cannot make a cube.
        if (flags & BitmapCube) {
            SetError("Can't load cubemap directly");
            return -1;
        }
        return BuildTextureFromSurface(path, format);
    }
    const std::string extension = ExtensionOf(path);
    if (strcasecmp(extension.c_str(), ".tga") != 0) {
        // A .dds path whose file was not found above reports "Can't find file". Any extension
        // other than .tga or .dds has no loader.
        SetError(strcasecmp(extension.c_str(), ".dds") == 0 ? "Can't find file" : "No loader for file format");
        return -1;
    }
    const std::uint32_t savedFlags = flags;
    // A memory surface, not a render target, so that the texture can take its picture over
    // instead of copying it.
    flags = BitmapSurface | BitmapPrivate | BitmapScratch;
    // A one-level texture of the file's own format (a sprite, a backdrop) is made from a surface
    // it takes over whole, so that surface is widened already.
    const bool widen = format == 0 && (savedFlags & BitmapOneLevel) && !(savedFlags & BitmapSixteenBit);
    // ReadTga reads the flags set just above, and the caller's flags come back before they are
    // tested below.
    const int loaded = ReadTga(path, widen);
    flags = savedFlags;
    if (loaded != 1)
        return -1;
    // Unless BitmapAnySize is set, both sides must be powers of two, so 256x128 passes while
    // 300x256 fails on its width.
    if (!(flags & BitmapAnySize)) {
        if (!IsPowerOfTwo(record->width)) {
            SetError("%s's width is not a power of two, all textures must be power of 2 sizes", path);
            return -1;
        }
        if (!IsPowerOfTwo(record->height)) {
            SetError("%s's height is not a power of two, all textures must be power of 2 sizes", path);
            return -1;
        }
    }
    return BuildTextureFromSurface(path, format);
}

// ---- .shd ----

bool Bitmap::RunScript()
{
    // A bitmap with no record has nothing to run, which counts as success.
    if (!record)
        return true;
    // The flag is only set while this record's lines are being added, so a nested RunScript on the
    // same record fails instead of recursing.
    if (record->scriptRunning) {
        SetError("%s is loading already: its texture script is reached again through the textures it loads",
                 record->name);
        return false;
    }
    // The script is looked up once per record. A missing file still sets scriptRead, so later runs
    // add nothing without touching the disk again.
    if (!record->scriptRead) {
        record->scriptRead = true;
        const std::string script = WithoutExtension(record->name) + ".shd";
        std::vector<std::uint8_t> text;
        // Read as bytes: a '\r' ends a line as '\n' does, so CRLF lines come out the same.
        if (ReadDataFile(script.c_str(), text)) {
            std::string line;
            // Empty lines are dropped, and each kept line is cut to its first 2047 characters.
            auto flush = [&] {
                if (!line.empty())
                    record->scriptLines.push_back(line.substr(0, 2047));
                line.clear();
            };
            // A NUL byte also ends a line, just as '\r' and '\n' do.
            for (std::uint8_t c : text) {
                if (c == '\r' || c == '\n' || c == '\0')
                    flush();
                else
                    line.push_back(char(c));
            }
            flush();
        }
    }
    // Clears scriptRunning on every exit, including when AddEffect throws.
    struct Running {
        TextureRecord* record;
        explicit Running(TextureRecord* running) : record(running) { record->scriptRunning = true; }
        ~Running() { record->scriptRunning = false; }
        Running(const Running&) = delete;
        Running& operator=(const Running&) = delete;
    } running(record);
    // Every run hands all the stored lines to AddEffect in file order, including for a record
    // shared from another bitmap.
    for (const std::string& line : record->scriptLines)
        AddEffect(line.c_str());
    return true;
}

// ---- Writers ----

int Bitmap::SaveConverted(const char* path, std::uint32_t temporaryFlags, bool asBmp)
{
    // Copies the picture into a temporary bitmap of the same size and format, converts that to
    // R8G8B8, and writes it with SaveBmp or SaveTga. The temporary's error text is passed on, and
    // its record is dropped on every path.
    Bitmap temporary(0);
    if (temporary.Create(record->name, int(record->width), int(record->height), record->format, temporaryFlags) != 1) {
        SetError("%s", temporary.GetLastError() ? temporary.GetLastError() : "Bitmap can't be saved");
        temporary.DropRecord();
        return -1;
    }
    // Same-format copy, so the conversion to 24 bits happens in one place.
    gpu::LoadImage(temporary.Level0(), nullptr, Level0(), nullptr, gpu::Filter::Point);
    // After this step the temporary is R8G8B8, so SaveTga and SaveBmp go straight to their writers
    // without converting again.
    int result = temporary.Reformat(FormatR8G8B8);
    if (result == 1)
        result = asBmp ? temporary.SaveBmp(path) : temporary.SaveTga(path);
    if (result != 1)
        SetError("%s", temporary.GetLastError() ? temporary.GetLastError() : "Bitmap can't be saved");
    temporary.DropRecord();
    return result;
}

int Bitmap::SaveTga(const char* path)
{
    // A record with a surface or texture is needed, and cube maps cannot be written.
    if (!record || (!record->surface && !record->texture) || IsCube()) {
        SetError("Bitmap can't be saved, invalid format");
        return -1;
    }
    switch (record->format) {
    // These formats already have a TGA layout and are written byte for byte.
    case FormatR8G8B8: case FormatA8R8G8B8: case FormatA1R5G5B5:
        return WriteTga(path);
    case FormatR3G3B2: case FormatP8: case FormatL8: case FormatA8L8: case FormatA8: case FormatV8U8:
    case FormatL6V5U5: case FormatX8L8V8U8: case FormatUYVY: case FormatYUY2: case FormatUnknown:
        SetError("Bitmap can't be saved, invalid format");
        return -1;
    default:
        // Any format not listed is written only if it can be converted, through an R8G8B8 copy.
        if (!gpu::CanConvert(record->format)) {
            SetError("Bitmap can't be saved, invalid format");
            return -1;
        }
        return SaveConverted(path, BitmapSurface | BitmapPrivate | BitmapScratch, false);
    }
}

template <typename Encode>
int Bitmap::WriteImageFile(const char* path, Encode encode)
{
    // The file is opened before the picture is locked, so an open failure never leaves a lock
    // behind.
    std::FILE* out = OpenForWriting(path);
    if (!out) {
        SetError("Can't open %s for writing", path);
        return -1;
    }
    const auto* bits = static_cast<const std::uint8_t*>(Lock(false));
    if (!bits) {
        std::fclose(out);
        return -1;
    }
    // The bytes are built while the picture is locked, and the lock is released before the file
    // write.
    const std::vector<std::uint8_t> bytes = encode(bits);
    Unlock();
    // A short write and a failed close give the same error as an open failure.
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    const bool closed = std::fclose(out) == 0;
    if (!written || !closed) {
        SetError("Can't open %s for writing", path);
        return -1;
    }
    return 1;
}

int Bitmap::WriteTga(const char* path)
{
    // Writes an 18-byte header for an uncompressed true-colour image with origin zero and
    // descriptor zero, followed by rows from last to first. That matches the bottom-up order
    // ReadTga assumes.
    return WriteImageFile(path, [this](const std::uint8_t* bits) {
        std::vector<std::uint8_t> bytes;
        bytes.push_back(0); // ID length
        bytes.push_back(0); // colour-map type
        bytes.push_back(2); // true colour
        Put16(bytes, 0);
        Put16(bytes, 0);
        bytes.push_back(0);
        Put16(bytes, 0);
        Put16(bytes, 0);
        Put16(bytes, record->width);
        Put16(bytes, record->height);
        // The record's depth is written unchanged. SaveTga sends only R8G8B8, A8R8G8B8 and
        // A1R5G5B5 here.
        bytes.push_back(std::uint8_t(record->bitsPerPixel));
        bytes.push_back(0);
        // Only rowBytes of each pitch-wide row is written, so any pitch padding stays out of the
        // file.
        const std::size_t rowBytes = std::size_t(record->bytesPerPixel) * record->width;
        const std::size_t pitch = gpu::RowPitch(record->format, int(record->width));
        for (int row = int(record->height) - 1; row >= 0; --row)
            bytes.insert(bytes.end(), bits + std::size_t(row) * pitch, bits + std::size_t(row) * pitch + rowBytes);
        return bytes;
    });
}

int Bitmap::SaveBmp(const char* path)
{
    if (!record || (!record->surface && !record->texture) || IsCube()) {
        SetError("Bitmap can't be saved, invalid format");
        return -1;
    }
    switch (record->format) {
    // Only R8G8B8 matches the 24-bit BMP written below. The DXT formats are refused here as well.
    case FormatR8G8B8:
        return WriteBmp(path);
    case FormatR3G3B2: case FormatP8: case FormatL8: case FormatA8L8: case FormatA8: case FormatV8U8:
    case FormatL6V5U5: case FormatX8L8V8U8: case FormatUYVY: case FormatYUY2: case FormatDXT1: case FormatDXT3:
    case FormatDXT5: case FormatUnknown:
        SetError("Bitmap can't be saved, invalid format");
        return -1;
    default:
        if (!gpu::CanConvert(record->format)) {
            SetError("Bitmap can't be saved, invalid format");
            return -1;
        }
        // Unlike SaveTga, the temporary here gets no BitmapScratch flag.
        return SaveConverted(path, BitmapSurface | BitmapPrivate, true);
    }
}

int Bitmap::WriteBmp(const char* path)
{
    return WriteImageFile(path, [this](const std::uint8_t* bits) {
        const std::uint32_t width = record->width, height = record->height;
        // BMP rows are padded to four bytes. For example, width 10 gives (240 + 31) / 32 * 4 = 32
        // bytes, that is 30 pixel bytes plus 2 zero bytes.
        const std::uint32_t stride = ((width * 24 + 31) / 32) * 4;
        const std::uint32_t imageSize = stride * height;
        std::vector<std::uint8_t> bytes;
        bytes.push_back('B');
        bytes.push_back('M');
        // 54 is the 14-byte file header plus the 40-byte info header, so this is the total file
        // size and the next field's pixel offset.
        Put32(bytes, 54 + imageSize);
        Put16(bytes, 0);
        Put16(bytes, 0);
        Put32(bytes, 54);
        // Info header: its size, then width and a positive height, which means rows are stored
        // bottom-up.
        Put32(bytes, 40);
        Put32(bytes, width);
        Put32(bytes, height);
        // One plane, 24 bits, no compression, then the image size. Resolution and palette counts
        // are zero.
        Put16(bytes, 1);
        Put16(bytes, 24);
        Put32(bytes, 0);
        Put32(bytes, imageSize);
        Put32(bytes, 0);
        Put32(bytes, 0);
        Put32(bytes, 0);
        Put32(bytes, 0);
        // Rows are read at the surface pitch, written last to first, and each is followed by its
        // stride padding.
        const std::size_t pitch = gpu::RowPitch(FormatR8G8B8, int(width));
        for (int row = int(height) - 1; row >= 0; --row) {
            bytes.insert(bytes.end(), bits + std::size_t(row) * pitch, bits + std::size_t(row) * pitch + width * 3);
            bytes.insert(bytes.end(), stride - width * 3, 0);
        }
        return bytes;
    });
}
