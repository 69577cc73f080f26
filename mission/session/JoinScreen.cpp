/*
 * Shows a centred backdrop with a progress bar and a status line, and presents frames only as
 * often as its clock allows. The constructor loads the backdrop and makes the clear colour opaque
 * black; the destructor puts the old colour back and releases the backdrop. SetStatus marks the
 * screen as changed, so the next Draw presents a frame at once rather than waiting out the
 * interval.
 */
#include "mission/session/JoinScreen.h"

#include "engine/core/EngineLog.h"
#include "engine/core/RenderTypes.h"
#include "engine/core/q3DError.h"
#include "engine/font/BitmapFont.h"
#include "engine/material/Material.h"
#include "engine/material/VertexLayout.h"
#include "engine/sprite/Sprite.h"
#include "renderer/Device.h"

#include <algorithm>
#include <utility>

namespace {

// The backdrop is a 640 x 480 picture; the status line sits in its lower band and the progress
// bar under it.
constexpr int BackdropWidth = 640;
constexpr int BackdropHeight = 480;
constexpr int StatusX = 40;
constexpr int StatusY = 410;
constexpr int BarX = 40;
constexpr int BarY = 445;
constexpr int BarLength = 560;
// Top of the progress range; the bar is drawn at progress / LastProgress of BarLength, so progress
// 2 gives 560 * 2 / 4 = 280 pixels.
constexpr int LastProgress = 4;
constexpr std::uint32_t OpaqueBlack = 0xFF000000u;
constexpr std::uint32_t BarColour = 0xFFD8C27Au;

} // namespace

JoinScreen::JoinScreen(Device* device, BitmapFont* font, const char* path, std::function<std::uint32_t()> clock)
    : device(device), font(font), backdropPath(path ? path : ""), clock(std::move(clock))
{
    if (!device)
        return;
    device->CreateBitmap(&backdrop);
    // A throwing constructor runs no destructor, so the bitmap is released here, and the clear
    // colour has not yet been changed.
    if (!backdrop || backdrop->Load(backdropPath.c_str(), 0, BitmapOneLevel | BitmapAnySize) != 1) {
        if (backdrop)
            backdrop->Destroy();
        backdrop = nullptr;
        throw q3DError("Can't load %s", backdropPath.c_str());
    }
    // Saved before it is overwritten so that the destructor can restore it.
    device->GetClearColor(&savedClearColour);
    device->SetClearColor(OpaqueBlack);
}

JoinScreen::~JoinScreen()
{
    // Without a device the constructor neither loaded nor changed anything, so there is nothing to
    // undo.
    if (!device)
        return;
    device->SetClearColor(savedClearColour);
    if (backdrop)
        backdrop->Destroy();
    // The program's log shows that the wait kept the window drawing.
    LogToEngine("%s was shown in %d frames", backdropPath.c_str(), framesDrawn);
}

void JoinScreen::SetStatus(int newProgress, const char* text)
{
    // An out-of-range step is pinned, so SetStatus(7) draws a full bar and SetStatus(-1) draws
    // none.
    progress = std::clamp(newProgress, 0, LastProgress);
    status = text ? text : "";
    statusChanged = true;
}

bool JoinScreen::Draw()
{
    if (!device || !backdrop)
        return false;
    const std::uint32_t now = clock ? clock() : 0;
    // Unsigned subtraction stays correct when the clock wraps. Without a clock, now is always 0,
    // so after the first frame only a status change draws again.
    if (drawnOnce && !statusChanged && now - lastFrame < FrameIntervalMs)
        return false;
    // A failed frame leaves statusChanged and lastFrame untouched, so the next call tries again.
    if (device->BeginFrame(true, true) < 0)
        return false;
    drawnOnce = true;
    statusChanged = false;
    lastFrame = now;
    // On a 1024 x 768 target, x0 = 512 - 320 = 192 and y0 = 384 - 240 = 144.
    const int x0 = device->GetTargetWidth() / 2 - BackdropWidth / 2;
    const int y0 = device->GetTargetHeight() / 2 - BackdropHeight / 2;
    {
        Sprite picture;
        picture.material.texture[0] = backdrop;
        picture.material.srcBlend = BlendOne;
        picture.material.destBlend = BlendZero;
        picture.x = x0;
        picture.y = y0;
        device->SetFilter(0, 2);
        picture.Draw(device);
        device->SetFilter(1, 2);
        picture.material.texture[0] = nullptr; // borrowed
    }
    // The bar grows with the join's steps, drawn as six lines, one per row.
    const float length = float(BarLength) * float(progress) / float(LastProgress);
    // At progress 0 the length is 0, so no bar is drawn.
    if (length >= 1.0f) {
        struct ScreenVertex {
            float x, y, z, rhw;
            std::uint32_t colour;
            float u, v;
        };
        ScreenVertex lines[12];
        for (int row = 0; row < 6; ++row) {
            const float y = float(y0 + BarY + row);
            lines[row * 2] = {float(x0 + BarX), y, 0.0f, 1.0f, BarColour, 0.0f, 0.0f};
            lines[row * 2 + 1] = {float(x0 + BarX) + length, y, 0.0f, 1.0f, BarColour, 0.0f, 0.0f};
        }
        VertexLayout layout;
        layout.InitScreenTextured();
        Material plain;
        // The 12 vertices form six line segments, one per pair.
        device->DrawUserPrimitives(PrimLineList, lines, 12, &layout, nullptr, 0, &plain);
    }
    if (font && !status.empty())
        font->DrawText(device, x0 + StatusX, y0 + StatusY, 0.6f, status.c_str());
    device->EndFrame(true, true);
    ++framesDrawn;
    return true;
}
