// A soldier run over by the demo car in the demo valley, in a network game the copy of the real
// program here hosts: the host's player takes the wheel and drives with the forward key into a
// soldier of the valley standing on the car's way. The kill line names the car by the item
// definition the level made for it; neither the host's list of weapons nor a loadout offers that
// definition, and once the level is gone the registry holds it no more.
#include "tests/app/ProgramRun.h"
#include "tests/mission/ScriptedInput.h"
#include "tests/multiplayer/program/MainLoopTurns.h"
#include "tests/multiplayer/program/ProgramCopies.h"
#include "tests/multiplayer/program/ProgramMaps.h"

#include "app/framework/Application.h"
#include "app/program/Program.h"
#include "app/program/ProgramParts.h"
#include "characters/body/Character.h"
#include "items/Item.h"
#include "items/ItemDefinition.h"
#include "items/ItemRegistry.h"
#include "items/vehicles/PassengerVehicleItem.h"
#include "menus/host/AllowedItems.h"
#include "menus/host/SelectWeapons.h"
#include "mission/MissionState.h"
#include "mission/services/MissionVehicles.h"
#include "world/World.h"

#include <cstring>
#include <memory>
#include <string>

namespace {

class VehicleKillProgramTest : public testing::Test, public programrun::ProgramCopies {
protected:
    void TearDown() override { EndCopyHere(); }

    // The host's list of weapons as its screen fills it from the definitions.
    static bool WeaponListOffers(const char* name)
    {
        AllowedItems listed;
        Screens().Get<SelectWeapons>()->FillFromItemDefinitions(listed);
        return listed.Find(name) >= 0;
    }

    programrun::RunFolder hostFolder{true};
};

} // namespace

TEST_F(VehicleKillProgramTest, TheCarsKillLineNamesTheCarAndNoWeaponListOffersIt)
{
    ASSERT_NO_FATAL_FAILURE(
        HostHere(hostFolder, std::string("-s 2 -port 0 -name Host -skipmenu -straightin -map ") + programrun::DemoMap));
    MissionState* mission = Program().mission;
    Character& driver = *mission->roster.controlledCharacter;
    PassengerVehicleItem* car = nullptr;
    for (PassengerVehicleItem* vehicle : mission->level.vehicles->All())
        if (std::strcmp(vehicle->name, "Demo Car") == 0)
            car = vehicle;
    ASSERT_NE(car, nullptr) << programrun::ReadFile("q3D.log");
    Character* victim = nullptr;
    for (Character* character : mission->level.characters)
        if (character->kind == Character::EnemyKind && character->health > 0 && !victim)
            victim = character;
    ASSERT_NE(victim, nullptr) << "the valley has no soldier to run over";

    ItemRegistry& items = Program().parts->items;
    const ItemDefinition* made = items.Find("Demo Car");
    ASSERT_NE(made, nullptr) << "the level made no definition for its car";
    EXPECT_EQ(made->kind, ItemRegistry::kLevelKind);
    EXPECT_NE(items.Find("M4"), nullptr);
    EXPECT_TRUE(WeaponListOffers("M4"));
    EXPECT_FALSE(WeaponListOffers("Demo Car"));
    // Nor does a loadout's grid, of any slot, restricted or not.
    for (int slot : {0, 1, 2})
        for (bool restricted : {false, true})
            EXPECT_FALSE(IsOfferedInLoadout(*made, slot, restricted)) << slot << " " << restricted;

    ASSERT_TRUE(mission->level.vehicles->Enter(*car, driver));
    ASSERT_TRUE(programrun::TurnMainLoopUntil([&] { return driver.GetHeldItem() == car; }));
    Application* application = Application::Instance();
    application->ClearMessages();
    // Once the car goes fast enough to run a man over, the soldier steps onto its way 12 ahead
    // and stays there.
    bool placed = false;
    Vector3 spot;
    scriptedinput::PushKey(programrun::ProgramWindow(), SDL_SCANCODE_W, true);
    bool runOver = false;
    for (int turn = 0; turn < 1500 && !runOver; ++turn) {
        programrun::TurnMainLoop();
        if (!placed && car->GetSpeed() > 30.0f) {
            Vector3 ahead = car->GetVelocity();
            ahead.y = 0.0f;
            ahead.Normalize();
            spot = car->body->position + ahead * 12.0f;
            spot.y = mission->level.world->GetFloorHeight(spot + Vector3(0.0f, 50.0f, 0.0f), nullptr);
            placed = true;
        }
        if (placed && victim->health > 0)
            victim->SetPosition(spot.x, spot.y, spot.z);
        runOver = victim->health <= 0;
    }
    scriptedinput::PushKey(programrun::ProgramWindow(), SDL_SCANCODE_W, false);
    ASSERT_TRUE(runOver) << "the car never ran the soldier over; placed " << placed << ", speed " << car->GetSpeed();
    ASSERT_TRUE(programrun::TurnMainLoopUntil([&] {
        for (const Application::Notice& notice : application->GetNotices())
            if (notice.text.find(" killed ") != std::string::npos)
                return true;
        return false;
    })) << "no kill line";
    std::string lines;
    for (const Application::Notice& notice : application->GetNotices())
        lines += notice.text + "\n";
    EXPECT_NE(lines.find("Enemy soldier was killed with a Demo Car by Host.\n"), std::string::npos) << lines;
    EXPECT_EQ(lines.find("with a vehicle"), std::string::npos) << lines;

    // The level goes: its car's definition with it.
    mission->UnloadLevel();
    EXPECT_EQ(items.Find("Demo Car"), nullptr);
    EXPECT_NE(items.Find("M4"), nullptr);
    EXPECT_FALSE(WeaponListOffers("Demo Car"));
}
