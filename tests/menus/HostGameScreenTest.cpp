// The host-game screen in the real program started with "-s": a player's clicks and keys pick the
// rules and the maps, the settings the server publishes follow every click, Continue starts the
// game, and "host.cfg" keeps the choices (read on every Enter; coming back keeps what was
// chosen since).
#include "app/program/ScreenTable.h"
#include "tests/menus/CampaignProgram.h"

#include "app/framework/ImageButton.h"
#include "app/framework/PlayerSlotTable.h"
#include "app/framework/TextLabel.h"
#include "campaign/CampaignState.h"
#include "items/Item.h"
#include "menus/flow/PlayerConfig.h"
#include "menus/front/MainMenu.h"
#include "menus/host/HostGame.h"
#include "menus/host/MasterListing.h"
#include "menus/host/SelectWeapons.h"
#include "multiplayer/NetworkServer.h"
#include "platform/net/MasterClient.h"
#include "platform/net/MasterServer.h"
#include "renderer/Device.h"
#include "tools/demodata/writers/MapWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

constexpr const char* Switches = "-win -w 800 -h 600 -nosound -nodinput -s 8 -port 0 -name Host";

class HostGameScreenTest : public testing::Test {
protected:
    void TearDown() override { program.ShutDown(); }

    void Start(const char* switches = Switches)
    {
        ASSERT_TRUE(program.Start(switches)) << programrun::ReadFile("q3D.log");
        host = program.Screens().Get<HostGame>();
        ASSERT_EQ(program.State(), host);
    }

    static ServerSettings Published()
    {
        ServerSettings settings;
        NetworkServer::GetServerSettings(&settings);
        return settings;
    }

    void RightClick(const Widget* widget)
    {
        ASSERT_NE(widget, nullptr);
        program.Click(widget->x + widget->width / 2, widget->y + widget->height / 2, SDL_BUTTON_RIGHT);
    }

    void Type(std::initializer_list<SDL_Scancode> keys)
    {
        for (SDL_Scancode key : keys)
            program.Key(key);
    }

    // Opens the map dialog and adds the map with the title.
    void AddMap(const std::string& title)
    {
        ASSERT_TRUE(program.ClickWidget(host->GetButton(HostGame::Add)));
        ASSERT_TRUE(host->GetMapDialog().IsOpen());
        const auto& maps = host->GetMapDialog().Maps();
        int row = -1;
        for (int i = 0; i < int(maps.size()) && i < MapDialog::VisibleRows; ++i)
            if (maps[std::size_t(i)].title == title)
                row = i;
        ASSERT_GE(row, 0) << title << " is not offered";
        ASSERT_TRUE(program.ClickWidget(host->GetDialogRow(row)));
        EXPECT_EQ(host->GetMapDialog().SelectionLine(), title);
        ASSERT_TRUE(program.ClickWidget(host->GetButton(HostGame::DialogAdd)));
        EXPECT_FALSE(host->GetMapDialog().IsOpen());
    }

    // A Maps folder of the run's own: the data set's maps and an arena with a deathmatch list.
    void AddArenaMap()
    {
        const fs::path maps = program.folder.path / "Maps";
        fs::remove(maps);
        fs::create_directory(maps);
        for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(BEXAL_DATA_DIR) / "Maps"))
            fs::create_directory_symlink(entry.path(), maps / entry.path().filename());
        fs::create_directory(maps / "Arena");
        std::ofstream(maps / "Arena" / "dm.cfg") << "arena.mpb\r\n";
        MapFile map;
        map.title = "Test Arena";
        map.width = map.height = 16;
        map.SizeBlocks();
        map.groups = {"Props"};
        map.entries.push_back({"start.q3d", "Start", {"MULTISTART team1", "", "", "", ""}, 0, 0});
        map.placements = {MapFilePlacement{}};
        const std::vector<std::uint8_t> bytes = WriteMapFile(map);
        std::ofstream(maps / "Arena" / "arena.mpb", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }

    CampaignProgram program;
    HostGame* host = nullptr;
};

TEST_F(HostGameScreenTest, RulesAndMapsChosenByMouseAndKeysThenContinue)
{
    Start();
    EXPECT_EQ(std::string(host->GetRuleLabel(HostRules::NumberOfTeams)->GetText()), "Number of Teams: FFA");

    // Deathmatch rules: each click steps its label and is published at once.
    ASSERT_TRUE(program.ClickWidget(host->GetRuleLabel(HostRules::NumberOfTeams)));
    EXPECT_EQ(std::string(host->GetRuleLabel(HostRules::NumberOfTeams)->GetText()), "Number of Teams: 2");
    EXPECT_EQ(Published().teamCount, 2);
    RightClick(host->GetRuleLabel(HostRules::RespawnTime));
    EXPECT_EQ(std::string(host->GetRuleLabel(HostRules::RespawnTime)->GetText()), "Respawn Time: 120");
    EXPECT_EQ(Published().respawnTime, 120000);
    ASSERT_TRUE(program.ClickWidget(host->GetRuleLabel(HostRules::FriendlyFire)));
    EXPECT_EQ(Published().friendlyFire, 1);
    // The player limit given with "-s" stands over the screen's.
    ASSERT_TRUE(program.ClickWidget(host->GetMaxPlayersLabel()));
    EXPECT_EQ(std::string(host->GetMaxPlayersLabel()->GetText()), "Max Players: 2");
    EXPECT_EQ(NetworkServer::Instance()->GetAllowedPlayers(), 8);

    // Enter with an empty playlist starts nothing.
    program.Key(SDL_SCANCODE_RETURN);
    EXPECT_EQ(program.State(), host);

    // The server's name and message typed in.
    ASSERT_TRUE(program.ClickWidget(host->GetMessageLabel()));
    ASSERT_TRUE(host->IsEditingMessage());
    Type({SDL_SCANCODE_H, SDL_SCANCODE_I, SDL_SCANCODE_GRAVE, SDL_SCANCODE_RETURN});
    EXPECT_FALSE(host->IsEditingMessage());
    EXPECT_STREQ(Published().messageOfTheDay, "hi0");
    ASSERT_TRUE(program.ClickWidget(host->GetNameLabel()));
    Type({SDL_SCANCODE_N, SDL_SCANCODE_O, SDL_SCANCODE_BACKSPACE, SDL_SCANCODE_ESCAPE});
    EXPECT_STREQ(Published().serverName, "n");

    // Cooperative: its own rules and playlist; a user mission added through the dialog.
    ASSERT_TRUE(program.ClickWidget(host->GetGameTypeLabel()));
    EXPECT_EQ(host->GetGameType(), 1);
    EXPECT_EQ(std::string(host->GetRuleLabel(HostRules::NumberOfTeams)->GetText()), "Number of Teams: 1");
    EXPECT_EQ(std::string(host->GetRuleLabel(HostRules::RespawnTime)->GetText()), "Respawn Time: 2");
    EXPECT_EQ(std::string(host->GetPlaylistRow(0)->GetText()), "Press + to add map");
    ASSERT_TRUE(program.ClickWidget(host->GetButton(HostGame::Add)));
    ASSERT_FALSE(host->GetMapDialog().Maps().empty());
    const PlaylistEntry first = host->GetMapDialog().Maps()[0];
    program.Key(SDL_SCANCODE_ESCAPE);
    EXPECT_FALSE(host->GetMapDialog().IsOpen());
    EXPECT_EQ(host->GetPlaylistCount(), 0);
    AddMap(first.title);
    AddMap(first.title); // a title already listed is not added twice
    ASSERT_EQ(host->GetPlaylistCount(), 1);
    EXPECT_EQ(std::string(host->GetPlaylistRow(0)->GetText()), first.title);
    EXPECT_EQ(Published().gameType, 1);
    EXPECT_EQ(std::string(Published().mapPlaylist), first.title.substr(0, 119));

    // Continue: the server runs the first map; a cooperative game goes to its briefing, which a
    // server started from the command line passes at once, to the fit-out.
    ASSERT_TRUE(program.ClickWidget(host->GetButton(HostGame::Continue)));
    EXPECT_EQ(program.State(), program.Screens().Get<PlayerConfig>());
    EXPECT_EQ(std::string(program.mission->session.missionFile), first.path);
    EXPECT_TRUE(NetworkServer::IsActive());
    EXPECT_EQ(std::string(Published().mapPath), first.path.substr(0, 69));

    // Leaving the screen wrote the choices.
    HostConfig written;
    std::vector<std::string> notes;
    ASSERT_TRUE(LoadHostConfig("host.cfg", written, notes));
    EXPECT_EQ(written.gameType, 1);
    EXPECT_EQ(written.message, "hi0");
    EXPECT_EQ(written.serverName, "n");
    EXPECT_EQ(written.rules[0].teamCount, 2);
    EXPECT_EQ(written.rules[0].respawnTime, 120);
    EXPECT_EQ(written.playlists[1], (std::vector<PlaylistEntry>{first}));
}

TEST_F(HostGameScreenTest, DeathmatchMapFromTheDmListStartsThroughPlayerConfiguration)
{
    AddArenaMap();
    Start();
    AddMap("Test Arena");
    ASSERT_EQ(host->GetPlaylistCount(), 1);
    program.Key(SDL_SCANCODE_RETURN);
    EXPECT_EQ(program.State(), program.Screens().Get<PlayerConfig>());
    EXPECT_EQ(std::string(program.mission->session.missionFile), "Maps/Arena/arena.mpb");
    EXPECT_EQ(Published().gameType, 0);
    // The player fits out as for a single mission: the soldier models to choose from, and the
    // default loadout in the slots.
    EXPECT_GT(program.Campaign().GetModel().Roster().GetModelCount(), 0);
    EXPECT_GE(program.Campaign().GetModel().Roster().FindModelExact("us01"), 0);
    EXPECT_STRNE(program.Screens().Get<PlayerConfig>()->GetSoldier().itemNames[1], "");
}

// The host's own player fits out for the game type the host chose: a cooperative game offers the
// restricted loadout, as a campaign does (no machine gun, sniper rifle or rocket launcher), a
// deathmatch every primary weapon.
TEST_F(HostGameScreenTest, ACooperativeGameOffersTheRestrictedLoadout)
{
    struct Case {
        int gameType;
        std::vector<std::string> offered, left;
    };
    const Case cases[] = {{0, {"M4", "M4-M203", "M249", "Sniper Rifle", "RPG"}, {}},
                          {1, {"M4", "M4-M203"}, {"M249", "Sniper Rifle", "RPG"}}};
    Start();
    ScreenNetwork& network = program.Screens().Context().network;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gameType);
        if (program.State() != host)
            program.application->SetState(host);
        if (host->GetGameType() != c.gameType)
            ASSERT_TRUE(program.ClickWidget(host->GetGameTypeLabel()));
        ASSERT_EQ(host->GetGameType(), c.gameType);
        // The host fits out by the type he published.
        ASSERT_TRUE(program.RunUntil(
            [&] { return PlayerConfig::IsLoadoutRestricted(network, false) == (c.gameType == 1); }, 100));
        EXPECT_TRUE(PlayerConfig::IsLoadoutRestricted(network, true)) << "a campaign is always restricted";

        program.application->SetState(program.Screens().Get<PlayerConfig>());
        ASSERT_TRUE(program.RunUntil([&] { return program.Screens().Get<PlayerConfig>()->GetGridItem(0, 0) != nullptr; }, 20));
        std::vector<std::string> grid;
        for (int row = 0; row < PlayerConfig::GridRows; ++row)
            for (int column = 0; column < PlayerConfig::GridColumns; ++column)
                if (const ItemDefinition* item = program.Screens().Get<PlayerConfig>()->GetGridItem(column, row))
                    grid.push_back(item->name);
        for (const std::string& name : c.offered)
            EXPECT_NE(std::find(grid.begin(), grid.end(), name), grid.end()) << name << " is not offered";
        for (const std::string& name : c.left)
            EXPECT_EQ(std::find(grid.begin(), grid.end(), name), grid.end()) << name << " is offered";
    }
}

TEST_F(HostGameScreenTest, PlaylistRowsSelectDeleteAndMove)
{
    Start();
    ASSERT_TRUE(program.ClickWidget(host->GetGameTypeLabel()));
    ASSERT_TRUE(program.ClickWidget(host->GetButton(HostGame::Add)));
    const std::vector<PlaylistEntry> maps = host->GetMapDialog().Maps();
    program.Key(SDL_SCANCODE_ESCAPE);
    ASSERT_GE(maps.size(), 2u);
    for (int i = 0; i < 2; ++i)
        AddMap(maps[std::size_t(i)].title);
    ASSERT_EQ(host->GetPlaylistCount(), 2);

    ASSERT_TRUE(program.ClickWidget(host->GetPlaylistRow(1)));
    EXPECT_EQ(host->GetSelectedRow(), 1);
    ASSERT_TRUE(program.ClickWidget(host->GetButton(HostGame::Up)));
    EXPECT_EQ(host->GetSelectedRow(), 0);
    EXPECT_EQ(host->GetConfig().playlists[1], (std::vector<PlaylistEntry>{maps[1], maps[0]}));
    EXPECT_EQ(Published().mapPlaylist, maps[1].title + "\n" + maps[0].title);
    ASSERT_TRUE(program.ClickWidget(host->GetButton(HostGame::Down)));
    EXPECT_EQ(host->GetSelectedRow(), 1);
    EXPECT_EQ(host->GetConfig().playlists[1], (std::vector<PlaylistEntry>{maps[0], maps[1]}));
    ASSERT_TRUE(program.ClickWidget(host->GetPlaylistRow(0)));
    ASSERT_TRUE(program.ClickWidget(host->GetPlaylistRow(0))); // a second click deselects
    EXPECT_EQ(host->GetSelectedRow(), -1);
    ASSERT_TRUE(program.ClickWidget(host->GetPlaylistRow(0)));
    ASSERT_TRUE(program.ClickWidget(host->GetButton(HostGame::Delete)));
    EXPECT_EQ(host->GetConfig().playlists[1], (std::vector<PlaylistEntry>{maps[1]}));
    EXPECT_EQ(host->GetSelectedRow(), -1);
}

// A dedicated server loads the mission and, through the player configuration, runs its level at
// once, still hosting, with the map announced to the players.
TEST_F(HostGameScreenTest, DedicatedStartLoadsTheMission)
{
    Start();
    ASSERT_TRUE(program.ClickWidget(host->GetDedicatedLabel()));
    EXPECT_EQ(std::string(host->GetDedicatedLabel()->GetText()), "Dedicated Server: Yes");
    ASSERT_TRUE(program.ClickWidget(host->GetGameTypeLabel()));
    ASSERT_TRUE(program.ClickWidget(host->GetButton(HostGame::Add)));
    const PlaylistEntry first = host->GetMapDialog().Maps().at(0);
    program.Key(SDL_SCANCODE_ESCAPE);
    AddMap(first.title);
    program.Key(SDL_SCANCODE_RETURN);
    program.Turn(5);
    EXPECT_TRUE(NetworkServer::IsActive()) << programrun::ReadFile("q3D.log");
    EXPECT_EQ(std::string(program.mission->session.missionFile), first.path);
    EXPECT_EQ(program.State(), program.mission);
    EXPECT_EQ(program.mission->session.Role(), NetworkRole::Host);
    EXPECT_TRUE(program.mission->match.HasAnnouncedMap(first.path.c_str()));

    // Without a player of its own the server tells, for the frame it draws, who is connected.
    Device* device = program.application->GetDevice();
    ASSERT_NE(device, nullptr);
    device->BeginFrame(true, true);
    program.mission->Draw();
    device->EndFrame(true, true);
    const auto& notices = program.application->GetNotices();
    ASSERT_FALSE(notices.empty());
    EXPECT_EQ(notices.back().text, "Dedicated Server\n0 Players Connected");
    EXPECT_EQ(notices.back().time, -1);
    program.Turn();
    EXPECT_TRUE(program.application->GetNotices().empty() ||
                program.application->GetNotices().back().text.rfind("Dedicated Server", 0) != 0);
}

// "host.cfg" is read on every Enter: what was chosen is written on leaving and read back, and a
// file changed meanwhile is what the screen shows next.
TEST_F(HostGameScreenTest, ConfigReadOnEveryEnter)
{
    HostConfig stored;
    stored.gameType = 1;
    stored.playlists[1] = {{"Maps/Demo/mission.mis", "Stored Mission"}};
    stored.items.Add("Knife", false);
    ASSERT_TRUE(SaveHostConfig((program.folder.path / "host.cfg").c_str(), stored));
    Start();
    EXPECT_EQ(host->GetGameType(), 1);
    EXPECT_EQ(host->GetPlaylistCount(), 1);
    EXPECT_EQ(std::string(Published().itemNames[0]), "Knife");
    EXPECT_EQ(Published().allowedItems[0], 0);
    // The name given with "-servername" replaces the stored one; none was given here.
    EXPECT_STREQ(Published().serverName, "");

    ASSERT_TRUE(program.ClickWidget(host->GetRuleLabel(HostRules::GamesPerMap)));
    program.application->SetState(program.Screens().Get<MainMenu>());
    program.application->SetState(host);
    EXPECT_EQ(host->GetGameType(), 1);
    EXPECT_EQ(host->GetConfig().rules[1].gamesPerMap, 2);
    EXPECT_EQ(host->GetPlaylistCount(), 1);
    EXPECT_EQ(std::string(Published().itemNames[0]), "Knife");

    program.application->SetState(program.Screens().Get<MainMenu>());
    HostConfig changed;
    changed.gameType = 1;
    ASSERT_TRUE(SaveHostConfig("host.cfg", changed));
    program.application->SetState(host);
    EXPECT_EQ(host->GetConfig().rules[1].gamesPerMap, HostRules::Defaults(1).gamesPerMap);
    EXPECT_EQ(host->GetPlaylistCount(), 0);
}

// "-s" with "-map": the screen comes up on the map's game type with the map first on its playlist,
// ahead of the stored maps and only once, however often the screen is entered.
TEST_F(HostGameScreenTest, TheCommandLinesMapLeadsItsGameTypesPlaylist)
{
    HostConfig stored;
    stored.gameType = 0;
    stored.playlists[0] = {{"Maps/Multiplayer/arena.mpb", "Arena"}};
    stored.playlists[1] = {{"Maps/Demo/mission.mis", "Stored Mission"}, {"Maps/Demo/Demo.mis", "Demo Mission"}};
    ASSERT_TRUE(SaveHostConfig((program.folder.path / "host.cfg").c_str(), stored));
    const std::string switches = std::string(Switches) + " -map Maps/Demo/Demo.mis";
    Start(switches.c_str());
    for (int visit = 0; visit < 2; ++visit) {
        EXPECT_EQ(host->GetGameType(), 1) << "a mission is played cooperatively";
        EXPECT_EQ(Published().gameType, 1);
        ASSERT_EQ(host->GetPlaylistCount(), 2);
        char path[PlaylistEntry::PathSize] = {}, title[PlaylistEntry::TitleSize] = {};
        host->GetMapFile(0, path, sizeof path);
        host->GetMapTitle(0, title, sizeof title);
        EXPECT_STREQ(path, "Maps/Demo/Demo.mis");
        EXPECT_STREQ(title, "Demo");
        host->GetMapFile(1, path, sizeof path);
        EXPECT_STREQ(path, "Maps/Demo/mission.mis");
        EXPECT_EQ(host->GetConfig().playlists[0], stored.playlists[0]) << "the other type's playlist is its own";
        program.application->SetState(program.Screens().Get<MainMenu>());
        program.application->SetState(host);
    }
}

TEST_F(HostGameScreenTest, HostileConfigLeavesTheDefaultsWithALogLine)
{
    std::ofstream(program.folder.path / "host.cfg") << "21\r\nName\r\nNone\r\n0\r\n0\r\n32\r\n1\r\n1\r\n1\r\n1\r\n1\r\n1\r\n1\r\n"
                                                      "0\r\n0\r\n2\r\n-1\r\n0\r\n0\r\n30\r\n-1\r\n999999999\r\n";
    Start();
    EXPECT_EQ(host->GetConfig().serverName, "");
    EXPECT_EQ(host->GetConfig().rules[0], HostRules::Defaults(0));
    program.ShutDown();
    const std::string log = programrun::ReadFile("q3D.log");
    EXPECT_NE(log.find("host.cfg: line 22: the playlist count 999999999 is far out of range"), std::string::npos) << log;
}

// The weapons button: the campaign's carried items, all allowed at first; a click disallows one,
// and back on the host screen the choice is published and, on leaving, kept in "host.cfg".
TEST_F(HostGameScreenTest, WeaponChoicesSurviveTheTripBack)
{
    Start();
    ASSERT_TRUE(program.ClickWidget(host->GetButton(HostGame::SelectWeaponsButton)));
    SelectWeapons* weapons = program.Screens().Get<SelectWeapons>();
    ASSERT_EQ(program.State(), weapons);
    const AllowedItems& items = host->GetConfig().items;
    ASSERT_GT(items.Count(), 1u);
    for (const auto& item : items.Items())
        EXPECT_TRUE(item.allowed) << item.name;
    const std::string first = items.Items()[0].name;
    EXPECT_EQ(std::string(weapons->GetRow(0)->GetText()), first + " - Allowed");
    ASSERT_TRUE(program.ClickWidget(weapons->GetRow(0)));
    EXPECT_EQ(std::string(weapons->GetRow(0)->GetText()), first + " - Disallowed");
    ASSERT_TRUE(program.ClickWidget(weapons->GetContinueButton()));
    ASSERT_EQ(program.State(), host);
    EXPECT_EQ(std::string(Published().itemNames[0]), first);
    EXPECT_EQ(Published().allowedItems[0], 0);
    EXPECT_EQ(Published().allowedItems[1], 1);
    // The host fits out by what he published: his player configuration refuses the item.
    ScreenNetwork& network = program.Screens().Context().network;
    ASSERT_TRUE(program.RunUntil([&] { return !PlayerConfig::IsItemAllowed(network, first.c_str()); }, 100));
    EXPECT_TRUE(PlayerConfig::IsItemAllowed(network, items.Items()[1].name.c_str()));

    program.application->SetState(program.Screens().Get<MainMenu>());
    HostConfig written;
    std::vector<std::string> notes;
    ASSERT_TRUE(LoadHostConfig("host.cfg", written, notes));
    EXPECT_EQ(written.items, items);
    EXPECT_FALSE(written.items.IsAllowed(first));
}

// The List on Master Server switch with a master server on this machine (one test, as the ports
// are fixed): an unanswered request says so; once answered the host is listed
// with the 29 rules, the settings' values written over the placeholders, a rule change reaches
// the list, and the switch withdraws the listing.
TEST_F(HostGameScreenTest, ListingOnTheMasterServerCarriesTheRules)
{
    platform::net::MasterServer master("127.0.0.1", masterlisting::MasterPort);
    if (!master.IsOpen())
        GTEST_SKIP() << "the master server's port is taken: " << master.GetLastError();
    Start();
    EXPECT_FALSE(host->IsListingRequested());
    ASSERT_TRUE(program.ClickWidget(host->GetListingLabel()));
    EXPECT_TRUE(host->IsListingRequested());
    // While the master server does not answer, a second of frames brings the notice.
    ASSERT_TRUE(program.RunUntil(
        [&] {
            return std::string(program.application->GetCenterMessage()) ==
                   "Cannot connect to master server, please try again later";
        },
        60));
    EXPECT_FALSE(host->IsListedOnMasterServer());
    // The switch clicked again before any answer asks again: the request stands.
    ASSERT_TRUE(program.ClickWidget(host->GetListingLabel()));
    EXPECT_TRUE(host->IsListingRequested());
    ASSERT_TRUE(program.RunUntilWithin(
        [&] {
            master.Service(0);
            return host->IsListedOnMasterServer() && master.GetListedCount() == 1;
        },
        30))
        << master.GetLastError();
    EXPECT_EQ(std::string(host->GetListingLabel()->GetText()), "List on Master Server: Yes");
    ASSERT_TRUE(program.ClickWidget(host->GetRuleLabel(HostRules::RespawnTime)));

    platform::net::MasterClient browser;
    ASSERT_TRUE(browser.Connect("127.0.0.1", masterlisting::MasterPort, 0, 0)) << browser.GetLastError();
    auto pump = [&](const std::function<bool()>& done) {
        return program.RunUntilWithin(
            [&] {
                master.Service(0);
                browser.Update(0);
                return done();
            },
            30);
    };
    ASSERT_TRUE(pump([&] { return browser.IsConnected(); }));
    std::string respawn;
    ASSERT_TRUE(pump([&] {
        std::int32_t value = 0;
        if (browser.GetServerCount() == 1 && browser.GetRuleInt(0, "Respawn Rate", value) && value == 5000)
            return true;
        browser.RequestServerList();
        return false;
    }));
    std::string text;
    std::int32_t value = 0;
    EXPECT_TRUE(browser.GetRuleText(0, "Game", text) && text == masterlisting::GameName) << text;
    EXPECT_TRUE(browser.GetRuleText(0, "Host Name", text) && text == "Unnamed Server") << text;
    EXPECT_TRUE(browser.GetRuleText(0, "Game Type", text) && text == "DM") << text;
    EXPECT_TRUE(browser.GetRuleInt(0, "Max Players", value) && value == 8) << value;
    EXPECT_TRUE(browser.GetRuleInt(0, "Lives", value) && value == 255) << value;
    EXPECT_EQ(browser.GetServerRules(0).size(), masterlisting::RuleCount + 3); // and IP, Game Port, Ping

    // Off: the listed flag reads No at once and the master server lets the host go.
    ASSERT_TRUE(program.ClickWidget(host->GetListingLabel()));
    EXPECT_FALSE(host->IsListingRequested());
    EXPECT_FALSE(host->IsListedOnMasterServer());
    EXPECT_EQ(std::string(host->GetListingLabel()->GetText()), "List on Master Server: No");
    ASSERT_TRUE(pump([&] { return master.GetListedCount() == 0; }));

    // Listed again, the host leaves for the main menu, where no game runs: it leaves the list.
    ASSERT_TRUE(program.ClickWidget(host->GetListingLabel()));
    ASSERT_TRUE(pump([&] { return host->IsListedOnMasterServer() && master.GetListedCount() == 1; }));
    program.application->SetState(program.Screens().Get<MainMenu>());
    for (int turn = 0; turn < 3000 && master.GetListedCount() != 0; ++turn)
        master.Service(10);
    EXPECT_EQ(master.GetListedCount(), 0u);
}

} // namespace

// Every player slot taken by a name of the longest kind.
class FullSlots final : public PlayerSlotTable {
public:
    const char* Name(int slot) const override { return slot >= 0 && slot < 32 ? "WWWWWWWWWWWWWWWWWWWWWWWW" : nullptr; }
    bool InUse(int slot) const override { return slot >= 0 && slot < 32; }
    void Clear(int) override {}
    bool ClearByAddress(const platform::net::PlayerId&) override { return false; }
};

// The screen's parts at each window size: none reaches into another, and all lie on the backdrop
// and the screen, with the longest name and message, help text and list of players there are.
class HostGameLayoutTest : public HostGameScreenTest, public testing::WithParamInterface<std::pair<int, int>> {};

TEST_P(HostGameLayoutTest, PartsLieApartOnTheBackdrop)
{
    const auto [width, height] = GetParam();
    HostConfig stored;
    stored.serverName = std::string(HostConfig::ServerNameSize - 2, 'W');
    stored.message = std::string(HostConfig::MessageSize - 2, 'W');
    ASSERT_TRUE(SaveHostConfig((program.folder.path / "host.cfg").c_str(), stored));
    const std::string switches = "-win -w " + std::to_string(width) + " -h " + std::to_string(height) +
                                 " -nosound -nodinput -s 8 -port 0 -name Host";
    Start(switches.c_str());
    ASSERT_EQ(host->GetConfig().serverName, stored.serverName);
    Application* application = Application::Instance();
    PlayerSlotTable* realSlots = application->GetPlayerSlotTable();
    application->SetPlayerSlotTable(std::make_shared<FullSlots>());

    struct Part {
        std::string what;
        int x, y, width, height;
    };
    std::vector<Part> parts;
    for (const Widget* widget : host->ScreenWidgets()) {
        ASSERT_NE(widget, nullptr);
        const auto* label = dynamic_cast<const TextLabel*>(widget);
        if (widget->width > 0 && widget->height > 0)
            parts.push_back({label ? label->GetText() : "widget", widget->x, widget->y, widget->width, widget->height});
    }
    for (const HostGame::TextBox& box : host->TextBoxes())
        parts.push_back({box.what, box.x, box.y, box.width, box.height});
    // The other slots go back to the network before it ends.
    application->SetPlayerSlotTable(std::shared_ptr<PlayerSlotTable>(std::shared_ptr<PlayerSlotTable>(), realSlots));

    const int x0 = (width - 800) / 2, y0 = (height - 600) / 2;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const Part& a = parts[i];
        EXPECT_TRUE(a.x >= x0 && a.y >= y0 && a.x + a.width <= x0 + 800 && a.y + a.height <= y0 + 600)
            << "\"" << a.what << "\" leaves the backdrop: " << a.x << "," << a.y << " " << a.width << "x" << a.height;
        for (std::size_t j = i + 1; j < parts.size(); ++j) {
            const Part& b = parts[j];
            const bool apart = a.x + a.width <= b.x || b.x + b.width <= a.x || a.y + a.height <= b.y ||
                               b.y + b.height <= a.y;
            EXPECT_TRUE(apart) << "\"" << a.what << "\" " << a.x << "," << a.y << " " << a.width << "x" << a.height
                               << " overlaps \"" << b.what << "\" " << b.x << "," << b.y << " " << b.width << "x"
                               << b.height;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(WindowSizes, HostGameLayoutTest,
                         testing::Values(std::pair<int, int>(800, 600), std::pair<int, int>(1024, 768)),
                         [](const testing::TestParamInfo<std::pair<int, int>>& info) {
                             return std::to_string(info.param.first) + "x" + std::to_string(info.param.second);
                         });
