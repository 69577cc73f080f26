#include "mission/input/MissionChat.h"

#include "mission/rules/MissionAudio.h"
#include "mission/rules/MissionRoster.h"

MissionChat::MissionChat(ChatAudience& audience, const MissionRoster& roster, MissionAudio& audio)
    : audience(audience), roster(roster), audio(audio)
{
}

int MissionChat::LocalTeam() const { return roster.localTeam; }

void MissionChat::PlayChatBeep() { audio.PlayBeep(); }
