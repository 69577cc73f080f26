#include "mission/services/MissionScene.h"

#include <algorithm>
#include <strings.h>

#include "characters/body/Character.h"
#include "engine/camera/Camera.h"
#include "mission/MissionState.h"
#include "world/PickResult.h"
#include "world/World.h"
#include "mission/services/MissionVehicles.h"
#include "items/vehicles/PassengerVehicleItem.h"

namespace {

constexpr float kNoSurface = 3.4e38f;

} // namespace

// Where the view is in the world: on foot the camera hangs from the character, so its own
// position is only the offset from him.
Vector3 MissionScene::CameraPosition()
{
    return mission.level.camera ? mission.level.camera->world.GetTranslation() : Vector3{};
}
Character* MissionScene::CurrentPlayer() { return mission.roster.controlledCharacter; }

float MissionScene::GroundHeight(const Vector3& point)
{
    if (!mission.level.world)
        return kNoSurface;
    PickResult hit;
    return mission.level.world->GetGroundBelow(point, &hit, nullptr);
}

const std::vector<Character*>& MissionScene::Characters() { return mission.level.characters; }
CarriedItem* MissionScene::RidingVehicle(Character* rider)
{
    return mission.level.vehicles ? mission.level.vehicles->RidingVehicle(rider) : nullptr;
}
bool MissionScene::AreHostile(Character* attacker, Character* victim) { return mission.AreHostile(attacker, victim); }
bool MissionScene::IsDistanceCulling() { return mission.hud.distanceCulling; }
bool MissionScene::IsTutorial() { return mission.session.tutorial; }

void MissionScene::AddLooseItem(CarriedItem* item)
{
    std::vector<CarriedItem*>& loose = mission.level.looseItems;
    if (item && std::find(loose.begin(), loose.end(), item) == loose.end())
        loose.insert(loose.begin(), item);
}

void MissionScene::RemoveLooseItem(CarriedItem* item) { std::erase(mission.level.looseItems, item); }

void MissionScene::DeleteItem(CarriedItem* item) { mission.DeleteItem(item); }
ParticleEffectCache* MissionScene::ParticleEffects() { return &mission.level.particleDefinitions; }

bool MissionScene::IsSpared(const Character* victim)
{
    return victim && victim == mission.roster.controlledCharacter && mission.commands.cheats.godMode;
}

bool MissionScene::IsUnseen(const Character* source)
{
    return source && source == mission.roster.controlledCharacter && mission.commands.cheats.invisible;
}

int MissionAnimationSets::FindAnimationSet(const char* name)
{
    for (int set = 0; set < mission.loading.upperBodyFolderCount; ++set)
        if (strcasecmp(mission.loading.upperBodyFolders[set], name) == 0)
            return set;
    return -1;
}

int MissionAnimationSets::AnimationSetCount() { return mission.loading.upperBodyFolderCount; }

const char* MissionAnimationSets::AnimationSetName(int index)
{
    return index >= 0 && index < mission.loading.upperBodyFolderCount ? mission.loading.upperBodyFolders[index] : "";
}

int MissionAnimationSets::DefaultAnimationSet() { return mission.loading.ambientUpperBody; }

void MissionBodySounds::PlayTileSound(int foot, int tile, const Vector3& position, bool running)
{
    mission.audio.PlayTileSound(foot, tile, position, running);
}

void MissionBodySounds::PlayHitGroundSound(Character* character)
{
    if (character)
        mission.audio.PlayHitGroundSound(character->position);
}

void MissionBodySounds::PlayCarHitBodySound(const Vector3& position) { mission.audio.PlayCarHitBodySound(position); }
