/*
 * Shows one squad member's biography. Enter loads the backdrop, the portrait and the bio file,
 * adds the back button and scroll bar, and sets the bar's count by wrapping the body 323 pixels
 * wide. SplitText replaces bytes above 127 and splits off the last three lines as facts. Wrap
 * gives each word a line and a pen offset. ScreenDraw wraps the body again every frame at 275
 * pixels and draws from the bar's position down. Leave calls ReleaseAll and clears the portrait
 * and bar pointers.
 */
#include "menus/front/Bio.h"

#include "app/framework/Application.h"
#include "app/framework/GameState.h"
#include "app/framework/ScrollBar.h"
#include "campaign/CampaignState.h"
#include "engine/core/q3DError.h"
#include "engine/filesystem/PackFile.h"
#include "engine/font/BitmapFont.h"
#include "menus/campaign/CampaignAccess.h"
#include "menus/campaign/CampaignScreen.h"
#include "mission/RunningMission.h"
#include "mission/session/MissionSession.h"
#include "mission/session/SessionLife.h"
#include "mission/session/SessionMatch.h"
#include "renderer/Device.h"

#include <cstdio>
#include <vector>

namespace {

// The scale the Courier text is drawn at. Wrap also multiplies each word's advance by it.
constexpr float TextScale = 0.8f;

int FontWidth(BitmapFont* font, const std::string& text)
{
    // Without a font, each character counts as 8 pixels, so Wrap still produces lines.
    return font ? font->GetTextWidth(text.c_str()) : int(text.size()) * 8;
}

} // namespace

// The running game shows under the backdrop.
Bio::Bio(const ScreenContext& context) : MenuScreen(context, {.backdropFirst = false}) {}

Bio::Text Bio::LoadText(const char* path)
{
    std::vector<std::uint8_t> bytes;
    if (!PackFileReadAll(path, bytes))
        throw q3DError("Can't open %s", path);
    // The whole file is read at once; a file larger than MaxFileBytes is refused rather than cut.
    if (bytes.size() > std::size_t(MaxFileBytes))
        throw q3DError("%s is too long!  Max %d characters", path, MaxFileBytes);
    return SplitText(std::string(bytes.begin(), bytes.end()));
}

Bio::Text Bio::SplitText(std::string bytes)
{
    for (char& c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        // Every byte above 127 ends up as a plain ASCII character, so both body and facts are
        // drawable by the fonts.
        if (u == 0x93 || u == 0x94)
            c = '"';
        else if (u == 0x91 || u == 0x92)
            c = '\'';
        else if (u > 127)
            c = 'X';
    }
    // Back from the end, three line breaks (not counting one that ends the file) mark where the
    // facts begin; with fewer, the whole file is the text and there are no facts.
    std::size_t end = bytes.size();
    // Skipping one final newline lets a file that ends in one still yield its last three lines as
    // facts.
    if (end > 0 && bytes[end - 1] == '\n')
        --end;
    std::size_t cut = std::string::npos;
    int breaks = 0;
    // Scans backward to the FactCount-th newline. For "story\nA\nB\nC\n", cut lands on the newline
    // after "story", the body is "story", and the facts are "A", "B" and "C".
    for (std::size_t i = end; i-- > 0;) {
        if (bytes[i] == '\n' && ++breaks == FactCount) {
            cut = i;
            break;
        }
    }
    Text text;
    if (cut == std::string::npos) {
        text.body = bytes;
        return text;
    }
    std::size_t at = cut + 1;
    // Each fact runs to its line's end, cut to FactSize bytes. The last fact ends at the trailing
    // newline or at the end of the bytes.
    for (int fact = 0; fact < FactCount && at <= bytes.size(); ++fact) {
        std::size_t lineEnd = bytes.find('\n', at);
        if (lineEnd == std::string::npos)
            lineEnd = bytes.size();
        text.facts[fact] = bytes.substr(at, std::min<std::size_t>(lineEnd - at, FactSize));
        at = lineEnd + 1;
    }
    text.body = bytes.substr(0, cut);
    return text;
}

std::vector<Bio::PlacedWord> Bio::Wrap(const std::string& text, int width, const std::function<int(const std::string&)>& measure)
{
    std::vector<PlacedWord> placed;
    // The blank's width is added to every word, including the first on a line.
    const int blank = measure(" ");
    int line = 0;
    float pen = 0.0f;
    std::size_t at = 0;
    while (at <= text.size()) {
        std::size_t next = text.find(' ', at);
        if (next == std::string::npos)
            next = text.size();
        const std::string word = text.substr(at, next - at);
        std::size_t partStart = 0;
        // Each newline-separated part of a word after the first starts a new line at pen 0.
        for (bool first = true;; first = false) {
            const std::size_t partEnd = word.find('\n', partStart);
            const std::string part = word.substr(partStart, partEnd == std::string::npos ? std::string::npos : partEnd - partStart);
            if (!first) {
                ++line;
                pen = 0.0f;
            }
            const float advance = float(blank + measure(part)) * TextScale;
            // A part only wraps when its line already holds something, so an over-wide word stays
            // alone on its line.
            if (pen > 0.0f && pen + advance > float(width)) {
                ++line;
                pen = 0.0f;
            }
            // Empty parts from doubled blanks place nothing but still advance the pen, which
            // widens the gap.
            if (!part.empty())
                placed.push_back({line, int(pen), part});
            pen += advance;
            if (partEnd == std::string::npos)
                break;
            partStart = partEnd + 1;
        }
        at = next + 1;
    }
    return placed;
}

int Bio::Enter()
{
    Application* application = &context.application;
    LoadBackdrop("Menus/Bio/backdrop.tga");
    char path[64];
    // The portrait and the bio file are both picked by number, so number must be set before Enter.
    std::snprintf(path, sizeof path, "Menus/Bio/%d.tga", number);
    portrait = LoadBitmap(path);
    SetBackButton(AddButton("GameData/Menus/Bio/", "back", X0() + 511, Y0() + 406, false), 8);
    scrollBar = AddWidget(std::make_unique<ScrollBar>(X0() + 616, Y0() + 32, application->GetDevice(), 361, 0, false,
                                                      "GameData/Menus/ScrollBar"));
    std::snprintf(path, sizeof path, "GameData/Bios/%d.txt", number);
    text = LoadText(path);
    BitmapFont* courier = application->GetFont(Application::Courier);
    const auto words = Wrap(text.body, 323, [courier](const std::string& s) { return FontWidth(courier, s); });
    // Wrap never moves back a line, so the last placed word has the highest line. Empty lines
    // after the last word are not counted.
    scrollBar->SetCount(words.empty() ? 0 : words.back().line + 1);
    return 0;
}

int Bio::Leave()
{
    ReleaseAll();
    // The widgets are gone after ReleaseAll. ScreenDraw checks both pointers, so clearing them
    // keeps it from using freed ones.
    portrait = nullptr;
    scrollBar = nullptr;
    return 0;
}

void Bio::ScreenUpdate()
{
    const MissionAccess& mission = context.mission;
    // The mission keeps running behind the menu only in a network game with a loaded level.
    if (mission.running.IsNetworkGame() && mission.life.IsLevelLoaded())
        mission.screen.Update();
}

void Bio::ScreenDraw()
{
    Application* application = &context.application;
    Device* device = application->GetDevice();
    if (!device)
        return;
    const MissionAccess& mission = context.mission;
    // The game is drawn under the backdrop only when the target is at least 640 pixels wide.
    if (mission.running.IsNetworkGame() && mission.life.IsLevelLoaded() && device->GetTargetWidth() > 639)
        mission.screen.Draw();
    DrawBackdrop();
    const int ox = X0(), oy = Y0();
    if (portrait)
        portrait->CopyTo(ox + 219, oy + 32, device->GetBackBuffer());
    // The member's ten skills, in hundredths, each centred on its column.
    BitmapFont* small = application->GetFont(Application::ArialSmall);
    // Skills are indexed by number - 1, so a number outside 1 to SquadSize draws no skills.
    if (small && number >= 1 && number <= CampaignModel::SquadSize) {
        small->red = small->green = small->blue = 0.0f;
        const CampaignModel& campaign = CurrentCampaign(context);
        for (int skill = 0; skill < SoldierRecord::SkillCount; ++skill) {
            char value[16];
            // A skill of 0.756 becomes 75.6 and prints as "76".
            std::snprintf(value, sizeof value, "%.0f", campaign.Roster().GetSquadSkill(number - 1, skill, true) * 100.0f);
            const int width = int(float(small->GetTextWidth(value)) * 0.8f);
            // Half the measured width is taken off x 188 to centre each value; the rows are 23
            // pixels apart.
            small->DrawText(device, ox + 188 - width / 2, oy + 102 + 23 * skill, 1.0f, value);
        }
        small->red = small->green = small->blue = 1.0f;
    }
    BitmapFont* courier = application->GetFont(Application::Courier);
    if (courier) {
        // Dark text on the paper of the backdrop; white again for the screens after.
        courier->red = courier->green = courier->blue = 0.0f;
        for (int fact = 0; fact < FactCount; ++fact)
            courier->DrawText(device, ox + 218, oy + 256 + 13 * fact, TextScale, text.facts[fact].c_str());
        const MissionSession& session = mission.match.Session();
        // Without a playerName callback, the name falls back to "Player " and the number.
        const std::string name = session.playerName ? session.playerName(number - 1) : "Player " + std::to_string(number);
        courier->DrawText(device, ox + 240, oy + 14, TextScale, name.c_str());
        // The bar's position is the first wrapped line shown.
        const int first = scrollBar ? scrollBar->GetPosition() : 0;
        for (const PlacedWord& word : Wrap(text.body, 275, [courier](const std::string& s) { return FontWidth(courier, s); })) {
            // Lines are 13 pixels apart. Words on lines above the first are skipped, and drawing
            // stops once a line would start below oy + 377, which leaves 27 lines visible.
            const int y = oy + 32 + 13 * (word.line - first);
            if (word.line < first)
                continue;
            if (y > oy + 377)
                break;
            courier->DrawText(device, ox + 340 + word.pen, y, TextScale, word.word.c_str());
        }
        courier->red = courier->green = courier->blue = 1.0f;
    }
}

bool Bio::ScreenKeyDown(int code)
{
    // Backspace, Enter and Escape all return to the campaign screen, and no key is reported as
    // handled.
    if (code == 8 || code == 13 || code == 27)
        context.flow.GoTo(ScreenId::CampaignScreen);
    return false;
}
