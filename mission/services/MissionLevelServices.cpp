/*
 * Builds every service the running level hands to its game objects, wiring each to the parts of
 * one MissionState it reads or changes. It then builds the running level itself from pointers to
 * those services. The mission also stands in as the level host, and as the session life, for
 * whatever spans several parts.
 */
#include "mission/services/MissionLevelServices.h"

#include "mission/MissionState.h"

// The mission's upper-body folder names are read as rows of this width.
static_assert(MissionLoading::UpperBodyNameSize == 32);

// Members are built in declaration order, so every service exists before level takes its address.
// Squad fills four of the level's slots: command, controls, records and game mode. Weapons is
// built with no arguments. The options and network session are held by pointer, so they must
// outlive the level.
MissionLevelServices::MissionLevelServices(MissionState& mission, Application& application, const Options& options)
    : items(mission.level, mission.hud, mission.audio, mission,
            {.roster = mission.roster,
             .counters = mission.roster.statistics,
             .saveFields = mission.saves.fields,
             .match = mission.match,
             .cheats = mission.commands.cheats},
            application),
      squad(mission.level, mission.roster, mission.squads, mission.hud, mission.audio, mission,
            {.match = mission.match,
             .inputCaptured = mission.controls.inputCaptured,
             .movementFrozen = mission.controls.movementFrozen},
            mission.gameMode),
      statistics(mission, mission.roster, mission.roster.statistics, mission.links.findItemDefinition),
      scene(mission.level, mission.roster, mission.match, mission, mission,
            {.distanceCulling = mission.hud.distanceCulling,
             .tutorial = mission.session.tutorial,
             .cheats = mission.commands.cheats}),
      animations({.names = mission.loading.upperBodyFolders,
                  .count = mission.loading.upperBodyFolderCount,
                  .ambient = mission.loading.ambientUpperBody}),
      sounds(mission.audio),
      ai(mission.level, mission.roster, mission.audio, mission, mission.commands.developer),
      enemies(mission.level, mission.hud, mission, mission.commands.developer),
      level({.weapons = &weapons,
             .network = mission.GetNetworkSession(),
             .role = &mission.session,
             .items = &items,
             .command = &squad,
             .controls = &squad,
             .records = &squad,
             .statistics = &statistics,
             .gameMode = &squad,
             .scene = &scene,
             .animations = &animations,
             .sounds = &sounds,
             .ai = &ai,
             .enemies = &enemies,
             .options = &options})
{
}
