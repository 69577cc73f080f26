/*
 * The multiplayer front screen: the player edits a name and toggles the profanity filter, then
 * joins or hosts. Enter clears any client or server request and builds the labels and buttons.
 * Clicking the name label toggles editing, and while editing every key goes to TypeKey. Join and
 * Host first apply the filter setting and store the trimmed name. Join then requests a client and
 * opens the server list; Host starts a server and opens the host screen only if that server became
 * active.
 */
#include "menus/multiplayer/Multiplayer.h"

#include "app/framework/Application.h"
#include "app/framework/ImageButton.h"
#include "app/framework/Options.h"
#include "app/framework/TextLabel.h"
#include "engine/core/EngineLog.h"
#include "engine/font/BitmapFont.h"
#include "menus/common/TrimSpaces.h"
#include "menus/common/TypedCharacter.h"
#include "menus/front/MainMenu.h"
#include "menus/host/HostGame.h"
#include "menus/multiplayer/ServerList.h"
#include "mission/RunningMission.h"
#include "mission/session/NetworkStart.h"
#include "multiplayer/NetworkServer.h"
#include "multiplayer/ProfanityFilter.h"
#include "platform/os/VirtualKeys.h"
#include "renderer/Device.h"

#include <cstdio>

namespace {

constexpr const char* folder = "GameData/Menus/Multiplayer/";
constexpr std::uint32_t Black = 0xFF000000;
constexpr std::uint32_t Red = 0xFFD42121;
constexpr int NameGap = 8;

} // namespace

Multiplayer::Multiplayer(const ScreenContext& context) : MenuScreen(context) {}

int Multiplayer::Enter()
{
    Application* application = &context.application;
    RunningMission* mission = &context.mission.running;
    // Both requests are cleared on entry, so coming back here from a later screen drops any role
    // until a button sets one again.
    mission->RequestClient(false);
    mission->RequestServer(false);
    LoadBackdrop("GameData/Menus/Multiplayer/backdrop.tga");
    const int ox = X0(), oy = Y0();
    BitmapFont* font = application->GetFont(Application::CourierMedium);
    auto label = [&](int x, int y, const char* text) {
        auto made = std::make_unique<TextLabel>(ox + x, oy + y, font, text);
        made->SetScale(LabelScale);
        made->SetText(text);
        made->normalColour = Black;
        made->hoverColour = Red;
        return AddWidget(std::move(made));
    };
    nameLabel = label(141, 152, "Name:");
    // The label is widened to 500 pixels so it covers the area where ScreenDraw prints the name
    // after "Name:".
    nameLabel->width = 500;
    // The filter label sits one scaled line plus 6 pixels below the name label; without a font a
    // line height of 14 is used.
    const int lineHeight = font ? int(float(font->GetLineHeight()) * LabelScale) : 14;
    profanityLabel = label(141, 158 + lineHeight, "");
    UpdateProfanityLabel();
    buttons[CancelButton] = AddButton(folder, "Cancel", ox + 221, oy + 561);
    buttons[JoinGameButton] = AddButton(folder, "JoinGame", ox + 365, oy + 561);
    buttons[HostGameButton] = AddButton(folder, "HostGame", ox + 501, oy + 561);
    // The name as the options keep it: the limit holds for typing only.
    name = context.options.GetPlayerName();
    editing = false;
    cursor = 0.5f;
    return 0;
}

int Multiplayer::Leave()
{
    ReleaseAll();
    for (ImageButton*& button : buttons)
        button = nullptr;
    nameLabel = profanityLabel = nullptr;
    editing = false;
    return 0;
}

void Multiplayer::UpdateProfanityLabel()
{
    if (profanityLabel)
        profanityLabel->SetText(context.options.GetOption(Options::ProfanityFilterOn) ? "Profanity Filter: On"
                                                                                           : "Profanity Filter: Off");
}

void Multiplayer::ScreenDraw()
{
    const Canvas canvas = GetCanvas();
    if (!canvas)
        return;
    if (editing) {
        cursor -= context.application.GetFrameTime();
        if (cursor < -0.5f)
            cursor = 0.5f;
    }
    if (canvas.font && nameLabel) {
        canvas.font->red = canvas.font->green = canvas.font->blue = 0.0f;
        // The name starts after the scaled width of "Name:" plus an 8-pixel gap, measured with the
        // same font that draws it.
        const int x = nameLabel->x + int(float(canvas.font->GetTextWidth("Name:")) * LabelScale) + NameGap;
        const std::string shown = name + (editing && cursor > 0.0f ? "_" : "");
        canvas.font->DrawText(canvas.device, x, nameLabel->y, LabelScale, shown.c_str());
        canvas.font->red = canvas.font->green = canvas.font->blue = 1.0f;
    }
}

void Multiplayer::StoreName()
{
    // Copying into the 25-byte buffer cuts the name to 24 characters before trimming, so a longer
    // name taken from the options is shortened here.
    char text[NameSize] = {};
    std::snprintf(text, sizeof text, "%s", name.c_str());
    TrimSpaces(text);
    name = text;
    Options* options = &context.options;
    options->SetPlayerName(text, true);
    options->SaveConfig();
}

void Multiplayer::TypeKey(int code)
{
    using namespace platform::os;
    if (code == VK_BACK) {
        if (!name.empty())
            name.pop_back();
        return;
    }
    if (code == VK_RETURN || code == VK_ESCAPE) {
        editing = false;
        StoreName();
        return;
    }
    // Typing stops at 23 characters or at a scaled width over 300 pixels; Backspace, Enter and
    // Escape were handled above and still work.
    if (name.size() >= MaxNameLength)
        return;
    BitmapFont* font = context.application.GetFont(Application::CourierMedium);
    if (font && float(font->GetTextWidth(name.c_str())) * LabelScale > MaxNameWidth)
        return;
    const char character = TypedCharacter(code, context.application.GetKeyState(VK_SHIFT) != 0);
    // The percent sign would be read as a format by whoever prints the name.
    if (!character || character == '%')
        return;
    // No leading space and no two spaces in a row are allowed; trailing spaces are removed by the
    // trim in StoreName.
    if (character == ' ' && (name.empty() || name.back() == ' '))
        return;
    name += character;
}

bool Multiplayer::ScreenKeyDown(int code)
{
    using namespace platform::os;
    // While editing, every key is consumed, so Escape ends editing instead of leaving the screen.
    if (editing) {
        TypeKey(code);
        return true;
    }
    // Outside editing, Backspace and Escape return to the main menu; other keys return false and
    // are left to the caller.
    if (code == VK_BACK || code == VK_ESCAPE) {
        context.flow.GoTo(ScreenId::MainMenu);
        return true;
    }
    return false;
}

void Multiplayer::JoinGame()
{
    context.mission.running.RequestClient(true);
    context.flow.GoTo(ScreenId::ServerList);
}

void Multiplayer::HostGame()
{
    Application* application = &context.application;
    RunningMission* mission = &context.mission.running;
    mission->RequestServer(true);
    context.mission.network.StartServer();
    // If the server did not become active, the request is withdrawn and the failure is both logged
    // and shown as a message.
    if (NetworkServer::IsActive()) {
        context.flow.GoTo(ScreenId::HostGame);
        return;
    }
    mission->RequestServer(false);
    LogToEngine("Failed to start the server.");
    application->ShowMessageText(8000, "Failed to start the server.");
}

void Multiplayer::MouseUp(int button, int x, int y, float secondsSincePress)
{
    Widget* widget = context.application.FindWidgetAt(x, y, 0);
    if (!widget)
        return;
    if (widget == buttons[CancelButton]) {
        KeyDown(platform::os::VK_ESCAPE);
    } else if (widget == buttons[JoinGameButton] || widget == buttons[HostGameButton]) {
        // The global profanity filter is set to match the option before either network role
        // starts.
        if (context.options.GetOption(Options::ProfanityFilterOn))
            ProfanityFilter::Enable();
        else
            ProfanityFilter::Disable();
        editing = false;
        StoreName();
        if (widget == buttons[JoinGameButton])
            JoinGame();
        else
            HostGame();
    } else if (widget == nameLabel) {
        // Each click on the name toggles editing and restarts the blink; the name is stored both
        // on entering and on leaving edit mode.
        editing = !editing;
        cursor = 0.5f;
        StoreName();
    } else if (widget == profanityLabel) {
        Options* options = &context.options;
        // The option flips between 0 and 1 and the label is updated; the filter itself only
        // changes when Join or Host is pressed.
        options->SetOption(Options::ProfanityFilterOn, options->GetOption(Options::ProfanityFilterOn) ? 0 : 1);
        UpdateProfanityLabel();
    } else {
        MenuScreen::MouseUp(button, x, y, secondsSincePress);
    }
}
