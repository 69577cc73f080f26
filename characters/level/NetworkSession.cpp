/*
 * Free functions that answer each network query through the running level's session or role, so
 * callers need not reach RunningLevel; with no level, NoLevel answers.
 */
#include "characters/level/NetworkSession.h"

#include "characters/level/RunningLevel.h"

namespace {

NetworkSession& Session() { return RunningLevel::Network(); }
NetworkRole Role() { return RunningLevel::Role().Role(); }

} // namespace

bool IsNetworkServerActive() { return IsHost(Role()); }
bool IsNetworkGame() { return IsNetworkGame(Role()); }
bool IsNetworkRemoteClient() { return IsRemoteClient(Role()); }
CharacterServerSettings GetCharacterServerSettings() { return Session().ServerSettings(); }
std::uint32_t GetNetworkTime() { return Session().Time(); }
NetworkSession& LevelSession() { return Session(); }


