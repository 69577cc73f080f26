#pragma once

#include <memory>

#include "menus/common/MenuScreen.h"
#include "menus/common/ScreenFlow.h"

class D3DBitmap;
class SoundStream;

// A full-screen picture, optionally with a voice-over, shown until a key or mouse button is
// pressed; then the caller's next screen follows. Leaving clears both paths, so every use sets
// them again. A menu without the chat line, shown between menus (the campaign notice among them),
// never over the running game.
class ShowImageState : public MenuScreen {
public:
    static constexpr int PathSize = 256;

    static constexpr ScreenId Id = ScreenId::ShowImageState;
    explicit ShowImageState(const ScreenContext& context);
    ~ShowImageState() override;

    int Enter() override;
    int Leave() override;
    void MouseUp(int button, int x, int y, float secondsSincePress) override;

    // The picture while the screen is current, else null.
    D3DBitmap* GetImage() const { return image.get(); }
    SoundStream* GetSound() const { return sound.get(); }

    // Filled by the caller before it makes this screen current.
    char imagePath[PathSize] = {};
    char soundPath[PathSize] = {}; // empty = no voice-over
    GameState* nextState = nullptr;

private:
    void ScreenDraw() override;
    bool ScreenKeyDown(int code) override;

    struct BitmapRelease {
        void operator()(D3DBitmap* bitmap) const;
    };

    int ShowNextState();

    std::unique_ptr<D3DBitmap, BitmapRelease> image;
    std::unique_ptr<SoundStream> sound;
};
