/*
 * Draws the shared art layout from four bitmaps that MenuParts owns. LoadArt fixes the centred
 * origin and loads the four bitmaps. ScreenDraw stacks the backdrop, the picture, the crawl, the
 * subclass's DrawOverCrawl and then the two strips. Free releases the parts and nulls the
 * pointers, and nothing is drawn until a backdrop is loaded.
 */
#include "menus/flow/ArtScreen.h"

#include "app/framework/Application.h"
#include "app/framework/ImageButton.h"
#include "engine/font/BitmapFont.h"
#include "menus/flow/TextLines.h"
#include "renderer/Device.h"

namespace {

constexpr int PictureY = 37;
constexpr int TopStripY = 264;
constexpr int BottomStripY = 425;

} // namespace

ArtScreen::~ArtScreen()
{
    // Inside a destructor a virtual call would reach only this class's Free anyway; the
    // qualification makes that explicit.
    ArtScreen::Free();
}

void ArtScreen::LoadArt(const std::string& backdropPath, const std::string& picturePath, const std::string& topPath,
                        const std::string& bottomPath)
{
    // The origin is fixed at load time, so buttons and drawing share one position for the whole
    // visit.
    origin = MenuOrigin::Centred(context.application.GetDevice());
    backdrop = parts.Bitmap(backdropPath);
    picture = parts.Bitmap(picturePath, {LoadFailure::Says::CantLoadBecause});
    top = parts.Bitmap(topPath, {LoadFailure::Says::CantLoadBecause});
    bottom = parts.Bitmap(bottomPath, {LoadFailure::Says::BitmapError});
}

ImageButton* ArtScreen::AddButton(int x, int y, const std::string& base)
{
    return parts.Button(origin.x + x, origin.y + y, base, false);
}

void ArtScreen::SetCrawlText(std::string_view text)
{
    BitmapFont* font = context.application.GetFont(Application::Courier);
    crawl.Set(ReplaceInvalidCharacters(text), CrawlWidth, [font](std::string_view line) {
        // Without the courier font, each byte counts as 8 pixels, so a 10-byte line measures 80.
        return font ? font->GetTextWidth(std::string(line).c_str()) : int(line.size()) * 8;
    });
}

void ArtScreen::Free()
{
    parts.Release();
    backdrop = picture = top = bottom = nullptr;
}

int ArtScreen::Leave()
{
    Free();
    return 0;
}

void ArtScreen::ScreenDraw()
{
    Application* application = &context.application;
    Device* device = application->GetDevice();
    if (!device || !backdrop)
        return;
    D3DBitmap* target = device->GetBackBuffer();
    backdrop->CopyTo(origin.x, origin.y, target);
    picture->CopyTo(origin.x, origin.y + PictureY, target);
    const float seconds = application->GetFrameTime();
    if (BitmapFont* font = application->GetFont(Application::Courier)) {
        crawl.Draw(font, device, origin.x, origin.y);
        // The crawl is drawn where it stood and then moved by the frame time, so the step shows in
        // the next frame.
        crawl.Advance(seconds);
    }
    DrawOverCrawl(seconds);
    // The strips are drawn last so that they cover crawl lines passing beneath them.
    top->CopyTo(origin.x, origin.y + TopStripY, target);
    bottom->CopyTo(origin.x, origin.y + BottomStripY, target);
}
