/*
 * Answers the running level's questions about the world, its characters and loose items from the
 * mission's level, roster, match and switches. It passes world queries that span several parts,
 * such as ground height, hostility and item deletion, to the level host. The same file supplies
 * animation sets from the upper-body folders and body sounds through the mission audio. The
 * scene's culling, tutorial and cheat switches are read through references, so a change made
 * elsewhere shows on the next call.
 */
#include "mission/services/MissionScene.h"

#include <algorithm>
#include <strings.h>

#include "characters/body/Character.h"
#include "engine/camera/Camera.h"
#include "mission/commands/MissionCommands.h"
#include "mission/loading/MissionLevel.h"
#include "mission/rules/MissionAudio.h"
#include "mission/rules/MissionRoster.h"
#include "mission/session/MissionMatch.h"
#include "mission/session/SessionLife.h"
#include "mission/services/MissionLevelHost.h"
#include "mission/services/MissionVehicles.h"
#include "items/vehicles/PassengerVehicleItem.h"

// Where the view is in the world: on foot the camera hangs from the character, so its own
// position is only the offset from him.
Vector3 MissionScene::CameraPosition()
{
    return level.camera ? level.camera->world.GetTranslation() : Vector3{};
}
Character* MissionScene::CurrentPlayer() { return roster.controlledCharacter; }

// The floor a body or a dropped item rests on is the terrain or a map object's surface, whichever
// is nearer below: the mission's own ground query, so that every caller gets the same answer.
float MissionScene::GroundHeight(const Vector3& point) { return host.GetGroundHeight(point); }

const std::vector<Character*>& MissionScene::Characters() { return level.characters; }
CarriedItem* MissionScene::RidingVehicle(Character* rider)
{
    // With no vehicle manager loaded, nobody is riding.
    return level.vehicles ? level.vehicles->RidingVehicle(rider) : nullptr;
}
bool MissionScene::AreHostile(Character* attacker, Character* victim) { return host.AreHostile(attacker, victim); }
bool MissionScene::IsFriendlyAreaDamage() { return roster.areaDamage; }
bool MissionScene::IsEveryoneHostile() { return roster.everyoneHostile; }
bool MissionScene::IsDistanceCulling() { return switches.distanceCulling; }
bool MissionScene::IsTutorial() { return switches.tutorial; }

void MissionScene::AddLooseItem(CarriedItem* item)
{
    // Each item is listed at most once, and a null or repeated add is ignored. New items go to the
    // front, so the list runs newest first.
    std::vector<CarriedItem*>& loose = level.looseItems;
    if (item && std::find(loose.begin(), loose.end(), item) == loose.end())
        loose.insert(loose.begin(), item);
}

// Removes every entry equal to item; an item not in the list leaves it as it is.
void MissionScene::RemoveLooseItem(CarriedItem* item) { std::erase(level.looseItems, item); }

void MissionScene::DeleteItem(CarriedItem* item) { host.DeleteItem(item); }
ParticleEffectCache* MissionScene::ParticleEffects() { return &level.particleDefinitions; }

bool MissionScene::IsSpared(const Character* victim)
{
    // God mode spares only the controlled character; any other victim, or a null one, is not
    // spared.
    return victim && victim == roster.controlledCharacter && switches.cheats.godMode;
}

bool MissionScene::IsUnseen(const Character* source)
{
    // Invisibility likewise hides only the controlled character.
    return source && source == roster.controlledCharacter && switches.cheats.invisible;
}

bool MissionScene::HasTriggerFired(int triggerId)
{
    // Several records may share an ID; the trigger counts as fired if any one of them has fired.
    for (const TriggerRecord& trigger : level.triggers)
        if (trigger.triggerID == triggerId && trigger.fired)
            return true;
    return false;
}

bool MissionScene::IsPlayShown() { return life.IsCurrentScreen() && !match.IsPaused(); }

int MissionAnimationSets::FindAnimationSet(const char* name)
{
    // Names compare case-insensitively, so "Rifle" and "RIFLE" find the same set. The first match
    // wins, and -1 means no folder has that name.
    for (int set = 0; set < folders.count; ++set)
        if (strcasecmp(folders.names[set], name) == 0)
            return set;
    return -1;
}

int MissionAnimationSets::AnimationSetCount() { return folders.count; }

const char* MissionAnimationSets::AnimationSetName(int index)
{
    // An out-of-range index, negative or at count and above, gives an empty string rather than
    // reading past the rows.
    return index >= 0 && index < folders.count ? folders.names[index] : "";
}

int MissionAnimationSets::DefaultAnimationSet() { return folders.ambient; }

void MissionBodySounds::PlayTileSound(int foot, int tile, const Vector3& position, bool running)
{
    audio.PlayTileSound(foot, tile, position, running);
}

void MissionBodySounds::PlayHitGroundSound(Character* character)
{
    // A null character plays nothing.
    if (character)
        audio.PlayHitGroundSound(character->position);
}

void MissionBodySounds::PlayCarHitBodySound(const Vector3& position) { audio.PlayCarHitBodySound(position); }
