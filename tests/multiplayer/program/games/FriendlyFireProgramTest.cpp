// Friendly fire between two clients of one team, three copies of the real program: a host of the
// cooperative mission runs as a child process (without the map's enemies), the copy here joins it
// as Alpha and Bravo joins as a second child. Both players stand on the cooperative game's team.
// Alpha steps before Bravo and fires his rifle at him: with the host's "Friendly Fire" on, the
// rounds hurt Bravo (his health falls on the host's word); with it off, they hit him and leave him
// whole.
#include "tests/app/ProgramRun.h"
#include "tests/multiplayer/program/MainLoopTurns.h"
#include "tests/multiplayer/program/ProgramCopies.h"
#include "tests/multiplayer/program/ProgramMaps.h"
#include "tests/mission/ScriptedInput.h"

#include "app/program/Program.h"
#include "characters/body/Character.h"
#include "characters/objects/CarriedItem.h"
#include "characters/player/Player.h"
#include "engine/core/HitResult.h"
#include "items/WeaponItem.h"
#include "mission/MissionState.h"
#include "mission/rules/Squad.h"
#include "mission/rules/SquadStatistics.h"
#include "platform/os/Window.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace programrun;

namespace {

class FriendlyFireProgramTest : public testing::Test, public ProgramCopies {
protected:
    void TearDown() override
    {
        EndCopyHere();
        for (std::unique_ptr<ProgramRun>* run : {&bravo, &host})
            if (*run) {
                (*run)->Signal(SIGTERM);
                const RunResult result = (*run)->Finish();
                EXPECT_TRUE(result.exited) << result.log << result.errorOutput;
            }
    }

    // The host (with the extra switches), Alpha here and Bravo, every copy with the three
    // players' squads; Alpha holds his rifle.
    void JoinTeamMates(const std::vector<std::string>& hostSwitches)
    {
        std::vector<std::string> switches = {"-gametype", "1", "-noenemies"};
        switches.insert(switches.end(), hostSwitches.begin(), hostSwitches.end());
        const std::string port = StartHostCopy(hostFolder, CoopMission, host, switches);
        ASSERT_FALSE(port.empty());
        StartHere(alphaFolder, "-c 127.0.0.1 -port " + port + " -name Alpha -skipmenu -straightin");
        mission = Program().mission;
        ASSERT_TRUE(TurnMainLoopUntil([&] { return mission->roster.controlledCharacter != nullptr; }))
            << ReadFile("q3D.log");
        bravo = StartCopy(bravoFolder, {"-c", "127.0.0.1", "-port", port, "-name", "Bravo", "-skipmenu", "-straightin"});
        ASSERT_TRUE(TurnMainLoopUntil([&] { return PlayerSquads() == 3 && SquadsArrived(*bravo, 3); })) << Logs();
        alpha = mission->roster.controlledCharacter;
        for (const auto& squad : mission->roster.squads)
            if (squad && squad->GetLeader() && squad->GetLeader() != alpha && squad->playerSlot != 0)
                target = squad->GetLeader();
        ASSERT_NE(target, nullptr) << "Bravo's soldier is not here";
        ASSERT_EQ(alpha->team, 1);
        ASSERT_EQ(target->team, 1) << "the cooperative game's one team";
        for (CarriedItem* item : alpha->GetInventory())
            if (std::string(item->name) == "M4")
                rifle = dynamic_cast<WeaponItem*>(item);
        ASSERT_NE(rifle, nullptr) << "the loadout has no M4";
        alpha->SelectItem(rifle);
        ASSERT_TRUE(TurnMainLoopUntil([&] { return alpha->GetHeldItem() == rifle; }));
    }

    // Alpha steps to where the middle of his view, 12 units ahead, is Bravo's soldier, and lands.
    void StepInFront(bool keepHeight)
    {
        HitResult ray;
        if (!mission->GetCenterRay(ray))
            return;
        Vector3 aim;
        target->GetAimPoint(0, &aim);
        Vector3 step = aim - (ray.origin + ray.direction * 12.0f);
        if (keepHeight)
            step.y = 0.0f;
        alpha->position = alpha->position + step;
        if (auto* soldier = dynamic_cast<Player*>(alpha))
            soldier->sendNow = 1;
        for (int turn = 0; turn < 10; ++turn)
            TurnMainLoop();
        const auto landing = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (alpha->fallRate > 1.0f && std::chrono::steady_clock::now() < landing)
            TurnMainLoop();
    }

    // Bursts at Bravo, each after a step that keeps the aim on him, until `done` or a long while.
    void FireAtBravoUntil(const std::function<bool()>& done)
    {
        for (int i = 0; i < 3; ++i)
            StepInFront(false);
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (!done() && std::chrono::steady_clock::now() < giveUp) {
            HoldFireButton(std::chrono::milliseconds(500));
            StepInFront(true);
        }
    }

    int Hits() const { return mission->roster.statistics.Get(SquadStatistics::Hits, 0); }

    std::string Describe() const
    {
        return "Bravo has " + std::to_string(target->health) + "; Alpha's hits " + std::to_string(Hits()) +
               ", the rifle has " + std::to_string(rifle->GetCartridges()) + " cartridges, Alpha " +
               (alpha->swimming ? "swims" : "stands") + "\n" + Logs();
    }

    std::string Logs() const
    {
        return "Alpha:\n" + ReadFile("q3D.log") + "\nhost:\n" + (host ? host->Log() : "") + "\nBravo:\n" +
               (bravo ? bravo->Log() : "");
    }

    RunFolder hostFolder{true}, alphaFolder{true}, bravoFolder{true};
    std::unique_ptr<ProgramRun> host, bravo;
    MissionState* mission = nullptr;
    Character* alpha = nullptr;
    Character* target = nullptr;
    WeaponItem* rifle = nullptr;
};

TEST_F(FriendlyFireProgramTest, WithFriendlyFireATeamMatesRoundsHurt)
{
    ASSERT_NO_FATAL_FAILURE(JoinTeamMates({"-friendlyfire"}));
    ASSERT_EQ(target->health, 100);
    FireAtBravoUntil([&] { return target->health < 100; });
    ASSERT_TRUE(TurnMainLoopUntil([&] { return target->health < 100; })) << Describe();
}

TEST_F(FriendlyFireProgramTest, WithoutFriendlyFireATeamMatesRoundsHitAndLeaveHimWhole)
{
    ASSERT_NO_FATAL_FAILURE(JoinTeamMates({}));
    ASSERT_EQ(target->health, 100);
    const int before = Hits();
    FireAtBravoUntil([&] { return Hits() >= before + 3 || target->health < 100; });
    ASSERT_GE(Hits(), before + 3) << "the rounds never found Bravo: " << Describe();
    // A damage report by way of the host, had one gone out with the hits, has come back by the
    // time the host answers a hello sent behind them.
    ASSERT_TRUE(HelloAnsweredHere()) << Describe();
    EXPECT_EQ(target->health, 100) << Describe();
}

} // namespace
