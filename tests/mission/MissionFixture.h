#pragma once

// The in-game state on the real renderer library, headless, with the generated demo data linked
// or copied into the test's folder, and the mission started as the briefing starts it.

#include "app/program/ScreenTable.h"
#include "tests/app/AppFixture.h"

#include "app/framework/Application.h"
#include "campaign/CampaignState.h"
#include "characters/player/Player.h"
#include "menus/flow/Briefing.h"
#include "mission/MissionState.h"
#include "mission/rules/Squad.h"
#include "mission/rules/SquadSetup.h"

#include <cstdio>
#include <filesystem>
#include <initializer_list>

class MissionFixture : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        OpenDevice(800, 600);
        OpenSound();
        // Every frame lasts 1/30 s of game time, so that a frame the machine took long over
        // steps the level as far as a quick one.
        App()->SetFrameClock([] { return 1.0f / 30.0f; });
    }

    void TearDown() override
    {
        if (LoadingBackdrop) {
            LoadingBackdrop->Destroy();
            LoadingBackdrop = nullptr;
        }
        AppTest::TearDown();
    }

    // The demo data, with the given top-level folders copied (so the test may change them) and
    // the others linked.
    void UseDemoData(std::initializer_list<const char*> copied = {})
    {
        for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(BEXAL_DATA_DIR)) {
            if (!entry.is_directory())
                continue;
            bool copy = false;
            for (const char* name : copied)
                copy = copy || entry.path().filename() == name;
            if (copy)
                std::filesystem::copy(entry.path(), folder / entry.path().filename(), std::filesystem::copy_options::recursive);
            else
                std::filesystem::create_directory_symlink(entry.path(), folder / entry.path().filename());
        }
    }

    // The program's one mission state, which the fixtures and their tests work on.
    static MissionState* Mission() { return MissionState::Instance(); }
    static Application* App() { return Application::Instance(); }

    // A player squad of one soldier (the first model) for the slot on the team, this machine's own
    // when `local`, its soldier driven by a person when `human`; null, and the test fails, when
    // the mission refuses the squad.
    static Player* AddOneSoldierSquad(int slot, int team, bool local = false, bool human = false)
    {
        SquadSetup setup;
        setup.members[0] = 0;
        setup.team = std::uint8_t(team);
        Squad* squad = Mission()->squads.CreatePlayerSquad(local, setup, slot);
        EXPECT_NE(squad, nullptr) << "no squad for slot " << slot;
        if (!squad)
            return nullptr;
        Player* soldier = squad->GetMember(0);
        if (human)
            soldier->controller = Player::kLocalHuman;
        return soldier;
    }

    // Starts the mission as the briefing does.
    MissionState* StartMission(const char* path = "Maps/Demo/Demo.mis")
    {
        MissionState* mission = Mission();
        std::snprintf(mission->session.commandLineMap, sizeof mission->session.commandLineMap, "%s", path);
        Screens().Get<Briefing>()->startAtOnce = true;
        App()->SetState(Screens().Get<Briefing>());
        App()->Update();
        return mission;
    }
};

// The demo mission's level with its item names resolved through the campaign's registry, as the
// program wires it; a level still present is unloaded at the end.
class DemoMissionTest : public MissionFixture {
protected:
    void SetUp() override
    {
        MissionFixture::SetUp();
        UseDemoData();
        Mission()->links.findItemDefinition = ItemLookUp();
    }

    void TearDown() override
    {
        MissionState* mission = Mission();
        if (mission->IsLevelPresent())
            mission->UnloadLevel();
        mission->links.findItemDefinition = nullptr;
        MissionFixture::TearDown();
    }
};
