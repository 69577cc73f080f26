#pragma once

class Character;
class LevelPicks;
class MissionLevel;
struct CheatSwitches;

// What the cheat switches do to the running level beyond their own flags: flight for the
// character the player steers, the AI's senses and messages, the time of day and the camera
// handed along the characters. God mode, invisibility and unlimited ammunition are read where the
// level answers the characters and items (the mission's scene and item services).
namespace cheateffects {

// Each frame: the steered character flies while the switch is on; a character that flew and is
// no longer steered, or the switch is off, walks again.
void Apply(const MissionLevel& level, const Character* steered, const CheatSwitches& cheats);

// Every AI's sight, hearing and third sense on, or all three off.
void SetAISenses(bool on);

// Every AI character's messages on or off.
void SetAIMessages(const MissionLevel& level, bool on);

// The character under the crosshair (null for none), the viewer's own left out, with its messages
// toggled; on tells which way.
Character* ToggleAIMessagesUnderCrosshair(LevelPicks& picks, Character* viewer, bool& on);

// The world's light set 0 to 4; false when no level runs.
bool SetTimeOfDay(const MissionLevel& level, int set);

// The camera to the character after the one that holds it in the character list (after the last,
// and from none, to the first). The character now holding it; null when there is none.
Character* MoveCameraToNextCharacter(const MissionLevel& level);

} // namespace cheateffects
