#include "app/program/ProgramParts.h"

#include "app/framework/Options.h"
#include "campaign/CampaignState.h"
#include "characters/level/NetworkSession.h"
#include "mission/MissionState.h"
#include "multiplayer/GameNetwork.h"

NetworkClient* ProgramNetwork::Client() { return network ? &network->Client() : nullptr; }
NetworkServer* ProgramNetwork::Server() { return network ? &network->Server() : nullptr; }

// A client that does not host reads the item definitions the server sent. The session's role, not
// the running level's: the definitions may load before a level hands its services over.
ProgramParts::ProgramParts(Application& application, Options& options, MissionState& mission,
                           const std::unique_ptr<GameNetwork>& network)
    : items([&mission] { return IsRemoteClient(mission.session.Role()); }), buzzer(application),
      campaign(mission, application, items), network(network),
      screens(application, options, mission, campaign, items, buzzer, this->network),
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
