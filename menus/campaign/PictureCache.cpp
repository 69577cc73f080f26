/*
 * Keeps loaded pictures keyed by path, storing null for a file that failed, and copies pictures
 * scaled onto the back buffer. Get loads a path on its first request and stores the result either
 * way. Require clears a stored null so that the load, and its error, happen again. Release
 * destroys every loaded bitmap and forgets both the pictures and the failure texts.
 */
#include "menus/campaign/PictureCache.h"

#include "app/framework/Application.h"
#include "engine/core/q3DError.h"
#include "menus/flow/MenuParts.h"
#include "renderer/Device.h"

#include <algorithm>

D3DBitmap* PictureCache::Get(const std::string& path, std::string* error)
{
    // An empty path is neither loaded nor stored, so it never records a failure.
    if (path.empty())
        return nullptr;
    const auto found = pictures.find(path);
    if (found != pictures.end())
        return found->second;
    D3DBitmap* picture = nullptr;
    try {
        picture = MenuParts::LoadPicture(application.GetDevice(), path, MenuParts::ResolveMenuPath(path),
                                         {LoadFailure::Says::BitmapError});
    } catch (const q3DError& failure) {
        failures[path] = failure.GetText();
        if (error)
            *error = failure.GetText();
    }
    // Reaching this line means the path was not stored yet. A failed load stores null, so the next
    // Get returns null at once with no error text, while Failure still gives it.
    pictures.emplace(path, picture);
    return picture;
}

std::string PictureCache::Failure(const std::string& path) const
{
    const auto found = failures.find(path);
    return found == failures.end() ? std::string() : found->second;
}

D3DBitmap* PictureCache::Require(const std::string& path)
{
    // A picture that failed before is tried again, so that its error is told.
    if (const auto found = pictures.find(path); found != pictures.end() && !found->second)
        pictures.erase(found);
    std::string error;
    D3DBitmap* picture = Get(path, &error);
    if (!picture)
        throw q3DError("%s", error.empty() ? ("Can't load " + path).c_str() : error.c_str());
    return picture;
}

void PictureCache::Release()
{
    for (auto& [path, picture] : pictures)
        if (picture)
            picture->Destroy();
    pictures.clear();
    failures.clear();
}

void DrawPictureScaled(Device* device, D3DBitmap* picture, int x, int y, int width, int height)
{
    if (!device || !picture || width <= 0 || height <= 0)
        return;
    const float source[4] = {0.0f, 0.0f, float(picture->GetWidth()), float(picture->GetHeight())};
    const float destination[4] = {float(x), float(y), float(width), float(height)};
    picture->CopyRect(source, destination, device->GetBackBuffer());
}

void DrawPictureInCell(Device* device, D3DBitmap* picture, int x, int y, int width, int height)
{
    if (!picture || picture->GetWidth() <= 0 || picture->GetHeight() <= 0)
        return;
    // The larger shrink ratio keeps the whole picture inside the cell. A 100 x 50 picture in a 50
    // x 50 cell gives fit 2 and is drawn 50 x 25, 12 pixels down. A picture smaller than the cell
    // is enlarged until it touches two sides.
    const float fit = std::max(float(picture->GetWidth()) / float(width), float(picture->GetHeight()) / float(height));
    const int w = int(float(picture->GetWidth()) / fit), h = int(float(picture->GetHeight()) / fit);
    DrawPictureScaled(device, picture, x + (width - w) / 2, y + (height - h) / 2, w, h);
}
