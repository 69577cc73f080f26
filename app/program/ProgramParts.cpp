#include "app/program/ProgramParts.h"

#include "app/framework/Options.h"
#include "campaign/CampaignState.h"
#include "characters/level/NetworkSession.h"
#include "mission/MissionState.h"

// A client that does not host reads the item definitions the server sent. The session's role, not
// the running level's: the definitions may load before a level hands its services over.
ProgramParts::ProgramParts(Application& application, Options& options, MissionState& mission)
    : items([&mission] { return IsRemoteClient(mission.session.Role()); }), buzzer(application),
      campaign(mission, application, items), screens(application, options, mission, campaign, items, buzzer),
      options(options), mission(mission)
{
}

std::function<const ItemDefinition*(const char* name)> ProgramParts::ItemLookUp()
{
    return [this](const char* name) { return items.LoadAndFind(name); };
}

ProgramParts::~ProgramParts()
{
    mission.InstallCampaignServices({}, {}, {});
    mission.InstallLevelDefinitions({}, {});
    mission.InstallScreens({});
    mission.InstallPathEditorQuery({});
    options.SetApplyListener({});
}
