#include "menus/flow/GamePause.h"

#include "app/framework/Application.h"
#include "media/SoundSystem.h"
#include "mission/MissionState.h"

void GamePause::Begin()
{
    MissionState* mission = MissionState::Instance();
    if (held || mission->session.IsNetworkGame() || mission->controls.paused)
        return;
    if (SoundSystem* sound = Application::Instance()->GetSoundSystem())
        sound->PauseAll();
    mission->controls.paused = true;
    held = true;
}

void GamePause::End()
{
    if (!held)
        return;
    held = false;
    MissionState* mission = MissionState::Instance();
    if (SoundSystem* sound = Application::Instance()->GetSoundSystem())
        sound->ResumeAll();
    mission->controls.paused = false;
}
