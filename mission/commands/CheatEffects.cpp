/*
 * Carries out cheat switches on a loaded mission level. The code moves the steered character
 * between walking and flight, and sets the AI sense channels and debug output for every AI or the
 * one under the crosshair. It also sets the world's time of day and hangs the camera on the next
 * character. The functions skip null characters and return null or false when the world, camera or
 * target is missing.
 */
#include "mission/commands/CheatEffects.h"

#include "characters/ai/AI.h"
#include "characters/ai/AISensor.h"
#include "characters/body/Character.h"
#include "engine/camera/Camera.h"
#include "mission/commands/MissionCommands.h"
#include "mission/input/LevelPicks.h"
#include "mission/loading/MissionLevel.h"
#include "world/World.h"

namespace cheateffects {

namespace {

// The movement modes of a character: 0 on foot under gravity, 1 free flight along the aim.
constexpr int OnFoot = 0;
constexpr int Flying = 1;
// Sight, hearing and the third channel.
constexpr int AllSenses = 7;

} // namespace

void Apply(const MissionLevel& level, const Character* steered, const CheatSwitches& cheats)
{
    for (Character* character : level.characters) {
        if (!character)
            continue;
        // Only the steered character while alive gets flight. Any other character in Flying, or
        // the steered one once dead or with the switch off, drops back to OnFoot on this pass.
        const bool flies = cheats.flying && character == steered && character->health > 0;
        // A rider (mode 2) keeps its seat whatever the switch says.
        if (flies && character->moveMode == OnFoot)
            character->moveMode = Flying;
        else if (!flies && character->moveMode == Flying)
            character->moveMode = OnFoot;
    }
}

void SetAISenses(bool on) { senseChannels = on ? AllSenses : 0; }

void SetAIMessages(const MissionLevel& level, bool on)
{
    for (Character* character : level.characters)
        if (AI* ai = dynamic_cast<AI*>(character))
            ai->debugOutput = on;
}

Character* ToggleAIMessagesUnderCrosshair(LevelPicks& picks, Character* viewer, bool& on)
{
    HitResult ray;
    // With no centre ray, or a hit that is not an AI, the function returns null and leaves on and
    // every flag unchanged.
    if (!picks.GetCenterRay(ray))
        return nullptr;
    AI* ai = dynamic_cast<AI*>(picks.RayCastObjects(ray, viewer, -1));
    if (!ai)
        return nullptr;
    ai->debugOutput = !ai->debugOutput;
    on = ai->debugOutput;
    return ai;
}

bool SetTimeOfDay(const MissionLevel& level, int set)
{
    if (!level.world)
        return false;
    level.world->SetTimeOfDay(set);
    // This reports whether the world now holds the requested time, so a value that SetTimeOfDay
    // does not take gives false.
    return level.world->timeOfDay == set;
}

Character* MoveCameraToNextCharacter(const MissionLevel& level)
{
    Camera* camera = level.camera;
    const std::vector<Character*>& characters = level.characters;
    if (!camera || characters.empty())
        return nullptr;
    // If the camera hangs on no character, the search starts at 0. For example, with three
    // characters and the camera on index 2, next wraps to 0. Null entries are then skipped
    // forward, and only an all-null list returns null.
    std::size_t next = 0;
    for (std::size_t i = 0; i < characters.size(); ++i)
        if (characters[i] && camera->GetParent() == &characters[i]->GetAttachNode()) {
            next = (i + 1) % characters.size();
            break;
        }
    for (std::size_t step = 0; step < characters.size(); ++step) {
        Character* candidate = characters[(next + step) % characters.size()];
        if (candidate) {
            candidate->AttachToModel(camera);
            return candidate;
        }
    }
    return nullptr;
}

} // namespace cheateffects
