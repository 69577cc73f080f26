#pragma once

#include <string>

class Application;
class Character;
class MissionLevel;
class MissionRoster;
class MissionSession;
class MissionSquads;

// The names the HUD's labels give friendly soldiers, over the parts that know them: the players'
// names, the squads and the level's name entries.
struct SoldierLabels {
    const Application& application;
    const MissionLevel& level;
    const MissionRoster& roster;
    const MissionSquads& squads;
    const MissionSession& session;

    // The name a friendly soldier's label gives: his player's in a network game, the squad's own
    // name entry in a single game, else "Friendly Soldier"; " (KIA)" for the dead.
    std::string Of(Character& character) const;
};
