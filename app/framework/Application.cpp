/*
 * Implements the one process-wide Application, made on first use: it owns the current GameState,
 * forwards each input event to it, times each frame and draws the frame around that screen, and
 * keeps the notices, chat lines, centre message, tooltip, music, click sound, screenshots and
 * multiplayer log. A frame is Update (poll the joystick, pump the network hook, take the frame
 * time, update the screen) and then Draw (screen, widgets and overlays, tooltip, notices, chat,
 * centre message, cursor). KeyStates' frame opens in Update and closes at the end of Draw, so both
 * must run once per frame in that order. LoadResources needs a device; Enter calls it when one is
 * set, and Leave unloads everything after leaving the current screen.
 */
#include "app/framework/Application.h"

#include "app/framework/CamAlphaFadeEffect.h"
#include "app/framework/Options.h"
#include "app/framework/Singletons.h"
#include "app/framework/TextWrap.h"
#include "app/framework/Widget.h"
#include "engine/core/FormatText.h"
#include "engine/core/q3DError.h"
#include "engine/font/BitmapFont.h"
#include "engine/sprite/Sprite.h"
#include "media/InputSystem.h"
#include "media/Sound2D.h"
#include "media/SoundStream.h"
#include "platform/os/Path.h"
#include "platform/os/VirtualKeys.h"
#include "platform/os/Window.h"
#include "renderer/Device.h"

#include <sched.h>
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <optional>

using namespace platform::os;

namespace {

constexpr const char* clickSoundPath = "Sound/clicksound.wav";
constexpr const char* cursorPath = "GameData/Cursors/arrow.tga";
constexpr const char* arialLetters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789!#@$%&/()=+-'\",.;:<>_?^*{}|`~";
constexpr const char* armyLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789!#@$%&/()=+-'\",.;:<>_?";
constexpr const char* courierLetters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789!#@$%&/()=+-'\",.;:<>_?[]\\^*{}|`~";
constexpr const char* defaultPlayerName = "Bexal Player";
constexpr const char* screenshotFolder = "Screenshots";
// The longest format string or log text accepted; a longer one is dropped whole rather than cut.
constexpr int MaxFormatLength = 1792;
// Text kept from a notice, chat line or centre message: one less than TextSize, leaving room for a
// terminator in a TextSize buffer.
constexpr int MaxTextLength = Application::TextSize - 1;
// Axis readings from JoystickLow to JoystickHigh count as centred; below sends the lower code of
// an axis pair and above sends the higher.
constexpr int JoystickLow = 32760;
constexpr int JoystickHigh = 32776;
// Caps the mouse button count that SetInputSystem records; GetKeyState reads the fourth button
// only when more than three are counted.
constexpr int MaxMouseButtons = 4;
constexpr int MultiplayerLogCount = 10;

// The lone instance, made by Instance and deleted by the singleton teardown that Instance
// registers.
Application* application = nullptr;

std::string CutText(const char* text)
{
    // strnlen stops at MaxTextLength, so a 3000-character text keeps only its first 2047
    // characters.
    return std::string(text, strnlen(text, MaxTextLength));
}

// A dark plate under a centred message over a menu: the menus' pictures are light where the
// message goes, and the message keeps the colour its caller gave.
void DrawMessagePlate(Device* device, int x, int y, int width, int height)
{
    // The clear colour is saved and put back around the plate, so the next full clear uses the
    // device's own colour and not the plate's.
    std::uint32_t clearColour = 0;
    device->GetClearColor(&clearColour);
    device->SetClearColor(0xFF202020u);
    // The plate reaches 8 pixels past the text on each side and 4 above and below: text at (100,
    // 50), sized 200 x 16, gets x 92, y 46, width 216, height 24.
    const float plate[4] = {float(x - 8), float(y - 4), float(width + 16), float(height + 8)};
    device->Clear(true, false, false, plate);
    device->SetClearColor(clearColour);
}

std::string MultiplayerLogName(int number)
{
    return "multiplayer" + std::to_string(number) + ".log";
}

// The path of a file about to be made or changed, resolved without regard to case.
std::string WritePath(const std::string& name)
{
    // When the name cannot be resolved, it is used as given.
    return platform::os::ResolvePathForWrite(name).value_or(name);
}

bool FileInUse(const std::string& name)
{
    // A log counts as in use only when it resolves, stat succeeds and the file holds at least one
    // byte, so a missing or empty file is reused.
    const std::optional<std::string> path = platform::os::ResolvePath(name);
    struct stat info;
    return path && ::stat(path->c_str(), &info) == 0 && info.st_size > 0;
}

} // namespace

Application* Application::Instance()
{
    // The pointer is cleared before delete, so an Instance call made during the destructor does
    // not return the object being destroyed.
    if (!application) {
        application = new Application();
        AddSingleton([] {
            Application* object = application;
            application = nullptr;
            delete object;
        });
    }
    return application;
}

void EnsureApplication()
{
    // Makes the singleton exist without using it.
    Application::Instance();
}

Application::Application() = default;

void Application::SetDevice(Device* newDevice)
{
    // With the same device, the existing DeviceLog is kept.
    if (newDevice == device)
        return;
    // The old log is dropped before the pointer changes because it was built on the old device; a
    // null device leaves no log.
    deviceLog.reset();
    device = newDevice;
    if (device)
        deviceLog = std::make_unique<DeviceLog>(*device);
}

Application::~Application()
{
    // The master-server client is cleaned up here once the network code has one.
    music.reset();
    // Also freed here, so these objects are released even when Leave did not run.
    clickSound.reset();
    notices.clear();
    chatLines.clear();
}

int Application::Enter()
{
    // Without a device, the fonts, cursor and backdrop are not loaded here.
    if (device)
        LoadResources();
    clickSound = std::make_unique<Sound2D>();
    // A negative Create result is a failure: the half-made sound is freed before the throw, so
    // Leave and the destructor find no click sound.
    if (clickSound->Create(soundSystem, clickSoundPath) < 0) {
        clickSound.reset();
        throw q3DError("Can't load %s", clickSoundPath);
    }
    // The tooltip delay and the hover restart, so no tooltip is carried over from an earlier run.
    tooltipTimer = 0.0f;
    hoverWidget = nullptr;
    return 0;
}

void Application::LoadResources()
{
    // The parameters of one font: its characters, the space width and letter spacing for Load,
    // then the u offset, the fixed advance (-1 for none), a line height that is applied only when
    // positive, and the fill-spaces flag.
    struct FontRecipe {
        const char* path;
        const char* characters;
        int spaceWidth, letterSpacing;
        float uOffset;
        int fixedAdvance, lineHeight, fillSpaces;
    };
    // Static, so the string is built once and its c_str stays valid across reloads.
    static const std::string courierMediumLetters = std::string(arialLetters) + "[]";
    // Indexed by the Font enum: entry i must match enumerator i, from Arial at 0 to CourierMedium
    // at 7.
    const FontRecipe recipes[FontCount] = {
        {"GameData/Fonts/arial.tga", arialLetters, 6, -5, 0.0f, -1, -1, 0},
        {"GameData/Fonts/army.tga", armyLetters, 12, 0, 0.001f, -1, -1, 0},
        {"GameData/Fonts/digital.tga", "0123456789:", 12, 0, 0.004f, 26, -1, 0},
        {"GameData/Fonts/courier.tga", courierLetters, 8, -9, 0.0f, -1, 16, 0},
        {"GameData/Fonts/tooltip.tga", armyLetters, 8, 0, 0.0f, -1, 16, 1},
        {"GameData/Fonts/courier_bold.tga", armyLetters, 10, 3, 0.002f, -1, -1, 0},
        {"GameData/Fonts/arialSmall.tga", arialLetters, 8, 0, 0.0f, -1, -1, 0},
        {"GameData/Fonts/courier_medium.tga", courierMediumLetters.c_str(), 8, 3, 0.003f, -1, -1, 0},
    };
    for (int i = 0; i < FontCount; ++i) {
        const FontRecipe& recipe = recipes[i];
        fonts[i] = std::make_unique<BitmapFont>();
        fonts[i]->Load(device, recipe.path, recipe.characters, recipe.spaceWidth, recipe.letterSpacing);
        fonts[i]->uOffset = recipe.uOffset;
        fonts[i]->fixedAdvance = recipe.fixedAdvance;
        // A lineHeight of -1 keeps whatever height Load set.
        if (recipe.lineHeight > 0)
            fonts[i]->lineHeight = recipe.lineHeight;
        fonts[i]->fillSpaces = std::uint8_t(recipe.fillSpaces);
    }
    cursor = std::make_unique<Sprite>();
    cursor->Load(device, cursorPath);
    // The flag lets UnloadResources unregister only an effect that was registered.
    device->RegisterEffect(&CreateCamAlphaFadeEffect, "camalphafade");
    effectRegistered = true;

    tooltipBackdrop = std::make_unique<Sprite>();
    // The bitmap fills texture slot 0 of the backdrop's material; ownsTexture is set only after
    // Create succeeds.
    D3DBitmap* backdrop = device->CreateBitmap(&tooltipBackdrop->material.texture[0]);
    // An 8 x 8 texture, sized to the tooltip when it is drawn; a null bitmap or a failed Create
    // frees the sprite and throws with the bitmap's error text, if it has one.
    if (!backdrop || backdrop->Create("tooltipBackdrop", 8, 8, FormatR5G6B5, 0) < 0) {
        const std::string reason = backdrop && backdrop->GetLastError() ? backdrop->GetLastError() : "";
        tooltipBackdrop.reset();
        throw q3DError("Error creating the tooltip backdrop: %s", reason.c_str());
    }
    tooltipBackdrop->ownsTexture = true;
    // Drawn at 0.63 alpha, so the screen behind shows through.
    tooltipBackdrop->alpha = 0.63f;
}

void Application::UnloadResources()
{
    tooltipBackdrop.reset();
    // Checking the flag means a second Unload, or one after a Load that failed, does not
    // unregister again.
    if (device && effectRegistered)
        device->UnregisterEffect("camalphafade");
    effectRegistered = false;
    if (device)
        device->SetMaterial(nullptr);
    cursor.reset();
    for (std::unique_ptr<BitmapFont>& font : fonts)
        font.reset();
}

int Application::Leave()
{
    // The current screen is left first, so that a screen that saves on leaving (the options)
    // does so when the program closes under it.
    const int result = SetState(nullptr);
    // A screen's q3DError is caught inside SetState, so the clean-up below still runs after one.
    if (device)
        device->SetMaterial(nullptr);
    clickSound.reset();
    ClearChatLines();
    ClearMessages();
    overlays.clear();
    UnloadResources();
    CloseMultiplayerLog();
    return result;
}

void Application::Update()
{
    // Opens the KeyStates frame that Draw closes with EndFrame.
    keyStates.BeginFrame();
    if (inputSystem)
        PollInput();
    if (hooks.pumpNetwork)
        hooks.pumpNetwork();
    // The frame time in seconds: the test clock when set, otherwise the device's value times 0.001
    // (16 becomes 0.016), otherwise 0 when there is no device.
    frameTime = frameClock ? frameClock() : device ? device->GetFrameTime() * 0.001f : 0.0f;
    if (currentState)
        currentState->Update();
    // Both timers count seconds; MouseMove resets the tooltip timer and MouseDown resets the press
    // timer.
    tooltipTimer += frameTime;
    pressTimer += frameTime;
    // Gives the network threads a turn: a game's uncapped frames do not wait otherwise.
    if (hooks.networkRole && IsNetworkGame(hooks.networkRole->Role()))
        sched_yield();
}

void Application::PollInput()
{
    // Only the joystick is polled; keys and mouse buttons arrive through KeyDown, KeyUp and the
    // Mouse methods.
    if (joystickIndex >= 0 && inputSystem->IsActive(joystickIndex)) {
        // Out of the centre band an axis sends its key every frame, never a release.
        const int x = inputSystem->GetJoystickX(joystickIndex);
        const int y = inputSystem->GetJoystickY(joystickIndex);
        // A negative reading is skipped. x = 100 sends 256 every frame, x = 40000 sends 257, and x
        // = 32768 sends nothing.
        if (x >= 0 && x < JoystickLow)
            KeyDown(256);
        else if (x > JoystickHigh)
            KeyDown(257);
        if (y >= 0 && y < JoystickLow)
            KeyDown(258);
        else if (y > JoystickHigh)
            KeyDown(259);
        // Buttons map to codes 262 and up. Unlike the axes, a button sends KeyDown only when it
        // changes to pressed and KeyUp only when it changes to released, compared with the state
        // stored last frame; a negative reading keeps the stored state.
        for (int i = 0; i < int(joystickButtons.size()); ++i) {
            const int state = inputSystem->GetJoystickButtonState(joystickIndex, i);
            if (state < 0)
                continue;
            const std::uint8_t down = state != 0;
            if (down && !joystickButtons[std::size_t(i)])
                KeyDown(262 + i);
            else if (!down && joystickButtons[std::size_t(i)])
                KeyUp(262 + i);
            joystickButtons[std::size_t(i)] = down;
        }
    }

    // The mouse's buttons and wheel come from the window's messages, in the order they happened
    // among the keys: read once a frame, a click and the key typed right after it swap places.
}

void Application::Draw()
{
    // Items are drawn in this order, so later ones lie on top: screen, widgets and overlays,
    // tooltip, notices, chat, centre message, cursor.
    if (device)
        device->BeginFrame(true, true);
    if (currentState)
        currentState->Draw();
    // The cursor is read once and shared by the widgets, the tooltip and the cursor sprite, so
    // they agree within a frame.
    int cursorX = 0, cursorY = 0;
    GetCursorPos(&cursorX, &cursorY);
    if (cursor) {
        cursor->x = cursorX;
        cursor->y = cursorY;
    }
    DrawWidgetsAndOverlays(cursorX, cursorY);
    DrawTooltip(cursorX, cursorY);
    // The frame the update ran with (a test's clock when one is set), so that a notice lasts the
    // game time it was given, however long the machine took to draw it.
    const int frameMs = int(std::lround(frameTime * 1000.0f));
    DrawNotices(frameMs);
    DrawChatLines(frameMs);
    DrawCenterMessage(frameMs);
    if (cursor && cursorVisible && device)
        cursor->Draw(device);
    if (device)
        device->EndFrame(true, true);
    // Closes the KeyStates frame that Update opened.
    keyStates.EndFrame();
}

void Application::DrawWidgetsAndOverlays(int cursorX, int cursorY)
{
    if (!device)
        return;
    // A copy, so that a widget's Run may register or remove widgets.
    const std::vector<Widget*> running(widgets.begin(), widgets.end());
    // The list keeps the newest widget first, so the newest runs first.
    for (Widget* widget : running)
        if (widget->visible)
            widget->Run(device, cursorX, cursorY);
    for (const std::unique_ptr<Overlay>& overlay : overlays) {
        if (!overlay->visible)
            continue;
        // Without keepFilter, the filter is changed only around this overlay's draw and then
        // restored, so later drawing is unaffected.
        if (!overlay->keepFilter)
            device->SetFilter(0, 2);
        overlay->sprite->Draw(device);
        if (!overlay->keepFilter)
            device->SetFilter(1, 2);
    }
}

void Application::DrawTooltip(int cursorX, int cursorY)
{
    BitmapFont* font = fonts[Tooltip].get();
    // A tooltip waits until the hover has lasted more than half a second of frame time.
    if (!device || !font || tooltipTimer <= 0.5f)
        return;
    Widget* widget = FindWidgetAt(cursorX, cursorY, 0);
    // Only the topmost visible widget under the cursor with a non-empty tooltip, and only while it
    // is still the widget MouseMove recorded; if a different widget comes under a still cursor,
    // nothing shows until the next move.
    if (!widget || !widget->tooltip[0] || widget != hoverWidget || !widget->visible)
        return;
    // The line count is one more than the number of newlines: "Fire\nReload" gives 2 lines and a
    // height of 2 x line height + 2.
    const int lines = 1 + int(std::count(widget->tooltip, widget->tooltip + std::strlen(widget->tooltip), '\n'));
    const int height = font->GetLineHeight() * lines + 2;
    const int width = font->GetTextWidth(widget->tooltip);
    // -1, -1 means not yet placed; MouseMove resets it when the hover changes, so the tooltip
    // stays put while the cursor moves within one widget.
    if (tooltipX == -1 && tooltipY == -1) {
        // Placed once per hover, kept inside the render target; a menu's inside its 800 x 600
        // layout, which a larger target centres with black around it.
        int left = 0, top = 0, right = device->GetTargetWidth(), bottom = device->GetTargetHeight();
        if (currentState && currentState->IsMenu() && right >= 800 && bottom >= 600) {
            left = (right - 800) / 2;
            top = (bottom - 600) / 2;
            right = left + 800;
            bottom = top + 600;
        }
        // Placed 16 pixels below the cursor, moved left if it would cross the right edge less 2,
        // and flipped above the cursor if it would cross the bottom. With a right edge of 800,
        // width 120 and cursor x 750, x becomes 800 - 2 - 120 = 678.
        tooltipX = cursorX;
        tooltipY = cursorY + 16;
        if (tooltipX + width > right - 2)
            tooltipX = right - 2 - width;
        if (tooltipY + height > bottom - 2)
            tooltipY = cursorY - height - 2;
        // Clamped last against the left and top, so a tooltip wider or taller than the area keeps
        // its start visible.
        tooltipX = std::max(tooltipX, left + 1);
        tooltipY = std::max(tooltipY, top + 1);
    }
    if (tooltipBackdrop) {
        // The backdrop starts 1 pixel left of and above the text and is 3 pixels wider.
        tooltipBackdrop->x = tooltipX - 1;
        tooltipBackdrop->y = tooltipY - 1;
        tooltipBackdrop->width = width + 3;
        tooltipBackdrop->height = height;
        tooltipBackdrop->Draw(device);
    }
    font->DrawText(device, tooltipX, tooltipY, 1.0f, widget->tooltip);
}

void Application::GetTooltipPosition(int* x, int* y) const
{
    if (x)
        *x = tooltipX;
    if (y)
        *y = tooltipY;
}

int Application::DrawWrappedText(const std::string& text, int y, bool draw)
{
    BitmapFont* font = fonts[Courier].get();
    if (text.empty() || !font || !device)
        return 0;
    // Wraps at the full target width, measuring each line with the courier font.
    const std::vector<std::string> lines = WrapText(text, device->GetTargetWidth(), [font](std::string_view line) {
        return font->GetTextWidth(std::string(line).c_str());
    });
    int offset = 0;
    for (const std::string& line : lines) {
        if (draw)
            font->DrawText(device, 0, y + offset, 1.0f, line.c_str());
        // Lines step by the line height less 4, so a 16-pixel font with 3 lines returns 36; with
        // draw false, the same height is returned without drawing.
        offset += font->GetLineHeight() - 4;
    }
    return offset;
}

void Application::DrawNotices(int frameMs)
{
    BitmapFont* font = fonts[Courier].get();
    // A negative hook value is clamped to 0.
    const int top = hooks.noticesTop ? std::max(hooks.noticesTop(), 0) : 0;
    int runningY = top;
    for (auto notice = notices.begin(); notice != notices.end();) {
        // With a time of -1, the notice is drawn once at the running position, moves the next one
        // down 20 pixels, and is removed; it never fades or slides.
        if (notice->time == -1) {
            // Shown for this one frame.
            if (font && device)
                font->DrawText(device, 0, runningY, 1.0f, notice->text.c_str());
            runningY += 20;
            notice = notices.erase(notice);
            continue;
        }
        // Time counts down before drawing, so a notice that goes below zero is removed without
        // being drawn again.
        notice->time -= frameMs;
        if (notice->time < 0) {
            notice = notices.erase(notice);
            continue;
        }
        // Notices slide up 4 pixels a frame into the room that expired ones above them left.
        int y = runningY;
        // Only the first notice drawn, while runningY is still top, slides when it was last drawn
        // lower: last at 60 with top 0, it draws at 56, then 52, and the notices after it follow
        // because runningY continues from its y.
        if (notice->y > top && runningY == top)
            y = std::max(notice->y - 4, top);
        // Fades over its last 100 ms (50 ms left gives 0.5); alpha is reset afterwards because the
        // font is shared.
        if (font)
            font->alpha = notice->time < 100 ? float(notice->time) * 0.01f : 1.0f;
        const int height = DrawWrappedText(notice->text, y, true);
        if (font)
            font->alpha = 1.0f;
        notice->y = y;
        runningY = y + height;
        ++notice;
    }
}

void Application::DrawChatLines(int frameMs)
{
    if (chatLines.empty())
        return;
    BitmapFont* font = fonts[Courier].get();
    // With no font or device, lines still count down and expire.
    if (!font || !device) {
        // Nothing to draw with: the lines still age.
        for (auto line = chatLines.begin(); line != chatLines.end();) {
            if (line->time < 1) {
                line = chatLines.erase(line);
                continue;
            }
            line->time -= frameMs;
            ++line;
        }
        return;
    }
    const int commandLineTop = hooks.commandLineTop ? hooks.commandLineTop() : -1;
    // The bottom of the chat block is the command line's top when the hook gives 0 or more,
    // otherwise one line height above the bottom of the target.
    const int bottom = commandLineTop >= 0 ? commandLineTop : device->GetTargetHeight() - font->GetLineHeight();
    int total = 0;
    // The total height is measured first (each line plus 4 pixels) so that the block can be laid
    // out upward from the bottom.
    for (const ChatLine& line : chatLines)
        total += DrawWrappedText(line.text, 0, false) + 4;
    // The height limit comes from the ChatLines option: a value of 5 gives 5 x 15 + 15 = 90
    // pixels, and the oldest lines at the tail are dropped until the block fits.
    const int limit = Options::Instance()->GetOption(Options::ChatLines) * 15 + 15;
    while (total > limit && !chatLines.empty()) {
        // The oldest line is at the tail.
        total -= DrawWrappedText(chatLines.back().text, 0, false) + 4;
        chatLines.pop_back();
    }
    int y = bottom - total;
    // Walks from the oldest line at the tail to the newest at the head. erase returns the
    // following element, and the next --line steps back from it, so no line is skipped.
    for (auto line = chatLines.end(); line != chatLines.begin();) {
        --line;
        if (line->time < 1) {
            line = chatLines.erase(line);
            continue;
        }
        font->red = line->red;
        font->green = line->green;
        font->blue = line->blue;
        // Fades over the last 200 ms: 100 ms left gives 0.5.
        font->alpha = line->time < 200 ? float(line->time) * 0.005f : 1.0f;
        line->y = y;
        y += DrawWrappedText(line->text, y, true) + 4;
        line->time -= frameMs;
    }
    // Colour and alpha are reset because the courier font is shared with the notices.
    font->red = font->green = font->blue = 1.0f;
    font->alpha = 1.0f;
}

void Application::DrawCenterMessage(int frameMs)
{
    // Drawn only for a positive time or -1 (which lasts until replaced); 0 and other negative
    // values show nothing.
    if (centerTime == 0 || (centerTime < 0 && centerTime != -1))
        return;
    if (BitmapFont* font = fonts[Arial].get(); font && device) {
        // Fully opaque above 400 ms, then fading: 200 ms left gives 0.5.
        font->alpha = centerTime == -1 || centerTime > 400 ? 1.0f : float(centerTime) * 0.0025f;
        font->red = centerRed;
        font->green = centerGreen;
        font->blue = centerBlue;
        const int width = font->GetTextWidth(centerText.c_str());
        // Centred using one line's height; any further lines hang below the centre.
        const int x = (device->GetTargetWidth() - width) / 2;
        const int y = (device->GetTargetHeight() - font->GetLineHeight()) / 2;
        if (currentState && currentState->IsMenu()) {
            // The plate lies under every line of the text, not only the first.
            const int lines = 1 + int(std::count(centerText.begin(), centerText.end(), '\n'));
            DrawMessagePlate(device, x, y, width, font->GetLineHeight() * lines);
        }
        font->DrawText(device, x, y, 1.0f, centerText.c_str());
        font->red = font->green = font->blue = font->alpha = 1.0f;
    }
    if (centerTime == -1)
        return;
    // Counts down and stops at 0, which hides the message from the next frame on.
    centerTime -= frameMs;
    if (centerTime < 0)
        centerTime = 0;
}

void Application::KeyDown(int code)
{
    // The key is recorded before the screen sees it, so the screen's own GetKeyState already reads
    // it as down.
    keyStates.Press(code);
    if (currentState)
        currentState->KeyDown(code);
}

void Application::KeyUp(int code)
{
    keyStates.Release(code);
    if (currentState)
        currentState->KeyUp(code);
    // F12 takes a screenshot on release, after the screen has seen the release.
    if (code == VK_F12)
        TakeScreenshot();
}

void Application::MouseMove(int x, int y)
{
    if (currentState)
        currentState->MouseMove(x, y);
    Widget* widget = FindWidgetAt(x, y, 0);
    // A change of hovered widget, to or from none included, restarts the tooltip delay and clears
    // the tooltip's placement.
    if (widget != hoverWidget) {
        tooltipTimer = 0.0f;
        hoverWidget = widget;
        tooltipX = tooltipY = -1;
    }
}

void Application::AddWidget(Widget* widget)
{
    // Pushed to the front, so where widgets overlap the newest one is found first and becomes the
    // hover, tooltip and click-sound widget.
    if (widget)
        widgets.push_front(widget);
}

void Application::RemoveWidget(Widget* widget)
{
    // Removes every occurrence; hoverWidget is cleared so that it no longer points to the removed
    // widget.
    widgets.remove(widget);
    if (hoverWidget == widget)
        hoverWidget = nullptr;
}

Widget* Application::FindWidgetAt(int x, int y, int n)
{
    for (Widget* widget : widgets) {
        // n counts only visible hits: n = 1 returns the second visible widget under the point, in
        // list order.
        if (widget->visible && widget->HitTest(x, y)) {
            if (n == 0)
                return widget;
            --n;
        }
    }
    return nullptr;
}

Application::Overlay* Application::AddOverlayImage(const char* path)
{
    auto overlay = std::make_unique<Overlay>();
    overlay->sprite = std::make_unique<Sprite>();
    // If Load throws, the overlay is not yet in the list and its unique_ptr frees it.
    overlay->sprite->Load(device, path);
    // At the head, so it is drawn first and the older overlays drawn after it cover it.
    overlays.push_front(std::move(overlay));
    return overlays.front().get();
}

void Application::RemoveOverlayImage(Overlay* overlay)
{
    // Matched by address; the sprite is freed with its overlay.
    overlays.remove_if([overlay](const std::unique_ptr<Overlay>& entry) { return entry.get() == overlay; });
}

void Application::MouseDoubleClick(int button, int x, int y)
{
    if (currentState)
        currentState->MouseDoubleClick(button, x, y);
}

void Application::MouseWheel(bool down, int x, int y)
{
    if (currentState)
        currentState->MouseWheel(down, x, y);
}

void Application::MouseDown(int button, int x, int y)
{
    // A double click needs a second press within half a second at exactly the same pixel;
    // doubleClick stops a third quick press from counting, so a triple click reads as a double
    // click and then a single one.
    keyStates.Press(KeyStates::MouseCode(button));
    const bool isDouble = pressTimer < 0.5f && !doubleClick && x == lastPressX && y == lastPressY;
    doubleClick = isDouble;
    lastPressX = x;
    lastPressY = y;
    if (currentState)
        currentState->MouseDown(button, x, y, isDouble);
    // pressTimer restarts after the screen's call, so MouseUp reports the seconds since this
    // press.
    pressTimer = 0.0f;
    Widget* widget = FindWidgetAt(x, y, 0);
    // The click sound plays only for the topmost visible widget under the press that has
    // clickSound set.
    if (widget && widget->clickSound && clickSound)
        clickSound->Play();
}

void Application::MouseUp(int button, int x, int y)
{
    keyStates.Release(KeyStates::MouseCode(button));
    if (currentState)
        currentState->MouseUp(button, x, y, pressTimer);
}

int Application::SetState(GameState* next)
{
    try {
        // A next screen with a negative save kind keeps the current stateKind.
        if (next && next->GetSaveKind() >= 0)
            stateKind = next->GetSaveKind();
        int result = 0;
        if (currentState)
            result = currentState->Leave();
        // previousState is the screen just left, even when next is null.
        previousState = currentState;
        currentState = next;
        if (next)
            result = next->Enter();
        return result;
    } catch (const q3DError& error) {
        if (device)
            device->Log("%s", error.GetText());
        if (handlingError) {
            // A screen that fails again while the program is ending on an error is dropped, so
            // that the first error's text stays and nothing recurses.
            currentState = nullptr;
            quit = true;
            return -1;
        }
        // The Quit below calls SetState(nullptr) itself; handlingError sends a second error raised
        // there to the branch above instead of recursing.
        handlingError = true;
        Quit(error.GetText());
        handlingError = false;
        return -1;
    }
}

bool Application::SaveStateKind(std::FILE* file) const
{
    // Written little-endian whatever the machine's byte order: kind 2 becomes the bytes 02 00 00
    // 00.
    const std::uint32_t value = std::uint32_t(stateKind);
    const unsigned char bytes[4] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
                                    static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
    return file && std::fwrite(bytes, 1, 4, file) == 4;
}

bool Application::LoadStateKind(std::FILE* file)
{
    unsigned char bytes[4];
    if (!file || std::fread(bytes, 1, 4, file) != 4)
        return false;
    const std::int32_t value = std::int32_t(std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 |
                                            std::uint32_t(bytes[2]) << 16 | std::uint32_t(bytes[3]) << 24);
    // Only 0 to 3 are accepted; any other value leaves stateKind unchanged and returns false, with
    // the 4 bytes already read.
    if (value < WaypointSelectionKind || value > NoKind)
        return false;
    stateKind = value;
    return true;
}

bool Application::IsInMenu() const
{
    return currentState && currentState->IsInGameMenu();
}

void Application::Quit(const char* message)
{
    // A message always wins and marks an error exit; null keeps a message fixed by SetExitMessage
    // and otherwise empties it.
    if (message) {
        std::snprintf(exitMessage, sizeof exitMessage, "%s", message);
        endsOnError = true;
    } else if (!exitMessageFixed) {
        exitMessage[0] = '\0';
    }
    quit = true;
    // The current screen is left at once; the quit flag ends the loop afterwards.
    SetState(nullptr);
}

void Application::SetExitMessage(const char* format, ...)
{
    std::va_list args;
    va_start(args, format);
    vFormatText(exitMessage, sizeof exitMessage, format, args);
    va_end(args);
    // Fixed, so a later Quit(nullptr) keeps this text.
    exitMessageFixed = true;
}

void Application::ShowMessage(int ms, const char* format, ...)
{
    // Formats longer than 1792 characters are dropped before formatting; the formatted text is cut
    // to TextSize.
    if (!format || std::strlen(format) > std::size_t(MaxFormatLength))
        return;
    char text[TextSize] = {};
    std::va_list args;
    va_start(args, format);
    vFormatText(text, sizeof text, format, args);
    va_end(args);
    ShowMessageText(ms, text);
}

void Application::ShowMessageText(int ms, const char* text)
{
    if (!text || !*text)
        return;
    notices.push_back({CutText(text), ms, 0});
}

void Application::ShowCenterMessage(float red, float green, float blue, const char* text, int ms)
{
    if (!text || !*text)
        return;
    centerText = CutText(text);
    centerTime = ms;
    centerRed = red;
    centerGreen = green;
    centerBlue = blue;
}

void Application::ClearCenterMessage()
{
    centerText.clear();
    centerTime = 0;
}

void Application::AddChatLine(float red, float green, float blue, const char* text)
{
    if (!text || !*text)
        return;
    std::size_t length = std::strlen(text);
    // 50 ms per character plus 2 s: 20 characters give (20 + 40) x 50 = 3000 ms, and more than 160
    // characters give a flat 10 s.
    const int time = length > 160 ? 10000 : int(length + 40) * 50;
    // Newest at the head; while the multiplayer log is open, each line is also written there
    // without a timestamp.
    chatLines.push_front({CutText(text), time, 0, red, green, blue});
    WriteMultiplayerLog(false, text);
}

void Application::GetCursorPos(int* x, int* y) const
{
    int cursorX = 0, cursorY = 0;
    // Without a device or a window, the position is 0, 0.
    if (device) {
        if (platform::os::Window* window = device->GetWindow())
            window->GetCursorPosition(cursorX, cursorY);
    }
    if (x)
        *x = cursorX;
    if (y)
        *y = cursorY;
}

void Application::SetInputSystem(InputSystem* system, int joystick, int joystickButtonTotal)
{
    inputSystem = system;
    joystickIndex = joystick;
    joystickButtonCount = joystickButtonTotal;
    // Reset before the null check, so a null system leaves no joystick buttons and no mouse
    // buttons but keeps the joystick index given.
    joystickButtons.clear();
    mouseButtonCount = 0;
    if (!system)
        return;
    // One stored state per button, all up; there are none when the joystick index is negative or
    // there are no buttons.
    joystickButtons.assign(std::size_t(joystick >= 0 && joystickButtonTotal > 0 ? joystickButtonTotal : 0), 0);
    const int mouse = system->GetMouseIndex();
    mouseButtonCount = mouse >= 0 ? system->GetButtonCount(mouse) : 0;
    // The count is clamped to the range 0 to MaxMouseButtons.
    if (mouseButtonCount > MaxMouseButtons)
        mouseButtonCount = MaxMouseButtons;
    if (mouseButtonCount < 0)
        mouseButtonCount = 0;
}

int Application::GetKeyState(int code) const
{
    constexpr int Down = 0x8000;
    // Key messages name Shift, Ctrl and Alt without their side.
    if (code == VK_LSHIFT || code == VK_RSHIFT)
        code = VK_SHIFT;
    else if (code == VK_LCONTROL || code == VK_RCONTROL)
        code = VK_CONTROL;
    else if (code == VK_LMENU || code == VK_RMENU)
        code = VK_MENU;
    if (code >= 0 && code < KeyStates::CodeCount) {
        // The fourth mouse button sends no message: the input system still tells it.
        if (code == VK_MBUTTON && inputSystem && mouseButtonCount > 3) {
            const int mouse = inputSystem->GetMouseIndex();
            if (mouse >= 0 && inputSystem->GetMouseButtonState(mouse, 3) > 0)
                return Down;
        }
        if (!keyStates.IsDown(code))
            return 0;
        const bool modifier = code == VK_SHIFT || code == VK_CONTROL || code == VK_MENU;
        // While the keysTyped hook reports that a text line takes the keys, ordinary keys read as
        // up; mouse codes and Shift, Ctrl and Alt still read.
        if (!KeyStates::IsMouseCode(code) && !modifier && hooks.keysTyped && hooks.keysTyped())
            return 0;
        return Down;
    }
    // Codes outside the KeyStates range read as up when they are below 256 or when there is no
    // joystick.
    if (!inputSystem || code < 256 || joystickIndex < 0)
        return 0;
    // Codes 256 to 261 are axis directions in pairs for X, Y and Z: an even code means below the
    // centre band and an odd code means above, so 259 reads 1 when Y > JoystickHigh.
    if (code <= 261) {
        const int axis = code < 258 ? inputSystem->GetJoystickX(joystickIndex)
                         : code < 260 ? inputSystem->GetJoystickY(joystickIndex)
                                      : inputSystem->GetJoystickZ(joystickIndex);
        if (axis < 0)
            return 0;
        const bool low = axis < JoystickLow, high = axis > JoystickHigh;
        const bool wanted = (code % 2 == 0) ? low : high;
        return wanted ? 1 : 0;
    }
    // 262 is button 0; a positive raw state is returned as it is.
    const int button = code - 262;
    if (button >= joystickButtonCount)
        return 0;
    const int state = inputSystem->GetJoystickButtonState(joystickIndex, button);
    return state > 0 ? state : 0;
}

int Application::PlayMusic(const char* path)
{
    if (!path)
        return -1;
    // The same file already playing and not paused is left running; the stored name is compared on
    // its first 259 characters.
    if (music && music->GetFileName()[0] && !music->IsPaused() &&
        std::string(music->GetFileName()).substr(0, 259) == path)
        return 0;
    // Any other call frees the old stream before making the new one, and the current volume
    // applies to each new stream.
    StopMusic();
    music = std::make_unique<SoundStream>();
    const int result = music->Create(soundSystem, path);
    music->SetVolume(musicVolume);
    // As in SetMusicLooping, 0 loops and 1 plays once.
    music->SetLoopCount(0);
    music->Play();
    return result;
}

void Application::StopMusic()
{
    music.reset();
}

void Application::SetMusicLooping(bool looping)
{
    if (music)
        music->SetLoopCount(looping ? 0 : 1);
}

void Application::SetMusicVolume(float volume)
{
    musicVolume = volume;
    if (music)
        music->SetVolume(volume);
}

int Application::TakeScreenshot()
{
    if (!device)
        return 0;
    // Refused while multisampling is on: a notice explains and 0 is returned.
    if (device->GetMultisamples() != 0) {
        ShowMessage(3000, "You can't take screenshots with anti-aliasing enabled");
        return 0;
    }
    D3DBitmap* backBuffer = device->GetBackBuffer();
    if (!backBuffer) {
        ShowMessage(3000, "Couldn't take a screenshot: there is no picture yet");
        return 0;
    }
    std::string folder = platform::os::ResolvePath(screenshotFolder).value_or(screenshotFolder);
    std::error_code error;
    // The folder is created if it is missing; a failure shows the system's error message.
    if (!std::filesystem::is_directory(folder, error)) {
        std::filesystem::create_directories(folder, error);
        if (error) {
            ShowMessage(3000, "Couldn't create the folder %s: %s", screenshotFolder, error.message().c_str());
            return 0;
        }
    }
    // Every screenshot probes from the counter on, so that a file already there (a gap filled
    // since, or one the first probe stopped short of) is never written over.
    int number = screenshotCounter;
    // Probes numbers upward from the counter: with files 0 to 2 present and the counter at 0,
    // number becomes 3.
    while (number < INT_MAX && platform::os::ResolvePath(folder + "/bexal-" + std::to_string(number) + ".tga"))
        ++number;
    // A file still exists here only when the probe stopped at INT_MAX.
    if (platform::os::ResolvePath(folder + "/bexal-" + std::to_string(number) + ".tga")) {
        ShowMessage(3000, "Couldn't take a screenshot: every number is taken in %s", screenshotFolder);
        return 0;
    }
    // The counter moves to the free number before saving, so a failed save retries that number
    // next time.
    screenshotCounter = number;
    const std::string name = "bexal-" + std::to_string(screenshotCounter) + ".tga";
    const std::string path = folder + "/" + name;
    if (backBuffer->SaveTga(path.c_str()) < 0) {
        const char* reason = backBuffer->GetLastError();
        ShowMessage(3000, "Couldn't save the screenshot %s/%s: %s", screenshotFolder, name.c_str(), reason ? reason : "");
        return 0;
    }
    // Only a successful save moves past the written number.
    ++screenshotCounter;
    return 1;
}

void Application::OpenMultiplayerLog()
{
    // Already open: the new session is marked in the same file with a timestamp instead of opening
    // another file.
    if (multiplayerLog) {
        WriteMultiplayerLog(true, "Starting new log session");
        return;
    }
    int chosen = -1;
    // Takes the lowest number whose file is missing or empty: with 0 and 1 non-empty and 2
    // missing, multiplayer2.log.
    for (int number = 0; number < MultiplayerLogCount && chosen < 0; ++number)
        if (!FileInUse(MultiplayerLogName(number)))
            chosen = number;
    bool append = false;
    if (chosen < 0) {
        // All ten in use: 0 is deleted, then 1 is renamed to 0, 2 to 1 and so on up to 9 to 8,
        // which frees 9; the first failure stops the shifting.
        bool rotated = std::remove(WritePath(MultiplayerLogName(0)).c_str()) == 0;
        for (int number = 1; number < MultiplayerLogCount && rotated; ++number)
            rotated = std::rename(WritePath(MultiplayerLogName(number)).c_str(),
                                  WritePath(MultiplayerLogName(number - 1)).c_str()) == 0;
        chosen = MultiplayerLogCount - 1;
        // The newest log could not be moved out of the way: carry on after its end.
        append = !rotated;
    }
    // Opened in binary mode, so the "\r\n" endings are written exactly; "wb" empties an existing
    // file.
    multiplayerLog.reset(std::fopen(WritePath(MultiplayerLogName(chosen)).c_str(), append ? "ab" : "wb"));
    // On failure the handle stays null and every later write is skipped; the failure is logged
    // only when there is a device.
    if (!multiplayerLog && device)
        device->Log("Couldn't open %s", MultiplayerLogName(chosen).c_str());
}

void Application::WriteMultiplayerLog(bool timeStamp, const char* text)
{
    // Nothing is written when the log is closed, the text is empty, or the text is longer than
    // 1792 characters.
    if (!multiplayerLog || !text || !*text || std::strlen(text) > std::size_t(MaxFormatLength))
        return;
    std::string line;
    if (timeStamp) {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        char stamp[32];
        // Month/day/year and the time, followed by a space before the text.
        std::strftime(stamp, sizeof stamp, "%m/%d/%y %H:%M:%S ", &local);
        line = stamp;
    }
    line += text;
    line += "\r\n";
    std::fwrite(line.data(), 1, line.size(), multiplayerLog.get());
    // Flushed after each line, so the file holds every line written so far.
    std::fflush(multiplayerLog.get());
}

const char* Application::GetPlayerName(int slot) const
{
    const char* name = playerSlots ? playerSlots->Name(slot) : nullptr;
    // Falls back to defaultPlayerName when there is no table or the name is empty.
    return name && name[0] ? name : defaultPlayerName;
}

void Application::ClearPlayerSlot(int slot)
{
    // The slot is narrowed to 16 bits: 65537 clears slot 1.
    if (playerSlots)
        playerSlots->Clear(std::uint16_t(slot));
}

bool Application::ClearPlayerSlotByAddress(const platform::net::PlayerId& id)
{
    return playerSlots && playerSlots->ClearByAddress(id);
}

bool Application::IsPlayerSlotInUse(int slot) const
{
    return playerSlots && playerSlots->InUse(slot);
}
