#pragma once

#include "mission/session/SessionChat.h"
#include "mission/session/SessionLevel.h"
#include "mission/session/SessionLife.h"
#include "mission/session/SessionMatch.h"
#include "mission/session/SessionRoster.h"
#include "mission/session/SessionSaves.h"
#include "mission/session/SessionVotes.h"

// What the network's handlers reach of the running mission, by concern, handed to them when
// they are registered.
struct SessionAccess {
    SessionMatch& match;
    SessionRoster& roster;
    SessionVotes& votes;
    SessionSaves& saves;
    SessionChat& chat;
    SessionLevel& level;
    SessionLife& life;
};
