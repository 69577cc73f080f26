#pragma once

// The palette and the drawing helpers the menu screens' art shares.
#include "tools/demodata/writers/TgaWriter.h"

#include <cstdint>
#include <string>

class DemoDataWriter;
class LabelFont;

namespace menuart {

constexpr std::uint32_t Olive = 0xFF2B3A22u;
constexpr std::uint32_t Gold = 0xFFC8B45Au;
constexpr std::uint32_t Paper = 0xFFE6DEC2u;
constexpr std::uint32_t Ink = 0xFF1A1A1Au;
constexpr int SoundRate = 22050;

// A rectangle's two-pixel outline.
void Frame(TgaImage& image, int x, int y, int w, int h, std::uint32_t colour);

constexpr std::uint32_t kHover = 0xFF4C6238u;

// A menu page: olive frame, a title bar, and a paper panel for black text.
TgaImage Page(const LabelFont& font, const std::string& title, int width = 800, int height = 600);
// A button in its three states: normal (olive on gold rim), hover (lighter, white text) and
// pressed (gold, dark text), as base + ".tga", "O.tga" and "D.tga".
void WriteButton(const DemoDataWriter& out, const LabelFont& font, const std::string& base, const std::string& text,
                 int width, int height, bool withNormal = true);
// The arrows, bar and thumb of a vertical scroll bar, 18 pixels wide, in the folder.
void WriteScrollBar(const DemoDataWriter& out, const std::string& folder);

} // namespace menuart
