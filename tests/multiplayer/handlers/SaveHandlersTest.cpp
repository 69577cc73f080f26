// The saved games that travel between host and clients. On the small stand-ins of the mission:
// the records a client takes (the automatic save, the running game and the answers that wait
// behind it) and what the client does with a running game that came. On the demo mission of the
// real program started in this process: the quick-save information and its file, the running game
// saved into memory and loaded back and the hostile ones refused, the host's companion file and
// kick before a save, and the client's waits on an injected networking clock.
#include "app/program/ScreenTable.h"
#include "tests/multiplayer/handlers/DemoMissionProgram.h"
#include "tests/multiplayer/handlers/FakeSessionTest.h"
#include "tests/app/ProgramRun.h"
#include "tests/mission/InjectedFrameClock.h"

#include "app/framework/Application.h"
#include "app/program/Program.h"
#include "characters/player/Player.h"
#include "engine/camera/Camera.h"
#include "menus/front/MainMenu.h"
#include "mission/MissionState.h"
#include "mission/rules/Squad.h"
#include "mission/save/NetworkSaves.h"
#include "mission/save/SaveGameLayout.h"
#include "multiplayer/GameNetwork.h"
#include "multiplayer/NetworkClient.h"
#include "multiplayer/handlers/HandlerSupport.h"
#include "multiplayer/handlers/MapHandlers.h"
#include "multiplayer/handlers/SaveHandlers.h"
#include "protocol/SessionRecords.h"
#include "tests/mission/QuietNetwork.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using protocol::Outcome;

// A network that never brings what a client waits for, on a clock that runs 500 ms a turn; it can
// be told to bring the automatic save after some turns, and records what the host side asks of it.
class ScriptedNetwork : public QuietNetwork {
public:
    void StopServer() override { serverActive = false; }
    bool IsServerActive() override { return serverActive; }
    void Disconnect() override { connected = false; }
    bool IsClientConnected() override { return connected; }
    void ReceivePackets() override
    {
        ++turns;
        now += 500;
        if (autoSaveAfterTurns > 0 && turns >= autoSaveAfterTurns)
            MissionState::Instance()->session.downloadFinished = true;
        if (dropAfterTurns > 0 && turns >= dropAfterTurns)
            connected = false;
        if (cancelAfterTurns > 0 && turns >= cancelAfterTurns)
            MissionState::Instance()->CancelWait();
    }
    std::uint32_t Time() override { return now; }
    NetworkSession& Session() override { return counter; }
    bool IsPlayerConnected(int slot) override { return slot != goneSlot; }
    void KickSlot(int slot) override { kicked.push_back(slot); }
    std::vector<std::uint8_t> ServerSettingsRecord() override { return std::vector<std::uint8_t>(2064, 0x5A); }
    std::uint16_t AllowedPlayers() override { return 8; }

    bool serverActive = false;
    bool connected = true;
    std::uint32_t now = 0xFFFFF000u; // the clock wraps during the wait
    int turns = 0;
    int autoSaveAfterTurns = 0;
    int dropAfterTurns = 0;   // the connection is lost then
    int cancelAfterTurns = 0; // the player presses Escape then
    int requests = 0; // the requests for the running game or the automatic save sent to the host
    int goneSlot = -1;
    struct RequestCounter : SentRecords {
        explicit RequestCounter(int& requests) : requests(requests) {}
        void SendEncoded(const protocol::EncodedRecord& record, protocol::Direction direction) override
        {
            if (direction.way == protocol::Direction::ToServer &&
                (record.id == protocol::GameStateRequest || record.id == protocol::AutoSave))
                ++requests;
        }
        int& requests;
    } counter{requests};
    std::vector<int> kicked;
};

// The client's save records on the stand-ins of the mission, in a working folder of its own for
// the files they write.
class SaveHandlersTest : public FakeSessionTest {
protected:
    SaveHandlersTest() { handlers::RegisterClientSaves(loops.client, networkClient, downloads, mission, changes); }

    WorkingFolder folder;
    NetworkClient networkClient;
    handlers::SaveDownloads downloads;
    handlers::MapChanges changes;
    MissionSession& session = fake.match.session;
};

// The same on the demo mission of the real program.
class SaveOnDemoMissionTest : public DemoMissionProgram {
protected:
    void SetUpOnMission() override
    {
        handlers::RegisterClientSaves(loops.client, Program().network->Client(), downloads, mission->SessionParts(), changes);
    }

    // The demo level as a single player starts it, after a case left it.
    void Reenter()
    {
        mission->session.SetRole(NetworkRole::SinglePlayer);
        ASSERT_TRUE(mission->match.EnterMap("Maps/Demo/Demo.mis")) << programrun::ReadFile("q3D.log");
        Application::Instance()->SetState(mission);
        Turn(2);
        ASSERT_NE(mission->roster.localSquad, nullptr);
    }

    handlertest::RecordLoops loops{[this](NetworkRole role) { mission->session.SetRole(role); }, protocol::NoPlayer,
                                   [] { return 0u; }};
    handlers::SaveDownloads downloads;
    handlers::MapChanges changes;
};

std::vector<std::uint8_t> AutoSaveBytes(std::uint32_t size, std::vector<std::uint8_t> file)
{
    std::vector<std::uint8_t> bytes{protocol::AutoSave, std::uint8_t(size), std::uint8_t(size >> 8),
                                    std::uint8_t(size >> 16), std::uint8_t(size >> 24)};
    bytes.insert(bytes.end(), file.begin(), file.end());
    return bytes;
}

// Where a 4-byte pattern first lies in the bytes; npos for nowhere.
std::size_t Find(const std::vector<std::uint8_t>& bytes, const void* pattern, std::size_t length)
{
    const auto* p = static_cast<const std::uint8_t*>(pattern);
    for (std::size_t at = 0; at + length <= bytes.size(); ++at)
        if (std::memcmp(bytes.data() + at, p, length) == 0)
            return at;
    return std::string::npos;
}

} // namespace

// The automatic save is written only when the record holds exactly its size (never negative) and
// that many bytes; the download counts as over either way.
TEST_F(SaveHandlersTest, TheAutoSaveIsWrittenOnlyWhenItsSizeMatches)
{
    struct Case {
        const char* what;
        std::vector<std::uint8_t> record;
        bool written;
    };
    const std::vector<std::uint8_t> file{16, 1, 2, 3, 4, 5};
    const Case cases[] = {
        {"exact", AutoSaveBytes(6, file), true},
        {"empty file", AutoSaveBytes(0, {}), true},
        {"size short of the bytes", AutoSaveBytes(5, file), false},
        {"size beyond the bytes", AutoSaveBytes(7, file), false},
        {"negative size", AutoSaveBytes(0xFFFFFFFFu, file), false},
        {"negative size that wraps to the length", AutoSaveBytes(std::uint32_t(-int(file.size()) - 5), file), false},
        {"identifier alone", {protocol::AutoSave}, false},
    };
    for (const Case& c : cases) {
        std::remove(NetworkSaves::AutoSavePath);
        session.downloadFinished = false;
        EXPECT_EQ(loops.ToClient(c.record), c.written ? Outcome::Handled : Outcome::Refused) << c.what;
        EXPECT_TRUE(session.downloadFinished) << c.what;
        EXPECT_EQ(fs::exists(NetworkSaves::AutoSavePath), c.written) << c.what;
        if (c.written) {
            EXPECT_EQ(programrun::ReadFile(NetworkSaves::AutoSavePath).size(), c.record.size() - 5) << c.what;
        }
    }
    // A hosting machine keeps its own automatic save.
    std::remove(NetworkSaves::AutoSavePath);
    session.downloadFinished = false;
    EXPECT_EQ(loops.ToClient(AutoSaveBytes(6, file), NetworkRole::Host), Outcome::Handled);
    EXPECT_FALSE(fs::exists(NetworkSaves::AutoSavePath));
    EXPECT_FALSE(session.downloadFinished);
}

// A client that asked twice for the running game gets two answers. The second comes while the
// first is loaded, which waits for the automatic save: the second waits beside it (a bounded
// few), the save that follows it still comes through, and once the first is loaded the second has
// its turn and is set aside as the game already running.
TEST_F(SaveHandlersTest, ASecondRunningGameWhileOneLoadsHoldsNothingUp)
{
    const std::vector<std::uint8_t> save{16, 0, 0};
    downloads.applying = true; // the first answer is being loaded
    EXPECT_EQ(loops.ToClient(handlers::QuickSaveDownloadBytes(save, "multiQuickSave.sav", 7, 1, 3)), Outcome::Handled);
    EXPECT_FALSE(downloads.gamePending);
    ASSERT_EQ(downloads.waiting.size(), 1u);
    EXPECT_EQ(downloads.waiting[0].quickSaveId, 7);
    EXPECT_EQ(downloads.waiting[0].slot, 3);

    session.downloadFinished = false;
    loops.ToClient(AutoSaveBytes(3, save));
    EXPECT_TRUE(session.downloadFinished) << "the automatic save behind the second answer";

    // A host that floods answers fills no more than a few places.
    for (std::size_t i = downloads.waiting.size(); i < handlers::SaveDownloads::MostWaitingGames; ++i)
        EXPECT_EQ(loops.ToClient(handlers::QuickSaveDownloadBytes(save, "x", 8, 1, 3)), Outcome::Handled);
    EXPECT_EQ(loops.ToClient(handlers::QuickSaveDownloadBytes(save, "x", 9, 1, 3)), Outcome::Refused);
    EXPECT_EQ(downloads.waiting.size(), handlers::SaveDownloads::MostWaitingGames);

    // The first is loaded: each waiting answer has its turn, one a frame, and is set aside by the
    // mission as the game already running; nothing else comes of it.
    downloads.applying = false;
    fake.saves.loadAnswer = false;
    session.SetRole(NetworkRole::Client);
    for (std::size_t left = handlers::SaveDownloads::MostWaitingGames; left > 0; --left) {
        handlers::ApplyPendingSaves(downloads, mission, shell);
        EXPECT_EQ(downloads.waiting.size(), left - 1);
        EXPECT_FALSE(downloads.applying);
        EXPECT_EQ(fake.saves.loaded.size(), handlers::SaveDownloads::MostWaitingGames - (left - 1)) << "one a frame";
    }
    for (const auto& game : fake.saves.loaded)
        EXPECT_EQ(game, save);
    EXPECT_EQ(fake.saves.autoSaveWaits, 0);
    EXPECT_TRUE(fake.saves.left.empty());
    EXPECT_EQ(fake.match.levelsUnloaded, 0);
    EXPECT_EQ(fake.saves.state.quickSaveId, 0) << "a refused game names no quick save";
}

// A running game that came is loaded once the loop has ended: it takes the quick-save identifier
// its download named, waits for the automatic save, and the player watches from above the start
// until his squad comes; a game the mission refuses goes no further, and a wait given up leaves
// the network game with its reason. The host's word of a new game or a restart is carried out too.
TEST_F(SaveHandlersTest, ARunningGameThatCameIsLoadedAndWaitsForTheAutoSave)
{
    Camera camera(nullptr);
    fake.level.camera = &camera;
    fake.level.hasStart = true;
    fake.level.start = Vector3(10.0f, 2.0f, -4.0f);
    session.SetRole(NetworkRole::Client);
    const std::vector<std::uint8_t> save{16, 1, 2};
    const struct Case {
        const char* what;
        bool loads, autoSaveComes;
        int waits;
        std::vector<std::string> left;
        bool placed;
    } cases[] = {
        {"loaded and the automatic save came", true, true, 1, {}, true},
        {"refused by the mission", false, true, 0, {}, false},
        {"the automatic save never came", true, false, 1, {"Error: Quicksave download cancelled by user."}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fake.saves = {};
        fake.saves.loadAnswer = c.loads;
        fake.saves.autoSaveAnswer = c.autoSaveComes;
        camera.position = Vector3();
        downloads = {};
        ASSERT_EQ(loops.ToClient(handlers::QuickSaveDownloadBytes(save, "multiQuickSave.sav", 0x500000006LL, 9, 3)),
                  Outcome::Handled);
        ASSERT_TRUE(downloads.gamePending);
        handlers::ApplyPendingSaves(downloads, mission, shell);
        EXPECT_FALSE(downloads.gamePending);
        EXPECT_FALSE(downloads.applying);
        EXPECT_EQ(fake.saves.loaded, std::vector<std::vector<std::uint8_t>>{save});
        EXPECT_EQ(fake.saves.state.quickSaveId, c.loads ? 0x500000006LL : 0);
        EXPECT_EQ(fake.saves.state.quickSaveNumber, c.loads ? 9 : 0);
        EXPECT_EQ(fake.saves.autoSaveWaits, c.waits);
        EXPECT_EQ(fake.saves.left, c.left);
        // The cancelled download's text shows for ten seconds.
        EXPECT_EQ(fake.saves.leftShownMs, std::vector<std::uint32_t>(c.left.size(), 10000u));
        EXPECT_EQ((camera.position - Vector3(10.0f, 8.0f, -4.0f)).Length() < 1e-4f, c.placed);
        // Nothing is left for the next frame.
        handlers::ApplyPendingSaves(downloads, mission, shell);
        EXPECT_EQ(fake.saves.loaded.size(), 1u);
    }

    // The host loaded a new game: the level goes, the host's is begun and shown once it runs.
    Application::Instance()->ClearMessages();
    EXPECT_EQ(loops.ToClient({protocol::NewGameLoaded}), Outcome::Handled);
    EXPECT_EQ(loops.ToClient({protocol::NewGameLoaded}, NetworkRole::Host), Outcome::Handled);
    handlers::ApplyPendingSaves(downloads, mission, shell);
    EXPECT_TRUE(handlertest::Shown("The server has loaded a new game.  Initiating download."));
    EXPECT_EQ(fake.match.levelsUnloaded, 1);
    EXPECT_EQ(fake.match.levelsBegun, 1);
    EXPECT_EQ(fake.match.shown, 1);
    // The host restarts the match from its automatic save, reloaded or not.
    for (std::uint8_t flag : {std::uint8_t(1), std::uint8_t(0)})
        EXPECT_EQ(loops.ToClient(protocol::Encode(protocol::LoadAutoSaveRecord{.flag = flag}, protocol::LoadAutoSave)),
                  Outcome::Handled);
    handlers::ApplyPendingSaves(downloads, mission, shell);
    EXPECT_EQ(fake.saves.autoSavesLoaded, std::vector<bool>{false}) << "the latest word counts, once";
    handlers::ApplyPendingSaves(downloads, mission, shell);
    EXPECT_EQ(fake.saves.autoSavesLoaded.size(), 1u);
}

// The finished-loading record speaks for its sender's own slot; the host's own client for any.
TEST(OwnSlotTest, ARecordForItsSendersSlotNamesThatSlot)
{
    struct Case {
        std::uint16_t slot, actor;
        bool taken;
    };
    for (const Case& c : {Case{3, 3, true}, Case{4, 3, false}, Case{0, 3, false}, Case{5, protocol::NoPlayer, true},
                          Case{protocol::NoPlayer, 2, false}})
        EXPECT_EQ(handlers::CheckOwnSlot(c.slot, c.actor).empty(), c.taken) << c.slot << " from " << c.actor;
}

// The quick-save information and the quick-save download name one identifier file: the 64-bit
// save identifier followed by the low 16 bits of the number.
TEST_F(SaveOnDemoMissionTest, TheQuickSaveIdentifierFileHasOneName)
{
    const std::int64_t id = 0x100000002LL;
    protocol::QuickSaveInfoRecord info;
    info.saveId = id;
    info.value = 0x12345;
    info.slot = 3;
    EXPECT_EQ(loops.ToClient(protocol::Encode(info, protocol::QuickSaveInfo)).outcome, Outcome::Handled);
    const std::string path = NetworkSaves::IdentifierFilePath(id, 0x2345);
    EXPECT_EQ(path, "Saves/42949672989029.mps");
    ASSERT_TRUE(fs::exists(path)) << [] {
        std::string names;
        for (const auto& entry : fs::directory_iterator("Saves"))
            names += entry.path().string() + " ";
        return names;
    }();
    const std::string content = programrun::ReadFile(path);
    ASSERT_EQ(content.size(), 4u);
    EXPECT_EQ(std::uint8_t(content[0]), 3);
    EXPECT_EQ(std::uint8_t(content[1]), 0);
    EXPECT_EQ(std::uint8_t(content[2]), 0) << "the player controls the squad's first member";
    EXPECT_EQ(std::uint8_t(content[3]), mission->roster.localTeam);

    // The download of the running game names the same file.
    const std::vector<std::uint8_t> save{16, 0, 0};
    const std::vector<std::uint8_t> download = handlers::QuickSaveDownloadBytes(save, "multiQuickSave.sav", id, 0x2345, 3);
    ASSERT_EQ(download.size(), 283u + save.size());
    // Bytes 1 to 4 are written as zero, never left as they lay in memory.
    EXPECT_EQ(std::vector<std::uint8_t>(download.begin() + 1, download.begin() + 5), std::vector<std::uint8_t>(4, 0));
    EXPECT_EQ(loops.ToClient(download).outcome, Outcome::Handled);
    ASSERT_TRUE(downloads.gamePending);
    EXPECT_EQ(NetworkSaves::IdentifierFilePath(downloads.quickSaveId, downloads.quickSaveNumber), path);
    EXPECT_EQ(downloads.game, save);
    EXPECT_EQ(downloads.slot, 3);

    // A second one while the first waits is not taken over it but waits behind it; one whose
    // length field disagrees with its bytes is refused.
    EXPECT_EQ(loops.ToClient(handlers::QuickSaveDownloadBytes({16}, "x", 1, 1, 3)).outcome, Outcome::Handled);
    EXPECT_EQ(downloads.game, save);
    ASSERT_EQ(downloads.waiting.size(), 1u);
    EXPECT_EQ(downloads.waiting[0].game, std::vector<std::uint8_t>{16});
    downloads = {};
    std::vector<std::uint8_t> lying = handlers::QuickSaveDownloadBytes(save, "x", 1, 1, 3);
    lying[261] = 9;
    EXPECT_EQ(loops.ToClient(lying).outcome, Outcome::Refused);
    EXPECT_FALSE(downloads.gamePending);
}

// The running game saved into memory and loaded back: every squad member as healthy as when it
// was saved and where it was, lifted clear of the ground, under the same identifiers, and the
// players' squads keep their owners, their teams and their lives on the scoreboard.
TEST_F(SaveOnDemoMissionTest, TheRunningGameTravelsThroughMemory)
{
    Squad* squad = mission->roster.localSquad;
    squad->playerSlot = 2;
    squad->team = squad->setup.team = 2;
    for (int i = 0; i < squad->GetMemberCount(); ++i)
        squad->GetMember(i)->squadNumber = 2;
    struct Seen {
        int id;
        Vector3 position;
        int health;
    };
    std::vector<Seen> before;
    for (int i = 0; i < squad->GetMemberCount(); ++i)
        before.push_back({squad->GetMember(i)->GetID(), squad->GetMember(i)->position, squad->GetMember(i)->health});
    mission->session.SetRole(NetworkRole::Client);
    std::vector<std::uint8_t> save = mission->SaveToMemory(SaveGameLayout::MissionKind);

    // The game moves on, then the saved one comes back.
    Player* leader = squad->GetLeader();
    leader->PlaceAt(leader->position.x + 5.0f, leader->position.y, leader->position.z + 5.0f);
    leader->health = 17;
    std::memset(mission->roster.teams, 0, sizeof mission->roster.teams);
    ASSERT_TRUE(mission->networkSaves.LoadRunningGame(save)) << programrun::ReadFile("q3D.log");
    EXPECT_TRUE(mission->networkSaves.state.runningGameLoaded);
    ASSERT_EQ(mission->roster.squads.size(), 1u);
    Squad* loaded = mission->roster.squads[0].get();
    EXPECT_EQ(loaded->playerSlot, 2);
    EXPECT_EQ(mission->roster.teams[2], 2);
    EXPECT_NE(mission->squads.GetSquadLives(2), -1);
    EXPECT_EQ(mission->squads.GetSquadLives(0), -1);
    ASSERT_EQ(std::size_t(loaded->GetMemberCount()), before.size());
    for (std::size_t i = 0; i < before.size(); ++i) {
        Player* member = loaded->GetMember(int(i));
        EXPECT_EQ(member->GetID(), before[i].id) << i;
        EXPECT_EQ(member->health, before[i].health) << i;
        // Lifted 3.0 above its place, to fall onto it.
        EXPECT_NEAR((member->position - (before[i].position + Vector3(0.0f, 3.0f, 0.0f))).Length(), 0.0f, 0.01f) << i;
    }
    // In a network game the loaded squads are other players': none is under this player's control.
    EXPECT_EQ(mission->roster.localSquad, nullptr);
}

// A client that asked again for the running game, its host slow to begin the map, may get two
// answers: the second is not loaded over the game the first brought. A new level is asked for
// afresh.
TEST_F(SaveOnDemoMissionTest, ASecondAnswerWithTheRunningGameIsNotLoadedOverIt)
{
    mission->session.SetRole(NetworkRole::Client);
    std::vector<std::uint8_t> save = mission->SaveToMemory(SaveGameLayout::MissionKind);
    std::vector<std::uint8_t> again = save;
    ASSERT_TRUE(mission->networkSaves.LoadRunningGame(save)) << programrun::ReadFile("q3D.log");
    ASSERT_FALSE(mission->roster.squads.empty());
    Player* leader = mission->roster.squads[0]->GetLeader();
    ASSERT_NE(leader, nullptr);
    leader->health = 17;

    EXPECT_FALSE(mission->networkSaves.LoadRunningGame(again));
    EXPECT_EQ(mission->roster.squads[0]->GetLeader(), leader);
    EXPECT_EQ(leader->health, 17);
    EXPECT_TRUE(mission->session.IsNetworkGame());
    EXPECT_NE(programrun::ReadFile("q3D.log").find("A second answer with the running game"), std::string::npos);

    mission->UnloadLevel();
    EXPECT_FALSE(mission->networkSaves.state.runningGameLoaded);
    mission->session.SetRole(NetworkRole::SinglePlayer);
}

// A hostile saved game sent to a client is refused where it is read: the client leaves the game
// cleanly for the main menu with the reason logged, and plays again afterwards.
TEST_F(SaveOnDemoMissionTest, AHostileRunningGameIsRefusedAndTheClientLeaves)
{
    Player* leader = mission->roster.localSquad->GetLeader();
    const float markX = 12.3456f;
    leader->position.x = markX;
    mission->hud.groundMarkerPosition = Vector3(1234.5f, 77.25f, -999.125f);
    mission->session.SetRole(NetworkRole::Client);
    const std::vector<std::uint8_t> good = mission->SaveToMemory(SaveGameLayout::MissionKind);
    const float marker[3] = {1234.5f, 77.25f, -999.125f};
    const std::size_t markerAt = Find(good, marker, sizeof marker);
    ASSERT_NE(markerAt, std::string::npos);
    const std::size_t squadCountAt = markerAt + 12 + 1;
    const std::size_t leaderAt = Find(good, &markX, sizeof markX);
    ASSERT_NE(leaderAt, std::string::npos);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    const std::int32_t huge = 0x7FFFFFFF;
    struct Case {
        const char* what;
        std::function<void(std::vector<std::uint8_t>&)> corrupt;
    };
    const Case cases[] = {
        {"cut short in its header", [](auto& bytes) { bytes.resize(40); }},
        {"cut short among the squads", [&](auto& bytes) { bytes.resize(squadCountAt + 200); }},
        {"cut short at its end", [](auto& bytes) { bytes.pop_back(); }},
        {"one byte too many", [](auto& bytes) { bytes.push_back(0); }},
        {"wrong version", [](auto& bytes) { bytes[0] = 15; }},
        {"huge squad count", [&](auto& bytes) { std::memcpy(&bytes[squadCountAt], &huge, 4); }},
        {"non-finite ground marker", [&](auto& bytes) { std::memcpy(&bytes[markerAt], &nan, 4); }},
        {"infinite soldier position", [&](auto& bytes) { std::memcpy(&bytes[leaderAt], &infinity, 4); }},
        {"empty", [](auto& bytes) { bytes.clear(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint8_t> bytes = good;
        c.corrupt(bytes);
        mission->session.SetRole(NetworkRole::Client);
        downloads.gamePending = true;
        downloads.game = bytes;
        handlers::ApplyPendingSaves(downloads, mission->SessionParts(), Program().network->Shell());
        EXPECT_FALSE(downloads.applying);
        EXPECT_FALSE(mission->session.IsNetworkGame());
        EXPECT_FALSE(mission->IsLevelPresent());
        EXPECT_EQ(Application::Instance()->GetState(), Screens().Get<MainMenu>());
        EXPECT_NE(programrun::ReadFile("q3D.log").find("The running game from the server was refused"), std::string::npos);
        Turn(2);
        Reenter();
        leader = mission->roster.localSquad->GetLeader();
    }
}

// The client's waits end when the networking clock says so, also across its wrap; what comes in
// time ends them at once.
TEST_F(SaveOnDemoMissionTest, TheClientsWaitsTimeOut)
{
    ScriptedNetwork network;
    mission->SetNetwork(&network);
    mission->session.SetRole(NetworkRole::Client);
    EXPECT_FALSE(mission->networkSaves.WaitForAutoSave());
    EXPECT_EQ(network.requests, 1);
    EXPECT_EQ(network.turns, int(NetworkSaves::AutoSaveWaitMs / 500));
    EXPECT_NE(programrun::ReadFile("q3D.log").find("Fatal error: Failed to get autosave."), std::string::npos);

    network.turns = 0;
    network.autoSaveAfterTurns = 3;
    EXPECT_TRUE(mission->networkSaves.WaitForAutoSave());
    EXPECT_EQ(network.turns, 3);

}

// The running game waits for a host that has not begun the map, however long (here ten minutes of
// the networking clock, asking every two seconds), until the connection is lost or the player
// gives up; either ends the session with the text the player is shown.
TEST_F(SaveOnDemoMissionTest, TheWaitForTheRunningGameLastsAsLongAsTheConnection)
{
    struct Case {
        const char* what;
        int dropAfterTurns;
        int cancelAfterTurns;
    };
    for (const Case& c : {Case{"connection lost", 1200, 0}, Case{"given up", 0, 1200}}) {
        SCOPED_TRACE(c.what);
        ScriptedNetwork network;
        network.dropAfterTurns = c.dropAfterTurns;
        network.cancelAfterTurns = c.cancelAfterTurns;
        mission->SetNetwork(&network);
        mission->session.SetRole(NetworkRole::Client);
        EXPECT_FALSE(mission->networkSaves.RequestRunningGame());
        EXPECT_EQ(network.turns, 1200);
        const int askedEvery = int(NetworkSaves::RunningGameAskAgainMs / 500);
        EXPECT_EQ(network.requests, 1 + (1200 - 1) / askedEvery);
        EXPECT_FALSE(mission->session.IsNetworkGame());
        EXPECT_FALSE(mission->session.cancelFlag);
        EXPECT_NE(programrun::ReadFile("q3D.log").find("Timed out while downloading file, cancelling client connection"),
                  std::string::npos);
        mission->SetNetwork(Program().network.get());
        Reenter();
    }
}

// The host cycles to the same map: the client's map change only leaves the restart to its next
// frame, which fetches the host's automatic save and restarts the match from it; a save that never
// comes ends the session with the timeout's text.
TEST_F(SaveOnDemoMissionTest, ASameMapChangeFetchesTheAutoSaveFromTheNextFrame)
{
    struct Case {
        int autoSaveAfterTurns; // 0: it never comes
        bool restarts;
    };
    for (const Case& c : {Case{3, true}, Case{0, false}}) {
        SCOPED_TRACE(c.autoSaveAfterTurns);
        mission->networkSaves.WriteMultiplayerAutoSave();
        ScriptedNetwork network;
        network.autoSaveAfterTurns = c.autoSaveAfterTurns;
        mission->SetNetwork(&network);
        mission->session.SetRole(NetworkRole::Client);
        mission->match.SetGameClock(50.0f);
        // The host's cycle names the bare map (a mission goes through its debriefing instead).
        const std::string map = "Maps/Demo/area.mpb";
        std::snprintf(mission->session.missionFile, sizeof mission->session.missionFile, "%s", map.c_str());

        mission->match.SetMissionCounter(3);
        mission->match.ClientChangeMap(map.c_str());
        EXPECT_EQ(mission->match.MissionCounter(), 0) << "the same map's rounds count again from none";
        EXPECT_EQ(network.requests, 0) << "no wait inside the map change";
        EXPECT_EQ(network.turns, 0);
        EXPECT_EQ(mission->match.GameClock(), 50.0f);
        Turn();
        EXPECT_EQ(network.requests, 1);
        EXPECT_FALSE(mission->networkSaves.state.autoSaveRestartPending);
        const std::string log = programrun::ReadFile("q3D.log");
        if (c.restarts) {
            EXPECT_TRUE(mission->IsLevelRunning()) << log;
            EXPECT_TRUE(mission->session.IsNetworkGame());
            EXPECT_LT(mission->match.GameClock(), 1.0f) << "the match restarted this frame";
            EXPECT_EQ(log.find("multiAutoSave.sav not found"), std::string::npos) << log;
        } else {
            EXPECT_FALSE(mission->session.IsNetworkGame());
            EXPECT_FALSE(mission->IsLevelPresent());
            EXPECT_NE(log.find("Fatal error: Failed to get autosave."), std::string::npos) << log;
            EXPECT_NE(log.find("Timed out while downloading file, cancelling client connection"), std::string::npos)
                << log;
        }
        // Nothing is left pending for a later frame.
        network.requests = 0;
        Turn();
        EXPECT_EQ(network.requests, 0);
        mission->SetNetwork(Program().network.get());
        Reenter();
    }
}

// A host's save has its settings beside it, and a player who has gone is kicked before it.
TEST_F(SaveOnDemoMissionTest, AHostsSaveHasItsCompanionAndKicksThePlayersWhoLeft)
{
    ScriptedNetwork network;
    network.serverActive = true;
    network.goneSlot = 5;
    mission->SetNetwork(&network);
    mission->session.SetRole(NetworkRole::Host);
    Squad* squad = mission->roster.localSquad;
    squad->playerSlot = 5;
    for (int i = 0; i < squad->GetMemberCount(); ++i)
        squad->GetMember(i)->squadNumber = 5;
    ASSERT_TRUE(mission->Save("Saves/network.sav"));
    EXPECT_EQ(network.kicked, std::vector<int>{5});
    const std::string companion = programrun::ReadFile("Saves/network.msv");
    ASSERT_EQ(companion.size(), 1u + 2064u + 2u + 1u + 1u);
    EXPECT_EQ(std::uint8_t(companion[0]), 16);
    EXPECT_EQ(std::uint8_t(companion[1]), 0x5A);
    EXPECT_EQ(std::uint8_t(companion[2065]), 8);
    EXPECT_EQ(std::uint8_t(companion[2066]), 0);
    EXPECT_EQ(std::uint8_t(companion[2067]), 1);
    EXPECT_EQ(std::uint8_t(companion[2068]), 1);

    // A single player's save has none.
    network.kicked.clear();
    mission->session.SetRole(NetworkRole::SinglePlayer);
    ASSERT_TRUE(mission->Save("Saves/alone.sav"));
    EXPECT_FALSE(fs::exists("Saves/alone.msv"));
    EXPECT_TRUE(network.kicked.empty());
}
