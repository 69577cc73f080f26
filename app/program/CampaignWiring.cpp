#include "app/program/CampaignWiring.h"

#include <memory>

#include "app/framework/Application.h"
#include "campaign/CampaignState.h"
#include "media/Sound2D.h"
#include "mission/MissionState.h"

void InstallCampaign()
{
    // Made on first use, not here: a screen that never reaches the campaign never needs its data.
    CampaignState::SetMaker([] {
        Application& application = *Application::Instance();
        // The buzzer before the in-game state: a campaign without it is refused with its own
        // error, not with the first sound the in-game state misses.
        std::unique_ptr<Sound2D> buzzer = CampaignState::LoadBuzzer(application);
        return std::make_unique<CampaignState>(std::move(buzzer), *MissionState::Instance(), application);
    });
}
