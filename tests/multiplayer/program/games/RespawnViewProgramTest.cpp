// What the host's player meets when he comes back in a network game, with a client joined: the
// view of a soldier brought back looks ahead again and turns with the mouse while he stands, and a
// soldier who fell while the game was paused leaves his kit where he fell, not where he comes back.
#include "tests/app/ProgramRun.h"
#include "tests/multiplayer/program/MainLoopTurns.h"
#include "tests/multiplayer/program/ProgramCopies.h"

#include "app/framework/Application.h"
#include "app/program/Program.h"
#include "characters/body/Character.h"
#include "characters/level/NetworkSession.h"
#include "characters/objects/CarriedItem.h"
#include "characters/player/Player.h"
#include "engine/camera/Camera.h"
#include "mission/MissionState.h"
#include "mission/rules/Squad.h"
#include "protocol/CombatRecords.h"
#include "renderer/Device.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

using namespace programrun;

namespace {

constexpr const char* kViewArena = "Maps/Multiplayer/arena.mpb";

class RespawnViewProgramTest : public testing::Test, public ProgramCopies {
protected:
    void TearDown() override
    {
        EndCopyHere();
        if (client) {
            client->Signal(SIGTERM);
            client->Finish();
        }
    }

    // The host here with one client joined: a network game whose clock runs.
    void StartGame()
    {
        ASSERT_NO_FATAL_FAILURE(HostHere(hostFolder, "-s 2 -port 0 -name Host -cycletime 0 -skipmenu -straightin -map " +
                                                         std::string(kViewArena)));
        ASSERT_NO_FATAL_FAILURE(JoinHere(client, clientFolder, "Client1", 2));
        mission = Program().mission;
        leader = dynamic_cast<Player*>(mission->roster.controlledCharacter);
        ASSERT_NE(leader, nullptr);
    }

    // The host's soldier killed as a reported death kills him.
    void Kill()
    {
        protocol::DeathRecord death;
        death.victim = std::uint16_t(leader->GetID());
        death.killer = std::uint16_t(GameObject::NoID);
        mission->GetNetworkSession()->Send(death, protocol::Direction::Clients());
        ASSERT_TRUE(TurnMainLoopUntil([&] { return leader->health <= 0; })) << ReadFile("q3D.log");
    }

    void Turn(int frames = 1)
    {
        for (int i = 0; i < frames; ++i)
            TurnMainLoop();
    }

    // The mouse moved by (dx, dy) from the centre of the window, where the game keeps it.
    static void MoveMouse(int dx, int dy)
    {
        Device* device = Program().device;
        const int x = device->GetTargetWidth() / 2 + dx, y = device->GetTargetHeight() / 2 + dy;
        scriptedinput::PushMotion(ProgramWindow(), x, y, dx, dy);
    }

    Vector3 CameraAxis(int row) const
    {
        const Matrix4& world = mission->level.camera->world;
        return Vector3(world(row, 0), world(row, 1), world(row, 2));
    }

    RunFolder hostFolder{true};
    RunFolder clientFolder{true};
    std::unique_ptr<ProgramRun> client;
    MissionState* mission = nullptr;
    Player* leader = nullptr;
};

TEST_F(RespawnViewProgramTest, ASoldierBroughtBackLooksAheadAndTurnsWithTheMouseStandingStill)
{
    ASSERT_NO_FATAL_FAILURE(StartGame());
    Turn(45);
    const int chosenView = leader->viewMode;
    ASSERT_NO_FATAL_FAILURE(Kill());
    // Dead, the view sinks to look down at the body.
    ASSERT_TRUE(TurnMainLoopUntil([&] { return leader->pitch > 0.7f; }));

    // The player asks with the fire button once the wait is over, as a dead player does.
    ASSERT_TRUE(TurnMainLoopUntil([&] {
        if (mission->squads.IsRespawnWaitOver(mission->roster.localSquad)) {
            scriptedinput::PushButton(ProgramWindow(), SDL_BUTTON_LEFT, true, 200, 150);
            TurnMainLoop();
            scriptedinput::PushButton(ProgramWindow(), SDL_BUTTON_LEFT, false, 200, 150);
        }
        return leader->health > 0;
    })) << ReadFile("q3D.log");
    Turn(30);
    EXPECT_NEAR(leader->pitch, 0.0f, 0.05f);
    EXPECT_EQ(leader->viewMode, chosenView);
    // The camera looks level, not down on the soldier.
    EXPECT_GT(CameraAxis(2).y, -0.2f);

    // Standing still, the mouse turns the view.
    const Vector3 cameraRight = CameraAxis(0);
    for (int i = 0; i < 5; ++i) {
        MoveMouse(40, 0);
        Turn();
    }
    Turn(10);
    EXPECT_GT(CameraAxis(2).Dot(cameraRight), 0.05f);
}

TEST_F(RespawnViewProgramTest, ASoldierKilledWhilePausedLeavesHisKitWhereHeFell)
{
    ASSERT_NO_FATAL_FAILURE(StartGame());
    Turn(45);
    const Vector3 cameIn = leader->position;
    // He walks away from where he came in first.
    scriptedinput::PushKey(ProgramWindow(), SDL_SCANCODE_W, true);
    Turn(200);
    scriptedinput::PushKey(ProgramWindow(), SDL_SCANCODE_W, false);
    Turn(10);
    ASSERT_GT((leader->position - cameIn).Length(), 10.0f);
    PressKeyHere(SDL_SCANCODE_PAUSE);
    ASSERT_TRUE(mission->IsPaused());
    const Vector3 fell = leader->position;
    const std::size_t carried = leader->GetInventory().size();
    ASSERT_GT(carried, 1u);
    ASSERT_NO_FATAL_FAILURE(Kill());
    Turn(5);
    // The host's word brings him back at his spawn while the game still stands.
    ASSERT_TRUE(mission->squads.RespawnCharacter(leader, true, true));
    EXPECT_EQ(leader->GetInventory().size(), carried);
    PressKeyHere(SDL_SCANCODE_PAUSE);
    ASSERT_FALSE(mission->IsPaused());
    Turn(10);
    int nearFall = 0;
    for (const CarriedItem* item : mission->level.looseItems) {
        ASSERT_NE(item, nullptr);
        const Vector3 apart = item->position - fell;
        if (apart.x * apart.x + apart.z * apart.z < 8.0f * 8.0f)
            ++nearFall;
    }
    EXPECT_EQ(nearFall, int(carried) - 1) << "at the fall; he stands " << (leader->position - fell).Length()
                                          << " from it";
}

} // namespace
