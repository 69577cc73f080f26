#pragma once

#include <string>

class Character;

// What a crosshair names of a character it rests on: the text and the colour it is drawn in.
struct CharacterLabel {
    std::string text;
    float red = 1.0f;
    float green = 1.0f;
    float blue = 1.0f;
};

// A friendly character of a single-player game: its name when the caller knows one (a squad
// member's), else "Friendly Soldier"; " (KIA)" follows for the dead.
std::string FriendlyLabel(const Character& character, const std::string& name);

// A player's character in a network game: "<name> - PC" or "<name> - AI" by who controls it
// ("<name> PC" while it carries a flag), brighter the healthier it is, green for the viewer's
// side and red for the other.
CharacterLabel NetworkPlayerLabel(Character& character, const std::string& name, bool hostile);
