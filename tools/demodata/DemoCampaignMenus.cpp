// The campaign's screens: the campaign screen and the planning screen with their buttons, event
// pictures and weather icons, the roster selection, roster training, player configuration and
// campaign debriefing screens, the medals, the soldiers' portraits with their status overlays,
// the game-over picture and the debriefing's section sound. Flat
// colours with labels, so that every element is easy to tell apart in a screenshot.
#include "tools/demodata/DemoData.h"
#include "tools/demodata/LabelFont.h"
#include "tools/demodata/MenuArt.h"
#include "tools/demodata/writers/TgaWriter.h"
#include "tools/demodata/writers/WaveWriter.h"

#include <cstdint>
#include <string>
#include <vector>

namespace democampaignmenus {
namespace {

using namespace menuart;

// Colours used on more than one screen: Night is the night sky of the weather icons and two medal
// ribbons, Rain the raining icon, its card and two ribbons, and Red the squad icon, cards, ribbons
// and overlays.
constexpr std::uint32_t Night = 0xFF1C2436u;
constexpr std::uint32_t Sky = 0xFF6FA0D0u;
constexpr std::uint32_t Sun = 0xFFF0D040u;
constexpr std::uint32_t Rain = 0xFF4060A0u;
constexpr std::uint32_t Red = 0xFFB02020u;

// Every picture in this file is saved as a 24-bit-per-pixel TGA through the writer, so each path
// lands in the writer's written() record in call order.
void WriteImage(const DemoDataWriter& out, const std::string& path, const TgaImage& image)
{
    out.writeFile(path, WriteTga(image, 24));
}

// A panel of paper with a gold rim and a title.
TgaImage Panel(const LabelFont& font, const std::string& title, int width, int height)
{
    // The paper fill comes first and the rim is drawn after it, so the rim sits on top. An empty
    // title leaves the panel bare, as the squad backdrop and the rest prompt use it.
    TgaImage image(width, height, Paper);
    Frame(image, 0, 0, width, height, Gold);
    if (!title.empty())
        font.Draw(image, title, 8, 6, 14.0f, Olive);
    return image;
}

// A picture shown as a prompt over the darkened campaign screen: a coloured card with its words.
TgaImage Card(const LabelFont& font, const std::string& title, const std::string& line, std::uint32_t colour)
{
    // The card is always 400 x 240. The title is centred in the band from y 40 to 100, the line
    // from 120 to 160 and the prompt from 190 to 220, each across the full width.
    TgaImage image(400, 240, colour);
    Frame(image, 0, 0, 400, 240, Gold);
    font.DrawCentred(image, title, 0, 40, 400, 60, 26.0f, Paper);
    font.DrawCentred(image, line, 0, 120, 400, 40, 14.0f, Paper);
    font.DrawCentred(image, "Click or press a key to go on", 0, 190, 400, 30, 12.0f, Gold);
    return image;
}

// A scroll bar lying along x: its arrows, the bar and the thumb.
void WriteAcrossScrollBar(const DemoDataWriter& out, const std::string& folder)
{
    // Each arrow is an 18 x 18 gold square with a one-pixel rim and the face colour inside. The
    // triangle is six gold columns that grow by two rows each around row 9: column 0 is one pixel
    // at y 9, column 5 runs from y 4 to 14. Left puts the tip at x 6 and the base at x 11; right
    // mirrors it.
    auto arrow = [](bool left, std::uint32_t face) {
        TgaImage image(18, 18, Gold);
        image.Fill(1, 1, 16, 16, face);
        for (int column = 0; column < 6; ++column) {
            const int x = left ? 6 + column : 11 - column;
            image.Fill(x, 9 - column, 1, 2 * column + 1, Gold);
        }
        return WriteTga(image, 24);
    };
    // The three files of an arrow differ only in their face: Olive for the plain file, kHover for
    // the O file and Ink for the D file.
    out.writeFile(folder + "ArrowLeft.tga", arrow(true, Olive));
    out.writeFile(folder + "ArrowLeftO.tga", arrow(true, kHover));
    out.writeFile(folder + "ArrowLeftD.tga", arrow(true, Ink));
    out.writeFile(folder + "ArrowRight.tga", arrow(false, Olive));
    out.writeFile(folder + "ArrowRightO.tga", arrow(false, kHover));
    out.writeFile(folder + "ArrowRightD.tga", arrow(false, Ink));
    // The bar piece is 2 x 18. The thumb is 16 x 16, in Olive for Scroll and in Gold for ScrollD.
    out.writeFile(folder + "barVertical.tga", WriteTga(TgaImage(2, 18, 0xFFB8AE8Eu), 24));
    out.writeFile(folder + "Scroll.tga", WriteTga(TgaImage(16, 16, Olive), 24));
    out.writeFile(folder + "ScrollD.tga", WriteTga(TgaImage(16, 16, Gold), 24));
}

// The weather icon of a time of day: a sky with the sun, the moon or rain.
TgaImage WeatherIcon(std::uint32_t sky, std::uint32_t body, bool rain, bool sleeping)
{
    // Rain draws six pale streaks 7 pixels apart, staggered down by (i % 3) * 10. For example, i =
    // 4 starts at x 34, y 18. Otherwise a disc of radius 9 is centred at (24, 20), holding every
    // pixel with x² + y² ≤ 81.
    TgaImage image(48, 48, sky);
    Frame(image, 0, 0, 48, 48, Gold);
    if (rain) {
        for (int i = 0; i < 6; ++i)
            image.Fill(6 + 7 * i, 8 + (i % 3) * 10, 2, 12, 0xFFD0D8F0u);
    } else {
        for (int y = -9; y <= 9; ++y)
            for (int x = -9; x <= 9; ++x)
                if (x * x + y * y <= 81)
                    image.At(24 + x, 20 + y) = body;
    }
    // Sleeping adds three 5 x 2 dashes, each 4 pixels up and right of the last: at (30, 34), (34,
    // 30) and (38, 26).
    if (sleeping)
        for (int i = 0; i < 3; ++i)
            image.Fill(30 + 4 * i, 34 - 4 * i, 5, 2, Paper);
    return image;
}

void WriteCampaignScreen(const DemoDataWriter& out, const LabelFont& font)
{
    const std::string folder = "GameData/Menus/Campaign/";
    // The backdrop's layout has the title above a gold rule at y 54, a framed 404 x 404 square
    // from (18, 68) and a framed paper strip under it from y 476 to 546.
    TgaImage backdrop(800, 600, Olive);
    font.Draw(backdrop, "CAMPAIGN", 24, 14, 30.0f, Paper);
    backdrop.Fill(0, 54, 800, 3, Gold);
    Frame(backdrop, 18, 68, 404, 404, Gold);
    backdrop.Fill(18, 476, 404, 70, Paper);
    Frame(backdrop, 18, 476, 404, 70, Gold);
    WriteImage(out, folder + "backdrop.tga", backdrop);

    // The moon is the same disc as the sun, drawn in Paper. The two night icons differ only by the
    // sleeping dashes.
    WriteImage(out, folder + "WeatherIconDawn.tga", WeatherIcon(0xFFD08060u, Sun, false, false));
    WriteImage(out, folder + "WeatherIconDay.tga", WeatherIcon(Sky, Sun, false, false));
    WriteImage(out, folder + "WeatherIconDusk.tga", WeatherIcon(0xFF905070u, Sun, false, false));
    WriteImage(out, folder + "WeatherIconNight.tga", WeatherIcon(Night, Paper, false, false));
    WriteImage(out, folder + "WeatherIconNightSleeping.tga", WeatherIcon(Night, Paper, false, true));
    WriteImage(out, folder + "WeatherIconRaining.tga", WeatherIcon(0xFF506070u, Rain, true, false));

    // Each event picture is a Card: a title and one line on the card's own colour, with the shared
    // prompt to go on.
    WriteImage(out, folder + "EventRainyDay.tga", Card(font, "RAIN", "The rain stops the squad", Rain));
    WriteImage(out, folder + "EventAtLZ.tga", Card(font, "LANDING ZONE", "A helicopter waits at the LZ", 0xFF305030u));
    WriteImage(out, folder + "EventAtObjective.tga", Card(font, "OBJECTIVE", "The squad reaches its objective", Red));
    WriteImage(out, folder + "EventEvadedEnemy.tga", Card(font, "ENEMY EVADED", "The squad slips past a patrol", 0xFF405060u));
    WriteImage(out, folder + "EventFlareCall.tga", Card(font, "FLARE CALL", "A resupply helicopter comes in", 0xFF806020u));
    // The random events' pictures, which every campaign's RandomEvents.txt names: each is shown
    // whole as the prompt of its event.
    WriteImage(out, folder + "EventInjury.tga", Card(font, "INJURY", "A squad member is hurt on the way", 0xFF902020u));
    WriteImage(out, folder + "EventRainStops.tga", Card(font, "THE RAIN STOPS", "The going gets easier", 0xFF3060A0u));
    WriteImage(out, folder + "EventResupply.tga", Card(font, "RESUPPLY", "Ammunition and kit are made up", 0xFF307030u));
    WriteImage(out, folder + "EventContact.tga", Card(font, "ENEMY CONTACT", "The squad runs into the enemy", 0xFF805010u));
    WriteImage(out, folder + "EventHardGoing.tga", Card(font, "HARD GOING", "The ground slows the squad down", 0xFF806040u));

    // Stretched with a low alpha over the map at night and over the screen under a prompt.
    WriteImage(out, folder + "Shade.tga", TgaImage(8, 8, 0xFF000000u));
    // The squad's marker is a 12 x 12 red square with a paper rim.
    TgaImage icon(12, 12, Red);
    Frame(icon, 0, 0, 12, 12, Paper);
    WriteImage(out, folder + "SquadIcon.tga", icon);
    WriteButton(out, font, folder + "Magnify", "+", 32, 32);

    // The sentence is centred between x 0 and 800, the backdrop width the other screens here use,
    // and sits below Page's title.
    TgaImage gameOver = Page(font, "GAME OVER");
    font.DrawCentred(gameOver, "The whole squad is lost.", 0, 240, 800, 60, 26.0f, Ink);
    WriteImage(out, "GameData/Menus/GameOver/backdrop.tga", gameOver);
}

// A campaign's own screen art: the campaign screen's panels and buttons under
// "Maps/<campaign>/Menus/Campaign/" and the planning screen's under ".../Menus/WaypointEdit/".
void WriteCampaignFolderArt(const DemoDataWriter& out, const LabelFont& font, const std::string& campaign,
                            const std::string& name)
{
    // This runs once for each entry of DemoCampaignNames, so every campaign folder gets its own
    // copy. The display name appears only on the planning screen's briefing picture.
    const std::string folder = "Maps/" + campaign + "/Menus/Campaign/";
    WriteImage(out, folder + "SquadBackdrop.tga", Panel(font, "", 360, 400));
    WriteImage(out, folder + "BriefingBackdrop.tga", Panel(font, "Mission briefing", 360, 400));
    // The rest prompt is an untitled panel with its question centred near the top, over the Yes
    // and No buttons written next.
    TgaImage rest = Panel(font, "", 400, 200);
    font.DrawCentred(rest, "Night falls. Rest overnight?", 0, 40, 400, 50, 20.0f, Ink);
    WriteImage(out, folder + "RestOvernightBackdrop.tga", rest);
    WriteButton(out, font, folder + "RestOvernightYes", "Yes", 96, 32);
    WriteButton(out, font, folder + "RestOvernightNo", "No", 96, 32);
    WriteButton(out, font, folder + "SquadTab", "Squad", 120, 26);
    WriteButton(out, font, folder + "MissionBriefingTab", "Briefing", 120, 26);
    // With i from 1 to 4, the "0" prefix gives NewRecruit01 to NewRecruit04 and Equip01 to
    // Equip04: one Swap and one Equip button per squad slot.
    for (int i = 1; i <= 4; ++i) {
        WriteButton(out, font, folder + "NewRecruit0" + std::to_string(i), "Swap", 60, 20);
        WriteButton(out, font, folder + "Equip0" + std::to_string(i), "Equip", 60, 20);
    }
    // Each button has a name, a label and a width. All share a height of 28, so only the widths
    // follow the length of the labels.
    const struct {
        const char* name;
        const char* text;
        int width;
    } buttons[] = {{"EditWaypoints", "Route", 80},    {"MainMenu", "Main Menu", 96},   {"Rest", "Rest", 72},
                   {"SaveGame", "Save", 72},          {"LoadGame", "Load", 72},        {"SlowSpeed", "Slow", 72},
                   {"NormalSpeed", "Normal", 72},     {"FastSpeed", "Fast", 72},       {"FlareCall", "Flare", 72}};
    for (const auto& button : buttons)
        WriteButton(out, font, folder + button.name, button.text, button.width, 28);

    const std::string edit = "Maps/" + campaign + "/Menus/WaypointEdit/";
    TgaImage briefing(340, 100, 0xFF3A4A30u);
    // The campaign's display name heads the picture, followed by ": mission briefing", centred
    // over the whole 340 x 100 area.
    font.DrawCentred(briefing, name + ": mission briefing", 0, 0, 340, 100, 18.0f, Paper);
    WriteImage(out, edit + "MissionBriefing01.tga", briefing);
    TgaImage intelligence(340, 100, 0xFF4A3030u);
    font.DrawCentred(intelligence, "Enemy intelligence", 0, 0, 340, 100, 18.0f, Paper);
    WriteImage(out, edit + "EnemyIntelligence01.tga", intelligence);
    WriteButton(out, font, edit + "SaveGame", "Save", 80, 28);
    WriteButton(out, font, edit + "LoadGame", "Load", 80, 28);
    WriteButton(out, font, edit + "MainMenu", "Main Menu", 110, 28);
    WriteButton(out, font, edit + "ConfirmWaypoints", "Confirm Waypoints", 180, 28);
    WriteButton(out, font, edit + "MissionBriefingTab", "Briefing", 120, 26);
    WriteButton(out, font, edit + "EnemyIntelligenceTab", "Intelligence", 120, 26);
}

void WriteWaypointScreen(const DemoDataWriter& out, const LabelFont& font)
{
    const std::string folder = "GameData/Menus/WaypointSelection/";
    // The layout is the same as the campaign backdrop, except that the paper strip is 80 pixels
    // tall instead of 70.
    TgaImage backdrop(800, 600, Olive);
    font.Draw(backdrop, "PLAN THE ROUTE", 24, 14, 30.0f, Paper);
    backdrop.Fill(0, 54, 800, 3, Gold);
    Frame(backdrop, 18, 68, 404, 404, Gold);
    backdrop.Fill(18, 476, 404, 80, Paper);
    Frame(backdrop, 18, 476, 404, 80, Gold);
    WriteImage(out, folder + "backdrop.tga", backdrop);
    WriteButton(out, font, folder + "Magnify", "+", 32, 32);
    WriteButton(out, font, folder + "compass", "X", 32, 32);
    // A route point is a 9 x 9 gold square with an ink rim.
    TgaImage node(9, 9, Gold);
    Frame(node, 0, 0, 9, 9, Ink);
    WriteImage(out, folder + "Node.tga", node);
    WriteImage(out, folder + "DarkBlock.tga", TgaImage(228, 8, 0xFF283020u));
    // This screen takes only the shared scroll bar from the menu art. The roster screen below adds
    // the across bar as well.
    WriteScrollBar(out, folder);
}

void WriteRosterScreens(const DemoDataWriter& out, const LabelFont& font)
{
    const std::string selection = "GameData/Menus/RosterSelection/";
    TgaImage backdrop = Page(font, "ROSTER");
    // These section labels sit at fixed coordinates on Page's backdrop. Moving a section of the
    // screen means moving its label here too.
    font.Draw(backdrop, "Skills", 332, 280, 14.0f, Olive);
    font.Draw(backdrop, "Biography", 473, 280, 14.0f, Olive);
    font.Draw(backdrop, "Medals", 83, 470, 14.0f, Olive);
    WriteImage(out, selection + "backdrop.tga", backdrop);
    // Both roster overlays are 76 x 16, the width of the soldier portraits written at the end of
    // this file.
    TgaImage overlay(76, 16, 0xFF606060u);
    font.DrawCentred(overlay, "UNAVAILABLE", 0, 0, 76, 16, 10.0f, Paper);
    WriteImage(out, selection + "UnavailableSoldierOverlay.tga", overlay);
    TgaImage dead(76, 16, Red);
    font.DrawCentred(dead, "DEAD", 0, 0, 76, 16, 11.0f, Paper);
    WriteImage(out, selection + "DeadSoldierOverlay.tga", dead);
    WriteButton(out, font, selection + "Cancel", "Cancel", 96, 32);
    WriteButton(out, font, selection + "Dismiss", "Dismiss", 96, 32);
    WriteButton(out, font, selection + "RecruitMember", "Recruit", 110, 32);
    WriteButton(out, font, selection + "OK", "OK", 96, 32);
    // The roster takes both scroll bars: the shared one and the one lying along x.
    WriteScrollBar(out, selection);
    WriteAcrossScrollBar(out, selection);

    const std::string training = "GameData/Menus/RosterTraining/";
    WriteImage(out, training + "backdrop.tga", Page(font, "TRAINING"));
    // An empty training slot is an 80 x 80 light square with an olive rim.
    TgaImage empty(80, 80, 0xFFD8CFB0u);
    Frame(empty, 0, 0, 80, 80, Olive);
    WriteImage(out, training + "EmptySlot.tga", empty);
    WriteButton(out, font, training + "ArrowLeft", "<", 14, 14);
    WriteButton(out, font, training + "ArrowRight", ">", 14, 14);
    WriteButton(out, font, training + "Autotrain", "Autotrain", 110, 32);
    WriteButton(out, font, training + "Confirm", "Confirm", 110, 32);
}

void WritePlayerConfig(const DemoDataWriter& out, const LabelFont& font)
{
    const std::string folder = "GameData/Menus/PlayerConfig/";
    TgaImage backdrop = Page(font, "FIT OUT");
    // The item grid starts at (85, 333), 324 x 128. Its top has to match kGridTop below, or the
    // tabs would overlap the grid or float above it.
    backdrop.Fill(85, 333, 324, 128, 0xFFD8CFB0u);
    Frame(backdrop, 85, 333, 324, 128, Olive);
    // Five slot frames, 30 tall and 32 apart, leave 2-pixel gaps. The last, at s = 4, starts at y
    // 255.
    for (int s = 0; s < 5; ++s)
        Frame(backdrop, 252, 127 + 32 * s, 64, 30, Olive);
    Frame(backdrop, 532, 25, 254, 374, Gold);
    WriteImage(out, folder + "backdrop.tga", backdrop);
    TgaImage overlay(140, 190, 0xFFD8CFB0u);
    Frame(overlay, 0, 0, 140, 190, Olive);
    WriteImage(out, folder + "modelOverlay.tga", overlay);
    WriteButton(out, font, folder + "OK-R", "OK", 96, 32);
    WriteButton(out, font, folder + "RecruitMember", "Accept", 110, 32);
    WriteButton(out, font, folder + "Cancel", "Cancel", 96, 32);
    // The category tabs just above the grid, each with its name on it: the name is what a
    // player clicks. A tab ends where the grid's first row begins (y 333), so the tab holds one
    // line of capitals and no icon of that row is covered.
    constexpr int kGridTop = 333;
    // A tab's height comes from kGridTop - top: PRIMARY's 326 gives 7 pixels, the other two 8.
    const struct {
        const char* name;
        const char* label;
        int width;
        int top;
    } tabs[] = {{"PrimaryWeapons", "PRIMARY", 110, 326}, {"SecondaryWeapons", "SECONDARY", 130, 325},
                {"Items", "ITEMS", 64, 325}};
    for (const auto& tab : tabs)
        for (const char* state : {"", "O", "D"}) {
            // Three files per tab, by suffix. The plain file has a gold rim and an olive face, O a
            // kHover face. D swaps the rim and face colours and writes the label in Ink instead of
            // Paper.
            const bool down = state[0] == 'D';
            const int height = kGridTop - tab.top;
            TgaImage image(tab.width, height, down ? Olive : Gold);
            // The fill leaves one pixel of rim at the left, right and top, but runs from row 1 to
            // the bottom edge. The tab has no rim where it meets the grid.
            image.Fill(1, 1, tab.width - 2, height - 1, down ? Gold : state[0] == 'O' ? kHover : Olive);
            // Capitals of 10-pixel type stand about 7 pixels tall, their tops 3 below the line's.
            font.Draw(image, tab.label, (tab.width - font.Width(tab.label, 10.0f)) / 2, height - 9, 10.0f,
                      down ? Ink : Paper);
            // The file name is the tab name and its suffix, for example PrimaryWeaponsO.tga.
            out.writeFile(folder + tab.name + state + ".tga", WriteTga(image, 24));
        }
    WriteScrollBar(out, folder);
}

// The debriefing's "section done" rustle: a short burst of filtered noise.
std::vector<std::int16_t> Rustle()
{
    // SoundRate / 5 samples make a fifth of a second at whatever rate SoundRate holds.
    std::vector<std::int16_t> samples(SoundRate / 5);
    // A fixed seed gives the same noise, and so the same wave bytes, on every run.
    unsigned state = 12345;
    float low = 0.0f;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // This is a linear congruential step. Unsigned arithmetic wraps, so the multiply never
        // overflows.
        state = state * 1103515245u + 12345u;
        // Bits 16 to 30 give 0 to 32767. Dividing by 16384 and subtracting 1 maps them to roughly
        // -1 up to just under +1.
        const float noise = float((state >> 16) & 0x7FFF) / 16384.0f - 1.0f;
        // A one-pole low-pass: low moves 20% of the way toward each new noise value, which turns
        // the hiss into a duller rustle.
        low += (noise - low) * 0.2f;
        // Low is a running average of values in [-1, 1), so 20000 * low stays inside int16. The
        // linear fade multiplies by 1 at the start, 0.5 at the midpoint and nearly 0 at the last
        // sample.
        samples[i] = std::int16_t(low * 20000.0f * (1.0f - float(i) / float(samples.size())));
    }
    return samples;
}

void WriteCampaignDebriefing(const DemoDataWriter& out, const LabelFont& font)
{
    const std::string folder = "GameData/Menus/CampaignDebriefing/";
    TgaImage backdrop = Page(font, "CAMPAIGN DEBRIEFING");
    // The continue prompt is plain text drawn into the backdrop's bottom right corner, not a
    // separate button.
    font.Draw(backdrop, "Continue >", 660, 572, 16.0f, Paper);
    WriteImage(out, folder + "backdrop.tga", backdrop);
    WriteAcrossScrollBar(out, folder);
    // The rustle is saved as a mono wave under Sound/, outside the debriefing folder.
    out.writeFile("Sound/Foliage4.wav", WriteWave(Rustle(), SoundRate, 1));
}

// A medal: a ribbon over a disc of its metal, with its initial.
TgaImage Medal(const LabelFont& font, std::uint32_t ribbon, std::uint32_t metal, const std::string& mark)
{
    // The ribbon is 16 wide, x 17 to 32, over rows 0 to 17. The disc of radius 15 centred at (25,
    // 33) spans rows 18 to 48, so it starts just below the ribbon.
    TgaImage image(50, 50, Paper);
    image.Fill(17, 0, 16, 18, ribbon);
    for (int y = -15; y <= 15; ++y)
        for (int x = -15; x <= 15; ++x)
            if (x * x + y * y <= 225)
                image.At(25 + x, 33 + y) = metal;
    // The mark is centred in the box from x 10 to 40 and y 20 to 46, over the disc.
    font.DrawCentred(image, mark, 10, 20, 30, 26, 16.0f, Ink);
    return image;
}

void WriteMedals(const DemoDataWriter& out, const LabelFont& font)
{
    const std::string folder = "GameData/Campaign/Medals/";
    const struct {
        const char* file;
        std::uint32_t ribbon, metal;
        const char* mark;
    } medals[] = {{"Bronze", Red, 0xFFB07030u, "B"},       {"Silver", Red, 0xFFC0C0C8u, "S"},
                  {"Gold", Red, 0xFFE8C040u, "G"},         {"WoundMedal", 0xFF8020A0u, 0xFFB02020u, "W"},
                  {"Infiltrator", Night, 0xFF506050u, "I"}, {"Melee", Olive, 0xFFA0A0A0u, "M"},
                  {"Tactician", Olive, 0xFFC08040u, "T"},  {"Commander", Rain, 0xFFE8C040u, "C"},
                  {"OldSoldier", Gold, 0xFF808080u, "O"},  {"BornLeader", Rain, 0xFFC0C0C8u, "L"},
                  {"Bad", 0xFF604020u, 0xFF704828u, "X"},  {"Bar1", Red, Gold, "I"},
                  {"Bar2", Red, Gold, "II"},               {"Star", Night, Sun, "*"}};
    // Each medal's file name is its table name with .tga, written under GameData/Campaign/Medals/.
    for (const auto& medal : medals)
        WriteImage(out, folder + medal.file + ".tga", Medal(font, medal.ribbon, medal.metal, medal.mark));
}

// The soldiers' portraits by model name and the status overlays drawn over them.
void WriteSoldierIcons(const DemoDataWriter& out, const LabelFont& font)
{
    const std::string folder = "GameData/Menus/SoldierIcons/";
    const struct {
        const char* model;
        std::uint32_t uniform;
    } models[] = {{"us01", 0xFF4A5A30u}, {"enemy", 0xFF5A4A40u}, {"villager", 0xFF806040u}, {"Shepard_Base", 0xFF605850u}};
    for (const auto& model : models) {
        // The uniform is a 40 x 28 block reaching the bottom edge from y 48. The test below is
        // x²/121 + y²/169 ≤ 1, scaled to integers: an ellipse 11 wide and 13 tall around (38, 30),
        // so (11, 0) and (0, 13) are just inside.
        TgaImage portrait(76, 76, 0xFF8CA0B0u);
        portrait.Fill(18, 48, 40, 28, model.uniform);
        for (int y = -13; y <= 13; ++y)
            for (int x = -11; x <= 11; ++x)
                if (x * x * 169 + y * y * 121 <= 121 * 169)
                    portrait.At(38 + x, 30 + y) = 0xFFD8B090u;
        // A face and a uniform, no writing: the screens put the soldier's name beside it.
        Frame(portrait, 0, 0, 76, 76, Gold);
        WriteImage(out, folder + model.model + ".tga", portrait);
    }
    const struct {
        const char* file;
        const char* word;
        std::uint32_t colour;
    } overlays[] = {{"WoundedOverlay", "WOUNDED", Red},        {"PermanentlyWoundedOverlay", "DISABLED", Red},
                    {"KIAOverlay", "KIA", 0xFF202020u},        {"MIAOverlay", "MIA", 0xFF202020u},
                    {"UnavailableOverlay", "TRAINING", Rain}};
    for (const auto& overlay : overlays) {
        // A band across the portrait's middle: the screens copy it without blending.
        TgaImage image(76, 16, overlay.colour);
        // Each band carries its status word in Paper on its own colour. The Unavailable overlay
        // reads TRAINING.
        font.DrawCentred(image, overlay.word, 0, 0, 76, 16, 11.0f, Paper);
        WriteImage(out, folder + overlay.file + ".tga", image);
    }
}

} // namespace
} // namespace democampaignmenus

// One font serves every screen. The shared campaign screen is written first, then each campaign's
// folder art in DemoCampaignNames order, then the remaining shared screens. The order of these
// calls sets the order of paths in the writer's written() record.
void GenerateDemoCampaignMenus(const DemoDataWriter& out)
{
    using namespace democampaignmenus;
    const LabelFont font;
    WriteCampaignScreen(out, font);
    for (const auto& [campaign, name] : DemoCampaignNames())
        WriteCampaignFolderArt(out, font, campaign, name);
    WriteWaypointScreen(out, font);
    WriteRosterScreens(out, font);
    WritePlayerConfig(out, font);
    WriteCampaignDebriefing(out, font);
    WriteMedals(out, font);
    WriteSoldierIcons(out, font);
}
