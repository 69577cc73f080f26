/*
 * Water for the World: a wave field built from the world's wave parameters is moved on with the
 * water time, and its results are used three ways. Its heights are sampled for GetWaveHeight, its
 * slopes are packed into bump map texels every frame, and heights, slopes and displacements shape
 * a 33 x 33 vertex grid for each visible patch. SetUpWater must have succeeded before RenderWater
 * draws water: with no material it returns false. Without CreateWaves, every reader sees flat
 * water.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "engine/camera/Camera.h"
#include "engine/core/FormatText.h"
#include "engine/material/Material.h"
#include "engine/material/VertexLayout.h"
#include "renderer/Device.h"
#include "world/terrain/TerrainPatch.h"
#include "world/World.h"

#include "world/terrain/WaveField.h"

namespace {

// Points per side of the wave field; Wrap and every field index here assume a 32 x 32 grid.
constexpr int kField = 32;

// The index list of the 33 x 33 water grid over one patch, made by the compiler.
struct WaterGridIndices {
    // 32 x 32 quads, two triangles each, six indices per quad.
    std::uint16_t values[32 * 32 * 6];
};

constexpr WaterGridIndices MakeWaterGridIndices()
{
    WaterGridIndices indices{};
    for (int r = 0; r < 32; ++r)
        for (int c = 0; c < 32; ++c) {
            // b is the quad's top-left vertex in rows 33 wide; for r = 1 and c = 2, b = 35, giving
            // triangles (35, 36, 68) and (36, 69, 68).
            const std::uint16_t b = std::uint16_t(r * 33 + c);
            std::uint16_t* out = &indices.values[(r * 32 + c) * 6];
            out[0] = b, out[1] = std::uint16_t(b + 1), out[2] = std::uint16_t(b + 33);
            out[3] = std::uint16_t(b + 1), out[4] = std::uint16_t(b + 34), out[5] = std::uint16_t(b + 33);
        }
    return indices;
}

// Built at compile time and shared by every patch; the largest index, 32 x 33 + 32 = 1088, fits 16
// bits.
constexpr WaterGridIndices kWaterGridIndices = MakeWaterGridIndices();

// Folds negative indices too: -1 gives 31, and 33 gives 1.
int Wrap(int i) { return ((i % kField) + kField) % kField; }

} // namespace

void World::CreateWaves()
{
    // Seed, wind angle, wind speed and exponent are the wave field's default ones; only amplitude,
    // choppiness and damping come from the world. Updating at time 0 fills heights, slopes and
    // displacements before any AdvanceWaves.
    waveField = std::make_unique<WaveField>(4357, 1.5707964f, 16.0f, waveAmplitude, 2.0f, waveChoppiness, waveDamping);
    waveField->Update(0.0f);
}

void World::AdvanceWaves()
{
    if (waveField)
        waveField->Update(waterTime);
}

float World::GetWaveHeight(const Vector3& point) const
{
    if (!waveField)
        return 0.0f;
    // Field points lie half a cell apart from the map's top-left corner; the field repeats.
    // Reduced to one period first, so that a point however far off the map (or a cell size of
    // 0) gives a field point rather than an int out of range.
    const auto fieldPoint = [](float g) {
        // fmod keeps the sign, so -0.5 stays -0.5, giving x0 = -1 and fx = 0.5; Wrap then reads
        // columns 31 and 0. A cell size of 0 gives an infinite or NaN quotient, and NaN here
        // becomes 0.
        const float reduced = std::fmod(g, float(kField));
        return std::isfinite(reduced) ? reduced : 0.0f;
    };
    // Half cells from the left edge: with width 64 and cellSize 2, x = -64 gives 0 and x = -63
    // gives 1. gz counts down from the top edge.
    const float gx = fieldPoint((point.x + float(width) * cellSize / 2.0f) / (cellSize / 2.0f));
    const float gz = fieldPoint((float(height) * cellSize / 2.0f - point.z) / (cellSize / 2.0f));
    const int x0 = int(std::floor(gx)), z0 = int(std::floor(gz));
    const float fx = gx - float(x0), fz = gz - float(z0);
    const WaveField::Complex* h = waveField->Heights();
    const auto at = [h](int x, int z) { return h[Wrap(z) * kField + Wrap(x)].re; };
    // Bilinear blend of the four surrounding field points; x0 + 1 = 32 wraps to column 0.
    const float value = at(x0, z0) * (1 - fx) * (1 - fz) + at(x0 + 1, z0) * fx * (1 - fz) +
                        at(x0, z0 + 1) * (1 - fx) * fz + at(x0 + 1, z0 + 1) * fx * fz;
    // Same sign and scale as the vertical offset FillWaterGrid gives its vertices.
    return -value * waveHeightScale;
}

void World::SetUpWater()
{
    // Frees any earlier material and bitmaps first, so a second call does not overwrite live
    // pointers.
    ReleaseWater();
    waterMaterial = new Material();
    std::strcpy(waterMaterial->name, "water");
    waterMaterial->cullFlags = Material::kTwoSided;
    waterMaterial->SetBlendMode(13);
    for (int& op : waterMaterial->colorOp)
        op = TexOpModulate;
    waterMaterial->lightingMode = 0;
    // Logs, then frees everything made so far; the null material then makes RenderWater return
    // false.
    const auto fail = [this](const char* error) {
        device->Log("Error setting up water: %s", error);
        ReleaseWater();
    };
    // True only if the bitmap exists and Create returns non-negative. At 32 x 32, level 0 has one
    // texel per field point.
    const auto create = [this](int slot, const char* name, int format, std::uint32_t flags) {
        device->CreateBitmap(&waterBitmaps[slot]);
        return waterBitmaps[slot] && waterBitmaps[slot]->Create(name, 32, 32, format, flags) >= 0;
    };
    // Falls back to the device's error when not even the bitmap object was made.
    const auto errorOf = [this](int slot) {
        return std::string(waterBitmaps[slot] ? waterBitmaps[slot]->GetLastError() : device->GetLastError());
    };
    // Shader water is dropped in favour of the dot-product path when the signed format is
    // unsupported.
    shaderWater = shaderWater && device->IsTextureFormatSupported(FormatQ8W8V8U8, false);
    // The map's water path names both the cube map file and the two shader effects.
    const std::string path = InBase(map->waterPath);
    if (shaderWater) {
        // Signed ripple normals for the map's water shaders, which reflect the sky's cube map.
        if (!create(0, "WaterBumpMap", FormatQ8W8V8U8, BitmapPrivate))
            return fail(errorOf(0).c_str());
        const std::string cube = path + "-cubemap.dds";
        device->CreateBitmap(&waterBitmaps[2]);
        if (!waterBitmaps[2] || waterBitmaps[2]->Load(cube.c_str(), 0, 0) < 0) {
            char error[2048];
            FormatText(error, "Can't load water cubemap %s: %s", cube.c_str(), errorOf(2).c_str());
            return fail(error);
        }
        waterBitmaps[0]->AddEffect(("vertexshader " + path).c_str());
        waterBitmaps[0]->AddEffect(("pixelshader " + path).c_str());
        waterMaterial->texture[0] = waterBitmaps[0];
        waterMaterial->texture[1] = waterBitmaps[2];
    } else {
        // The dot-product path: the bump map lit by the sun in stage 0, the water colour in stage 1.
        if (!create(0, "WaterBumpMap", FormatA8R8G8B8, BitmapPrivate))
            return fail(errorOf(0).c_str());
        if (!create(1, "WaterColor", FormatX8R8G8B8, BitmapOneLevel | BitmapPrivate))
            return fail(errorOf(1).c_str());
        // The colour map is one flat colour; if the lock fails it is left unfilled and no error is
        // raised.
        std::int32_t pitch = 0;
        if (auto* bits = static_cast<std::uint8_t*>(waterBitmaps[1]->LockLevel(0, &pitch, true))) {
            // Components in 0..1 become bytes: (0.2, 0.4, 0.6) gives 51, 102, 153, so 0xFF336699.
            const std::uint32_t colour = 0xFF000000u | std::uint32_t(waterColour1[0] * 255.0f) << 16 |
                                         std::uint32_t(waterColour1[1] * 255.0f) << 8 |
                                         std::uint32_t(waterColour1[2] * 255.0f);
            for (int y = 0; y < 32; ++y)
                for (int x = 0; x < 32; ++x)
                    std::memcpy(bits + std::size_t(y) * pitch + std::size_t(x) * 4, &colour, 4);
            waterBitmaps[1]->UnlockLevel();
        }
        waterBitmaps[0]->AddEffect("dot3bump");
        waterMaterial->texture[0] = waterBitmaps[0];
        waterMaterial->texture[1] = waterBitmaps[1];
        // Stage 1 reads the first uv pair, the repeated one.
        waterMaterial->texCoordIndex[1] = 0;
    }
}

void World::ReleaseWater()
{
    if (waterMaterial) {
        // The material's texture pointers are cleared before it is deleted; the bitmaps themselves
        // are destroyed through waterBitmaps below.
        for (D3DBitmap*& texture : waterMaterial->texture)
            texture = nullptr;
        delete waterMaterial;
        waterMaterial = nullptr;
    }
    for (D3DBitmap*& bitmap : waterBitmaps)
        if (bitmap) {
            bitmap->Destroy();
            bitmap = nullptr;
        }
}

void World::FillBumpMap()
{
    if (!waveField || !waterBitmaps[0])
        return;
    const WaveField::Complex* slopes = waveField->Slopes();
    // At least one level, even if the bitmap reports none.
    const int levels = std::max(waterBitmaps[0]->GetLevelCount(), 1);
    for (int level = 0; level < levels; ++level) {
        // Level L reads every 2^L-th field point, without averaging: level 1 is 16 texels wide and
        // reads points 0, 2, ... 30.
        const int step = 1 << level, size = std::max(kField >> level, 1);
        std::int32_t pitch = 0;
        auto* bits = static_cast<std::uint8_t*>(waterBitmaps[0]->LockLevel(level, &pitch, true));
        // A level that cannot be locked is skipped; the others are still filled.
        if (!bits)
            continue;
        for (int z = 0; z < size; ++z)
            for (int x = 0; x < size; ++x) {
                const WaveField::Complex& slope = slopes[Wrap(z * step) * kField + Wrap(x * step)];
                std::uint32_t texel = 0;
                if (shaderWater) {
                    // Signed bytes x, y, z from the low byte up.
                    Vector3 n(slope.re, 64.0f, slope.im);
                    // A flat slope gives (0, 1, 0): y becomes 127 (127.5 truncated), x and z 0, so
                    // texel 0x00007F00.
                    n.Normalize();
                    const auto term = [](float v) { return std::uint32_t(std::int32_t(v * 127.5f)) & 0xFFu; };
                    texel = term(n.x) | term(n.y) << 8 | term(n.z) << 16;
                } else {
                    // The y of -32 points the normal down; each component is biased to 0..255. A
                    // flat slope gives x = z = 128 and y = 1, so texel 0x01800180.
                    Vector3 n(slope.re, -32.0f, slope.im);
                    n.Normalize();
                    const auto term = [](float v) { return std::uint32_t(std::int32_t(v * 127.0f + 128.0f)); };
                    texel = 0x01000000u + (term(n.x) << 16) + (term(n.y) << 8) + term(n.z);
                }
                std::memcpy(bits + std::size_t(z) * pitch + std::size_t(x) * 4, &texel, 4);
            }
        waterBitmaps[0]->UnlockLevel();
    }
}

void World::FillWaterGrid(const qTerrainPatch& patch, std::uint8_t* vertices) const
{
    const float s = cellSize;
    // One water level per patch, sampled at the patch's index (its first column and row over 16).
    const float level = float(GetWaterSample(patch.firstColumn / 16, patch.firstRow / 16)) * heightScale;
    for (int r = 0; r <= 32; ++r)
        for (int c = 0; c <= 32; ++c) {
            // 44 bytes per vertex: position, normal, colour and two uv pairs, written in that
            // order below.
            std::uint8_t* v = &vertices[(r * 33 + c) * 44];
            // Half-cell steps across the 16 cells: c = 0 lies 8 cells left of the centre and c =
            // 32 lies 8 right. Row 0 has the largest z.
            Vector3 position(float(c) * s / 2.0f + (patch.centre.x - 8.0f * s), level,
                             float(32 - r) * s / 2.0f + (patch.centre.z - 8.0f * s));
            Vector3 normal(0.0f, 1.0f, 0.0f);
            if (waveField) {
                // Row and column 32 reuse field point 0, so a patch's far edge matches the next
                // patch's near edge.
                const int e = (r % kField) * kField + (c % kField);
                const float q = waveField->Choppiness();
                position.x += q * waveField->Displacements()[e].re * s * 16.0f;
                position.z += q * waveField->Displacements()[e].im * s * 16.0f;
                position.y -= waveField->Heights()[e].re * waveHeightScale;
                normal = Vector3(waveField->Slopes()[e].re, 64.0f, waveField->Slopes()[e].im);
                normal.Normalize();
            }
            // White, with an alpha byte of 0.
            const std::uint32_t colour = 0x00FFFFFFu;
            // The first pair repeats waterTextureRepeat times over the patch; the second spans it
            // once.
            const float uv[4] = {float(c) * waterTextureRepeat / 32.0f, float(r) * waterTextureRepeat / 32.0f,
                                 float(c) / 32.0f, float(r) / 32.0f};
            std::memcpy(v, &position, 12);
            std::memcpy(v + 12, &normal, 12);
            std::memcpy(v + 24, &colour, 4);
            std::memcpy(v + 28, uv, 16);
        }
}

bool World::RenderWater()
{
    // The detail primitives are drawn here whether or not any water is.
    if (detailOn && detailVertexCount > 0 && detailMaterial) {
        const Matrix4 identity;
        device->SetWorldTransform(&identity);
        VertexLayout layout;
        layout.InitColoredTextured2();
        device->DrawUserPrimitives(PrimTriangleList, detailVertices.get(), detailVertexCount, &layout,
                                   detailIndices.get(), detailIndexCount, detailMaterial);
    }
    if (!waterMaterial || !waterOn || !waterVisibleThisFrame)
        return false;
    FillBumpMap();
    if (shaderWater)
        SetWaterShaderConstants();
    else if (sun)
        for (int i = 0; i < 3; ++i)
            device->SetEffectParam("dot3bump", i, sun->direction[i]);
    // Saved so the shader path can restore them after the loop.
    const int fogMode = device->GetFogMode(), filter = device->GetFilter();
    if (shaderWater) {
        // The vertex shader gives the fog factor itself.
        device->SetFogMode(0);
        device->SetFilter(2, 2);
    }
    bool drawn = false;
    VertexLayout layout;
    layout.InitLitTextured();
    // One grid buffer serves every patch: each patch refills it and draws it before the next
    // overwrites it.
    waterGridVertices.resize(33 * 33 * 44);
    for (qTerrainPatch* patch : visiblePatches) {
        if (!patch->drawn || !patch->waterVisible)
            continue;
        FillWaterGrid(*patch, waterGridVertices.data());
        const Matrix4 identity;
        device->SetWorldTransform(&identity);
        // Sorting, blending and fog are changed only around this draw and restored right after it.
        device->SetSortQueueEnabled(false);
        if (waterBlending)
            device->SetAlphaBlend(false);
        const bool fog = device->GetFogEnable();
        device->SetFogEnable(!fogOff);
        device->DrawUserPrimitives(PrimTriangleList, waterGridVertices.data(), 33 * 33, &layout,
                                   kWaterGridIndices.values, 32 * 32 * 6, waterMaterial);
        device->SetFogEnable(fog);
        if (waterBlending)
            device->SetAlphaBlend(true);
        device->SetSortQueueEnabled(true);
        drawn = true;
    }
    if (shaderWater) {
        device->SetFogMode(fogMode);
        device->SetFilter(filter, 2);
    }
    return drawn;
}

void World::SetWaterShaderConstants()
{
    // The first value of each block counts the values after it.
    float vertex[41] = {56.0f};
    Matrix4 view, projection;
    device->GetViewTransform(&view);
    device->GetProjectionTransform(&projection);
    const Matrix4 viewProjection = view * projection;
    // Each run of four values is one column of view x projection: vertex[2] holds element (1, 0).
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row)
            vertex[1 + column * 4 + row] = viewProjection(row, column);
    const Vector3 eye = camera ? camera->world.GetTranslation() : Vector3();
    vertex[17] = eye.x, vertex[18] = eye.y, vertex[19] = eye.z;
    // Slots not set stay 0 from the initializer.
    vertex[22] = 0.5f, vertex[23] = 1.0f, vertex[24] = 2.0f;
    vertex[25] = vertex[26] = waterShaderB;
    vertex[29] = 8.0f;
    vertex[33] = waterShaderA;
    vertex[34] = 0.25f;
    if (camera) {
        const float far = camera->GetFar(), fogEnd = far * camera->GetFogEnd(), fogStart = far * camera->GetFogStart();
        vertex[37] = fogEnd;
        // Reciprocal of the fog range, or 0 when the range is empty or inverted. With far 1000,
        // start 0.5 and end 0.9: 1 / (900 - 500) = 0.0025.
        vertex[38] = fogEnd > fogStart ? 1.0f / (fogEnd - fogStart) : 0.0f;
    }
    for (int i = 0; i < 41; ++i)
        device->SetEffectParam("vertexshader", i, vertex[i]);
    // The water colours darken with the time of day as the ground does; the dimming itself goes
    // in the first colour's fourth value, for shaders that darken the sky's reflection with it
    // (the map's cube map holds a day sky).
    const float dim = WaterDimming();
    // Count, first colour dimmed, the dimming, second colour dimmed, then 0.
    const float pixel[9] = {8.0f, waterColour1[0] * dim, waterColour1[1] * dim, waterColour1[2] * dim, dim,
                            waterColour2[0] * dim, waterColour2[1] * dim, waterColour2[2] * dim, 0.0f};
    for (int i = 0; i < 9; ++i)
        device->SetEffectParam("pixelshader", i, pixel[i]);
}
