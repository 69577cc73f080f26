#pragma once

#include "engine/core/Vector.h"

#include <string>
#include <vector>

class MissionHud;
class MissionLevel;
class MissionRoster;
class MissionSession;

// What the names are read from: the level's camera, the squads, the players' names and the HUD's
// display flags.
struct NamesOverHeadsSource {
    const MissionLevel& level;
    const MissionRoster& roster;
    const MissionSession& session;
    const MissionHud& hud;
};

// The names drawn over the heads of the other squads' members in a network game, while the
// player's Show Names Over Heads option is on (a host may forbid it, which turns the option off).
struct NameOverHead {
    std::string text;
    Vector3 at; // the point above the member's head the text is centred on
    bool teammate = false;
};

namespace namesoverheads {

// Members nearer than this (squared) are named whatever their team; teammates up to the far
// distance; beyond it teammates only while the second HUD display flag is clear.
constexpr float NearSquared = 900.0f;
constexpr float FarSquared = 40000.0f;

// Whether a member at that squared distance from the viewer is named.
bool Shown(float distanceSquared, bool teammate, bool secondHudFlag);
// "<name> (<slot>)", or "<name> (<slot>; - AI)" for a member the computer controls.
std::string Text(const std::string& playerName, int slot, bool computerControlled);

} // namespace namesoverheads

// The names of this frame; none outside a network game, with the option off or without a camera.
std::vector<NameOverHead> CollectNamesOverHeads(const NamesOverHeadsSource& mission);
// Draws those in view, centred, in the tint of the member's side.
void DrawNamesOverHeads(const NamesOverHeadsSource& mission);
