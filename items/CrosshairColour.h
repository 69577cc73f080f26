#pragma once

#include <cstdint>

// The colour of the crosshair: the HUD's accuracy marks and a held item's own crosshair picture
// (the mounted launcher's) share it. 0xAARRGGBB.
inline constexpr std::uint32_t kCrosshairColour = 0x99FF0000u;

// The colour's channels, 0..1, for a sprite's tint.
struct CrosshairTint {
    static constexpr float kAlpha = float((kCrosshairColour >> 24) & 0xFFu) / 255.0f;
    static constexpr float kRed = float((kCrosshairColour >> 16) & 0xFFu) / 255.0f;
    static constexpr float kGreen = float((kCrosshairColour >> 8) & 0xFFu) / 255.0f;
    static constexpr float kBlue = float(kCrosshairColour & 0xFFu) / 255.0f;
};
