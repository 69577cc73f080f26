// The multiplayer menus: "client.cfg" and the master server's list read with care (tables), and
// the screens in the real program with a player's mouse and keys: from the main menu through the
// multiplayer menu to the server list, which shows the host a master server on this machine
// knows, filters it, and joins it through the password screen; and the host's way to the weapons.
#include "app/program/ScreenTable.h"
#include "tests/menus/CampaignProgram.h"
#include "tests/multiplayer/program/MainLoopTurns.h"

#include "app/framework/ImageButton.h"
#include "app/framework/Options.h"
#include "app/framework/TextLabel.h"
#include "menus/front/MainMenu.h"
#include "menus/host/HostGame.h"
#include "menus/host/MasterListing.h"
#include "menus/host/SelectWeapons.h"
#include "menus/multiplayer/AddressField.h"
#include "menus/multiplayer/ClientConfig.h"
#include "menus/multiplayer/EnterPassword.h"
#include "menus/multiplayer/ListedHost.h"
#include "menus/multiplayer/Multiplayer.h"
#include "menus/multiplayer/ServerInfoDisplay.h"
#include "menus/multiplayer/ServerList.h"
#include "menus/multiplayer/WaitingForHost.h"
#include "multiplayer/NetworkClient.h"
#include "multiplayer/NetworkServer.h"
#include "platform/net/Client.h"
#include "platform/net/MasterClient.h"
#include "platform/net/MasterServer.h"
#include "platform/net/NetTypes.h"
#include "renderer/Device.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;
using platform::net::MasterRule;

// ---- client.cfg ----------------------------------------------------------------------------

TEST(ClientConfigTest, RoundTripKeepsEveryValue)
{
    ClientConfig config;
    config.address = "192.168.0.10";
    config.setting = -7;
    config.gameType = 1;
    config.showEmpty = false;
    config.showFull = true;
    EXPECT_EQ(WriteClientConfig(config), "192.168.0.10\n-7\n1\n0\n1\n");
    ClientConfig read;
    std::vector<std::string> notes;
    ReadClientConfig(WriteClientConfig(config), read, notes);
    EXPECT_EQ(read, config);
    EXPECT_TRUE(notes.empty());
}

TEST(ClientConfigTest, OddFilesKeepTheDefaultsWithANote)
{
    const std::string longLine(2000, '7');
    const struct Case {
        const char* what;
        std::string text;
        ClientConfig expected;
        const char* note; // a text the notes must hold, or null for none
    } cases[] = {
        {"two lines: the filters keep their defaults", "10.0.0.1\r\n5\r\n", {"10.0.0.1", 5, 2, true, true}, nullptr},
        {"no address: the filters still count", "\n3\n1\n0\n0\n", {"", 3, 1, false, false}, nullptr},
        {"an empty line ends the reading", "10.0.0.1\n\n0\n0\n0\n", {"10.0.0.1", 0, 2, true, true}, nullptr},
        {"a non-zero flag", "1.2.3.4\n0\n0\n7\n-3\n", {"1.2.3.4", 0, 0, true, true}, nullptr},
        {"an address too long for the field", "1111.2.3.4444444\n3\n", {"", 3, 2, true, true}, "not a server address"},
        {"an address that is no IPv4 address", "host.example\n3\n", {"", 3, 2, true, true}, "not a server address"},
        {"a fifth group", "1.2.3.4.5\n", {}, "not a server address"},
        {"game type 3", "1.2.3.4\n0\n3\n1\n1\n", {"1.2.3.4", 0, 2, true, true}, "out of range"},
        {"game type -1", "1.2.3.4\n0\n-1\n0\n1\n", {"1.2.3.4", 0, 2, false, true}, "out of range"},
        {"a number beyond int", "1.2.3.4\n99999999999999999999\n1\n", {"1.2.3.4", 0, 1, true, true}, "out of range"},
        // A line is read for the number it starts with: text reads 0, what follows a number is ignored.
        {"text for a number", "1.2.3.4\n5\nfour\nno\n", {"1.2.3.4", 5, 0, false, true}, nullptr},
        {"a number with text after it", "1.2.3.4\n 12abc\n1 (coop)\n0x1\n1.5\n", {"1.2.3.4", 12, 1, false, true}, nullptr},
        {"a signed number", "1.2.3.4\n+4\n-0\n", {"1.2.3.4", 4, 0, true, true}, nullptr},
        {"game type 3 after blanks", "1.2.3.4\n0\n  3 all\n", {"1.2.3.4", 0, 2, true, true}, "out of range"},
        {"an over-long line is cut, the next line stays the next",
         "1.2.3.4\n" + longLine + "\n1\n0\n0\n",
         {"1.2.3.4", 0, 1, false, false},
         "longer than 510 characters"},
        {"a NUL inside the address", std::string("1.2\0.3\n4\n", 9), {"", 4, 2, true, true}, "not a server address"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClientConfig read;
        std::vector<std::string> notes;
        ReadClientConfig(c.text, read, notes);
        EXPECT_EQ(read.address, c.expected.address);
        EXPECT_EQ(read.setting, c.expected.setting);
        EXPECT_EQ(read.gameType, c.expected.gameType);
        EXPECT_EQ(read.showEmpty, c.expected.showEmpty);
        EXPECT_EQ(read.showFull, c.expected.showFull);
        std::string all;
        for (const std::string& note : notes)
            all += note + "\n";
        if (c.note)
            EXPECT_NE(all.find(c.note), std::string::npos) << all;
        else
            EXPECT_TRUE(notes.empty()) << all;
        // What is written back can always be read again unchanged.
        ClientConfig again;
        std::vector<std::string> none;
        ReadClientConfig(WriteClientConfig(read), again, none);
        EXPECT_EQ(again, read);
        EXPECT_TRUE(none.empty());
    }
}

TEST(AddressFieldTest, OnlyDottedIpv4CanBeTyped)
{
    const struct {
        const char* typed;
        const char* kept;
    } cases[] = {
        {"192.168.0.10", "192.168.0.10"}, {"1.2.3.4.5", "1.2.3.45"}, {"1234", "123"},     {".1", "1"},
        {"1..2", "1.2"},                  {"a1b.c2", "1.2"},         {"255.255.255.2555", "255.255.255.255"},
    };
    for (const auto& c : cases) {
        std::string address;
        for (const char* at = c.typed; *at; ++at)
            if (addressfield::Accepts(address, *at))
                address += *at;
        EXPECT_EQ(address, c.kept) << c.typed;
        EXPECT_TRUE(addressfield::IsTypable(address));
    }
}

// ---- the master server's list ---------------------------------------------------------------

std::vector<MasterRule> HostRules()
{
    return {{"Game", true, masterlisting::GameName, 0}, {"IP", true, "10.1.2.3", 0},     {"Ping", false, "", 40},
            {"Host Name", true, "Camp", 0},             {"Game Type", true, "Coop", 0}, {"Map Name", true, "Valley", 0},
            {"Num Players", false, "", 3},              {"Max Players", false, "", 8},  {"Has Password", false, "", 5},
            {"Game Port", false, "", 60111}};
}

std::vector<MasterRule> With(std::vector<MasterRule> rules, const MasterRule& changed)
{
    for (MasterRule& rule : rules)
        if (rule.name == changed.name)
            rule = changed;
    return rules;
}

std::vector<MasterRule> Without(std::vector<MasterRule> rules, const std::string& name)
{
    std::erase_if(rules, [&](const MasterRule& rule) { return rule.name == name; });
    return rules;
}

TEST(ListedHostTest, RulesAreReadCheckedAndCut)
{
    std::string refusal;
    std::vector<std::string> cuts;
    const std::optional<ListedHost> host = listedhost::Read(HostRules(), masterlisting::GameName, refusal, cuts);
    ASSERT_TRUE(host) << refusal;
    EXPECT_EQ(host->name, "Camp");
    EXPECT_EQ(host->address, "10.1.2.3");
    EXPECT_EQ(host->gameType, 1);
    EXPECT_EQ(host->players, 3);
    EXPECT_TRUE(host->password); // any non-zero value
    EXPECT_EQ(host->gamePort, 60111);
    EXPECT_TRUE(cuts.empty());
    // A list that names no game port leaves the game's own.
    const std::optional<ListedHost> older = listedhost::Read(Without(HostRules(), "Game Port"), masterlisting::GameName, refusal, cuts);
    ASSERT_TRUE(older) << refusal;
    EXPECT_EQ(older->gamePort, masterlisting::GamePort);

    const struct Case {
        const char* what;
        std::vector<MasterRule> rules;
        const char* refusal; // null: read; "": left out without a reason (another game)
    } cases[] = {
        {"another game", With(HostRules(), {"Game", true, "othergame", 0}), ""},
        {"a longer game name", With(HostRules(), {"Game", true, std::string(masterlisting::GameName) + "x", 0}), ""},
        {"no game rule", Without(HostRules(), "Game"), ""},
        {"no address", Without(HostRules(), "IP"), "no text rule \"IP\""},
        {"the map as a number", With(HostRules(), {"Map Name", false, "", 3}), "no text rule \"Map Name\""},
        {"no player count", Without(HostRules(), "Num Players"), "no number rule \"Num Players\""},
        {"a name for an address", With(HostRules(), {"IP", true, "evil.example", 0}), "no IPv4 address"},
        {"an address of three groups", With(HostRules(), {"IP", true, "10.1.2", 0}), "no IPv4 address"},
        {"a negative ping", With(HostRules(), {"Ping", false, "", -1}), "negative"},
        {"players beyond the limit", With(HostRules(), {"Num Players", false, "", 100000}), "out of range"},
        {"game port beyond the ports", With(HostRules(), {"Game Port", false, "", 70000}), "the game port 70000 is no port"},
        {"game port as text", With(HostRules(), {"Game Port", true, "x", 0}), "the game port \"x\" is no port"},
        {"a negative maximum", With(HostRules(), {"Max Players", false, "", -8}), "out of range"},
        {"an unknown game type", With(HostRules(), {"Game Type", true, std::string(300, 'Z'), 0}), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<ListedHost> read = listedhost::Read(c.rules, masterlisting::GameName, refusal, cuts);
        if (!c.refusal) {
            ASSERT_TRUE(read) << refusal;
            EXPECT_EQ(read->gameType, 2);
            continue;
        }
        EXPECT_FALSE(read);
        if (*c.refusal)
            EXPECT_NE(refusal.find(c.refusal), std::string::npos) << refusal;
        else
            EXPECT_EQ(refusal, "");
    }

    // Over-long texts are cut to the list's buffers and named; a huge ping shows as 9999.
    cuts.clear();
    std::vector<MasterRule> rules = With(HostRules(), {"Host Name", true, std::string(200, 'n'), 0});
    rules = With(rules, {"Map Name", true, std::string(250, 'm'), 0});
    rules = With(rules, {"Ping", false, "", 2000000000});
    const std::optional<ListedHost> cut = listedhost::Read(rules, masterlisting::GameName, refusal, cuts);
    ASSERT_TRUE(cut) << refusal;
    EXPECT_EQ(cut->name, std::string(31, 'n'));
    EXPECT_EQ(cut->map, std::string(71, 'm'));
    EXPECT_EQ(cut->ping, 9999);
    EXPECT_EQ(cuts.size(), 2u);
}

TEST(ListedHostTest, FiltersOnPlayersAndGameType)
{
    ListedHost host;
    host.maxPlayers = 8;
    host.gameType = 0;
    const struct {
        int players;
        ServerFilter filter;
        bool shown;
    } cases[] = {
        {0, {2, true, true}, true},   {0, {2, false, true}, false}, {8, {2, true, false}, false},
        {7, {2, true, false}, true},  {3, {1, true, true}, false},  {3, {0, false, false}, true},
    };
    for (const auto& c : cases) {
        host.players = c.players;
        EXPECT_EQ(c.filter.Passes(host), c.shown) << c.players << " players, type " << c.filter.gameType;
    }
}

// ---- the screens in the real program --------------------------------------------------------

// The player's program runs full screen: windowed, the main menu keeps multiplayer closed.
constexpr const char* PlayerSwitches = "-nosound -nodinput -name Joiner";

class MultiplayerScreensTest : public testing::Test {
protected:
    void TearDown() override { program.ShutDown(); }

    void Start(const std::string& switches = PlayerSwitches)
    {
        ASSERT_TRUE(program.Start(switches.c_str())) << programrun::ReadFile("q3D.log");
        ASSERT_FALSE(program.application->IsWindowed());
        if (program.State() != program.Screens().Get<MainMenu>())
            program.application->SetState(program.Screens().Get<MainMenu>());
        program.Turn();
    }

    // Full screen, the window may be larger than the 800 x 600 the menus draw, which the program
    // stretches over it: a point of the menus is clicked where the window shows it.
    void ClickAt(int x, int y, Uint8 button = SDL_BUTTON_LEFT)
    {
        int width = 0, height = 0;
        SDL_GetWindowSize(program.window->GetSdlWindow(), &width, &height);
        Device* device = program.application->GetDevice();
        const int targetWidth = device->GetTargetWidth(), targetHeight = device->GetTargetHeight();
        program.Click(x * width / targetWidth + width / (2 * targetWidth),
                      y * height / targetHeight + height / (2 * targetHeight), button);
    }

    bool ClickWidget(const Widget* widget)
    {
        if (!widget || !widget->visible || !widget->enabled)
            return false;
        ClickAt(widget->x + widget->width / 2, widget->y + widget->height / 2);
        return true;
    }

    void Type(std::initializer_list<SDL_Scancode> keys)
    {
        for (SDL_Scancode key : keys)
            program.Key(key);
    }

    void Shifted(SDL_Scancode key)
    {
        scriptedinput::PushKey(program.window->GetSdlWindow(), SDL_SCANCODE_LSHIFT, true);
        program.Turn();
        program.Key(key);
        scriptedinput::PushKey(program.window->GetSdlWindow(), SDL_SCANCODE_LSHIFT, false);
        program.Turn();
    }

    // What a hand does during one slow frame, queued for the next one: a click at a point of the
    // menus (as ClickAt places it), and keys pressed and let go, one after the other.
    void QueueClickAt(int x, int y)
    {
        int width = 0, height = 0;
        SDL_GetWindowSize(program.window->GetSdlWindow(), &width, &height);
        Device* device = program.application->GetDevice();
        const int targetWidth = device->GetTargetWidth(), targetHeight = device->GetTargetHeight();
        const int wx = x * width / targetWidth + width / (2 * targetWidth);
        const int wy = y * height / targetHeight + height / (2 * targetHeight);
        SDL_Window* sdl = program.window->GetSdlWindow();
        scriptedinput::PushMotion(sdl, wx, wy, 0, 0);
        scriptedinput::PushButton(sdl, SDL_BUTTON_LEFT, true, wx, wy);
        scriptedinput::PushButton(sdl, SDL_BUTTON_LEFT, false, wx, wy);
    }

    void QueueKeys(std::initializer_list<SDL_Scancode> keys)
    {
        for (SDL_Scancode key : keys) {
            scriptedinput::PushKey(program.window->GetSdlWindow(), key, true);
            scriptedinput::PushKey(program.window->GetSdlWindow(), key, false);
        }
    }

    // Main menu, Multiplayer.
    Multiplayer* OpenMultiplayer()
    {
        MainMenu* menu = program.Screens().Get<MainMenu>();
        EXPECT_EQ(program.State(), menu);
        EXPECT_TRUE(ClickWidget(menu->GetButton(MainMenu::MultiplayerButton)));
        Multiplayer* screen = program.Screens().Get<Multiplayer>();
        EXPECT_EQ(program.State(), screen) << (program.application->GetNotices().empty()
                                                   ? std::string("no notice")
                                                   : program.application->GetNotices().back().text)
                                           << programrun::ReadFile("q3D.log");
        return screen;
    }

    CampaignProgram program;
};

TEST_F(MultiplayerScreensTest, NameIsTypedTrimmedAndKept)
{
    Start();
    Multiplayer* screen = OpenMultiplayer();
    ASSERT_EQ(program.State(), screen);
    EXPECT_EQ(screen->GetName(), "Joiner");
    const std::string filter = screen->GetProfanityLabel()->GetText();
    ASSERT_TRUE(ClickWidget(screen->GetProfanityLabel()));
    EXPECT_NE(std::string(screen->GetProfanityLabel()->GetText()), filter);

    ASSERT_TRUE(ClickWidget(screen->GetNameLabel()));
    ASSERT_TRUE(screen->IsEditingName());
    for (int i = 0; i < 6; ++i)
        program.Key(SDL_SCANCODE_BACKSPACE);
    EXPECT_EQ(screen->GetName(), "");
    // No blank first, no percent sign, one blank between words, Shift for capitals.
    Type({SDL_SCANCODE_SPACE});
    Shifted(SDL_SCANCODE_R);
    Shifted(SDL_SCANCODE_5);
    Type({SDL_SCANCODE_O, SDL_SCANCODE_SPACE, SDL_SCANCODE_SPACE, SDL_SCANCODE_Y, SDL_SCANCODE_SPACE});
    EXPECT_EQ(screen->GetName(), "Ro y ");
    // 23 characters at most.
    for (int i = 0; i < 30; ++i)
        program.Key(SDL_SCANCODE_I);
    EXPECT_EQ(screen->GetName().size(), std::size_t(Multiplayer::MaxNameLength));
    for (int i = 0; i < 18; ++i)
        program.Key(SDL_SCANCODE_BACKSPACE);
    program.Key(SDL_SCANCODE_RETURN);
    EXPECT_FALSE(screen->IsEditingName());
    EXPECT_STREQ(Options::Instance()->GetPlayerName(), "Ro y");

    // Escape goes back to the main menu.
    program.Key(SDL_SCANCODE_ESCAPE);
    EXPECT_EQ(program.State(), program.Screens().Get<MainMenu>());
}

// A name of the options' full 24 characters comes to the menu whole, takes no further key and is
// stored whole when the player goes on.
TEST_F(MultiplayerScreensTest, AFullLengthNameIsKeptWhole)
{
    Start();
    const std::string full = "Abcdefghijklmnopqrstuvwx";
    ASSERT_EQ(full.size() + 1, std::size_t(Options::PlayerNameSize));
    Options* options = Options::Instance();
    options->SetPlayerName(full.c_str(), false);
    Multiplayer* screen = OpenMultiplayer();
    ASSERT_EQ(program.State(), screen);
    EXPECT_EQ(screen->GetName(), full);
    ASSERT_TRUE(ClickWidget(screen->GetNameLabel()));
    ASSERT_TRUE(screen->IsEditingName());
    Type({SDL_SCANCODE_Z});
    EXPECT_EQ(screen->GetName(), full);
    program.Key(SDL_SCANCODE_RETURN);
    EXPECT_STREQ(options->GetPlayerName(), full.c_str());
    ASSERT_TRUE(ClickWidget(screen->GetButton(Multiplayer::JoinGameButton)));
    EXPECT_EQ(program.State(), program.Screens().Get<ServerList>());
    EXPECT_STREQ(options->GetPlayerName(), full.c_str());
}

// With the input system running, as a player runs the game, one slow frame may take a click,
// the keys typed right after it and a quick Shift: each acts in the order it happened.
TEST_F(MultiplayerScreensTest, ASlowFrameKeepsClicksKeysAndShiftInTheirOrder)
{
    Start("-nosound -name Joiner");
    ASSERT_NE(program.application->GetInputSystem(), nullptr);
    Multiplayer* screen = OpenMultiplayer();
    ASSERT_EQ(program.State(), screen);
    TextLabel* nameLabel = screen->GetNameLabel();
    ASSERT_NE(nameLabel, nullptr);
    QueueClickAt(nameLabel->x + nameLabel->width / 2, nameLabel->y + nameLabel->height / 2);
    QueueKeys({SDL_SCANCODE_BACKSPACE, SDL_SCANCODE_BACKSPACE, SDL_SCANCODE_BACKSPACE, SDL_SCANCODE_BACKSPACE,
               SDL_SCANCODE_BACKSPACE, SDL_SCANCODE_BACKSPACE});
    scriptedinput::PushKey(program.window->GetSdlWindow(), SDL_SCANCODE_LSHIFT, true);
    QueueKeys({SDL_SCANCODE_R});
    scriptedinput::PushKey(program.window->GetSdlWindow(), SDL_SCANCODE_LSHIFT, false);
    QueueKeys({SDL_SCANCODE_O, SDL_SCANCODE_Y, SDL_SCANCODE_RETURN});
    program.Turn();
    EXPECT_FALSE(screen->IsEditingName());
    EXPECT_EQ(screen->GetName(), "Roy");

    ASSERT_TRUE(ClickWidget(screen->GetButton(Multiplayer::JoinGameButton)));
    ServerList* list = program.Screens().Get<ServerList>();
    ASSERT_EQ(program.State(), list);
    QueueClickAt(list->AddressFieldX(), list->AddressFieldY());
    QueueKeys({SDL_SCANCODE_1, SDL_SCANCODE_2, SDL_SCANCODE_7, SDL_SCANCODE_PERIOD, SDL_SCANCODE_0, SDL_SCANCODE_PERIOD,
               SDL_SCANCODE_0, SDL_SCANCODE_PERIOD, SDL_SCANCODE_1});
    program.Turn();
    EXPECT_TRUE(list->IsEditingAddress());
    EXPECT_STREQ(program.mission->session.serverAddress, "127.0.0.1");
    program.Key(SDL_SCANCODE_RETURN);
    program.Key(SDL_SCANCODE_ESCAPE);
    EXPECT_EQ(program.State(), screen);
}

// Host Game starts a server and shows the host screen, whose weapons button leads to the weapons
// screen and back; Cancel there returns to the multiplayer menu. On the way, the server list reads
// a hostile "client.cfg" and keeps its defaults with log lines.
TEST_F(MultiplayerScreensTest, HostPathReachesTheWeaponsAndHostileClientConfigIsRefused)
{
    std::ofstream(program.folder.path / "client.cfg", std::ios::binary)
        << "10.0.0.1;rm -rf\n" << std::string(900, '9') << "\n7\n1\n1\n";
    Start();
    Multiplayer* screen = OpenMultiplayer();

    ASSERT_TRUE(ClickWidget(screen->GetButton(Multiplayer::JoinGameButton)));
    ServerList* list = program.Screens().Get<ServerList>();
    ASSERT_EQ(program.State(), list);
    EXPECT_TRUE(program.mission->session.clientRequested);
    EXPECT_EQ(list->GetConfig().address, "");
    EXPECT_EQ(list->GetConfig().setting, 0);
    EXPECT_EQ(list->GetConfig().gameType, 2);
    EXPECT_EQ(std::string(list->GetGameTypeLabel()->GetText()), "Game Type: All");
    // Typing: only an IPv4 address.
    ClickAt(list->AddressFieldX(), list->AddressFieldY());
    ASSERT_TRUE(list->IsEditingAddress());
    Type({SDL_SCANCODE_PERIOD, SDL_SCANCODE_1, SDL_SCANCODE_0, SDL_SCANCODE_PERIOD, SDL_SCANCODE_PERIOD,
          SDL_SCANCODE_A, SDL_SCANCODE_2, SDL_SCANCODE_RETURN});
    EXPECT_FALSE(list->IsEditingAddress());
    EXPECT_STREQ(program.mission->session.serverAddress, "10.2");
    program.Key(SDL_SCANCODE_ESCAPE);
    ASSERT_EQ(program.State(), screen);
    const std::string log = programrun::ReadFile("q3D.log");
    EXPECT_NE(log.find("client.cfg line 1: \"10.0.0.1;rm -rf\" is not a server address"), std::string::npos) << log;
    EXPECT_NE(log.find("client.cfg line 2: longer than 510 characters; cut"), std::string::npos) << log;
    EXPECT_NE(log.find("client.cfg line 3: the game type 7 is out of range"), std::string::npos) << log;
    EXPECT_EQ(programrun::ReadFile("client.cfg"), "10.2\n0\n2\n1\n1\n");

    ASSERT_TRUE(ClickWidget(screen->GetButton(Multiplayer::HostGameButton)));
    HostGame* host = program.Screens().Get<HostGame>();
    ASSERT_EQ(program.State(), host) << programrun::ReadFile("q3D.log");
    EXPECT_TRUE(NetworkServer::IsActive());
    ASSERT_TRUE(ClickWidget(host->GetButton(HostGame::SelectWeaponsButton)));
    SelectWeapons* weapons = program.Screens().Get<SelectWeapons>();
    ASSERT_EQ(program.State(), weapons);
    ASSERT_TRUE(ClickWidget(weapons->GetRow(0)));
    EXPECT_NE(std::string(weapons->GetRow(0)->GetText()).find("- Disallowed"), std::string::npos);
    // A row answers over its text only, and to any button: twice with the right one restores it.
    const TextLabel* row = weapons->GetRow(1);
    ASSERT_NE(row, nullptr);
    const std::string allowed = row->GetText();
    ClickAt(row->x + row->width + 20, row->y + row->height / 2);
    EXPECT_EQ(row->GetText(), allowed);
    ClickAt(row->x + row->width / 2, row->y + row->height / 2, SDL_BUTTON_RIGHT);
    EXPECT_NE(std::string(row->GetText()).find("- Disallowed"), std::string::npos);
    ClickAt(row->x + row->width / 2, row->y + row->height / 2, SDL_BUTTON_RIGHT);
    EXPECT_EQ(row->GetText(), allowed);
    ASSERT_TRUE(ClickWidget(weapons->GetContinueButton()));
    ASSERT_EQ(program.State(), host);
    ServerSettings settings;
    NetworkServer::GetServerSettings(&settings);
    EXPECT_EQ(settings.allowedItems[0], 0);
    ASSERT_TRUE(ClickWidget(host->GetButton(HostGame::Cancel)));
    EXPECT_EQ(program.State(), screen);
    EXPECT_FALSE(NetworkServer::IsActive());
}

// The host screen's password button leads to the password screen, whose Enter brings the host
// screen back with the password set on the server: a join without it is refused, a join with it
// gets in.
TEST_F(MultiplayerScreensTest, TheHostScreenSetsAPasswordThatJoinsMustGive)
{
    Start();
    Multiplayer* screen = OpenMultiplayer();
    ASSERT_TRUE(ClickWidget(screen->GetButton(Multiplayer::HostGameButton)));
    HostGame* host = program.Screens().Get<HostGame>();
    ASSERT_EQ(program.State(), host) << programrun::ReadFile("q3D.log");
    NetworkServer* server = NetworkServer::Instance();
    ASSERT_NE(server, nullptr);
    EXPECT_FALSE(server->Interface().HasPassword());
    ASSERT_TRUE(ClickWidget(host->GetButton(HostGame::SelectPasswordButton)));
    EnterPassword* password = program.Screens().Get<EnterPassword>();
    ASSERT_EQ(program.State(), password);
    Type({SDL_SCANCODE_K, SDL_SCANCODE_E, SDL_SCANCODE_Y, SDL_SCANCODE_7});
    program.Key(SDL_SCANCODE_RETURN);
    ASSERT_EQ(program.State(), host);
    EXPECT_TRUE(server->Interface().HasPassword());
    EXPECT_STREQ(server->GetPassword(), "key7");
    EXPECT_TRUE(NetworkServer::IsActive());

    // Joins on the network: refused without the password, accepted with it.
    const struct {
        const char* what;
        const char* password;
        std::uint8_t answer;
    } joins[] = {
        {"no password", "", platform::net::event::kInvalidPassword},
        {"another password", "key8", platform::net::event::kInvalidPassword},
        {"the password", "key7", platform::net::event::kConnectionRequestAccepted},
    };
    for (const auto& join : joins) {
        SCOPED_TRACE(join.what);
        platform::net::Client guest;
        guest.SetPassword(join.password);
        ASSERT_TRUE(guest.Connect("127.0.0.1", server->GetPort(), 0));
        int answer = -1;
        ASSERT_TRUE(programrun::TurnMainLoopUntil([&] {
            while (platform::net::Packet* packet = guest.Receive()) {
                if (packet->length > 0 && (packet->data[0] == platform::net::event::kInvalidPassword ||
                                           packet->data[0] == platform::net::event::kConnectionRequestAccepted))
                    answer = packet->data[0];
                guest.DeallocatePacket(packet);
            }
            return answer >= 0;
        }));
        EXPECT_EQ(answer, join.answer);
        guest.Disconnect(0);
    }
    ASSERT_TRUE(ClickWidget(host->GetButton(HostGame::Cancel)));
    EXPECT_FALSE(NetworkServer::IsActive());
}

// The join: a master server in this process, a protected host as a child process listed on it,
// and a second listing of this game with nobody on it and one of another game, made by the test.
TEST_F(MultiplayerScreensTest, JoinListsFiltersAndJoinsAProtectedHost)
{
    platform::net::MasterServer master("127.0.0.1", masterlisting::MasterPort);
    if (!master.IsOpen())
        GTEST_SKIP() << "the master server's port is taken: " << master.GetLastError();

    // The test's own listings: an empty host of this game and a host of another game.
    platform::net::MasterClient empty, other;
    ASSERT_TRUE(empty.Connect("127.0.0.1", masterlisting::MasterPort, 0, 60002));
    ASSERT_TRUE(other.Connect("127.0.0.1", masterlisting::MasterPort, 0, 60003));
    for (const MasterRule& rule : With(With(HostRules(), {"Host Name", true, "Empty Room", 0}), {"Num Players", false, "", 0}))
        if (rule.name != "IP" && rule.name != "Ping")
            rule.isText ? empty.SetRule(rule.name, rule.text) : empty.SetRule(rule.name, rule.value);
    for (const MasterRule& rule : With(HostRules(), {"Game", true, "othergame", 0}))
        if (rule.name != "IP" && rule.name != "Ping")
            rule.isText ? other.SetRule(rule.name, rule.text) : other.SetRule(rule.name, rule.value);
    empty.ListServer();
    other.ListServer();

    // The master server and the test's own listings are answered from a thread of their own
    // from here on: the host and the player's program load for seconds on a loaded machine, and a
    // connection left unanswered that long times out and is not tried again.
    std::jthread listings([&](std::stop_token stop) {
        while (!stop.stop_requested()) {
            master.Service(5);
            empty.Update(0);
            other.Update(0);
        }
    });

    programrun::RunFolder hostFolder{true};
    auto host = std::make_unique<programrun::ProgramRun>(
        hostFolder.path, std::vector<std::string>{"-win", "-w", "400", "-h", "300", "-nosound", "-nodinput", "-s", "8",
                                                  "-port", "0", "-name", "Keeper", "-servername", "Guarded",
                                                  "-password", "secret", "-listongamespy"});
    ASSERT_TRUE(host->WaitForLog("Network server: listening on UDP port")) << host->Log();
    const std::string hostLog = host->Log();
    const std::size_t at = hostLog.find("listening on UDP port ") + std::string("listening on UDP port ").size();
    const std::string port = hostLog.substr(at, hostLog.find(' ', at) - at);

    // The player's program is told no port: the list gives it the host's.
    Start(PlayerSwitches);
    // The host publishes its name and password flag once its screen is up.
    platform::net::MasterClient browser;
    ASSERT_TRUE(browser.Connect("127.0.0.1", masterlisting::MasterPort, 0, 0));
    ASSERT_TRUE(programrun::TurnMainLoopUntil([&] {
        browser.Update(0);
        std::string name;
        std::int32_t password = 0;
        for (std::size_t i = 0; i < browser.GetServerCount(); ++i)
            if (browser.GetRuleText(i, "Host Name", name) && name == "Guarded" &&
                browser.GetRuleInt(i, "Has Password", password) && password == 1 && browser.GetServerCount() == 3)
                return true;
        if (browser.IsConnected())
            browser.RequestServerList();
        return false;
    })) << browser.GetServerCount() << " hosts listed; the host's log:\n" << host->Log();

    Multiplayer* screen = OpenMultiplayer();
    ASSERT_TRUE(ClickWidget(screen->GetButton(Multiplayer::JoinGameButton)));
    ServerList* list = program.Screens().Get<ServerList>();
    ASSERT_EQ(program.State(), list);
    // Network waits are bounded by the harness's time limit, not by frames: under the sanitizers
    // a frame is fast next to the connection's round trips.
    ASSERT_TRUE(programrun::TurnMainLoopUntil([&] {
        return Program().masterClient->IsConnected();
    }));
    ASSERT_TRUE(ClickWidget(list->GetButton(ServerList::NewList)));
    ASSERT_TRUE(programrun::TurnMainLoopUntil([&] {
        return list->GetFilledRows() == 2;
    }));
    // In the master server's order; the other game's host never shows.
    int guarded = -1;
    for (int row = 0; row < 2; ++row)
        if (list->GetShownHost(row).name == "Guarded")
            guarded = row;
    ASSERT_GE(guarded, 0);
    EXPECT_EQ(std::string(list->GetRow(guarded)->NameLabel().GetText()), "(PW) Guarded");
    EXPECT_EQ(std::string(list->GetRow(guarded)->GameTypeLabel().GetText()), "DM");
    EXPECT_FALSE(list->GetRow(2)->NameLabel().visible);

    // Show Empty off hides both: the protected host has no player before its game starts, its
    // own client among them. On again, Cooperative leaves the test's own room alone; All brings
    // both back.
    ASSERT_TRUE(ClickWidget(list->GetShowEmptyLabel()));
    EXPECT_EQ(std::string(list->GetShowEmptyLabel()->GetText()), "Show Empty: No");
    ASSERT_TRUE(program.RunUntil([&] { return list->GetFilledRows() == 0; }, 10));
    ASSERT_TRUE(ClickWidget(list->GetShowEmptyLabel()));
    ASSERT_TRUE(program.RunUntil([&] { return list->GetFilledRows() == 2; }, 10));
    EXPECT_EQ(list->GetShownHost(guarded).name, "Guarded");
    ASSERT_TRUE(ClickWidget(list->GetGameTypeLabel()));
    EXPECT_EQ(std::string(list->GetGameTypeLabel()->GetText()), "Game Type: Deathmatch");
    ASSERT_TRUE(ClickWidget(list->GetGameTypeLabel()));
    EXPECT_EQ(std::string(list->GetGameTypeLabel()->GetText()), "Game Type: Cooperative");
    program.Turn();
    EXPECT_EQ(list->GetFilledRows(), 1);
    ASSERT_TRUE(ClickWidget(list->GetGameTypeLabel()));
    program.Turn();
    ASSERT_EQ(list->GetFilledRows(), 2);

    // The row selected, its rules in the window, which any click closes.
    ASSERT_TRUE(ClickWidget(&list->GetRow(guarded)->NameLabel()));
    EXPECT_EQ(list->GetSelectedRow(), guarded);
    EXPECT_STREQ(program.mission->session.serverAddress, "127.0.0.1");
    EXPECT_EQ(std::to_string(list->GetShownHost(guarded).gamePort), port);
    const bool mapShown = list->GetRow(guarded)->MapLabel().visible;
    EXPECT_TRUE(list->GetRow(guarded)->GameTypeLabel().visible);
    ASSERT_TRUE(ClickWidget(list->GetButton(ServerList::ServerInfo)));
    ASSERT_TRUE(list->IsInfoShown());
    program.Turn();
    // Whole lines, the first 30 of the rules, the host's maps under their heading.
    const std::string info = list->GetInfoText()->GetText();
    EXPECT_EQ(info.rfind("(PW) Guarded\n127.0.0.1\n\nCurrent map list:\n", 0), 0u) << info;
    EXPECT_EQ(std::count(info.begin(), info.end(), '\n'), ServerList::InfoLines - 1) << info;
    EXPECT_EQ(info.find(".."), std::string::npos) << info;
    // The window is drawn under the widgets: none of the list's shows through it.
    for (ServerList::Button head : {ServerList::NameHead, ServerList::MapHead, ServerList::TypeHead})
        EXPECT_FALSE(list->GetButton(head)->visible) << "column head " << head;
    EXPECT_FALSE(list->GetRow(guarded)->MapLabel().visible);
    EXPECT_FALSE(list->GetRow(guarded)->GameTypeLabel().visible);
    EXPECT_TRUE(list->GetRow(guarded)->PingLabel().visible) << "right of the window";
    EXPECT_TRUE(list->GetButton(ServerList::Cancel)->visible);
    EXPECT_TRUE(list->GetButton(ServerList::NewList)->visible);
    ClickAt(5, 5);
    EXPECT_FALSE(list->IsInfoShown());
    program.Turn();
    for (ServerList::Button head : {ServerList::NameHead, ServerList::MapHead, ServerList::TypeHead})
        EXPECT_TRUE(list->GetButton(head)->visible) << "column head " << head;
    EXPECT_EQ(list->GetRow(guarded)->MapLabel().visible, mapShown);
    EXPECT_TRUE(list->GetRow(guarded)->GameTypeLabel().visible);

    // Continue: the password screen. A wrong password is refused and the screen stays.
    ASSERT_TRUE(ClickWidget(list->GetButton(ServerList::Continue)));
    EnterPassword* password = program.Screens().Get<EnterPassword>();
    ASSERT_EQ(program.State(), password);
    EXPECT_EQ(programrun::ReadFile("client.cfg"), "127.0.0.1\n0\n2\n1\n1\n");
    Type({SDL_SCANCODE_W, SDL_SCANCODE_R, SDL_SCANCODE_O, SDL_SCANCODE_N, SDL_SCANCODE_G, SDL_SCANCODE_SPACE});
    EXPECT_EQ(password->GetPassword(), "wrong");
    program.Key(SDL_SCANCODE_RETURN);
    EXPECT_EQ(program.State(), password);
    EXPECT_FALSE(NetworkClient::IsConnected());
    EXPECT_NE(programrun::ReadFile("q3D.log").find("Invalid password"), std::string::npos) << programrun::ReadFile("q3D.log");
    // The refusal is the answer: the attempt ends with it, not after the wait for a silent server.
    EXPECT_EQ(programrun::ReadFile("q3D.log").find("Server busy"), std::string::npos) << programrun::ReadFile("q3D.log");

    // The right one: Escape goes on as Enter does, and the client waits for the host.
    for (int i = 0; i < 5; ++i)
        program.Key(SDL_SCANCODE_BACKSPACE);
    Type({SDL_SCANCODE_S, SDL_SCANCODE_E, SDL_SCANCODE_C, SDL_SCANCODE_R, SDL_SCANCODE_E, SDL_SCANCODE_T});
    program.Key(SDL_SCANCODE_ESCAPE);
    EXPECT_TRUE(NetworkClient::IsConnected());
    EXPECT_EQ(program.State(), program.Screens().Get<WaitingForHost>()) << programrun::ReadFile("q3D.log");
    // The host's name and message greet the player as its settings hold them: this host set no
    // message.
    EXPECT_STREQ(program.application->GetCenterMessage(), "\nGuarded\n");
    // The player is the host's first: it has no client of its own before its game starts.
    ASSERT_TRUE(host->WaitForLog("Network server: new incoming connection")) << host->Log();
    EXPECT_NE(host->Log().find("as player 1"), std::string::npos) << host->Log();
}

} // namespace
