#pragma once

#include "menus/common/ScreenFlow.h"

#include <array>
#include <memory>
#include <vector>

class Application;
class Buzzer;
class CampaignHolder;
class GameState;
class ItemRegistry;
class MissionState;
class Options;
class ScreenNetwork;

// The program's screens, one per identifier, each made on first use with what the table was
// handed and this table as its flow (ScreenContext), and owned here until the table goes. What
// it is handed outlives it; of the mission the screens get its interfaces by concern.
class ScreenTable final : public ScreenFlow {
public:
    ScreenTable(Application& application, Options& options, MissionState& mission, CampaignHolder& campaign,
                ItemRegistry& items, Buzzer& buzzer, ScreenNetwork& network);
    ~ScreenTable();
    ScreenTable(const ScreenTable&) = delete;
    ScreenTable& operator=(const ScreenTable&) = delete;

    GameState* Screen(ScreenId id) override;
    int GoTo(ScreenId id) override;
    // The screen when it was made already, else null (nothing is made).
    GameState* Made(ScreenId id) const;
    // What every screen of this table is made with.
    ScreenContext Context() { return {application, options, *this, mission, campaign, items, buzzer, network}; }

private:
    std::unique_ptr<GameState> Make(ScreenId id);

    Application& application;
    Options& options;
    MissionAccess mission;
    CampaignHolder& campaign;
    ItemRegistry& items;
    Buzzer& buzzer;
    ScreenNetwork& network;
    std::array<std::unique_ptr<GameState>, static_cast<int>(ScreenId::Count)> screens;
    std::vector<ScreenId> madeOrder;
};
