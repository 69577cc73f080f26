#pragma once

#include <functional>

#include "app/framework/Application.h"
#include "app/framework/GameState.h"
#include "campaign/mission/CampaignMissionLink.h"
#include "campaign/model/CampaignModel.h"

class Character;
class ItemRegistry;
class CampaignMissions;

// The campaign's face: the campaign screen, and the holder of the campaign's model (roster,
// plan, clock, counters, files). The running level and the saved games reach the model through
// the link it installs in the in-game state; the screens through GetModel.
class CampaignState : public GameState {
public:
    // The campaign runs its missions in the in-game state (what it does with them), shows its
    // messages and screens through the application and reads its soldiers' items from the
    // program's item definitions; all three outlive it.
    CampaignState(CampaignMissions& missions, Application& application, ItemRegistry& items);
    ~CampaignState() override;
    CampaignState(const CampaignState&) = delete;
    CampaignState& operator=(const CampaignState&) = delete;

    void Update() override {}
    void Draw() override {}
    int GetSaveKind() const override { return Application::CampaignKind; }

    // --- the campaign's model ---
    CampaignModel& GetModel() { return model; }
    CampaignLink& GetLink() { return link; }
    bool IsActive() const { return model.IsActive(); }
    // The files the campaign reads once (default loadout, models, random names, terrain types);
    // q3DError as their messages say. Run by LoadRoster, and by a saved campaign's load, on first
    // use.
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
    // In a network game (hosting or joined), empties each of the six names that is the item name
    // of a primary or secondary weapon's definition.
    void StripWeaponsFromLoadout(char (*names)[SoldierRecord::ItemNameSize]);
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
    // Starts the mission of the pending prompt or event, the prompt cleared: the pending mission
    // file (an objective, a custom map; "None" names none), a landing-zone map (hot by the enemy
    // density under the squad) for an LZ prompt or a flare-call landing, or a battle map of the
    // terrain under the squad for an enemy contact. False when nothing is pending. q3DError when
    // no map can be found or read.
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

    CampaignMissions& missions;
    Application& application;
    ItemRegistry& items;
    CampaignModel model;
    CampaignMissionLink link{model};
    bool missionRaining = false;
    bool tookPart[CampaignModel::SquadSize] = {};
    char menuPaths[5][256] = {};
    int nextMenuPath = 0;
};
