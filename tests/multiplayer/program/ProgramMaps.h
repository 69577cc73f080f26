#pragma once

// The maps of the demo data set that the games of several copies play.

namespace programrun {

inline constexpr const char* ArenaMap = "Maps/Multiplayer/arena.mpb";  // a deathmatch map
inline constexpr const char* DemoMap = "Maps/Demo/Demo.mis";           // the demo mission, played together
inline constexpr const char* CoopMission = "Maps/MPCoop/mission.mis";  // the cooperative mission

} // namespace programrun
