#pragma once

#include "app/framework/Buzzer.h"
#include "app/program/ScreenTable.h"
#include "campaign/CampaignHolder.h"
#include "items/ItemRegistry.h"
#include "menus/common/ScreenNetwork.h"

#include <functional>
#include <memory>

class Application;
class GameNetwork;
class MissionState;
class Options;
class RunningMission;

// The screens' way to the client and server of the program's network, which the program makes
// after its parts and may make again after an error exit: it follows the program's holder of it.
class ProgramNetwork final : public ScreenNetwork {
public:
    explicit ProgramNetwork(const std::unique_ptr<GameNetwork>& network) : network(network) {}

    NetworkClient* Client() override;
    NetworkServer* Server() override;

private:
    const std::unique_ptr<GameNetwork>& network;
};

// What the program makes of its own and hands to its screens and its in-game state: the item
// definitions, the sound of a refusal, the campaign (made when first asked for) and the table of
// screens, and the screens' way to the network the program holds in `network`. The application,
// the options, the in-game state and that holder outlive it. The screens go first, then the
// campaign, then the items.
class ProgramParts {
public:
    ProgramParts(Application& application, Options& options, MissionState& mission,
                 const std::unique_ptr<GameNetwork>& network);
    // Takes back the ways to these parts that the program handed the in-game state and the
    // options record (InstallGameHooks, the choice of the first screen), so that neither reaches
    // them once they are gone.
    ~ProgramParts();
    ProgramParts(const ProgramParts&) = delete;
    ProgramParts& operator=(const ProgramParts&) = delete;

    // How the in-game state asks the item definitions: read on first use, then searched; null for
    // a null or empty name.
    std::function<const ItemDefinition*(const char* name)> ItemLookUp();

    ItemRegistry items;
    Buzzer buzzer;
    CampaignHolder campaign;
    ProgramNetwork network;
    ScreenTable screens;

private:
    Options& options;
    RunningMission& mission;
};
