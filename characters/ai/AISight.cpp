// The sight and hearing test of one source, and the sight line's per-triangle filter that lets
// see-through foliage add opacity instead of blocking.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "app/framework/Application.h"
#include "characters/ai/AI.h"
#include "characters/ai/AILevelView.h"
#include "characters/ai/AIMissionServices.h"
#include "characters/objects/CarriedItem.h"
#include "characters/level/LevelScene.h"
#include "characters/level/RunningLevel.h"
#include "characters/level/WeaponQueries.h"
#include "engine/core/HitResult.h"
#include "engine/core/LittleEndianReader.h"
#include "engine/core/RenderTypes.h"
#include "engine/material/Material.h"
#include "engine/material/VertexLayout.h"
#include "renderer/Device.h"

namespace {

// The length of the running test's sight line and the opacity it has crossed so far; the test
// is not reentrant (main thread, one test at a time).
float sightPickRange = 0.0f;
// Reset to 0 at the start of each AI::Sense. countPolySightCB raises it for every translucent
// triangle the sight line crosses, up to 1.
float foliageOpacity = 0.0f;

// The radius of the vertical cylinder each smoke cloud is tested as; height plays no part.
constexpr float kSmokeRadius = 15.0f;
// The skill index that both skill reads in AI::Sense hand to GetSkill.
constexpr int kInfiltration = 8;


// DXT3 stores 4-bit explicit alpha for the 16 texels of a block, two to a byte in its first 8
// bytes, low nibble first. Multiplying by 17 maps 0..15 onto 0..255 (15 x 17 = 255).
int Dxt3Alpha(const std::uint8_t* block, int x, int y)
{
    const int texel = (x & 3) + (y & 3) * 4;
    const std::uint8_t pair = block[texel / 2];
    return ((texel & 1) ? (pair >> 4) : (pair & 0x0F)) * 17;
}

// DXT5 stores two reference alphas, then a 3-bit code per texel packed into the next 6 bytes (48
// bits). With a0 > a1, codes 2..7 blend six steps between the two; otherwise codes 2..5 blend four
// steps, and codes 6 and 7 mean 0 and 255. E.g. a0 200, a1 60 and code 2 give (6 x 200 + 60) / 7 =
// 180.
int Dxt5Alpha(const std::uint8_t* block, int x, int y)
{
    const int a0 = block[0];
    const int a1 = block[1];
    std::uint64_t bits = 0;
    for (int i = 0; i < 6; ++i)
        bits |= std::uint64_t(block[2 + i]) << (8 * i);
    const int texel = (x & 3) + (y & 3) * 4;
    const int code = int((bits >> (3 * texel)) & 7);
    if (code == 0)
        return a0;
    if (code == 1)
        return a1;
    if (a0 > a1)
        return ((8 - code) * a0 + (code - 1) * a1) / 7;
    if (code == 6)
        return 0;
    if (code == 7)
        return 255;
    return ((6 - code) * a0 + (code - 1) * a1) / 5;
}

// The alpha (0..255) of one texel of a locked texture, 0 outside it or for a format without alpha.
int TexelAlpha(const std::uint8_t* data, int format, int width, int height, int pitch, int bytesPerPixel, int x,
               int y)
{
    if (x < 0 || y < 0 || x >= width || y >= height)
        return 0;
    // Compressed formats are addressed in 4 x 4 blocks of 16 bytes. Rows of blocks are counted
    // from the width, not the pitch, and a texture narrower than 4 still has one block per row.
    if (format == FormatDXT3 || format == FormatDXT5) {
        const int blocksPerRow = std::max(1, (width + 3) / 4);
        const std::uint8_t* block = data + (std::size_t(y / 4) * std::size_t(blocksPerRow) + std::size_t(x / 4)) * 16;
        return format == FormatDXT3 ? Dxt3Alpha(block, x, y) : Dxt5Alpha(block, x, y);
    }
    if (bytesPerPixel <= 0 || bytesPerPixel > 4)
        return 0;
    // Copying into a zeroed 4-byte buffer lets a 2-byte pixel be read as a little-endian 32-bit
    // value whose upper bytes are 0.
    std::uint8_t bytes[4] = {0, 0, 0, 0};
    std::memcpy(bytes, data + std::size_t(y) * std::size_t(pitch) + std::size_t(x) * std::size_t(bytesPerPixel),
                std::size_t(bytesPerPixel));
    const std::uint32_t sample = LittleEndianReader(bytes, sizeof bytes).U32();
    switch (format) {
    case FormatA8R8G8B8:
        return int(sample >> 24);
    case FormatA1R5G5B5:
        // A set alpha bit counts as 128, not 255.
        return (sample & 0x8000) ? 128 : 0;
    case FormatA4R4G4B4:
        // The 4-bit alpha sits in the top nibble and is multiplied by 16, so 15 gives 240.
        return int((sample >> 12) & 0x0F) * 16;
    default:
        return 0;
    }
}

bool IsKnownFormat(int format)
{
    return format == FormatA8R8G8B8 || format == FormatA1R5G5B5 || format == FormatA4R4G4B4 || format == FormatDXT3 ||
           format == FormatDXT5;
}

// Mean alpha (0..255) of the 5 x 5 texels around (x, y).
int WindowAlpha(D3DBitmap* texture, int x, int y)
{
    const int format = texture->GetFormat();
    // An unknown format reads as fully transparent without locking the texture.
    if (!IsKnownFormat(format))
        return 0;
    const int width = texture->GetWidth();
    const int height = texture->GetHeight();
    const auto* data = static_cast<const std::uint8_t*>(texture->Lock(false));
    if (!data)
        return 0;
    const int pitch = texture->GetPitch();
    const int bytesPerPixel = texture->GetBytesPerPixel();
    int sum = 0;
    // Neighbours outside the texture add 0 but still count in the division by 25, so texels near
    // an edge read lower.
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx)
            sum += TexelAlpha(data, format, width, height, pitch, bytesPerPixel, x + dx, y + dy);
    // One lock serves all 25 samples and is released before the result is returned.
    texture->Unlock();
    return std::clamp(sum / 25, 0, 255);
}

float Wrap(float value)
{
    if (!std::isfinite(value))
        return 0.0f;
    value -= std::floor(value);
    return value;
}

} // namespace

// Tests the line against an infinite vertical cylinder around centre by solving a t² + b t + c = 0
// in x and z only. The entry root is written to distance in units of direction's length. The test
// succeeds only when that entry lies ahead of the origin, so an origin already inside the cylinder
// gives false.
bool RayCylinderIntersect(const Vector3& origin, const Vector3& direction, const Vector3& centre, float radius,
                          float* distance)
{
    const float ox = origin.x - centre.x;
    const float oz = origin.z - centre.z;
    const float a = direction.x * direction.x + direction.z * direction.z;
    // A vertical or zero direction never crosses the cylinder's side in the xz plane.
    if (a <= 0.0f)
        return false;
    const float b = 2.0f * (ox * direction.x + oz * direction.z);
    const float c = ox * ox + oz * oz - radius * radius;
    const float discriminant = b * b - 4.0f * a * c;
    if (discriminant < 0.0f)
        return false;
    // E.g. origin (0,0,0), direction (100,0,0), centre (50,0,0) and radius 15 give a 10000, b
    // -10000, c 2275 and discriminant 9000000, so the entry is (10000 - 3000) / 20000 = 0.35.
    const float entry = (-b - std::sqrt(discriminant)) / (2.0f * a);
    if (distance)
        *distance = entry;
    return entry > 0.0f;
}

// Called by the world pick for each triangle on the sight line. A true answer keeps the triangle
// as a hit. A false answer lets the line pass on, and for textured translucent triangles it first
// adds the texture's alpha around the hit point to foliageOpacity.
bool AI::countPolySightCB(D3DPrim* prim, HitResult& ray, int* index0, int* index1, int* index2)
{
    if (!prim)
        return false;
    // The hit point and origin arrive in the primitive's space, and the device's current world
    // transform brings them into world space for the range test. Without a device the matrix stays
    // as constructed.
    Matrix4 world;
    if (Application* application = Application::Instance()) {
        if (Device* device = application->GetDevice())
            device->GetWorldTransform(&world);
    }
    const Vector3 hitPoint = world.TransformPoint(ray.hitPoint);
    const Vector3 origin = world.TransformPoint(ray.origin);
    // Triangles at or beyond the sight line's length are ignored; a NaN distance also fails the
    // negated test.
    if (!(hitPoint.DistanceSquared(origin) < sightPickRange * sightPickRange))
        return false;
    const Material* material = prim->material;
    // No material, or an opaque ONE/ZERO blend, blocks the line outright.
    if (!material || (material->srcBlend == BlendOne && material->destBlend == BlendZero))
        return true;
    const int vertexCount = prim->GetVertexCount(true);
    // A triangle whose indices can't be checked against the vertex count lets the line pass
    // without adding opacity.
    if (vertexCount <= 0 || !index0 || !index1 || !index2)
        return false;
    const int i0 = *index0, i1 = *index1, i2 = *index2;
    if (i0 < 0 || i1 < 0 || i2 < 0 || i0 >= vertexCount || i1 >= vertexCount || i2 >= vertexCount)
        return false;
    VertexLayout layout;
    prim->GetVertexFormat(&layout);
    const int offset = layout.offsets[VertexLayout::TexCoord0];
    D3DBitmap* texture = material->texture[0];
    // The vertex needs two floats of first texture coordinates inside it, and the material needs a
    // texture to sample.
    if (offset < 0 || offset + 8 > layout.vertexSize || !texture)
        return false;
    const auto* vertices = static_cast<const std::uint8_t*>(prim->GetVertices(false, true));
    if (!vertices)
        return false;
    float t[3][2];
    const int indices[3] = {i0, i1, i2};
    for (int k = 0; k < 3; ++k)
        std::memcpy(t[k], vertices + std::size_t(indices[k]) * std::size_t(layout.vertexSize) + std::size_t(offset),
                    sizeof t[k]);
    // Barycentric interpolation of the three texture coordinates with the pick's u and v: vertex 0
    // sits at u = v = 0, vertex 1 at u = 1 and vertex 2 at v = 1.
    const float u = Wrap(t[0][0] + (t[1][0] - t[0][0]) * ray.u + (t[2][0] - t[0][0]) * ray.v);
    const float v = Wrap(t[0][1] + (t[1][1] - t[0][1]) * ray.u + (t[2][1] - t[0][1]) * ray.v);
    const int x = int(u * float(texture->GetWidth()));
    const int y = int(v * float(texture->GetHeight()));
    const int alpha = WindowAlpha(texture, x, y);
    // Each crossed triangle adds alpha / 256; two triangles at alpha 128 give 0.5 + 0.5 = 1, the
    // cap.
    foliageOpacity = std::min(foliageOpacity + float(alpha) / 256.0f, 1.0f);
    // The answer is false here, so foliage never stops the pick; only the summed opacity dims
    // sight.
    return false;
}

// Every index reads 0.5, so for an AI source the prone rule's reach is (1 - 0.5) x 100 + 15 = 65.
float AI::GetSkill(int index)
{
    (void)index;
    return 0.5f;
}

// 3 with a scoped weapon in hand; otherwise 0, which AISensor::Sense reads as no zoom.
float AI::ScopeZoom()
{
    CarriedItem* held = GetHeldItem();
    return held && held->category == CarriedItem::Weapon && WeaponHasScope(held) ? 3.0f : 0.0f;
}

// Builds the channel multipliers for one source from fog, cover, foliage, smoke, rain and alarm
// distance, then hands them to the sensor, which adds the stimuli to its accumulators.
// squaredDistance is compared with the sensor's ranges, and alarmDistance shapes hearing when
// there is an alarm target. When sightFactor is given, it receives the final sight multiplier.
void AI::Sense(GameObject* source, const StimulusSource& record, float squaredDistance, float alarmDistance,
               SenseResult& result, float* sightFactor)
{
    // This must be reset before PickLine, whose callback adds to it.
    foliageOpacity = 0.0f;
    ChannelMultipliers factors;
    Character* sourceCharacter =
        source && source->objectType == GameObject::CharacterType ? dynamic_cast<Character*>(source) : nullptr;

    // A source hidden by the developer switch gives nothing to any channel; the sensor still runs,
    // so what it held fades as it would with the source gone.
    const bool unseen = sourceCharacter && RunningLevel::Scene().IsUnseen(sourceCharacter);
    bool sightTested = false;
    // The range test uses the squared distance passed in; the cone, the fog and the pick use the
    // measured eye-to-source vector d.
    if (!unseen && squaredDistance < sensor.sightRange * sensor.sightRange && record.visibility > 0.0f) {
        const Vector3 d = record.position - sensor.eyePosition;
        const float length = d.Length();
        Vector3 n = d;
        n.Normalize();
        const Vector3 view(sensor.orientation(2, 0), sensor.orientation(2, 1), sensor.orientation(2, 2));
        bool visible = n.Dot(view) > sensor.viewConeCos;
        if (visible) {
            factors.sightFactor = FogSightFactor(length, RunningLevel::AI().CameraFar(), RunningLevel::AI().CameraFogStart());
            // A fog factor of 0.1 or less counts as out of sight.
            if (factors.sightFactor <= 0.1f) {
                factors.sightFactor = 0.0f;
                visible = false;
            }
        }
        float tile = 0.0f;
        // A prone source on a tile with a positive property is seen only within its reach, which
        // shrinks with more skill: skill 0 gives 115 and skill 1 gives 15.
        if (visible && sourceCharacter && sourceCharacter->posture == Prone &&
            RunningLevel::AI().TilePropertyValue(record.position, &tile) && tile > 0.0f) {
            const auto* sourceAI = dynamic_cast<AI*>(sourceCharacter);
            const float infiltration = sourceAI ? const_cast<AI*>(sourceAI)->GetSkill(kInfiltration) : 0.0f;
            const float reach = (1.0f - infiltration) * 100.0f + 15.0f;
            if (squaredDistance > reach * reach) {
                factors.sightFactor = 0.0f;
                visible = false;
            }
        }
        if (visible) {
            sightTested = true;
            HitResult ray;
            ray.Clear();
            ray.origin = sensor.eyePosition;
            ray.direction = d;
            sightPickRange = length;
            // The pick ignores the two characters' own vehicles and leaves translucent triangles
            // to the callback.
            const bool solid = RunningLevel::AI().PickLine(ray, length, &AI::countPolySightCB, this, sourceCharacter);
            // The samples smooth foliage over frames. A rise in opacity refills every sample at
            // once, while a fall enters as one sample, so cover takes hold at once and wears off
            // gradually.
            if (sightSamples.Mean() < foliageOpacity)
                sightSamples.Fill(foliageOpacity);
            else
                sightSamples.Push(foliageOpacity);
            // A solid hit short of the source blocks sight entirely.
            if (solid && ray.distance < length)
                factors.sightFactor = 0.0f;
            if (factors.sightFactor > 0.0f) {
                const float mean = sightSamples.Mean();
                factors.sightFactor *= 1.0f - mean;
                // Behind foliage, posture and skill lower sight further. E.g. factor 1, mean 0.2,
                // a posture value of 1 and skill 0.5 give 0.8 - 0.3 - 0.2 = 0.3.
                if (sourceCharacter && mean > 0.0f) {
                    const auto* sourceAI = dynamic_cast<AI*>(sourceCharacter);
                    const float infiltration = sourceAI ? const_cast<AI*>(sourceAI)->GetSkill(kInfiltration) : 0.0f;
                    factors.sightFactor -= float(sourceCharacter->posture) * 0.3f;
                    factors.sightFactor -= infiltration * 0.4f;
                }
                factors.sightFactor = std::max(factors.sightFactor, 0.0f);
                if (factors.sightFactor > 0.0f) {
                    for (const Vector3& cloud : RunningLevel::AI().SmokeClouds()) {
                        // Only a cloud between the two hides the source: d spans the line, so the
                        // entry lies within it at a parameter up to 1.
                        float entry = 0.0f;
                        // Each cloud crossed cuts sight a hundredfold, so two clouds leave
                        // 1/10000.
                        if (RayCylinderIntersect(sensor.eyePosition, d, cloud, kSmokeRadius, &entry) && entry <= 1.0f)
                            factors.sightFactor *= 0.01f;
                    }
                }
            }
        }
    }
    // When no pick ran this call, a 0 is pushed, so the foliage mean fades while the source is out
    // of sight.
    if (!sightTested)
        sightSamples.Push(0.0f);

    // This zeroes all three multipliers, even a sight factor set above.
    if (unseen) {
        factors.sightFactor = 0.0f;
        factors.soundFactor = 0.0f;
        factors.thirdFactor = 0.0f;
    } else if (squaredDistance < sensor.hearingRange * sensor.hearingRange && record.noise > 0.0f) {
        // A riding observer hears nothing.
        if (IsRiding()) {
            factors.soundFactor = 0.0f;
        } else {
            // Beyond 150 units (22500 squared), a character's sound is rescaled to its held item's
            // noise. E.g. item noise 2 and record noise 8 give 0.25, and the sensor's 0.25 x 8
            // brings the sound back to 2. With nothing held, the character is silent.
            if (sourceCharacter && squaredDistance > 22500.0f) {
                CarriedItem* held = sourceCharacter->GetHeldItem();
                factors.soundFactor = held ? float(held->noiseLevel) / record.noise : 0.0f;
                // Rain muffles what is heard of a soldier from afar: the noise of what he holds.
                if (factors.soundFactor > 0.0f && RunningLevel::AI().PrecipitationKind() == 1)
                    factors.soundFactor *= 0.8f;
            }
        }
        // With an alarm target, hearing is halved near the alarm and rises toward full with
        // distance: at 40 units the factor is 0.5 + 0.5 x 0.5 = 0.75.
        if (alarmTarget && factors.soundFactor > 0.0f)
            factors.soundFactor *= alarmDistance <= 20.0f ? 0.5f : 0.5f + 0.5f * (1.0f - 20.0f / alarmDistance);
    }

    // A distance of 0 makes the sensor measure from its own eye, and the scope zoom stretches the
    // sight falloff.
    sensor.Sense(record, &factors, result, ScopeZoom(), 0.0f);
    if (sightFactor)
        *sightFactor = factors.sightFactor;
}
