#pragma once

#include "menus/common/MenuScreen.h"
#include "menus/common/ScreenFlow.h"
#include "menus/flow/ArtCrawl.h"
#include "menus/flow/MenuParts.h"

#include <string>

class D3DBitmap;
class ImageButton;

// What the briefing and debriefing art screens share: a backdrop, a picture across the top, the
// text crawling between a top and a bottom strip, and buttons that show only under the cursor
// (the strip carries their labels). The 800 x 600 layout is centred on larger targets. The chat
// line is typed and drawn over the art.
class ArtScreen : public MenuScreen {
public:
    // A crawl line ends once it is 570 pixels wide.
    static constexpr int CrawlWidth = 570;

    ~ArtScreen() override;

    int Leave() override;

    const ArtCrawl& GetCrawl() const { return crawl; }
    D3DBitmap* GetPicture() const { return picture; }

protected:
    explicit ArtScreen(const ScreenContext& context) : MenuScreen(context) {}

    void ScreenDraw() override;

    // Loads the backdrop, the picture and the strips ("Menus/..." paths are tried under
    // "GameData/" too); throws q3DError naming the path that failed ("Can't load" it, with the
    // bitmap's reason for the picture and the top strip) or, for the bottom strip, the bitmap's
    // own error text.
    void LoadArt(const std::string& backdropPath, const std::string& picturePath, const std::string& topPath,
                 const std::string& bottomPath);
    // A hover-and-pressed button at (x, y) of the layout.
    ImageButton* AddButton(int x, int y, const std::string& base);
    // The crawl of the text (bytes above 127 shown as "X") in the courier font.
    void SetCrawlText(std::string_view text);
    // Drawn over the crawl, under the strips.
    virtual void DrawOverCrawl(float) {}
    virtual void Free();

    MenuParts parts{context.application};
    MenuOrigin origin;
    ArtCrawl crawl;

private:
    D3DBitmap* backdrop = nullptr;
    D3DBitmap* picture = nullptr;
    D3DBitmap* top = nullptr;
    D3DBitmap* bottom = nullptr;
};
