// A game of each mode between three copies of the real program on loopback, played to its time
// limit: the host runs in this process and walks with scripted keys, two clients run as child
// processes. When the host's game has ended every copy writes what it sees of the level (the
// clients through "-viewfile" as they end, the host here), and the views must agree: the same
// player squads, soldiers and where they stand, health, scores, flags, doors, vehicles and
// destroyed objects. In capture the flag the host's player takes the enemy flag and holds it, or
// brings it home.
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
        walker->position = enemy->Home() + Vector3(0.0f, 0.0f, -4.0f);
        walker->SetPitch(0.0f);
        for (int i = 0; i < 10; ++i)
            TurnMainLoop();
        // The flag is laid where the use along his crosshair meets it.
        HitResult ray;
        if (!mission->GetCenterRay(ray))
            return nullptr;
        CarriedItem* item = enemy->Item();
        bool underCrosshair = false;
        for (float along = 2.0f; along <= 8.0f && !underCrosshair; along += 1.0f)
            for (float drop = 0.0f; drop <= 3.0f && !underCrosshair; drop += 0.5f) {
                item->position = ray.origin + ray.direction * along - Vector3(0.0f, drop, 0.0f);
                underCrosshair = FindUseTarget(*mission, *walker, -1).item == item;
            }
        if (!underCrosshair)
            return nullptr;
        TapUse();
        taken = enemy->Carrier() == walker;
        if (!taken)
            return enemy->Carrier();
        if (play == FlagPlay::Capture) {
            walker->position = own->Home() + Vector3(0.0f, 0.0f, 2.0f);
            for (int turns = 0; turns < 100 && enemy->Carrier(); ++turns)
                TurnMainLoop();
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
    std::string switches = std::string("-s 8 -port 0 -name Host -cycletime 10 -skipmenu -map ") + mode.map;
    for (const std::string& extra : mode.switches)
        switches += " " + extra;
    StartHere(hostFolder, switches);
    MissionState* mission = MissionState::Instance();
    ASSERT_EQ(Application::Instance()->GetState(), mission) << ReadFile("q3D.log");
    ASSERT_TRUE(TurnMainLoopUntil([&] { return mission->roster.controlledCharacter != nullptr; })) << ReadFile("q3D.log");
    ASSERT_NE(mission->gameMode, nullptr);
    const std::string port = std::to_string(Program().network->Server().GetPort());

    auto alpha = StartCopy(alphaFolder, {"-c", "127.0.0.1", "-port", port, "-name", "Alpha", "-skipmenu", "-viewfile", "view.txt"});
    auto bravo = StartCopy(bravoFolder, {"-c", "127.0.0.1", "-port", port, "-name", "Bravo", "-skipmenu", "-viewfile", "view.txt"});
    ASSERT_TRUE(TurnMainLoopUntil([&] {
        return PlayerSquads() == 3 && SquadsArrived(*alpha, 3) &&
               SquadsArrived(*bravo, 3);
    })) << "host:\n" << ReadFile("q3D.log") << "\nAlpha:\n" << alpha->Log() << "\nBravo:\n" << bravo->Log();

    Walk();
    for (int i = 0; i < 30; ++i)
        TurnMainLoop();
    if (mode.flag != FlagPlay::None) {
        bool taken = false;
        const Character* carrier = PlayTheEnemyFlag(mode.flag, taken);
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
    mission->level.gameClock = 599.5f;
    ASSERT_TRUE(TurnMainLoopUntil([&] { return mission->GetMissionResult() != MissionState::Running; }))
        << ReadFile("q3D.log");
    // Every copy's view is taken at once, before the intermission can lead to the next map.
    const std::string hostView = DescribeMissionView(*mission);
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

INSTANTIATE_TEST_SUITE_P(
    Modes, GameModeProgramTest,
    testing::Values(ModeCase{"Deathmatch", "Maps/Multiplayer/arena.mpb", {}},
                    ModeCase{"TeamDeathmatch", "Maps/Multiplayer/teams.mpb", {"-numteams", "2"}},
                    ModeCase{"CaptureTheFlag", "Maps/Multiplayer/flags.mpb", {"-numteams", "2"}},
                    ModeCase{"Cooperative", "Maps/MPCoop/mission.mis", {"-gametype", "1"}}),
    [](const testing::TestParamInfo<ModeCase>& info) { return std::string(info.param.name); });

// The flag taken up and held: every copy sees who carries it.
INSTANTIATE_TEST_SUITE_P(
    FlagPlay, GameModeProgramTest,
    testing::Values(ModeCase{"Carried", "Maps/Multiplayer/flags.mpb", {"-numteams", "2"}, FlagPlay::Hold}),
    [](const testing::TestParamInfo<ModeCase>& info) { return std::string(info.param.name); });

// The flag brought home: the capture scores for the carrier and his team on every copy.
INSTANTIATE_TEST_SUITE_P(
    FlagCapture, GameModeProgramTest,
    testing::Values(ModeCase{"Captured", "Maps/Multiplayer/flags.mpb", {"-numteams", "2"}, FlagPlay::Capture}),
    [](const testing::TestParamInfo<ModeCase>& info) { return std::string(info.param.name); });

} // namespace
