#pragma once

#include <cstdint>
#include <memory>

#include "engine/core/Vector.h"

class Device;
struct Material;

// One quad of the tyre tracks, from the contact edge of one sub-step to the next.
struct TireTrackSegment {
    Vector3 corners[4];
    bool visible = false;
};

// The tyre tracks a vehicle's sliding wheels leave on the ground: a fixed ring of quads, the
// newest overwriting the oldest, drawn in one batch with the tracks' own material. Laying a
// segment rewrites four corners and never allocates.
class TireTracks {
public:
    static constexpr int kSegments = 500;
    static constexpr const char* kTexture = "GameData/fx/tiretrack.tga";
    // A laid segment's vertex colour, and the material's colour.
    static constexpr std::uint32_t kVertexColour = 0xb2ffffffu;
    static constexpr std::uint32_t kColour = 0x33ffffffu;

    // Makes the material and loads its texture; throws q3DError naming the texture.
    void CreateMaterial(Device* device);
    // Hides every segment and drops the material (the vehicle unloads).
    void Release();
    // Hides every segment and starts the ring at its first.
    void Clear();
    // A new drive lays from the ring's first segment on; the laid ones stay until overwritten.
    void Restart() { next = 0; }
    // Lays the next segment from one contact edge (its point and half its width along the axle)
    // to the next, and moves on round the ring.
    void Lay(const Vector3& fromPoint, const Vector3& fromSide, const Vector3& toPoint, const Vector3& toSide);
    // How many segments show (at most kSegments).
    int Visible() const;
    // Every visible segment, with an identity world transform; nothing without the material.
    void Draw(Device* device) const;

    const TireTrackSegment& operator[](int index) const { return segments[index]; }
    // The segment laid next; setting it (0..kSegments-1) moves the ring's place.
    int Next() const { return next; }
    void SetNext(int index) { next = index >= 0 && index < kSegments ? index : 0; }

private:
    struct MaterialDeleter {
        void operator()(Material* material) const;
    };
    TireTrackSegment segments[kSegments];
    std::unique_ptr<Material, MaterialDeleter> material;
    int next = 0;
};
