// A join after its connection stands: it waits for the host's settings, then empties the download
// folder and takes the host's data files, and plays only when every item definition the host
// sent is one this machine has. Each failure ends the join with its own text, the connection
// dropped and the menus back.
#include "app/framework/Application.h"
#include "app/framework/Singletons.h"
#include "mission/MissionState.h"
#include "mission/session/ReceivedItems.h"
#include "tests/mission/QuietNetwork.h"
#include "tests/multiplayer/LogLines.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Folders are made first because an ofstream cannot create them, and a write to a missing folder
// fails without an error.
void WriteTextMakingFolders(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

// A host as the joining client sees it: it accepts after two turns, answers the version at once,
// sends its settings with the acceptance unless told otherwise, and "sends" its files by writing
// them below the download folder when asked. Its clock runs 100 ms a turn.
class HostStandIn : public QuietNetwork {
public:
    // The fixture builds this from MissionState::Instance() itself, as a member, before SetUp sets
    // its `mission` pointer.
    explicit HostStandIn(MissionState& mission) : mission(mission) {}

    // Starts the countdown that ReceivePackets runs down; with acceptAfterTurns at -1 the
    // countdown stays below zero, so the link never stands.
    bool Connect(const char*) override
    {
        turnsToConnect = acceptAfterTurns;
        return !connectFails;
    }
    // The countdown is reset along with the link so that no later turn can bring the connection
    // back.
    void Disconnect() override
    {
        connected = false;
        turnsToConnect = -1;
    }
    bool IsClientConnected() override { return connected; }
    // Each turn moves the clock on 100 ms; with acceptAfterTurns at 2 the countdown goes 2, then
    // 1, then 0 on the second turn, when the link stands.
    void ReceivePackets() override
    {
        now += 100;
        ++turns;
        if (turnsToConnect > 0 && --turnsToConnect == 0)
            connected = true;
        // `turns` counts from the last reset, not from Connect, which is why each case of the
        // connection test sets it back to zero.
        if (cancelAtTurn > 0 && turns == cancelAtTurn)
            mission.session.cancelFlag = false; // the player's Escape

        // The settings flag is set again on every turn the link stands, so with the defaults it is
        // first set on the second turn.
        if (connected && sendsSettings)
            mission.session.settingsReceived = true;
        // Also counted on `turns`: with dropsAfterTurns at 6, the link stands at turn 2 and falls
        // at turn 6.
        if (connected && dropsAfterTurns > 0 && turns >= dropsAfterTurns)
            connected = false;
    }
    std::uint32_t Time() override { return now; }
    NetworkSession& Session() override { return hello; }
    HelloAnswering hello{[this] { mission.session.serverVersion = 1.0f; }};
    bool RequestFiles() override
    {
        ++fileRequests;
        // Whether an earlier host's downloads still existed when the files were asked for, so a
        // test can show they were removed before the request, not after.
        oldFilesAtRequest = fs::exists("MultiTXT/GameData/Items/stale.idf") || fs::exists("MultiTXT/GameData/AI/old.sns");
        for (const auto& [path, text] : files)
            WriteTextMakingFolders(fs::path("MultiTXT") / path, text);
        // The download ends within this call, so the join never waits for files.
        mission.session.downloadFinished = true;
        return true;
    }

    MissionState& mission;
    bool connectFails = false;
    int acceptAfterTurns = 2; // -1: never
    int cancelAtTurn = 0;
    bool sendsSettings = true;
    int dropsAfterTurns = 0;
    std::vector<std::pair<std::string, std::string>> files;
    bool connected = false;
    int turnsToConnect = -1;
    int turns = 0;
    std::uint32_t now = 1000;
    int fileRequests = 0;
    bool oldFilesAtRequest = false;
};

// Each test runs in a new temporary folder, so the relative GameData and MultiTXT paths touch
// nothing outside it.
class JoinStepsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        previous = fs::current_path();
        std::string pattern = (fs::temp_directory_path() / "bexal-join-XXXXXX").string();
        // mkdtemp replaces the trailing XXXXXX in place, which is why the pattern is a writable
        // string.
        folder = mkdtemp(pattern.data());
        fs::current_path(folder);
        mission = MissionState::Instance();
        mission->SetNetwork(&host);
        mission->links.hooks.returnToMainMenu = [this] { ++mainMenus; };
        mission->SetServerAddress("127.0.0.1");
        mission->session.clientRequested = true;
        // A local rifle makes the host's rifle a known item, so only other item names can be
        // missing.
        WriteTextMakingFolders("GameData/Items/rifle.idf", "local rifle");
        // What an earlier host left behind.
        WriteTextMakingFolders("MultiTXT/GameData/Items/stale.idf", "another host's item");
        WriteTextMakingFolders("MultiTXT/GameData/AI/old.sns", "another host's sensor");
    }
    void TearDown() override
    {
        // The network is detached before the singletons go, and the test leaves the temporary
        // folder before removing it.
        mission->SetNetwork(nullptr);
        DestroySingletons();
        fs::current_path(previous);
        fs::remove_all(folder);
    }

    bool Shown(const std::string& text) const
    {
        for (const Application::Notice& notice : Application::Instance()->GetNotices())
            if (notice.text.find(text) != std::string::npos)
                return true;
        return false;
    }

    // A failed join must show and log its text, drop the link, fall back to single player, clear
    // both the request and the cancel flag, and return to the main menu exactly once.
    void ExpectJoinEnded(const std::string& text)
    {
        EXPECT_TRUE(Shown(text)) << log.All();
        EXPECT_GE(log.Count(text), 1) << log.All();
        EXPECT_FALSE(host.connected);
        EXPECT_EQ(mission->session.Role(), NetworkRole::SinglePlayer);
        EXPECT_FALSE(mission->session.clientRequested);
        EXPECT_FALSE(mission->session.cancelFlag);
        EXPECT_EQ(mainMenus, 1);
    }

    fs::path previous;
    fs::path folder;
    multiplayertest::LogLines log;
    MissionState* mission = nullptr;
    HostStandIn host{*MissionState::Instance()};
    int mainMenus = 0;
};

// A connection that never stands, or that the player gives up on, ends the join and leaves for
// the main menu with the request gone.
TEST_F(JoinStepsTest, AConnectionThatDoesNotStandEndsTheJoinInTheMainMenu)
{
    struct Case {
        const char* what;
        bool connectFails;
        int acceptAfterTurns, cancelAtTurn;
        const char* shown;
        const char* logged;
    };
    // The notice and the log line are worded differently ("busy, unresponsive" against "busy or
    // unresponsive"), so each is checked against its own text.
    const char* busy = "Server busy, unresponsive, or ignoring connection attempts (possibly different version).";
    const char* busyLogged = "Server busy or unresponsive, or ignoring connection attempts (possibly different version).";
    const char* cancelled = "Connection attempt cancelled by user.";
    for (const Case& c : {Case{"no answer", false, -1, 0, busy, busyLogged},
                          Case{"no connection begun", true, -1, 0, busy, busyLogged},
                          Case{"escape while waiting", false, -1, 5, cancelled, cancelled}}) {
        SCOPED_TRACE(c.what);
        // Notices from earlier cases stay on screen, so the test compares exact matches before and
        // after each join rather than searching for the text.
        const auto shown = [&] {
            int count = 0;
            for (const Application::Notice& notice : Application::Instance()->GetNotices())
                count += notice.text == c.shown;
            return count;
        };
        const int shownBefore = shown();
        log.lines.clear();
        mainMenus = 0;
        mission->session.clientRequested = true;
        host.turns = 0;
        host.connectFails = c.connectFails;
        host.acceptAfterTurns = c.acceptAfterTurns;
        host.cancelAtTurn = c.cancelAtTurn;
        mission->joining.ConnectToServer();
        EXPECT_EQ(shown(), shownBefore + 1) << log.All();
        EXPECT_EQ(log.Count(c.logged), 1) << log.All();
        EXPECT_FALSE(host.connected);
        EXPECT_FALSE(mission->session.clientRequested);
        EXPECT_FALSE(mission->session.cancelFlag);
        EXPECT_EQ(mission->session.Role(), NetworkRole::SinglePlayer);
        EXPECT_EQ(mainMenus, 1);
        // None of these joins gets as far as asking for files.
        EXPECT_EQ(host.fileRequests, 0);
    }
}

TEST_F(JoinStepsTest, AHostThatNeverSendsItsSettingsEndsTheJoinAsTimedOut)
{
    host.sendsSettings = false;
    mission->joining.ConnectToServer();
    ExpectJoinEnded("Timed out while downloading server settings.");
    EXPECT_EQ(log.Count("Possible causes:"), 1) << log.All();
    // The log's explanation, whole.
    const std::string explanation =
        "Timed out while downloading server settings.\n"
        "Possible causes:\n"
        "1. You were disconnected from this server (kicked, banned, server full, or connection closed).\n"
        "2. A firewall on the host or on your system is blocking the transmission of data\n"
        "3. The server was too slow to respond.";
    // The explanation is a single log line holding newlines, and it must appear exactly once as
    // that whole line.
    EXPECT_EQ(std::count(log.lines.begin(), log.lines.end(), explanation), 1) << log.All();
    EXPECT_EQ(host.fileRequests, 0);
    // Bounded by the host's clock, not by the loop's turns.
    EXPECT_GE(host.now - 1000, MissionSession::SettingsWaitMs);
    EXPECT_LT(host.now - 1000, MissionSession::SettingsWaitMs + 2000);
}

TEST_F(JoinStepsTest, ALinkThatDropsBeforeTheSettingsEndsTheJoinAtOnce)
{
    host.sendsSettings = false;
    host.dropsAfterTurns = 6;
    mission->joining.ConnectToServer();
    ExpectJoinEnded("Timed out while downloading server settings.");
    // The link stands at turn 2 and falls at turn 6, and the join must end within 10 turns instead
    // of waiting out the settings time.
    EXPECT_LT(host.turns, 10);
}

TEST_F(JoinStepsTest, TheOldDownloadsGoBeforeTheHostsFilesCome)
{
    host.files = {{"GameData/Items/rifle.idf", "the host's rifle"}, {"GameData/AI/playerAI.sns", "sensor"}};
    mission->joining.ConnectToServer();
    EXPECT_EQ(host.fileRequests, 1);
    // Both stale files were gone when the files were requested, so the clearing came first.
    EXPECT_FALSE(host.oldFilesAtRequest);
    EXPECT_FALSE(fs::exists("MultiTXT/GameData/Items/stale.idf"));
    EXPECT_FALSE(fs::exists("MultiTXT/GameData/AI/old.sns"));
    EXPECT_TRUE(fs::exists("MultiTXT/GameData/Items/rifle.idf"));
    // Only the downloads: the machine's own data stays.
    EXPECT_TRUE(fs::exists("GameData/Items/rifle.idf"));
    EXPECT_TRUE(host.connected);
    EXPECT_EQ(mission->session.Role(), NetworkRole::Client);
    EXPECT_EQ(mainMenus, 0);
    EXPECT_FALSE(Shown("Fatal error")) << log.All();
    EXPECT_FALSE(Shown("Timed out")) << log.All();
}

TEST_F(JoinStepsTest, AnItemOfTheHostsThatThisMachineLacksEndsTheJoin)
{
    host.files = {{"GameData/Items/rifle.idf", "the host's rifle"}, {"GameData/Items/railgun.idf", "unknown here"}};
    mission->joining.ConnectToServer();
    ExpectJoinEnded("Missing weapon definition railgun.idf.");
    // The host's rifle matches the local one, so only railgun is reported.
    EXPECT_EQ(log.Count("Missing weapon definition rifle.idf."), 0) << log.All();
}

TEST_F(JoinStepsTest, EveryItemThisMachineLacksIsShownAndLoggedOnce)
{
    host.files = {{"GameData/Items/railgun.idf", "unknown here"},
                  {"GameData/Items/rifle.idf", "the host's rifle"},
                  {"GameData/Items/plasma.idf", "unknown here too"}};
    mission->joining.ConnectToServer();
    EXPECT_EQ(mainMenus, 1);
    for (const char* text : {"Missing weapon definition railgun.idf.", "Missing weapon definition plasma.idf."}) {
        int shown = 0;
        for (const Application::Notice& notice : Application::Instance()->GetNotices())
            if (notice.text == text) {
                ++shown;
                // Each of these notices carries a time of 12000.
                EXPECT_EQ(notice.time, 12000) << text;
            }
        EXPECT_EQ(shown, 1) << text;
        EXPECT_EQ(log.Count(text), 1) << text << "\n" << log.All();
    }
}

TEST(ReceivedItemsTest, OnlyTheHostsItemDefinitionsWithoutALocalOneAreMissing)
{
    const fs::path previous = fs::current_path();
    std::string pattern = (fs::temp_directory_path() / "bexal-items-XXXXXX").string();
    const fs::path folder = mkdtemp(pattern.data());
    fs::current_path(folder);
    for (const char* name : {"a.idf", "b.idf", "c.idf", "notes.txt"})
        WriteTextMakingFolders(fs::path("Received/GameData/Items") / name, "x");
    fs::create_directories("Received/GameData/Items/folder.idf");
    std::vector<std::string> asked;
    // The callback is asked about each path relative to the given root and answers whether this
    // machine has that file; only b.idf is present here.
    const std::vector<std::string> missing = MissingItemDefinitions("Received", [&asked](const std::string& path) {
        asked.push_back(path);
        return path == "GameData/Items/b.idf";
    });
    EXPECT_EQ(missing, (std::vector<std::string>{"a.idf", "c.idf"}));
    // The test expects both the questions and the missing names in name order, and no question
    // about notes.txt or the folder.
    EXPECT_EQ(asked, (std::vector<std::string>{"GameData/Items/a.idf", "GameData/Items/b.idf", "GameData/Items/c.idf"}));
    // A root that does not exist gives no missing items.
    EXPECT_TRUE(MissingItemDefinitions("Nothing", [](const std::string&) { return false; }).empty());
    fs::current_path(previous);
    fs::remove_all(folder);
}

} // namespace
