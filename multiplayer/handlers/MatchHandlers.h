#pragma once

#include <cstdint>

#include "multiplayer/handlers/HandlerSupport.h"

class MissionNetwork;

namespace protocol {
class Dispatcher;
}

// The state of the host's game as every player keeps it: a mission runs (151), the game is paused
// (159), it waits for its players to load before it starts (162) and which of them have (163/164),
// the start countdown (130), the game clock (131), and the host's word that the game is to end
// (182, cleared by 186).
namespace handlers {

class Shell;

// A player whose data arrived joins the game as it stands: the mission runs (to that player), the
// game is paused and waits for its players to load (to every player, the notice shown here too).
void GreetJoiningPlayer(const HandlerLinks& links, const SessionAccess& mission, Shell& shell, std::uint16_t slot);

// A client has loaded the host's running game: the host learns that its player has loaded the
// level. While the game waits for its players (the host loaded a saved game), the player first
// takes back his place in it, named by the quick-save identifier file, asks for his team again
// and leaves the pause; without that file he only learns that he enters when the game starts.
void FinishLoadingRunningGame(MissionNetwork& network, const SessionAccess& mission, Shell& shell,
                              std::int64_t quickSaveId, std::uint16_t quickSaveNumber);

// `shell` shows the notices of the pause and of the players who finished loading.
void RegisterClientMatch(protocol::Dispatcher& dispatcher, const HandlerLinks& links, const SessionAccess& mission,
                         Shell& shell);
void RegisterHostMatch(protocol::Dispatcher& dispatcher, const HandlerLinks& links, const SessionAccess& mission,
                       Shell& shell);

} // namespace handlers
