#include "mission/drawing/SquadPortraits.h"

#include "engine/core/EngineLog.h"
#include "characters/body/Character.h"
#include "engine/core/Vector.h"
#include "renderer/Device.h"

#include <algorithm>
#include <cstdio>

namespace {

// The render target's format and flags, as the night-vision targets use them.
constexpr int PortraitFormat = 3;
constexpr std::uint32_t PortraitFlags = 1330;
// The portrait camera stands this far in front of the face, framing head and shoulders.
constexpr float PortraitDistance = 2.2f;
constexpr float PortraitFov = 0.8f;
// The head bone sits low in the head: the picture is centred a little above it.
constexpr float PortraitRaise = 0.4f;
// A pale grey-blue, against which olive and sand clothes both stand out.
constexpr std::uint32_t PortraitBackground = 0xFF8C9AA8u;

} // namespace

SquadPortraits::SquadPortraits()
{
    camera.SetFov(PortraitFov);
}

bool SquadPortraits::Make(Device* device, int member)
{
    if (!device || member < 0 || member >= MemberCount)
        return false;
    sprites[member].reset();
    D3DBitmap* target = nullptr;
    device->CreateRenderTargetBitmap(&target);
    char name[16];
    std::snprintf(name, sizeof name, "GuyPic%d", member);
    if (!target || target->Create(name, Size, Size, PortraitFormat, PortraitFlags) < 0) {
        LogToEngine("Can't make the portrait %s: %s", name, target ? target->GetLastError() : "no render target");
        if (target)
            target->Destroy();
        return false;
    }
    auto sprite = std::make_unique<Sprite>();
    sprite->material.texture[0] = target;
    sprite->ownsTexture = true;
    sprite->alpha = Opacity;
    sprites[member] = std::move(sprite);
    return true;
}

void SquadPortraits::ReleaseAll()
{
    for (std::unique_ptr<Sprite>& sprite : sprites)
        sprite.reset();
}

Sprite* SquadPortraits::Get(int member) const
{
    return member >= 0 && member < MemberCount ? sprites[member].get() : nullptr;
}

void SquadPortraits::Render(Device* device, Camera* sceneCamera, Character* const members[MemberCount])
{
    if (!device)
        return;
    bool drawn = false;
    std::uint32_t clearColour = 0;
    device->GetClearColor(&clearColour);
    for (int i = 0; i < MemberCount; ++i) {
        Character* member = members[i];
        D3DBitmap* target = sprites[i] ? sprites[i]->material.texture[0] : nullptr;
        if (!member || !target)
            continue;
        Vector3 head;
        member->GetHeadPosition(&head);
        // Facing the soldier: the camera looks back along his own forward direction.
        Vector3 forward(member->world.m[8], 0.0f, member->world.m[10]);
        if (forward.Length() < 1e-4f)
            forward = Vector3(0.0f, 0.0f, 1.0f);
        forward.Normalize();
        const Vector3 look = forward * -1.0f;
        const Vector3 up(0.0f, 1.0f, 0.0f);
        const Vector3 right = Cross(up, look);
        camera.rotation.m[0] = right.x, camera.rotation.m[1] = right.y, camera.rotation.m[2] = right.z;
        camera.rotation.m[3] = up.x, camera.rotation.m[4] = up.y, camera.rotation.m[5] = up.z;
        camera.rotation.m[6] = look.x, camera.rotation.m[7] = look.y, camera.rotation.m[8] = look.z;
        camera.position = head + forward * PortraitDistance + up * PortraitRaise;
        camera.SetNear(0.2f);
        camera.SetFar(PortraitDistance * 4.0f);
        camera.UpdateTransform(0.0f);

        device->SetRenderTarget(target, nullptr);
        device->SetViewport(0, 0, target->GetWidth(), target->GetHeight());
        device->SetClearColor(PortraitBackground);
        device->Clear(true, true, false, nullptr);
        device->SetViewTransform(&camera.GetView());
        device->SetProjectionTransform(&camera.GetProjection());
        device->SetCamera(&camera);
        // A soldier seen through his own eyes keeps his body out of the scene; his portrait
        // shows it all the same.
        const int viewMode = member->viewMode;
        if (viewMode == 0)
            member->viewMode = 1;
        member->Draw(device);
        member->viewMode = viewMode;
        device->FlushSortQueue();
        drawn = true;
    }
    if (!drawn)
        return;
    device->SetClearColor(clearColour);
    device->SetRenderTarget(nullptr, nullptr);
    device->SetViewport(0, 0, device->GetTargetWidth(), device->GetTargetHeight());
    if (sceneCamera) {
        sceneCamera->Invalidate();
        sceneCamera->UpdateTransform(0.0f);
    }
}
