#include "app/program/GameWiring.h"

#include "app/framework/Application.h"
#include "app/framework/Options.h"
#include "app/framework/Widget.h"
#include "app/program/Program.h"
#include "app/program/ProgramParts.h"
#include "app/program/ScreenTable.h"
#include "campaign/CampaignHolder.h"
#include "campaign/CampaignState.h"
#include "items/ItemRegistry.h"
#include "menus/flow/EscMenu.h"
#include "menus/host/HostGame.h"
#include "mission/MissionState.h"
#include "mission/drawing/OverheadMap.h"
#include "mission/input/ChatLine.h"
#include "multiplayer/ProfanityFilter.h"
#include "multiplayer/RemoteProcedures.h"
#include "platform/net/MasterClient.h"
#include "renderer/Device.h"
#include "world/World.h"

void InstallGameHooks(ProgramParts& parts, MissionState& missionState)
{
    Application* application = Application::Instance();
    MissionState* mission = &missionState;
    Application::Hooks hooks;
    hooks.networkRole = &mission->session;
    const ScreenTable* table = &parts.screens;
    hooks.pumpNetwork = [table, mission] {
        mission->joining.PumpNetwork();
        // A listed host keeps its rules current on the master server during play too (only the
        // host screen, made once listing is asked for, lists).
        if (auto* host = static_cast<HostGame*>(table->Made(ScreenId::HostGame)))
            host->ListConnectedPlayers();
        if (platform::net::MasterClient* master = Program().masterClient.get())
            master->Update(0);
    };
    ChatLine* chat = &ChatLine::Instance();
    hooks.commandLineTop = [chat] { return chat->GetTop(); };
    hooks.noticesTop = [mission] {
        const OverheadMap* map = mission->hud.overheadMap.get();
        return map ? map->GetShownBottom() + 4 : 0;
    };
    // Typing a chat line must not walk the soldier or work his keys.
    hooks.keysTyped = [chat] { return chat->IsOpen(); };
    application->SetHooks(std::move(hooks));
    ScreenTable& screens = parts.screens;

    // The item definitions and the campaign are the program's, above the mission: the mission
    // reads the definitions on first use, and a saved game in the middle of a campaign brings the
    // campaign into being to load it into.
    CampaignHolder& campaign = parts.campaign;
    mission->InstallCampaignServices(
        parts.ItemLookUp(), [&campaign]() -> CampaignLink* { return &campaign.Get().GetLink(); },
        [&parts] { parts.items.Free(); });
    // A level's vehicles go by definitions of the registry, which the level makes for them and
    // takes away again when it goes.
    ItemRegistry& items = parts.items;
    mission->InstallLevelDefinitions([&items](const char* name) { return &items.VehicleDefinition(name); },
                                     [&items] { items.RemoveLevelDefinitions(); });

    Options* options = Options::Instance();
    // A changed name goes to the server at once while the program's client is connected.
    ScreenNetwork* network = &parts.network;
    options->SetNameSender([network](const char* name) {
        if (NetworkClient* client = network->Client())
            ClientSendPlayerName(*client, name);
    });
    options->SetApplyListener([&screens, mission](const Options& applied) {
        if (applied.GetOption(Options::ProfanityFilterOn))
            ProfanityFilter::Enable();
        else
            ProfanityFilter::Disable();
        // Fog follows at once while a level runs under the in-game menu (asked of the table
        // without making it: a menu never made was never the screen before this one); the world
        // keeps the choice, so that its water and the next change of the time of day keep it too.
        Application* application = Application::Instance();
        Device* device = application->GetDevice();
        GameState* escMenu = screens.Made(ScreenId::EscMenu);
        if (device && escMenu && application->GetPreviousState() == escMenu && mission->IsLevelLoaded()) {
            const bool fog = applied.GetOption(Options::Fog) != 0;
            device->SetFogEnable(fog);
            if (World* world = mission->level.world)
                world->fogOff = !fog;
        }
    });
}
