#pragma once

#include <map>
#include <string>

class Application;
class D3DBitmap;
class Device;

// Pictures a screen loads by path while it draws (portraits, item icons, event pictures): each
// file is loaded once and kept until Release; a file that cannot be loaded is remembered as
// missing, so its error is reported once and not retried every frame.
class PictureCache {
public:
    explicit PictureCache(Application& application) : application(application) {}
    PictureCache(const PictureCache&) = delete;
    PictureCache& operator=(const PictureCache&) = delete;
    ~PictureCache() { Release(); }

    // The picture, or null with the load's error text in error (when given) the first time.
    D3DBitmap* Get(const std::string& path, std::string* error = nullptr);
    // Why the picture of the path did not load (empty when it did or was not tried).
    std::string Failure(const std::string& path) const;
    // The picture, loaded now; q3DError with the load's error text when it cannot be.
    D3DBitmap* Require(const std::string& path);
    void Release();

private:
    Application& application;
    std::map<std::string, D3DBitmap*> pictures;
    std::map<std::string, std::string> failures;
};

// Copies a picture scaled into the rectangle of the back buffer.
void DrawPictureScaled(Device* device, D3DBitmap* picture, int x, int y, int width, int height);
// Copies a picture scaled to fit inside a cell (keeping its proportions), centred in it.
void DrawPictureInCell(Device* device, D3DBitmap* picture, int x, int y, int width, int height);
