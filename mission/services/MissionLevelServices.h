#pragma once

#include "characters/level/RunningLevel.h"
#include "items/WeaponItemQueries.h"
#include "mission/services/MissionAILevel.h"
#include "mission/services/MissionEnemyEvents.h"
#include "mission/services/MissionItemServices.h"
#include "mission/services/MissionSquadServices.h"
#include "mission/services/MissionStatistics.h"
#include "mission/services/MissionScene.h"

class Application;
class MissionState;
class Options;

// The mission's side of the running level: the services the game objects reach while a level of
// the mission is loaded. Made when the level loads, destroyed when it unloads; each service is
// handed the mission's parts it works on, which outlive the level, and the mission as the host of
// the level (MissionLevelHost) for what spans them. The session's role
// is the one answer to "single player, host or client"; the network session is the one the
// program handed the mission (none in tests of the mission alone: nothing is sent). The options
// are those the level loads with; the game objects read them through the running level. The
// items' messages go to the screen of the application the level runs in.
class MissionLevelServices {
public:
    MissionLevelServices(MissionState& mission, Application& application, const Options& options);

private:
    WeaponItemQueries weapons;
    MissionItemServices items;
    MissionSquadServices squad;
    MissionStatistics statistics;
    MissionScene scene;
    MissionAnimationSets animations;
    MissionBodySounds sounds;
    MissionAILevel ai;
    MissionEnemyEvents enemies;
    // Last, so that it ends first: no object reaches the services while they are taken down.
    RunningLevel level;
};
