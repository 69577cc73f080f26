// A client's remote charge and airstrike between three copies of the real program: the copy here
// joins a host that runs as a child process, and a second client (Bravo) joins too. The charge the
// copy here lays faces where its player looks on the host and on Bravo; the airstrike it calls
// flies on the host and on Bravo once, and its blast hurts the caller once.
#include "tests/app/ProgramRun.h"
#include "tests/multiplayer/program/MainLoopTurns.h"
#include "tests/multiplayer/program/ProgramCopies.h"
#include "tests/multiplayer/program/ProgramMaps.h"
#include "tests/mission/ScriptedInput.h"

#include "app/framework/Application.h"
#include "app/program/Program.h"
#include "characters/body/Character.h"
#include "characters/player/Player.h"
#include "characters/objects/CarriedItem.h"
#include "items/events/AirStrike.h"
#include "items/events/AirStrikeItem.h"
#include "items/events/ScheduledEvent.h"
#include "items/explosives/ChargeItems.h"
#include "mission/MissionState.h"
#include "platform/os/Window.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using namespace programrun;

namespace {

class ExplosivesProgramTest : public testing::Test, public ProgramCopies {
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

    // A host copy on the demo map, this copy joined to it as Alpha and Bravo as a child copy, every
    // copy with the three players' squads.
    void JoinHostWithBravo()
    {
        const std::string port = StartHostCopy(hostFolder, DemoMap, host);
        ASSERT_FALSE(port.empty());
        StartHere(alphaFolder, "-c 127.0.0.1 -port " + port + " -name Alpha -skipmenu -straightin");
        mission = MissionState::Instance();
        // Alpha fits out as a player would on the fit-out screen: the charge and the radio
        // instead of the recruit's default kit.
        const char* items[] = {"Knife", "M4", "Remote Charge", "Air Strike Radio", "Frag Grenade", "Pistol"};
        for (int slot = 0; slot < 6; ++slot)
            mission->SetLocalItemName(slot, items[slot]);
        ASSERT_TRUE(TurnMainLoopUntil([&] { return mission->roster.controlledCharacter != nullptr; }))
            << ReadFile("q3D.log");
        bravo = StartCopy(bravoFolder, {"-c", "127.0.0.1", "-port", port, "-name", "Bravo", "-skipmenu", "-straightin"});
        ASSERT_TRUE(TurnMainLoopUntil([&] { return PlayerSquads() == 3 && SquadsArrived(*bravo, 3); }))
            << "Alpha:\n" << ReadFile("q3D.log") << "\nBravo:\n" << bravo->Log() << "\nhost:\n" << host->Log();
    }

    static void Press(SDL_Scancode key)
    {
        SDL_Window* window = Program().window->GetSdlWindow();
        scriptedinput::PushKey(window, key, true);
        TurnMainLoop();
        scriptedinput::PushKey(window, key, false);
        TurnMainLoop();
    }

    static void Click(Uint8 button)
    {
        SDL_Window* window = Program().window->GetSdlWindow();
        scriptedinput::PushButton(window, button, true, 200, 150);
        TurnMainLoop();
        scriptedinput::PushButton(window, button, false, 200, 150);
        TurnMainLoop();
    }

    template <class T>
    static T* Carried(const Character& character)
    {
        for (CarriedItem* item : character.GetInventory())
            if (auto* found = dynamic_cast<T*>(item))
                return found;
        return nullptr;
    }

    // The numbered item key ("Select Item n", keys 4 to 8) that reaches the item.
    static SDL_Scancode ItemKey(const Character& character, const CarriedItem* wanted)
    {
        int n = 0;
        for (CarriedItem* item : character.GetInventory())
            if (item->GetSlotKind() == 2) {
                if (item == wanted)
                    break;
                ++n;
            }
        return SDL_Scancode(SDL_SCANCODE_4 + n);
    }

    // The item comes into the hands as a player takes it: its key, and the choice is taken when
    // its short wait runs out (a click could come after that on a slow machine, and use it).
    // Answers whether it was taken (an explosive leaves the hands at once, laid).
    static bool TakeByKey(Character& player, CarriedItem* item)
    {
        Press(ItemKey(player, item));
        return TurnMainLoopUntil([&] { return player.GetHeldItem() == item || item->owner != &player; });
    }

    static std::string Names(const Character& character)
    {
        std::string names;
        for (CarriedItem* item : character.GetInventory())
            names += std::string(item->name) + "; ";
        return names;
    }

    std::string Logs() const
    {
        return "Alpha:\n" + ReadFile("q3D.log") + "\nhost:\n" + host->Log() + "\nBravo:\n" + bravo->Log();
    }

    RunFolder hostFolder{true}, alphaFolder{true}, bravoFolder{true};
    std::unique_ptr<ProgramRun> host, bravo;
    MissionState* mission = nullptr; // this copy's, once it has joined
};

TEST_F(ExplosivesProgramTest, AClientsChargeFacesWhereHeLookedOnEveryMachine)
{
    ASSERT_NO_FATAL_FAILURE(JoinHostWithBravo());
    Character& alpha = *mission->roster.controlledCharacter;
    auto* charge = Carried<RemoteExplosiveItem>(alpha);
    ASSERT_NE(charge, nullptr) << "the loadout has no remote charge: " << Names(alpha);
    const std::int16_t id = charge->GetID();
    ASSERT_NE(id, -1);

    ASSERT_TRUE(TakeByKey(alpha, charge)) << ReadFile("q3D.log");
    ASSERT_TRUE(TurnMainLoopUntil([&] { return charge->owner == nullptr; })) << "the charge was not laid here";
    const Vector3 direction = charge->ChargeDirection();
    ASSERT_GT(direction.LengthSquared(), 0.0f);
    char line[160];
    std::snprintf(line, sizeof line, "<Network> Charge %u faces (%.3f, %.3f, %.3f)", unsigned(std::uint16_t(id)),
                  double(direction.x), double(direction.y), double(direction.z));
    ASSERT_TRUE(TurnMainLoopUntil([&] { return host->CountInLog(line) >= 1 && bravo->CountInLog(line) >= 1; }))
        << line << "\n" << Logs();
    EXPECT_EQ(host->CountInLog(line), 1);
    EXPECT_EQ(bravo->CountInLog(line), 1);
    // The layer's own machine knew it already: nothing came back.
    EXPECT_EQ(ReadFile("q3D.log").find("<Network> Charge "), std::string::npos);

    // Secondary fire asks the host, whose word sets it off here.
    Click(SDL_BUTTON_RIGHT);
    ASSERT_TRUE(TurnMainLoopUntil([&] {
        auto* here = dynamic_cast<RemoteExplosiveItem*>(GameObject::GetByID(id));
        return !here || here->HasGoneOff();
    })) << Logs();
    // The host's word came to Bravo once, and no copy of it went back to the host.
    EXPECT_EQ(bravo->CountInLog("<Network> Charge "), 1) << bravo->Log();
    EXPECT_EQ(host->CountInLog("<Network> Charge "), 1) << host->Log();
}

TEST_F(ExplosivesProgramTest, AClientsAirstrikeFliesOnceOnEveryMachineAndHurtsItsCallerOnce)
{
    ASSERT_NO_FATAL_FAILURE(JoinHostWithBravo());
    Character& alpha = *mission->roster.controlledCharacter;
    auto* radio = Carried<AirStrikeItem>(alpha);
    ASSERT_NE(radio, nullptr) << "the loadout has no radio: " << Names(alpha);

    ASSERT_TRUE(TakeByKey(alpha, radio)) << ReadFile("q3D.log");
    ASSERT_EQ(alpha.GetHeldItem(), radio);
    Click(SDL_BUTTON_LEFT);
    ASSERT_EQ(ScheduledEventList::Count(), 1) << "the strike was not called here\n" << ReadFile("q3D.log");
    auto* strike = dynamic_cast<AirStrike*>(ScheduledEventList::At(0));
    ASSERT_NE(strike, nullptr);
    const Vector3 target = strike->GetOrder().target;

    // The caller stands near the edge of the blast (50 units off) when the bombs fall: it reaches
    // him, weakened enough to leave him alive. He goes there at once, before the bombs can fall
    // on a slow machine, and stands on the ground: his position is his body's centre, which set
    // at the ground's height would sink him into it.
    Vector3 near = target + Vector3(50.0f, 0.0f, 0.0f);
    const float ground = mission->GetGroundHeight(near + Vector3(0.0f, 50.0f, 0.0f));
    if (ground < 1.0e30f)
        near.y = ground + alpha.radii.y;
    alpha.position = near;
    if (auto* soldier = dynamic_cast<Player*>(&alpha))
        soldier->sendNow = 1;

    // Every change of his health from here on: one report of one blast is one fall.
    const int before = alpha.health;
    std::vector<int> seen = {before};
    const auto watch = [&] {
        if (alpha.health != seen.back())
            seen.push_back(alpha.health);
    };

    // A second strike is refused while this one runs (its bombs fall seconds later): the caller
    // reads why, and the radio does not stay in his hands. On a loaded machine the whole strike
    // can be over before the choice is taken, and there is nothing left to refuse.
    const auto refused = [] {
        for (const Application::Notice& notice : Application::Instance()->GetNotices())
            if (notice.text == "Can't call another air strike while one is in progress.")
                return true;
        return false;
    };
    Press(ItemKey(alpha, radio));
    EXPECT_TRUE(TurnMainLoopUntil([&] {
        watch();
        return refused() || ScheduledEventList::Count() == 0;
    })) << ReadFile("q3D.log");
    if (refused())
        EXPECT_NE(alpha.GetHeldItem(), radio);

    char called[160];
    std::snprintf(called, sizeof called, "<Network> Airstrike of soldier %u on (%.1f, %.1f, %.1f)",
                  unsigned(std::uint16_t(alpha.GetID())), double(target.x), double(target.y), double(target.z));
    const char* fell = "Airstrike: the first bomb falls";
    ASSERT_TRUE(TurnMainLoopUntil([&] {
        watch();
        return host->CountInLog(called) >= 1 && bravo->CountInLog(called) >= 1 &&
               ReadFile("q3D.log").find(fell) != std::string::npos && host->CountInLog(fell) >= 1 &&
               bravo->CountInLog(fell) >= 1 && seen.size() > 1;
    })) << called << "\n" << Logs();
    // Long enough for a second report to come back, had anyone sent one.
    const auto settle = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (std::chrono::steady_clock::now() < settle) {
        TurnMainLoop();
        watch();
    }
    ASSERT_GE(seen.size(), 2u);
    EXPECT_LT(seen[1], before);
    EXPECT_GT(seen[1], 1) << "the blast was meant to leave him alive";
    // After the one fall his health only comes back (a respawn), never falls again.
    for (std::size_t i = 2; i < seen.size(); ++i)
        EXPECT_GT(seen[i], seen[i - 1]) << "the blast hurt him twice: " << seen[i - 1] << " then " << seen[i] << Logs();

    // Each machine flew it once, and none but the host and Bravo heard of it.
    EXPECT_EQ(host->CountInLog(fell), 1) << host->Log();
    EXPECT_EQ(bravo->CountInLog(fell), 1) << bravo->Log();
    EXPECT_EQ(host->CountInLog(called), 1);
    EXPECT_EQ(bravo->CountInLog(called), 1);
    EXPECT_EQ(ReadFile("q3D.log").find("<Network> Airstrike of soldier"), std::string::npos);
}

} // namespace
