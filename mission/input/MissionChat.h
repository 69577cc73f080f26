#pragma once

#include "mission/session/SessionChat.h"

class ChatAudience;
class MissionAudio;
class MissionRoster;

// The mission's chat audience as the network's chat records reach it: the others as the local
// player keeps them, his team from the roster, and the beep of the mission's sounds.
class MissionChat : public SessionChat {
public:
    MissionChat(ChatAudience& audience, const MissionRoster& roster, MissionAudio& audio);
    MissionChat(const MissionChat&) = delete;
    MissionChat& operator=(const MissionChat&) = delete;

    ChatAudience& Audience() override { return audience; }
    int LocalTeam() const override;
    void PlayChatBeep() override;

private:
    ChatAudience& audience;
    const MissionRoster& roster;
    MissionAudio& audio;
};
