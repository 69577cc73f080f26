/*
 * Plays the campaign state's error sound, if it was loaded.
 */
#include "menus/campaign/Buzzer.h"

#include "campaign/CampaignState.h"
#include "media/Sound2D.h"

void PlayBuzzer()
{
    if (Sound2D* buzzer = CampaignState::Instance()->errorSound.get())
        buzzer->Play();
}
