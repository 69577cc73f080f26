// A game of each mode between three copies of the real program on loopback, played to its time
// limit: the host runs in this process and walks with scripted keys, two clients run as child
// processes. When the host's game has ended every copy writes what it sees of the level (the
// clients through "-viewfile" as they end, the host here), and the views must agree: the same
// player squads, soldiers and where they stand, health, scores, flags, doors, vehicles and
// destroyed objects. Every player's soldier spawns clear of the others. In capture the flag the
// host's player takes the enemy flag and holds it, or brings it home (also after the clients have
// joined while he carried it); and a client's player does the same, with the host a child process,
// and is killed carrying it.
#include "tests/app/ProgramRun.h"
#include "tests/mission/ScriptedInput.h"
#include "tests/multiplayer/program/MainLoopTurns.h"
#include "tests/multiplayer/program/ProgramCopies.h"

#include "app/framework/Application.h"
#include "app/program/Program.h"
#include "characters/objects/CarriedItem.h"
#include "characters/player/Player.h"
#include "engine/core/HitResult.h"
#include "mission/MissionState.h"
#include "mission/input/UseTarget.h"
#include "mission/modes/CaptureFlag.h"
#include "mission/modes/CaptureFlagGameMode.h"
#include "mission/rules/Squad.h"
#include "mission/views/MissionView.h"
#include "multiplayer/GameNetwork.h"
#include "platform/net/NetClock.h"
#include "platform/os/Window.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using namespace programrun;

namespace {

namespace fs = std::filesystem;

// The longest a standing player goes without a record, and the longest glide to a place received
// (farther than 20 units he is put there at once).
constexpr std::int32_t kStandingRecordMs = 750;
constexpr std::int32_t kLongestGlideMs = 900;

// What the host's player does with the enemy flag of a capture-the-flag game.
enum class FlagPlay { None, Hold, Capture };

struct ModeCase {
    const char* name;
    const char* map;
    std::vector<std::string> switches;
    FlagPlay flag = FlagPlay::None;
    // The flag is taken up before the clients join, and played (held or brought home) after.
    bool takenBeforeJoins = false;
};

// One line of a view: what must match exactly, and the place, when the line has one.
struct ViewFact {
    std::string rest;
    bool placed = false;
    float x = 0, y = 0, z = 0;
};

// The view's lines by their key: the words before "at" (or the whole line without a place).
std::map<std::string, ViewFact> ReadView(const std::string& text)
{
    std::map<std::string, ViewFact> facts;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        const std::size_t at = line.find(" at ");
        if (at == std::string::npos) {
            facts[line] = {};
            continue;
        }
        ViewFact fact;
        fact.placed = true;
        std::istringstream values(line.substr(at + 4));
        values >> fact.x >> fact.y >> fact.z;
        std::getline(values, fact.rest);
        facts[line.substr(0, at)] = fact;
    }
    return facts;
}

void ExpectSameView(const std::string& hostView, const std::string& view, const std::string& who)
{
    const auto expected = ReadView(hostView), seen = ReadView(view);
    for (const auto& [key, fact] : expected) {
        const auto found = seen.find(key);
        if (found == seen.end()) {
            ADD_FAILURE() << who << " does not see \"" << key << "\"\nhost:\n" << hostView << who << ":\n" << view;
            continue;
        }
        EXPECT_EQ(found->second.rest, fact.rest) << who << ": " << key;
        // A standing player is put where his last record says (at the end of a glide, or at once
        // when the record is within a unit or comes again), and he sends one at least every
        // 750 ms: the places agree within a stride, the ground each copy settles him on.
        if (fact.placed) {
            EXPECT_NEAR(found->second.x, fact.x, 1.5f) << who << ": " << key;
            EXPECT_NEAR(found->second.y, fact.y, 1.5f) << who << ": " << key;
            EXPECT_NEAR(found->second.z, fact.z, 1.5f) << who << ": " << key;
        }
    }
    for (const auto& [key, fact] : seen)
        EXPECT_TRUE(expected.count(key)) << who << " sees \"" << key << "\" that the host does not\nhost:\n"
                                         << hostView << who << ":\n" << view;
}

// Two soldiers of the players' squads that stand within this of each other across the ground
// stand in each other, or one on the other's head.
constexpr float kApart = 2.0f;

// The soldiers of the players' squads on this copy that stand in each other, by slot and member.
std::string OverlappingSoldiers()
{
    std::vector<std::pair<std::string, const Player*>> soldiers;
    for (const auto& squad : MissionState::Instance()->roster.squads)
        for (int i = 0; squad && squad->playerSlot >= 0 && i < squad->GetMemberCount(); ++i)
            soldiers.emplace_back(std::to_string(squad->playerSlot) + "." + std::to_string(i), squad->GetMember(i));
    std::string overlaps;
    for (std::size_t a = 0; a < soldiers.size(); ++a)
        for (std::size_t b = a + 1; b < soldiers.size(); ++b) {
            const Vector3 from = soldiers[a].second->position, to = soldiers[b].second->position;
            const float across = std::hypot(from.x - to.x, from.z - to.z);
            if (across < kApart)
                overlaps += soldiers[a].first + " and " + soldiers[b].first + " " + std::to_string(across) +
                            " apart at " + std::to_string(from.x) + " " + std::to_string(from.y) + " " +
                            std::to_string(from.z) + " / " + std::to_string(to.y) + "\n";
        }
    return overlaps;
}

class GameModeProgramTest : public testing::TestWithParam<ModeCase>, public ProgramCopies {
protected:
    void TearDown() override { EndCopyHere(); }

    // The host's player walks forward a few strides, then stands; he stops where the others see him.
    static float Walk()
    {
        SDL_Window* window = Program().window->GetSdlWindow();
        MissionState* mission = MissionState::Instance();
        const Player* walker = dynamic_cast<Player*>(mission->roster.controlledCharacter);
        if (!walker)
            return 0.0f;
        const Vector3 start = walker->position;
        scriptedinput::PushKey(window, SDL_SCANCODE_W, true);
        // A wall ahead may stop him short: the walk is bounded by frames too.
        for (int turns = 0; turns < 300 && (walker->position - start).Length() <= 4.0f; ++turns)
            TurnMainLoop();
        scriptedinput::PushKey(window, SDL_SCANCODE_W, false);
        for (int i = 0; i < 20; ++i)
            TurnMainLoop();
        return (walker->position - start).Length();
    }

    static void TapUse()
    {
        SDL_Window* window = Program().window->GetSdlWindow();
        for (bool down : {true, false}) {
            scriptedinput::PushKey(window, SDL_SCANCODE_E, down);
            TurnMainLoop();
        }
    }

    // The host's player takes up the enemy flag with the use key where it stands at home (he is
    // put beside it, and it under his crosshair), and with Capture carries it to his own flag.
    // Returns the flag's carrier as the host sees it at the end; `taken`: he took it up.
    static const Character* PlayTheEnemyFlag(FlagPlay play, bool& taken)
    {
        taken = false;
        MissionState* mission = MissionState::Instance();
        auto* walker = dynamic_cast<Player*>(mission->roster.controlledCharacter);
        const auto* mode = dynamic_cast<const CaptureFlagGameMode*>(mission->gameMode.get());
        if (!walker || !mode)
            return nullptr;
        // The host put the player's squad on a side as it made it (team 0 has no flag and no base).
        if (walker->team == 0) {
            ADD_FAILURE() << "the host's player joined on no team";
            return nullptr;
        }
        CaptureFlag* enemy = nullptr;
        const CaptureFlag* own = nullptr;
        for (const auto& flag : mode->Flags()) {
            if (flag->Team() == walker->team)
                own = flag.get();
            else
                enemy = flag.get();
        }
        if (!enemy || !own)
            return nullptr;
        // Put there, he tells the others at once; the host lets him use only what stands near
        // where its copy of him stands.
        walker->position = enemy->Home() + Vector3(0.0f, 0.0f, -4.0f);
        walker->SetPitch(0.0f);
        walker->sendNow = 1;
        const std::uint32_t placed = platform::net::GetTime();
        TurnMainLoopUntil([&] {
            return platform::net::TimeDifference(platform::net::GetTime(), placed) > kStandingRecordMs + kLongestGlideMs;
        });
        // The flag is laid where the use along his crosshair meets it.
        HitResult ray;
        if (!mission->GetCenterRay(ray))
            return nullptr;
        CarriedItem* item = enemy->Item();
        bool underCrosshair = false;
        for (float along = 2.0f; along <= 8.0f && !underCrosshair; along += 1.0f)
            for (float drop = 0.0f; drop <= 3.0f && !underCrosshair; drop += 0.5f) {
                item->position = ray.origin + ray.direction * along - Vector3(0.0f, drop, 0.0f);
                underCrosshair = FindUseTarget(*mission, mission->level, *walker, -1).item == item;
            }
        if (!underCrosshair)
            return nullptr;
        TapUse();
        // A client's use only asks: the host's word back makes the pick-up on this copy too.
        TurnMainLoopUntil([&] { return enemy->Carrier() != nullptr; });
        taken = enemy->Carrier() == walker;
        if (!taken)
            return enemy->Carrier();
        return PlayTheCarriedFlag(play);
    }

    // The player here carries the enemy flag: with Capture he brings it to his own flag. Returns
    // the flag's carrier as this copy sees it at the end.
    static const Character* PlayTheCarriedFlag(FlagPlay play)
    {
        MissionState* mission = MissionState::Instance();
        auto* walker = dynamic_cast<Player*>(mission->roster.controlledCharacter);
        const auto* mode = dynamic_cast<const CaptureFlagGameMode*>(mission->gameMode.get());
        if (!walker || !mode)
            return nullptr;
        const CaptureFlag *enemy = nullptr, *own = nullptr;
        for (const auto& flag : mode->Flags())
            (flag->Team() == walker->team ? own : enemy) = flag.get();
        if (!enemy || !own)
            return nullptr;
        if (play == FlagPlay::Capture) {
            // On a client the host decides the capture once his record has come.
            walker->position = own->Home() + Vector3(0.0f, 0.0f, 2.0f);
            walker->sendNow = 1;
            TurnMainLoopUntil([&] { return enemy->Carrier() == nullptr; });
        }
        // The records reach the other copies.
        for (int i = 0; i < 60; ++i)
            TurnMainLoop();
        return enemy->Carrier();
    }
};

TEST_P(GameModeProgramTest, PlayedToItsLimitEveryCopySeesTheSameGame)
{
    const ModeCase& mode = GetParam();
    RunFolder hostFolder{true}, alphaFolder{true}, bravoFolder{true};
    std::string switches = std::string("-s 8 -port 0 -name Host -cycletime 10 -skipmenu -straightin -map ") + mode.map;
    for (const std::string& extra : mode.switches)
        switches += " " + extra;
    StartHere(hostFolder, switches);
    MissionState* mission = MissionState::Instance();
    ASSERT_EQ(Application::Instance()->GetState(), mission) << ReadFile("q3D.log");
    ASSERT_TRUE(TurnMainLoopUntil([&] { return mission->roster.controlledCharacter != nullptr; })) << ReadFile("q3D.log");
    ASSERT_NE(mission->gameMode, nullptr);
    const std::string port = std::to_string(Program().network->Server().GetPort());
    bool taken = false;
    if (mode.takenBeforeJoins) {
        ASSERT_EQ(PlayTheEnemyFlag(FlagPlay::Hold, taken), mission->roster.controlledCharacter)
            << "the host's player did not take the enemy flag";
    }

    auto alpha = StartCopy(alphaFolder, {"-c", "127.0.0.1", "-port", port, "-name", "Alpha", "-skipmenu", "-straightin", "-viewfile", "view.txt"});
    auto bravo = StartCopy(bravoFolder, {"-c", "127.0.0.1", "-port", port, "-name", "Bravo", "-skipmenu", "-straightin", "-viewfile", "view.txt"});
    ASSERT_TRUE(TurnMainLoopUntil([&] {
        return PlayerSquads() == 3 && SquadsArrived(*alpha, 3) &&
               SquadsArrived(*bravo, 3);
    })) << "host:\n" << ReadFile("q3D.log") << "\nAlpha:\n" << alpha->Log() << "\nBravo:\n" << bravo->Log();

    // Every spawn stands clear of the others once the places received have settled.
    const std::uint32_t joined = platform::net::GetTime();
    ASSERT_TRUE(TurnMainLoopUntil([&] {
        return platform::net::TimeDifference(platform::net::GetTime(), joined) > kStandingRecordMs + kLongestGlideMs;
    }));
    // Two clients that join together each placed their own squad without the other's: the
    // places are the host's.
    EXPECT_EQ(OverlappingSoldiers(), "") << ReadFile("q3D.log");

    Walk();
    for (int i = 0; i < 30; ++i)
        TurnMainLoop();
    if (mode.flag != FlagPlay::None) {
        const Character* carrier =
            mode.takenBeforeJoins ? PlayTheCarriedFlag(mode.flag) : PlayTheEnemyFlag(mode.flag, taken);
        const Character* walker = mission->roster.controlledCharacter;
        ASSERT_TRUE(taken) << "the host's player did not take the enemy flag";
        if (mode.flag == FlagPlay::Hold)
            ASSERT_EQ(carrier, walker) << "the host's player did not take the enemy flag";
        else
            ASSERT_EQ(carrier, nullptr) << "the host's player did not capture the enemy flag";
    }
    // Where the players stand settles: each sends a standing record at least every 750 ms, and
    // each copy glides the others there. In a cooperative game every squad starts at the same
    // point, where the players of different copies stand in each other.
    const std::uint32_t walked = platform::net::GetTime();
    ASSERT_TRUE(TurnMainLoopUntil([&] {
        return platform::net::TimeDifference(platform::net::GetTime(), walked) > kStandingRecordMs + kLongestGlideMs;
    }));

    // The clock runs to the limit of ten minutes (long enough that the joins, however slow, come
    // before it): the host's game ends.
    mission->match.SetGameClock(599.5f);
    ASSERT_TRUE(TurnMainLoopUntil([&] { return mission->GetMissionResult() != MissionResult::Running; }))
        << ReadFile("q3D.log");
    // Every copy's view is taken at once, before the intermission can lead to the next map.
    const std::string hostView = DescribeMissionView({mission->roster, mission->gameMode});
    for (auto* run : {alpha.get(), bravo.get()})
        run->Signal(SIGTERM);
    EXPECT_NE(hostView.find("squad 0 "), std::string::npos) << hostView;

    for (auto* run : {alpha.get(), bravo.get()}) {
        const RunResult result = run->Finish();
        EXPECT_TRUE(result.exited) << result.log << result.errorOutput;
    }
    ExpectSameView(hostView, ReadFile(alphaFolder.path / "view.txt"), "Alpha");
    ExpectSameView(hostView, ReadFile(bravoFolder.path / "view.txt"), "Bravo");
}

// Capture the flag with the copy here a client: the host and the other client run as child
// processes and write their views as they end. The client's player takes the enemy flag and holds
// it, or brings it home, where the host decides the capture (also after the other client joined
// while he carried it); every copy sees the same.
class ClientFlagProgramTest : public GameModeProgramTest {};

TEST_P(ClientFlagProgramTest, AClientCarrierIsSeenByEveryCopy)
{
    const ModeCase& mode = GetParam();
    RunFolder hostFolder{true}, alphaFolder{true}, bravoFolder{true};
    std::unique_ptr<ProgramRun> host;
    std::vector<std::string> hostSwitches = mode.switches;
    hostSwitches.insert(hostSwitches.end(), {"-viewfile", "view.txt"});
    const std::string port = StartHostCopy(hostFolder, mode.map, host, hostSwitches);
    ASSERT_FALSE(port.empty());
    StartHere(alphaFolder, "-c 127.0.0.1 -port " + port + " -name Alpha -skipmenu -straightin");
    MissionState* mission = MissionState::Instance();
    bool taken = false;
    const auto joinBravo = [&] {
        auto bravo = StartCopy(bravoFolder, {"-c", "127.0.0.1", "-port", port, "-name", "Bravo", "-skipmenu", "-straightin", "-viewfile", "view.txt"});
        EXPECT_TRUE(TurnMainLoopUntil([&] {
            return mission->roster.controlledCharacter != nullptr && PlayerSquads() == 3 && SquadsArrived(*bravo, 3);
        })) << "Alpha:\n" << ReadFile("q3D.log") << "\nhost:\n" << host->Log() << "\nBravo:\n" << bravo->Log();
        return bravo;
    };
    std::unique_ptr<ProgramRun> bravo;
    if (mode.takenBeforeJoins) {
        ASSERT_TRUE(TurnMainLoopUntil([&] { return mission->roster.controlledCharacter != nullptr && PlayerSquads() == 2; }))
            << ReadFile("q3D.log");
        ASSERT_EQ(PlayTheEnemyFlag(FlagPlay::Hold, taken), mission->roster.controlledCharacter)
            << "the client's player did not take the enemy flag\n" << ReadFile("q3D.log");
    }
    bravo = joinBravo();
    ASSERT_FALSE(HasFailure());

    const Character* carrier = mode.takenBeforeJoins ? PlayTheCarriedFlag(mode.flag) : PlayTheEnemyFlag(mode.flag, taken);
    ASSERT_TRUE(taken) << "the client's player did not take the enemy flag\n" << ReadFile("q3D.log");
    if (mode.flag == FlagPlay::Hold)
        ASSERT_EQ(carrier, mission->roster.controlledCharacter) << "the client's player lost the enemy flag";
    else
        ASSERT_EQ(carrier, nullptr) << "the host did not take the client's capture\n" << host->Log() << "\nAlpha:\n" << ReadFile("q3D.log");

    const std::uint32_t played = platform::net::GetTime();
    ASSERT_TRUE(TurnMainLoopUntil([&] {
        return platform::net::TimeDifference(platform::net::GetTime(), played) > kStandingRecordMs + kLongestGlideMs;
    }));
    const std::string alphaView = DescribeMissionView({mission->roster, mission->gameMode});
    for (auto* run : {host.get(), bravo.get()})
        run->Signal(SIGTERM);
    std::string hostLog;
    for (auto* run : {host.get(), bravo.get()}) {
        const RunResult result = run->Finish();
        EXPECT_TRUE(result.exited) << result.log << result.errorOutput;
        if (run == host.get())
            hostLog = result.log;
    }
    const std::string hostView = ReadFile(hostFolder.path / "view.txt");
    SCOPED_TRACE("host:\n" + hostLog);
    if (mode.flag == FlagPlay::Capture) {
        EXPECT_NE(hostView.find("team "), std::string::npos) << "the capture scored nothing for the team\n" << hostView;
    }
    ExpectSameView(hostView, alphaView, "Alpha");
    ExpectSameView(hostView, ReadFile(bravoFolder.path / "view.txt"), "Bravo");
}

// A client's flag carrier run down by the host's player, of the flag's team, with a vehicle: his
// own machine reports the death, the host scores the kill and the flag's points (3 a opponent) for
// its player, and its word brings the vehicle's kill line and the same scores to the client.
class FlagCarrierKillProgramTest : public GameModeProgramTest {};

TEST_P(FlagCarrierKillProgramTest, TheHostScoresTheCarriersDeathForTheFlagsTeam)
{
    const ModeCase& mode = GetParam();
    RunFolder hostFolder{true}, alphaFolder{true};
    std::unique_ptr<ProgramRun> host;
    std::vector<std::string> hostSwitches = mode.switches;
    hostSwitches.insert(hostSwitches.end(), {"-viewfile", "view.txt"});
    const std::string port = StartHostCopy(hostFolder, mode.map, host, hostSwitches);
    ASSERT_FALSE(port.empty());
    StartHere(alphaFolder, "-c 127.0.0.1 -port " + port + " -name Alpha -skipmenu -straightin");
    MissionState* mission = MissionState::Instance();
    ASSERT_TRUE(TurnMainLoopUntil([&] { return mission->roster.controlledCharacter != nullptr && PlayerSquads() == 2; }))
        << ReadFile("q3D.log") << "\nhost:\n" << host->Log();
    bool taken = false;
    PlayTheEnemyFlag(FlagPlay::Hold, taken);
    Character* carrier = mission->roster.controlledCharacter;
    ASSERT_TRUE(taken) << "the client's player did not take the enemy flag\n" << ReadFile("q3D.log");
    const auto* flags = dynamic_cast<const CaptureFlagGameMode*>(mission->gameMode.get());
    const CaptureFlag* flag = flags->FindFlag(carrier->FindFlag());
    ASSERT_NE(flag, nullptr);
    Player* killer = nullptr;
    int opponents = 0;
    for (const auto& squad : mission->roster.squads) {
        if (squad && squad->playerSlot == 0)
            killer = squad->GetLeader();
        if (squad && squad->team != flag->Team())
            opponents += squad->setup.MemberTotal();
    }
    ASSERT_TRUE(killer && killer->team == flag->Team()) << "the host's player is not of the flag's team";
    const int points = 1 + std::min(15, 3 * opponents);

    Application* application = Application::Instance();
    application->ClearMessages();
    carrier->OnHit(500, carrier->position, Vector3(0.0f, 0.0f, 1.0f), nullptr, killer->GetID(), 1, "Demo Truck");
    ASSERT_TRUE(TurnMainLoopUntil([&] { return carrier->health <= 0; })) << "the host's word of the death never came";
    bool line = false;
    for (const Application::Notice& notice : application->GetNotices())
        line = line || notice.text == "Host killed Alpha with a vehicle";
    EXPECT_TRUE(line) << "the kill line is not the vehicle's";
    EXPECT_EQ(mission->roster.GetKills(0), 1);
    EXPECT_EQ(mission->roster.GetScore(0), points);

    // The host's own copy applies the word it relayed in its next frames: those pass before it ends.
    const std::uint32_t relayed = platform::net::GetTime();
    ASSERT_TRUE(TurnMainLoopUntil([&] {
        return platform::net::TimeDifference(platform::net::GetTime(), relayed) > kStandingRecordMs + kLongestGlideMs;
    }));
    host->Signal(SIGTERM);
    const RunResult result = host->Finish();
    EXPECT_TRUE(result.exited) << result.log << result.errorOutput;
    const std::string hostView = ReadFile(hostFolder.path / "view.txt");
    EXPECT_NE(hostView.find("score 0 " + std::to_string(points) + " deaths 0 kills 1"), std::string::npos)
        << hostView << "\nhost:\n" << result.log;
}

INSTANTIATE_TEST_SUITE_P(
    FlagCarrierKill, FlagCarrierKillProgramTest,
    testing::Values(ModeCase{"ClientCarrierKilled", "Maps/Multiplayer/flags.mpb", {"-numteams", "2"}, FlagPlay::Hold}),
    [](const testing::TestParamInfo<ModeCase>& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Modes, GameModeProgramTest,
    testing::Values(ModeCase{"Deathmatch", "Maps/Multiplayer/arena.mpb", {}},
                    ModeCase{"TeamDeathmatch", "Maps/Multiplayer/teams.mpb", {"-numteams", "2"}},
                    ModeCase{"CaptureTheFlag", "Maps/Multiplayer/flags.mpb", {"-numteams", "2"}},
                    ModeCase{"Cooperative", "Maps/MPCoop/mission.mis", {"-gametype", "1"}}),
    [](const testing::TestParamInfo<ModeCase>& info) { return std::string(info.param.name); });

// The flag's carriers and captures between copies below run in the plain suite only. Under the
// sanitizers each would cost a minute or more of three copies' play for code the sanitized suite
// already runs: the flag taken, carried, captured and its capture sent in the mission tests
// (GameModeTest.ACaptureTheFlagRound, TheHostsCaptureIsSentWhileTheCarrierStillHoldsTheFlag), the
// flag's records in the handler tests, and a game of capture the flag between three copies in
// Modes/CaptureTheFlag above, which runs in both suites.
#ifndef __SANITIZE_ADDRESS__
INSTANTIATE_TEST_SUITE_P(
    ClientFlag, ClientFlagProgramTest,
    testing::Values(ModeCase{"ClientCarried", "Maps/Multiplayer/flags.mpb", {"-numteams", "2"}, FlagPlay::Hold},
                    ModeCase{"ClientCaptured", "Maps/Multiplayer/flags.mpb", {"-numteams", "2"}, FlagPlay::Capture},
                    // The other client loads the running game while the flag is away from home.
                    ModeCase{"ClientCapturedAfterAJoin", "Maps/Multiplayer/flags.mpb", {"-numteams", "2"}, FlagPlay::Capture, true}),
    [](const testing::TestParamInfo<ModeCase>& info) { return std::string(info.param.name); });

// The flag taken up and held: every copy sees who carries it.
INSTANTIATE_TEST_SUITE_P(
    FlagPlay, GameModeProgramTest,
    testing::Values(ModeCase{"Carried", "Maps/Multiplayer/flags.mpb", {"-numteams", "2"}, FlagPlay::Hold}),
    [](const testing::TestParamInfo<ModeCase>& info) { return std::string(info.param.name); });

// The flag brought home: the capture scores for the carrier and his team on every copy.
INSTANTIATE_TEST_SUITE_P(
    FlagCapture, GameModeProgramTest,
    testing::Values(ModeCase{"Captured", "Maps/Multiplayer/flags.mpb", {"-numteams", "2"}, FlagPlay::Capture},
                    // The clients load the running game while the flag is away from its home.
                    ModeCase{"CapturedAfterJoins", "Maps/Multiplayer/flags.mpb", {"-numteams", "2"}, FlagPlay::Capture, true}),
    [](const testing::TestParamInfo<ModeCase>& info) { return std::string(info.param.name); });
#else
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(ClientFlagProgramTest);
#endif

} // namespace
