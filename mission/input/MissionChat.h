#pragma once

#include "mission/input/ChatAudience.h"
#include "mission/session/SessionChat.h"

class MissionAudio;
class MissionRoster;

// The mission's chat audience as the network's chat records reach it: the others as the local
// player keeps them (held here), his team from the roster, and the beep of the mission's sounds.
class MissionChat : public SessionChat {
public:
    MissionChat(const MissionRoster& roster, MissionAudio& audio);
    MissionChat(const MissionChat&) = delete;
    MissionChat& operator=(const MissionChat&) = delete;

    ChatAudience& Audience() override { return audience; }
    int LocalTeam() const override;
    void PlayChatBeep() override;

private:
    ChatAudience audience;
    const MissionRoster& roster;
    MissionAudio& audio;
};
