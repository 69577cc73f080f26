/*
 * Answers the chat's team and beep queries from the referenced roster and audio, which must
 * outlive this object.
 */
#include "mission/input/MissionChat.h"

#include "mission/rules/MissionAudio.h"
#include "mission/rules/MissionRoster.h"

MissionChat::MissionChat(const MissionRoster& roster, MissionAudio& audio) : roster(roster), audio(audio)
{
}

int MissionChat::LocalTeam() const { return roster.localTeam; }

void MissionChat::PlayChatBeep() { audio.PlayBeep(); }
