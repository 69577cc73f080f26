/*
 * The host-game screen. On entering, it builds its labels, buttons and map dialog, reads
 * "host.cfg" and lays any command-line name, message and map on top. Clicks and keys then edit the
 * rules, playlists and texts held in config. After each change, PublishSettings pushes the
 * settings record to a running network server and, when a listing is asked for, to the master
 * server. Leave saves the configuration and drops every widget pointer. Continue or Return hands
 * the first playlist map to the mission and starts the server, then goes on to the briefing or
 * player configuration, or straight into the map for a dedicated server.
 */
#include "menus/host/HostGame.h"

#include "app/framework/Application.h"
#include "app/framework/Buzzer.h"
#include "app/framework/GameState.h"
#include "app/framework/ImageButton.h"
#include "app/framework/ScrollBar.h"
#include "app/framework/TextLabel.h"
#include "engine/core/q3DError.h"
#include "engine/font/BitmapFont.h"
#include "menus/common/ConnectedPlayers.h"
#include "menus/common/ScreenNetwork.h"
#include "menus/common/TypedCharacter.h"
#include "menus/flow/Briefing.h"
#include "menus/flow/PlayerConfig.h"
#include "menus/front/MainMenu.h"
#include "menus/front/UserMissions.h"
#include "menus/host/HostSettings.h"
#include "menus/host/MapScan.h"
#include "menus/host/MasterListing.h"
#include "menus/host/SelectWeapons.h"
#include "menus/multiplayer/EnterPassword.h"
#include "menus/multiplayer/Multiplayer.h"
#include "mission/RunningMission.h"
#include "mission/loading/LevelSetup.h"
#include "mission/session/MissionNetwork.h"
#include "mission/session/NetworkStart.h"
#include "mission/session/SessionLife.h"
#include "multiplayer/NetworkServer.h"
#include "platform/net/MasterClient.h"
#include "platform/net/Server.h"
#include "platform/os/Keyboard.h"
#include "platform/os/Path.h"
#include "platform/os/VirtualKeys.h"
#include "renderer/Device.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {

// The folder holding the screen's button images, passed to AddButton along with each button's
// name.
constexpr const char* folder = "GameData/Menus/HostGame/";
constexpr float LabelScale = 0.7058824f;
constexpr float HelpScale = 0.6f;
constexpr float AddressScale = 0.8235294f;
constexpr int HelpX = 70, HelpY = 410;
constexpr int AddressX = 70, AddressY = 498, AddressGap = 24;
constexpr std::uint32_t Black = 0xFF000000;
constexpr std::uint32_t Hover = 0xFFCC2121;
constexpr int PlaylistWidth = 208;
constexpr int DialogRowWidth = 370;
// A playlist whose first title is this is refused by StartGame just like an empty one.
constexpr const char* NoMapsYet = "No Maps Yet";

// Positions are relative to the screen origin given by X0 and Y0.
struct RulePlace {
    HostRules::Rule rule;
    int x, y;
    const char* help;
};

// The rule labels; the ones below the score limit are one per 17 pixels, the screen's other
// labels (teams and the switches) in between.
const RulePlace rulePlaces[] = {
    {HostRules::TimeLimit, 479, 159, "The amount of minutes before the server moves to\nthe next map in the map cycle list."},
    {HostRules::BothLimits, 443, 165,
     "This setting determines whether either both or\njust one of the round limits must be hit before\nthe map cycles."},
    {HostRules::ScoreLimit, 479, 176,
     "When any player or team reaches this score,\nthe server will move to the next map in the map\ncycle list."},
    {HostRules::RespawnTime, 443, 193,
     "How many seconds a player must wait before being\nallowed to respawn after getting killed."},
    {HostRules::PlayerLives, 443, 210,
     "The number of lives each player gets per round,\nafter they die this many times they can no longer\nrespawn."},
    {HostRules::EnemyLives, 443, 227, "If enemies are on the map, this setting\ndetermines how many times they can respawn."},
    {HostRules::ItemDeletionTime, 443, 244, "The amount of time in seconds before an item that\nis on the ground is deleted."},
    {HostRules::GameStartDelay, 443, 261,
     "How many seconds all the players have to wait in\nspectator mode before a new game starts."},
    {HostRules::GamesPerMap, 443, 278,
     "How many rounds are played on each map before it\nmoves onto the next map in the map cycle list."},
    {HostRules::NumberOfTeams, 443, 295, "How many teams will compete in this battle."},
    {HostRules::AllowThirdPerson, 443, 329, "Allows the 3rd person camera option in-game."},
    {HostRules::BlockRespawnMining, 443, 346, "Makes it so you can't place a mine near a respawn\npoint."},
    {HostRules::IndiscriminateMines, 443, 363, "Mines will explode even if the person who dropped\nit walks over it."},
    {HostRules::FriendlyFire, 443, 380, "With this on you will be able to damage your\nteammates."},
    {HostRules::ExplosionsHitAll, 443, 397,
     "Even if friendly fire is off, if this option is on\nexplosions will damage teammates."},
    {HostRules::AutoBalanceTeams, 443, 414,
     "Automatically balance teams when a new game\nstarts or new players enter a game."},
    {HostRules::DisableEnemies, 443, 431,
     "If the map has enemies on it, checking this\ncheckbox will disable them."},
};

const char* YesNo(bool value)
{
    return value ? "Yes" : "No";
}

// For example, Labelled("Max Players", "32") gives "Max Players: 32".
std::string Labelled(const char* name, const std::string& value)
{
    return std::string(name) + ": " + value;
}

// Without a device the line is dropped, so nothing is logged.
void Log(Device* device, const char* format, const std::string& text)
{
    if (device)
        device->Log(format, text.c_str());
}

// A label's text; the label measures it at the size it is drawn, so that the labels one row
// apart do not reach into each other's rows.
void Show(TextLabel* label, const char* text) { label->SetText(text); }

// snprintf cuts the text to size - 1 characters and ends it with a terminator. A null buffer or a
// size of zero writes nothing.
void CopyOut(const std::string& text, char* buffer, std::size_t size)
{
    if (buffer && size)
        std::snprintf(buffer, size, "%s", text.c_str());
}

// The host screen's own characters: the grave accent and the Shift symbols it keeps out of names
// type "0".
char HostCharacter(int code, bool shift)
{
    // For example, Shift with the '5' key gives '0'. The plain check is needed because strchr also
    // matches the terminator when the character is 0.
    const char plain = platform::os::VirtualKeyToChar(code);
    if (plain == '`' || (shift && plain && std::strchr("568[\\]", plain)))
        return '0';
    return TypedCharacter(code, shift);
}

// The port this host's game server takes players on: where it listens once started, else the
// port it is set to listen on (the default one when it is to take any free port).
std::uint16_t ListenedGamePort(const NetworkServer* server)
{
    // A started server reports the port it actually took; before that, or while it reports 0, the
    // configured listen port is used, and the master listing's default port when that is 0 too.
    if (server && NetworkServer::IsActive() && server->GetPort() != 0)
        return server->GetPort();
    return server && server->GetListenPort() != 0 ? server->GetListenPort() : masterlisting::GamePort;
}

} // namespace

HostGame::HostGame(const ScreenContext& context) : MenuScreen(context)
{
    // Keeps at most AddressCount local addresses. Each is cut at its first ':', so any port part
    // is dropped, and snprintf keeps it within its fixed buffer.
    const int count = std::min(platform::net::Server::GetNumberOfAddresses(), AddressCount);
    for (int k = 0; k < count; ++k) {
        std::string address = platform::net::Server::GetLocalIP(k);
        address = address.substr(0, address.find(':'));
        std::snprintf(addresses[k], sizeof addresses[k], "%s", address.c_str());
    }
    SetDefaults();
}

HostGame::~HostGame() = default;

void HostGame::SetCommandLineServerName(const char* name)
{
    // The command-line texts are cut to their settings fields, 29 and 49 characters, just as the
    // file's are.
    commandLineName = name ? std::string(name).substr(0, HostConfig::ServerNameSize - 1) : std::string();
}

void HostGame::SetCommandLineMessage(const char* message)
{
    commandLineMessage = message ? std::string(message).substr(0, HostConfig::MessageSize - 1) : std::string();
}

void HostGame::SetCommandLineMap(const char* path, int gameType)
{
    commandLineMap = path ? std::string(path).substr(0, PlaylistEntry::PathSize - 1) : std::string();
    // A game type outside the known range is stored as -1, which TakeCommandLineMap reads as no
    // game type given.
    commandLineGameType = gameType >= 0 && gameType < HostRules::GameTypeCount ? gameType : -1;
}

// The command-line game type applies even without a map. A map already in the playlist, compared
// by path without regard to case, is moved to the front instead of being doubled. When the
// playlist was already full at 256 entries, the entry pushed past the end is dropped.
void HostGame::TakeCommandLineMap()
{
    if (commandLineGameType >= 0)
        config.gameType = commandLineGameType;
    if (commandLineMap.empty())
        return;
    auto& playlist = config.playlists[config.gameType];
    std::erase_if(playlist, [this](const PlaylistEntry& entry) {
        return strcasecmp(entry.path.c_str(), commandLineMap.c_str()) == 0;
    });
    // Titled by its file name: the map is not read until the game starts.
    playlist.insert(playlist.begin(), {commandLineMap, platform::os::SplitPath(commandLineMap).fname});
    if (playlist.size() > HostConfig::MaxPlaylist)
        playlist.pop_back();
}

// An index outside the current game type's playlist copies an empty text.
void HostGame::GetMapFile(int index, char* buffer, std::size_t size) const
{
    const auto& playlist = config.playlists[config.gameType];
    CopyOut(index >= 0 && index < int(playlist.size()) ? playlist[std::size_t(index)].path : std::string(), buffer, size);
}

void HostGame::GetMapTitle(int index, char* buffer, std::size_t size) const
{
    const auto& playlist = config.playlists[config.gameType];
    CopyOut(index >= 0 && index < int(playlist.size()) ? playlist[std::size_t(index)].title : std::string(), buffer,
            size);
}

// Resets the rules of every game type only; names, playlists, flags and items keep their values.
void HostGame::SetDefaults()
{
    for (int type = 0; type < HostRules::GameTypeCount; ++type)
        config.rules[type] = HostRules::Defaults(type);
}

TextLabel* HostGame::AddLabel(int x, int y, const char* text, const char* helpText)
{
    // Positions are relative to X0 and Y0. Only labels given a help text get an entry in help, and
    // ShowDialog uses exactly those entries to hide the screen's parts while the map dialog is
    // open.
    auto label = std::make_unique<TextLabel>(X0() + x, Y0() + y, context.application.GetFont(Application::CourierMedium), text);
    label->SetScale(LabelScale);
    Show(label.get(), text);
    label->normalColour = Black;
    label->hoverColour = Hover;
    TextLabel* added = AddWidget(std::move(label));
    if (helpText)
        help[added] = helpText;
    return added;
}

void HostGame::CreateWidgets()
{
    Device* device = context.application.GetDevice();
    const int ox = X0(), oy = Y0();
    nameLabel = AddLabel(106, 45, "Server Name:", "Change the name of this server.");
    messageLabel = AddLabel(83, 66, "Server Message:", "Change the message players see on entering this\nserver.");
    gameTypeLabel = AddLabel(443, 125, "Game Type: Deathmatch",
                             "Sets which game type this server will run, note\nthat changing this changes some other host "
                             "options\nto default values.");
    maxPlayersLabel = AddLabel(443, 142, "Max Players: 32", "Maximum number of players this server supports.");
    for (const RulePlace& place : rulePlaces)
        ruleLabels[place.rule] = AddLabel(place.x, place.y, "", place.help);
    dedicatedLabel = AddLabel(443, 312, "Dedicated Server: No",
                              "A Dedicated server is one where there is no local\nplayer, this makes the server use less "
                              "bandwidth\nand CPU power.");
    listingLabel = AddLabel(443, 448, "List on Master Server: No",
                            "Whether to list your server on the Master Server or\nnot.  You must be connected to the "
                            "internet for this\noption.");
    duplicateNamesLabel = AddLabel(443, 465, "Allow Duplicate Names: No",
                                   "If this is on then multiple people can join\nthe server with the same name.");
    BitmapFont* font = context.application.GetFont(Application::CourierMedium);
    // Rows are spaced by the font's line height at the label scale, falling back to 17 without a
    // font and never below 1. For example, a line height of 24 gives 24 × 0.7058824 = 16.94, so
    // rows 16 pixels apart.
    const int rowHeight = std::max(1, int(float(font ? font->GetLineHeight() : 17) * LabelScale));
    for (int row = 0; row < PlaylistRows; ++row) {
        // Playlist rows get no help entry, so ShowDialog hides them through playlistRows instead.
        playlistRows[row] = AddLabel(70, 125 + row * rowHeight, "", nullptr);
        playlistRows[row]->width = PlaylistWidth;
    }
    playlistBar = AddWidget(std::make_unique<ScrollBar>(ox + 396, oy + 120, device, 248, 0, false, "GameData/Menus/HostGame"));
    struct {
        Button button;
        const char* name;
        int x, y;
        const char* help;
    } const places[] = {
        {Add, "Add", 310, 94, "Add a map to the map cycle list."},
        {Delete, "Delete", 332, 94, "Remove a map from the map cycle list."},
        {Up, "Up", 353, 95, "Move the selected map up in the map cycle list."},
        {Down, "Down", 374, 95, "Move the selected map down in the map cycle list."},
        {Defaults, "Defaults", 584, 500, "Reset all settings back to defaults."},
        {Cancel, "Cancel", 220, 561, "Closes the server and returns to the multiplayer\nmenu."},
        {Continue, "Continue", 502, 561, "Starts the server."},
        {SelectWeaponsButton, "SelectWeapons", 72, 370, "Sets which weapons are allowed on this server."},
        {SelectPasswordButton, "SelectPassword", 70, 390,
         "Sets a server password, clients must enter this\npassword before connecting to the game."},
    };
    for (const auto& place : places) {
        // Every button in this table gets a help entry, so all of them hide while the dialog is
        // open; the two dialog buttons below get none.
        buttons[place.button] = AddButton(folder, place.name, ox + place.x, oy + place.y);
        help[buttons[place.button]] = place.help;
    }
    // The map dialog's parts stay hidden until it opens.
    for (int row = 0; row < MapDialog::VisibleRows; ++row) {
        dialogRows[row] = AddLabel(210, 115 + row * rowHeight, "", nullptr);
        dialogRows[row]->width = DialogRowWidth;
    }
    dialogBar = AddWidget(std::make_unique<ScrollBar>(ox + 585, oy + 115, device, 410, 0, false, "GameData/Menus/Save"));
    buttons[DialogCancel] = AddButton(folder, "mapDialogCancel", ox + 210, oy + 547);
    buttons[DialogAdd] = AddButton(folder, "mapDialogAdd", ox + 512, oy + 547);
    highlight = LoadBitmap("GameData/Menus/HostGame/mapCycleHighlight.tga");
    dialogBackdrop = LoadBitmap("GameData/Menus/HostGame/mapDialog.tga");
}

// The order matters. Widgets must exist before CloseMapDialog hides the dialog's parts. The file
// is read before the command-line values so that those values win, and the listing is requested
// once the file's listing flag is known.
int HostGame::Enter()
{
    // Starting without a map buzzes: a missing sound fails entering the screen, not the click.
    context.buzzer.Load();
    // Starting the timer at 10 keeps the "cannot connect" message back until a click on the
    // listing label resets it to 0.
    listingTimer = 10.0f;
    RunningMission* mission = &context.mission.running;
    mission->SetMissionFile("");
    LoadBackdrop("GameData/Menus/HostGame/backdrop.tga");
    CreateWidgets();
    CloseMapDialog();
    editingName = editingMessage = false;
    ReadConfigAgain();
    SetListedOnMasterServer(config.listed);
    if (!commandLineName.empty())
        config.serverName = commandLineName;
    if (!commandLineMessage.empty())
        config.message = commandLineMessage;
    TakeCommandLineMap();
    selected = -1;
    UpdateLabels();
    PublishSettings();
    return 0;
}

// Reads the file only the first time it is called, and says whether it did.
bool HostGame::ReadConfigOnce()
{
    if (configRead)
        return false;
    ReadConfigAgain();
    return true;
}

void HostGame::ReadConfigAgain()
{
    configRead = true;
    // The weapons just chosen on the weapon-selection screen are newer than the file, which was
    // written on the way there.
    const bool backFromWeapons = context.application.GetPreviousState() == context.flow.Get<SelectWeapons>();
    const AllowedItems chosen = config.items;
    // The playlists are emptied first, so when the file cannot be used they stay empty while the
    // other settings keep their values.
    config.playlists[0].clear();
    config.playlists[1].clear();
    // Without a file (or one that cannot be read) a listing asked for, by the command line too,
    // stays asked for.
    config.listed = listingRequested;
    ReadConfig();
    if (backFromWeapons)
        config.items = chosen;
}

void HostGame::ReadConfig()
{
    std::vector<std::string> notes;
    const bool read = LoadHostConfig(ConfigFile, config, notes);
    for (const std::string& note : notes)
        Log(context.application.GetDevice(), "host.cfg: %s", note);
    // A missing file gives no notes, so this line appears only when a file was there and was
    // refused.
    if (!read && !notes.empty())
        Log(context.application.GetDevice(), "%s", "host.cfg is not used; the host settings start from their defaults.");
}

int HostGame::Leave()
{
    // Every pointer is cleared after ReleaseAll, so UpdateLabels, ScreenUpdate and the others skip
    // the widgets that no longer exist.
    ReleaseAll();
    for (TextLabel*& label : ruleLabels)
        label = nullptr;
    for (TextLabel*& label : playlistRows)
        label = nullptr;
    for (TextLabel*& label : dialogRows)
        label = nullptr;
    for (ImageButton*& button : buttons)
        button = nullptr;
    gameTypeLabel = maxPlayersLabel = dedicatedLabel = listingLabel = duplicateNamesLabel = nullptr;
    nameLabel = messageLabel = nullptr;
    playlistBar = dialogBar = nullptr;
    highlight = dialogBackdrop = nullptr;
    help.clear();
    dialog.Close();
    HostConfig written = config;
    // The saved listing flag is whether the master connection actually stood, not whether a
    // listing was only asked for.
    written.listed = listed;
    if (!SaveHostConfig(ConfigFile, written))
        Log(context.application.GetDevice(), "%s", "host.cfg cannot be written; the host settings are not kept.");
    return 0;
}

void HostGame::UpdateLabels()
{
    const HostRules& rules = config.rules[config.gameType];
    // Every label is checked for null because this can run while the screen's widgets are gone.
    for (int rule = 0; rule < HostRules::RuleCount; ++rule)
        if (ruleLabels[rule])
            Show(ruleLabels[rule], rules.Label(HostRules::Rule(rule)).c_str());
    if (gameTypeLabel)
        Show(gameTypeLabel, Labelled("Game Type", GameTypeName(config.gameType)).c_str());
    if (maxPlayersLabel)
        Show(maxPlayersLabel, Labelled("Max Players", std::to_string(config.maxPlayers)).c_str());
    if (dedicatedLabel)
        Show(dedicatedLabel, Labelled("Dedicated Server", YesNo(config.dedicated)).c_str());
    if (duplicateNamesLabel)
        Show(duplicateNamesLabel, Labelled("Allow Duplicate Names", YesNo(config.allowDuplicateNames)).c_str());
    if (playlistBar)
        playlistBar->SetCount(GetPlaylistCount());
}

NetworkServer* HostGame::Server() const
{
    return context.network.Server();
}

void HostGame::PublishSettings()
{
    NetworkServer* server = Server();
    // Does nothing until the network server is active.
    if (!server || !NetworkServer::IsActive())
        return;
    RunningMission* mission = &context.mission.running;
    int allowed = server->GetAllowedPlayers();
    // The record is filled from config and the player limit set only while this screen is the
    // application's current state; from another screen, the server's current limit and the
    // record's earlier fields are kept.
    if (context.application.GetState() == this) {
        const int commandLine = mission->CommandLinePlayerLimit() == 0xFFFF ? 0 : mission->CommandLinePlayerLimit();
        allowed = hostsettings::FillRecord(config, commandLine, settings);
        server->SetAllowedPlayers(std::uint16_t(allowed));
    }
    std::memset(settings.mapPath, 0, sizeof settings.mapPath);
    // strncpy stops one byte short of the field, and the memset above leaves that last byte as the
    // terminator.
    std::strncpy(settings.mapPath, mission->MissionFile(), sizeof settings.mapPath - 1);
    settings.passwordSet = server->Interface().HasPassword() ? 1 : 0;
    context.mission.network.FillServerSettingsFromOptions(&settings);
    config.items.CopyTo(settings);
    server->SetServerSettings(&settings);
    // The new record goes to every occupied player slot, so players already joined see each
    // change.
    for (int slot = 0; slot < Application::PlayerSlotCount; ++slot)
        if (!server->IsPlayerSlotFree(std::uint16_t(slot)))
            server->SendServerSettingsTo(std::uint16_t(slot));
    if (listingRequested && master) {
        const auto& playlist = config.playlists[config.gameType];
        // The listing's map title is that of the first playlist entry, which is the one StartGame
        // plays; it is empty when the playlist is empty.
        for (const auto& rule :
             masterlisting::SettingsRules(settings, playlist.empty() ? std::string() : playlist[0].title,
                                          server->GetConnectedPlayers(), allowed)) {
            if (rule.isText)
                master->SetRule(rule.name, rule.text);
            else
                master->SetRule(rule.name, rule.value);
        }
    }
}

// Sets the listing's rules to placeholder values before ListServer. It is only called with a
// master client present.
void HostGame::RegisterRules()
{
    for (const auto& rule : masterlisting::PlaceholderRules()) {
        if (rule.isText)
            master->SetRule(rule.name, rule.text);
        else
            master->SetRule(rule.name, rule.value);
    }
}

void HostGame::SetListedOnMasterServer(bool listing)
{
    // listed always starts as false here; ScreenUpdate sets it once the master connection is seen
    // to stand.
    listed = false;
    if (!listing) {
        if (master)
            master->DelistServer();
        listingRequested = false;
        return;
    }
    if (master) {
        std::vector<std::string> notes;
        const std::uint16_t port = ListenedGamePort(Server());
        // Reconnects only when there is no connection yet or the game port has changed since the
        // last announcement, so that the listing names the port players must use.
        if (!master->IsConnected() || port != announcedPort) {
            if (master->IsConnected())
                master->Disconnect();
            masterlisting::ConnectMaster(*master, notes, port);
            announcedPort = port;
        }
        for (const std::string& note : notes)
            Log(context.application.GetDevice(), "Master server: %s", note);
        RegisterRules();
        master->ListServer();
    }
    listingRequested = true;
}

// Once the server has started it may listen on another port than the configured one, for example
// when set to take any free port; the listing is then renewed with the new port and the rules are
// sent again.
void HostGame::AnnounceGamePort()
{
    if (!listingRequested || !master || ListenedGamePort(Server()) == announcedPort)
        return;
    SetListedOnMasterServer(true);
    PublishSettings();
}

void HostGame::ListMapTitle(const std::string& mapPath)
{
    if (!listingRequested || !master)
        return;
    // A map missing from the playlist is listed by its file name; one in it, matched by path
    // without regard to case, by its title. The title is cut so that it fits the rule text.
    std::string title = platform::os::SplitPath(mapPath).fname;
    for (const auto& entry : config.playlists[config.gameType])
        if (strcasecmp(entry.path.c_str(), mapPath.c_str()) == 0) {
            title = entry.title;
            break;
        }
    master->SetRule("Map Name", title.substr(0, platform::net::kMaxRuleTextLength - 1));
}

void HostGame::ListConnectedPlayers()
{
    NetworkServer* server = Server();
    if (listingRequested && master && server && NetworkServer::IsActive())
        master->SetRule("Num Players", std::int32_t(server->GetConnectedPlayers()));
}

void HostGame::ScreenUpdate()
{
    Application* application = &context.application;
    // Within one and ten seconds after a listing request made by a click, a connection that is not
    // yet up shows the message once; setting the timer to 10 keeps it from repeating.
    listingTimer += application->GetFrameTime();
    if (listingRequested && master) {
        if (master->IsConnected()) {
            listed = true;
        } else if (listingTimer >= 1.0f && listingTimer < 10.0f) {
            application->ShowCenterMessage(1.0f, 1.0f, 1.0f, "Cannot connect to master server, please try again later", 5000);
            listingTimer = 10.0f;
        }
    }
    if (listingLabel)
        Show(listingLabel, Labelled("List on Master Server", YesNo(listed)).c_str());
    // blink wraps every second; OwnTexts shows the typing cursor while it is under 0.5, so the
    // cursor is on for half a second and off for half a second.
    blink += application->GetFrameTime();
    if (blink >= 1.0f)
        blink -= 1.0f;

    const auto& playlist = config.playlists[config.gameType];
    const int first = playlistBar ? playlistBar->GetPosition() : 0;
    for (int row = 0; row < PlaylistRows; ++row) {
        if (!playlistRows[row])
            continue;
        const int index = first + row;
        // Rows past the playlist's end are blank; an empty playlist shows a hint in its first row.
        const char* text = index < int(playlist.size()) ? playlist[std::size_t(index)].title.c_str()
                           : row == 0 && playlist.empty() ? "Press + to add map"
                                                          : "";
        Show(playlistRows[row], text);
        playlistRows[row]->width = PlaylistWidth;
        playlistRows[row]->forcedHoverColour = index == selected;
    }
    // A selection that has scrolled out of view is dropped.
    if (selected >= 0 && (selected < first || selected > first + PlaylistRows))
        selected = -1;

    if (dialog.IsOpen()) {
        // The dialog's first visible map follows its scroll bar each frame, so the rows show what
        // the bar points at.
        if (dialogBar)
            dialog.SetFirstVisible(dialogBar->GetPosition());
        for (int row = 0; row < MapDialog::VisibleRows; ++row) {
            if (!dialogRows[row])
                continue;
            const int index = dialog.MapAtRow(row);
            Show(dialogRows[row], index >= 0 ? dialog.Maps()[std::size_t(index)].title.c_str() : "");
            dialogRows[row]->width = DialogRowWidth;
        }
    }
}

const char* HostGame::HelpAt(int x, int y) const
{
    // No help shows while the map dialog is open, since its rows cover the labels beneath.
    if (dialog.IsOpen())
        return nullptr;
    Widget* widget = context.application.FindWidgetAt(x, y, 0);
    const auto found = help.find(widget);
    return found == help.end() ? nullptr : found->second;
}

void HostGame::ScreenDraw()
{
    Application* application = &context.application;
    Device* device = application->GetDevice();
    if (!device)
        return;
    BitmapFont* font = application->GetFont(Application::CourierMedium);
    const int ox = X0(), oy = Y0();
    if (font) {
        // The font belongs to the application, so its colour is set to black only for these texts
        // and set back to white afterwards.
        font->red = font->green = font->blue = 0.0f;
        int cursorX = 0, cursorY = 0;
        application->GetCursorPos(&cursorX, &cursorY);
        if (const char* text = HelpAt(cursorX, cursorY))
            font->DrawText(device, ox + HelpX, oy + HelpY, HelpScale, text);
        for (const OwnText& text : OwnTexts(blink < 0.5f))
            font->DrawText(device, text.x, text.y, text.scale, text.text.c_str());
        font->red = font->green = font->blue = 1.0f;
    }
    if (highlight && selected >= 0 && playlistRows[0] && !dialog.IsOpen()) {
        // The highlight is drawn on the screen row of the selected entry, that is its index less
        // the scroll position.
        const int row = selected - (playlistBar ? playlistBar->GetPosition() : 0);
        if (row >= 0 && row < PlaylistRows && playlistRows[row])
            highlight->CopyTo(playlistRows[row]->x, playlistRows[row]->y, device->GetBackBuffer());
    }
    if (dialog.IsOpen()) {
        if (dialogBackdrop)
            dialogBackdrop->CopyTo(ox + 178, oy + 45, device->GetBackBuffer());
        if (font) {
            font->red = font->green = font->blue = 0.0f;
            font->DrawText(device, ox + 204, oy + 86, 1.0f, dialog.SelectionLine().c_str());
            font->red = font->green = font->blue = 1.0f;
        }
    }
    const auto [playersX, playersY] = PlayersLinePlace();
    DrawConnectedPlayers(context.application, true, false, playersX, playersY);
}

std::vector<HostGame::OwnText> HostGame::OwnTexts(bool cursorOn) const
{
    const int ox = X0(), oy = Y0();
    std::vector<OwnText> texts;
    // An empty name or message shows a placeholder, except while it is being edited; during
    // editing, the cursor is appended on alternate half-seconds.
    const std::string name = config.serverName.empty() && !editingName ? ServerSettings::UnnamedServer : config.serverName;
    const std::string message = config.message.empty() && !editingMessage ? "No message of the day" : config.message;
    texts.push_back({"server name", ox + 200, oy + 45, LabelScale, name + (editingName && cursorOn ? "_" : "")});
    texts.push_back({"server message", ox + 200, oy + 66, LabelScale, message + (editingMessage && cursorOn ? "_" : "")});
    // Each address takes two lines, and the panel ends below the first's: the second stands
    // beside it.
    BitmapFont* font = context.application.GetFont(Application::CourierMedium);
    int addressX = ox + AddressX;
    // Shows at most two addresses, stopping at the first empty one. An address starting with "192"
    // is labelled as a LAN address. The second address starts after the first one's measured width
    // plus AddressGap.
    for (int k = 0; k < 2 && addresses[k][0]; ++k) {
        char text[64];
        std::snprintf(text, sizeof text, std::strncmp(addresses[k], "192", 3) == 0 ? "LAN Address:\n%s" : "IP Address:\n%s",
                      addresses[k]);
        texts.push_back({"address", addressX, oy + AddressY, AddressScale, text});
        addressX += (font ? int(float(font->GetTextWidth(text)) * AddressScale) : 0) + AddressGap;
    }
    return texts;
}

std::vector<HostGame::TextBox> HostGame::TextBoxes() const
{
    std::vector<TextBox> boxes;
    BitmapFont* font = context.application.GetFont(Application::CourierMedium);
    if (!font)
        return boxes;
    auto measure = [&](const std::string& what, int x, int y, float scale, const std::string& text) {
        const int lines = 1 + int(std::count(text.begin(), text.end(), '\n'));
        // Sizes are rounded up, so that a width of 10.2 pixels becomes 11 and the box covers all
        // of the text.
        boxes.push_back({what, x, y, int(float(font->GetTextWidth(text.c_str())) * scale + 0.999f),
                         int(float(lines * font->GetLineHeight()) * scale + 0.999f)});
    };
    for (const OwnText& text : OwnTexts(true))
        measure(text.what, text.x, text.y, text.scale, text.text);
    // The help texts show one at a time in one place: the room they take is the largest.
    TextBox helpBox{"help", X0() + HelpX, Y0() + HelpY, 0, 0};
    // Each help text is measured and then popped again; only the largest width and height across
    // all of them are kept.
    for (const auto& [widget, text] : help) {
        measure("help", helpBox.x, helpBox.y, HelpScale, text);
        helpBox.width = std::max(helpBox.width, boxes.back().width);
        helpBox.height = std::max(helpBox.height, boxes.back().height);
        boxes.pop_back();
    }
    boxes.push_back(helpBox);
    const ConnectedPlayersBox players = MeasureConnectedPlayers(context.application);
    const auto [playersX, playersY] = PlayersLinePlace();
    boxes.push_back({"connected players", playersX, playersY, players.width, players.height});
    return boxes;
}

std::vector<const Widget*> HostGame::ScreenWidgets() const
{
    // The list may hold null pointers while the widgets are not created. The two dialog buttons
    // are left out.
    std::vector<const Widget*> widgets = {nameLabel,     messageLabel, gameTypeLabel, maxPlayersLabel,
                                          dedicatedLabel, listingLabel, duplicateNamesLabel, playlistBar};
    for (const TextLabel* label : ruleLabels)
        widgets.push_back(label);
    for (const TextLabel* row : playlistRows)
        widgets.push_back(row);
    for (int button = 0; button < ButtonCount; ++button)
        if (button != DialogCancel && button != DialogAdd)
            widgets.push_back(buttons[button]);
    return widgets;
}

void HostGame::OpenMapDialog()
{
    std::vector<PlaylistEntry> maps;
    // Cooperative games pick from the user missions without campaigns; other game types pick from
    // the scanned deathmatch maps.
    if (config.gameType == HostRules::Cooperative) {
        UserMissions* missions = context.flow.Get<UserMissions>();
        missions->BuildList(false, false);
        for (const auto& entry : missions->GetEntries())
            maps.push_back({entry.path, entry.title});
    } else {
        std::vector<std::string> log;
        try {
            maps = mapscan::DeathmatchMaps(log);
        } catch (const q3DError& error) {
            // A map that cannot be read at all ends the program, named in the log.
            for (const std::string& line : log)
                Log(context.application.GetDevice(), "Deathmatch maps: %s", line);
            Log(context.application.GetDevice(), "Deathmatch maps: %s", error.GetText());
            // A q3DError from the scan ends the program, after its log and text have been written
            // to the log.
            context.application.Quit(error.GetText());
            return;
        }
        for (const std::string& line : log)
            Log(context.application.GetDevice(), "Deathmatch maps: %s", line);
    }
    dialog.Open(std::move(maps));
    if (dialogBar) {
        dialogBar->SetCount(int(dialog.Maps().size()));
        dialogBar->SetPosition(0);
    }
    // The scroll bar is set to the new list and back to the top before the dialog's parts are
    // shown.
    ShowDialog(true);
}

void HostGame::CloseMapDialog()
{
    dialog.Close();
    ShowDialog(false);
}

void HostGame::ShowDialog(bool open)
{
    // The dialog takes the clicks: the screen's own parts step aside while it shows.
    auto show = [](Widget* widget, bool shown) {
        if (widget)
            widget->visible = widget->enabled = shown;
    };
    show(dialogBar, open);
    show(buttons[DialogCancel], open);
    show(buttons[DialogAdd], open);
    for (TextLabel* row : dialogRows)
        show(row, open);
    for (const auto& entry : help)
        show(const_cast<Widget*>(entry.first), !open);
    for (TextLabel* row : playlistRows)
        show(row, !open);
    show(playlistBar, !open);
}

void HostGame::AddChosenMap()
{
    const PlaylistEntry* chosen = dialog.Selected();
    if (!chosen)
        return;
    std::vector<PlaylistEntry>& playlist = Playlist();
    // A map counts as already listed when an entry has the same title, even if its path differs.
    const bool known = std::any_of(playlist.begin(), playlist.end(),
                                   [&](const PlaylistEntry& entry) { return entry.title == chosen->title; });
    if (!known) {
        if (playlist.size() < HostConfig::MaxPlaylist)
            playlist.push_back(*chosen);
        else
            context.application.ShowMessage(4000, "The map cycle list is full.");
    }
    // The dialog closes whether or not the map was added.
    CloseMapDialog();
    UpdateLabels();
    PublishSettings();
}

void HostGame::SelectRow(int row)
{
    const int index = (playlistBar ? playlistBar->GetPosition() : 0) + row;
    if (index >= GetPlaylistCount())
        return;
    // Clicking the selected row again clears the selection.
    selected = selected == index ? -1 : index;
}

void HostGame::DeleteSelected()
{
    std::vector<PlaylistEntry>& playlist = Playlist();
    if (selected < 0 || selected >= int(playlist.size()))
        return;
    playlist.erase(playlist.begin() + selected);
    selected = -1;
    UpdateLabels();
}

void HostGame::MoveSelected(bool up)
{
    std::vector<PlaylistEntry>& playlist = Playlist();
    const int other = up ? selected - 1 : selected + 1;
    if (selected < 0 || selected >= int(playlist.size()) || other < 0 || other >= int(playlist.size()))
        return;
    std::swap(playlist[std::size_t(selected)], playlist[std::size_t(other)]);
    const int first = playlistBar ? playlistBar->GetPosition() : 0;
    if (playlistBar) {
        // The scroll bar follows the moved entry. For example, moving up from the first visible
        // row scrolls up by one.
        if (up && first >= selected)
            playlistBar->SetPosition(first - 1);
        else if (!up && selected - first >= 3)
            playlistBar->SetPosition(first + 1);
    }
    selected = other;
}

void HostGame::ClickLabel(Widget* widget, bool up)
{
    for (int rule = 0; rule < HostRules::RuleCount; ++rule)
        if (widget == ruleLabels[rule]) {
            config.rules[config.gameType].Step(HostRules::Rule(rule), up, config.gameType);
            Show(ruleLabels[rule], config.rules[config.gameType].Label(HostRules::Rule(rule)).c_str());
            return;
        }
    if (widget == gameTypeLabel) {
        // Adding GameTypeCount - 1 steps down without going negative: with two game types, either
        // direction switches to the other one. The selection and scroll position are reset because
        // the other game type has its own playlist.
        config.gameType = (config.gameType + (up ? 1 : HostRules::GameTypeCount - 1)) % HostRules::GameTypeCount;
        selected = -1;
        if (playlistBar)
            playlistBar->SetPosition(0);
        UpdateLabels();
    } else if (widget == maxPlayersLabel) {
        config.maxPlayers += up ? 1 : -1;
        // The player limit wraps around: 32 stepped up gives 2, and 2 stepped down gives 32.
        if (config.maxPlayers < HostConfig::MinPlayers)
            config.maxPlayers = HostConfig::MaxPlayers;
        else if (config.maxPlayers > HostConfig::MaxPlayers)
            config.maxPlayers = HostConfig::MinPlayers;
        UpdateLabels();
    } else if (widget == dedicatedLabel) {
        config.dedicated = !config.dedicated;
        UpdateLabels();
    } else if (widget == duplicateNamesLabel) {
        config.allowDuplicateNames = !config.allowDuplicateNames;
        UpdateLabels();
    } else if (widget == listingLabel) {
        // A request whose connection never stood is asked again, not withdrawn.
        if (listed) {
            SetListedOnMasterServer(false);
        } else {
            listingTimer = 0.0f;
            SetListedOnMasterServer(true);
        }
    } else if (widget == nameLabel) {
        // Only one of the two texts is edited at a time; clicking the same label again ends
        // editing.
        editingName = !editingName;
        editingMessage = false;
    } else if (widget == messageLabel) {
        editingMessage = !editingMessage;
        editingName = false;
    }
}

void HostGame::MouseUp(int button, int x, int y, float)
{
    // Button 0 steps values up and button 1 steps them down; every other action needs button 0.
    if (button != 0 && button != 1)
        return;
    Widget* widget = context.application.FindWidgetAt(x, y, 0);
    if (!widget)
        return;
    const bool up = button == 0;
    if (dialog.IsOpen()) {
        if (!up)
            return;
        if (widget == buttons[DialogAdd]) {
            AddChosenMap();
        } else if (widget == buttons[DialogCancel]) {
            CloseMapDialog();
        } else {
            for (int row = 0; row < MapDialog::VisibleRows; ++row)
                if (widget == dialogRows[row])
                    dialog.Select(dialog.MapAtRow(row));
        }
        return;
    }
    if (up && widget == buttons[Cancel]) {
        // Cancel and Continue go through KeyDown, so they behave exactly like Escape and Return.
        KeyDown(platform::os::VK_ESCAPE);
        return;
    }
    if (up && widget == buttons[Continue]) {
        KeyDown(platform::os::VK_RETURN);
        return;
    }
    if (up && widget == buttons[SelectWeaponsButton]) {
        // Leaving for the weapon or password screen skips PublishSettings below.
        context.flow.GoTo(ScreenId::SelectWeapons);
        return;
    }
    if (up && widget == buttons[SelectPasswordButton]) {
        context.flow.GoTo(ScreenId::EnterPassword);
        return;
    }
    if (up && widget == buttons[Add]) {
        OpenMapDialog();
    } else if (up && widget == buttons[Delete]) {
        DeleteSelected();
    } else if (up && widget == buttons[Up]) {
        MoveSelected(true);
    } else if (up && widget == buttons[Down]) {
        MoveSelected(false);
    } else if (up && widget == buttons[Defaults]) {
        config.dedicated = false;
        config.allowDuplicateNames = false;
        // Defaults also asks for the master listing again.
        SetListedOnMasterServer(true);
        SetDefaults();
        UpdateLabels();
    } else {
        bool row = false;
        for (int k = 0; k < PlaylistRows; ++k)
            if (widget == playlistRows[k] && up) {
                SelectRow(k);
                row = true;
            }
        if (!row)
            ClickLabel(widget, up);
    }
    // Every other click publishes the settings, even one that changed nothing.
    PublishSettings();
}

void HostGame::TypeKey(int code)
{
    using namespace platform::os;
    // Edits the name when editingName is set and otherwise the message; ScreenKeyDown only calls
    // this while one of the two is being edited.
    std::string& text = editingName ? config.serverName : config.message;
    const std::size_t limit = editingName ? MaxNameLength : MaxMessageLength;
    if (code == VK_BACK) {
        if (!text.empty())
            text.pop_back();
        return;
    }
    if (code == VK_RETURN || code == VK_ESCAPE) {
        editingName = editingMessage = false;
        PublishSettings();
        return;
    }
    const char character = HostCharacter(code, context.application.GetKeyState(VK_SHIFT) != 0);
    // A character is refused when the text has reached its length limit or, further below, when it
    // would widen the text past MaxTextWidth pixels.
    if (!character || text.size() >= limit)
        return;
    BitmapFont* font = context.application.GetFont(Application::CourierMedium);
    const std::string longer = text + character;
    if (font && font->GetTextWidth(longer.c_str()) > MaxTextWidth)
        return;
    text = longer;
}

bool HostGame::ScreenKeyDown(int code)
{
    using namespace platform::os;
    if (dialog.IsOpen()) {
        if (code == VK_RETURN)
            AddChosenMap();
        else if (code == VK_BACK || code == VK_ESCAPE)
            CloseMapDialog();
        // While the dialog is open, Return adds the chosen map, Backspace or Escape closes it, and
        // no key reaches the rest of the screen.
        return false;
    }
    // A key typed into the name or the message is the text's alone.
    if (editingName || editingMessage) {
        TypeKey(code);
        return true;
    }
    if (code == VK_BACK || code == VK_ESCAPE)
        LeaveScreen();
    else if (code == VK_RETURN)
        StartGame();
    return false;
}

void HostGame::LeaveScreen()
{
    Application* application = &context.application;
    RunningMission* mission = &context.mission.running;
    // The session is ended first. A program started as a server quits instead of going back to the
    // multiplayer menu.
    context.mission.setup.EndSession();
    if (mission->StartedAsServer()) {
        application->Quit(nullptr);
        return;
    }
    context.flow.GoTo(ScreenId::Multiplayer);
    SetListedOnMasterServer(false);
}

void HostGame::StartGame()
{
    using namespace platform::os;
    Application* application = &context.application;
    const std::vector<PlaylistEntry>& playlist = Playlist();
    // An empty playlist, or one whose first map is the placeholder title, only sounds the buzzer.
    if (playlist.empty() || playlist[0].title == NoMapsYet) {
        context.buzzer.Play();
        return;
    }
    RunningMission* mission = &context.mission.running;
    mission->RequestClient(!config.dedicated);
    mission->RequestServer(true);
    // The host's own client connects to the server on this machine.
    mission->SetServerAddress("127.0.0.1");
    mission->SetMissionFile(playlist[0].path.c_str());
    PublishSettings();
    context.mission.network.StartServer();
    auto fail = [&](const char* text) {
        context.flow.GoTo(ScreenId::MainMenu);
        application->ShowMessage(6000, "%s", text);
        Log(context.application.GetDevice(), "%s", text);
    };
    // Failure to start the server or the host's own client sends the player to the main menu with
    // a message, which is also logged.
    if (!NetworkServer::IsActive()) {
        fail("Unable to start the server.");
        return;
    }
    AnnounceGamePort();
    MissionNetwork* network = context.mission.life.GetNetwork();
    if (!config.dedicated && (!network || !network->IsClientConnected())) {
        fail("Unable to start the client.");
        return;
    }
    Log(context.application.GetDevice(), "Hosting %s.", playlist[0].path);
    if (config.dedicated) {
        // A dedicated server plays no player of its own: the slot kept for one goes to the
        // next player who joins.
        if (network)
            network->KeepOwnSlot(false);
        // A map played on its own keeps nothing of a mission played before.
        mission->ForgetMissionDefinition();
        const std::string path = mission->MissionFile();
        // Only paths ending in ".mis", compared without regard to case, are loaded as missions
        // here; for example, "a.mis" passes, while a packed map does not.
        const bool missionFile = path.size() > 4 && strcasecmp(path.c_str() + path.size() - 4, ".mis") == 0;
        if (missionFile && !context.mission.setup.LoadMission(path.c_str())) {
            fail(("Can't load " + path).c_str());
            return;
        }
        // The player configuration starts the map as it does for a player: announced to the
        // players, by day and without rain, the session ended when the map does not load.
        context.flow.Get<PlayerConfig>()->KeyDown(VK_RETURN);
        return;
    }
    if (config.gameType == HostRules::Cooperative)
        context.flow.GoTo(ScreenId::Briefing);
    else
        context.flow.GoTo(ScreenId::PlayerConfig);
}
