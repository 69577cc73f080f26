/*
 * Turns a death into the one-line announcement a multiplayer game shows. ShowKillMessage looks up
 * the weapon's definition in the level and names both characters through KillName. It then hands
 * them to KillMessageText, which fills the definition's template or falls back to fixed lines, and
 * the shell shows the result. No state is kept between calls.
 */
#include "multiplayer/handlers/KillMessage.h"

#include "characters/body/Character.h"
#include "items/ItemDefinition.h"
#include "mission/session/SessionLevel.h"
#include "multiplayer/handlers/HandlerSupport.h"
#include "multiplayer/handlers/Shell.h"

namespace handlers {

namespace {

constexpr int kComputerControlled = 2;
// The name of no character.
constexpr const char* kUnknownPlayer = "some unknown player";

} // namespace

std::string KillName(const Shell& shell, Character* character)
{
    if (!character)
        return kUnknownPlayer;
    const int slot = OwningSlot(character);
    // Only slots 0 to 31 get a player's name; any other value from OwningSlot, a negative one
    // included, is treated as an enemy.
    if (slot < 0 || slot >= 32)
        return "Enemy soldier";
    std::string name = shell.GetPlayerName(slot);
    if (character->GetController() == kComputerControlled)
        name += " (AI)";
    return name;
}

namespace {

// Each '@' and '#' is replaced wherever it occurs, so with killer "Red" and victim "Blue" the
// template "@ shot #" gives "Red shot Blue".
std::string FillTemplate(const char* text, const std::string& killer, const std::string& victim)
{
    std::string line;
    for (const char* c = text; *c; ++c) {
        if (*c == '@')
            line += killer;
        else if (*c == '#')
            line += victim;
        else
            line += *c;
    }
    return line;
}

} // namespace

std::string KillMessageText(const std::string& victim, const std::string* killer, const ItemDefinition* weapon,
                            bool byVehicle, bool teamKill, bool suicide)
{
    const std::string killerName = killer ? *killer : kUnknownPlayer;
    if (weapon) {
        // A suicide picks the self-kill template even when teamKill is also set.
        const char* text = suicide ? weapon->suicideMessage : teamKill ? weapon->teamKillMessage : weapon->killMessage;
        return FillTemplate(text, killerName, victim);
    }
    // A vehicle names its driver even when nobody is known to drive it.
    if (byVehicle)
        return killerName + " killed " + victim + " with a vehicle";
    // Checked after the vehicle case, so a vehicle kill by nobody known still reads as a vehicle
    // kill.
    if (!killer)
        return victim + " killed by an unknown player.";
    if (suicide)
        return victim + " killed himself.";
    if (teamKill)
        return victim + " TEAMKILLED by " + *killer;
    return victim + " killed by " + *killer;
}

void ShowKillMessage(Shell& shell, const SessionLevel& level, Character* victim, Character* killer, const char* weaponName,
                     bool byVehicle, bool teamKill)
{
    // A null or empty weapon name skips the lookup, leaving the built-in lines.
    const ItemDefinition* weapon = weaponName && weaponName[0] ? level.FindItemDefinition(weaponName) : nullptr;
    const std::string killerName = KillName(shell, killer);
    // The killer pointer is passed only when a killer exists, and a suicide means the same
    // non-null character on both sides.
    const std::string line = KillMessageText(KillName(shell, victim), killer ? &killerName : nullptr, weapon, byVehicle,
                                             teamKill, killer && killer == victim);
    shell.ShowMessageText(5000, line.c_str());
}

} // namespace handlers
