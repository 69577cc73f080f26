/*
 * Loads a map's light data from the ".lmp" file beside the map and answers light queries from it.
 * LoadLightmaps checks a fixed header, reads a block of per-cell RGB values for the terrain and a
 * table of per-patch records at the file's end, then keeps the file open. GetPatchLightmap reads
 * each patch image from that file on demand into a small least-recently-used texture cache.
 * GetLightAt picks the light for a point: the lightmap of a lightmapped model below it (through
 * ReadLightmapTexel and the shared probe), an indoor shade marker, or the terrain block. The
 * dimming helpers compare the map's lighting at the current time of day with set 0.
 */
#include <algorithm>
#include <cstring>

#include "engine/core/FormatText.h"
#include "engine/filesystem/PackFile.h"
#include "engine/mesh/MeshVertices.h"
#include "engine/mesh/qMesh.h"
#include "engine/octree/OctreeMesh.h"
#include "engine/material/Material.h"
#include "platform/os/Path.h"
#include "renderer/Device.h"
#include "world/props/PropClasses.h"
#include "world/World.h"

namespace {

// Reads four bytes as a little-endian signed integer on any host: bytes 01 02 00 00 give 513. On a
// short read, value is left untouched and false is returned.
bool ReadInt(PackFile* file, std::int32_t& value)
{
    std::uint8_t b[4];
    if (PackFileRead(b, 4, 1, file) != 1)
        return false;
    value = std::int32_t(std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 |
                         std::uint32_t(b[3]) << 24);
    return true;
}

// The nearest lightmap texel found by the pick under way (one light query at a time).
struct LightmapProbe {
    // A hit at this distance or farther is skipped, so the nearest triangle wins whatever order
    // the mesh reports hits in.
    float best = kNoHit;
    std::uint32_t colour = 0;
    bool found = false;
};

LightmapProbe probe;

// Reads the lightmap under each triangle hit: its second texture coordinates interpolated at the
// hit, and that texel of the material's stage-1 bitmap. Never refuses a triangle.
bool ReadLightmapTexel(D3DPrim* prim, HitResult& hit, int* i0, int* i1, int* i2)
{
    // Missing data or a farther hit leaves the probe as it is, and the call still returns true.
    if (!prim || !prim->material || !i0 || !i1 || !i2 || hit.distance >= probe.best)
        return true;
    D3DBitmap* lightmap = prim->material->texture[1];
    if (!lightmap)
        return true;
    MeshVertices vertices(prim, false);
    if (*i0 < 0 || *i1 < 0 || *i2 < 0 || *i0 >= vertices.Count() || *i1 >= vertices.Count() ||
        *i2 >= vertices.Count())
        return true;
    float a[2], b[2], c[2];
    vertices.TexCoord(1, *i0, a);
    vertices.TexCoord(1, *i1, b);
    vertices.TexCoord(1, *i2, c);
    // Barycentric blend of the corners' stage-1 coordinates: with u = 0.25 and v = 0.25, corner a
    // weighs 0.5 and corners b and c weigh 0.25 each.
    const float weightA = 1.0f - hit.u - hit.v;
    const float s = a[0] * weightA + b[0] * hit.u + c[0] * hit.v;
    const float t = a[1] * weightA + b[1] * hit.u + c[1] * hit.v;
    const int width = lightmap->GetWidth(), height = lightmap->GetHeight();
    // Coordinates outside 0..1 land on the edge texel: s = 1.0 on a 64-wide map gives 64, which is
    // clamped to 63.
    const int x = std::clamp(int(s * float(width)), 0, width - 1);
    const int y = std::clamp(int(t * float(height)), 0, height - 1);
    // Only 16-bit 5:6:5 lightmaps are read back; any other format gives no sample.
    if (lightmap->GetFormat() != FormatR5G6B5)
        return true;
    const auto* bits = static_cast<const std::uint8_t*>(lightmap->Lock(false));
    if (!bits)
        return true;
    // Rows are Pitch bytes apart, which can exceed width*2; each texel is two bytes, low byte
    // first.
    const std::uint8_t* p = bits + std::size_t(y) * lightmap->GetPitch() + std::size_t(x) * 2;
    const std::uint32_t texel = std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8;
    lightmap->Unlock();
    const std::uint32_t r = (texel >> 11) & 0x1F, g = (texel >> 5) & 0x3F, bl = texel & 0x1F;
    // Widens the 5- and 6-bit channels to 8 bits by repeating their top bits, so full scale stays
    // full: red 31 gives 248|7 = 255 and green 63 gives 252|3 = 255.
    probe.colour = 0xFF000000u | ((r << 3) | (r >> 2)) << 16 | ((g << 2) | (g >> 4)) << 8 | ((bl << 3) | (bl >> 2));
    probe.best = hit.distance;
    probe.found = true;
    return true;
}

} // namespace

void World::LoadLightmaps()
{
    // Everything from the previous load is dropped first, so a missing or rejected file leaves no
    // light map rather than a stale one.
    for (auto& lightmap : patchLightmaps)
        if (lightmap.texture)
            lightmap.texture->Destroy();
    patchLightmaps.clear();
    terrainLight.clear();
    lightmapsLoaded = 0;
    if (lightFile) {
        PackFileClose(lightFile);
        lightFile = nullptr;
    }
    if (shadowLoader) {
        shadowLoader->Destroy();
        shadowLoader = nullptr;
    }
    const platform::os::PathParts parts = platform::os::SplitPath(map->mapPath);
    const std::string path = InBase((parts.drive + parts.dir + parts.fname + ".lmp").c_str());
    PackFile* file = PackFileOpen(path.c_str(), "rb");
    if (!file)
        return;
    // Twenty-eight bytes: the first four fields must match this world's grid, and the fifth is the
    // patch texture size.
    std::int32_t header[7];
    for (std::int32_t& value : header)
        if (!ReadInt(file, value)) {
            device->Log("%s: the header is cut short; no light map", path.c_str());
            PackFileClose(file);
            return;
        }
    const std::int32_t size = header[4];
    if (header[0] != width || header[1] != height || header[2] != patchColumns || header[3] != patchRows) {
        PackFileClose(file);
        return;
    }
    // The texture size decides how many bytes each patch image takes; it must be a sane square.
    const std::uint64_t fileSize = file->uncompressedSize;
    const std::uint64_t patchCount = std::uint64_t(patchColumns) * patchRows;
    const std::uint64_t lightBytes = std::uint64_t(width) * height * 3;
    // Sizes must be powers of two from 4 to 1024. The file must also hold the light block and 8
    // bytes per patch: a 256x256 grid with 16x16 patches needs 28 + 196608 + 2048 bytes.
    if (size < 4 || size > 1024 || (size & (size - 1)) != 0 || 28 + lightBytes + patchCount * 8 > fileSize) {
        device->Log("%s: texture size %d does not fit the file; no light map", path.c_str(), size);
        PackFileClose(file);
        return;
    }
    // The light block starts right after the header; the patch records are always the last
    // patchCount*8 bytes of the file.
    terrainLight.resize(lightBytes);
    if (PackFileRead(terrainLight.data(), 1, terrainLight.size(), file) != terrainLight.size() ||
        PackFileSeek(file, long(fileSize - patchCount * 8), 0) != 0) {
        device->Log("%s: the light block is cut short; no light map", path.c_str());
        terrainLight.clear();
        PackFileClose(file);
        return;
    }
    // Each patch image is DXT1 data of size*size/2 bytes, so 2048 bytes for size 64.
    const std::uint64_t imageBytes = std::uint64_t(size) * size / 2;
    patchLightmaps.assign(patchCount, PatchLightmap());
    for (PatchLightmap& lightmap : patchLightmaps) {
        if (!ReadInt(file, lightmap.offset) || !ReadInt(file, lightmap.value)) {
            lightmap = PatchLightmap();
            continue;
        }
        // An image that would reach past the patch records is not there.
        if (lightmap.offset != -1 &&
            (lightmap.offset < 28 || std::uint64_t(lightmap.offset) + imageBytes > fileSize - patchCount * 8))
            lightmap.offset = -1;
    }
    lightTextureSize = size;
    lightFile = file;
    lightFileSize = fileSize;
    // Scratch bitmap for devices without DXT1 sampling; if it cannot be created, such patch
    // textures are still made but receive no image.
    device->CreateBitmap(&shadowLoader);
    if (shadowLoader && shadowLoader->Create("shadowLoader", size, size, FormatDXT1, BitmapScratch) < 0) {
        shadowLoader->Destroy();
        shadowLoader = nullptr;
    }
}

D3DBitmap* World::GetPatchLightmap(int patchIndex)
{
    if (!lightFile || patchIndex < 0 || patchIndex >= int(patchLightmaps.size()))
        return nullptr;
    PatchLightmap& lightmap = patchLightmaps[std::size_t(patchIndex)];
    if (lightmap.offset == -1)
        return nullptr;
    // Every request advances the clock, which gives the recency order used for eviction.
    lightmap.lastUse = ++lightmapClock;
    if (lightmap.texture)
        return lightmap.texture;
    const bool compressed = device->IsTextureFormatSupported(FormatDXT1, false);
    const int textureBytes = compressed ? lightTextureSize * lightTextureSize / 2 : lightTextureSize * lightTextureSize * 2;
    // Fixed on first use at about 8 MB of textures: size 256 in DXT1 gives 8000000 / 32768 = 244
    // textures, and the limit is at least one.
    if (lightmapCacheLimit == 0)
        lightmapCacheLimit = std::max(8000000 / textureBytes, 1);
    // Destroys only the texture asked for longest ago, one per load, so the count stays at the
    // limit.
    if (lightmapsLoaded >= lightmapCacheLimit) {
        PatchLightmap* oldest = nullptr;
        for (PatchLightmap& other : patchLightmaps)
            if (other.texture && (!oldest || other.lastUse < oldest->lastUse))
                oldest = &other;
        if (oldest) {
            oldest->texture->Destroy();
            oldest->texture = nullptr;
            --lightmapsLoaded;
        }
    }
    D3DBitmap* texture = nullptr;
    device->CreateBitmap(&texture);
    char name[32];
    FormatText(name, "patch%d", patchIndex);
    if (!texture || texture->Create(name, lightTextureSize, lightTextureSize, compressed ? FormatDXT1 : FormatR5G6B5,
                                    BitmapPrivate | BitmapClampU | BitmapClampV | BitmapOneLevel) < 0) {
        if (texture)
            texture->Destroy();
        return nullptr;
    }
    std::vector<std::uint8_t> image(std::size_t(lightTextureSize) * lightTextureSize / 2);
    if (PackFileSeek(lightFile, lightmap.offset, 0) != 0 ||
        PackFileRead(image.data(), 1, image.size(), lightFile) != image.size()) {
        texture->Destroy();
        // Marks the patch as having no image, so the read is not retried.
        lightmap.offset = -1;
        return nullptr;
    }
    // With DXT1 support the blocks go straight into the texture; otherwise they go into the
    // scratch bitmap, which CopyTo converts into the 5:6:5 texture.
    D3DBitmap* target = compressed ? texture : shadowLoader;
    if (target) {
        if (void* bits = target->Lock(true)) {
            std::memcpy(bits, image.data(), image.size());
            target->Unlock();
        }
        if (!compressed)
            shadowLoader->CopyTo(0, 0, texture);
    }
    lightmap.texture = texture;
    ++lightmapsLoaded;
    return texture;
}

int World::GetPatchLightmapValue(int patchIndex) const
{
    if (!lightFile || patchIndex < 0 || patchIndex >= int(patchLightmaps.size()))
        return -1;
    return patchLightmaps[std::size_t(patchIndex)].value;
}

bool World::GetTerrainLight(const Vector3& point, std::uint32_t* colour) const
{
    if (terrainLight.empty())
        return false;
    int column = 0, row = 0;
    WorldToCell(point.x, point.z, column, row);
    // Points off the map have no light of their own.
    if (column < 0 || row < 0 || column >= width || row >= height)
        return false;
    const std::uint8_t* texel = &terrainLight[(std::size_t(row) * width + column) * 3];
    if (colour)
        *colour = 0xFF000000u | std::uint32_t(texel[0]) << 16 | std::uint32_t(texel[1]) << 8 | texel[2];
    return true;
}

void World::ShadeFactors(std::uint32_t localLight, float shade[3])
{
    // Channel i takes red, green, then blue, adds a floor of 0.2 and caps at 1: 0x80 gives 0.502 +
    // 0.2 = 0.702, and 0xCC or more gives 1.
    for (int i = 0; i < 3; ++i)
        shade[i] = std::min(float((localLight >> (16 - 8 * i)) & 0xFF) / 255.0f + 0.2f, 1.0f);
}

namespace {

float LightLuminance(float red, float green, float blue) { return 0.3f * red + 0.59f * green + 0.11f * blue; }

} // namespace

float World::WaterDimming() const
{
    if (!map || timeOfDay < 0 || timeOfDay >= MapDescription::kSets)
        return 1.0f;
    const auto& t = map->lighting;
    const float day = LightLuminance(t[LightAmbientRed][0], t[LightAmbientGreen][0], t[LightAmbientBlue][0]);
    float now = LightLuminance(t[LightAmbientRed][timeOfDay], t[LightAmbientGreen][timeOfDay], t[LightAmbientBlue][timeOfDay]);
    // Sets 1 and 4 are darkened by a further 64/255 before the ratio is taken.
    if (timeOfDay == 1 || timeOfDay == 4)
        now -= 64.0f / 255.0f;
    // With a luminance of 0.8 for set 0 and 0.4 now, this gives 0.5; a black set 0 gives 1.
    return day > 0.0f ? std::clamp(now / day, 0.0f, 1.0f) : 1.0f;
}

float World::CloudDimming() const
{
    if (!map || timeOfDay < 0 || timeOfDay >= MapDescription::kSets)
        return 1.0f;
    const auto& t = map->lighting;
    const float day = LightLuminance(t[LightFogRed][0], t[LightFogGreen][0], t[LightFogBlue][0]);
    const float now = LightLuminance(t[LightFogRed][timeOfDay], t[LightFogGreen][timeOfDay], t[LightFogBlue][timeOfDay]);
    return day > 0.0f ? std::clamp(now / day, 0.0f, 1.0f) : 1.0f;
}

bool World::GetLightAt(const Vector3& point, std::uint32_t* colour)
{
    PickResult below;
    const float o = GetObjectBelow(point, &below, nullptr);
    const float t = GetTerrainHeightSmooth(point);
    if (o == kNoHit && t == kNoHit)
        return false;
    // A missing terrain height becomes kNoHitNegative, so any object hit lies above it.
    const float terrain = t == kNoHit ? kNoHitNegative : t;
    if (o != kNoHit && o > terrain && below.object) {
        // Lightmapped models (octree meshes) answer with their lightmap under the point; others
        // through an indoor shade marker.
        const LibraryObject* library = below.object->GetLibraryEntry();
        if (library && dynamic_cast<OctreeMesh*>(library->mesh)) {
            Matrix4 transform;
            below.object->GetTransform(transform);
            Matrix4 inverse = transform;
            if (inverse.Invert()) {
                HitResult ray;
                ray.Clear();
                // Half a unit above the point in the object's space, pointing straight down, so a
                // lightmapped floor level with the point is still met.
                ray.origin = inverse.TransformPoint(point + Vector3(0.0f, 0.5f, 0.0f));
                ray.direction = inverse.TransformDirection(Vector3(0.0f, -1.0f, 0.0f)).Normalize();
                probe = LightmapProbe();
                library->mesh->IntersectRay(ray, ReadLightmapTexel);
                if (probe.found) {
                    if (colour)
                        *colour = probe.colour;
                    return true;
                }
            }
        }
        if (below.object->noGround)
            if (const auto* shade = static_cast<IndoorShadeProp*>(below.object->FindProp(IndoorShadePropFactory));
                shade && shade->lightValue >= 0) {
                if (colour)
                    *colour = std::uint32_t(shade->lightValue);
                return true;
            }
        // An object above the terrain with neither light source gives no light; the terrain is not
        // used in its place.
        return false;
    }
    return GetTerrainLight(point, colour);
}
