#pragma once

// The developer's display and rule switches of a running mission, set by the cheat words and read
// by the level's services: the AI's log lines suppressed and its debug drawing on, the enemies'
// and neutrals' damage ignored, the enemies' levels of detail used, their routes and sensor cones
// drawn.
struct DeveloperSwitches {
    bool aiLogSuppressed = false;
    bool aiDebugDraw = false;
    bool enemiesIgnoreDamage = false;
    bool neutralsIgnoreDamage = false;
    bool levelOfDetail = true;
    bool routeDebug = false;
    bool sensorDebug = false;
};
