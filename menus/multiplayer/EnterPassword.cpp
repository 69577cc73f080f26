/*
 * A screen that collects a password and hands it to whichever network client and server exist.
 * Enter builds the backdrop, Continue button and label and clears the text; ScreenDraw prints the
 * text after the label; keys edit it; Enter, Escape and Continue all lead to Proceed, which either
 * returns to the host screen or connects and moves on to the waiting screen.
 */
#include "menus/multiplayer/EnterPassword.h"

#include "app/framework/Application.h"
#include "app/framework/ImageButton.h"
#include "app/framework/TextLabel.h"
#include "engine/font/BitmapFont.h"
#include "menus/common/ScreenNetwork.h"
#include "menus/common/TypedCharacter.h"
#include "menus/host/HostGame.h"
#include "menus/multiplayer/WaitingForHost.h"
#include "mission/RunningMission.h"
#include "mission/session/NetworkStart.h"
#include "multiplayer/NetworkClient.h"
#include "multiplayer/NetworkServer.h"
#include "platform/os/VirtualKeys.h"

namespace {

constexpr std::uint32_t Black = 0xFF000000;
constexpr int PasswordGap = 10;

} // namespace

EnterPassword::EnterPassword(const ScreenContext& context) : MenuScreen(context) {}

int EnterPassword::Enter()
{
    LoadBackdrop("GameData/Menus/EnterPassword/backdrop.tga");
    continueButton = AddButton("GameData/Menus/EnterPassword/", "Continue", X0() + 362, Y0() + 561);
    auto made = std::make_unique<TextLabel>(X0() + 284, Y0() + 188,
                                            context.application.GetFont(Application::CourierMedium), "Password:");
    made->normalColour = made->hoverColour = Black;
    label = AddWidget(std::move(made));
    password.clear();
    // cursor counts down by frame time from 0.5 to -0.5 and then restarts; the underscore shows
    // while it is positive, so it blinks once a second.
    cursor = 0.5f;
    return 0;
}

int EnterPassword::Leave()
{
    context.application.ClearCenterMessage();
    ReleaseAll();
    continueButton = nullptr;
    label = nullptr;
    return 0;
}

void EnterPassword::ScreenDraw()
{
    const Canvas canvas = GetCanvas();
    if (!canvas)
        return;
    cursor -= context.application.GetFrameTime();
    if (cursor < -0.5f)
        cursor = 0.5f;
    if (canvas.font && label) {
        // The font is switched to black for the password and reset to white afterwards, so later
        // drawing with this font is unaffected.
        canvas.font->red = canvas.font->green = canvas.font->blue = 0.0f;
        const std::string shown = password + (cursor > 0.0f ? "_" : "");
        canvas.font->DrawText(canvas.device, label->x + label->width + PasswordGap, label->y, 1.0f, shown.c_str());
        canvas.font->red = canvas.font->green = canvas.font->blue = 1.0f;
    }
}

void EnterPassword::Proceed()
{
    Application* application = &context.application;
    RunningMission* mission = &context.mission.running;
    if (mission->CancelWait())
        return;
    if (NetworkClient* client = context.network.Client())
        client->SetPassword(password.c_str());
    if (NetworkServer* server = context.network.Server())
        server->SetPassword(password.c_str());
    // Arriving from the host screen means the host was setting its own game's password, so no
    // connection is attempted.
    if (application->GetPreviousState() == context.flow.Get<HostGame>()) {
        context.flow.GoTo(ScreenId::HostGame);
        return;
    }
    context.mission.network.ConnectToServer();
    // The screen changes only if a connection exists and this screen is still the current state;
    // otherwise it stays up for another try.
    if (NetworkClient::IsConnected() && application->GetState() == this)
        context.flow.GoTo(ScreenId::WaitingForHost);
}

bool EnterPassword::ScreenKeyDown(int code)
{
    using namespace platform::os;
    // Every key is the password's: none runs a chat binding.
    if (code == VK_BACK) {
        if (!password.empty())
            password.pop_back();
        return true;
    }
    if (code == VK_RETURN || code == VK_ESCAPE) {
        Proceed();
        return true;
    }
    // Once 10 characters are typed, or the text is wider than 300 pixels, further characters are
    // ignored, while Backspace, Enter and Escape, handled above, still work.
    if (password.size() >= MaxLength)
        return true;
    BitmapFont* font = context.application.GetFont(Application::CourierMedium);
    if (font && font->GetTextWidth(password.c_str()) > MaxWidth)
        return true;
    const char character = TypedCharacter(code, context.application.GetKeyState(VK_SHIFT) != 0);
    // A key with no character gives 0 and is ignored; spaces are never added to a password.
    if (character && character != ' ')
        password += character;
    return true;
}

void EnterPassword::MouseUp(int button, int x, int y, float secondsSincePress)
{
    Widget* widget = context.application.FindWidgetAt(x, y, 0);
    // Continue sends Escape through KeyDown, so it follows the same path as pressing Enter or
    // Escape.
    if (widget && widget == continueButton)
        KeyDown(platform::os::VK_ESCAPE);
    else
        MenuScreen::MouseUp(button, x, y, secondsSincePress);
}
