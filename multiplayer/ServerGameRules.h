#pragma once

#include "mission/modes/GameRules.h"

class SessionTransport;

// The game's rules as the mission reads them: the fields of the host's own server settings, or of
// the client's copy.
class ServerGameRules : public GameRulesSource {
public:
    explicit ServerGameRules(SessionTransport& transport) : transport(transport) {}

    GameRules Rules() override;
    void WriteOptionRules(const GameRules& chosen, ServerSettings* settings) override;

private:
    SessionTransport& transport;
};
