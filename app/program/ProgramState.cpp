#include "app/program/Program.h"

#include "app/program/ProgramParts.h"

#include "media/InputSystem.h"
#include "media/SoundSystem.h"
#include "multiplayer/GameNetwork.h"
#include "multiplayer/ServerGameRules.h"
#include "multiplayer/senders/GameNetworkTransport.h"
#include "platform/net/MasterClient.h"
#include "platform/os/Window.h"

ProgramState::ProgramState() = default;
ProgramState::~ProgramState()
{
    // Parts the list of long-lived objects never destroyed (an error exit) are left to the
    // process's end: their screens cannot go after the device they drew with.
    static_cast<void>(parts.release());
}

ProgramState& Program()
{
    static ProgramState program;
    return program;
}
