// The demo map's mounted launcher on the truck ahead of the start: it rides the truck wherever the
// truck goes, the use action mans it from the gunner's place on the truck, it fires a rocket, and
// the use key leaves it standing on the truck.
#include "tests/mission/DemoLevelFixture.h"

#include "app/framework/Options.h"
#include "engine/mesh/MeshNode.h"
#include "items/launcher/TruckLauncherItem.h"
#include "items/projectiles/Rocket.h"
#include "mission/save/SaveGameLayout.h"
#include "items/vehicles/PassengerVehicleItem.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <vector>

namespace {

template <typename Kind>
Kind* NamedItem(MissionState* mission, const char* name)
{
    for (CarriedItem* item : mission->level.looseItems)
        if (std::strcmp(item->name, name) == 0)
            return dynamic_cast<Kind*>(item);
    return nullptr;
}

// The point in the body's own frame.
Vector3 OnBody(const SceneNode& body, const Vector3& point)
{
    return body.rotation.Transpose().Transform(point - body.position);
}

} // namespace

TEST_F(DemoLevelTest, TheTrucksLauncherRidesWithItIsMannedFiredAndLeftOnIt)
{
    MissionState* mission = Load(1);
    auto* truck = NamedItem<PassengerVehicleItem>(mission, "Demo Truck");
    auto* launcher = NamedItem<TruckLauncherItem>(mission, "Truck Launcher");
    ASSERT_TRUE(truck && launcher);
    ASSERT_EQ(launcher->GetCarrier(), truck);
    const Vector3 seat = OnBody(*truck->body, launcher->position);

    // The truck turns and moves: the launcher keeps its place and turn on the bed.
    Matrix3 turn;
    turn.FromEulerAngles(0.0f, 0.6f, 0.0f);
    truck->body->rotation = turn * truck->body->rotation;
    truck->body->position = truck->body->position + Vector3(12.0f, 0.0f, -7.0f);
    launcher->UpdateTransform(frame);
    const Vector3 after = OnBody(*truck->body, launcher->position);
    EXPECT_LT((after - seat).Length(), 0.01f);
    const Matrix3 relative = launcher->rotation * truck->body->rotation.Transpose();
    EXPECT_NEAR(relative(0, 0), 1.0f, 0.001f);
    EXPECT_NEAR(relative(2, 2), 1.0f, 0.001f);

    // The use action mans it: the gunner stands on the launcher, above the truck's bed.
    Character* leader = mission->roster.controlledCharacter;
    ASSERT_NE(leader, nullptr);
    CarriedItem* rifle = leader->GetHeldItem();
    ASSERT_TRUE(mission->squads.PickUpFlag(launcher, leader, false));
    ASSERT_TRUE(launcher->IsManned());
    EXPECT_EQ(leader->GetHeldItem(), launcher);
    for (int step = 0; step < 3; ++step)
        launcher->UpdateTransform(frame);
    EXPECT_GT(leader->position.y, truck->body->position.y);
    const Vector3 gunner = OnBody(*truck->body, leader->position);
    EXPECT_LT(std::hypot(gunner.x, gunner.z - seat.z), 8.0f) << "on the truck, near the launcher";

    // It fires a rocket along its barrel and then reloads.
    const std::size_t shots = mission->level.projectiles.size();
    const int rounds = launcher->GetCartridges();
    ASSERT_TRUE(launcher->BeginUse(false));
    EXPECT_EQ(mission->level.projectiles.size(), shots + 1);
    EXPECT_NE(dynamic_cast<Rocket*>(mission->level.projectiles.front()), nullptr);
    EXPECT_EQ(launcher->GetCartridges(), rounds - 1);
    launcher->EndUse();
    EXPECT_FALSE(launcher->BeginUse(false)) << "reloading";

    // The use key leaves it: the gunner has his rifle back and the launcher stays on the truck.
    const Options* options = Options::Instance();
    ASSERT_NE(options, nullptr);
    EXPECT_FALSE(launcher->OnKeyDown(options->GetKeyForAction(14)));
    EXPECT_FALSE(launcher->IsManned());
    EXPECT_EQ(leader->GetHeldItem(), rifle);
    launcher->UpdateTransform(frame);
    EXPECT_EQ(launcher->GetCarrier(), truck);
    EXPECT_LT((OnBody(*truck->body, launcher->position) - seat).Length(), 0.01f);
}

// A game saved at the launcher loads with the soldier at it looking from his own eye, as when he
// manned it; leaving gives him back the view and the place he had before.
TEST_F(DemoLevelTest, AGameSavedWhileMannedLoadsWithTheGunnerAtHisLauncherLookingFromHisEye)
{
    MissionState* mission = Load(1);
    auto* launcher = NamedItem<TruckLauncherItem>(mission, "Truck Launcher");
    Character* leader = mission->roster.controlledCharacter;
    ASSERT_TRUE(launcher && leader);
    mission->ApplyViewModeRequest();
    ASSERT_EQ(leader->viewMode, 1);
    const Vector3 before = leader->position;
    ASSERT_TRUE(mission->squads.PickUpFlag(launcher, leader, false));
    ASSERT_EQ(leader->viewMode, 0);
    for (int step = 0; step < 3; ++step)
        Step(mission);
    const std::vector<std::uint8_t> bytes = mission->SaveToMemory(SaveGameLayout::MissionKind);
    std::ofstream("Manned.sav", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));

    ASSERT_TRUE(mission->LoadSavedGame("Manned.sav")) << Log();
    for (int step = 0; step < 3; ++step) {
        Step(mission);
        mission->ApplyViewModeRequest(); // as each drawn frame does
    }
    leader = mission->roster.controlledCharacter;
    ASSERT_NE(leader, nullptr);
    launcher = dynamic_cast<TruckLauncherItem*>(leader->GetHeldItem());
    ASSERT_NE(launcher, nullptr);
    EXPECT_TRUE(launcher->IsManned());
    EXPECT_EQ(leader->viewMode, 0) << "from his own eye";

    EXPECT_FALSE(launcher->OnKeyDown(Options::Instance()->GetKeyForAction(14)));
    EXPECT_FALSE(launcher->IsManned());
    EXPECT_EQ(leader->viewMode, 1);
    EXPECT_LT((leader->position - before).Length(), 0.01f);
    // He walks on the ground again: he falls and bumps into things.
    EXPECT_TRUE(leader->gravity);
    EXPECT_TRUE(leader->collides);
}

// The reload runs on while the launcher stands unmanned, and a gunner whose body something else
// set going is put back in the launcher's pose at the next frame.
TEST_F(DemoLevelTest, TheLauncherReloadsUnmannedAndKeepsItsGunnerInItsPose)
{
    MissionState* mission = Load(1);
    auto* launcher = NamedItem<TruckLauncherItem>(mission, "Truck Launcher");
    Character* leader = mission->roster.controlledCharacter;
    ASSERT_TRUE(launcher && leader);
    const int key = Options::Instance()->GetKeyForAction(14);

    ASSERT_TRUE(mission->squads.PickUpFlag(launcher, leader, false));
    ASSERT_TRUE(launcher->BeginUse(false));
    launcher->EndUse();
    EXPECT_FALSE(launcher->OnKeyDown(key));
    ASSERT_FALSE(launcher->IsManned());
    const int frames = int(launcher->GetFireInterval() / frame) + 3;
    for (int step = 0; step < frames; ++step) {
        Step(mission);
        // As the mission's frame runs the loose items that hang under no node of the scene.
        for (CarriedItem* item : std::vector<CarriedItem*>(mission->level.looseItems))
            if (item && !item->GetParent())
                item->Update(frame);
    }
    ASSERT_TRUE(mission->squads.PickUpFlag(launcher, leader, false));
    EXPECT_TRUE(launcher->BeginUse(false)) << "reloaded while it stood unmanned";
    launcher->EndUse();

    ASSERT_NE(launcher->animationSet, -1);
    const int other = launcher->animationSet == 0 ? 1 : 0;
    leader->SetAnimationSet(other);
    ASSERT_EQ(leader->GetAnimationSet(), other);
    Step(mission);
    EXPECT_EQ(leader->GetAnimationSet(), launcher->animationSet);
    EXPECT_EQ(leader->currentAction, 33);
}
