#pragma once

class ChatAudience;

// Who hears the chat on this machine: the others as the local player keeps them (ignored players,
// reply target, typing markers), his team, and the beep of a line that comes in.
class SessionChat {
public:
    virtual ~SessionChat() = default;

    virtual ChatAudience& Audience() = 0;
    virtual int LocalTeam() const = 0;
    virtual void PlayChatBeep() = 0;
};
