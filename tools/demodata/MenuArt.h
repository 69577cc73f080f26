#pragma once

// The palette and the drawing helpers the menu screens' art shares.
#include "tools/demodata/writers/TgaWriter.h"

#include <cstdint>

namespace menuart {

constexpr std::uint32_t Olive = 0xFF2B3A22u;
constexpr std::uint32_t Gold = 0xFFC8B45Au;
constexpr std::uint32_t Paper = 0xFFE6DEC2u;
constexpr std::uint32_t Ink = 0xFF1A1A1Au;
constexpr int SoundRate = 22050;

// A rectangle's two-pixel outline.
void Frame(TgaImage& image, int x, int y, int w, int h, std::uint32_t colour);

} // namespace menuart
