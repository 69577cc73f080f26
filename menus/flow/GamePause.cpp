#include "menus/flow/GamePause.h"

#include "app/framework/Application.h"
#include "media/SoundSystem.h"
#include "mission/RunningMission.h"

void GamePause::Begin()
{
    if (held || mission.IsNetworkGame() || mission.IsPaused())
        return;
    if (SoundSystem* sound = application.GetSoundSystem())
        sound->PauseAll();
    mission.SetPaused(true);
    held = true;
}

void GamePause::End()
{
    if (!held)
        return;
    held = false;
    if (SoundSystem* sound = application.GetSoundSystem())
        sound->ResumeAll();
    mission.SetPaused(false);
}
