/*
 * Runs a typed command line through the mission's command set and draws the vote status.
 * ExecuteCommand bundles the state's own parts into a CommandedMission for
 * MissionCommands::Execute. DrawVoteStatus stacks the vote lines in Courier, starting a third of
 * the way down the target.
 */
#include "mission/MissionState.h"

#include "app/framework/Application.h"
#include "engine/font/BitmapFont.h"
#include "renderer/Device.h"

#include <algorithm>
#include <string>

bool MissionState::ExecuteCommand(const char* text)
{
    CommandedMission parts{level, roster, session, hud, controls, match, *this, chatting.Audience(), networkSaves, gameMode,
                           *this, *this};
    return commands.Execute(parts, text);
}

void MissionState::DrawVoteStatus()
{
    Application* application = Application::Instance();
    Device* device = application->GetDevice();
    BitmapFont* font = application->GetFont(Application::Courier);
    if (!device || !font)
        return;
    int y = device->GetTargetHeight() / 3;
    for (const std::string& status : voting.VoteStatusLines()) {
        font->DrawText(device, 20, y, 1.0f, status.c_str());
        // A status holding newlines advances one line height per line it spans, so "a\nb" moves y
        // down two lines.
        y += font->GetLineHeight() * int(1 + std::count(status.begin(), status.end(), '\n'));
    }
}
