// The host-game screen's art: the backdrop with its panels for the name lines, the playlist and
// the rules, the playlist's small buttons, the map dialog and the selected-row highlight.
#include "tools/demodata/DemoData.h"
#include "tools/demodata/LabelFont.h"
#include "tools/demodata/MenuArt.h"
#include "tools/demodata/writers/TgaWriter.h"

#include <string>

namespace demohostgame {

using namespace menuart;

namespace {

void Write(const DemoDataWriter& out, const std::string& path, const TgaImage& image)
{
    out.writeFile(path, WriteTga(image, 24));
}

TgaImage Backdrop(const LabelFont& font)
{
    TgaImage image(800, 600, Olive);
    // The title sits low in the strip above the panel: the line of connected players takes the
    // strip's top.
    font.Draw(image, "HOST GAME", 24, 14, 15.0f, Gold);
    // The whole working area is paper for the black labels; framed boxes hold the playlist and
    // the rules.
    image.Fill(50, 30, 740, 530, Paper);
    Frame(image, 50, 30, 740, 530, Gold);
    Frame(image, 64, 116, 354, 252, Olive);
    Frame(image, 436, 118, 340, 368, Olive);
    font.Draw(image, "MAP CYCLE", 70, 96, 14.0f, Ink);
    return image;
}

TgaImage MapDialogArt(const LabelFont& font)
{
    TgaImage image(440, 540, Paper);
    Frame(image, 0, 0, 440, 540, Gold);
    image.Fill(2, 2, 436, 30, Olive);
    font.Draw(image, "CHOOSE A MAP", 14, 6, 18.0f, Gold);
    Frame(image, 22, 36, 396, 28, Olive);
    Frame(image, 28, 66, 386, 420, Olive);
    return image;
}

} // namespace
} // namespace demohostgame

void GenerateDemoHostGame(const DemoDataWriter& out)
{
    using namespace demohostgame;
    const LabelFont font;
    const std::string folder = "GameData/Menus/HostGame/";
    Write(out, folder + "backdrop.tga", Backdrop(font));
    Write(out, folder + "mapDialog.tga", MapDialogArt(font));
    Write(out, folder + "mapCycleHighlight.tga", TgaImage(208, 12, 0xFFD8C27Au));
    const struct {
        const char* name;
        const char* label;
        int width, height;
    } buttons[] = {{"Add", "+", 20, 20},          {"Delete", "-", 20, 20},        {"Up", "^", 20, 20},
                   {"Down", "v", 20, 20},         {"Defaults", "DEFAULTS", 120, 32}, {"Cancel", "CANCEL", 120, 32},
                   {"Continue", "CONTINUE", 120, 32}, {"mapDialogCancel", "CANCEL", 100, 28},
                   {"mapDialogAdd", "ADD", 100, 28}, {"SelectWeapons", "WEAPONS", 120, 18},
                   {"SelectPassword", "PASSWORD", 120, 18}};
    for (const auto& button : buttons)
        WriteButton(out, font, folder + button.name, button.label, button.width, button.height);

    // The weapon-selection screen: its light rows on a dark panel beside the scroll bar.
    TgaImage weapons = Page(font, "ALLOWED WEAPONS");
    weapons.Fill(200, 108, 406, 420, 0xFF1F2A1Cu);
    Frame(weapons, 200, 108, 406, 420, Gold);
    Write(out, "GameData/Menus/SelectWeapons/backdrop.tga", weapons);
    WriteButton(out, font, "GameData/Menus/SelectWeapons/Continue", "CONTINUE", 120, 32);
}
