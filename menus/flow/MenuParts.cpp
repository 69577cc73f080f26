#include "menus/flow/MenuParts.h"

#include "app/framework/Application.h"
#include "app/framework/ImageButton.h"
#include "engine/core/q3DError.h"
#include "mission/input/ChatLine.h"
#include "platform/os/Path.h"
#include "renderer/Device.h"

MenuParts::~MenuParts()
{
    Release();
}

std::string MenuParts::ResolveMenuPath(const std::string& path)
{
    if (path.rfind("Menus/", 0) == 0 && !platform::os::ResolvePath(path))
        return "GameData/" + path;
    return path;
}

D3DBitmap* MenuParts::OptionalBitmap(const std::string& path)
{
    try {
        return Bitmap(path);
    } catch (const q3DError&) {
        return nullptr;
    }
}

std::string LoadFailure::Say(const std::string& named, const char* bitmapError) const
{
    const std::string because = bitmapError ? bitmapError : "";
    switch (says) {
    case Says::CantLoadBecause:
        return "Can't load " + named + ": " + because;
    case Says::Path:
        return named;
    case Says::BitmapError:
        // A bitmap that could not even be made has no error of its own to tell.
        return because.empty() ? "Can't load " + named : because;
    case Says::Given:
        return given;
    case Says::CantLoad:
        break;
    }
    return "Can't load " + named;
}

D3DBitmap* MenuParts::LoadPicture(Device* device, const std::string& named, const std::string& path,
                                  const LoadFailure& failure)
{
    D3DBitmap* bitmap = nullptr;
    if (device)
        device->CreateRenderTargetBitmap(&bitmap);
    if (!bitmap)
        throw q3DError("%s", failure.Say(named, nullptr).c_str());
    D3DBitmap* backBuffer = device->GetBackBuffer();
    if (bitmap->Load(path.c_str(), backBuffer ? backBuffer->GetFormat() : 0, 0) < 0) {
        const std::string text = failure.Say(named, bitmap->GetLastError());
        bitmap->Destroy();
        throw q3DError("%s", text.c_str());
    }
    // A picture loaded from a file keeps its bytes as the file has them, and each copy onto the
    // back buffer is then drawn through a conversion. Bound once as a render target, it takes the
    // back buffer's own order, and every frame's copy is a plain copy on the GPU.
    D3DBitmap* target = device->GetRenderTarget();
    device->SetRenderTarget(bitmap, nullptr);
    device->SetRenderTarget(target, nullptr);
    return bitmap;
}

MenuParts::MenuParts(Application& application) : application(application) {}

D3DBitmap* MenuParts::Bitmap(const std::string& given, const LoadFailure& failure)
{
    Device* device = application.GetDevice();
    // Without a device nothing is drawn, so nothing is loaded (the screens' logic runs headless).
    if (!device)
        return nullptr;
    D3DBitmap* bitmap = LoadPicture(device, given, ResolveMenuPath(given), failure);
    bitmaps.push_back(bitmap);
    return bitmap;
}

ImageButton* MenuParts::Button(int x, int y, const std::string& given, bool normalImage)
{
    const std::string base = ResolveMenuPath(given);
    Device* device = application.GetDevice();
    const std::string pressed = base + "D.tga", hover = base + "O.tga", normal = base + ".tga";
    return Keep(std::make_unique<ImageButton>(x, y, device, pressed.c_str(), hover.c_str(),
                                              normalImage ? normal.c_str() : nullptr));
}

void MenuParts::Register(std::unique_ptr<Widget> widget)
{
    application.AddWidget(widget.get());
    widgets.push_back(std::move(widget));
}

void MenuParts::Release()
{
    for (std::unique_ptr<Widget>& widget : widgets)
        application.RemoveWidget(widget.get());
    widgets.clear();
    for (D3DBitmap* bitmap : bitmaps)
        bitmap->Destroy();
    bitmaps.clear();
}

MenuOrigin MenuOrigin::Centred(Device* device)
{
    MenuOrigin origin;
    if (device) {
        origin.x = (device->GetTargetWidth() - 800) / 2;
        origin.y = (device->GetTargetHeight() - 600) / 2;
    }
    return origin;
}

bool ChatLineTakesKey(int code)
{
    return ChatLine::Instance().KeyDown(code);
}

void RunChatBindings(int code)
{
    ChatLine::Instance().RunKeyBindings(code);
}
