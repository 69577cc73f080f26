/*
 * Holds a fixed ring of textured quads stuck to surfaces, one ring per world. The static calls
 * forward to the current world's ring, or give an empty answer when there is no world. Add loads
 * each decal's texture into the slot at nextSlot and stores its transform in world space or, with
 * an owner, in the owner's space. Draw creates the shared unit quad on first use and draws every
 * live decal with one material, composing owned decals with the owner's current transform. Clear
 * frees every slot and the quad.
 */
#include "world/environment/DecalManager.h"

#include <cstring>

#include "engine/camera/Camera.h"
#include "engine/material/Material.h"
#include "engine/material/VertexLayout.h"
#include "renderer/Device.h"
#include "world/map/MapDescription.h"
#include "world/map/MapObject.h"
#include "world/World.h"

namespace {

// Makes the unit square all decals share, each vertex 32 bytes: a 12-byte position, a 4-byte
// colour, then 16 bytes of texture coordinates. If creation fails it logs, releases the prim and
// leaves quad null, so the next Draw tries again.
bool CreateQuad(Device* device, D3DPrim*& quad)
{
    device->CreatePrim(&quad);
    VertexLayout layout;
    layout.InitColoredTextured2();
    if (!quad || quad->Create(PrimTriangleList, 4, 6, &layout, 0) != 0) {
        device->Log("DecalManager: can't create the decal quad: %s", quad ? quad->GetLastError() : "no prim");
        if (quad)
            quad->Release();
        quad = nullptr;
        return false;
    }
    // Corners span -0.5 to 0.5, a one-unit square centred on the decal origin; the last two values
    // of each row are its UV.
    static constexpr float kCorners[4][4] = {{-0.5f, 0.5f, 0, 0}, {0.5f, 0.5f, 1, 0}, {0.5f, -0.5f, 1, 1},
                                             {-0.5f, -0.5f, 0, 1}};
    if (auto* vertices = static_cast<std::uint8_t*>(quad->GetVertices(true, true))) {
        for (int i = 0; i < 4; ++i) {
            std::uint8_t* v = vertices + i * 32;
            const float position[3] = {kCorners[i][0], kCorners[i][1], 0.0f};
            // No light of its own: a lit vertex's colour glows, and a decal takes the scene's light.
            const std::uint32_t none = 0xFF000000u;
            const float uv[4] = {kCorners[i][2], kCorners[i][3], 0.0f, 0.0f};
            std::memcpy(v, position, 12);
            std::memcpy(v + 12, &none, 4);
            std::memcpy(v + 16, uv, 16);
        }
        quad->Nop4();
    }
    if (std::uint16_t* indices = quad->GetIndices(true, true)) {
        // Two triangles split the square along the diagonal from corner 0 to corner 2.
        static constexpr std::uint16_t kIndices[6] = {0, 1, 2, 0, 2, 3};
        std::memcpy(indices, kIndices, sizeof(kIndices));
        quad->Nop6();
    }
    return true;
}

// The ring of the current world; null with none.
DecalManager* CurrentRing()
{
    World* world = World::Current();
    return world ? &world->decals : nullptr;
}

} // namespace

// When the normal points straight up or down, its cross product with up is zero, so x falls back
// to world x. The origin is lifted 0.01 along the normal so the quad sits just off the surface.
// Example: normal (0,0,1) gives x = (-1,0,0) and y = x × normal = (0,1,0).
Matrix4 DecalManager::Orientation(const Vector3& position, Vector3 normal)
{
    normal.Normalize();
    Vector3 x = Cross(normal, Vector3(0.0f, 1.0f, 0.0f));
    if (x.x == 0.0f && x.y == 0.0f && x.z == 0.0f)
        x = Vector3(1.0f, 0.0f, 0.0f);
    x.Normalize();
    Vector3 y = Cross(x, normal);
    y.Normalize();
    const Vector3 at = position + normal * 0.01f;
    return Matrix4(Vector4(x.x, x.y, x.z, 0.0f), Vector4(y.x, y.y, y.z, 0.0f),
                   Vector4(normal.x, normal.y, normal.z, 0.0f), Vector4(at.x, at.y, at.z, 1.0f));
}

Matrix4 DecalManager::OwnerTransform(const MapObject* owner)
{
    Matrix4 transform;
    transform.FromQuaternion(owner->GetRotationQuat());
    transform.SetTranslation(owner->GetPosition());
    return transform;
}

bool DecalManager::AddDecal(Device* device, const char* texturePath, const Vector3& position, const Vector3& normal,
                            MapObject* owner)
{
    if (DecalManager* ring = CurrentRing())
        return ring->Add(device, texturePath, position, normal, owner);
    if (device)
        device->Log("DecalManager: no world to hold the decal %s", texturePath ? texturePath : "");
    return false;
}

// Always takes the slot at nextSlot and frees the oldest decal there, even if the new one then
// fails. nextSlot advances only on success, so a failure leaves that slot empty for the next Add.
bool DecalManager::Add(Device* device, const char* texturePath, const Vector3& position, const Vector3& normal,
                       MapObject* owner)
{
    Decal& decal = decals[nextSlot];
    FreeSlot(decal);
    if (!device || !texturePath)
        return false;
    device->CreateBitmap(&decal.texture);
    if (!decal.texture || decal.texture->Load(texturePath, 0, BitmapOneLevel) < 0) {
        // A missing texture during play costs the decal, not the game.
        device->Log("DecalManager Fatal Error: Can't load %s", texturePath);
        if (decal.texture)
            device->Log("Error loading decal texture %s: %s", texturePath, decal.texture->GetLastError());
        FreeSlot(decal);
        return false;
    }
    // The owner is recorded only after the texture loads, so ownedCount stays equal to the number
    // of slots holding an owner.
    decal.owner = owner;
    if (owner)
        ++ownedCount;
    Vector3 at = position, facing = normal;
    // The hit point and normal are carried into the owner's local space through its inverse
    // transform. Composing with the owner's transform at draw time then puts the decal back where
    // it was hit and moves it with the owner.
    if (owner) {
        Matrix4 inverse = OwnerTransform(owner);
        inverse.Invert();
        at = inverse.TransformPoint(position);
        facing = inverse.TransformDirection(normal);
    }
    // Size follows texture width: 64 pixels give 0.5 units, 256 give 2. The scale acts on the
    // quad's corners before the frame turns and places them, so the position itself is not scaled.
    const float size = float(decal.texture->GetWidth()) / 128.0f;
    Matrix4 scale;
    scale.MakeScale(size, size, size);
    decal.transform = scale * Orientation(at, facing);
    nextSlot = (nextSlot + 1) % kDecals;
    return true;
}

void DecalManager::Render(Device* device)
{
    if (DecalManager* ring = CurrentRing())
        ring->Draw(device);
}

void DecalManager::Draw(Device* device)
{
    drawnCount = 0;
    Camera* camera = device ? device->GetCamera() : nullptr;
    if (!camera)
        return;
    if (!quad && !CreateQuad(device, quad))
        return;
    material.SetBlendMode(13);
    material.cullFlags = Material::kAlphaTested;
    // Lit as any new material is: without normals the quad takes the scene's ambient light, so a
    // bullet hole is as dark as the night around it.
    material.lightingMode = 2;
    // Decals behind the camera or farther than the far-plane distance are skipped; distances are
    // compared squared, which avoids a square root per decal.
    const float range = camera->GetFar();
    const float rangeSquared = range * range;
    device->SetAlphaRef(1);
    // Depth writes stay off for this pass, so decals don't hide one another. The near plane is
    // nudged by 0.001 for this pass only; both are restored after the loop.
    device->SetZWrite(false);
    const float near = camera->GetNear();
    camera->SetNear(near + 0.001f);
    camera->UpdateTransform(0.0f);
    const Vector3 eye = camera->world.GetTranslation();
    const Vector3 forward(camera->world.m[8], camera->world.m[9], camera->world.m[10]);
    for (Decal& decal : decals) {
        if (!decal.texture)
            continue;
        if (decal.owner && decal.owner->hidden)
            continue;
        const Matrix4 transform = decal.owner ? decal.transform * OwnerTransform(decal.owner) : decal.transform;
        const Vector3 offset = transform.GetTranslation() - eye;
        if (forward.Dot(offset) <= 0.0f || offset.Dot(offset) >= rangeSquared)
            continue;
        device->SetWorldTransform(&transform);
        material.texture[0] = decal.texture;
        quad->material = &material;
        device->DrawPrim(quad);
        ++drawnCount;
    }
    // The texture is taken back from the shared material and the quad, so they do not point at a
    // bitmap that FreeSlot later destroys.
    material.texture[0] = nullptr;
    quad->material = nullptr;
    device->SetZWrite(true);
    camera->SetNear(near);
    camera->UpdateTransform(0.0f);
    device->SetMaterial(nullptr);
}

void DecalManager::FreeSlot(Decal& decal)
{
    if (decal.texture)
        decal.texture->Destroy();
    decal.texture = nullptr;
    if (decal.owner)
        --ownedCount;
    decal.owner = nullptr;
}

void DecalManager::RemoveObjectDecals(const MapObject* object)
{
    if (DecalManager* ring = CurrentRing())
        ring->RemoveOwnedBy(object);
}

void DecalManager::RemoveOwnedBy(const MapObject* object)
{
    // Every object taken off the map asks, also at the end of a level: most rings hold no decal
    // with an owner, and then none is looked at.
    if (!object || ownedCount == 0)
        return;
    for (Decal& decal : decals)
        if (decal.owner == object)
            FreeSlot(decal);
}

void DecalManager::Release()
{
    if (DecalManager* ring = CurrentRing())
        ring->Clear();
}

void DecalManager::Clear()
{
    for (Decal& decal : decals)
        FreeSlot(decal);
    nextSlot = 0;
    if (quad)
        quad->Release();
    quad = nullptr;
}

// At wraps any index into the ring, so -1 reads slot 199. With no world a static empty decal comes
// back, and its null texture marks it unused.
const DecalManager::Decal& DecalManager::GetDecal(int slot)
{
    static constexpr Decal kEmpty{};
    const DecalManager* ring = CurrentRing();
    return ring ? ring->At(slot) : kEmpty;
}

int DecalManager::GetNextSlot()
{
    const DecalManager* ring = CurrentRing();
    return ring ? ring->NextSlot() : 0;
}

D3DPrim* DecalManager::GetQuad()
{
    const DecalManager* ring = CurrentRing();
    return ring ? ring->Quad() : nullptr;
}

int DecalManager::GetDrawnCount()
{
    const DecalManager* ring = CurrentRing();
    return ring ? ring->DrawnCount() : 0;
}
