// The art and sounds of the mission-flow screens: the briefing, its art screen, the debriefing,
// the in-game menu's buttons, the load and save screens with their scroll bars, the briefing and
// debriefing music and the demo mission's spoken debriefing. Flat panels with readable labels;
// every button in its three states: plain, "O" (hover, lit) and "D" (pressed, dark).
#include "tools/demodata/DemoData.h"
#include "tools/demodata/LabelFont.h"
#include "tools/demodata/MenuArt.h"
#include "tools/demodata/writers/TgaWriter.h"
#include "tools/demodata/writers/WaveWriter.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

namespace demobriefing {
namespace {

using namespace menuart;

constexpr std::uint32_t kClear = 0x00000000u;
constexpr double kPi = 3.14159265358979;

void Write(const DemoDataWriter& out, const std::string& path, const TgaImage& image, int bits = 24)
{
    out.writeFile(path, WriteTga(image, bits));
}

// An 800 x 600 screen: olive with a title bar and a paper panel where the black text goes.
TgaImage Backdrop(const LabelFont& font, const std::string& title, int panelX, int panelY, int panelW, int panelH)
{
    TgaImage image(800, 600, Olive);
    image.Fill(0, 0, 800, 48, 0xFF1F2A1Cu);
    image.Fill(0, 48, 800, 3, Gold);
    font.Draw(image, title, 24, 10, 28.0f, Paper);
    image.Fill(panelX, panelY, panelW, panelH, Paper);
    Frame(image, panelX, panelY, panelW, panelH, Gold);
    return image;
}

// A joining client's 640 x 480 waiting picture: the title above, a dark band below where the
// game writes the step's status line (y 410) and grows its progress bar (y 445).
TgaImage JoinBackdrop(const LabelFont& font, const std::string& title)
{
    TgaImage image(640, 480, Olive);
    Frame(image, 0, 0, 640, 480, Gold);
    font.DrawCentred(image, title, 0, 150, 640, 80, 40.0f, Paper);
    image.Fill(20, 395, 600, 65, 0xFF1F2A1Cu);
    Frame(image, 20, 395, 600, 65, Gold);
    image.Fill(38, 443, 564, 10, 0xFF101810u);
    return image;
}

// A labelled button in its three states; "clear" leaves the plain state out, for buttons that
// show only under the cursor.
void Buttons(const DemoDataWriter& out, const LabelFont& font, const std::string& base, const std::string& label,
             int width, int height, bool plain = true)
{
    const struct {
        const char* suffix;
        std::uint32_t face, ink, rim;
    } states[] = {{"", 0xFF4A5E3Au, Paper, Gold}, {"O", 0xFF7C9A5Cu, 0xFFFFFFFFu, 0xFFFFE680u},
                  {"D", 0xFF1F2A1Cu, Gold, Gold}};
    for (const auto& state : states) {
        if (!plain && !*state.suffix)
            continue;
        TgaImage image(width, height, state.rim);
        image.Fill(2, 2, width - 4, height - 4, state.face);
        font.DrawCentred(image, label, 0, 0, width, height, 14.0f, state.ink);
        Write(out, base + state.suffix + ".tga", image);
    }
}

// The scroll bar of a folder: 18-pixel arrows in their states, the trough and the thumb.
void ScrollBarArt(const DemoDataWriter& out, const std::string& folder)
{
    auto arrow = [&](bool up, std::uint32_t face) {
        TgaImage image(18, 18, Gold);
        image.Fill(1, 1, 16, 16, face);
        for (int row = 0; row < 6; ++row) {
            const int y = up ? 6 + row : 11 - row;
            image.Fill(9 - row, y, row * 2, 1, Paper);
        }
        return image;
    };
    Write(out, folder + "/ArrowUp.tga", arrow(true, 0xFF4A5E3Au));
    Write(out, folder + "/ArrowUpO.tga", arrow(true, 0xFF7C9A5Cu));
    Write(out, folder + "/ArrowUpD.tga", arrow(true, 0xFF1F2A1Cu));
    Write(out, folder + "/ArrowDown.tga", arrow(false, 0xFF4A5E3Au));
    Write(out, folder + "/ArrowDownO.tga", arrow(false, 0xFF7C9A5Cu));
    Write(out, folder + "/ArrowDownD.tga", arrow(false, 0xFF1F2A1Cu));
    // The bar tiles its trough every 2 pixels between the arrows: a strip that tall, no taller.
    Write(out, folder + "/bar.tga", TgaImage(18, 2, 0xFF9A8F6Cu));
    Write(out, folder + "/Scroll.tga", TgaImage(16, 16, Gold), 32);
    Write(out, folder + "/ScrollD.tga", TgaImage(16, 16, 0xFFFFE680u), 32);
}

// A see-through picture over the running game with a paper panel for the list and the name.
TgaImage Overlay(const LabelFont& font, const std::string& title)
{
    // Clear round the panel, where the game shows; the panel itself opaque, so that no scene
    // moving under it shows through the list.
    TgaImage image(800, 600, kClear);
    image.Fill(190, 40, 430, 550, Paper);
    Frame(image, 190, 40, 430, 550, Gold);
    image.Fill(190, 40, 430, 36, 0xFF2B3A22u);
    font.Draw(image, title, 204, 46, 22.0f, Paper);
    // The name's box.
    Frame(image, 200, 80, 380, 26, Olive);
    return image;
}

// One of the in-game menu's buttons: a dark plate with a gold rim and the label.
TgaImage MenuPlate(const LabelFont& font, const std::string& label)
{
    const int width = std::max(80, font.Width(label, 16.0f) + 24);
    TgaImage image(width, 32, Gold);
    image.Fill(2, 2, width - 4, 28, 0xFF1F2A1Cu);
    font.DrawCentred(image, label, 0, 0, width, 32, 16.0f, Paper);
    return image;
}

// A tune of soft chords at the rate of the other music.
std::vector<std::int16_t> Tune(const std::vector<double>& roots, double beat, double level)
{
    std::vector<std::int16_t> samples;
    const int count = int(beat * SoundRate);
    for (double root : roots)
        for (int i = 0; i < count; ++i) {
            const double t = double(i) / SoundRate;
            const double envelope = std::min({1.0, t / 0.05, (beat - t) / 0.2});
            const double wave = std::sin(2 * kPi * root * t) + 0.4 * std::sin(2 * kPi * root * 1.5 * t);
            samples.push_back(std::int16_t(std::clamp(wave / 1.4 * envelope * level, -1.0, 1.0) * 32000.0));
        }
    return samples;
}

// A spoken debriefing: voice-like lines of the demo voices, each debriefing its own lines.
std::vector<std::int16_t> SpokenDebriefing(int which = 0)
{
    std::vector<std::int16_t> samples;
    for (int line = 0; line < 3; ++line) {
        const std::vector<std::int16_t> spoken = DemoVoiceLine(4, which * 3 + line, which);
        samples.insert(samples.end(), spoken.begin(), spoken.end());
        samples.insert(samples.end(), std::size_t(SoundRate / 4), 0);
    }
    return samples;
}

struct StripLabel {
    const char* text;
    int x;
};

void BriefingArt(const DemoDataWriter& out, const LabelFont& font, const std::string& folder, const std::string& title,
                 std::initializer_list<StripLabel> labels)
{
    // The art screens are drawn at fixed places: the picture at y 37, the strips at 264 and 425.
    TgaImage backdrop(800, 600, 0xFF101510u);
    font.Draw(backdrop, title, 24, 6, 24.0f, Paper);
    Write(out, folder + "artbackdrop.tga", backdrop);
    TgaImage top(800, 24, Olive);
    top.Fill(0, 20, 800, 4, Gold);
    Write(out, folder + "arttexttop.tga", top);
    // The buttons show only under the cursor, so the strip names them where they lie (y 426).
    TgaImage bottom(800, 175, Olive);
    bottom.Fill(0, 0, 800, 4, Gold);
    for (const StripLabel& label : labels) {
        Frame(bottom, label.x, 1, 120, 32, 0xFF6A7A4Au);
        font.DrawCentred(bottom, label.text, label.x, 1, 120, 32, 14.0f, Paper);
    }
    Write(out, folder + "arttextbottom.tga", bottom);
}

// A mission's art picture, 640 x 227 under the title panel: a dusk sky over hills.
TgaImage ArtPicture(const LabelFont& font, const std::string& caption, std::uint32_t sky, std::uint32_t hills)
{
    TgaImage image(640, 227, sky);
    for (int band = 0; band < 6; ++band)
        image.Fill(0, band * 18, 640, 18, sky + std::uint32_t(band) * 0x00080604u);
    for (int x = 0; x < 640; x += 4) {
        const int height = 60 + int(30.0 * std::sin(x * 0.015) + 14.0 * std::sin(x * 0.05));
        image.Fill(x, 227 - height, 4, height, hills);
    }
    font.Draw(image, caption, 16, 196, 16.0f, Paper);
    return image;
}

} // namespace
} // namespace demobriefing

void GenerateDemoBriefing(const DemoDataWriter& out)
{
    using namespace demobriefing;
    const LabelFont font;
    const std::string menus = "GameData/Menus/";

    // The briefing: the text panel beside the scroll bar, Continue and Cancel below it.
    Write(out, menus + "Briefing/backdrop.tga", Backdrop(font, "MISSION BRIEFING", 196, 104, 406, 426));
    Buttons(out, font, menus + "Briefing/Continue-R", "CONTINUE", 120, 32);
    Buttons(out, font, menus + "Briefing/Continue", "CONTINUE", 120, 32);
    Buttons(out, font, menus + "Briefing/Cancel", "CANCEL", 120, 32);
    ScrollBarArt(out, menus + "HostGame");

    // The briefing art screen and its debriefing twin.
    BriefingArt(out, font, menus + "Briefing/", "MISSION BRIEFING", {{"BACK", 41}, {"REPEAT", 221}, {"OK", 404}});
    Write(out, menus + "Briefing/blackness.tga", TgaImage(64, 64, 0xFF000000u), 32);
    Buttons(out, font, menus + "Briefing/artok", "OK", 120, 32, false);
    Buttons(out, font, menus + "Briefing/artback", "BACK", 120, 32, false);
    Buttons(out, font, menus + "Briefing/artrepeat", "REPEAT", 120, 32, false);
    BriefingArt(out, font, menus + "Debrief/", "MISSION DEBRIEFING", {{"REPEAT", 229}, {"OK", 404}});
    Buttons(out, font, menus + "Debrief/artok", "OK", 120, 32, false);
    Buttons(out, font, menus + "Debrief/artrepeat", "REPEAT", 120, 32, false);
    TgaImage fail(640, 227, 0xFF3A1A1Au);
    font.DrawCentred(fail, "MISSION FAILED", 0, 0, 640, 227, 40.0f, Paper);
    Write(out, menus + "Debrief/artfail.tga", fail);

    // The pictures of the demo mission that names art.
    Write(out, menus + "Briefing/Art/dusk.tga", ArtPicture(font, "Dusk over the valley", 0xFF40283Au, 0xFF1A2418u));
    Write(out, menus + "Debrief/Art/dusk.tga", ArtPicture(font, "The valley is quiet", 0xFF283A52u, 0xFF1F2E1Au));

    // The debriefing: the outcome text above, the statistics below.
    Write(out, menus + "Debrief/backdrop.tga", Backdrop(font, "MISSION DEBRIEFING", 120, 80, 560, 466));
    Buttons(out, font, menus + "Debrief/Continue", "CONTINUE", 120, 32);

    // The client's waiting screen: a strip under the server's row at y 95. The rules window (at
    // x 140, y 50, 384 x 330 beside its scroll bar) covers the strip's left part while it is up:
    // the strip starts just left of the window, where the row's first column starts.
    Write(out, menus + "waiting.tga", Backdrop(font, "WAITING FOR HOST", 136, 90, 652, 20));
    // A join's screens while it connects and while it downloads the host's files.
    Write(out, menus + "Connecting.tga", JoinBackdrop(font, "CONNECTING"));
    Write(out, menus + "downloading.tga", JoinBackdrop(font, "DOWNLOADING"));
    // Its text starts at its very corner: the paper is ruled only along its right and its foot,
    // so that no letter stands on a frame.
    TgaImage rules(384, 330, Paper);
    rules.Fill(382, 0, 2, 330, Gold);
    rules.Fill(0, 328, 384, 2, Gold);
    Write(out, menus + "ServerList/serverinfo.tga", rules);

    // The load screens and the save screen.
    Write(out, menus + "LoadGame/backdrop.tga", Backdrop(font, "LOAD GAME", 196, 76, 406, 466));
    for (const char* name : {"Cancel", "Delete", "Load"}) {
        std::string label = name;
        std::transform(label.begin(), label.end(), label.begin(), [](char c) { return char(std::toupper(c)); });
        Buttons(out, font, menus + "LoadGame/" + name, label, 120, 32);
        Buttons(out, font, menus + "Load/" + name, label, 120, 32);
    }
    ScrollBarArt(out, menus + "LoadGame");
    // Under its overlay, which carries the title, a backdrop names nothing itself.
    Write(out, menus + "Load/backdrop.tga", Backdrop(font, "", 196, 76, 406, 466));
    Write(out, menus + "Load/overlay.tga", Overlay(font, "LOAD GAME"), 32);
    ScrollBarArt(out, menus + "Load");
    Write(out, menus + "Save/backdrop.tga", Backdrop(font, "", 196, 76, 406, 466));
    Write(out, menus + "Save/overlay.tga", Overlay(font, "SAVE GAME"), 32);
    Buttons(out, font, menus + "Save/Save", "SAVE", 120, 32);
    Buttons(out, font, menus + "Save/Cancel", "CANCEL", 120, 32);
    ScrollBarArt(out, menus + "Save");

    // The in-game menu's row.
    const struct {
        const char* file;
        const char* label;
    } plates[] = {{"tryagain", "TRY AGAIN"}, {"resume", "RESUME"},   {"load", "LOAD"}, {"save", "SAVE"},
                  {"options", "OPTIONS"},    {"exit", "EXIT"},       {"equip", "EQUIP"}};
    for (const auto& plate : plates)
        Write(out, std::string("GameData/Interface/") + plate.file + ".tga", MenuPlate(font, plate.label));

    // Music and the demo mission's spoken debriefing.
    const std::string music = "Sound/Music/";
    out.writeFile(music + "Briefing01.ogg", WriteWave(Tune({146.8, 164.8, 130.8, 146.8}, 1.5, 0.3), SoundRate, 1));
    out.writeFile(music + "VictoryDebrief01.ogg", WriteWave(Tune({261.6, 329.6, 392.0, 523.3}, 0.8, 0.4), SoundRate, 1));
    out.writeFile(music + "VictoryCasDebrief01.ogg", WriteWave(Tune({220.0, 261.6, 329.6, 261.6}, 1.0, 0.35), SoundRate, 1));
    out.writeFile(music + "FailDebrief01.ogg", WriteWave(Tune({196.0, 185.0, 174.6, 146.8}, 1.2, 0.35), SoundRate, 1));
    // A won mission's spoken debriefing is named after its file: the demo started from the
    // command line ("Demo.mis") and the user missions' folders ("mission.mis").
    for (const char* name : {"Demos", "missions"})
        out.writeFile(std::string("Sound/Briefing/") + name + ".ogg", WriteWave(SpokenDebriefing(), DemoVoiceRate, 1));
    // The spoken debriefing of a campaign's objective missions.
    out.writeFile("Sound/Briefing/Objectives.ogg", WriteWave(SpokenDebriefing(1), DemoVoiceRate, 1));
    // The landing zones' spoken debriefings, named after the helicopter maps the campaign picks
    // from ("LZhot_01.mis" speaks "LZhot_01s.ogg").
    out.writeFile("Sound/Briefing/LZhot_01s.ogg", WriteWave(SpokenDebriefing(2), DemoVoiceRate, 1));
    out.writeFile("Sound/Briefing/LZclear_01s.ogg", WriteWave(SpokenDebriefing(3), DemoVoiceRate, 1));
}
