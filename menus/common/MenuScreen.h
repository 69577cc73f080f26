#pragma once

#include "app/framework/GameState.h"
#include "app/framework/ImageButton.h"
#include "app/framework/Widget.h"
#include "menus/common/ScreenFlow.h"
#include "menus/flow/MenuParts.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class BitmapFont;
class D3DBitmap;
class Device;

// What every menu screen shares: a backdrop centred on the target, image buttons and other
// widgets registered with the Application, extra bitmaps, the chat line drawn and fed keys on top,
// and clicks on the accept and back buttons sent through the screen's own KeyDown so that mouse
// and keyboard share one path.
//
// A screen derives from MenuScreen and, in its Enter, calls LoadBackdrop first (that fixes the
// origin X0(), Y0()), then AddButton / AddWidget / LoadBitmap, and names its accept and back
// buttons with SetAcceptButton / SetBackButton. Its Leave calls ReleaseAll. A screen that keeps its
// pictures itself (the art, briefing, save list and options screens) loads no backdrop, and the
// frame then draws none.
//
// The frame is the base's: Update updates the chat line, then runs ScreenUpdate; Draw draws the
// backdrop at the origin, then ScreenDraw, then the chat line on top; KeyDown offers the key to the
// chat line being typed (which then keeps it), then to ScreenKeyDown, then to the chat bindings of
// the options: always for Enter, Esc and Backspace, and for another key unless the screen kept it. A screen without chat, one that draws under its
// backdrop, or one over the running game (which draws the chat line) says so in the Frame it is
// made with. The default MouseUp maps the accept button to KeyDown(13) and the back button to
// KeyDown(27) (or the key SetBackButton names); a screen with more buttons overrides MouseUp and
// calls MenuScreen::MouseUp for the rest.
class MenuScreen : public GameState {
public:
    ~MenuScreen() override;

    // The shared frame around the screen's own part (see above).
    void Update() final;
    void Draw() final;
    void KeyDown(int code) final;
    void MouseUp(int button, int x, int y, float secondsSincePress) override;
    bool IsMenu() const override { return true; }

    // A menu image path as it is found on disk: a "Menus/..." path that names no file is tried
    // as "GameData/Menus/...".
    static std::string ResolveMenuPath(const char* path);

    D3DBitmap* GetBackdrop() const { return backdrop; }
    int X0() const { return x0; }
    int Y0() const { return y0; }

protected:
    // The application, options and flow the screen was made with.
    ScreenContext context;

    // What the base does around the screen's own part of a frame.
    struct Frame {
        // The chat line: offered the keys and its bindings run; updated and drawn on top as
        // chatDrawn says.
        bool chat = true;
        // False where the game drawn under the screen updates and draws the line itself, or where
        // the screen draws it at its own time.
        bool chatDrawn = true;
        // The backdrop drawn at the origin before ScreenDraw; false for a screen that draws
        // something under it and so calls DrawBackdrop itself.
        bool backdropFirst = true;
    };

    explicit MenuScreen(const ScreenContext& context) : context(context) {}
    MenuScreen(const ScreenContext& context, Frame frame) : context(context), frame(frame) {}

    // The screen's own part of Update and Draw.
    virtual void ScreenUpdate() {}
    virtual void ScreenDraw() {}
    // The screen's own answer to a key the chat line did not keep. True when the screen keeps the
    // key (typed into its text): the chat bindings then do not see it, unless it is Enter, Esc or
    // Backspace.
    virtual bool ScreenKeyDown(int code) { return false; }
    // The chat line's frame and its drawing, as the base runs them; a screen that says chatDrawn
    // false runs them itself when it will.
    static void UpdateChatLine();
    static void DrawChatLine();

    // Loads the backdrop in the back buffer's format and computes the origin; throws q3DError
    // with the failure's text ("Can't load <path>" with the path as the screen names it).
    void LoadBackdrop(const char* path, const LoadFailure& failure = {});
    // Another bitmap owned by the screen until ReleaseAll; throws q3DError as LoadBackdrop.
    D3DBitmap* LoadBitmap(const char* path, const LoadFailure& failure = {});
    // A button from folder + name + ".tga" (normal, optional when withNormal is false), "O.tga"
    // (hover) and "D.tga" (pressed), placed at (x, y) as given (the caller adds the origin) and
    // registered. Throws the button's q3DError for a missing image.
    ImageButton* AddButton(const char* folder, const char* name, int x, int y, bool withNormal = true);
    // Registers a widget the screen hands over (labels, scroll bars); owned until ReleaseAll.
    template <class W>
    W* AddWidget(std::unique_ptr<W> widget)
    {
        W* raw = widget.get();
        Register(std::unique_ptr<Widget>(std::move(widget)));
        return raw;
    }
    // Unregisters and destroys one widget before ReleaseAll; ignores one the screen does not own.
    void RemoveWidget(Widget* widget);
    // Unregisters and destroys every widget, releases every bitmap; the origin stays.
    void ReleaseAll();

    void SetAcceptButton(Widget* widget) { acceptButton = widget; }
    void SetBackButton(Widget* widget, int key = 27)
    {
        backButton = widget;
        backKey = key;
    }

    // Copies the backdrop at the origin (or at (0, 0) for a screen laid out at fixed places).
    void DrawBackdrop(bool atOrigin = true) const;
    // The device to draw on and the menu font (courier medium; null when the application has
    // none). Without a device nothing is drawn and the canvas tests false.
    struct Canvas {
        Device* device = nullptr;
        BitmapFont* font = nullptr;
        explicit operator bool() const { return device != nullptr; }
    };
    Canvas GetCanvas() const;
    // Text the function draws with the menu font, black (white again after), when the device and
    // the font are there.
    void DrawBlackText(const std::function<void(Device*, BitmapFont*)>& drawText) const;

private:
    void Register(std::unique_ptr<Widget> widget);

    D3DBitmap* backdrop = nullptr;
    Frame frame;
    std::vector<D3DBitmap*> bitmaps;
    std::vector<std::unique_ptr<Widget>> widgets;
    Widget* acceptButton = nullptr;
    Widget* backButton = nullptr;
    int backKey = 27;
    int x0 = 0, y0 = 0;
};
