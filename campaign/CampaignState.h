#pragma once

#include <functional>
#include <memory>

#include "app/framework/Application.h"
#include "app/framework/GameState.h"
#include "campaign/mission/CampaignMissionLink.h"
#include "campaign/model/CampaignModel.h"
#include "items/ItemRegistry.h"

class Character;
class MissionState;
class Sound2D;

// The campaign's face: the campaign screen, and the holder of the campaign's model (roster,
// plan, clock, counters, files) and of the item registry of the whole program. The
// running level and the saved games reach the model through the link it installs in the
// in-game state; the screens through GetModel.
class CampaignState : public GameState {
public:
    // The program's campaign, made on first use by the maker the program installed; q3DError
    // while none is installed, and whatever the maker raises.
    static CampaignState* Instance();
    using Maker = std::function<std::unique_ptr<CampaignState>()>;
    static void SetMaker(Maker maker);

    // The campaign runs its missions in the in-game state and shows its messages and screens
    // through the application. Its buzzer comes loaded: the maker loads it before it reaches the
    // in-game state (LoadBuzzer).
    CampaignState(std::unique_ptr<Sound2D> buzzer, MissionState& mission, Application& application);
    // "Sound/buzzer.wav" with the application's sound system; q3DError "Error loading
    // Sound/buzzer.wav" when it cannot be loaded.
    static std::unique_ptr<Sound2D> LoadBuzzer(Application& application);
    ~CampaignState() override;
    CampaignState(const CampaignState&) = delete;
    CampaignState& operator=(const CampaignState&) = delete;

    void Update() override {}
    void Draw() override {}
    int GetSaveKind() const override { return Application::CampaignKind; }

    // The buzzer that refuses a key on the options screen.
    std::unique_ptr<Sound2D> errorSound;

    // --- the program's item definitions ---
    ItemRegistry& Items() { return items; }
    // The registry as the mission asks it: read on first use, then searched.
    static const ItemDefinition* LookUpItemDefinition(const char* name);

    // --- the campaign's model ---
    CampaignModel& GetModel() { return model; }
    CampaignLink& GetLink() { return link; }
    bool IsActive() const { return model.IsActive(); }
    // The files the campaign reads once (default loadout, models, random names, terrain types);
    // q3DError as their messages say. Run by LoadRoster on first use.
    void LoadCampaignData();
    // Reads the 29 soldier files (each fault shown for 10000 ms and replaced by a recruit) and
    // restarts the campaign mission.
    void LoadRoster();
    bool ReadSoldierFile(const char* path, int i);
    SoldierFileContext GetSoldierFileContext();
    // Puts a record into a roster place (or dismisses with an empty record, Model().PlaceSoldier),
    // then copies the squad into the in-game state; outside a running campaign only that record
    // goes into squad slot 0.
    void PlaceSoldier(const SoldierRecord& record, int slot);
    // Refills with the "First Aid Kit" definition's item name for the empty slots.
    void RefillSquad(bool all);
    void RestartMission();
    // "Maps/%s/Menus/Campaign" with the campaign folder, then "/" and file unless file begins
    // with a slash; five rotating buffers.
    const char* GetMenuPath(const char* file);

    // --- missions ---
    // Starts a campaign mission on the in-game state's mission path: kind 0 objective, 1 battle
    // map, 2 LZ map, 3 flare-call landing.
    void StartMission(int kind, int timeOfDay, bool raining);
    // Starts the mission of the pending prompt or event: the pending mission file (an objective,
    // a custom map), a landing-zone map (hot by the enemy density under the squad) for an LZ
    // prompt or a flare-call landing, or a battle map of the terrain under the squad for an
    // enemy contact. False when nothing is pending. q3DError when no map can be found.
    bool BeginPendingEvent();
    // Told once by the in-game state when the mission's result is first set.
    void OnMissionFinished();
    // The squad records into the in-game state's squad, and back after the mission.
    void CopySquadToMission();
    void StoreSquadFromMission();
    // What a soldier carries back into his roster place (the model's StoreItemsBrought); the knife
    // and what the level itself lent are left out, a weapon brings its cartridges and magazines.
    void StoreCarriedItems(const Character& soldier, int place);

private:
    std::function<void(const char*)> ShowSoldierError();

    MissionState& mission;
    Application& application;
    ItemRegistry items;
    CampaignModel model;
    CampaignMissionLink link{model};
    bool campaignDataLoaded = false;
    bool missionRaining = false;
    bool tookPart[CampaignModel::SquadSize] = {};
    char menuPaths[5][256] = {};
    int nextMenuPath = 0;
};
