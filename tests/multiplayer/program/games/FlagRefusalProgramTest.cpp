// Capture the flag between two copies of the real program on loopback: the player of the copy here
// (the host, or a client with the host a child process) stands at his own team's flag at home and
// presses the use key on it. He does not take it up, and his screen tells him why.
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
#include "multiplayer/GameNetwork.h"
#include "platform/net/NetClock.h"
#include "platform/os/Window.h"

#include <memory>
#include <string>

using namespace programrun;

namespace {

constexpr const char* FlagsMap = "Maps/Multiplayer/flags.mpb";

class FlagRefusalProgramTest : public testing::TestWithParam<bool>, public ProgramCopies {
protected:
    void TearDown() override
    {
        EndCopyHere();
        if (other) {
            other->Signal(SIGTERM);
            const RunResult result = other->Finish();
            EXPECT_TRUE(result.exited) << result.log << result.errorOutput;
        }
    }

    RunFolder hereFolder{true}, otherFolder{true};
    std::unique_ptr<ProgramRun> other;
};

TEST_P(FlagRefusalProgramTest, HisOwnFlagAtHomeIsRefusedInWordsOnHisScreen)
{
    const bool hostHere = GetParam();
    if (hostHere) {
        StartHere(hereFolder, std::string("-s 8 -port 0 -name Host -numteams 2 -skipmenu -straightin -map ") + FlagsMap);
        const std::string port = std::to_string(Program().network->Server().GetPort());
        other = StartCopy(otherFolder, {"-c", "127.0.0.1", "-port", port, "-name", "Joiner", "-skipmenu", "-straightin"});
    } else {
        const std::string port = StartHostCopy(otherFolder, FlagsMap, other, {"-numteams", "2"});
        ASSERT_FALSE(port.empty());
        StartHere(hereFolder, "-c 127.0.0.1 -port " + port + " -name Joiner -skipmenu -straightin");
    }
    MissionState* mission = MissionState::Instance();
    ASSERT_TRUE(TurnMainLoopUntil([&] { return mission->roster.controlledCharacter != nullptr && PlayerSquads() == 2; }))
        << ReadFile("q3D.log") << "\nthe other copy:\n" << other->Log();
    auto* walker = dynamic_cast<Player*>(mission->roster.controlledCharacter);
    const auto* mode = dynamic_cast<const CaptureFlagGameMode*>(mission->gameMode.get());
    ASSERT_NE(walker, nullptr);
    ASSERT_NE(mode, nullptr);
    const CaptureFlag* own = nullptr;
    for (const auto& flag : mode->Flags())
        if (flag->Team() == walker->team)
            own = flag.get();
    ASSERT_NE(own, nullptr) << "no flag of the player's team " << walker->team;
    ASSERT_TRUE(own->IsAtHome());

    // He stands beside it, and it under his crosshair; the host lets a client use only what
    // stands near where its copy of him stands, so his place reaches it first.
    walker->position = own->Home() + Vector3(0.0f, 0.0f, -4.0f);
    walker->SetPitch(0.0f);
    walker->sendNow = 1;
    const std::uint32_t placed = platform::net::GetTime();
    ASSERT_TRUE(TurnMainLoopUntil(
        [&] { return platform::net::TimeDifference(platform::net::GetTime(), placed) > 2000; }));
    HitResult ray;
    ASSERT_TRUE(mission->GetCenterRay(ray));
    CarriedItem* item = own->Item();
    ASSERT_NE(item, nullptr);
    bool underCrosshair = false;
    for (float along = 2.0f; along <= 8.0f && !underCrosshair; along += 1.0f)
        for (float drop = 0.0f; drop <= 3.0f && !underCrosshair; drop += 0.5f) {
            item->position = ray.origin + ray.direction * along - Vector3(0.0f, drop, 0.0f);
            underCrosshair = FindUseTarget(*mission, mission->level, *walker, -1).item == item;
        }
    ASSERT_TRUE(underCrosshair);

    for (bool down : {true, false}) {
        scriptedinput::PushKey(ProgramWindow(), SDL_SCANCODE_E, down);
        TurnMainLoop();
    }
    const Application* application = Application::Instance();
    EXPECT_EQ(std::string(application->GetCenterMessage()), "You cannot pick up your own team's flags.");
    EXPECT_GT(application->GetCenterMessageTime(), 0);
    EXPECT_EQ(own->Carrier(), nullptr);
    EXPECT_TRUE(own->IsAtHome());
    EXPECT_EQ(walker->FindFlag(), nullptr);
    // Nothing in the frames that follow takes its place before its time is up. Its time runs by
    // the clock, and under the sanitizers one frame can take seconds: it is still up only where
    // the frames took well under its three seconds.
    const std::uint32_t refused = platform::net::GetTime();
    for (int i = 0; i < 10 && platform::net::TimeDifference(platform::net::GetTime(), refused) < 1000; ++i)
        TurnMainLoop();
    const int took = platform::net::TimeDifference(platform::net::GetTime(), refused);
    EXPECT_EQ(std::string(application->GetCenterMessage()), "You cannot pick up your own team's flags.");
    if (took < 2000) {
        EXPECT_GT(application->GetCenterMessageTime(), 0) << "after " << took << " ms of frames";
    }
}

INSTANTIATE_TEST_SUITE_P(Copies, FlagRefusalProgramTest, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Host" : "Client"; });

} // namespace
