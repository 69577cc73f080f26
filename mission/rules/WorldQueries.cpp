// The small operations of the in-game state that the rest of the game asks of it: ray casts,
// compass targets, hostility, the settings-derived limits, the scoring rules, the item factory,
// voice and tile sounds. Outside a network game the options may make everybody hostile; the
// network game's own operations belong to the session.
#include "mission/MissionState.h"

#include "app/framework/Application.h"
#include "app/framework/Options.h"
#include "characters/objects/CarriedItem.h"
#include "characters/body/Character.h"
#include "characters/level/NetworkSession.h"
#include "characters/player/Player.h"
#include "engine/camera/Camera.h"
#include "engine/core/HitResult.h"
#include "engine/core/q3DError.h"
#include "engine/filesystem/PackFile.h"
#include "engine/filesystem/PackFileFolderProbe.h"
#include "items/Item.h"
#include "items/ItemDefinition.h"
#include "items/ItemFactory.h"
#include "items/TileSounds.h"
#include "media/Sound2D.h"
#include "media/Sound3D.h"
#include "media/SoundSystem.h"
#include "mission/drawing/OverheadMap.h"
#include "mission/modes/GameMode.h"
#include "mission/props/CharacterProps.h"
#include "mission/session/MissionNetwork.h"
#include "world/map/MapObject.h"
#include "world/World.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

bool AliveOrHasLives(const Character* character)
{
    return character->health > 0 || character->GetLives() > 0;
}

bool IsStandingEnemy(const Character* character)
{
    return character && character->kind == Character::EnemyKind && character->health > 0;
}

} // namespace

CarriedItem* MissionState::RayCastItems(HitResult& ray)
{
    CarriedItem* nearest = nullptr;
    float best = 3.4e38f;
    for (CarriedItem* item : level.looseItems) {
        HitResult hit = ray;
        hit.distance = kNoHit;
        if (!item->IntersectRay(hit) || !(hit.distance < best))
            continue;
        best = hit.distance;
        nearest = item;
    }
    ray.distance = best;
    return nearest;
}

Character* MissionState::RayCastObjects(HitResult& ray, GameObject* ignored, int filter)
{
    Character* nearest = nullptr;
    HitResult best = ray;
    best.distance = 3.4e38f;
    for (Character* character : level.characters) {
        if (!character || character == ignored)
            continue;
        // A character waiting for its trigger ("inactive", "reinforce") is not in play yet: no
        // shot, use or label reaches him. One seated in a vehicle is, though hidden in it.
        if ((character->roles & Character::Inactive) && !character->IsRiding())
            continue;
        const bool dead = character->health <= 0;
        if (dead && !(filter & 0x10))
            continue;
        if (filter != -1) {
            // Character kinds 2, 4 and 8 are their own filter bits.
            const bool kindMatches = (character->kind & filter & 0x0E) != 0;
            const bool targetable = (filter & 0x20) && character->IsTargetable();
            if (!kindMatches && !(dead && (filter & 0x10)) && !targetable)
                continue;
        }
        HitResult hit = ray;
        hit.distance = kNoHit;
        if (!character->IntersectRay(hit, 0) || !(hit.distance < best.distance))
            continue;
        best = hit;
        nearest = character;
    }
    if (nearest)
        ray = best;
    else
        ray.distance = best.distance;
    return nearest;
}

bool MissionState::GetCompassTarget(int objective, Vector3& position)
{
    if (IsFlagGameWithLocalPlayer(gameMode.get(), roster.controlledCharacter))
        return GetFlagTargetPosition(position);
    // All done: the way out is the level's first exit zone, as the overhead map marks it.
    if (objective == INT_MAX)
        return OverheadMap::GetTargetPosition(level, INT_MAX, &position);
    if (objective < 0 || std::size_t(objective) >= level.definition.objectives.size())
        return false;
    const MissionObjective& goal = level.definition.objectives[std::size_t(objective)];
    if (goal.completed)
        return false;
    // The first target not fired is the one to head for; -1 fills the unused entries, and a
    // trigger the level does not have gives no place.
    for (std::int32_t target : goal.targets) {
        if (target == -1)
            continue;
        const TriggerRecord* record = nullptr;
        for (const TriggerRecord& trigger : level.triggers)
            if (trigger.triggerID == target) {
                record = &trigger;
                break;
            }
        if (!record)
            return false;
        if (record->fired)
            continue;
        position = Vector3(record->x, record->y, record->z);
        return true;
    }
    return false;
}

bool MissionState::AreHostile(Character* attacker, Character* victim) const
{
    if (!attacker)
        return true;
    if (!victim)
        return false;
    if (attacker == victim)
        return true;
    // A network game's "Friendly Fire" makes everybody hostile; outside one the options do.
    if (session.IsNetworkGame() ? roster.settingsFriendlyFire : roster.everyoneHostile)
        return true;
    const Player* attacking = attacker->kind == Character::SquadKind ? AsPlayer(attacker) : nullptr;
    const Player* hit = victim->kind == Character::SquadKind ? AsPlayer(victim) : nullptr;
    // One player's soldiers, on whatever team their squads stand.
    if (attacking && hit && hit->squadNumber != -1 && hit->squadNumber == attacking->squadNumber)
        return false;
    if (victim->team != 0 && victim->team == attacker->team)
        return false;
    // A network game's soldier out of play (the allied mark) kept in a squad is nobody's to hurt.
    // Alone, the mark means a map ally who joined the squad: the enemy may still kill him.
    if (hit && session.IsNetworkGame() && (victim->roles & Character::Ally) && hit->squad)
        return false;
    return true;
}

bool MissionState::IsNearStartPoint(const Vector3& position, float radius) const
{
    if (!level.world)
        return false;
    const Vector3 raised(position.x, position.y + 4.0f, position.z);
    // The markers the level's "multistart" lines made, however their objects came into the world.
    for (const MultiStartProp* marker : MultiStartPropList())
        if (marker->object && marker->object->GetPosition().DistanceSquared(raised) <= radius * radius)
            return true;
    return false;
}

int MissionState::CountEnemiesNear(const Vector3& position, float radius) const
{
    int count = 0;
    for (const Character* character : level.characters)
        if (character && character->kind == Character::EnemyKind && AliveOrHasLives(character) &&
            character->position.DistanceSquared(position) < radius * radius)
            ++count;
    return count;
}

int MissionState::CountStandingEnemies() const
{
    return int(std::count_if(level.characters.begin(), level.characters.end(), IsStandingEnemy));
}

int MissionState::CountStandingEnemiesNear(const Vector3& position, float radius) const
{
    return int(std::count_if(level.characters.begin(), level.characters.end(), [&](const Character* character) {
        return IsStandingEnemy(character) && character->position.DistanceSquared(position) < radius * radius;
    }));
}

int MissionState::CountMarkedNear(const Vector3& position, float radius) const
{
    int count = 0;
    for (std::size_t i = 0; i < level.characters.size() && i < sizeof level.useMarkers; ++i) {
        const Character* character = level.characters[i];
        // Squad members riding in a vehicle are left out.
        if (character && level.useMarkers[i] == 1 && AliveOrHasLives(character) && !character->IsRiding() &&
            character->position.DistanceSquared(position) < radius * radius)
            ++count;
    }
    return count;
}

int MissionState::GetGestureSector(int cursorX, int cursorY) const
{
    const float dx = float(cursorX - controls.gestureOriginX), dy = float(cursorY - controls.gestureOriginY);
    if (dx * dx + dy * dy < 1849.0f)
        return 0;
    constexpr float pi = 3.14159265358979f;
    float angle = std::acos(dx / std::sqrt(dx * dx + dy * dy));
    if (dy < 0.0f)
        angle = 2.0f * pi - angle;
    return std::min(8, int(angle / (pi / 4.0f)) + 1);
}

Item* MissionState::CreateItem(const char* name)
{
    if (!name || !name[0] || !links.findItemDefinition)
        return nullptr;
    const ItemDefinition* found = links.findItemDefinition(name);
    if (!found)
        return nullptr;
    return CreateItemFromDefinition(found, name);
}

bool MissionState::PickLine(HitResult& ray, float maxDistance, PickFilterCallback filter, Character* observer,
                            Character* source)
{
    if (!level.world)
        return false;
    // Every vehicle blocks the line but the riders' own; the vehicles' own exclusion comes back after.
    std::vector<bool> excluded(level.vehicleObjects.size());
    for (std::size_t i = 0; i < level.vehicleObjects.size(); ++i) {
        excluded[i] = level.vehicleObjects[i]->hidden;
        level.vehicleObjects[i]->hidden = false;
    }
    if (links.ridingVehicleObject)
        for (Character* rider : {observer, source})
            if (MapObject* vehicle = rider ? links.ridingVehicleObject(rider) : nullptr)
                vehicle->hidden = true;
    PickResult hit;
    const bool solid = level.world->Pick(ray, &hit, maxDistance, filter) && hit.distance < maxDistance;
    for (std::size_t i = 0; i < level.vehicleObjects.size(); ++i)
        level.vehicleObjects[i]->hidden = excluded[i];
    ray.distance = hit.distance;
    if (solid) {
        ray.hitPoint = hit.hitPoint;
        ray.normal = hit.normal;
    }
    return solid;
}

bool MissionState::TilePropertyValue(const Vector3& point, float* value) const
{
    if (!level.world || level.tileSounds.empty())
        return false;
    int column = 0, row = 0;
    level.world->WorldToCell(point.x, point.z, column, row);
    if (column < 0 || row < 0 || column >= level.world->width || row >= level.world->height)
        return false;
    const int tile = level.world->GetCellTileIndex(column, row);
    for (const std::unique_ptr<TileSounds>& set : level.tileSounds)
        if (tile >= set->minimumTile && tile <= set->maximumTile) {
            if (value)
                *value = set->alertValue;
            return true;
        }
    return false;
}




void MissionState::ResetGameFlags()
{
    match.SetPaused(false);
    roster.gameFlagTime = 1500.0f;
    roster.everyoneHostile = !session.IsNetworkGame() && Options::Instance()->GetOption(Options::FriendlyFire) != 0;
    roster.ReadFriendlyFireSettings(match.Rules());
}

void MissionState::SelectOrderTarget(Character* character) { roster.SelectOrderTarget(character); }

bool MissionState::UsesMousePointer() const
{
    return match.IsPaused() || Application::Instance()->IsInMenu() || !roster.controlledCharacter || controls.radialMenuOpen ||
           !controls.inputCaptured;
}
