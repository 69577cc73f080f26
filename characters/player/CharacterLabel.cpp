/*
 * Builds the text and colour shown for a character under the crosshair. Friendly single-player
 * soldiers get a name with a death mark, and networked players get a controller tag and a
 * health-scaled tint.
 */
#include "characters/player/CharacterLabel.h"

#include <algorithm>

#include "characters/body/Character.h"

namespace {

// The controller of a character no human plays, here or on another machine.
constexpr int kComputerController = 2;

} // namespace

std::string FriendlyLabel(const Character& character, const std::string& name)
{
    std::string label = name.empty() ? "Friendly Soldier" : name;
    if (character.health <= 0)
        label += " (KIA)";
    return label;
}

CharacterLabel NetworkPlayerLabel(Character& character, const std::string& name, bool hostile)
{
    CharacterLabel label;
    label.text = name + (character.FindFlag() ? " " : " - ") + (character.GetController() != kComputerController ? "PC" : "AI");
    // Health 100 gives 1.0 and health 50 gives 0.7 with the other channels at 0.35; health at or
    // below 0 stays at 0.4.
    const float brightness = std::clamp(0.4f + float(character.health) * 0.006f, 0.4f, 1.0f);
    const float other = brightness * 0.5f;
    label.red = hostile ? brightness : other;
    label.green = hostile ? other : brightness;
    label.blue = other;
    return label;
}
