/*
 * Shows one picture from imagePath, with an optional voice-over from soundPath, until the user
 * presses a key or releases a mouse button. Enter loads the picture into a render-target bitmap
 * and starts the sound. ScreenDraw copies the picture onto the back buffer every frame. Any input
 * calls ShowNextState, which makes nextState current. Leave stops the sound, releases the picture
 * and empties both paths.
 */
#include "menus/common/ShowImageState.h"

#include <algorithm>
#include <string>

#include "app/framework/Application.h"
#include "engine/core/q3DError.h"
#include "media/SoundStream.h"
#include "menus/flow/MenuParts.h"
#include "renderer/Device.h"

void ShowImageState::BitmapRelease::operator()(D3DBitmap* bitmap) const
{
    bitmap->Release();
}

ShowImageState::ShowImageState(const ScreenContext& context) : MenuScreen(context, {.chat = false}) {}

ShowImageState::~ShowImageState() = default;

int ShowImageState::Enter()
{
    // An empty image path loads nothing and hands over to the next screen at once.
    if (!imagePath[0])
        return ShowNextState();

    Application* application = &context.application;
    Device* device = application->GetDevice();
    if (!device)
        throw q3DError("Can't load %s: %s", imagePath, "no device");
    // A surface, so that a picture of any size loads and copies straight onto the back buffer.
    image.reset(device->CreateRenderTargetBitmap(nullptr));
    D3DBitmap* backBuffer = device->GetBackBuffer();
    // The picture is loaded in the back buffer's format, or in format 0 when there is no back
    // buffer.
    if (!image || image->Load(imagePath, backBuffer ? backBuffer->GetFormat() : 0, 0) < 0) {
        // The error text is copied into a string before the reset below releases the bitmap that
        // holds it.
        const std::string reason = image && image->GetLastError() ? image->GetLastError() : "";
        image.reset();
        throw q3DError("Can't load %s: %s", imagePath, reason.c_str());
    }

    if (soundPath[0]) {
        sound = std::make_unique<SoundStream>();
        sound->Create(application->GetSoundSystem(), soundPath);
        sound->Play();
    }
    return 0;
}

int ShowImageState::Leave()
{
    if (sound) {
        sound->Pause();
        sound.reset();
    }
    image.reset();
    // Emptied paths mean each use must fill them again, or Enter skips straight on.
    imagePath[0] = '\0';
    soundPath[0] = '\0';
    return 0;
}

void ShowImageState::ScreenDraw()
{
    Device* device = context.application.GetDevice();
    if (!image || !device)
        return;
    // The pictures belong to the menus' 800 x 600 layout, centred on a larger target as the menus
    // are; a smaller target keeps their top left.
    const MenuOrigin origin = MenuOrigin::Centred(device);
    // A target narrower than 800 gives a negative x, which is clamped to 0, so the picture stays
    // at the top left.
    image->CopyTo(std::max(origin.x, 0), std::max(origin.y, 0), device->GetBackBuffer());
}

bool ShowImageState::ScreenKeyDown(int code)
{
    ShowNextState();
    return true;
}

void ShowImageState::MouseUp(int button, int x, int y, float secondsSincePress)
{
    // The release is passed on as key code 27 through KeyDown, the same path a key press takes.
    KeyDown(27);
}

int ShowImageState::ShowNextState()
{
    Application* application = &context.application;
    if (!nextState) {
        // With no next screen the program quits with this message rather than stay on the picture.
        application->Quit("No next state set when showing image in ShowImageState");
        return 0;
    }
    return application->SetState(nextState);
}
