/*
 * Forms the common base of menu screens. It owns their widgets and bitmaps, registers the widgets
 * with the application, and frees everything in ReleaseAll, which the destructor also runs.
 * LoadBackdrop sets the screen's origin by centring the backdrop. Update and Draw wrap the
 * screen's own ScreenUpdate and ScreenDraw with the backdrop and the chat line. KeyDown and
 * MouseUp pass input on to ScreenKeyDown and to the accept and back buttons.
 */
#include "menus/common/MenuScreen.h"

#include "app/framework/Application.h"
#include "app/framework/ImageButton.h"
#include "app/framework/Widget.h"
#include "engine/core/q3DError.h"
#include "engine/font/BitmapFont.h"
#include "engine/filesystem/PackFile.h"
#include "menus/flow/MenuParts.h"
#include "mission/input/ChatLine.h"
#include "renderer/Device.h"

#include <algorithm>
#include <cstring>

namespace {

D3DBitmap* LoadMenuBitmap(Device* device, const char* requested, const LoadFailure& failure)
{
    return MenuParts::LoadPicture(device, requested ? requested : "", MenuScreen::ResolveMenuPath(requested), failure);
}

} // namespace

MenuScreen::~MenuScreen()
{
    ReleaseAll();
}

std::string MenuScreen::ResolveMenuPath(const char* path)
{
    if (!path)
        return {};
    // Only paths that start with "Menus/" and cannot be opened as given are tried under
    // "GameData/". If neither opens, the path is returned unchanged.
    if (std::strncmp(path, "Menus/", 6) == 0 && !PackFileCanOpen(path)) {
        const std::string fallback = std::string("GameData/") + path;
        if (PackFileCanOpen(fallback.c_str()))
            return fallback;
    }
    return path;
}

void MenuScreen::LoadBackdrop(const char* path, const LoadFailure& failure)
{
    // The previous backdrop is destroyed before the new one is loaded, so loading twice does not
    // leave the first one behind.
    if (backdrop) {
        backdrop->Destroy();
        backdrop = nullptr;
    }
    backdrop = LoadMenuBitmap(context.application.GetDevice(), path, failure);
    Device* device = context.application.GetDevice();
    // This centres the backdrop: on a 1024 x 768 target, an 800 x 600 backdrop gets the origin
    // (112, 84).
    x0 = device->GetTargetWidth() / 2 - backdrop->GetWidth() / 2;
    y0 = device->GetTargetHeight() / 2 - backdrop->GetHeight() / 2;
}

D3DBitmap* MenuScreen::LoadBitmap(const char* path, const LoadFailure& failure)
{
    D3DBitmap* bitmap = LoadMenuBitmap(context.application.GetDevice(), path, failure);
    // The bitmap is kept in bitmaps so that ReleaseAll destroys it.
    bitmaps.push_back(bitmap);
    return bitmap;
}

ImageButton* MenuScreen::AddButton(const char* folder, const char* name, int x, int y, bool withNormal)
{
    // For folder "A/" and name "Ok", the base is "A/OkD.tga" or its GameData fallback. Dropping
    // its last five characters, "D.tga", leaves the stem that all three image names are built
    // from.
    const std::string base = ResolveMenuPath((std::string(folder) + name + "D.tga").c_str());
    // The pressed image decides the folder actually used, so a fallback applies to all three.
    const std::string stem = base.substr(0, base.size() - 5);
    auto button = std::make_unique<ImageButton>(x, y, context.application.GetDevice(), (stem + "D.tga").c_str(),
                                                (stem + "O.tga").c_str(), withNormal ? (stem + ".tga").c_str() : nullptr);
    return AddWidget(std::move(button));
}

void MenuScreen::Register(std::unique_ptr<Widget> widget)
{
    // The application gets only the raw pointer; the screen keeps ownership in widgets.
    context.application.AddWidget(widget.get());
    widgets.push_back(std::move(widget));
}

void MenuScreen::RemoveWidget(Widget* widget)
{
    auto found = std::find_if(widgets.begin(), widgets.end(), [widget](const auto& owned) { return owned.get() == widget; });
    if (found == widgets.end())
        return;
    context.application.RemoveWidget(widget);
    // Clearing these stops MouseUp from matching a removed widget.
    if (acceptButton == widget)
        acceptButton = nullptr;
    if (backButton == widget)
        backButton = nullptr;
    widgets.erase(found);
}

void MenuScreen::ReleaseAll()
{
    if (!widgets.empty()) {
        Application* application = &context.application;
        // Every widget is unregistered before the vector frees it, so the application keeps no
        // pointer to a destroyed widget.
        for (auto& widget : widgets)
            application->RemoveWidget(widget.get());
        widgets.clear();
    }
    acceptButton = nullptr;
    backButton = nullptr;
    for (D3DBitmap* bitmap : bitmaps)
        bitmap->Destroy();
    bitmaps.clear();
    if (backdrop)
        backdrop->Destroy();
    backdrop = nullptr;
}

void MenuScreen::DrawBackdrop(bool atOrigin) const
{
    Device* device = context.application.GetDevice();
    if (!device || !backdrop)
        return;
    // With atOrigin, the backdrop is drawn at the centred origin set by LoadBackdrop; otherwise it
    // goes to the target's top left.
    if (atOrigin)
        backdrop->CopyTo(x0, y0, device->GetBackBuffer());
    else
        backdrop->CopyTo(0, 0, device->GetBackBuffer());
}

MenuScreen::Canvas MenuScreen::GetCanvas() const
{
    Application* application = &context.application;
    Canvas canvas;
    canvas.device = application->GetDevice();
    if (canvas.device)
        canvas.font = application->GetFont(Application::CourierMedium);
    return canvas;
}

void MenuScreen::DrawBlackText(const std::function<void(Device*, BitmapFont*)>& drawText) const
{
    const Canvas canvas = GetCanvas();
    if (!canvas || !canvas.font)
        return;
    BitmapFont* font = canvas.font;
    // The shared font is switched to black for the callback and reset to white after it.
    font->red = font->green = font->blue = 0.0f;
    drawText(canvas.device, font);
    font->red = font->green = font->blue = 1.0f;
}

void MenuScreen::UpdateChatLine() { ChatLine::Instance().Update(); }

void MenuScreen::DrawChatLine() { ChatLine::Instance().Draw(); }

void MenuScreen::Update()
{
    // The chat line is updated and drawn only when the screen has chat and the frame marks it as
    // drawn.
    if (frame.chat && frame.chatDrawn)
        UpdateChatLine();
    ScreenUpdate();
}

void MenuScreen::Draw()
{
    if (frame.backdropFirst)
        DrawBackdrop();
    ScreenDraw();
    if (frame.chat && frame.chatDrawn)
        DrawChatLine();
}

void MenuScreen::KeyDown(int code)
{
    // A chat line being typed keeps every key. Otherwise the bound chat keys (global, team and
    // personal message) run after the screen's answer: always for its own keys (Enter, Esc and
    // Backspace), even when they have just switched screens, and for any other key the screen did
    // not keep as typed text.
    if (frame.chat && ChatLine::Instance().KeyDown(code))
        return;
    const bool kept = ScreenKeyDown(code);
    // These are Enter, Escape and Backspace.
    const bool screenKey = code == 13 || code == 27 || code == 8;
    if (frame.chat && (!kept || screenKey))
        ChatLine::Instance().RunKeyBindings(code);
}

void MenuScreen::MouseUp(int button, int x, int y, float secondsSincePress)
{
    Widget* widget = context.application.FindWidgetAt(x, y, 0);
    if (!widget)
        return;
    // The accept button acts as Enter and the back button as the screen's backKey, so clicks and
    // keys both go through ScreenKeyDown.
    if (widget == acceptButton)
        KeyDown(13);
    else if (widget == backButton)
        KeyDown(backKey);
}
