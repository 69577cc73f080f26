/*
 * Keeps a high-score table for each campaign folder that holds a campaign.txt, stores all tables
 * in one file of fixed-size binary blocks, and shows them one campaign at a time. The constructor
 * builds the sorted campaign list before loading, so tables line up index for index with
 * campaigns, and lookups binary-search the names. AddScore inserts a score into its table and
 * saves at once. The clear button needs a second click while its warning still shows.
 * EnterHighScoreState reads a typed name, adds the score, then moves on to the ending movie, its
 * nextState or the main menu.
 */
#include "menus/front/HighScores.h"

#include "app/framework/Application.h"
#include "app/framework/Buzzer.h"
#include "app/framework/ImageButton.h"
#include "app/framework/TextLabel.h"
#include "engine/filesystem/PackFile.h"
#include "engine/font/BitmapFont.h"
#include "media/Sound2D.h"
#include "menus/common/ShowMovieState.h"
#include "menus/common/TypedCharacter.h"
#include "menus/front/MainMenu.h"
#include "menus/front/UserMissions.h"
#include "platform/os/Directory.h"
#include "platform/os/File.h"
#include "platform/os/VirtualKeys.h"
#include "renderer/Device.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <ctime>

namespace {

constexpr const char* folder = "GameData/Menus/HighScores/";
constexpr const char* clearText = "This will reset all the scores for this mission, press again to actually clear.";

// Writes text into a fixed field, cut to size - 1 bytes and zero-padded. The field therefore
// always holds the terminator GetText requires.
void PutText(std::uint8_t* out, std::size_t size, const std::string& text)
{
    std::memset(out, 0, size);
    std::memcpy(out, text.data(), std::min(text.size(), size - 1));
}

// Stores the value low byte first whatever the machine's order, so 200 is written as C8 00 00 00.
void Put32(std::uint8_t* out, std::int32_t value)
{
    const auto bits = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        out[i] = std::uint8_t(bits >> (8 * i));
}

// Reads back what Put32 wrote; the final cast restores negative values.
std::int32_t Get32(const std::uint8_t* in)
{
    std::uint32_t bits = 0;
    for (int i = 0; i < 4; ++i)
        bits |= std::uint32_t(in[i]) << (8 * i);
    return static_cast<std::int32_t>(bits);
}

// A NUL-terminated text of its field, or false when the field holds no terminator.
bool GetText(const std::uint8_t* in, std::size_t size, std::string& text)
{
    // Only the bytes before the first zero count; the rest of the field is padding.
    const void* end = std::memchr(in, 0, size);
    if (!end)
        return false;
    text.assign(reinterpret_cast<const char*>(in), static_cast<const std::uint8_t*>(end) - in);
    return true;
}

std::int32_t Now()
{
    // The current time_t narrowed to the 32 bits of the file's time field.
    return static_cast<std::int32_t>(std::time(nullptr));
}

} // namespace

HighScores::HighScores(const ScreenContext& context) : MenuScreen(context)
{
    BuildCampaignList();
    LoadScores();
}

HighScores::Table HighScores::DefaultTable() const
{
    // A clock callback, when set, replaces the system time, for default entries and for added
    // scores alike.
    const std::int32_t now = clock ? clock() : Now();
    Table table;
    for (int k = 0; k < EntryCount; ++k)
        table[k] = {"Score " + std::to_string(k + 1), 200 - 10 * k, now};
    return table;
}

void HighScores::SetCampaigns(std::vector<std::string> names)
{
    // Names beyond MaxCampaigns are dropped before sorting, so which ones survive depends on the
    // order they were given in.
    if (names.size() > std::size_t(MaxCampaigns))
        names.resize(MaxCampaigns);
    // Sorted so that FindTable and LoadScores can find a name with lower_bound.
    std::sort(names.begin(), names.end());
    campaigns = std::move(names);
    // Every table is reset here, so this must come before LoadScores.
    tables.assign(campaigns.size(), DefaultTable());
    shownCampaign = 0;
}

void HighScores::BuildCampaignList()
{
    std::vector<std::string> names;
    for (const std::string& name : UserMissions::MapFolders()) {
        // A name of NameSize characters or more would leave no room for the terminator in the
        // file's name field.
        if (name.size() < std::size_t(NameSize) && PackFileCanOpen(("Maps/" + name + "/campaign.txt").c_str()))
            names.push_back(name);
    }
    SetCampaigns(std::move(names));
}

bool HighScores::ReadBlock(std::FILE* file, std::string& campaign, Table* table)
{
    std::uint8_t name[NameSize];
    // A short read or a name field without a terminator ends reading, so a truncated last block is
    // ignored.
    if (std::fread(name, 1, sizeof name, file) != sizeof name || !GetText(name, sizeof name, campaign))
        return false;
    std::uint8_t entries[EntryCount * EntryBytes];
    if (std::fread(entries, 1, sizeof entries, file) != sizeof entries)
        return false;
    // With a null table the entries are only read past.
    if (!table)
        return true;
    // Entries are read into a copy first, so a bad entry leaves *table as it was.
    Table read;
    for (int k = 0; k < EntryCount; ++k) {
        const std::uint8_t* at = entries + k * EntryBytes;
        if (!GetText(at, PlayerNameSize, read[k].name))
            return false;
        read[k].score = Get32(at + PlayerNameSize);
        read[k].time = Get32(at + PlayerNameSize + 4);
    }
    *table = read;
    return true;
}

void HighScores::WriteBlock(std::FILE* file, const std::string& campaign, const Table& table)
{
    // Each block is the campaign's name field followed by every entry's name field, then its score
    // at PlayerNameSize and its time at PlayerNameSize + 4.
    std::uint8_t block[BlockBytes];
    PutText(block, NameSize, campaign);
    for (int k = 0; k < EntryCount; ++k) {
        std::uint8_t* at = block + NameSize + k * EntryBytes;
        PutText(at, PlayerNameSize, table[k].name);
        Put32(at + PlayerNameSize, table[k].score);
        Put32(at + PlayerNameSize + 4, table[k].time);
    }
    std::fwrite(block, 1, sizeof block, file);
}

void HighScores::LoadScores(const char* path)
{
    // Defaults come first, so a missing file leaves every campaign at its default table.
    tables.assign(campaigns.size(), DefaultTable());
    std::FILE* file = platform::os::OpenFile(path, "rb");
    if (!file)
        return;
    // The blocks are read in order as far as they are whole and terminated; a campaign keeps the
    // first block of its name, one the file lacks keeps the default table, blocks of campaigns no
    // longer present are dropped at the next save.
    std::vector<bool> found(campaigns.size(), false);
    for (;;) {
        std::string name;
        Table table;
        if (!ReadBlock(file, name, &table))
            break;
        // The campaigns are sorted, so lower_bound either finds the name or proves it absent.
        const auto at = std::lower_bound(campaigns.begin(), campaigns.end(), name);
        if (at == campaigns.end() || *at != name)
            continue;
        const std::size_t index = std::size_t(at - campaigns.begin());
        // A later block with the same name is read but ignored.
        if (!found[index]) {
            tables[index] = table;
            found[index] = true;
        }
    }
    std::fclose(file);
}

bool HighScores::SaveScores(const char* path) const
{
    std::FILE* file = platform::os::OpenFile(path, "wb");
    if (!file) {
        // The failure is only logged when a device exists.
        if (Device* device = context.application.GetDevice())
            device->Log("Can't write %s", path);
        return false;
    }
    // One block is written per current campaign, in sorted order.
    for (std::size_t i = 0; i < campaigns.size(); ++i)
        WriteBlock(file, campaigns[i], tables[i]);
    // Reports whether fclose succeeded.
    return std::fclose(file) == 0;
}

const HighScores::Table* HighScores::FindTable(const std::string& campaign) const
{
    const auto at = std::lower_bound(campaigns.begin(), campaigns.end(), campaign);
    if (at == campaigns.end() || *at != campaign)
        return nullptr;
    return &tables[std::size_t(at - campaigns.begin())];
}

bool HighScores::IsHighScore(const std::string& campaign, std::int32_t score) const
{
    const Table* table = FindTable(campaign);
    // A score qualifies when it is at least one entry's score, so a tie counts. Against the
    // defaults, any score of at least the last default qualifies.
    return table && std::any_of(table->begin(), table->end(), [score](const Entry& entry) { return score >= entry.score; });
}

bool HighScores::AddScore(const std::string& campaign, const std::string& name, std::int32_t score)
{
    // The const lookup is reused; the table it points into belongs to the non-const tables vector.
    Table* table = const_cast<Table*>(FindTable(campaign));
    if (!table)
        return false;
    // The new score goes before the first entry not above it, so it ranks above an equal older
    // score. Adding 190 to 200, 190, 180 puts it second and the old 190 third.
    const auto place = std::find_if(table->begin(), table->end(), [score](const Entry& entry) { return entry.score <= score; });
    if (place == table->end())
        return false;
    // Shifts the entries from place down by one, dropping the last.
    std::move_backward(place, table->end() - 1, table->end());
    *place = {name.substr(0, PlayerNameSize - 1), score, clock ? clock() : Now()};
    // Every added score is written to the file at once. A failed save still returns true.
    SaveScores();
    return true;
}

int HighScores::Enter()
{
    Application* application = &context.application;
    LoadBackdrop("GameData/Menus/HighScores/backdrop.tga");
    SetBackButton(AddButton(folder, "ok", X0() + 362, Y0() + 561));
    clearButton = AddButton(folder, "clear", X0() + 22, Y0() + 561);
    BitmapFont* bold = application->GetFont(Application::CourierBold);
    auto label = [&](int x, const char* text) {
        auto made = std::make_unique<TextLabel>(X0() + x, Y0() + 82, bold, text);
        made->normalColour = 0xFF000000;
        made->hoverColour = 0xFFFFFFFF;
        return AddWidget(std::move(made));
    };
    // "<" stands at 300, or a gap after "Mission:" where the font makes that wider.
    int previousX = 300;
    if (BitmapFont* medium = application->GetFont(Application::CourierMedium))
        previousX = std::max(previousX, 210 + medium->GetTextWidth("Mission:") + ArrowGap);
    previousLabel = label(previousX, "<");
    nextLabel = label(565, ">");
    // Each visit starts with no clear pending.
    clearPending = 0;
    // Brings the shown index back in range if the list has shrunk.
    if (shownCampaign >= int(campaigns.size()))
        shownCampaign = 0;
    return 0;
}

int HighScores::Leave()
{
    context.application.ClearCenterMessage();
    ReleaseAll();
    previousLabel = nextLabel = nullptr;
    clearButton = nullptr;
    return 0;
}

void HighScores::ScreenUpdate()
{
    // A pending clear lapses when the centre message's time runs out, so the confirming click must
    // come while the warning still shows.
    if (context.application.GetCenterMessageTime() == 0)
        clearPending = 0;
}

void HighScores::ScreenDraw()
{
    DrawBlackText([this](Device* device, BitmapFont* font) {
        const int ox = X0(), oy = Y0();
        font->DrawText(device, ox + 210, oy + 86, 1.0f, "Mission:");
        // With no campaigns, only the label is drawn.
        if (shownCampaign >= int(campaigns.size()))
            return;
        const std::string& name = campaigns[shownCampaign];
        // The campaign name is centred on x 432.
        font->DrawText(device, ox + 432 - font->GetTextWidth(name.c_str()) / 2, oy + 86, 1.0f, name.c_str());
        const Table& table = tables[shownCampaign];
        for (int k = 0; k < EntryCount; ++k) {
            const int y = oy + 117 + 20 * k;
            font->DrawText(device, ox + 140, y, 0.9f, table[k].name.c_str());
            char date[32] = {};
            const std::time_t when = table[k].time;
            // localtime can return null for a time it cannot convert; then the date stays blank.
            if (const std::tm* local = std::localtime(&when))
                std::strftime(date, sizeof date, "%m/%d/%Y", local);
            font->DrawText(device, ox + 470, y, 0.9f, date);
            font->DrawTextScaledf(device, ox + 610, y, 0.9f, "%d", table[k].score);
        }
    });
}

bool HighScores::ScreenKeyDown(int code)
{
    if (code == 8 || code == 27)
        context.flow.GoTo(ScreenId::MainMenu);
    return false;
}

void HighScores::MouseUp(int button, int x, int y, float secondsSincePress)
{
    Application* application = &context.application;
    Widget* widget = application->FindWidgetAt(x, y, 0);
    const int count = int(campaigns.size());
    if (widget && widget == previousLabel && count > 0) {
        // Adding count - 1 keeps the result non-negative: with 3 campaigns, going back from 0
        // gives 2.
        shownCampaign = (shownCampaign + count - 1) % count;
    } else if (widget && widget == nextLabel && count > 0) {
        shownCampaign = (shownCampaign + 1) % count;
    } else if (widget && widget == clearButton) {
        // The first click only arms the clear and shows the warning. The second click resets the
        // shown table to defaults and saves.
        if (clearPending == 0) {
            clearPending = 1;
            application->ShowCenterMessage(1.0f, 1.0f, 1.0f, clearText, 4000);
        } else {
            if (shownCampaign < count)
                tables[shownCampaign] = DefaultTable();
            clearPending = 0;
            application->ClearCenterMessage();
            SaveScores();
        }
    } else {
        // Clicks on anything else go to the base screen's handling.
        MenuScreen::MouseUp(button, x, y, secondsSincePress);
    }
}

EnterHighScoreState::EnterHighScoreState(const ScreenContext& context) : MenuScreen(context) {}

int EnterHighScoreState::Enter()
{
    // An empty name buzzes: a missing sound fails entering the screen, not the key later.
    context.buzzer.Load();
    Application* application = &context.application;
    // The message spells the folder with a small h; kept as it stands.
    LoadBackdrop("GameData/Menus/EnterHighScore/backdrop.tga",
                 LoadFailure::Text("Can't load GameData/Menus/EnterhighScore/backdrop.tga"));
    SetBackButton(AddButton("GameData/Menus/EnterHighScore/", "Continue", X0() + 362, Y0() + 561));
    auto label = std::make_unique<TextLabel>(X0() + 220, Y0() + 220, application->GetFont(Application::CourierMedium), "Name:");
    label->normalColour = label->hoverColour = 0xFF000000;
    nameLabel = AddWidget(std::move(label));
    // Each visit starts with an empty name and the underscore showing.
    typed.clear();
    blink = 0.5f;
    return 0;
}

int EnterHighScoreState::Leave()
{
    context.application.ClearCenterMessage();
    ReleaseAll();
    nameLabel = nullptr;
    return 0;
}

void EnterHighScoreState::ScreenDraw()
{
    // blink counts down from 0.5 and wraps back to 0.5 below -0.5. The underscore shows while it
    // is positive.
    blink -= context.application.GetFrameTime();
    if (blink < -0.5f)
        blink = 0.5f;
    DrawBlackText([this](Device* device, BitmapFont* font) {
        if (!nameLabel)
            return;
        const int x = nameLabel->x, y = nameLabel->y;
        // The typed name starts 10 pixels after the label's text.
        const int nameX = x + font->GetTextWidth(nameLabel->GetText()) + 10;
        font->DrawText(device, nameX, y, 1.0f, typed.c_str());
        if (blink > 0.0f)
            font->DrawText(device, nameX + font->GetTextWidth(typed.c_str()), y, 1.0f, "_");
        font->DrawText(device, x, Y0() + 110, 1.0f, "You have achieved a high score!");
        font->DrawTextScaledf(device, x, Y0() + 142, 1.0f, "Mission: %s", campaign.c_str());
        font->DrawTextScaledf(device, x, Y0() + 160, 1.0f, "Score: %d", score);
        font->DrawText(device, x, Y0() + 200, 1.0f, "Please enter your name.");
    });
}

bool EnterHighScoreState::ScreenKeyDown(int code)
{
    using namespace platform::os;
    // Every key is the name's: none runs a chat binding.
    Application* application = &context.application;
    if (code == VK_BACK) {
        if (!typed.empty())
            typed.pop_back();
        return true;
    }
    // Return and Escape both submit the name; neither one cancels.
    if (code == VK_RETURN || code == VK_ESCAPE) {
        // An empty name is refused with a buzz and a message, and the screen stays.
        if (typed.empty()) {
            context.buzzer.Play();
            application->ShowCenterMessage(1.0f, 1.0f, 1.0f, "Please enter a name", 2000);
            return true;
        }
        // AddScore leaves the tables unchanged when the campaign has no table or the score does
        // not place.
        context.flow.Get<HighScores>()->AddScore(campaign, typed, score);
        if (endingMovieNext) {
            ShowMovieState* movie = context.flow.Get<ShowMovieState>();
            // The ending movie plays alone, with no second movie, and then leads to the main menu.
            std::snprintf(movie->moviePath, sizeof movie->moviePath, "%s", "Movies/ending.avi");
            movie->secondMoviePath[0] = '\0';
            movie->nextState = context.flow.Get<MainMenu>();
            application->SetState(movie);
        } else {
            // With no nextState set, the screen goes to the main menu.
            application->SetState(nextState ? nextState : context.flow.Get<MainMenu>());
        }
        return true;
    }
    BitmapFont* font = application->GetFont(Application::CourierMedium);
    // Checks the name before the new character is added. Once it has MaxNameLength characters or
    // is wider than MaxNameWidth, keys add nothing, so the width can end up one character past the
    // limit.
    if (typed.size() >= std::size_t(MaxNameLength) || (font && font->GetTextWidth(typed.c_str()) > MaxNameWidth))
        return true;
    // TypedCharacter returning 0 for a key adds nothing.
    if (const char character = TypedCharacter(code, application->GetKeyState(VK_SHIFT) != 0))
        typed += character;
    return true;
}
