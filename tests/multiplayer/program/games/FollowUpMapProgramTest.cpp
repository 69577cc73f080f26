// A cooperative playlist of one mission goes on to the follow-up map that mission names (the path
// the mission file keeps after its map's), not to the same mission again; the join is ordered
// there too.
#include "tests/multiplayer/program/MainLoopTurns.h"
#include "tests/multiplayer/program/games/MatchSteps.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

using namespace programrun;

namespace {

namespace fs = std::filesystem;

constexpr const char* FollowedMission = "StepMaps/followed.mis";
constexpr const char* FollowUpMission = "Maps/Demo/Demo.mis";
constexpr std::size_t FollowUpOffset = 516;

class FollowUpMapProgramTest : public matchsteps::MatchStepsTest {
protected:
    // The cooperative mission copied into the folder, naming the demo mission as its follow-up.
    static void WriteFollowedMission(const RunFolder& folder)
    {
        std::string bytes = ReadFile(fs::path(BEXAL_DATA_DIR) / "Maps/MPCoop/mission.mis");
        ASSERT_GT(bytes.size(), FollowUpOffset + 256);
        std::fill(bytes.begin() + FollowUpOffset, bytes.begin() + FollowUpOffset + 256, '\0');
        std::memcpy(bytes.data() + FollowUpOffset, FollowUpMission, std::strlen(FollowUpMission));
        fs::create_directories(folder.path / fs::path(FollowedMission).parent_path());
        std::ofstream(folder.path / FollowedMission, std::ios::binary) << bytes;
    }
};

TEST_F(FollowUpMapProgramTest, AOneMapPlaylistGoesOnToTheFollowUpMapItsMissionNames)
{
    RunFolder hostFolder{true}, joinFolder{true};
    ASSERT_NO_FATAL_FAILURE(WriteFollowedMission(hostFolder));
    ASSERT_NO_FATAL_FAILURE(WriteFollowedMission(joinFolder));
    WriteOneMapPlaylist(hostFolder, 1, FollowedMission);
    ASSERT_NO_FATAL_FAILURE(
        HostHere(hostFolder, std::string("-s 8 -port 0 -name Host -gametype 1 -skipmenu -straightin -map ") + FollowedMission));
    MissionState* mission = Program().mission;
    std::unique_ptr<ProgramRun> join;
    ASSERT_NO_FATAL_FAILURE(JoinHere(join, joinFolder, "Alpha", 2));

    mission->SetMissionResult(MissionResult::Won);
    ASSERT_TRUE(TurnMainLoopUntil([&] { return mission->match.IsIntermission(); })) << ReadFile("q3D.log");
    sessionAhead += 31000;
    ASSERT_TRUE(TurnMainLoopUntil([&] {
        return CountInLogHere(std::string("The map cycle goes on to ") + FollowUpMission + " (the next map)") == 1;
    })) << ReadFile("q3D.log");
    EXPECT_TRUE(TurnMainLoopUntil([&] {
        return join->CountInLog(std::string("The server changes the map to ") + FollowUpMission) == 1;
    })) << join->Log();

    EndJoin(join);
}

} // namespace
