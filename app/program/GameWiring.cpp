#include "app/program/GameWiring.h"

#include "app/framework/Application.h"
#include "app/framework/Options.h"
#include "app/framework/Widget.h"
#include "app/program/CampaignWiring.h"
#include "app/program/Program.h"
#include "app/program/ScreenTable.h"
#include "campaign/CampaignState.h"
#include "menus/flow/Briefing.h"
#include "menus/flow/BriefingArt.h"
#include "menus/flow/Debrief.h"
#include "menus/flow/DebriefArt.h"
#include "menus/flow/EscMenu.h"
#include "mission/MissionState.h"
#include "mission/drawing/OverheadMap.h"
#include "mission/input/ChatLine.h"
#include "multiplayer/ProfanityFilter.h"
#include "multiplayer/RemoteProcedures.h"
#include "platform/net/MasterClient.h"
#include "renderer/Device.h"

void InstallGameHooks()
{
    InstallCampaign();
    Application* application = Application::Instance();
    Application::Hooks hooks;
    hooks.networkRole = &MissionState::Instance()->session;
    hooks.pumpNetwork = [] {
        MissionState::Instance()->joining.PumpNetwork();
        // A listed host keeps its rules current on the master server during play too.
        if (platform::net::MasterClient* master = Program().masterClient.get())
            master->Update(0);
    };
    ChatLine* chat = &ChatLine::Instance();
    hooks.commandLineTop = [chat] { return chat->GetTop(); };
    MissionState* mission = MissionState::Instance();
    hooks.noticesTop = [mission] {
        const OverheadMap* map = mission->hud.overheadMap.get();
        return map ? map->GetShownBottom() + 4 : 0;
    };
    // Typing a chat line must not walk the soldier or work his keys.
    hooks.keysTyped = [chat] { return chat->IsOpen(); };
    application->SetHooks(std::move(hooks));
    // The screens before and after a mission draw the line and keep it typing.
    ProgramScreens().Get<Briefing>()->SetChatLine(chat);
    ProgramScreens().Get<Debrief>()->SetChatLine(chat);
    ProgramScreens().Get<BriefingArt>()->SetChatLine(chat);
    ProgramScreens().Get<DebriefArt>()->SetChatLine(chat);

    // The item registry belongs to the campaign, above the mission; a saved game in the middle of
    // a campaign brings the campaign into being to load it into.
    MissionState::Instance()->InstallCampaignServices(
        CampaignState::LookUpItemDefinition, []() -> CampaignLink* { return &CampaignState::Instance()->GetLink(); });

    Options* options = Options::Instance();
    // A changed name goes to the server at once while connected.
    options->SetNameSender(ClientSendPlayerName);
    options->SetApplyListener([](const Options& applied) {
        if (applied.GetOption(Options::ProfanityFilterOn))
            ProfanityFilter::Enable();
        else
            ProfanityFilter::Disable();
        // Fog follows at once while a level runs under the in-game menu.
        Application* application = Application::Instance();
        Device* device = application->GetDevice();
        if (device && application->GetPreviousState() == ProgramScreens().Get<EscMenu>() &&
            MissionState::Instance()->IsLevelLoaded())
            device->SetFogEnable(applied.GetOption(Options::Fog) != 0);
    });
}
