#pragma once

#include <memory>
#include <string>
#include <vector>

class Application;
class D3DBitmap;
class Device;
class ImageButton;
class Widget;

// What a screen says when one of its pictures does not load, the path being the one the screen
// names (before a "Menus/..." path is tried under "GameData/").
struct LoadFailure {
    enum class Says {
        CantLoad,        // "Can't load <path>"
        CantLoadBecause, // "Can't load <path>: <the bitmap's error text>"
        Path,            // the path alone
        BitmapError,     // the bitmap's own error text
        Given,           // the text below as it stands
    };
    Says says = Says::CantLoad;
    std::string given;

    LoadFailure() = default;
    LoadFailure(Says says) : says(says) {}
    static LoadFailure Text(std::string text)
    {
        LoadFailure failure(Says::Given);
        failure.given = std::move(text);
        return failure;
    }
    // The text for a picture named so whose bitmap said bitmapError (null or empty: nothing).
    std::string Say(const std::string& named, const char* bitmapError) const;
};

// What one screen holds from Enter to Leave: its bitmaps and its widgets, the widgets registered
// with the application for hover, tooltip and click sound. Release (or the destructor) removes
// and frees everything, so a screen that is not current holds no device resources.
class MenuParts {
public:
    explicit MenuParts(Application& application);
    MenuParts(const MenuParts&) = delete;
    MenuParts& operator=(const MenuParts&) = delete;
    ~MenuParts();

    // Loads a bitmap in the back buffer's format; throws q3DError with the failure's text. A
    // "Menus/..." path that does not exist is tried as "GameData/Menus/...". Null when the
    // application has no device.
    D3DBitmap* Bitmap(const std::string& path, const LoadFailure& failure = {});
    // A picture in the back buffer's format for copying onto it, owned by the caller, loaded from
    // path (the file found for the one named); throws q3DError with the failure's text.
    static D3DBitmap* LoadPicture(Device* device, const std::string& named, const std::string& path,
                                  const LoadFailure& failure = {});
    // As Bitmap, but null instead of an error.
    D3DBitmap* OptionalBitmap(const std::string& path);
    // A button of "<base>D.tga" (pressed), "<base>O.tga" (hover) and, with normalImage,
    // "<base>.tga", registered with the application; throws the button's q3DError.
    ImageButton* Button(int x, int y, const std::string& base, bool normalImage = true);
    // Registers a widget made by the screen and keeps it until Release.
    template <class T> T* Keep(std::unique_ptr<T> widget)
    {
        T* kept = widget.get();
        Register(std::move(widget));
        return kept;
    }
    void Release();
    bool Empty() const { return bitmaps.empty() && widgets.empty(); }

    // "GameData/Menus/..." for a "Menus/..." path that does not exist as given.
    static std::string ResolveMenuPath(const std::string& path);

private:
    void Register(std::unique_ptr<Widget> widget);

    Application& application;
    std::vector<D3DBitmap*> bitmaps;
    std::vector<std::unique_ptr<Widget>> widgets;
};

// The origin that centres an 800 x 600 layout on the device's target.
struct MenuOrigin {
    int x = 0;
    int y = 0;
    static MenuOrigin Centred(Device* device);
};

// The chat keys every menu passes on after its own: the actions bound to sending a global, team
// or personal message start the chat line.
void RunChatBindings(int code);
// Whether the chat line takes the key (it is being typed).
bool ChatLineTakesKey(int code);
