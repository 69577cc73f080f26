/*
 * Puts a full-screen device into the menus' 800 x 600 16-bit mode, unloading the application's
 * resources before the change, loading them again afterward and reapplying the options.
 */
#include "app/framework/MenuDisplay.h"

#include "app/framework/Application.h"
#include "app/framework/Options.h"
#include "platform/os/Window.h"
#include "renderer/Device.h"

#include <string>

namespace {

constexpr int MenuWidth = 800;
constexpr int MenuHeight = 600;
constexpr int MenuBits = 16;

} // namespace

bool SwitchToMenuDisplay(Application& application)
{
    Device* device = application.GetDevice();
    if (application.IsWindowed() || !device)
        return true;
    ModeInfo mode{};
    device->GetCurrentMode(&mode);
    // Already in the menu mode: nothing is unloaded or made again.
    if (device->GetTargetWidth() == MenuWidth && device->GetTargetHeight() == MenuHeight && mode.bitsPerPixel == MenuBits)
        return true;
    // Resources are loaded again after the change whether or not it succeeds, so a failed switch
    // still leaves them loaded.
    application.UnloadResources();
    const bool switched = device->ChangeResolution(MenuWidth, MenuHeight, MenuBits, -1) >= 0;
    if (switched) {
        application.SetScreenWidth(MenuWidth);
        application.SetScreenHeight(MenuHeight);
        // The cursor is confined to the new target size.
        if (platform::os::Window* window = device->GetWindow())
            window->ClipCursor(0, 0, device->GetTargetWidth(), device->GetTargetHeight());
    } else {
        const std::string error = device->GetLastError() ? device->GetLastError() : "";
        device->Log("Error switching to the menus' resolution: %s", error.c_str());
    }
    application.LoadResources();
    if (Options* options = Options::Instance())
        options->Apply();
    return switched;
}
