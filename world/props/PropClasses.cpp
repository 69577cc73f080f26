/*
 * Holds the props a map object takes from its property lines, each made by a factory of its own
 * and registered under a keyword. Parse reads the line and returns flags for the hooks the prop
 * wants: PreDraw and PostDraw around the object's draw, Update, UpdateNearCamera, or one-shot,
 * reject and marker results. Several props change state that other objects share, such as the
 * library entry's mesh, its user-data slots, the world's draw adjustment, density counter and sway
 * watch. Each prop that changes shared state in PreDraw puts it back in PostDraw or Detach.
 * FindUserDataSlot lets the objects of one library entry share one record.
 */
#include "world/props/PropClasses.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "engine/camera/Camera.h"
#include "engine/core/LocalRandom.h"
#include "engine/core/q3DError.h"
#include "engine/material/Material.h"
#include "engine/mesh/MeshVertices.h"
#include "engine/mesh/qMesh.h"
#include "renderer/Device.h"
#include "world/map/MapDescription.h"
#include "world/imposters/ImposterProp.h"
#include "world/props/PropArena.h"
#include "world/props/PropLine.h"
#include "world/shadows/ShadowProp.h"
#include "world/World.h"

namespace {


// strtok over a private copy of a property line.
class Tokens {
public:
    // Copies at most 255 characters, so a longer line loses its tail. The first token is read at
    // once so that Take can hand it out.
    explicit Tokens(const char* line)
    {
        std::strncpy(buffer, line ? line : "", sizeof(buffer) - 1);
        buffer[sizeof(buffer) - 1] = '\0';
        next = strtok_r(buffer, " \n", &state);
    }
    // Returns the pending token and moves to the next one. Once the line is used up, every call
    // returns null.
    const char* Take()
    {
        const char* token = next;
        if (next)
            next = strtok_r(nullptr, " \n", &state);
        return token;
    }

private:
    // strtok_r writes terminators into this copy, so the caller's line is left as it was.
    char buffer[256];
    char* state = nullptr;
    char* next = nullptr;
};

// Null when the object has no library entry. Callers then skip the mesh work.
qMesh* MeshOf(MapObject* object)
{
    LibraryObject* library = object->GetLibraryEntry();
    return library ? library->mesh : nullptr;
}

// A number of the line that was not finite or too large is logged once, with the line.
void LogProblem(const PropLine& words, const char* line)
{
    World* world = World::Current();
    if (words.Problem() && world && world->device)
        world->device->Log("\"%s\": %s", line, words.Problem());
}

// Makes a unit vector along axis index 0, 1 or 2 and rotates about it by the angle. A negative
// axis returns the matrix as constructed, whatever the angle.
Matrix3 AxisRotation(int axis, float angle)
{
    Matrix3 m;
    if (axis < 0)
        return m;
    Vector3 unit;
    unit[axis] = 1.0f;
    m.FromAxisAngle(angle, unit);
    return m;
}

// Null without a current world or camera. Every distance-based prop below does nothing in that
// case.
Camera* WorldCamera()
{
    World* world = World::Current();
    return world ? world->camera : nullptr;
}

// Turns off lighting on the mesh's materials and then lights the vertices with the device's
// ambient colour. Both steps are cached, so a frame where neither the mesh nor the ambient has
// changed does no work.
class AmbOnlyProp : public Prop {
public:
    std::uint32_t Parse(MapObject*, const char*) override { return PropPreDraw; }
    void PreDraw(MapObject* object, float) override
    {
        qMesh* mesh = MeshOf(object);
        World* world = World::Current();
        if (!mesh || !world)
            return;
        // The material pass runs again whenever the entry's mesh pointer differs from the cached
        // one, as after another prop swaps it.
        if (mesh != cachedMesh) {
            for (Material* material : mesh->GetMaterials())
                material->lightingMode = 0;
            cachedMesh = mesh;
        }
        std::uint32_t ambient = 0;
        world->device->GetAmbient(&ambient);
        if (ambient != cachedAmbient) {
            mesh->SetVertexColor(ambient);
            cachedAmbient = ambient;
        }
    }
    std::uint32_t GetFlags() override { return PropPreDraw; }
    qMesh* cachedMesh = nullptr;
    std::uint32_t cachedAmbient = 0;
};

// Thins out objects by a world-wide count of density lines. Level 0 drops every second one, level
// 1 every fourth, and any other level keeps them all. For example, at level 1 the first three
// counted objects are kept and the fourth is rejected.
class DensityProp : public Prop {
public:
    std::uint32_t Parse(MapObject*, const char*) override
    {
        // Without a world every object is kept, as at the full density level.
        World* world = World::Current();
        if (!world)
            return PropOneShot;
        // The counter is shared by all objects of the world, so which objects drop depends on the
        // order in which they are parsed.
        const int n = ++world->densityCounter;
        const int level = world->objectDensityLevel;
        if (level == 0 && n % 2 == 0)
            return PropReject;
        if (level == 1 && n % 4 == 0)
            return PropReject;
        return PropOneShot;
    }
    std::uint32_t GetFlags() override { return PropReject; }
};

// Rejects the object when the world's density level is below the level on the line. For example, a
// world at level 1 drops a "detail 2" object and keeps a "detail 1" one.
class DetailProp : public Prop {
public:
    std::uint32_t Parse(MapObject*, const char* line) override
    {
        PropLine words(line);
        int level = 0;
        const bool read = ReadDetailLine(words, level);
        LogProblem(words, line);
        World* world = World::Current();
        if (!read || !world)
            return PropOneShot;
        return world->objectDensityLevel < level ? PropReject : PropOneShot;
    }
    std::uint32_t GetFlags() override { return PropReject; }
};

// Scales the object by s = factor + (1 - d/far)(1 - factor), clamped into 0.01 to 1. For example,
// factor 0.5, far 1000 and d 500 give 0.5 + 0.5 × 0.5 = 0.75. At the far plane s equals the
// factor.
class DistScaleProp : public Prop {
public:
    std::uint32_t Parse(MapObject*, const char* line) override
    {
        PropLine words(line);
        // A missing or bad number leaves factor 0, so the object shrinks linearly towards nothing
        // at the far plane.
        if (!words.Number(1, factor))
            factor = 0.0f;
        LogProblem(words, line);
        return PropPreDraw;
    }
    void PreDraw(MapObject* object, float) override
    {
        World* world = World::Current();
        Camera* camera = WorldCamera();
        if (!world || !camera)
            return;
        const float far = camera->GetFar();
        const float d = camera->world.GetTranslation().Distance(object->GetPosition());
        float s = factor + (1.0f - d / far) * (1.0f - factor);
        if (s <= 0.0f)
            s = 0.01f;
        else if (s > 1.0f)
            s = 1.0f;
        // Multiplies into the world's draw scale instead of setting it, so this scale combines
        // with what other props have applied.
        world->drawAdjustment.scale *= s;
        // A MoveProp on the same object is slowed by the same factor. Its speed is read only once,
        // while rememberedSpeed is still negative, so repeated frames don't compound the slowing.
        // At or beyond the far plane the full speed returns, and while the world is frozen the
        // speed is left alone.
        if (auto* move = static_cast<MoveProp*>(object->FindProp(MovePropFactory)); move && !world->frozen) {
            if (rememberedSpeed < 0.0f)
                rememberedSpeed = move->speed;
            move->speed = d < far ? s * rememberedSpeed : rememberedSpeed;
        }
        lastScale = s;
    }
    std::uint32_t GetFlags() override { return PropPreDraw; }
    // A rememberedSpeed of -1 means the move speed has not been read yet.
    float factor = 0.0f, rememberedSpeed = -1.0f, lastScale = 1.0f;
};

// Hides the object once, at parse time. It has no per-frame hook.
class InvisibleProp : public Prop {
public:
    std::uint32_t Parse(MapObject* object, const char*) override
    {
        object->hidden = true;
        return PropOneShot;
    }
    std::uint32_t GetFlags() override { return PropOneShot; }
};

// Swaps the library entry's mesh for the mesh of another entry, found by name, while the camera is
// within a distance band. The mesh belongs to the shared entry, so PostDraw and Detach must
// restore it, or every other object of that entry would draw with the low mesh.
class LodProp : public Prop {
public:
    std::uint32_t Parse(MapObject* object, const char* line) override
    {
        PropLine words(line);
        LodLine read;
        const bool taken = ReadLodLine(words, read);
        LogProblem(words, line);
        World* world = World::Current();
        if (!taken || !world)
            return PropOneShot;
        const char* name = read.name;
        LibraryObject* own = object->GetLibraryEntry();
        // Names are compared without regard to case, and the first matching entry wins. An entry
        // with no match leaves the prop one-shot.
        for (int i = 0; i < world->GetLibraryObjectCount(); ++i) {
            LibraryObject* candidate = world->GetLibraryObject(i);
            if (strcasecmp(candidate->entry->objectName, name) != 0)
                continue;
            // An entry that names itself would swap its mesh for itself for ever.
            if (candidate == own || (own && candidate->mesh == own->mesh)) {
                world->device->Log("LOD of %s names its own entry; ignored", name);
                return PropOneShot;
            }
            // ownMesh is captured here, and every restore writes back this value rather than
            // whatever the entry holds later.
            lowMesh = candidate->mesh;
            ownMesh = own ? own->mesh : nullptr;
            nearSquared = read.nearSquared;
            farSquared = read.farSquared;
            return PropPreDraw | PropPostDraw;
        }
        return PropOneShot;
    }
    void PreDraw(MapObject* object, float) override
    {
        World* world = World::Current();
        Camera* camera = WorldCamera();
        if (!world || !camera)
            return;
        qMesh* mesh = ownMesh;
        // With both switches set, the low mesh is used at any distance. With only LodSwitch set,
        // the band decides. With LodSwitch clear, the object's own mesh is kept.
        if (LodSwitch && LodForce) {
            mesh = lowMesh;
        } else if (LodSwitch) {
            // Squared distances avoid a square root, and both bounds are exclusive. For example,
            // nearSquared 100 and farSquared 2500 with the camera 20 units away (400) select the
            // low mesh.
            const float d2 = camera->world.GetTranslation().DistanceSquared(object->GetPosition());
            if (nearSquared < d2 && d2 < farSquared)
                mesh = lowMesh;
        }
        if (LibraryObject* library = object->GetLibraryEntry())
            library->mesh = mesh;
    }
    void PostDraw(MapObject* object, float) override
    {
        if (LibraryObject* library = object->GetLibraryEntry())
            library->mesh = ownMesh;
    }
    // Restores the entry's mesh so that a detached prop can't leave it on the low mesh.
    void Detach(MapObject* object) override { PostDraw(object, 0.0f); }
    std::uint32_t GetFlags() override { return PropPreDraw | PropPostDraw; }
    qMesh* lowMesh = nullptr;
    qMesh* ownMesh = nullptr;
    float nearSquared = 0.0f, farSquared = 0.0f;
};

// Spins the object about one axis from the rotation it had at parse time.
class RotateProp : public Prop {
public:
    std::uint32_t Parse(MapObject* object, const char* line) override
    {
        PropLine words(line);
        RotateLine read;
        bool otherKeyword = false;
        const bool taken = ReadRotateLine(words, read, &otherKeyword);
        LogProblem(words, line);
        // A line with another keyword leaves the object untouched. An unreadable rotate line
        // returns every flag bit set.
        if (otherKeyword)
            return PropOneShot;
        if (!taken)
            return std::uint32_t(-1);
        axis = read.axis;
        speed = read.speed;
        base = object->GetRotation();
        return PropPreDraw;
    }
    void PreDraw(MapObject* object, float dt) override
    {
        // The angle is wrapped into 0 to 2π so it doesn't grow without bound. For example, speed 1
        // and dt 0.5 advance it by 0.5 radians.
        angle += dt * speed;
        if (angle > 6.2831855f)
            angle -= 6.2831855f;
        else if (angle < 0.0f)
            angle += 6.2831855f;
        // The rotation is always base times the axis rotation, so frame errors don't build up.
        object->SetRotation(base * AxisRotation(axis, angle));
    }
    std::uint32_t GetFlags() override { return PropPreDraw; }
    int axis = -1;
    float speed = 0.0f, angle = 0.0f;
    Matrix3 base;
};

// Swings between minimum and maximum using angle = minimum + (sin(phase) + 1)/2 × (maximum -
// minimum). For example, minimum -0.1 and maximum 0.1 give 0 when sin(phase) is 0.
class SwayProp : public Prop {
public:
    std::uint32_t Parse(MapObject* object, const char* line) override
    {
        PropLine words(line);
        SwayLine read;
        const bool taken = ReadSwayLine(words, read);
        LogProblem(words, line);
        if (!taken)
            return PropOneShot;
        axis = read.axis;
        speed = read.speed;
        minimum = read.minimum;
        maximum = read.maximum;
        base = object->GetRotation();
        return PropPreDraw | PropPostDraw;
    }
    void PreDraw(MapObject* object, float dt) override
    {
        phase += dt * speed;
        const float angle = minimum + (std::sin(phase) + 1.0f) * (maximum - minimum) * 0.5f;
        // This is applied on top of the current rotation, so PostDraw must reset to base, or the
        // swing would compound every frame.
        object->SetRotation(object->GetRotation() * AxisRotation(axis, angle));
    }
    void PostDraw(MapObject* object, float) override { object->SetRotation(base); }
    std::uint32_t GetFlags() override { return PropPreDraw | PropPostDraw; }
    int axis = -1;
    float speed = 0.0f, minimum = 0.0f, maximum = 0.0f, phase = 0.0f;
    Matrix3 base;
};

// Bobs the drawn height by baseHeight - sin(phase) × amplitude without moving the object. For
// example, amplitude 2 at phase π/2 draws it 2 units below its base.
class YBobProp : public Prop {
public:
    std::uint32_t Parse(MapObject* object, const char* line) override
    {
        PropLine words(line);
        YBobLine read;
        const bool taken = ReadYBobLine(words, read);
        LogProblem(words, line);
        if (!taken)
            return PropOneShot;
        amplitude = read.amplitude;
        speed = read.speed;
        baseHeight = object->GetPosition().y;
        return PropPreDraw;
    }
    void PreDraw(MapObject*, float dt) override
    {
        phase += dt * speed;
        if (World* world = World::Current()) {
            // Goes through the world's shared draw adjustment, which the draw code reads, rather
            // than through SetPosition.
            world->drawAdjustment.setHeight = true;
            world->drawAdjustment.height = baseHeight - std::sin(phase) * amplitude;
        }
    }
    std::uint32_t GetFlags() override { return PropPreDraw; }
    float amplitude = 0.0f, speed = 0.0f, phase = 0.0f, baseHeight = 0.0f;
};

// With no material name, unlights every material and paints all vertices white. With a name, this
// applies only to the prims whose material matches it, ignoring case.
class FullbrightProp : public Prop {
public:
    std::uint32_t Parse(MapObject* object, const char* line) override
    {
        Tokens tokens(line);
        const char* keyword = tokens.Take();
        qMesh* mesh = MeshOf(object);
        if (!keyword || strcasecmp(keyword, "FULLBRIGHT") != 0 || !mesh)
            return PropOneShot;
        // The material name is the rest of the line.
        const char* rest = std::strstr(line, keyword) + std::strlen(keyword);
        // The name is the rest of the line after the keyword and its spaces, so it may contain
        // spaces. It is cut at the first newline.
        rest += std::strspn(rest, " ");
        char name[256];
        std::strncpy(name, rest, sizeof(name) - 1);
        name[sizeof(name) - 1] = '\0';
        name[std::strcspn(name, "\n")] = '\0';
        if (!name[0]) {
            for (Material* material : mesh->GetMaterials())
                material->lightingMode = 0;
            mesh->SetVertexColor(0xFFFFFFFFu);
            return PropOneShot;
        }
        // A material shared by several prims is handled once per prim, and each of those prims
        // gets white vertices.
        for (D3DPrim* prim : mesh->prims) {
            if (!prim->material || strcasecmp(prim->material->name, name) != 0)
                continue;
            prim->material->lightingMode = 0;
            MeshVertices vertices(prim, true);
            for (int i = 0; i < vertices.Count(); ++i)
                vertices.SetDiffuse(i, 0xFFFFFFFFu);
        }
        return PropOneShot;
    }
    std::uint32_t GetFlags() override { return PropOneShot; }
};

class TakeShadowProp : public Prop {
public:
    // Returns GetFlags so that the parse result and the marker flags stay the same.
    std::uint32_t Parse(MapObject*, const char*) override { return GetFlags(); }
    std::uint32_t GetFlags() override { return PropMarker; }
};

} // namespace

// --- MoveProp ---

std::uint32_t MoveProp::Parse(MapObject* object, const char* line)
{
    // Reads speed, random and once from the line, and records the start position that the no-wrap
    // case returns to.
    PropLine words(line);
    MoveLine read;
    const bool taken = ReadMoveLine(words, read);
    LogProblem(words, line);
    if (!taken)
        return PropOneShot;
    speed = read.speed;
    random = read.random;
    once = read.once;
    start = object->GetPosition();
    // Update runs only for objects on the world's update list, so Detach must take the object off
    // it again.
    if (World* world = World::Current())
        world->AddToUpdateList(object);
    return PropUpdate;
}

// Steps along the third row of the transform by speed × dt, while the object stays inside the
// world's bounds.
void MoveProp::Update(MapObject* object, float dt)
{
    World* world = World::Current();
    if (!world || world->frozen || speed == 0.0f)
        return;
    Matrix4 transform;
    object->GetTransform(transform);
    // The forward row as it stands: a scaled object steps as far as its scale.
    const Vector3 forward(transform.m[8], transform.m[9], transform.m[10]);
    // The row is not normalised, so a scaled object steps as far as its scale.
    const Vector3 step = forward * (speed * dt);
    Vector3 position = object->GetPosition() + step;
    // World bounds centred on the origin. For example, 64 cells of size 10 give w = 640, so x must
    // stay strictly between -320 and 320. Height must stay between -50 and 1000.
    const float w = float(world->width) * world->cellSize, h = float(world->height) * world->cellSize;
    if (-w / 2 < position.x && position.x < w / 2 && -50.0f < position.y && position.y < 1000.0f &&
        -h / 2 < position.z && position.z < h / 2) {
        object->SetPosition(position.x, position.y, position.z);
        return;
    }
    // Leaving the bounds takes one of three cases. A once mover is hidden and stays at its last
    // inside position, a random one wraps to the opposite edge in x and z, and any other mover
    // jumps back to its start.
    if (once) {
        object->hidden = true;
        position = position - step;
    } else if (random) {
        if (position.x <= -w / 2)
            position.x = w / 2;
        else if (position.x >= w / 2)
            position.x = -w / 2;
        if (position.z <= -h / 2)
            position.z = h / 2;
        else if (position.z >= h / 2)
            position.z = -h / 2;
    } else {
        position = start;
    }
    object->SetPosition(position.x, position.y, position.z);
}

void MoveProp::Detach(MapObject* object)
{
    if (World* world = World::Current())
        world->RemoveFromUpdateList(object);
}

// --- LightProp ---

LightProp::~LightProp()
{
    // Detach destroys the light and nulls the pointer, so this only catches a light that was never
    // detached.
    if (light)
        light->Destroy();
}

// Expects "LIGHT range r g b", optionally followed by "FLICKER min max low high". Any failure
// returns no flags and makes no light.
std::uint32_t LightProp::Parse(MapObject* object, const char* line)
{
    Tokens tokens(line);
    const char* keyword = tokens.Take();
    if (!keyword || strcasecmp(keyword, "LIGHT") != 0)
        return PropOneShot;
    // All four values are required, and a missing one returns no flags.
    const char* values[4] = {tokens.Take(), tokens.Take(), tokens.Take(), tokens.Take()};
    for (const char* value : values)
        if (!value)
            return 0;
    World* world = World::Current();
    const auto log = [world, line](const char* what) {
        if (world && world->device)
            world->device->Log("\"%s\": %s", line, what);
    };
    // A range of 0 or a non-finite range makes no light.
    range = std::strtof(values[0], nullptr);
    if (range == 0.0f)
        return 0;
    if (!std::isfinite(range)) {
        log("the range is not a number; no light");
        return 0;
    }
    // The colour becomes 8-bit channels: a value that is not a number would have none.
    for (int i = 0; i < 3; ++i) {
        const float value = std::strtof(values[i + 1], nullptr);
        if (std::isnan(value))
            log("a colour channel is not a number; taken as 0");
        // Channels are clamped into 0 to 1, and NaN fails the test and becomes 0. For example, 1.5
        // becomes 1 and -0.2 becomes 0.
        colour[i] = value > 0.0f ? std::min(value, 1.0f) : 0.0f;
    }
    if (!world || !world->device)
        return 0;
    if (const char* option = tokens.Take(); option && strcasecmp(option, "FLICKER") == 0) {
        const char* minText = tokens.Take();
        const char* maxText = tokens.Take();
        const char* lowText = tokens.Take();
        const char* highText = tokens.Take();
        // Phases of up to an hour and intensities of up to ten times the colour: the phase
        // arithmetic and the channel products stay far from overflowing.
        constexpr long kMaxPhase = 3600000, kMaxPercent = 1000;
        bool clamped = false;
        // A missing token gives the fallback unchecked. A present token is parsed by strtol, so
        // text that is not a number reads as 0, and out-of-range values are clamped and reported
        // once.
        const auto bounded = [&clamped](const char* text, long low, long high, long fallback) {
            if (!text)
                return fallback;
            const long value = std::strtol(text, nullptr, 10);
            if (value < low || value > high)
                clamped = true;
            return std::clamp(value, low, high);
        };
        flicker = true;
        minPhase = int(bounded(minText, 0, kMaxPhase, 0));
        // The maximum defaults to the minimum, and it is then forced above the minimum so the
        // modulo never divides by zero. For example, 200 and 200 become 200 and 201, so every
        // phase lasts 200 ms.
        maxPhase = int(bounded(maxText, 0, kMaxPhase, minPhase));
        if (maxPhase <= minPhase)
            maxPhase = minPhase + 1;
        // Percent becomes a fraction, so 50 becomes 0.5.
        low = float(bounded(lowText, -kMaxPercent, kMaxPercent, 0)) * 0.01f;
        high = float(bounded(highText, -kMaxPercent, kMaxPercent, 100)) * 0.01f;
        if (clamped)
            log("FLICKER phases are clamped to 0 to 3600000 ms and intensities to -1000 to 1000 percent");
        phaseStart = world->device->GetTime();
        phase = 0;
        phaseLength = minPhase + int(LocalRandom()) % (maxPhase - minPhase);
    }
    world->device->CreateLight(&light);
    if (!light)
        return 0;
    light->type = LightPoint;
    const Vector3 position = object->GetPosition();
    light->position[0] = position.x, light->position[1] = position.y, light->position[2] = position.z;
    // Packs the colour as ARGB with full alpha. For example, (1, 0.5, 0) gives 0xFFFF7F00.
    light->color = 0xFF000000u | std::uint32_t(colour[0] * 255.0f) << 16 | std::uint32_t(colour[1] * 255.0f) << 8 |
                   std::uint32_t(colour[2] * 255.0f);
    light->range = range;
    light->Set();
    // An object without a record passes library index -1.
    world->AddLight(light, object->record ? object->record->libraryIndex : -1);
    return PropNearCamera;
}

// Keeps the light on the object's position. With flicker on, phase 0 fades the intensity from high
// to low and phase 1 from low to high, linearly over phaseLength. Set is called only when
// something changed.
void LightProp::UpdateNearCamera(MapObject* object, float)
{
    if (!light)
        return;
    World* world = World::Current();
    const Vector3 position = object->GetPosition();
    bool changed = position.x != light->position[0] || position.y != light->position[1] || position.z != light->position[2];
    light->position[0] = position.x, light->position[1] = position.y, light->position[2] = position.z;
    if (flicker && world) {
        const int now = world->device->GetTime();
        const int elapsed = now - phaseStart;
        if (elapsed < phaseLength) {
            const float a = phase == 0 ? high : low, b = phase == 0 ? low : high;
            // For example, high 1, low 0.2, phaseLength 400 ms and 100 ms elapsed give t = 1 +
            // 0.25 × (-0.8) = 0.8.
            const float t = a + (float(elapsed) / float(phaseLength)) * (b - a);
            std::uint32_t c = 0xFF000000u;
            for (int i = 0; i < 3; ++i)
                c |= std::uint32_t(std::clamp(colour[i] * t, 0.0f, 1.0f) * 255.0f) << (16 - 8 * i);
            light->color = c;
            changed = true;
        } else {
            // When a phase ends, the light flips direction and draws a new random length in
            // minPhase to maxPhase. The colour is not updated in that frame.
            phase ^= 1;
            phaseStart = now;
            phaseLength = minPhase + int(LocalRandom()) % (maxPhase - minPhase);
        }
    }
    if (changed)
        light->Set();
}

void LightProp::Detach(MapObject*)
{
    // A line that made no light leaves nothing to take back.
    if (!light)
        return;
    if (World* world = World::Current())
        world->RemoveLight(light);
    light->Enable(false);
    light->Destroy();
    light = nullptr;
}

// --- DrawDistProp ---

std::uint32_t DrawDistProp::Parse(MapObject*, const char* line)
{
    // ReadDrawDistLine fills distanceSquared. An unreadable line returns every flag bit set.
    PropLine words(line);
    const bool taken = ReadDrawDistLine(words, distanceSquared);
    LogProblem(words, line);
    if (!taken)
        return std::uint32_t(-1);
    // An optional third word names the object whose distance counts. The copy is cut to fit name.
    if (const char* reference = words.Word(2)) {
        std::strncpy(name, reference, sizeof(name) - 1);
        name[sizeof(name) - 1] = '\0';
    }
    return PropPostDraw;
}

// The reference is resolved on the first draw by walking the world's object list. Without a name,
// the object measures its own distance.
void DrawDistProp::PostDraw(MapObject* object, float)
{
    World* world = World::Current();
    Camera* camera = WorldCamera();
    if (!world || !camera)
        return;
    if (!searched) {
        searched = true;
        reference = object;
        if (name[0]) {
            reference = nullptr;
            for (MapObject* candidate = world->GetFirstObject(); candidate; candidate = candidate->next) {
                const LibraryObject* library = candidate->GetLibraryEntry();
                if (!library || strcasecmp(library->entry->objectName, name) != 0)
                    continue;
                // The named entry must match exactly one object. A duplicate or a missing one
                // throws q3DError.
                if (reference)
                    throw q3DError("DRAWDIST: more than one %s on map, needs to be just one!", name);
                reference = candidate;
            }
            if (!reference)
                throw q3DError("DRAWDIST: couldn't find %s, maybe spelled wrong?", name);
        }
    }
    // Mode 1 hides the object beyond its distance; any other mode shows it.
    if (world->drawDistanceMode == 1)
        object->hidden = camera->world.GetTranslation().DistanceSquared(reference->GetPosition()) > distanceSquared;
    else
        object->hidden = false;
}

// --- IndoorShadeProp ---

void IndoorShadeProp::PostDraw(MapObject* object, float)
{
    // Samples the world's light just above objects that have no ground under them, and only when
    // they have moved. lightValue is -1 when no light was found.
    World* world = World::Current();
    if (!world)
        return;
    // The ground flag is computed only once, so an object later moved onto or off the ground keeps
    // its first result.
    if (!checked) {
        object->UpdateGroundFlag();
        checked = true;
    }
    const Vector3 position = object->GetPosition();
    if (!object->noGround || position == lastPosition)
        return;
    lastPosition = position;
    const bool wasHidden = object->hidden;
    // For the span of the GetLightAt call, the object is hidden and maskedProp is set. Both are
    // restored afterwards.
    object->hidden = true;
    object->maskedProp = DrawDistPropFactory;
    std::uint32_t colour = 0;
    lightValue = world->GetLightAt(position + Vector3(0.0f, 2.0f, 0.0f), &colour) ? std::int64_t(colour) : -1;
    object->maskedProp = nullptr;
    object->hidden = wasHidden;
}

// --- SwayProxProp ---

void SwayProxProp::ClearGlobalFlag()
{
    // With no watched point, every SwayProxProp stops starting new swings. Swings already running
    // still decay.
    if (World* world = World::Current())
        world->swayWatch.point = nullptr;
}

// Only the pointer is stored, and PreDraw dereferences it every frame, so the point must stay
// valid until it is cleared.
void SwayProxProp::SetWatchedPoint(const Vector3* point)
{
    if (World* world = World::Current())
        world->swayWatch.point = point;
}

std::uint32_t SwayProxProp::Parse(MapObject* object, const char* line)
{
    PropLine words(line);
    qMesh* mesh = MeshOf(object);
    // Without a number on the line, the reach falls back to the mesh's radius, or 0 without a
    // mesh.
    if (!words.Number(1, radius))
        radius = mesh ? mesh->GetRadius() : 0.0f;
    LogProblem(words, line);
    const BoundingBox box = mesh ? mesh->GetBoundingBox() : BoundingBox(Vector3(), Vector3());
    // Shorter objects swing wider. For example, a box 15 high at scale 1 gives h = 1 and factor 1,
    // so the limits are about ±0.049 radians. Any h above 2 gives factor 0.1.
    const float h = (box.max.y - box.min.y) * object->GetScale() / 15.0f;
    const float factor = h > 2.0f ? 0.1f : 2.0f - h;
    maximumAngle = factor * 0.049087387f;
    minimumAngle = -factor * 0.049087387f;
    amplitude = phase = 0.0f;
    // The rest rotation is captured here. Step and PostDraw both build on it.
    rest = object->GetRotationQuat();
    return PropPreDraw | PropPostDraw;
}

// Amplitude drops by 0.5 per second, so a swing started at 1 dies out in 2 seconds. The phase
// advances π radians per second, one full sine cycle every 2 seconds.
void SwayProxProp::Step(MapObject* object, float dt)
{
    if (amplitude <= 0.0f) {
        amplitude = phase = 0.0f;
        return;
    }
    amplitude -= dt * 0.5f;
    phase += dt * kPi;
    // The angle is the min-to-max sway, scaled by the fading amplitude.
    const float angle = amplitude * (minimumAngle + (std::sin(phase) + 1.0f) * (maximumAngle - minimumAngle) / 2.0f);
    object->SetRotation(rest.ToMatrix3() * AxisRotation(2, angle));
}

// The movement test runs once per frame for all swayprox objects. The first object drawn in a
// frame compares the point with last frame's value, and each axis counts as moved beyond 0.01.
void SwayProxProp::PreDraw(MapObject* object, float dt)
{
    World* world = World::Current();
    if (world && world->swayWatch.point) {
        World::SwayWatch& watch = world->swayWatch;
        const int frame = world->device->GetFrameCount();
        if (frame != watch.lastFrame) {
            const Vector3 d = *watch.point - watch.last;
            watch.moving = std::fabs(d.x) > 0.01f || std::fabs(d.y) > 0.01f || std::fabs(d.z) > 0.01f;
            watch.last = *watch.point;
            watch.lastFrame = frame;
        }
        const float reach = radius * object->GetScale();
        // A moving point within radius × scale restarts the swing at full amplitude.
        if (watch.moving && object->GetPosition().DistanceSquared(*watch.point) <= reach * reach)
            amplitude = 1.0f;
    }
    Step(object, dt);
}

// Restores rest so the sway never accumulates into the object's own rotation.
void SwayProxProp::PostDraw(MapObject* object, float) { object->SetRotationQuat(rest); }

// --- NoSortProp ---

namespace {

// The centre shared by every object of one library entry, kept in the entry's user-data slots.
struct NoSortCentre {
    // kind must stay the first member, because FindUserDataSlot reads a PropFactory from the start
    // of each slot's record.
    PropFactory kind = NoSortPropFactory;
    Vector3 centre;
    // Number of NoSortProps sharing this record. The last Detach frees it.
    int users = 0;
};

} // namespace

// Draws the object itself in PreDraw, using a sort depth taken from the camera to the transformed
// centre of its translucent parts. It then hides the object for the ordinary draw, and PostDraw
// shows it again.
class NoSortProp : public Prop {
public:
    std::uint32_t Parse(MapObject* object, const char*) override
    {
        library = object->GetLibraryEntry();
        if (!library || !library->mesh)
            return PropOneShot;
        bool fresh = false;
        // The slot is shared by all objects of the library entry. fresh means an empty slot was
        // found and the centre must be computed.
        slot = FindUserDataSlot(library, NoSortPropFactory, &fresh);
        if (slot < 0 || fresh) {
            if (slot < 0)
                throw q3DError("NOSORT prop has detected that object %s can't accomodate any more userData",
                               library->entry->objectName);
            auto* record = new NoSortCentre();
            // The middle of what is drawn translucent; a mesh without such prims uses its box.
            BoundingBox box;
            for (D3DPrim* prim : library->mesh->prims) {
                const Material* material = prim->material;
                // Prims without a material or with opaque blending (One, Zero) don't count towards
                // the translucent centre.
                if (!material || (material->srcBlend == BlendOne && material->destBlend == BlendZero))
                    continue;
                MeshVertices vertices(prim, false);
                for (int i = 0; i < vertices.Count(); ++i)
                    box.AddPoint(vertices.Position(i));
            }
            record->centre = box.IsEmpty() ? library->mesh->GetBoundingBox().GetCentre() : box.GetCentre();
            library->userData[slot] = record;
        }
        ++static_cast<NoSortCentre*>(library->userData[slot])->users;
        return PropPreDraw | PropPostDraw;
    }
    void PreDraw(MapObject* object, float) override
    {
        World* world = World::Current();
        Camera* camera = WorldCamera();
        if (!world || !camera || slot < 0)
            return;
        Matrix4 transform;
        object->GetTransform(transform);
        const Vector3 centre = transform.TransformPoint(static_cast<NoSortCentre*>(library->userData[slot])->centre);
        // The sort depth is set only around this one draw, then reset to kNoHit.
        world->device->SetSortDepth(centre.Distance(camera->world.GetTranslation()));
        world->DrawObject(object);
        world->device->SetSortDepth(kNoHit);
        // Drawn already: the ordinary draw skips it this frame.
        object->hidden = true;
        hidThisFrame = true;
    }
    void PostDraw(MapObject* object, float) override
    {
        // Only undoes the hiding this prop did this frame.
        if (hidThisFrame)
            object->hidden = false;
        hidThisFrame = false;
    }
    // Drops this object's share of the record. slot becomes -1, so later PreDraw calls do nothing.
    void Detach(MapObject*) override
    {
        if (!library || slot < 0)
            return;
        auto* record = static_cast<NoSortCentre*>(library->userData[slot]);
        if (record && --record->users == 0) {
            delete record;
            library->userData[slot] = nullptr;
        }
        slot = -1;
    }
    std::uint32_t GetFlags() override { return PropPreDraw | PropPostDraw; }

    LibraryObject* library = nullptr;
    int slot = -1;
    bool hidThisFrame = false;
};

// --- factories ---

#define WORLD_PROP_FACTORY(Type)                                                                                    \
    Prop* Type##Factory() { return MakeArenaProp<Type>(Type##Factory); }
// Each factory passes itself to MakeArenaProp. That pointer identifies the prop kind for FindProp
// and for the user-data slots.
WORLD_PROP_FACTORY(AmbOnlyProp)
WORLD_PROP_FACTORY(DensityProp)
WORLD_PROP_FACTORY(DetailProp)
WORLD_PROP_FACTORY(DistScaleProp)
WORLD_PROP_FACTORY(DrawDistProp)
WORLD_PROP_FACTORY(IndoorShadeProp)
WORLD_PROP_FACTORY(InvisibleProp)
WORLD_PROP_FACTORY(LodProp)
WORLD_PROP_FACTORY(LightProp)
WORLD_PROP_FACTORY(MoveProp)
WORLD_PROP_FACTORY(RotateProp)
WORLD_PROP_FACTORY(SwayProp)
WORLD_PROP_FACTORY(YBobProp)
WORLD_PROP_FACTORY(NoSortProp)
WORLD_PROP_FACTORY(FullbrightProp)
WORLD_PROP_FACTORY(TakeShadowProp)
WORLD_PROP_FACTORY(SwayProxProp)
#undef WORLD_PROP_FACTORY

int FindUserDataSlot(const LibraryObject* library, PropFactory kind, bool* fresh)
{
    *fresh = false;
    // First looks for a record whose leading PropFactory equals kind. Failing that, it returns the
    // first empty slot and sets fresh, or -1 when all five are taken. For example, with slots 0
    // and 1 used by other kinds, it returns 2 with fresh set.
    for (int i = 0; i < 5; ++i)
        if (library->userData[i] && *static_cast<const PropFactory*>(library->userData[i]) == kind)
            return i;
    *fresh = true;
    for (int i = 0; i < 5; ++i)
        if (!library->userData[i])
            return i;
    return -1;
}

// Binds each keyword to its factory in the world.
void RegisterWorldPropKeywords(World& world)
{
    const struct {
        const char* name;
        PropFactory factory;
    } keywords[] = {
        {"ambonly", AmbOnlyPropFactory},   {"density", DensityPropFactory}, {"detail", DetailPropFactory},
        {"distscale", DistScalePropFactory}, {"drawdist", DrawDistPropFactory}, {"glow", GlowPropFactory},
        {"indoorshade", IndoorShadePropFactory}, {"invisible", InvisiblePropFactory}, {"lod", LodPropFactory},
        {"light", LightPropFactory},       {"move", MovePropFactory},       {"particle", ParticlePropFactory},
        {"rotate", RotatePropFactory},     {"shadowtex", ShadowTexPropFactory},
        {"sway", SwayPropFactory},         {"ybob", YBobPropFactory},       {"nosort", NoSortPropFactory},
        {"fullbright", FullbrightPropFactory}, {"takeshadow", TakeShadowPropFactory},
        {"dynshadow", DynShadowPropFactory}, {"imposter", ImposterPropFactory},
    };
    for (const auto& keyword : keywords)
        world.RegisterPropKeyword(keyword.name, keyword.factory);
    // swayprox is registered only when the world supplies a factory for it.
    if (PropFactory swayprox = World::GetSwayProxFactory())
        world.RegisterPropKeyword("swayprox", swayprox);
}
