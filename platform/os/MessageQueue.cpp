/*
 * Turns SDL's events into the game's window messages and hands them out through a small polling
 * and waiting API. Translate picks a helper by event type; each helper fills a Message and says
 * whether it made one, dropping events with no known window, events from touch input and kinds the
 * game does not use. TakeMessage, WaitMessage and WaitMessageFor pull SDL events until one
 * translates, so untranslated events are used up and lost. DispatchMessage hands a message to its
 * window's Send, and PostQuitMessage feeds a quit event back through the same path.
 */
#include "platform/os/Keyboard.h"
#include "platform/os/Messages.h"
#include "platform/os/VirtualKeys.h"
#include "platform/os/Window.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

// The window messages of the game, made from SDL's events. Each event makes at most one message,
// so the queue needs no store of its own beyond SDL's.
namespace platform::os {

namespace {

// Reads SDL's current modifier state rather than the event's own, and maps only Shift and Ctrl;
// Alt is carried elsewhere, in key messages' lParam.
unsigned ModifierFlags()
{
    unsigned flags = 0;
    SDL_Keymod modifiers = SDL_GetModState();
    if (modifiers & KMOD_SHIFT)
        flags |= MK_SHIFT;
    if (modifiers & KMOD_CTRL)
        flags |= MK_CONTROL;
    return flags;
}

unsigned ButtonFlags(Uint32 buttons)
{
    unsigned flags = 0;
    if (buttons & SDL_BUTTON_LMASK)
        flags |= MK_LBUTTON;
    if (buttons & SDL_BUTTON_RMASK)
        flags |= MK_RBUTTON;
    if (buttons & SDL_BUTTON_MMASK)
        flags |= MK_MBUTTON;
    if (buttons & SDL_BUTTON_X1MASK)
        flags |= MK_XBUTTON1;
    if (buttons & SDL_BUTTON_X2MASK)
        flags |= MK_XBUTTON2;
    return flags;
}

// SDL_BUTTON(n) shifts 1 left by n-1, so only 1..32 fit a Uint32: button 3 gives 4, and anything
// outside that range gives no bit.
Uint32 ButtonMask(Uint8 button)
{
    return button >= 1 && button <= 32 ? SDL_BUTTON(button) : 0;
}

// Keys go to the window named in the event, or else to the one with the keyboard focus.
Window* KeyWindow(Uint32 windowId)
{
    if (Window* window = Window::FromSdlWindowId(windowId))
        return window;
    return Window::FromSdlWindow(SDL_GetKeyboardFocus());
}

// Converts the event's window coordinates with WindowToContent before packing the pair through
// MakeLParam.
std::intptr_t PackPosition(const Window& window, int x, int y)
{
    window.WindowToContent(x, y);
    return MakeLParam(x, y);
}

bool TranslateKey(const SDL_KeyboardEvent& key, Message& out)
{
    int virtualKey = VirtualKeyFromScancode(key.keysym.scancode);
    if (virtualKey == 0)
        return false;
    Window* window = KeyWindow(key.windowID);
    if (!window)
        return false;
    bool pressed = key.type == SDL_KEYDOWN;
    // The Alt key's own event counts as Alt held. Alt+F4 down gives WM_SYSKEYDOWN, Ctrl+Alt+X
    // gives WM_KEYDOWN, and F10 alone gives WM_SYSKEYDOWN.
    bool altDown = (key.keysym.mod & KMOD_ALT) != 0 || virtualKey == VK_MENU;
    bool ctrlDown = (key.keysym.mod & KMOD_CTRL) != 0;
    // Alt combinations (and F10, the menu key) are system keys; with Ctrl held they are not.
    bool system = (altDown && !ctrlDown) || virtualKey == VK_F10;

    // A release sets both previously-down and released, an auto-repeat press sets only
    // previously-down, and a first press sets neither.
    std::intptr_t lParam = 1;
    if (IsExtendedScancode(key.keysym.scancode))
        lParam |= KEY_EXTENDED;
    if (altDown)
        lParam |= KEY_ALT_DOWN;
    if (!pressed)
        lParam |= KEY_PREVIOUSLY_DOWN | KEY_RELEASED;
    else if (key.repeat)
        lParam |= KEY_PREVIOUSLY_DOWN;

    out.window = window;
    out.message = pressed ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
    out.wParam = std::uintptr_t(virtualKey);
    out.lParam = lParam;
    return true;
}

bool TranslateButton(const SDL_MouseButtonEvent& button, Message& out)
{
    Window* window = Window::FromSdlWindowId(button.windowID);
    // Mouse events SDL synthesizes from touch carry SDL_TOUCH_MOUSEID and are dropped, so a touch
    // does not also arrive as a click.
    if (!window || button.which == SDL_TOUCH_MOUSEID)
        return false;
    // which stays 0 except for the side buttons; it lands in wParam's high 16 bits.
    unsigned down, up, doubleClick, which = 0;
    switch (button.button) {
    case SDL_BUTTON_LEFT:
        down = WM_LBUTTONDOWN, up = WM_LBUTTONUP, doubleClick = WM_LBUTTONDBLCLK;
        break;
    case SDL_BUTTON_RIGHT:
        down = WM_RBUTTONDOWN, up = WM_RBUTTONUP, doubleClick = WM_RBUTTONDBLCLK;
        break;
    case SDL_BUTTON_MIDDLE:
        down = WM_MBUTTONDOWN, up = WM_MBUTTONUP, doubleClick = WM_MBUTTONDBLCLK;
        break;
    // The side buttons (X's buttons 8 and 9; its 4 and 5 are the wheel, which SDL reports as such).
    case SDL_BUTTON_X1:
    case SDL_BUTTON_X2:
        down = WM_XBUTTONDOWN, up = WM_XBUTTONUP, doubleClick = WM_XBUTTONDBLCLK;
        which = button.button == SDL_BUTTON_X1 ? XBUTTON1 : XBUTTON2;
        break;
    default:
        return false;
    }
    // SDL's held-button state is forced to agree with this event, so wParam shows the buttons
    // after it. A left press always has the left bit set, and a left release never does, whether
    // or not SDL's state already reflected the change.
    Uint32 buttons = SDL_GetMouseState(nullptr, nullptr);
    if (button.state == SDL_PRESSED)
        buttons |= ButtonMask(button.button);
    else
        buttons &= ~ButtonMask(button.button);

    out.window = window;
    if (button.state == SDL_PRESSED)
        // The second press of a double click (and every even press after it) is the double click.
        out.message = button.clicks >= 2 && button.clicks % 2 == 0 ? doubleClick : down;
    else
        out.message = up;
    out.wParam = ButtonFlags(buttons) | ModifierFlags() | (std::uintptr_t(which) << 16);
    out.lParam = PackPosition(*window, button.x, button.y);
    return true;
}

bool TranslateWheel(const SDL_MouseWheelEvent& wheel, Message& out)
{
    Window* window = Window::FromSdlWindowId(wheel.windowID);
    if (!window || wheel.which == SDL_TOUCH_MOUSEID)
        return false;
    // preciseY carries fractional scrolling; when it is zero the whole-notch y is used. Half a
    // notch gives half of WHEEL_DELTA, rounded, and a scroll that rounds to 0 makes no message.
    float notches = wheel.preciseY != 0.0f ? wheel.preciseY : float(wheel.y);
    if (wheel.direction == SDL_MOUSEWHEEL_FLIPPED)
        notches = -notches;
    long delta = std::lround(notches * WHEEL_DELTA);
    if (delta == 0)
        return false;
    // The delta is clamped to a signed 16-bit range because MakeLParam packs it beside the flags
    // in wParam.
    if (delta > 32767)
        delta = 32767;
    if (delta < -32768)
        delta = -32768;
    out.window = window;
    out.message = WM_MOUSEWHEEL;
    out.wParam = std::uintptr_t(MakeLParam(int(ButtonFlags(SDL_GetMouseState(nullptr, nullptr)) | ModifierFlags()), int(delta)));
    out.lParam = PackPosition(*window, wheel.mouseX, wheel.mouseY);
    return true;
}

bool TranslateWindowEvent(const SDL_WindowEvent& event, Message& out)
{
    Window* window = Window::FromSdlWindowId(event.windowID);
    if (!window)
        return false;
    out.window = window;
    // Both parameters are cleared first, so a case that sets only one leaves the other 0.
    out.wParam = 0;
    out.lParam = 0;
    switch (event.event) {
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        out.message = WM_ACTIVATE;
        out.wParam = WA_ACTIVE;
        return true;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        out.message = WM_ACTIVATE;
        out.wParam = WA_INACTIVE;
        return true;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        out.message = WM_SIZE;
        // For a size change, data1 and data2 hold the new width and height.
        out.lParam = MakeLParam(event.data1, event.data2);
        return true;
    case SDL_WINDOWEVENT_CLOSE:
        out.message = WM_CLOSE;
        return true;
    default:
        return false;
    }
}

bool Translate(const SDL_Event& event, Message& out)
{
    switch (event.type) {
    case SDL_QUIT:
        // A quit carries no window, so DispatchMessage returns 0 for it without sending it
        // anywhere.
        out = Message{nullptr, WM_QUIT, 0, 0};
        return true;
    case SDL_WINDOWEVENT:
        return TranslateWindowEvent(event.window, out);
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        return TranslateKey(event.key, out);
    case SDL_MOUSEMOTION: {
        Window* window = Window::FromSdlWindowId(event.motion.windowID);
        if (!window || event.motion.which == SDL_TOUCH_MOUSEID)
            return false;
        out.window = window;
        out.message = WM_MOUSEMOVE;
        out.wParam = ButtonFlags(event.motion.state) | ModifierFlags();
        out.lParam = PackPosition(*window, event.motion.x, event.motion.y);
        return true;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        return TranslateButton(event.button, out);
    case SDL_MOUSEWHEEL:
        return TranslateWheel(event.wheel, out);
    default:
        return false;
    }
}

} // namespace

bool TakeMessage(Message& message)
{
    SDL_Event event;
    // Never blocks: events that make no message are discarded, and false means SDL's queue ran
    // dry.
    while (SDL_PollEvent(&event)) {
        if (Translate(event, message))
            return true;
    }
    return false;
}

void WaitMessage(Message& message)
{
    SDL_Event event;
    for (;;) {
        if (!SDL_WaitEvent(&event)) {
            // No event system to wait on: nothing can ever arrive, so end the caller's loop.
            message = Message{nullptr, WM_QUIT, 0, 0};
            return;
        }
        if (Translate(event, message))
            return;
    }
}

bool WaitMessageFor(Message& message, int timeoutMs)
{
    // A negative timeout counts as 0. Each wait takes only the time left before the deadline, so
    // skipped events cannot stretch the total. When time is up, one last non-blocking TakeMessage
    // still catches anything already queued.
    const std::uint64_t until = SDL_GetTicks64() + std::uint64_t(std::max(timeoutMs, 0));
    SDL_Event event;
    for (;;) {
        const std::uint64_t now = SDL_GetTicks64();
        if (now >= until || !SDL_WaitEventTimeout(&event, int(until - now)))
            return TakeMessage(message);
        if (Translate(event, message))
            return true;
    }
}

long DispatchMessage(const Message& message)
{
    // Messages with no window, and quit, are not sent and give 0.
    if (!message.window || message.message == WM_QUIT)
        return 0;
    return message.window->Send(message.message, message.wParam, message.lParam);
}

void PostQuitMessage()
{
    // Pushing SDL_QUIT lets the next take or wait return WM_QUIT through Translate, like a quit
    // from the system.
    SDL_Event event{};
    event.type = SDL_QUIT;
    SDL_PushEvent(&event);
}

void RemoveKeyMessages()
{
    // Pumping first moves key events still pending below SDL into its queue. The flush then drops
    // every event type from SDL_KEYDOWN through SDL_KEYUP.
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_KEYDOWN, SDL_KEYUP);
}

} // namespace platform::os
