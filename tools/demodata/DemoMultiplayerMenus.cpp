// The multiplayer menus' art: the multiplayer menu, the join screen with its column heads, list
// buttons, row highlight and server-information window, and the password screen.
#include "tools/demodata/DemoData.h"
#include "tools/demodata/LabelFont.h"
#include "tools/demodata/MenuArt.h"
#include "tools/demodata/writers/TgaWriter.h"

#include <string>

namespace demomultiplayermenus {

using namespace menuart;

namespace {

void Write(const DemoDataWriter& out, const std::string& path, const TgaImage& image)
{
    out.writeFile(path, WriteTga(image, 24));
}

constexpr std::uint32_t Rule = 0xFF9A8F6Cu;

TgaImage ServerListBackdrop(const LabelFont& font)
{
    TgaImage image = Page(font, "JOIN GAME");
    // The address field, the list under its column heads, and the filters' corner.
    Frame(image, 280, 60, 176, 22, Rule);
    Frame(image, 130, 94, 662, 366, Rule);
    Frame(image, 6, 324, 186, 60, Rule);
    return image;
}

// Tall enough for its title bar and the 30 lines of rules the join screen shows in it.
TgaImage InfoWindow(const LabelFont& font)
{
    TgaImage image(312, 416, Paper);
    Frame(image, 0, 0, 312, 416, Gold);
    image.Fill(2, 2, 308, 14, Olive);
    font.Draw(image, "SERVER INFORMATION", 6, 2, 11.0f, Gold);
    return image;
}

} // namespace
} // namespace demomultiplayermenus

void GenerateDemoMultiplayerMenus(const DemoDataWriter& out)
{
    using namespace demomultiplayermenus;
    const LabelFont font;
    const std::string menus = "GameData/Menus/";

    TgaImage multiplayer = Page(font, "MULTIPLAYER");
    Frame(multiplayer, 130, 140, 520, 70, Rule);
    Write(out, menus + "Multiplayer/backdrop.tga", multiplayer);
    WriteButton(out, font, menus + "Multiplayer/Cancel", "CANCEL", 120, 32);
    WriteButton(out, font, menus + "Multiplayer/JoinGame", "JOIN GAME", 120, 32);
    WriteButton(out, font, menus + "Multiplayer/HostGame", "HOST GAME", 120, 32);

    const std::string list = menus + "ServerList/";
    Write(out, list + "backdrop.tga", ServerListBackdrop(font));
    Write(out, list + "serverSel.tga", TgaImage(636, 14, 0xFFD8C27Au));
    Write(out, list + "serverinfoBackdrop.tga", InfoWindow(font));
    const struct {
        const char* name;
        const char* label;
        int width, height;
    } buttons[] = {{"Cancel", "CANCEL", 120, 32},
                   {"Continue", "CONTINUE", 120, 32},
                   // The column heads, each no wider than its column, so that none reaches over the next.
                   {"Name", "NAME", 200, 18},
                   {"Map", "MAP", 100, 18},
                   {"Type", "TYPE", 52, 18},
                   {"Players", "PLAYERS", 70, 18},
                   {"Ping", "PING", 42, 18},
                   {"NewList", "NEW LIST", 100, 22},
                   {"Refresh", "REFRESH", 100, 22},
                   {"ServerInfo", "INFO", 100, 22}};
    for (const auto& button : buttons)
        WriteButton(out, font, list + button.name, button.label, button.width, button.height);
    WriteScrollBar(out, list);

    TgaImage password = Page(font, "ENTER PASSWORD");
    Frame(password, 276, 180, 260, 32, Rule);
    Write(out, menus + "EnterPassword/backdrop.tga", password);
    WriteButton(out, font, menus + "EnterPassword/Continue", "CONTINUE", 120, 32);
}
