// The tank driver's display: the main gun's reload bar, the two crosshairs, the target marker, the
// armour, the shells left and this frame's line of status.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "app/framework/Application.h"
#include "engine/font/BitmapFont.h"
#include "engine/mesh/MeshNode.h"
#include "engine/sprite/Sprite.h"
#include "items/ItemMessages.h"
#include "items/ItemServices.h"
#include "items/vehicles/TankVehicleItem.h"
#include "renderer/Device.h"

namespace {

// Centres the sprite on a screen point and draws it.
void DrawCentred(Device* device, Sprite* sprite, int x, int y)
{
    // A sprite that did not load is simply skipped.
    if (!sprite)
        return;
    // Centring uses the drawn size, so a sprite scaled to 0.7 still centres on its point.
    sprite->x = x - sprite->GetDrawnTextureWidth() / 2;
    sprite->y = y - sprite->GetDrawnTextureHeight() / 2;
    sprite->Draw(device);
}

// The point's pixel on the screen; false behind the camera.
bool ScreenPoint(Device* device, const Vector3& point, int& x, int& y)
{
    Vector3 screen;
    device->ProjectPoint(&screen, &point);
    // A depth outside 0..1, or a NaN depth that fails both comparisons, means the point is off the
    // view volume and is not drawn.
    if (!std::isfinite(screen.x) || !std::isfinite(screen.y) || !(screen.z >= 0.0f && screen.z <= 1.0f))
        return false;
    x = int(screen.x);
    y = int(screen.y);
    return true;
}

} // namespace

int TankVehicleItem::ReloadBarWidth(float reloadProgress)
{
    // Full reload is 8 seconds at 8.75 pixels each, so a bar of 70 pixels. Half way, at 4 seconds,
    // it is 35.
    return int(std::clamp(reloadProgress, 0.0f, TankGun::kReloadTime) * 8.75f);
}

void TankVehicleItem::DrawHUD(Device* device)
{
    if (!device || !owner)
        return;
    const int height = device->GetTargetHeight();
    const int column = LevelItemServices().HudColumn();
    BitmapFont* font = Application::Instance()->GetFont(Application::Arial);
    if (font)
        font->DrawText(device, column, height - 40, 1.0f, "Main Gun");
    if (whiteSprite && whiteSprite->material.texture[0]) {
        // The bar is green once loaded and red while reloading.
        const bool loaded = gun.reloadProgress >= TankGun::kReloadTime;
        whiteSprite->x = column;
        // The bar sits 2 pixels above the "Main Gun" label.
        whiteSprite->y = height - 40 - kReloadBarHeight - 2;
        whiteSprite->scale = 1.0f;
        // The bar stretches the picture to the reload's length, 10 pixels tall, whatever its size.
        whiteSprite->width = ReloadBarWidth(gun.reloadProgress);
        whiteSprite->height = kReloadBarHeight;
        whiteSprite->alpha = 0.4f;
        whiteSprite->red = loaded ? 0.0f : 1.0f;
        whiteSprite->green = loaded ? 1.0f : 0.0f;
        whiteSprite->blue = 0.0f;
        // At zero progress the width is 0 and nothing is drawn.
        if (whiteSprite->width > 0)
            whiteSprite->Draw(device);
    }
    DrawCentred(device, crosshairSprite.get(), gun.crosshairX, gun.crosshairY);
    PassengerVehicleItem::DrawHUD(device);

    int gunX = 0, gunY = 0;
    // gunAimPoint is where the gun's line meets the world. Its crosshair is drawn only when that
    // point projects onto the screen.
    if (ScreenPoint(device, gunAimPoint, gunX, gunY))
        DrawCentred(device, gunCrosshairSprite.get(), gunX, gunY);
    int targetX = 0, targetY = 0;
    Vector3 toTarget = targetPoint - GunPosition();
    // Off target means the angle between the gun's line and the line to the target exceeds
    // kMarkerAngle. A target at the muzzle counts as on target, so there is no division by zero.
    const bool offTarget = toTarget.Length() > 0.0f &&
                           std::acos(std::clamp((toTarget * (1.0f / toTarget.Length())).Dot(GunDirection()), -1.0f,
                                                1.0f)) > kMarkerAngle;
    // The marker shows only while the turret or gun is still turning, or while tracking, and the
    // gun points away from the target. It is red-tinted while tracking and white otherwise.
    if ((!gun.turretAligned || !gun.gunAligned || tracking) && offTarget &&
        ScreenPoint(device, targetPoint, targetX, targetY) && targetMarker) {
        targetMarker->red = 1.0f;
        targetMarker->green = tracking ? 0.4f : 1.0f;
        targetMarker->blue = tracking ? 0.4f : 1.0f;
        DrawCentred(device, targetMarker.get(), targetX, targetY);
    }

    if (ammoSprite) {
        ammoSprite->x = column + 90;
        ammoSprite->y = height - 32;
        ammoSprite->Draw(device);
        if (font) {
            char shells[16];
            std::snprintf(shells, sizeof shells, "%d", gun.shells);
            font->DrawText(device, ammoSprite->x + ammoSprite->GetDrawnTextureWidth() + 16, height - 28, 0.8f, shells);
        }
    }
    if (font && !crosshairLabel.text.empty()) {
        // The label goes below the crosshair by half its drawn height plus 4, or by 20 pixels
        // without a crosshair sprite.
        const int below = crosshairSprite ? crosshairSprite->GetDrawnTextureHeight() / 2 + 4 : 20;
        // The font is shared, so its colour is saved here and put back after the label.
        const float red = font->red, green = font->green, blue = font->blue;
        font->red = crosshairLabel.red, font->green = crosshairLabel.green, font->blue = crosshairLabel.blue;
        // Shifting by 0.4 of the full text width centres the label, since it is drawn at 0.8 scale
        // and half of that is 0.4.
        font->DrawText(device, gun.crosshairX - int(float(font->GetTextWidth(crosshairLabel.text.c_str())) * 0.4f),
                       gun.crosshairY + below, 0.8f, crosshairLabel.text.c_str());
        font->red = red, font->green = green, font->blue = blue;
    }
    // The frame's own messages, shown while the driver's display is drawn.
    for (const std::string& line : statusLines)
        LevelItemServices().Messages().ShowMessage(-1, line.c_str());
}
