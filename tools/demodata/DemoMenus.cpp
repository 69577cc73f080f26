// The front end's art, movies and files: the main menu with its photographs, the user missions,
// tutorials, high-score and name-entry screens, the campaign's explanation, the bio screen, the credits
// and ending movies, the menu music, a user mission, a campaign folder for
// the score table, and a biography. Flat colours with labels rasterised from DejaVu, so that
// every element is easy to tell apart in a screenshot.
#include "tools/demodata/DemoData.h"
#include "tools/demodata/LabelFont.h"
#include "tools/demodata/MenuArt.h"
#include "tools/demodata/writers/TgaWriter.h"
#include "tools/demodata/writers/WaveWriter.h"

#include "platform/video/AviWriter.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

namespace menuart {

TgaImage Page(const LabelFont& font, const std::string& title, int width, int height)
{
    // For 800 x 600 the paper panel spans x 8 to 791 and y 60 to 549 (60 + 490), leaving a
    // 50-pixel olive strip at the bottom and the title band above y 54, where the gold rule (y 54
    // to 56) separates them.
    TgaImage image(width, height, Olive);
    image.Fill(8, 60, width - 16, height - 110, Paper);
    Frame(image, 8, 60, width - 16, height - 110, Gold);
    font.Draw(image, title, 24, 14, 30.0f, Paper);
    image.Fill(0, 54, width, 3, Gold);
    return image;
}

// Each button is written as up to three images named from base: the plain one only when withNormal
// is true, then the hover image (suffix O) and the pressed image (suffix D), which are written in
// every case.
void WriteButton(const DemoDataWriter& out, const LabelFont& font, const std::string& base, const std::string& text,
                 int width, int height, bool withNormal)
{
    // The rim colour fills the whole image first and the face is filled 2 pixels in from each
    // edge, so a 2-pixel rim remains; the label is centred over the full width and height at 15
    // points.
    auto make = [&](std::uint32_t face, std::uint32_t ink, std::uint32_t rim) {
        TgaImage image(width, height, rim);
        image.Fill(2, 2, width - 4, height - 4, face);
        font.DrawCentred(image, text, 0, 0, width, height, 15.0f, ink);
        return WriteTga(image, 24);
    };
    if (withNormal)
        out.writeFile(base + ".tga", make(Olive, Paper, Gold));
    out.writeFile(base + "O.tga", make(kHover, 0xFFFFFFFFu, Gold));
    // The pressed state inverts the scheme: a gold face with dark text and an olive rim, so it
    // stands apart from both the plain and the hover image.
    out.writeFile(base + "D.tga", make(Gold, Ink, Olive));
}

void WriteScrollBar(const DemoDataWriter& out, const std::string& folder)
{
    // Each arrow is a six-row triangle centred on column 9: row r spans x 9 - r to 9 + r (1 pixel
    // wide at the apex, 11 at the base), inside a 1-pixel gold rim around the 16 x 16 face.
    auto arrow = [](bool up, std::uint32_t face) {
        TgaImage image(18, 18, Gold);
        image.Fill(1, 1, 16, 16, face);
        for (int row = 0; row < 6; ++row) {
            // Up puts the apex at y 6 and the base at y 11; down reverses it, apex at y 11 and
            // base at y 6, so both arrows occupy the same rows.
            const int y = up ? 6 + row : 11 - row;
            image.Fill(9 - row, y, 2 * row + 1, 1, Gold);
        }
        return WriteTga(image, 24);
    };
    out.writeFile(folder + "ArrowUp.tga", arrow(true, Olive));
    out.writeFile(folder + "ArrowUpO.tga", arrow(true, kHover));
    out.writeFile(folder + "ArrowUpD.tga", arrow(true, Ink));
    out.writeFile(folder + "ArrowDown.tga", arrow(false, Olive));
    out.writeFile(folder + "ArrowDownO.tga", arrow(false, kHover));
    // Tiled every 2 pixels between the arrows: a strip that tall, so it ends where the bar does.
    out.writeFile(folder + "bar.tga", WriteTga(TgaImage(18, 2, 0xFFB8AE8Eu), 24));
    // The scroll thumb: olive when idle, gold while dragged.
    out.writeFile(folder + "Scroll.tga", WriteTga(TgaImage(16, 16, Olive), 24));
    out.writeFile(folder + "ScrollD.tga", WriteTga(TgaImage(16, 16, Gold), 24));
}

} // namespace menuart

namespace demomenus {
namespace {

using namespace menuart;

void WriteMainMenu(const DemoDataWriter& out, const LabelFont& font)
{
    const std::string folder = "GameData/Menus/Main/";
    // A 15 x 15 grid of 40-pixel cells covers the left 600 x 600; the XOR test picks lighter cells
    // deterministically, e.g. (0,0) gives 0 and (5,0) gives 35, both lit, while (1,0) gives 7 and
    // (1,1) gives 21 ^ ... = 21, remainder 2 and 1, both left dark.
    TgaImage backdrop(800, 600, 0xFF1F2A1Cu);
    for (int by = 0; by < 15; ++by)
        for (int bx = 0; bx < 15; ++bx)
            if (((bx * 7 + by * 13) ^ (bx * by)) % 5 == 0)
                backdrop.Fill(bx * 40, by * 40, 40, 40, 0xFF26331Fu);
    // The side panel runs from x 596 to the right edge and hides the grid's last column; the
    // 3-pixel gold line marks its left border.
    backdrop.Fill(596, 0, 204, 600, Olive);
    backdrop.Fill(596, 0, 3, 600, Gold);
    font.Draw(backdrop, "BEXAL", 622, 24, 44.0f, Paper);
    font.Draw(backdrop, "Tactical squad combat", 612, 78, 13.0f, Gold);
    out.writeFile(folder + "backdrop.tga", WriteTga(backdrop, 24));

    struct ButtonArt {
        const char* name;
        const char* text;
        int x;
    };
    // x is each button's left edge and its width is 792 - x, so every button ends at x 792, e.g.
    // Exit at 670 is 122 pixels wide and Continue at 620 is 172.
    const ButtonArt buttons[] = {
        {"ContinueCampaign", "Continue", 620}, {"NewCampaign", "New Campaign", 636}, {"LoadGame", "Load Game", 648},
        {"Multiplayer", "Multiplayer", 643}, {"SingleMission", "User Missions", 634}, {"Tutorial", "Tutorials", 653},
        {"HighScores", "High Scores", 610}, {"Options", "Options", 657}, {"Credits", "Credits", 658},
        {"Exit", "Exit", 670},
    };
    for (const ButtonArt& button : buttons)
        WriteButton(out, font, folder + button.name, button.text, 792 - button.x, 40);

    // Ten numbered photographs for the collage, each its own colour.
    for (int number = 1; number <= 10; ++number) {
        // Red rises by 18, green by 9 and blue falls by 10 per photograph: number 1 gives (58, 99,
        // 140) and number 10 gives (220, 180, 50), all within a byte, so no channel spills into
        // its neighbour.
        const std::uint32_t shade = 0xFF000000u | std::uint32_t(40 + 18 * number) << 16 | std::uint32_t(90 + 9 * number) << 8 |
                                    std::uint32_t(150 - 10 * number);
        // A 6-pixel off-white border surrounds the coloured area (y 6 to 97), and the caption sits
        // in the strip from y 98 to 119.
        TgaImage photo(160, 120, 0xFFF4F0E4u);
        photo.Fill(6, 6, 148, 92, shade);
        font.DrawCentred(photo, "Photo " + std::to_string(number), 0, 98, 160, 22, 13.0f, Ink);
        char path[64];
        // %02d zero-pads the number, so photograph 1 becomes Photos/01.tga and photograph 10
        // becomes Photos/10.tga.
        std::snprintf(path, sizeof path, "%sPhotos/%02d.tga", folder.c_str(), number);
        out.writeFile(path, WriteTga(photo, 24));
    }
}

void WriteListScreens(const DemoDataWriter& out, const LabelFont& font)
{
    // The mission list's screens: the list from (210, 115), the selected title at (210, 84).
    for (const char* name : {"UserMissions", "Tutorials"}) {
        const std::string folder = std::string("GameData/Menus/") + name + "/";
        const bool user = std::string(name) == "UserMissions";
        TgaImage backdrop = Page(font, user ? "USER MISSIONS" : "TUTORIALS");
        Frame(backdrop, 200, 78, 380, 26, 0xFF9A8F6Cu);
        // The list frame is 330 pixels tall for user missions and 440 for tutorials; only the user
        // missions' screen gets a scroll bar below.
        Frame(backdrop, 200, 106, 380, user ? 330 : 440, 0xFF9A8F6Cu);
        out.writeFile(folder + "backdrop.tga", WriteTga(backdrop, 24));
        WriteButton(out, font, folder + "Cancel", "Cancel", 96, 32);
        WriteButton(out, font, folder + "Load", "Start", 96, 32);
        if (user)
            WriteScrollBar(out, folder);
    }

    const std::string scores = "GameData/Menus/HighScores/";
    // No column headings: the only room for them lies between the mission's row and the first
    // score, where they would crowd both.
    TgaImage table = Page(font, "HIGH SCORES");
    out.writeFile(scores + "backdrop.tga", WriteTga(table, 24));
    WriteButton(out, font, scores + "ok", "OK", 96, 32);
    WriteButton(out, font, scores + "clear", "Clear", 96, 32);

    const std::string entry = "GameData/Menus/EnterHighScore/";
    out.writeFile(entry + "backdrop.tga", WriteTga(Page(font, "NEW HIGH SCORE"), 24));
    WriteButton(out, font, entry + "Continue", "Continue", 96, 32);

    TgaImage campaign = Page(font, "NEW CAMPAIGN");
    const char* const lines[] = {
        "A campaign is a chain of missions fought by one squad.",
        "Plan a route on the map: touch every objective, end on a landing zone.",
        "On the campaign screen the squad walks the route in campaign time;",
        "it rests, sleeps through the night and meets the enemy on the way.",
        "At the origin and at resupply points, swap and fit out your soldiers.",
        "The dead stay dead. Medals, training and morale carry on.",
        "Press any key to read the briefing."};
    // Seven lines from y 100 in 40-pixel steps place the last one at y 340.
    int y = 100;
    for (const char* line : lines) {
        font.Draw(campaign, line, 40, y, 18.0f, Ink);
        y += 40;
    }
    out.writeFile("GameData/Menus/Campaign/explained.tga", WriteTga(campaign, 24));
}

void WriteBioScreen(const DemoDataWriter& out, const LabelFont& font)
{
    const std::string folder = "GameData/Menus/Bio/";
    TgaImage backdrop(640, 440, Olive);
    backdrop.Fill(8, 8, 624, 424, Paper);
    Frame(backdrop, 8, 8, 624, 424, Gold);
    // The skills' names beside the column where the screen writes the member's values.
    const char* skills[] = {"Hand-To-Hand", "Sidearms",   "Small Arms", "Heavy Weapons", "Grenades",
                            "Explosives",   "Fieldcraft", "Toughness",  "Infiltration",  "Medicine"};
    // Labels go down the left in 23-pixel steps: Hand-To-Hand at y 103, Medicine at y 310.
    for (int k = 0; k < 10; ++k)
        font.Draw(backdrop, skills[k], 40, 103 + 23 * k, 12.0f, Olive);
    out.writeFile(folder + "backdrop.tga", WriteTga(backdrop, 24));
    TgaImage portrait(110, 140, 0xFF5A6A4Au);
    font.DrawCentred(portrait, "1", 0, 0, 110, 140, 40.0f, Paper);
    out.writeFile(folder + "1.tga", WriteTga(portrait, 24));
    // withNormal is false here, so only BackO.tga and BackD.tga are written for this button.
    WriteButton(out, font, folder + "back", "Back", 96, 28, false);
    // This scroll bar goes to the shared ScrollBar folder, unlike the user missions' own copy.
    WriteScrollBar(out, "GameData/Menus/ScrollBar/");
    out.writeText("GameData/Bios/1.txt",
                  "Harlan Voss grew up in the hill country and joined the army at nineteen. He served as a "
                  "scout and later as a squad leader, known for \x93quiet\x94 patrols and careful plans.\n"
                  "He reads maps the way others read books.\n"
                  "Born: 1961\nHeight: 1.82 m\nSpecialty: Reconnaissance\n");
}

// A short movie: a dark field with a caption that rises, and a soft chord.
void WriteCaptionMovie(const DemoDataWriter& out, const LabelFont& font, const std::string& path,
                       const std::vector<std::string>& lines, double seconds)
{
    platform::video::MovieSettings settings;
    settings.width = 320;
    settings.height = 240;
    settings.framesPerSecond = 15;
    settings.codec = platform::video::VideoCodec::Mjpeg;
    settings.soundRate = SoundRate;
    settings.soundChannels = 1;
    // At 15 frames a second the 6-second credits take 90 frames and the 4-second ending 60.
    const int frames = int(settings.framesPerSecond * seconds);
    // Integer division: any remainder of SoundRate over 15 is dropped from each frame's sound.
    const int soundPerFrame = SoundRate / settings.framesPerSecond;
    // The AVI writer takes a file path, so the movie is built in a temporary file in the output
    // root and its bytes are then passed through out.writeFile like every other file.
    const std::filesystem::path temporary = out.root() / (std::filesystem::path(path).filename().string() + ".tmp");
    std::filesystem::create_directories(out.root());
    std::string error;
    {
        // The writer lives only inside this block, so its lifetime ends before the temporary file
        // is read back.
        auto writer = platform::video::AviWriter::Create(temporary.string(), settings, error);
        if (!writer)
            throw std::runtime_error(path + ": " + error);
        double phase = 0.0;
        for (int f = 0; f < frames; ++f) {
            TgaImage image(settings.width, settings.height, 0xFF101810u);
            // The caption starts at the bottom and rises by the screen height plus 40 per line
            // over the whole movie; for the credits (4 lines, 400 pixels over 90 frames) frame 45
            // gives y = 240 - 45 * 400 / 90 = 40. The multiplication comes before the division, so
            // integer truncation stays small.
            int y = settings.height - f * (settings.height + 40 * int(lines.size())) / frames;
            for (const std::string& line : lines) {
                font.DrawCentred(image, line, 0, y, settings.width, 30, 18.0f, Gold);
                y += 40;
            }
            if (!writer->AddFrame(image.pixels.data(), error))
                throw std::runtime_error(path + ": " + error);
            std::vector<std::int16_t> tone(static_cast<std::size_t>(soundPerFrame));
            for (std::int16_t& sample : tone) {
                // The phase carries over from frame to frame, so the 196 Hz tone stays continuous;
                // the second term, at 1.5 times the phase, adds a fifth above it, and the peak of
                // 3000 * 1.5 = 4500 fits in 16 bits.
                phase += 2.0 * std::numbers::pi * 196.0 / SoundRate;
                sample = static_cast<std::int16_t>(std::lround(3000.0 * (std::sin(phase) + 0.5 * std::sin(1.5 * phase))));
            }
            if (!writer->AddSound(tone.data(), tone.size(), error))
                throw std::runtime_error(path + ": " + error);
        }
        if (!writer->Finish(error))
            throw std::runtime_error(path + ": " + error);
    }
    std::ifstream file(temporary, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), {});
    file.close();
    // The temporary file is removed only after its bytes are in memory and the stream is closed.
    std::filesystem::remove(temporary);
    out.writeFile(path, bytes);
}

// The menu music: a slow arpeggio.
std::vector<std::int16_t> MenuMusic()
{
    std::vector<std::int16_t> samples;
    const double notes[] = {220.0, 261.6, 329.6, 261.6, 196.0, 246.9, 293.7, 246.9};
    // Each note lasts half a second, so the eight notes make four seconds of music.
    const int noteLength = SoundRate / 2;
    for (double note : notes)
        for (int i = 0; i < noteLength; ++i) {
            const double t = double(i) / SoundRate;
            // The decay exp(-3t) falls to about 0.22 by the note's end at t = 0.5, and each note
            // restarts at full strength because t restarts at zero.
            const double envelope = std::exp(-3.0 * t);
            samples.push_back(static_cast<std::int16_t>(std::lround(7000.0 * envelope * std::sin(2.0 * std::numbers::pi * note * t))));
        }
    return samples;
}

// A copy of the demo mission under another title (the title field follows the 4-byte version).
// Art paths, when given, go to the briefing art field (3024) and the path after it (3280).
void WriteMissionCopy(const DemoDataWriter& out, const std::vector<std::uint8_t>& mission, const std::string& path,
                      const std::string& title, const std::string& briefingArt = {}, const std::string& debriefArt = {},
                      const std::string& briefing = {})
{
    std::vector<std::uint8_t> copy = mission;
    // Writes a fixed 256-byte field: the text's bytes followed by zeros, e.g. the 25-character
    // demo title fills 25 bytes and 231 zeros.
    auto put = [&copy](std::size_t at, const std::string& text) {
        for (std::size_t i = 0; i < 256; ++i)
            copy[at + i] = i < text.size() ? std::uint8_t(text[i]) : 0;
    };
    put(4, title);
    // Both art fields are written only when briefing art is given; otherwise the copy keeps the
    // original's values.
    if (!briefingArt.empty()) {
        put(3024, briefingArt);
        put(3280, debriefArt);
    }
    // The first briefing page (at 4560, 10000 characters), which the art screen crawls.
    if (!briefing.empty())
        for (std::size_t i = 0; i < 10000; ++i)
            copy[4560 + i] = i < briefing.size() ? std::uint8_t(briefing[i]) : 0;
    out.writeFile(path, copy);
}

} // namespace
} // namespace demomenus

void GenerateDemoMenus(const DemoDataWriter& out)
{
    using namespace demomenus;
    // One font serves every image written below.
    const LabelFont font;
    WriteMainMenu(out, font);
    WriteListScreens(out, font);
    WriteBioScreen(out, font);
    WriteCaptionMovie(out, font, "Movies/credits.avi", {"BEXAL", "Design and code", "The Bexal team", "Thanks for playing"}, 6.0);
    WriteCaptionMovie(out, font, "Movies/ending.avi", {"The campaign is over", "Well done, soldier"}, 4.0);
    out.writeFile("Sound/Music/menu.ogg", WriteWave(MenuMusic(), SoundRate, 1));

    // The mission is read from the output root, so the demo mission must be generated before this
    // runs.
    std::ifstream file(out.root() / "Maps/Demo/Demo.mis", std::ios::binary);
    const std::vector<std::uint8_t> mission((std::istreambuf_iterator<char>(file)), {});
    // 3536 is 3280 + 256, the end of the last art field put() writes; a missing file reads as
    // empty and fails this check too.
    if (mission.size() < 3536)
        throw std::runtime_error("the front end's missions need Maps/Demo/Demo.mis written first");
    // This copy changes only the title field; every other byte is the demo mission's.
    WriteMissionCopy(out, mission, "Maps/Demo/mission.mis", "Demo Valley: First Patrol");
    // The Dusk copy also sets the briefing and debriefing art paths and a one-line first briefing
    // page.
    WriteMissionCopy(out, mission, "Maps/Dusk/mission.mis", "2: Dusk Patrol", "GameData/Menus/Briefing/Art/dusk.tga",
                     "GameData/Menus/Debrief/Art/dusk.tga",
                     "Two soldiers walk the valley from the hill to the house by the road.");
}
