#pragma once

#include <string>

class Character;
class SessionLevel;
struct ItemDefinition;

// The line that announces a death in a multiplayer game.
namespace handlers {

class Shell;

// A character's name in a kill line: a player's soldier goes by its player's name (" (AI)" after
// it while the computer drives it), anybody else is "Enemy soldier"; no character is "some unknown
// player".
std::string KillName(const Shell& shell, Character* character);

// The kill line: the weapon definition's kill, team-kill or self-kill template with '@' for the
// killer's name and '#' for the victim's; without a definition the built-in lines.
std::string KillMessageText(const std::string& victim, const std::string* killer, const ItemDefinition* weapon,
                            bool byVehicle, bool teamKill, bool suicide);

// Builds the line for the two characters and the weapon's name and shows it for 5000 ms.
// The weapon's definition is looked up in the level's item definitions.
void ShowKillMessage(Shell& shell, const SessionLevel& level, Character* victim, Character* killer, const char* weaponName,
                     bool byVehicle, bool teamKill);

} // namespace handlers
