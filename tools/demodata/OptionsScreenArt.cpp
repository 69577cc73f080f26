// The art and sounds of the application shell and the options screen: the mouse cursor, the
// options backdrops, the press-a-key picture, the six page buttons in their three states, the
// crosshairs and the two sound tests. Flat colours with labels rasterised from DejaVu.
#include "tools/demodata/DemoData.h"
#include "tools/demodata/LabelFont.h"
#include "tools/demodata/writers/TgaWriter.h"
#include "tools/demodata/writers/WaveWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace optionsscreenart {
namespace {

constexpr int kSoundRate = 22050;

// Paper for the label panel, olive for the frame, as the menus' splash uses.
constexpr std::uint32_t kFrame = 0xFF2B3A22u;
constexpr std::uint32_t kRule = 0xFFC8B45Au;
constexpr std::uint32_t kPaper = 0xFFE6DEC2u;
constexpr std::uint32_t kInk = 0xFF1A1A1Au;

void Frame(TgaImage& image, int x, int y, int w, int h, std::uint32_t colour)
{
    image.Fill(x, y, w, 2, colour);
    image.Fill(x, y + h - 2, w, 2, colour);
    image.Fill(x, y, 2, h, colour);
    image.Fill(x + w - 2, y, 2, h, colour);
}

// The options backdrop: a paper panel for the black labels and values, framed in olive, with
// the title and a box for the option descriptions.
TgaImage Backdrop(const LabelFont& font, int width, int height)
{
    TgaImage image(width, height, kFrame);
    image.Fill(8, 8, width - 16, height - 16, kPaper);
    Frame(image, 8, 8, width - 16, height - 16, kRule);
    image.Fill(8, 8, width - 16, 44, kFrame);
    image.Fill(8, 52, width - 16, 3, kRule);
    font.Draw(image, "OPTIONS", 24, 16, 26.0f, kPaper);
    // The description box near the bottom.
    if (height > 480)
        Frame(image, 20, 436, width - 40, 110, 0xFF9A8F6Cu);
    return image;
}

TgaImage Button(const LabelFont& font, const std::string& text, int width, int height, std::uint32_t face,
                std::uint32_t ink, std::uint32_t rim)
{
    TgaImage image(width, height, rim);
    image.Fill(2, 2, width - 4, height - 4, face);
    font.DrawCentred(image, text, 0, 0, width, height, 13.0f, ink);
    return image;
}

TgaImage PressKey(const LabelFont& font)
{
    TgaImage image(320, 72, kRule);
    image.Fill(3, 3, 314, 66, kFrame);
    font.DrawCentred(image, "Press a key", 0, 0, 320, 72, 24.0f, kPaper);
    return image;
}

// A white arrow with a black outline on a clear background, its tip at the top-left pixel.
TgaImage Cursor()
{
    TgaImage image(16, 24, 0x00000000u);
    for (int y = 0; y < 18; ++y) {
        const int width = y * 11 / 17 + 1;
        for (int x = 0; x < width; ++x)
            image.At(x, y) = (x == 0 || x == width - 1 || y == 17) ? 0xFF000000u : 0xFFFFFFFFu;
    }
    // The stem.
    for (int y = 12; y < 24; ++y)
        for (int x = 4 + (y - 12) / 3; x < 8 + (y - 12) / 3 && x < 16; ++x)
            image.At(x, y) = (y == 23 || x == 4 + (y - 12) / 3 || x == 7 + (y - 12) / 3) ? 0xFF000000u : 0xFFFFFFFFu;
    return image;
}

// Crosshairs of 16 x 16 on a clear background: plus, gap plus, dot, circle, cross, brackets. The
// options screen shows the chosen one at the top left of its value's place, and the next option's
// value stands 15 pixels further down: a taller picture would cover it.
TgaImage Crosshair(int number)
{
    constexpr int Side = 16;
    TgaImage image(Side, Side, 0x00000000u);
    const std::uint32_t ink = 0xFF40FF40u;
    auto plot = [&](int x, int y) {
        if (x >= 0 && y >= 0 && x < Side && y < Side)
            image.At(x, y) = ink;
    };
    switch (number) {
    case 1:
        image.Fill(7, 1, 2, 13, ink);
        image.Fill(1, 7, 13, 2, ink);
        break;
    case 2:
        image.Fill(7, 1, 2, 5, ink);
        image.Fill(7, 10, 2, 5, ink);
        image.Fill(1, 7, 5, 2, ink);
        image.Fill(10, 7, 5, 2, ink);
        break;
    case 3:
        image.Fill(6, 6, 3, 3, ink);
        break;
    case 4:
        for (int i = 0; i < 360; ++i) {
            const double angle = i * 3.14159265358979 / 180.0;
            plot(7 + int(std::lround(5.5 * std::cos(angle))), 7 + int(std::lround(5.5 * std::sin(angle))));
        }
        image.Fill(7, 7, 1, 1, ink);
        break;
    case 5:
        for (int i = 2; i < 13; ++i) {
            plot(i, i);
            plot(Side - 2 - i, i);
        }
        break;
    default:
        image.Fill(2, 2, 4, 1, ink);
        image.Fill(2, 2, 1, 4, ink);
        image.Fill(10, 13, 4, 1, ink);
        image.Fill(13, 10, 1, 4, ink);
        image.Fill(7, 7, 2, 2, ink);
        break;
    }
    return image;
}

// A tone with a soft start and end.
std::vector<std::int16_t> Tone(double frequency, double seconds, double vibrato)
{
    const int count = int(kSoundRate * seconds);
    std::vector<std::int16_t> samples(std::size_t(count), 0);
    for (int i = 0; i < count; ++i) {
        const double t = double(i) / kSoundRate;
        const double envelope = std::min({1.0, t / 0.02, (seconds - t) / 0.05});
        const double pitch = frequency * (1.0 + vibrato * std::sin(2 * 3.14159265358979 * 5 * t));
        samples[std::size_t(i)] = std::int16_t(9000 * envelope * std::sin(2 * 3.14159265358979 * pitch * t));
    }
    return samples;
}

} // namespace
} // namespace optionsscreenart

void GenerateOptionsScreenArt(const DemoDataWriter& out)
{
    using namespace optionsscreenart;
    const LabelFont font;
    out.writeFile("GameData/Cursors/arrow.tga", WriteTga(Cursor(), 32));

    const std::string folder = "GameData/Menus/Options/";
    // 680 wide, so that the value column (550 from the backdrop's left) clears the page buttons.
    out.writeFile(folder + "backdrop.tga", WriteTga(Backdrop(font, 680, 600), 24));
    out.writeFile(folder + "backdrop2.tga", WriteTga(Backdrop(font, 640, 480), 24));
    out.writeFile(folder + "presskey.tga", WriteTga(PressKey(font), 24));

    struct ButtonArt {
        const char* name;
        const char* text;
        int width;
    };
    const ButtonArt buttons[] = {
        {"Continue", "Continue", 96}, {"Controls", "Keys", 58}, {"Graphics", "Video", 58},
        {"Multiplayer", "Online", 58}, {"Sound", "Sound", 58}, {"Gameplay", "Game", 58},
    };
    for (const ButtonArt& button : buttons) {
        const std::string base = folder + button.name;
        out.writeFile(base + ".tga", WriteTga(Button(font, button.text, button.width, 30, kFrame, kPaper, kRule), 24));
        out.writeFile(base + "O.tga",
                      WriteTga(Button(font, button.text, button.width, 30, 0xFF4C6238u, 0xFFFFFFFFu, kRule), 24));
        out.writeFile(base + "D.tga",
                      WriteTga(Button(font, button.text, button.width, 30, kRule, kInk, kFrame), 24));
    }

    for (int number = 1; number <= 6; ++number) {
        char path[64];
        std::snprintf(path, sizeof path, "GameData/CrossHairs/CrossHair%02d.tga", number);
        out.writeFile(path, WriteTga(Crosshair(number), 32));
    }

    out.writeFile("Sound/soundCheck.wav", WriteWave(Tone(660.0, 0.4, 0.0), kSoundRate, 1));
    out.writeFile("Sound/voiceCheck.wav", WriteWave(Tone(220.0, 0.8, 0.08), kSoundRate, 1));
}
