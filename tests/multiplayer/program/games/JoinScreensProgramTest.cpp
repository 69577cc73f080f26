// A join through the real program: the host runs as a child process, the join in this process.
// The join draws its connecting screen while it waits for the host and its download screen while
// the host's files come, and takes the host's files into a download folder emptied of what an
// earlier host left there.
#include "tests/app/ProgramRun.h"
#include "tests/multiplayer/program/MainLoopTurns.h"
#include "tests/multiplayer/program/ProgramCopies.h"

#include "mission/MissionState.h"

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

using namespace programrun;

namespace {

class JoinScreensProgramTest : public testing::Test, public ProgramCopies {
protected:
    void TearDown() override { EndCopyHere(); }

    // How many frames this copy's log says a waiting screen was shown in, -1 when it does not say.
    static int FramesShown(const std::string& backdrop)
    {
        const std::string log = ReadFile("q3D.log");
        std::smatch match;
        const std::regex shown(backdrop + " was shown in ([0-9]+) frames");
        return std::regex_search(log, match, shown) ? std::stoi(match[1].str()) : -1;
    }
};

TEST_F(JoinScreensProgramTest, AJoinDrawsItsScreensAndTakesTheHostsFilesIntoAnEmptiedFolder)
{
    RunFolder hostFolder{true}, joinFolder{true};
    std::unique_ptr<ProgramRun> host;
    const std::string port = StartHostCopy(hostFolder, "Maps/Demo/Demo.mis", host);
    ASSERT_FALSE(port.empty());
    // What an earlier host left in the join's download folder.
    ASSERT_FALSE(std::filesystem::exists(joinFolder.path / "MultiTXT")) << "the data set's own, through a link";
    const std::filesystem::path stale = joinFolder.path / "MultiTXT/GameData/Items/stale.idf";
    std::filesystem::create_directories(stale.parent_path());
    std::ofstream(stale) << "an item of another host's";

    StartHere(joinFolder, "-c 127.0.0.1 -port " + port + " -name Joiner -skipmenu -straightin");
    MissionState* mission = MissionState::Instance();
    ASSERT_TRUE(TurnMainLoopUntil([&] { return mission->roster.controlledCharacter != nullptr; })) << ReadFile("q3D.log");

    EXPECT_GE(FramesShown("GameData/Menus/Connecting.tga"), 1) << ReadFile("q3D.log");
    EXPECT_GE(FramesShown("GameData/Menus/downloading.tga"), 1) << ReadFile("q3D.log");
    EXPECT_FALSE(std::filesystem::exists(stale));
    // The host's own files came, its item definitions among them, and every one is known here.
    EXPECT_TRUE(std::filesystem::exists(joinFolder.path / "MultiTXT/GameData/Models/movespeeds.txt"));
    const std::string log = ReadFile("q3D.log");
    for (const char* failure : {"Missing weapon definition", "Timed out", "Fatal error"})
        EXPECT_EQ(log.find(failure), std::string::npos) << log;

    host->Signal(SIGTERM);
    const RunResult result = host->Finish();
    EXPECT_TRUE(result.exited) << result.log << result.errorOutput;
}

} // namespace
