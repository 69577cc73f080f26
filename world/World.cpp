/*
 * Builds and tears down the running level from a map description. Load reads the height, colour
 * and water grids, then terrain tile textures and the water definition, makes the terrain patches
 * and their occlusion, imports each library model, reads the detail definition and places the
 * map's objects. It then sets up sky, lightmaps and water, reporting progress along the way.
 * Unload releases all of it and is called both by Load and by the destructor, so a World can be
 * loaded again in place. Between loads the class keeps the prop keyword list, the wind and
 * time-of-day state, and the program-wide current-world pointer.
 */
#include "world/World.h"

#include "app/framework/ArenaAlloc.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "engine/camera/Camera.h"
#include "engine/core/FormatText.h"
#include "engine/core/q3DError.h"
#include "engine/filesystem/PackFile.h"
#include "engine/material/Material.h"
#include "engine/material/q3DModelReader.h"
#include "engine/mesh/ModelMesh.h"
#include "engine/octree/OctreeMesh.h"
#include "engine/scene/TemporaryTree.h"
#include "platform/os/Path.h"
#include "renderer/Device.h"
#include "world/props/CollisionProps.h"
#include "world/props/PropClasses.h"
#include "world/environment/Sky.h"
#include "world/terrain/TerrainPatch.h"
#include "world/environment/WindEffect.h"

namespace {

// The world that Current returns: set by the constructor and by each Load, and cleared only by the
// destructor of that same world, so destroying an older world does not undo a newer one's
// registration.
World* currentWorld = nullptr;
// The detail objects' scatter table: a fixed multiplicative sequence, made by the compiler.
struct NoiseTable {
    // kNoiseSize factors, each in [0, 1): the largest remainder, 63999, times 0.000015625 is just
    // under 1.
    float values[World::kNoiseSize];
};

// The seed wraps modulo 2^32 at each multiplication, so every build gets the same table. First
// entry: 1048576 * 16807 wraps to 443547648, whose remainder by 64000 is 27648, giving 0.432.
constexpr NoiseTable MakeNoiseTable()
{
    NoiseTable table{};
    std::uint32_t seed = 1u << 20;
    for (float& entry : table.values) {
        seed *= 16807u;
        entry = float(seed % 64000u) * 0.000015625f;
    }
    return table;
}

// constexpr makes the compiler fill the table; GetNoiseTable hands out a pointer to this one
// static copy.
constexpr NoiseTable kNoiseTable = MakeNoiseTable();

// Packs three 0..1 channels into an ARGB word with alpha 255. Each channel is truncated, not
// rounded: 0.5 gives 127, 1.0 or more gives 255, and a negative or NaN value fails the > 0 test
// and gives 0.
std::uint32_t OpaqueColour(float r, float g, float b)
{
    // Clamped as a float: a huge value or one that is not a number has no int to become.
    const auto channel = [](float v) { return v > 0.0f ? std::uint32_t(std::min(v, 1.0f) * 255.0f) : 0u; };
    return 0xFF000000u | channel(r) << 16 | channel(g) << 8 | channel(b);
}

} // namespace

std::uint8_t LodSwitch = 1;
std::uint8_t LodForce = 0;

// Registers the prop keywords before anything is loaded. Collision keywords are registered after
// the world's own, and RegisterPropKeyword puts each new keyword first, so a collision keyword
// wins over a world keyword of the same name.
World::World()
{
    // Only the first visibleCount entries are ever read, each written first by its frame.
    visibleObjects = std::make_unique_for_overwrite<VisibleObject[]>(kMaxVisibleObjects);
    RegisterWorldPropKeywords(*this);
    RegisterCollisionPropKeywords(*this);
    currentWorld = this;
}

World::~World()
{
    Unload();
    // Another world's constructor or Load may have taken the pointer since; only a pointer that is
    // still this world is cleared.
    if (currentWorld == this)
        currentWorld = nullptr;
}

World* World::Current() { return currentWorld; }

namespace {
// One factory for the whole program, shared by every World, unlike the per-world keyword list.
PropFactory swayProxFactory = nullptr;
}

void World::SetSwayProxFactory(PropFactory factory) { swayProxFactory = factory; }
PropFactory World::GetSwayProxFactory() { return swayProxFactory; }

const float* World::GetNoiseTable() { return kNoiseTable.values; }

void World::RegisterPropKeyword(const char* name, PropFactory factory)
{
    // New keywords go to the front, so FindPropKeyword, which returns the first match, finds the
    // latest registration of a name. Names are cut to 255 characters, so a longer name asked for
    // later never matches.
    keywords.insert(keywords.begin(), {std::string(name).substr(0, 255), factory});
}

PropFactory World::FindPropKeyword(const char* name) const
{
    // Every prop line of every placed object asks: a keyword whose first letter differs is passed
    // over without the full comparison. The program keeps the C locale, in which the comparison
    // folds the ASCII capitals only.
    const auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    // An empty name folds to '\0' and reaches the full comparison only against an empty keyword;
    // the search is linear in the number of keywords.
    const char first = fold(name[0]);
    for (const auto& [keyword, factory] : keywords)
        if (fold(keyword[0]) == first && strcasecmp(keyword.c_str(), name) == 0)
            return factory;
    return nullptr;
}

void World::Report(int percent, const char* text)
{
    // Progress is optional: with no callback set, Report does nothing.
    if (progress)
        progress(percent, text);
}

// Example: base "maps/coast" and name "\tiles/0.tga" give "maps/coast/tiles/0.tga". With no map
// loaded, or with a base of "", "." or "./", the name comes back with only its leading separators
// removed.
std::string World::InBase(const char* path) const
{
    // The working folder never changes while loading: names are joined to the base folder, which
    // a name's leading separator only separates from (it never makes the name absolute).
    while (*path == '/' || *path == '\\')
        ++path;
    const char* base = map ? map->baseDirectory : ".";
    if (!base[0] || std::strcmp(base, ".") == 0 || std::strcmp(base, "./") == 0)
        return path;
    std::string joined = base;
    if (joined.back() != '/' && joined.back() != '\\')
        joined += '/';
    return joined + path;
}

// Each new wind starts a fresh blend from the current wind to targetWind and restarts the sway.
// For strength 10: factor min(2.0, 1.2) = 1.2, sway amplitude max(0.4, 0.2) = 0.4, damping 1 -
// 0.23 = 0.77. At strength 1 the factor is 0.2 and the amplitude floor of 0.2 applies.
void World::SetWind(const Vector3& direction, float strength)
{
    // The running level sets the weather's wind every frame: the same wind again must not restart
    // the blend and the sway, or the wind would never arrive and the sway never move.
    if (windSet && direction.x == lastWindDirection.x && direction.y == lastWindDirection.y &&
        direction.z == lastWindDirection.z && strength == lastWindStrength)
        return;
    windSet = true;
    lastWindDirection = direction;
    lastWindStrength = strength;
    oldWind = wind;
    const float factor = std::min(strength * 0.2f, 1.2f);
    targetWind = direction * factor;
    windTimer = 0.0f;
    swayAmplitude = std::max(0.004f * strength * strength, 0.2f);
    swayTimer = 0.0f;
    // Damping falls as strength rises and is held in (0, 1]. Strength 50 gives -0.15, which is
    // replaced by 0.1; a negative strength would push it above 1, so it is held at 1.
    damping = 1.0f - 0.023f * strength;
    if (damping <= 0.0f)
        damping = 0.1f;
    else if (damping > 1.0f)
        damping = 1.0f;
}

// newMap and newDevice are used without checks. heightMap, tileMap and waterMap may point straight
// into the map's data blocks, so the map has to outlive the world's use of it.
void World::Load(MapDescription* newMap, Device* newDevice, Camera* newCamera)
{
    // The load asks for many optional files (texture scripts, compressed images) beside files
    // that exist; each miss would look for the same absent archives again.
    const PackFileMissingArchiveScope rememberMissingArchives;
    // Unload first, so a reload starts from nothing; Unload also nulls map, which is set again
    // just below.
    Unload();
    currentWorld = this;
    map = newMap;
    device = newDevice;
    camera = newCamera;
    cellSize = map->cellSize;
    heightScale = map->heightScale;
    densityCounter = 0;
    drawDistDensityCounter = 0;
    swayWatch = SwayWatch{};
    device->RegisterEffect(WindEffectFactory, "wind");
    // Clearing windSet forces SetWind to take the starting wind even if it equals the last one.
    // Copying targetWind into wind then starts the level with that wind already arrived rather
    // than blending in.
    windSet = false;
    // The starting direction is along x: cos(kPi / 2) differs from zero only by a rounding
    // residue.
    SetWind(Vector3(1.0f, 0.0f, std::cos(kPi / 2.0f)), 1.0f);
    wind = targetWind;
    // Shadows are used only with at least 8 stencil bits, and shader water only with pixel shader
    // version 1.1 or later.
    shadows = device->GetStencilBits() >= 8;
    shaderWater = device->GetPixelShaderVersion() >= 1.1f;

    width = map->width;
    height = map->height;

    // The sun.
    device->CreateLight(&sun);
    if (!sun)
        throw q3DError("Could not create sun: %s", device->GetLastError());
    if (sun->GetLastError() && sun->GetLastError()[0])
        throw q3DError("Could not create sun: %s", sun->GetLastError());
    sun->type = LightDirectional;
    // The sun's first colour comes from lighting set 0; SetTimeOfDay(0) sets the same values again
    // once the sky exists.
    sun->color = OpaqueColour(map->lighting[LightSunRed][0], map->lighting[LightSunGreen][0],
                              map->lighting[LightSunBlue][0]);
    {
        Matrix3 a, b;
        a.FromEulerAngles(0.0f, -kPi / 4.0f, 0.0f);
        b.FromEulerAngles(0.80994f, 0.0f, 0.0f);
        const Matrix3 product = a * b;
        // The sun's direction is the third row of the combined rotation.
        sun->direction[0] = product(2, 0);
        sun->direction[1] = product(2, 1);
        sun->direction[2] = product(2, 2);
    }
    sun->Enable(true);
    sun->Set();

    // The grids come first because they set width and height, which the patches need. Tiles come
    // before the detail definition, which sizes its table by the tile count.
    LoadImageMaps();
    LoadTiles();
    LoadWaterDefinition();

    Report(14, "Creating patches");
    // One patch per 16 x 16 cell block, numbered row by row. A 512 x 512 map gives 32 x 32 = 1024
    // patches, and the patch at column 3, row 2 gets index 67 and starts at cell (48, 32).
    patchColumns = width / 16;
    patchRows = height / 16;
    patches.clear();
    for (int row = 0; row < patchRows; ++row)
        for (int column = 0; column < patchColumns; ++column) {
            patches.push_back(std::make_unique<qTerrainPatch>());
            patches.back()->Create(this, column * 16, row * 16, row * patchColumns + column);
        }
    // The occlusion rows are stored per patch, so reading them must follow patch creation.
    LoadOcclusion();

    Report(15, "Loading Objects");
    // The extra 1000 slots are for objects imported after load. ImportObject refuses to grow past
    // libraryCapacity, so the reserved vector is never reallocated and the pointers
    // GetLibraryObject returns stay valid.
    libraryCapacity = std::size_t(map->GetLibraryCount()) + 1000;
    libraryObjects.reserve(libraryCapacity);
    groupVisible.assign(MapDescription::kMaxGroups, 1);
    // Progress runs from 15 to 60 over the library and on to 89 over placement; with 3 library
    // entries it reports 30, 45 and 60.
    float percent = 15.0f;
    for (int i = 0; i < map->GetLibraryCount(); ++i) {
        ImportObject(map->GetLibraryEntry(i), true);
        percent += 45.0f / float(map->GetLibraryCount());
        Report(int(percent), "Loading Objects");
    }
    if (diagnostics)
        device->Log("Done loading objects");

    // Must follow the library import, because it picks each tile's detail objects from
    // libraryObjects.
    LoadDetailDefinition();
    // Scratch for the frame's detail objects, every byte written before it is drawn.
    detailVertices = std::make_unique_for_overwrite<std::uint8_t[]>(std::size_t(kDetailVertices) * 32);
    detailIndices = std::make_unique_for_overwrite<std::uint16_t[]>(std::size_t(kDetailIndices));

    drawNode = new WorldDrawNode();
    Report(int(percent), "Placing Objects");
    // Placing may remove records of refused objects, so walk a copy of the list.
    std::vector<MapObjectRecord*> records;
    for (MapObjectRecord* record = map->firstRecord; record; record = record->next)
        records.push_back(record);
    for (MapObjectRecord* record : records) {
        PlaceObject(record);
        percent += 29.0f / float(records.size());
        Report(int(percent), "Placing Objects");
    }

    Report(90, "Initializing Sky");
    sky = std::make_unique<Sky>();
    sky->Load(device, map);
    SetTimeOfDay(0);

    LoadLightmaps();
    SetUpWater();

    visiblePatches.clear();
    // The waves move characters and objects in the water even when it cannot be drawn.
    CreateWaves();
    FillBumpMap();
    visibleCount = 0;
    waterTime = 0.0f;
    // The lights are limited to one fewer than the device's active lights, and never to a negative
    // count.
    lightLimit = std::max(device->GetMaxActiveLights() - 1, 0);
    activeLights.reserve(lights.size() + 1000);
}

void World::LoadImageMaps()
{
    // LoadHeightMap sets width and height, and the colour and water loaders check their own sizes
    // against them.
    LoadHeightMap();
    LoadColorMap();
    LoadWaterMap();
    // The three maps describe one grid; a block of another size would be read past its end.
    if (!noHeightImage && !map->heightData.empty() && map->heightData.size() != std::size_t(width) * height * 3)
        throw q3DError("Height map holds %zu bytes, a %d x %d map needs %zu", map->heightData.size(), width, height,
                       std::size_t(width) * height * 3);
    // This check applies only when tileMap points into the map's block: an image loaded by
    // LoadColorMap has already been compared with width and height.
    if (tileMap == map->colorData.data() && map->colorData.size() != std::size_t(width) * height)
        throw q3DError("Color map holds %zu cells, a %d x %d map needs %zu", map->colorData.size(), width, height,
                       std::size_t(width) * height);
    // The minimum is one 16 x 16 patch; a smaller map would have no patches.
    if (width < 16 || height < 16)
        throw q3DError("The map is %d x %d cells; it needs at least 16 x 16", width, height);
}

void World::LoadHeightMap()
{
    Report(10, "Loading Height Map");
    noHeightImage = false;
    // With no height image the ground is a flat 512 x 512 grid with 128 in every byte and one
    // spare row and column. LoadColorMap may later resize it to the colour map's size.
    if (strcasecmp(map->heightMapName, "none") == 0) {
        width = height = 512;
        ownHeightMap.assign(std::size_t(513) * 513 * 3, 128);
        heightMap = ownHeightMap.data();
        noHeightImage = true;
    } else if (!map->heightData.empty()) {
        // The map's own block is used in place, not copied; LoadImageMaps checks that it holds 3
        // bytes a cell, 786432 bytes for 512 x 512.
        heightMap = map->heightData.data();
    } else {
        D3DBitmap* image = nullptr;
        device->CreateBitmap(&image);
        const std::string full = InBase(map->heightMapName);
        if (!image || image->Load(full.c_str(), 0, BitmapSurface | BitmapPrivate | BitmapAnySize) < 0) {
            std::string error = image ? image->GetLastError() : "no bitmap";
            if (image)
                image->Destroy();
            throw q3DError("Height map: %s", error.c_str());
        }
        const int w = image->GetWidth(), h = image->GetHeight();
        // Sizes that are not multiples of 4 are refused, as are images that are not 3 bytes a
        // pixel.
        if (w % 4 != 0 || h % 4 != 0) {
            image->Destroy();
            throw q3DError("Height map width and height must be multiple of 4");
        }
        if (image->GetBytesPerPixel() != 3) {
            image->Destroy();
            throw q3DError("Height map must be a 24 bit file");
        }
        width = w;
        height = h;
        // The copy is packed with stride w * 3, while the buffer is sized for (w + 1) x (h + 1),
        // so the bytes after the last copied row stay 0.
        ownHeightMap.assign(std::size_t(w + 1) * (h + 1) * 3, 0);
        // Rows are copied one at a time because the image pitch may exceed w * 3; if Lock gives no
        // pointer, every height stays 0.
        const auto* bits = static_cast<const std::uint8_t*>(image->Lock(false));
        const int pitch = image->GetPitch();
        if (bits)
            for (int y = 0; y < h; ++y)
                std::memcpy(&ownHeightMap[std::size_t(y) * w * 3], bits + std::size_t(y) * pitch, std::size_t(w) * 3);
        image->Unlock();
        image->Destroy();
        heightMap = ownHeightMap.data();
    }
}

void World::LoadColorMap()
{
    Report(10, "Loading Color Map");
    // A map without a height image still lays its own tiles and water, from its blocks or its
    // images: the flat ground is only the heights.
    if (!map->colorData.empty()) {
        tileMap = map->colorData.data();
    } else {
        const std::string full = InBase(map->colorMapName);
        D3DBitmap* image = nullptr;
        device->CreateBitmap(&image);
        if (!image || image->Load(full.c_str(), 0, BitmapSurface | BitmapPrivate | BitmapAnySize) < 0) {
            std::string error = image ? image->GetLastError() : "no bitmap";
            if (image)
                image->Destroy();
            throw q3DError("Error loading %s: %s", full.c_str(), error.c_str());
        }
        const int w = image->GetWidth(), h = image->GetHeight();
        if (w % 4 != 0 || h % 4 != 0) {
            image->Destroy();
            throw q3DError("Color map size must be divisible by 4");
        }
        if (image->GetBytesPerPixel() != 2) {
            image->Destroy();
            throw q3DError("Color map must be a 16 bit file");
        }
        if (noHeightImage && (w != width || h != height)) {
            // The flat ground takes the colour map's size.
            width = w;
            height = h;
            ownHeightMap.assign(std::size_t(w + 1) * (h + 1) * 3, 128);
            heightMap = ownHeightMap.data();
        }
        // With a height image the two sizes must match exactly, since both grids are indexed by
        // the same cell.
        if (w != width || h != height) {
            image->Destroy();
            throw q3DError("Color map is %d x %d but the height map is %d x %d", w, h, width, height);
        }
        ownTileMap.assign(std::size_t(w) * h, 0);
        const auto* bits = static_cast<const std::uint8_t*>(image->Lock(false));
        const int pitch = image->GetPitch();
        if (bits)
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const std::uint8_t* p = bits + std::size_t(y) * pitch + std::size_t(x) * 2;
                    // Each cell is a little-endian 16-bit value: the bytes 0x34, 0x12 give 0x1234.
                    ownTileMap[std::size_t(y) * w + x] = std::uint16_t(p[0] | p[1] << 8);
                }
        image->Unlock();
        image->Destroy();
        tileMap = ownTileMap.data();
    }
}

void World::LoadWaterMap()
{
    Report(10, "Loading Water Map");
    // The grouping is (width / 16) * height / 16, which for 512 x 512 is 32 * 512 / 16 = 1024, one
    // sample a patch.
    const std::size_t waterSamples = std::size_t(width / 16) * height / 16;
    if (!map->waterData.empty()) {
        // A data block may be longer than needed but not shorter.
        if (map->waterData.size() < waterSamples)
            throw q3DError("Water map holds %zu samples, the map needs %zu", map->waterData.size(), waterSamples);
        waterMap = map->waterData.data();
    } else if (strcasecmp(map->waterPath, "none") == 0) {
        // No water: every sample is 0, with one spare entry.
        ownWaterMap.assign(waterSamples + 1, 0);
        waterMap = ownWaterMap.data();
    } else {
        const std::string full = InBase(map->waterPath);
        D3DBitmap* image = nullptr;
        device->CreateBitmap(&image);
        if (!image || image->Load(full.c_str(), 0, BitmapSurface | BitmapPrivate | BitmapAnySize) < 0) {
            if (image)
                image->Destroy();
            throw q3DError("Error loading %s", full.c_str());
        }
        const int w = image->GetWidth(), h = image->GetHeight();
        // The image has one pixel per 4 x 4 cells, so a 512 x 512 map needs a 128 x 128 water
        // image.
        if (w != width / 4 || h != height / 4) {
            image->Destroy();
            throw q3DError("Water map must be 1/4 the size of the height map");
        }
        if (image->GetBytesPerPixel() != 2) {
            image->Destroy();
            throw q3DError("Water height map must be a 16 bit file");
        }
        // One sample a 16 x 16 cell block, laid out as the map's own block that the lookups read.
        const int columns = width / 16, rows = height / 16;
        ownWaterMap.assign(std::size_t(columns + 1) * (rows + 1), 0);
        const auto* bits = static_cast<const std::uint8_t*>(image->Lock(false));
        const int pitch = image->GetPitch();
        if (bits)
            for (int r = 0; r < rows; ++r)
                for (int c = 0; c < columns; ++c) {
                    // Every fourth pixel in each direction is read, one per 16 x 16 block: block
                    // column 2, row 1 reads pixel (8, 4), again as little-endian.
                    const std::uint8_t* p = bits + std::size_t(r * 4) * pitch + std::size_t(c * 4) * 2;
                    ownWaterMap[std::size_t(r) * columns + c] = std::uint16_t(p[0] | p[1] << 8);
                }
        image->Unlock();
        image->Destroy();
        waterMap = ownWaterMap.data();
    }
}

void World::LoadTiles()
{
    Report(10, "Loading Terrain Tiles");
    tiles.clear();
    float percent = 10.0f;
    // Tiles are numbered from 0, and loading stops at the first number with neither a .tga nor a
    // .dds, so a gap hides every later tile. The .tga is taken when both exist.
    for (int i = 0; i < kMaxTiles; ++i) {
        char tga[600], dds[600];
        FormatText(tga, "%s%d.tga", map->tileDirectory, i);
        FormatText(dds, "%s%d.dds", map->tileDirectory, i);
        std::string path = InBase(tga);
        if (!PackFileCanOpen(path.c_str())) {
            path = InBase(dds);
            if (!PackFileCanOpen(path.c_str()))
                break;
        }
        D3DBitmap* bitmap = nullptr;
        device->CreateBitmap(&bitmap);
        // Made in the 16-bit format chosen below from the start: no 24-bit chain to convert.
        if (!bitmap || bitmap->Load(path.c_str(), 0, BitmapSixteenBit) < 0) {
            std::string error = bitmap ? bitmap->GetLastError() : "no bitmap";
            if (bitmap)
                bitmap->Destroy();
            throw q3DError("Error loading tile %s: %s", path.c_str(), error.c_str());
        }
        auto* material = new Material();
        FormatText(material->name, "tile%d", i);
        material->texture[0] = bitmap;
        material->lightingMode = 0;
        const int format = bitmap->GetFormat();
        // Formats with alpha are drawn alpha-blended and two-sided, with 32-bit alpha reduced to 4
        // bits a channel. DXT1 stays as it is, and every other format becomes R5G6B5.
        if (format == FormatA4R4G4B4 || format == FormatA1R5G5B5 || format == FormatA8R8G8B8 || format == FormatDXT3) {
            material->srcBlend = BlendSrcAlpha;
            material->destBlend = BlendInvSrcAlpha;
            material->cullFlags |= Material::kTwoSided;
            if (format == FormatA8R8G8B8)
                bitmap->Reformat(FormatA4R4G4B4);
        } else if (format != FormatDXT1) {
            bitmap->Reformat(FormatR5G6B5);
        }
        // Each tile also keeps a copy of its material set to blend mode 13, stored beside it in
        // the tiles list.
        auto* fade = new Material();
        fade->Copy(*material);
        fade->SetBlendMode(13);
        tiles.push_back({material, fade});
        // Progress climbs 1/64 a tile and is capped at 14, the value Load reports next.
        percent = std::min(percent + 1.0f / 64.0f, 14.0f);
        Report(int(percent), "Loading Terrain Tiles");
    }
    if (tiles.empty())
        throw q3DError("No terrain textures loaded, check tile directory in .map file");
    // The default tile, named "outside", is made once per load. Unload destroys it and resets
    // defaultTile, so the next load makes it again.
    if (!defaultTile.material) {
        defaultTile.material = new Material();
        FormatText(defaultTile.material->name, "%s", "outside");
        defaultTile.fadeMaterial = new Material();
        defaultTile.fadeMaterial->SetBlendMode(13);
    }
}

void World::LoadWaterDefinition()
{
    // These defaults stand when the definition file is missing or ends early.
    waveHeightScale = 8.0f;
    waveAmplitude = 256.0f;
    waveChoppiness = 0.015f;
    waveDamping = 0.00005f;
    const float colour1[3] = {67.5f, 127.5f, 139.5f}, colour2[3] = {36.0f, 76.5f, 93.0f};
    for (int i = 0; i < 3; ++i) {
        waterColour1[i] = colour1[i] / 255.0f;
        waterColour2[i] = colour2[i] / 255.0f;
    }
    waterShaderA = 4.0f;
    waterShaderB = 10.0f;
    // The definition file is the water path with ".def" appended, even when the water path is
    // "none".
    const std::string path = InBase((std::string(map->waterPath) + ".def").c_str());
    PackFileHandle file(PackFileOpen(path.c_str(), "rt"));
    if (!file)
        return;
    // Entries 4 to 9 are the two water colours, given in 0..255 and stored in 0..1, so 127.5
    // becomes 0.5.
    float* targets[12] = {&waveHeightScale, &waveAmplitude, &waveChoppiness, &waveDamping,
                          &waterColour1[0], &waterColour1[1], &waterColour1[2], &waterColour2[0],
                          &waterColour2[1], &waterColour2[2], &waterShaderA, &waterShaderB};
    char line[257];
    int value = 0;
    // Up to 12 numbers, one per line, fill the targets in order. A line starting with '/' is a
    // comment and takes no slot; any other line takes one, and a line that is not a number reads
    // as 0.
    while (value < 12 && PackFileGets(line, sizeof(line), file.get())) {
        if (line[0] == '/')
            continue;
        float number = std::strtof(line, nullptr);
        if (!std::isfinite(number))
            number = 0.0f;
        *targets[value] = value >= 4 && value < 10 ? number / 255.0f : number;
        ++value;
    }
}

void World::LoadOcclusion()
{
    // The file is named after the map file, without its folder or extension, with ".ocl" added,
    // and is looked for in the base folder.
    const platform::os::PathParts parts = platform::os::SplitPath(map->mapPath);
    const std::string path = InBase((parts.fname + ".ocl").c_str());
    PackFileHandle file(PackFileOpen(path.c_str(), "rb"));
    if (!file)
        return;
    // For each patch in index order, the file holds one byte per patch; a 32 x 32 patch map reads
    // 1024 rows of 1024 bytes.
    const std::size_t count = std::size_t(patchColumns) * patchRows;
    std::vector<std::uint8_t> row(count);
    for (auto& patch : patches) {
        // A list cut short leaves the rest of the patches seeing everything.
        if (PackFileRead(row.data(), 1, count, file.get()) != count) {
            device->Log("%s ends early; the remaining patches see every patch", path.c_str());
            return;
        }
        patch->visibility = row;
    }
}

void World::LoadDetailDefinition()
{
    // Detail objects stay off unless the whole definition is read: every early return leaves
    // detailOn false and every tile's density at its default.
    detailOn = false;
    detailTable.assign(tiles.size(), DetailRecord());
    detailMaterial = nullptr;
    char name[600];
    FormatText(name, "%sDetailObj.def", map->tileDirectory);
    const std::string path = InBase(name);
    PackFileHandle file(PackFileOpen(path.c_str(), "rt"));
    if (!file)
        return;
    // The file is a range line followed by blocks of four lines: first tile, last tile, "density
    // [minScale [maxScale]]" and a group name. A block cut short ends the reading. A block with a
    // bad tile range, density or group is logged and skipped whole.
    char line[1025];
    const auto next = [&]() -> bool {
        if (!PackFileGets(line, sizeof(line), file.get()))
            return false;
        line[std::strcspn(line, "\r\n")] = '\0';
        return true;
    };
    if (!next())
        return;
    // A range that is missing, zero, negative or not finite keeps the previous detailRange.
    const float range = std::strtof(line, nullptr);
    if (std::isfinite(range) && range > 0.0f)
        detailRange = range;
    const int tileCount = int(tiles.size());
    for (;;) {
        char start[1025], end[1025], density[1025], group[1025];
        if (!next())
            break;
        std::strcpy(start, line);
        if (!next())
            break;
        std::strcpy(end, line);
        if (!next())
            break;
        std::strcpy(density, line);
        if (!next())
            break;
        std::strcpy(group, line);
        // atoi reads a non-number as 0, which names tile 0. A first tile above the last gives an
        // empty range and changes nothing.
        const int first = std::atoi(start), last = std::atoi(end);
        if (first < 0 || first >= tileCount) {
            device->Log("DetailObj.def: Tile start less than zero or higher than max tiles");
            continue;
        }
        if (last < 0 || last >= tileCount) {
            device->Log("DetailObj.def: Tile end less than zero or higher than max tiles");
            continue;
        }
        float values[3] = {0.0f, 0.9f, 1.1f};
        int read = std::sscanf(density, "%f %f %f", &values[0], &values[1], &values[2]);
        // The density must be a positive finite number; the negated comparison also rejects NaN.
        if (read < 1 || !(values[0] > 0.0f) || !std::isfinite(values[0])) {
            device->Log("DetailObj.def: Can't have density of zero");
            continue;
        }
        // Trim the blanks a hand-written group line may carry.
        char* groupName = group;
        while (*groupName == ' ' || *groupName == '\t')
            ++groupName;
        for (std::size_t n = std::strlen(groupName); n > 0 && (groupName[n - 1] == ' ' || groupName[n - 1] == '\t');)
            groupName[--n] = '\0';
        int groupIndex = -1;
        for (int g = 0; g < map->groupCount; ++g)
            if (strcasecmp(map->groupNames[g], groupName) == 0) {
                groupIndex = g;
                break;
            }
        if (groupIndex < 0) {
            device->Log("DetailObj.def: Can't find library %s", groupName);
            continue;
        }
        // A later block overwrites an earlier one for the tiles they share.
        for (int tile = first; tile <= last; ++tile) {
            DetailRecord& record = detailTable[std::size_t(tile)];
            record.group = groupIndex;
            record.density = values[0];
            record.minScale = read >= 2 ? values[1] : 0.9f;
            record.maxScale = read >= 3 ? values[2] : 1.1f;
        }
    }
    // Each tile with a density takes up to 8 library objects of its group that have a mesh, stored
    // as library indices in library order.
    for (DetailRecord& record : detailTable) {
        record.count = 0;
        if (record.density <= 0.0f)
            continue;
        for (int i = 0; i < int(libraryObjects.size()) && record.count < 8; ++i) {
            LibraryObject& object = libraryObjects[std::size_t(i)];
            if (object.entry->groupIndex != record.group || !object.mesh)
                continue;
            record.objects[record.count++] = i;
            // The first usable mesh's first prim supplies the single material all detail objects
            // share, with its lighting turned off.
            if (!detailMaterial && object.mesh->GetPrimCount() > 0 && object.mesh->prims[0]->material) {
                detailMaterial = object.mesh->prims[0]->material;
                detailMaterial->lightingMode = 0;
            }
        }
    }
    detailOn = detailAllowed;
}

int World::ImportObject(LibraryEntry* entry, bool keepDirectory)
{
    // The capacity test comes first, so a refused import changes nothing.
    if (libraryObjects.size() >= libraryCapacity)
        throw q3DError("Can't import any more objects this session");
    LibraryObject object;
    object.entry = entry;
    // A model path already imported, compared without case, reuses that mesh. The new entry is
    // marked shared, so Unload deletes each mesh once and FindLibraryModel returns only the owner.
    for (const LibraryObject& earlier : libraryObjects)
        if (strcasecmp(earlier.entry->modelPath, entry->modelPath) == 0) {
            object.mesh = earlier.mesh;
            object.shared = true;
            libraryObjects.push_back(object);
            return int(libraryObjects.size()) - 1;
        }
    // Normals are computed unless the entry carries the exact word AMBONLY.
    object.mesh = LoadModelMesh(entry->modelPath, !MapObjectHasExactWord(entry, "AMBONLY"));
    (void)keepDirectory; // the working folder is never changed
    libraryObjects.push_back(object);
    return int(libraryObjects.size()) - 1;
}

qMesh* World::LoadModelMesh(const char* modelPath, bool normals)
{
    // An object folder of "." means that models and textures sit in the base folder itself.
    const std::string directory = std::strcmp(map->objectDirectory, ".") == 0 ? "" : map->objectDirectory;
    // The object folder is where a model's textures are looked for. A model path names its file
    // from the base folder (an old map's paths are resolved against the map's folder when read);
    // a path that names no file there is taken as relative to the object folder.
    std::string path = InBase(modelPath);
    const char* dot = std::strrchr(modelPath, '.');
    if (dot && strcasecmp(dot, ".q3d") == 0) {
        // The file is read once, where it is found: its bytes serve the reader directly.
        PackFileSetArchiveExtension(".qa");
        std::vector<std::uint8_t> bytes;
        bool found = PackFileReadAll(path.c_str(), bytes);
        if (!found && !directory.empty())
            if (std::string inFolder = InBase((directory + modelPath).c_str());
                PackFileReadAll(inFolder.c_str(), bytes)) {
                path = std::move(inFolder);
                found = true;
            }
        if (!found)
            throw q3DError("Can't find file %s", path.c_str());
        if (diagnostics)
            device->Log("Loading %s...", path.c_str());
        TemporaryTree tree;
        q3DModelReader reader;
        const std::string textures = InBase(directory.c_str());
        reader.ReadMemory(device, bytes.data(), bytes.size(), path.c_str(), &tree.root, textures.c_str());
        // Every object of the file goes into one model: their prims move into one mesh.
        qMesh raw(device, 0);
        // Children are walked from last to first, so the last object's prims come first in the
        // mesh. Clearing each part's list leaves the prims listed only in raw.
        for (int i = tree.root.GetChildCount() - 1; i >= 0; --i)
            if (qMesh* part = static_cast<MeshNode*>(tree.root.GetChild(i))->GetMesh()) {
                raw.prims.insert(raw.prims.end(), part->prims.begin(), part->prims.end());
                part->prims.clear();
            }
        // Model coordinates are scaled by 0.1, so a vertex at x = 250 ends up at 25.
        raw.Scale(0.1f);
        auto* mesh = new ModelMesh(raw);
        if (normals)
            mesh->ComputeNormals();
        mesh->ComputeBounds();
        return mesh;
    }
    if (!directory.empty() && !PackFileCanOpen(path.c_str()))
        if (std::string inFolder = InBase((directory + modelPath).c_str()); PackFileCanOpen(inFolder.c_str()))
            path = std::move(inFolder);
    if (diagnostics)
        device->Log("Loading %s...", path.c_str());
    if (dot && strcasecmp(dot, ".oct") == 0) {
        auto* mesh = new OctreeMesh(device, path.c_str(), InBase(directory.c_str()).c_str());
        mesh->ComputeBounds();
        // The octree culls the level's drawing and speeds its picks and collisions.
        mesh->BuildOctree();
        return mesh;
    }
    // A path with no extension, or with any extension other than .q3d and .oct, is refused after
    // its path has been resolved.
    throw q3DError("Unrecognized file type: %s", modelPath);
}

// Only an owning entry is returned, and only if its mesh was loaded with normals. A model first
// imported as AMBONLY is never returned, even when later entries for it ask for normals.
qMesh* World::FindLibraryModel(const char* modelPath) const
{
    for (const LibraryObject& object : libraryObjects)
        if (object.mesh && !object.shared && strcasecmp(object.entry->modelPath, modelPath) == 0 &&
            !MapObjectHasExactWord(object.entry, "AMBONLY"))
            return object.mesh;
    return nullptr;
}

// Any index outside the list gives null.
LibraryObject* World::GetLibraryObject(int index)
{
    return index >= 0 && index < int(libraryObjects.size()) ? &libraryObjects[std::size_t(index)] : nullptr;
}

MapObject* World::PlaceObject(MapObjectRecord* record)
{
    // The position must fall in the half-open square the map covers around the origin: 512 cells
    // of size 2 accept x from -512 up to but not including 512. A NaN coordinate fails the tests,
    // and the object is dropped without a log.
    const float halfWidth = float(width) * cellSize / 2.0f, halfHeight = float(height) * cellSize / 2.0f;
    if (!(record->position.x >= -halfWidth && record->position.x < halfWidth) ||
        !(record->position.z >= -halfHeight && record->position.z < halfHeight))
        return nullptr;
    if (!GetLibraryObject(record->libraryIndex)) {
        device->Log("Object at %.2f, %.2f names library entry %d of %d; not placed", record->position.x,
                    record->position.z, record->libraryIndex, int(libraryObjects.size()));
        return nullptr;
    }
    // The object comes from the pool. discard undoes a partial placement: it takes the object out
    // of any patch InsertObject reached, then returns it to the pool.
    MapObject* object = objectPool.Allocate();
    const auto discard = [this, object] {
        for (auto& patch : patches)
            patch->RemoveObj(object);
        object->Clear();
        objectPool.Free(object);
    };
    bool placed = false;
    try {
        placed = object->Attach(record, this) && InsertObject(object);
    } catch (...) {
        // A prop line that throws (a missing model or image) must not leave the props parsed
        // before it registered anywhere: they would outlive the world.
        discard();
        throw;
    }
    if (!placed) {
        discard();
        return nullptr;
    }
    // Placed objects go to the head of the doubly linked objects list, which Unload walks to free
    // them.
    object->next = objects;
    object->previous = nullptr;
    if (objects)
        objects->previous = object;
    objects = object;
    return object;
}

// The record is added to the map first because placement reads it. If placement refuses the
// object, the record is removed, so the map keeps no object the world lacks.
MapObject* World::AddObject(int libraryIndex, const Vector3& position, const Matrix3& rotation, float scale)
{
    Quaternion q;
    q.FromMatrix3(rotation);
    MapObjectRecord* record =
        map->AddObjectRecord(libraryIndex, position.x, position.y, position.z, q.x, q.y, q.z, q.w, scale);
    MapObject* object = PlaceObject(record);
    if (!object)
        map->RemoveObjectRecord(record);
    return object;
}

// Works on an empty or partly loaded world, since each release is guarded by a null or empty test;
// Load calls it first and the destructor calls it last.
void World::Unload()
{
    for (auto& light : lights)
        light.light->Enable(false);
    // Objects are cleared one by one before the pool frees all its blocks and before the arena is
    // emptied at the end.
    while (objects) {
        MapObject* object = objects;
        objects = object->next;
        object->Clear();
        objectPool.Free(object);
    }
    objectPool.FreeAll();
    updateList.clear();
    visibleCount = 0;
    visiblePatches.clear();
    ReleaseWater();
    waveField.reset();
    if (sky) {
        sky->Release();
        sky.reset();
    }
    for (auto& lightmap : patchLightmaps)
        if (lightmap.texture)
            lightmap.texture->Destroy();
    patchLightmaps.clear();
    terrainLight.clear();
    if (lightFile) {
        PackFileClose(lightFile);
        lightFile = nullptr;
    }
    if (shadowLoader) {
        shadowLoader->Destroy();
        shadowLoader = nullptr;
    }
    if (drawNode) {
        drawNode->Detach();
        delete drawNode;
        drawNode = nullptr;
    }
    // A shared entry points at another entry's mesh, so only owners delete.
    for (LibraryObject& object : libraryObjects)
        if (!object.shared)
            delete object.mesh;
    libraryObjects.clear();
    detailTable.clear();
    detailVertices.reset();
    detailIndices.reset();
    for (TerrainTile& tile : tiles) {
        DestroyMeshMaterial(tile.material);
        DestroyMeshMaterial(tile.fadeMaterial);
    }
    tiles.clear();
    DestroyMeshMaterial(defaultTile.material);
    DestroyMeshMaterial(defaultTile.fadeMaterial);
    defaultTile = TerrainTile();
    patches.clear();
    ownHeightMap.clear();
    ownTileMap.clear();
    ownWaterMap.clear();
    // The pointers into the map's blocks or the world's own buffers are nulled along with the
    // buffers.
    heightMap = nullptr;
    tileMap = nullptr;
    waterMap = nullptr;
    if (sun) {
        sun->Enable(false);
        sun->Destroy();
        sun = nullptr;
    }
    lights.clear();
    activeLights.clear();
    // shaderWater returns to true until the next Load checks the device again. map is nulled, so
    // InBase falls back to the current folder.
    shaderWater = true;
    map = nullptr;
    // The objects' props ran their destructors with the objects; their memory goes back at once.
    ArenaFreeAll();
}

// Sets are the columns of the map's lighting table; an out-of-range set, or no map, leaves
// everything unchanged.
void World::SetTimeOfDay(int set)
{
    if (!map || set < 0 || set >= MapDescription::kSets)
        return;
    timeOfDay = set;
    const auto& t = map->lighting;
    device->SetAmbient(OpaqueColour(t[LightAmbientRed][set], t[LightAmbientGreen][set], t[LightAmbientBlue][set]));
    if (sun) {
        sun->color = OpaqueColour(t[LightSunRed][set], t[LightSunGreen][set], t[LightSunBlue][set]);
        sun->Set();
    }
    const std::uint32_t fogColour = OpaqueColour(t[LightFogRed][set], t[LightFogGreen][set], t[LightFogBlue][set]);
    // A fog start of 1 or more lies at or past the fog end of 1, so fog is turned off. Otherwise
    // fog is turned on unless fogOff is set, and it starts at the given fraction.
    if (t[LightFogStart][set] >= 1.0f) {
        device->SetFogEnable(false);
    } else {
        if (!fogOff)
            device->SetFogEnable(true);
        if (camera) {
            camera->SetFogStart(t[LightFogStart][set]);
            camera->SetFogEnd(1.0f);
        }
    }
    if (camera)
        camera->SetFogColor(fogColour);
    device->SetFogColor(fogColour);
    // The clear colour follows the fog colour, so the empty background matches the fog.
    device->SetClearColor(fogColour);
    if (sky) {
        // White clouds would glow in a night sky: they darken as the sky does.
        const std::uint32_t grey = std::uint32_t(CloudDimming() * 255.0f + 0.5f);
        // The dimming is rounded to the nearest step: a dimming of 0.5 gives 128, a grey of
        // 0x808080.
        sky->SetCloudLight(grey << 16 | grey << 8 | grey);
        sky->SetTimeOfDay(set, t[LightSkyValue][set]);
    }
}
