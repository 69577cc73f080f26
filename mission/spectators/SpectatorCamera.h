#pragma once

class Character;
class MissionLevel;
class MissionRoster;
class SceneNode;

// The spectator's free camera: the mouse turns it as it turns a player's view, the bound movement
// keys fly it through the level.
namespace spectators {

// One frame's input: the pointer's offset from the screen centre in pixels and the bound keys held.
struct CameraInput {
    int dx = 0, dy = 0;
    bool turnLeft = false, turnRight = false;
    bool forward = false, backward = false, left = false, right = false;
    bool run = false;
};

// The options the turning reads.
struct CameraSettings {
    float fieldOfView = 1.0f; // radians
    int sensitivityX = 5, sensitivityY = 5;
    bool invertY = false;
};

constexpr float WalkSpeed = 60.0f; // units per second
constexpr float RunSpeed = 140.0f;

// Turns the camera about the world's vertical by the yaw, then about its own x axis by the pitch,
// and moves it along its own x and z axes by the step's distance.
void MoveCamera(SceneNode& camera, const CameraInput& input, const CameraSettings& settings, float step);

// The spectator's part of the frame: the camera taken under the scene root, turned and moved by
// the player's mouse and keys (unless a menu is open), and the line that tells him how to join
// while the network game runs (not over the intermission, another screen or the wait for the
// players), or that he is locked to watching while the match's start holds him. Nothing while he
// is not spectating or types on the chat line.
void UpdateSpectator(const MissionLevel& level, const MissionRoster& roster, bool networkGameRuns, bool locked,
                     bool statisticsShown, float step);

// A camera that follows no soldier of its player's (a spectator's, a join's waiting for its squad)
// and stands in a living character's body is lifted over the character's head, its view redone
// at once: the join's first camera stands at the map's default start, where a cooperative host's
// squad starts too. Run before a frame is drawn.
void KeepCameraOutOfBodies(const MissionLevel& level, const Character* controlled);

} // namespace spectators
