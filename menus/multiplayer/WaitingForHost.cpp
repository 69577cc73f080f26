/*
 * Runs the screen a joined client waits on until the host picks a map. Enter builds the server's
 * info row and a scrollable rules window, reads the host's settings through ReadSettings and
 * greets the player with the server's name and message. Each ScreenUpdate checks the connection
 * and rereads the settings. Once the running mission names a mission file, it goes into the map,
 * the briefing or the player's fit-out, or it ends the session when the file can't be opened;
 * until then FillFromSettings refreshes the row and rules every frame. A click toggles the rules
 * window, and CoverRow hides the row labels under it. Leave drops the widgets and the display, so
 * the next Enter builds them anew.
 */
#include "menus/multiplayer/WaitingForHost.h"

#include "app/framework/Application.h"
#include "app/framework/GameState.h"
#include "app/framework/ScrollBar.h"
#include "app/framework/TextLabel.h"
#include "engine/core/EngineLog.h"
#include "engine/core/q3DError.h"
#include "engine/filesystem/PackFile.h"
#include "engine/font/BitmapFont.h"
#include "menus/common/NetworkMapEntry.h"
#include "menus/common/ScreenNetwork.h"
#include "menus/flow/Briefing.h"
#include "menus/flow/PlayerConfig.h"
#include "menus/front/MainMenu.h"
#include "menus/multiplayer/ServerInfoDisplay.h"
#include "mission/RunningMission.h"
#include "mission/loading/LevelSetup.h"
#include "mission/session/MissionSession.h"
#include "mission/session/NetworkStart.h"
#include "mission/session/SessionLife.h"
#include "mission/session/SessionMatch.h"
#include "multiplayer/NetworkClient.h"
#include "multiplayer/NetworkServer.h"
#include "multiplayer/ServerSettings.h"
#include "renderer/Device.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Height of the server's info row below the screen's top edge Y0.
constexpr int DisplayRow = 95;
// The rules window's picture, its scroll bar beside it and its text from its corner. Shown, it
// covers the left of the server's row.
constexpr int RulesX = 140;
constexpr int RulesY = 50;
// The scroll bar stands this far right of X0; the 524 - 140 = 384 pixels between it and RulesX are
// the width of the text room in RulesTextBox.
constexpr int RulesBarX = 524;
constexpr int RulesBarLength = 330;
// The most characters handed to the rules label; longer window text is cut to this length in
// FillFromSettings.
constexpr std::size_t RulesLabelLimit = 2047;

// A text field of the settings as a string, cut at its terminator.
std::string Field(const char* text, std::size_t size) { return std::string(text, strnlen(text, size)); }

} // namespace

WaitingForHost::~WaitingForHost() = default;

WaitingForHost::WaitingForHost(const ScreenContext& context) : MenuScreen(context) {}

// A server running on this machine wins over a client. The settings struct is filled in place on
// each branch, so callers may pass an uninitialised one.
void WaitingForHost::ReadSettings(ScreenNetwork& network, ServerSettings& settings)
{
    if (NetworkServer::IsActive())
        NetworkServer::GetServerSettings(&settings);
    else if (NetworkClient* client = network.Client())
        client->GetServerSettings(&settings);
    else
        ServerSettings::SetDefaults(&settings);
}

int WaitingForHost::Enter()
{
    LoadBackdrop("GameData/Menus/waiting.tga");
    Application* application = &context.application;
    // The display survives only while it exists; Leave resets it, so a later Enter builds and
    // places it again at DisplayRow below Y0.
    if (!display) {
        display = std::make_unique<ServerInfoDisplay>(context.application);
        display->SetRow(Y0() + DisplayRow, X0());
    }
    // Loaded before ShowRules because CoverRow measures the window through RulesWindowBox, which
    // is empty without the image.
    rulesImage = LoadBitmap("GameData/Menus/ServerList/serverinfo.tga");
    // The bar starts with the number 0 passed here and gets the real line count from
    // FillFromSettings.
    rulesScroll = AddWidget(std::make_unique<ScrollBar>(X0() + RulesBarX, Y0() + RulesY, application->GetDevice(),
                                                        RulesBarLength, 0, false, "GameData/Menus/ScrollBar"));
    rulesLabel = AddWidget(std::make_unique<TextLabel>(X0() + RulesX, Y0() + RulesY,
                                                       application->GetFont(Application::ArialSmall), ""));
    rulesLabel->hoverColourOn = false;
    rulesLabel->normalColour = 0xFF000000u; // black on the window's paper
    // Called after the widgets exist, so their visibility and the row's cover are set from the
    // start.
    ShowRules(true);

    ServerSettings settings;
    // Filled once here so the row and the rules have their text on the first frame, before any
    // ScreenUpdate.
    ReadSettings(context.network, settings);
    FillFromSettings(settings);
    // The join has its host's settings before it comes here: the server's name and message greet
    // the player once.
    const std::string name = Field(settings.serverName, sizeof settings.serverName);
    const std::string message = Field(settings.messageOfTheDay, sizeof settings.messageOfTheDay);
    // Field cuts each text at its terminator or at the array's size, whichever comes first, so an
    // unterminated field stays inside its array.
    const std::string greeting = "\n" + name + "\n" + message;
    context.application.ShowCenterMessage(1.0f, 1.0f, 1.0f, greeting.c_str(), 10000);
    LogToEngine("Waiting for the host: server \"%s\", message \"%s\"", name.c_str(), message.c_str());
    return 0;
}

int WaitingForHost::Leave()
{
    // The raw widget pointers are nulled after ReleaseAll so the null checks in ShowRules,
    // CoverRow, GetRulesLabelText and RulesTextBox hold once the screen is left.
    ReleaseAll();
    rulesImage = nullptr;
    rulesScroll = nullptr;
    rulesLabel = nullptr;
    display.reset();
    return 0;
}

void WaitingForHost::ShowRules(bool shown)
{
    // Stored first: CoverRow reads rulesShown. The widgets may still be null before Enter, hence
    // the checks.
    rulesShown = shown;
    if (rulesScroll)
        rulesScroll->visible = shown;
    if (rulesLabel)
        rulesLabel->visible = shown;
    CoverRow();
}

void WaitingForHost::CoverRow()
{
    // The window's picture is drawn with the screen, under the widgets: the row's labels it
    // covers are taken away while it is up, so that they do not show through it.
    if (!display)
        return;
    // Each of the five row labels is hidden only while the window is shown and its box overlaps
    // the window; every other label is made visible again.
    const ScreenBox window = RulesWindowBox();
    for (TextLabel* label : {&display->NameLabel(), &display->MapLabel(), &display->GameTypeLabel(),
                             &display->PlayersLabel(), &display->PingLabel()})
        label->visible = !(rulesShown && window.Overlaps({label->x, label->y, label->width, label->height}));
}

const char* WaitingForHost::GetRulesLabelText() const
{
    // An empty string before Enter and after Leave.
    return rulesLabel ? rulesLabel->GetText() : "";
}

void WaitingForHost::FillFromSettings(const ServerSettings& settings)
{
    if (!display)
        return;
    // Only the name, game type and password flag are known from the settings; the other values are
    // passed as zeros and empty strings.
    display->SetServer(Field(settings.serverName, sizeof settings.serverName).c_str(), 0, 0, 0, "",
                       settings.gameType, false, "", settings.passwordSet != 0);
    ServerInfoDisplay::Rules rules;
    rules.timeLimit = settings.mapCycleTime;
    rules.scoreLimit = settings.cycleScore;
    // Derived from the team count, which is also passed on unchanged as the number of teams.
    rules.teamplay = ServerInfoDisplay::TeamplayOf(settings.teamCount);
    rules.respawnDelay = settings.respawnTime;
    rules.itemDeletionDelay = settings.looseItemTime;
    rules.indiscriminateMines = settings.indiscriminateMines;
    rules.difficulty = settings.difficulty;
    rules.damageRealism = settings.damageRealism;
    rules.noThirdPerson = settings.noThirdPerson;
    rules.playerLives = settings.lives;
    rules.enemyLives = settings.enemyLives;
    rules.friendlyFire = settings.friendlyFire;
    rules.friendlyFireAreaDamage = settings.friendlyFireAreaDamage;
    rules.maxAI = settings.aiLimit;
    rules.intermission = settings.intermission;
    rules.gamesPerMap = settings.rounds;
    rules.teams = settings.teamCount;
    rules.teamBalancing = settings.autobalanceTeams;
    rules.noEnemies = settings.noEnemies;
    rules.showNames = settings.permissions[0];
    rules.enemyArrows = settings.permissions[1];
    rules.mapList = Field(settings.mapPlaylist, sizeof settings.mapPlaylist);
    display->SetRules(rules);
    CoverRow();
    // Kept even while the window is hidden, so GetRulesText always has the whole text.
    rulesText = display->GetRulesText();
    if (!rulesLabel || !rulesShown)
        return;
    // Set on every call, so the bar follows the text as the host's settings change.
    if (rulesScroll)
        rulesScroll->SetCount(display->GetLineCount());
    // The lines from the scroll bar's position on, at most 20 of them.
    const int first = rulesScroll ? rulesScroll->GetPosition() : 0;
    // The bar's position picks the first line, and WindowText takes up to RulesLines (20) lines
    // from there.
    std::string shown = ServerInfoDisplay::WindowText(rulesText, first, RulesLines);
    if (shown.size() > RulesLabelLimit)
        shown.resize(RulesLabelLimit);
    rulesLabel->SetText(shown.c_str());
}

void WaitingForHost::ScreenUpdate()
{
    Application* application = &context.application;
    RunningMission* mission = &context.mission.running;
    // Checked before anything else, so a lost connection leaves for the main menu before any
    // settings are read.
    if (!NetworkClient::IsConnected()) {
        context.flow.GoTo(ScreenId::MainMenu);
        application->ShowMessage(10000, "Connection lost while waiting for host to choose game settings");
        LogToEngine("Connection lost while waiting for host to choose game settings");
        return;
    }
    ServerSettings settings;
    ReadSettings(context.network, settings);
    const char* missionFile = mission->MissionFile();
    // An empty mission file means the host has not chosen a map yet; the screen then only
    // refreshes its texts.
    if (missionFile[0]) {
        // Through the pack files, as the level's own load reads it: a map packed or named in
        // another case or with the other slash is there all the same.
        if (PackFileCanOpen(missionFile)) {
            // The quick path takes the default loadout before entering the map, since the player's
            // fit-out screen is skipped.
            if (enterAtOnce) {
                PlayerConfig::TakeDefaultLoadout(context);
                EnterNetworkMap(context);
                return;
            }
            // Game type 1 goes to the briefing; every other type goes straight to the player's
            // fit-out.
            if (settings.gameType == 1)
                context.flow.GoTo(ScreenId::Briefing);
            else
                context.flow.GoTo(ScreenId::PlayerConfig);
            return;
        }
        char text[512];
        // snprintf cuts the text to the 512-byte buffer if the name, message and path together are
        // longer.
        std::snprintf(text, sizeof text, "Server Name: %s\nMessage: %s\nERROR: Can't load map %s.  Disconnected.",
                      Field(settings.serverName, sizeof settings.serverName).c_str(),
                      Field(settings.messageOfTheDay, sizeof settings.messageOfTheDay).c_str(), missionFile);
        // Read before the session is ended; the level is unloaded only when the mission screen is
        // the application's current state.
        const bool inGame = application->GetState() == &context.mission.screen;
        context.mission.setup.EndSession();
        if (inGame)
            context.mission.life.UnloadLevel();
        context.flow.GoTo(ScreenId::MainMenu);
        application->ShowCenterMessage(1.0f, 1.0f, 1.0f, text, 10000);
        LogToEngine("%s", text);
        return;
    }
    FillFromSettings(settings);
}

ScreenBox WaitingForHost::RulesWindowBox() const
{
    if (!rulesImage)
        return {};
    // The window's box is the image's own size, placed at the rules corner.
    return {X0() + RulesX, Y0() + RulesY, rulesImage->GetWidth(), rulesImage->GetHeight()};
}

ScreenBox WaitingForHost::RulesTextBox() const
{
    BitmapFont* font = rulesLabel ? rulesLabel->font : nullptr;
    if (!font)
        return {};
    // Its height is 20 lines of the label's font: with a line height of 12 it is 240 pixels.
    return {rulesLabel->x, rulesLabel->y, RulesBarX - RulesX, RulesLines * font->GetLineHeight()};
}

ScreenBox WaitingForHost::RowBox() const
{
    if (!display)
        return {};
    const TextLabel& name = display->NameLabel();
    const TextLabel& ping = display->PingLabel();
    // The row runs from the name label's left edge to the ping label's right edge. The max calls
    // keep both sizes at least 1: with name.x 100, ping.x 500 and a ping width of 0, the width is
    // 401.
    return {name.x, name.y, ping.x + std::max(ping.width, 1) - name.x, std::max(name.height, 1)};
}

void WaitingForHost::ScreenDraw()
{
    Device* device = context.application.GetDevice();
    // Copied straight onto the back buffer only while the window is shown.
    if (rulesShown && rulesImage && device)
        rulesImage->CopyTo(X0() + RulesX, Y0() + RulesY, device->GetBackBuffer());
}

bool WaitingForHost::ScreenKeyDown(int code)
{
    // On code 8 or 27 the wait is cancelled before the session ends, and only then does the flow
    // go to the main menu; true marks the key as used, and every other key is passed on.
    if (code == 8 || code == 27) {
        // Leaving the wait leaves the server too.
        context.mission.running.CancelWait();
        context.mission.setup.EndSession();
        context.flow.GoTo(ScreenId::MainMenu);
        return true;
    }
    return false;
}

void WaitingForHost::MouseDown(int, int, int, bool)
{
    // Any button anywhere on the screen toggles the rules window.
    ShowRules(!rulesShown);
}
