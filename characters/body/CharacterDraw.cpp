// Drawing a character: the skin of its level of detail, the light of the map under it, the held
// item, the body, the foot shadows and the flames.
#include <algorithm>
#include <cmath>

#include "app/framework/Application.h"
#include "characters/body/AnimationController.h"
#include "characters/objects/CarriedItem.h"
#include "characters/body/Character.h"
#include "characters/level/LevelScene.h"
#include "characters/level/RunningLevel.h"
#include "characters/player/SquadCommandView.h"
#include "engine/animation/AnimatedModel.h"
#include "engine/camera/Camera.h"
#include "engine/core/q3DError.h"
#include "engine/material/Material.h"
#include "engine/material/VertexLayout.h"
#include "engine/mesh/MeshVertices.h"
#include "engine/particle/qParticle.h"
#include "renderer/Device.h"
#include "world/World.h"

namespace {

// Shifts the packed colour right and masks one byte, so a shift of 16 gives bits 16 to 23 of the
// colour.
std::uint32_t Channel(std::uint32_t colour, int shift)
{
    return (colour >> shift) & 0xFFu;
}

// Clamps each channel to 0..1, scales it to a byte with rounding, and forces the top byte to 0xFF;
// for example 0.5 becomes 128, since 0.5*255+0.5 is 128.0.
std::uint32_t Pack(float r, float g, float b)
{
    const auto byte = [](float v) { return std::uint32_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    return 0xFF000000u | (byte(r) << 16) | (byte(g) << 8) | byte(b);
}

// Each output is one byte of the colour divided by 255; the top byte is ignored.
void Unpack(std::uint32_t colour, float out[3])
{
    out[0] = float(Channel(colour, 16)) / 255.0f;
    out[1] = float(Channel(colour, 8)) / 255.0f;
    out[2] = float(Channel(colour, 0)) / 255.0f;
}

} // namespace

// Keeps the character's own colour within 30 units and blends linearly towards the world light
// between 30 and 60. Past 60 it uses the world light only when distance culling is on. The factor
// 0.033333335 is about 1/30, so at distance 45 the blend is 0.5 and the result lies halfway
// between the two colours.
std::uint32_t Character::FadeWithDistance(std::uint32_t own, std::uint32_t worldLight, float distance,
                                          bool distanceCulling)
{
    if (distance > 60.0f)
        return distanceCulling ? worldLight : own;
    if (distance <= 30.0f)
        return own;
    const float blend = std::clamp((60.0f - distance) * 0.033333335f, 0.0f, 1.0f);
    float mine[3], theirs[3];
    Unpack(own, mine);
    Unpack(worldLight, theirs);
    return Pack(theirs[0] + (mine[0] - theirs[0]) * blend, theirs[1] + (mine[1] - theirs[1]) * blend,
                theirs[2] + (mine[2] - theirs[2]) * blend);
}

void Character::CreateFootShadow(Device* dev)
{
    // Returns early without a device, and when the shadow already exists, so repeated calls create
    // it once.
    if (!dev || footShadow)
        return;
    dev->CreatePrim(&footShadow);
    VertexLayout layout;
    layout.InitLitTextured();
    // A failed primitive is released and cleared before throwing, so a later call can try again.
    if (!footShadow || footShadow->Create(PrimTriangleFan, 4, 0, &layout, 0) != 0) {
        if (footShadow)
            footShadow->Release();
        footShadow = nullptr;
        throw q3DError("Can't create the foot shadow");
    }
    footShadow->primitiveType = PrimTriangleFan;
    // A flat quad on y = 0 reaching 3 units forward and 2.5 back; the four corners are a triangle
    // fan, with the texture's corners mapped onto them in order.
    static constexpr float kCorners[4][3] = {{-2.5f, 0.0f, 3.0f}, {2.5f, 0.0f, 3.0f}, {2.5f, 0.0f, -2.5f},
                                             {-2.5f, 0.0f, -2.5f}};
    static constexpr float kUv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    {
        MeshVertices vertices(footShadow, true);
        for (int i = 0; i < 4; ++i) {
            vertices.SetPosition(i, Vector3(kCorners[i][0], kCorners[i][1], kCorners[i][2]));
            vertices.SetNormal(i, Vector3(0.0f, 1.0f, 0.0f));
            vertices.SetDiffuse(i, 0xFFFFFFFFu);
            vertices.SetTexCoord(0, i, kUv[i][0], kUv[i][1]);
        }
    }
    // The material blends by source alpha and turns lighting off, so each vertex's diffuse alpha
    // sets how dark the shadow looks.
    footShadowMaterial = new Material();
    footShadowMaterial->srcBlend = BlendSrcAlpha;
    footShadowMaterial->destBlend = BlendInvSrcAlpha;
    footShadowMaterial->lightingMode = 0;
    dev->CreateBitmap(&footShadowBitmap);
    if (footShadowBitmap && footShadowBitmap->Load("GameData/fx/footshadow.tga", 0, 0) != 1) {
        // GetLastError may return null, so an empty string stands in before formatting.
        const std::string reason = footShadowBitmap->GetLastError() ? footShadowBitmap->GetLastError() : "";
        throw q3DError("Can't load %s: %s", "GameData/fx/footshadow.tga", reason.c_str());
    }
    footShadowMaterial->texture[0] = footShadowBitmap;
    footShadow->material = footShadowMaterial;
}

void Character::DrawFootShadows(Device* dev)
{
    // Draws nothing until CreateFootShadow has built the primitive.
    if (!footShadow || !model)
        return;
    World* world = World::Current();
    Vector3 toLight(0.0f, 0.0f, 1.0f);
    if (world && world->sun)
        toLight = Vector3(world->sun->direction[0], 0.0f, world->sun->direction[2]);
    // A sun shining straight down leaves x and z at zero, so the direction falls back to +z after
    // normalising.
    toLight.Normalize();
    if (toLight.LengthSquared() == 0.0f)
        toLight = Vector3(0.0f, 0.0f, 1.0f);
    // The yaw turns the quad about the vertical axis to face the sun's horizontal direction; for
    // example, a direction of (1, 0, 0) gives a yaw of π/2.
    const float yaw = std::atan2(toLight.x, toLight.z);
    Matrix3 turn;
    turn.FromAxisAngle(yaw, Vector3(0.0f, 1.0f, 0.0f));

    // The shadows lie on the ground: drawn straight away, leaving the depth alone, and pulled
    // towards the eye by a near plane a little farther out so that the ground does not hide them;
    // the states they change are put back as they were.
    const bool zWrite = dev->GetZWrite();
    const bool sorted = dev->IsSortQueueEnabled();
    dev->SetZWrite(false);
    dev->SetSortQueueEnabled(false);
    Camera* camera = dev->GetCamera();
    // The old near distance is kept so it can be restored after both feet are drawn.
    const float nearDistance = camera ? camera->GetNear() : 0.0f;
    if (camera) {
        camera->SetNear(nearDistance + 0.05f);
        camera->UpdateTransform(0.0f);
    }
    for (Bone foot : {LeftFoot, RightFoot}) {
        // A negative bone index means the model has no such foot, so that shadow is skipped.
        if (bones[foot] < 0)
            continue;
        Vector3 local;
        model->GetBonePosition(bones[foot], local);
        // The shadow fades as the foot rises in model space: fully opaque at height 0, half at
        // height 5, gone at 10 or above.
        const float opacity = std::clamp(1.0f - 0.1f * local.y, 0.0f, 1.0f);
        local.y = 0.0f;
        // The point is dropped to the ground and moved 0.25 forward in model space before being
        // taken to world space.
        local.z += 0.25f;
        const Vector3 at = model->world.TransformPoint(local);
        {
            MeshVertices vertices(footShadow, true);
            // All four vertex colours are rewritten for each foot because both feet share one
            // primitive.
            const std::uint32_t colour = (std::uint32_t(opacity * 255.0f) << 24) | 0xFFFFFFu;
            for (int i = 0; i < 4; ++i)
                vertices.SetDiffuse(i, colour);
        }
        Matrix4 placement;
        placement.SetRotation(turn);
        // Elements 12 to 14 hold the translation in this matrix layout.
        placement.m[12] = at.x;
        placement.m[13] = at.y;
        placement.m[14] = at.z;
        dev->SetWorldTransform(&placement);
        dev->DrawPrim(footShadow);
    }
    if (camera) {
        camera->SetNear(nearDistance);
        camera->UpdateTransform(0.0f);
    }
    dev->SetSortQueueEnabled(sorted);
    dev->SetZWrite(zWrite);
}

bool Character::Draw(Device* dev)
{
    // Inactive characters, or a missing device, draw nothing and report false.
    if ((roles & Inactive) || !dev)
        return false;
    World* world = World::Current();
    const Vector3 camera = RunningLevel::Scene().CameraPosition();
    const float distance = (camera - position).Length();

    // The level of detail is the update's choice (the mission's detail switch and the levels the
    // model has); a level without a model falls back to the nearest one below.
    while (lod > 0 && !GetLevelModel(lod))
        --lod;

    // 2. Skin.
    Material* face = lodMeshes[std::size_t(lod)];
    // A blink skin replaces the base skin while blinkTime is at or below 0, and the timer is set
    // back to 4 once it reaches -0.1. The firing skin wins over the blink skin, and a dead
    // character shows the base skin again.
    if (face) {
        D3DBitmap* skin = baseSkins[std::size_t(lod)];
        if (blinkTime <= 0.0f && blinkSkin) {
            skin = blinkSkin;
            if (blinkTime <= -0.1f)
                blinkTime = 4.0f;
        }
        if (heldItem && heldItem->category == CarriedItem::Weapon && heldItem->IsInUse() && firingSkin)
            skin = firingSkin;
        if (health <= 0 && blinkSkin)
            skin = baseSkins[std::size_t(lod)];
        face->texture[0] = skin;
    }

    // 3. Light from the map under the character.
    std::uint32_t ambientBefore = 0;
    // The ambient colour before drawing is kept so that each partial draw can restore it.
    dev->GetAmbient(&ambientBefore);
    std::uint32_t ambient = ambientBefore;
    D3DLight* sun = world ? world->sun : nullptr;
    // Without a sun the world light is taken as white.
    const std::uint32_t sunBefore = sun ? sun->color : 0xFFFFFFFFu;
    float worldLight[3];
    Unpack(sunBefore, worldLight);
    std::uint32_t sample = 0;
    float factors[3] = {1.0f, 1.0f, 1.0f};
    // The light is sampled 2 units above the character's position.
    const bool lit = world && world->GetLightAt(position + Vector3(0.0f, 2.0f, 0.0f), &sample);
    if (lit) {
        lightColour = sample & 0xFFFFFFu;
        Unpack(sample, factors);
        // For the squad, samples go into a ring of 128 RGB triples and the last n are averaged. At
        // 60 frames per second n is 24; a zero frame time is treated as 60 frames per second; 1000
        // frames per second would give 400, clamped to 128.
        if (kind == SquadKind) {
            for (int c = 0; c < 3; ++c)
                lightHistory[std::size_t(lightHistoryNext * 3 + c)] = factors[c];
            lightHistoryNext = (lightHistoryNext + 1) % 128;
            // The last 0.4 s of samples, at the frame rate the application runs at.
            const Application* application = Application::Instance();
            const float frameTime = application ? application->GetFrameTime() : 0.0f;
            const float frameRate = frameTime > 0.0f ? 1.0f / frameTime : 60.0f;
            const int n = std::clamp(int(frameRate * 0.4f), 1, 128);
            float sum[3] = {0, 0, 0};
            for (int k = 1; k <= n; ++k) {
                // The slot wraps round, so with next at 0 and k at 1 it reads slot 127.
                const int slot = (lightHistoryNext - k + 128) % 128;
                for (int c = 0; c < 3; ++c)
                    sum[c] += lightHistory[std::size_t(slot * 3 + c)];
            }
            for (int c = 0; c < 3; ++c)
                factors[c] = sum[c] / float(n);
        }
        // Factors are raised by 20% and capped at 1, so 0.5 becomes 0.6 and 0.9 becomes 1.0.
        for (float& f : factors)
            f = std::min(f * 1.2f, 1.0f);
        if (sun) {
            // The sun is tinted by the map's light here and put back at the end of Draw.
            sun->color = Pack(worldLight[0] * factors[0], worldLight[1] * factors[1], worldLight[2] * factors[2]);
            sun->Set();
        }
        float current[3];
        Unpack(ambient, current);
        float lightNow[3];
        Unpack(sun ? sun->color : 0xFFFFFFFFu, lightNow);
        // If any ambient channel is brighter than the tinted sun, ambient becomes the sun's light
        // minus 0.3 per channel, and Pack clamps it at 0.
        if (current[0] > lightNow[0] || current[1] > lightNow[1] || current[2] > lightNow[2])
            ambient = Pack(lightNow[0] - 0.3f, lightNow[1] - 0.3f, lightNow[2] - 0.3f);
    } else {
        float current[3];
        Unpack(ambient, current);
        // Unlit spots average the ambient with half the world light; for example, 0.4 and 1.0 give
        // (0.4 + 0.5) * 0.5 = 0.45.
        ambient = Pack((current[0] + worldLight[0] * 0.5f) * 0.5f, (current[1] + worldLight[1] * 0.5f) * 0.5f,
                       (current[2] + worldLight[2] * 0.5f) * 0.5f);
    }

    // 4. The held item, in the light the character stands in.
    if (drawHeldItem && heldItem) {
        // The computed ambient applies only while the item draws.
        dev->SetAmbient(ambient);
        heldItem->Draw(dev);
        dev->SetAmbient(ambientBefore);
    }

    // 7. The squad's selection marker in the command view.
    if (Character* player = RunningLevel::Scene().CurrentPlayer(); player && player->viewMode == 2)
        RunningLevel::Command().DrawSelectionMarker(dev, position - Vector3(0.0f, 3.0f, 0.0f), markerColour[0] / 255.0f,
                                                    markerColour[1] / 255.0f, markerColour[2] / 255.0f);

    // drew stays false when the body is not drawn, and this also suppresses the shadows and
    // flames.
    bool drew = false;
    AnimatedModel* body = GetLevelModel(lod);
    if (body && drawBody && (viewMode == 1 || viewMode == 2)) {
        // Only the chosen level's model is left visible, so models at other levels do not show.
        for (int level = 0; level < kLevelsOfDetail; ++level) {
            if (AnimatedModel* m = GetLevelModel(level))
                m->visible = level == lod;
        }
        // 8. Distance fade towards the world's light.
        if (health > 0)
            ambient = FadeWithDistance(ambient, sunBefore, distance, RunningLevel::Scene().IsDistanceCulling());
        // For living characters this ambient already includes the distance fade; dead ones keep it
        // unfaded.
        dev->SetAmbient(ambient);
        body->frustumCull = !noCulling;
        drew = body->Draw(dev);
        dev->SetAmbient(ambientBefore);
        // 6. Foot shadows.
        if (drew && health > 0 && castShadow && !swimming)
            DrawFootShadows(dev);
        // Fire and smoke draw only when the body itself was drawn.
        if (drew && fireRunning) {
            if (fireEffect)
                fireEffect->Draw(dev);
            if (smokeEffect)
                smokeEffect->Draw(dev);
        }
    }
    // The sun is reset only if it was tinted, which avoids a needless Set call.
    if (sun && sun->color != sunBefore) {
        sun->color = sunBefore;
        sun->Set();
    }
    return drew;
}
