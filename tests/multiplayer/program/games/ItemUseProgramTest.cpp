// A client's use of its items between two copies of the real program: the copy here joins a host
// that runs as a child process. It fires a burst with its rifle and throws a grenade with the fire
// button, drops the rifle with the drop key, then dies, comes back and fires again; the host logs
// each use it replays ("uses", "stops using" with the cartridges it then has, "throws", "drops").
// In deathmatch its burst kills the host's soldier on both machines.
#include "tests/app/ProgramRun.h"
#include "tests/multiplayer/program/MainLoopTurns.h"
#include "tests/multiplayer/program/ProgramCopies.h"
#include "tests/multiplayer/program/ProgramMaps.h"
#include "tests/mission/ScriptedInput.h"

#include "app/program/Program.h"
#include "characters/body/Character.h"
#include "characters/player/Player.h"
#include "engine/core/HitResult.h"
#include "engine/core/Matrix.h"
#include "characters/objects/CarriedItem.h"
#include "items/GrenadeItem.h"
#include "items/WeaponItem.h"
#include "mission/MissionState.h"
#include "mission/rules/Squad.h"
#include "platform/os/Window.h"

#include <chrono>
#include <memory>
#include <string>

using namespace programrun;

namespace {

constexpr const char* DeathmatchMap = "Maps/Multiplayer/arena.mpb";

class ItemUseProgramTest : public testing::Test, public ProgramCopies {
protected:
    void TearDown() override { EndCopyHere(); }

    RunFolder hostFolder{true}, alphaFolder{true};

    // Turns the main loop here (which sends what this copy has to send) until the host logged it.
    static bool HostLogged(const ProgramRun& host, const std::string& line)
    {
        return TurnMainLoopUntil([&] { return host.CountInLog(line) >= 1; });
    }

    // A host copy on the map, and this copy joined to it as Alpha, both players' squads here.
    void JoinHost(const char* map, std::unique_ptr<ProgramRun>& host)
    {
        const std::string port = StartHostCopy(hostFolder, map, host);
        ASSERT_FALSE(port.empty());
        StartHere(alphaFolder, "-c 127.0.0.1 -port " + port + " -name Alpha -skipmenu -straightin");
        MissionState* mission = Program().mission;
        ASSERT_TRUE(TurnMainLoopUntil([&] { return mission->roster.controlledCharacter != nullptr && PlayerSquads() == 2; }))
            << ReadFile("q3D.log");
    }

    // The M4 of the demo loadout, or none.
    static WeaponItem* Rifle(Character& player)
    {
        for (CarriedItem* item : player.GetInventory())
            if (std::string(item->name) == "M4")
                return dynamic_cast<WeaponItem*>(item);
        return nullptr;
    }

    // Takes the first carried item of the kind into the hands and waits until it is there.
    template <class Kind>
    static Kind* Hold(Character& player)
    {
        for (CarriedItem* item : player.GetInventory())
            if (auto* wanted = dynamic_cast<Kind*>(item)) {
                player.SelectItem(item);
                EXPECT_TRUE(TurnMainLoopUntil([&] { return player.GetHeldItem() == item && !wanted->IsInUse(); }));
                return wanted;
            }
        return nullptr;
    }
};

TEST_F(ItemUseProgramTest, AClientsBurstsAndThrowAreReplayedByTheHostAfterARespawnToo)
{
    std::unique_ptr<ProgramRun> host;
    ASSERT_NO_FATAL_FAILURE(JoinHost(DemoMap, host));
    MissionState* mission = Program().mission;
    Character& alpha = *mission->roster.controlledCharacter;

    // A burst: the host fires the same rifle and ends with the cartridges it has here.
    WeaponItem* rifle = Rifle(alpha);
    ASSERT_NE(rifle, nullptr) << "the loadout has no M4";
    alpha.SelectItem(rifle);
    ASSERT_TRUE(TurnMainLoopUntil([&] { return alpha.GetHeldItem() == rifle; }));
    const int full = rifle->GetCartridges();
    HoldFireButton(std::chrono::milliseconds(400));
    const int left = rifle->GetCartridges();
    EXPECT_LT(left, full) << "the rifle did not fire here";
    ASSERT_TRUE(HostLogged(*host, "<Network> Alpha stops using M4")) << host->Log();
    EXPECT_EQ(host->CountInLog("<Network> Alpha uses M4"), 1) << host->Log();
    EXPECT_EQ(host->CountInLog("<Network> Alpha stops using M4, " + std::to_string(left) + " cartridges left"), 1)
        << host->Log();

    // A grenade held a moment and let go is thrown on the host as it was thrown here.
    GrenadeItem* grenade = Hold<GrenadeItem>(alpha);
    ASSERT_NE(grenade, nullptr) << "the loadout has no grenade";
    const int grenades = grenade->GetMagazines();
    HoldFireButton(std::chrono::milliseconds(150));
    EXPECT_EQ(grenade->GetMagazines(), grenades - 1) << "the grenade was not thrown here";
    ASSERT_TRUE(HostLogged(*host, "<Network> Alpha throws " + std::string(grenade->name))) << host->Log();
    EXPECT_EQ(host->CountInLog("<Network> Alpha uses " + std::string(grenade->name)), 1) << host->Log();

    // Dropped with the drop key, the rifle leaves his hands on the host too.
    alpha.SelectItem(rifle);
    ASSERT_TRUE(TurnMainLoopUntil([&] { return alpha.GetHeldItem() == rifle; }));
    mission->PerformAction(17, true);
    EXPECT_EQ(rifle->owner, nullptr);
    ASSERT_TRUE(HostLogged(*host, "<Network> Alpha drops M4")) << host->Log();

    // Killed and brought back, he carries new items: they are named as the host named them, so
    // that his rifle's next burst is replayed too.
    alpha.Die(true, -1, -1, "");
    ASSERT_TRUE(TurnMainLoopUntil([&] { return alpha.health <= 0; })) << ReadFile("q3D.log");
    // He asks with the fire button once his respawn wait is over, as a dead player does.
    ASSERT_TRUE(TurnMainLoopUntil([&] { return mission->squads.IsRespawnWaitOver(mission->roster.localSquad); }));
    HoldFireButton(std::chrono::milliseconds(50));
    ASSERT_TRUE(TurnMainLoopUntil([&] { return alpha.health > 0; })) << ReadFile("q3D.log") << host->Log();
    rifle = Rifle(alpha);
    ASSERT_NE(rifle, nullptr) << "he came back without his rifle";
    ASSERT_TRUE(TurnMainLoopUntil([&] { return rifle->GetID() != -1; })) << "the rifle has no identifier";
    alpha.SelectItem(rifle);
    ASSERT_TRUE(TurnMainLoopUntil([&] { return alpha.GetHeldItem() == rifle; }));
    // Under the sanitizers he may be back on his own before the fire that asked for it, which
    // then was a use too, and his hands may still be busy coming back: the use counted is one
    // that follows, and he fires until the host replays one.
    const int usesBefore = host->CountInLog("<Network> Alpha uses M4");
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (host->CountInLog("<Network> Alpha uses M4") <= usesBefore && std::chrono::steady_clock::now() < giveUp)
        HoldFireButton(std::chrono::milliseconds(200));
    ASSERT_TRUE(TurnMainLoopUntil([&] { return host->CountInLog("<Network> Alpha uses M4") > usesBefore; }))
        << host->Log();

    host->Signal(SIGTERM);
    const RunResult result = host->Finish();
    EXPECT_TRUE(result.exited) << result.log << result.errorOutput;
}

// The whole way of a kill in deathmatch: the client's bullets hit the host's soldier on the
// client, which reports the damage; the host applies it, its soldier dies there and the host's
// machine reports the death, which the client takes. The client's copy of the host's soldier lies
// dead only on the host's word.
TEST_F(ItemUseProgramTest, AClientsBurstKillsTheHostsSoldierOnBothMachines)
{
    std::unique_ptr<ProgramRun> host;
    ASSERT_NO_FATAL_FAILURE(JoinHost(DeathmatchMap, host));
    MissionState* mission = Program().mission;
    Character& alpha = *mission->roster.controlledCharacter;
    Player* target = nullptr;
    for (const auto& squad : mission->roster.squads)
        if (squad && squad->playerSlot == 0)
            target = squad->GetLeader();
    ASSERT_NE(target, nullptr) << "the host's soldier is not here";
    WeaponItem* rifle = Rifle(alpha);
    ASSERT_NE(rifle, nullptr) << "the loadout has no M4";
    alpha.SelectItem(rifle);
    ASSERT_TRUE(TurnMainLoopUntil([&] { return alpha.GetHeldItem() == rifle; }));

    // Alpha steps to where the middle of his view, 12 units ahead, is the host's soldier, and fires
    // until the host's word lays him down. Placed in the air he falls, and his hands are busy
    // while he lands (longer under the sanitizers): the bursts go on, each after a step that keeps
    // the aim without lifting him again, once he stands (a burst fired as he falls sinks with his
    // view; on a loaded machine a whole magazine went so). His rifle reloads by itself when it runs
    // dry, as the options' Automatic Reload has it by default. The host brings its soldier back two
    // seconds or more after his death, which on a loaded machine can pass between two looks here: the death
    // this copy took counts on its score table.
    const auto standing = [&] { return alpha.fallRate <= 1.0f; };
    const auto stepInFront = [&](bool keepHeight) {
        HitResult ray;
        if (!mission->GetCenterRay(ray))
            return;
        Vector3 aim;
        target->GetAimPoint(0, &aim);
        Vector3 step = aim - (ray.origin + ray.direction * 12.0f);
        if (keepHeight)
            step.y = 0.0f;
        alpha.position = alpha.position + step;
        if (auto* soldier = dynamic_cast<Player*>(&alpha))
            soldier->sendNow = 1;
        for (int turn = 0; turn < 10; ++turn)
            TurnMainLoop();
        // A while at most: one who lands on another soldier never counts as standing.
        const auto landing = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (!standing() && std::chrono::steady_clock::now() < landing)
            TurnMainLoop();
    };
    for (int i = 0; i < 3; ++i)
        stepInFront(false);
    // The host's soldier may spawn at the water's edge with the water in front of Alpha's view:
    // a swimmer cannot fire, so Alpha turns a quarter and comes from another side.
    for (int turns = 0; turns < 3 && alpha.swimming; ++turns) {
        Matrix3 quarter;
        quarter.FromAxisAngle(1.5707964f, Vector3(0.0f, 1.0f, 0.0f));
        alpha.rotation = quarter * alpha.rotation;
        for (int i = 0; i < 3; ++i)
            stepInFront(false);
    }
    ASSERT_FALSE(alpha.swimming) << "Alpha found no dry ground in front of the host's soldier";
    ASSERT_GT(target->health, 0);
    const int deaths = mission->roster.GetDeaths(0);
    const auto laidDown = [&] { return target->health <= 0 || mission->roster.GetDeaths(0) > deaths; };
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!laidDown() && std::chrono::steady_clock::now() < giveUp) {
        HoldFireButton(std::chrono::milliseconds(700));
        stepInFront(true);
    }
    ASSERT_TRUE(TurnMainLoopUntil(laidDown))
        << "the host's soldier still has " << target->health << " at " << target->position.x << " "
        << target->position.y << " " << target->position.z << "; the rifle has " << rifle->GetCartridges()
        << " cartridges and " << rifle->GetMagazines() << " magazines; Alpha at " << alpha.position.x << " "
        << alpha.position.y << " " << alpha.position.z << ", action " << alpha.currentAction << ", fall rate "
        << alpha.fallRate << (alpha.swimming ? ", swimming" : "") << "\nAlpha:\n"
        << ReadFile("q3D.log") << "\nhost:\n" << host->Log();

    host->Signal(SIGTERM);
    const RunResult result = host->Finish();
    EXPECT_TRUE(result.exited) << result.log << result.errorOutput;
}

} // namespace
