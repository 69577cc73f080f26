#pragma once

#include "app/framework/Buzzer.h"
#include "app/program/ScreenTable.h"
#include "campaign/CampaignHolder.h"
#include "items/ItemRegistry.h"

#include <functional>

class Application;
class MissionState;
class Options;
class RunningMission;

// What the program makes of its own and hands to its screens and its in-game state: the item
// definitions, the sound of a refusal, the campaign (made when first asked for) and the table of
// screens. The application, the options and the in-game state it is made with outlive it. The
// screens go first, then the campaign, then the items.
class ProgramParts {
public:
    ProgramParts(Application& application, Options& options, MissionState& mission);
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
    ScreenTable screens;

private:
    Options& options;
    RunningMission& mission;
};
