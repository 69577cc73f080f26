/*
 * Resolves a hitscan shot when the bullet is constructed, then keeps it only as a tracer that
 * flies to where the shot stopped. The constructor picks the world through a filter that records
 * see-through surfaces in one shared SeeThroughRecord, and picks again past each one that the hit
 * object lets through. It then ray-casts characters and loose items and hands the nearest hit to
 * HitCharacter, to the item's OnHit, or to HitSurface. Those apply damage, actions, particle
 * effects, decals and sounds, taking overrides from surface keywords. UpdateTransform advances the
 * tracer until it passes maxDistance, Draw renders it as a fading line, and Save/Load carry its
 * state.
 */
#include "items/projectiles/Bullet.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "app/framework/Application.h"
#include "app/framework/Options.h"
#include "characters/objects/CarriedItem.h"
#include "characters/body/Character.h"
#include "characters/level/LevelScene.h"
#include "characters/level/NetworkSession.h"
#include "characters/player/Player.h"
#include "characters/level/RunningLevel.h"
#include "engine/animation/AnimatedModel.h"
#include "engine/core/EngineLog.h"
#include "engine/core/LocalRandom.h"
#include "engine/core/RandomMT.h"
#include "engine/core/q3DError.h"
#include "engine/material/Material.h"
#include "engine/material/VertexLayout.h"
#include "engine/mesh/qMesh.h"
#include "engine/particle/qParticle.h"
#include "engine/serial/SaveStream.h"
#include "items/Item.h"
#include "items/ItemServices.h"
#include "items/projectiles/Flight.h"
#include "renderer/Device.h"
#include "world/PickResult.h"
#include "world/World.h"

namespace {

constexpr std::uint32_t kDefaultColour = 0xFFFFCD6Eu;
constexpr std::uint32_t kEnemyColour = 0xFF33FF66u;
constexpr std::uint32_t kSquadColour = 0xFFFF6666u; // red 1.0, green 0.4, blue 0.4

// The effect's frame from the direction it emits along: two cross products with (0,0,1), or
// (1,0,0) when the first is zero.
void FaceAlong(Matrix3& r, const Vector3& along)
{
    // Row 1 of the result is the direction itself. Example: along (0, 1, 0) gives side = z × y =
    // (−1, 0, 0) and up = forward × side = (0, 0, 1). Along (0, 0, 5) the first product is zero,
    // so x × z gives (0, −5, 0) before normalising.
    Vector3 forward = along;
    forward.Normalize();
    Vector3 side = Cross(Vector3(0, 0, 1), forward);
    if (side.LengthSquared() == 0.0f)
        side = Cross(Vector3(1, 0, 0), forward);
    side.Normalize();
    Vector3 up = Cross(forward, side);
    up.Normalize();
    r(0, 0) = side.x, r(0, 1) = side.y, r(0, 2) = side.z;
    r(1, 0) = forward.x, r(1, 1) = forward.y, r(1, 2) = forward.z;
    r(2, 0) = up.x, r(2, 1) = up.y, r(2, 2) = up.z;
}

// Starts an effect that emits along a direction, standing on a floor when one is given.
void StartEffect(const char* path, const Vector3& at, const Vector3* facing = nullptr, float floor = 0.0f,
                 bool hasFloor = false)
{
    Matrix3 turn;
    turn.SetIdentity();
    if (facing)
        FaceAlong(turn, *facing);
    // The floor is passed only when hasFloor is set, so 0 can stand for a real floor.
    StartParticleEffect(path, at, facing ? &turn : nullptr, hasFloor ? &floor : nullptr);
}

// A soldier of the second squad slots (made with a slot of 10 or more) shows the other tracer.
bool IsSecondTeam(Character* shooter)
{
    const auto* player = dynamic_cast<const Player*>(shooter);
    return player && player->highSlot != 0;
}

} // namespace

bool StartParticleEffectAlong(const char* path, const Vector3& at, const Vector3& along)
{
    Matrix3 turn;
    FaceAlong(turn, along);
    return StartParticleEffect(path, at, &turn, nullptr);
}

namespace {

bool IsOpaque(const Material* material)
{
    // A missing material counts as opaque; otherwise only the one/zero blend does.
    return !material || (material->srcBlend == BlendOne && material->destBlend == BlendZero);
}

std::uint32_t WithAlpha(std::uint32_t colour, std::uint32_t alpha)
{
    // Replaces the top byte. Example: WithAlpha(0xFF112233, 0xCC) gives 0xCC112233.
    return (colour & 0x00FFFFFFu) | (alpha << 24);
}

} // namespace

SeeThroughRecord& GetSeeThroughRecord()
{
    // One record is shared by every shot, because the pick filter reaches it only through this
    // function. A shot must call Begin before picking and must use the record before another shot
    // begins.
    static SeeThroughRecord record;
    return record;
}

HitResult SeeThroughRecord::Begin(const Vector3& rayOrigin, const Vector3& rayDirection)
{
    // Resets the distance and the count, so candidates from an earlier shot are never reused; a
    // cleared ray along the same line is returned.
    origin = rayOrigin;
    direction = rayDirection;
    lastDistance = 0.0f;
    count = 0;
    HitResult ray;
    ray.Clear();
    ray.origin = rayOrigin;
    ray.direction = rayDirection;
    return ray;
}

bool GetSurfaceKeyword(Material* material, const char* keyword, char* value, std::size_t size)
{
    D3DBitmap* texture = material ? material->texture[0] : nullptr;
    // Returns false, leaving value untouched, when there is no first texture, size is 0, or the
    // keyword is absent. Otherwise value receives the second whitespace-separated word of the line
    // HasEffect fills, cut to size−1 characters, or "" when that word is missing.
    if (!texture || size == 0)
        return false;
    char line[2048] = {};
    if (!texture->HasEffect(keyword, line))
        return false;
    line[sizeof line - 1] = '\0';
    char* save = nullptr;
    char* first = strtok_r(line, " \n\r\t", &save);
    char* second = first ? strtok_r(nullptr, " \n\r\t", &save) : nullptr;
    if (!second) {
        value[0] = '\0';
        return true;
    }
    std::strncpy(value, second, size - 1);
    value[size - 1] = '\0';
    return true;
}

bool BulletPickFilter(D3DPrim* prim, HitResult& hit, int* index0, int* index1, int* index2)
{
    (void)index0, (void)index1, (void)index2;
    // Returning true stops the pick at this primitive; returning false lets the ray pass it.
    Material* material = prim ? prim->material : nullptr;
    if (IsOpaque(material))
        return true;
    SeeThroughRecord& record = GetSeeThroughRecord();
    // The pick hands the ray in the object's space: the distance is taken in the world, through the
    // transform the pick has set on the device, so that a scaled object compares with the others.
    Vector3 from = hit.origin, to = hit.hitPoint;
    if (World* world = World::Current(); world && world->device) {
        Matrix4 transform;
        world->device->GetWorldTransform(&transform);
        from = transform.TransformPoint(from);
        to = transform.TransformPoint(to);
    }
    const float d = (to - from).Length();
    // Surfaces no farther than the last candidate the constructor passed are skipped, so each
    // re-pick moves beyond them and does not replay their hiteffect.
    if (d <= record.lastDistance)
        return false;
    if (!material->texture[0])
        return false;
    char effect[256];
    // A translucent surface plays its hiteffect where the ray crosses it, even when the ray goes
    // on.
    if (GetSurfaceKeyword(material, "hiteffect", effect, sizeof effect) && effect[0])
        StartEffect(effect, record.origin + record.direction * d);
    // Only "solidalpha" surfaces stop the ray and become candidates.
    if (!material->texture[0]->HasEffect("solidalpha", nullptr))
        return false;
    // Once kMaxSeeThrough candidates are held, any further ones are passed through.
    if (record.count >= Bullet::kMaxSeeThrough)
        return false;
    record.candidates[std::size_t(record.count++)] = {prim, d};
    return true;
}

bool PickWithSeeThrough(World& world, HitResult& ray, PickResult* hit, float distance)
{
    // The terrain, met first, is in world space: the filter must not take a map object's transform
    // left on the device by an earlier pick or draw.
    if (world.device) {
        Matrix4 identity;
        identity.SetIdentity();
        world.device->SetWorldTransform(&identity);
    }
    return world.Pick(ray, hit, distance, BulletPickFilter);
}

void SpawnBulletHitEffect(const char* effect, int soundKind, const Vector3& point, const Vector3& normal)
{
    // No effect starts without a world or a floor under the point; the sound plays in every case,
    // even when the effect is null.
    if (effect) {
        World* world = World::Current();
        float floor = world ? world->GetFloorHeight(point + Vector3(0, 1, 0), nullptr) : kNoHit;
        if (floor >= kNoHit)
            return;
        // The floor is lowered to the current player's feet when he stands below it, and is passed
        // relative to the point. Example: a point at y 10, floor 9 and player at 7 give −3.
        if (Character* player = RunningLevel::Scene().CurrentPlayer())
            if (player->position.y < floor)
                floor = player->position.y;
        StartEffect(effect, point, &normal, floor - point.y, true);
        StartEffect("GameData/fx/bullethit_smoke.par", point + normal * 0.5f);
    }
    ItemsPlayBulletHitSound(soundKind, point);
}

// A bullet built empty, for the saved-game reader to fill.
Bullet::Bullet() = default;

Bullet::Bullet(const Vector3& origin, const Vector3& rayDirection, float range, Character* shooter,
               float minimumDamage, float maximumDamage, bool tracer)
{
    const CarriedItem* held = shooter ? shooter->GetHeldItem() : nullptr;
    // 0xFFFF when the shooter holds nothing with a stored identifier.
    weaponID = held && held->HasID() ? held->GetStoredID() : 0xFFFF;
    colour = kDefaultColour;
    if (shooter && shooter->kind == Character::EnemyKind)
        colour = kEnemyColour;
    else if (shooter && shooter->kind == Character::SquadKind)
        colour = IsSecondTeam(shooter) ? kEnemyColour : kSquadColour;
    // Damage is drawn between the two bounds. Example: 20 and 40 with a draw of 0.5 give 30.
    damage = int(minimumDamage + frandomMT() * (maximumDamage - minimumDamage));

    SeeThroughRecord& record = GetSeeThroughRecord();
    HitResult ray = record.Begin(origin, rayDirection);
    ItemServices& services = LevelItemServices();
    // The pick never reaches beyond the projectile reach, even when the range is larger.
    const float pickDistance = std::min(range, ProjectileReach(range));

    // The world, through every see-through surface of the object hit.
    PickResult worldHit;
    World* world = World::Current();
    if (world) {
        PickWithSeeThrough(*world, ray, &worldHit, pickDistance);
        // While candidates were recorded and an object was hit, the nearest candidate is taken.
        // When it belongs to the hit object's mesh, that surface takes damage as a pass-through
        // hit and the world is picked again beyond it. A candidate on any other object ends the
        // loop with the current hit.
        while (record.count > 0 && worldHit.object) {
            int nearest = 0;
            for (int i = 1; i < record.count; ++i)
                if (record.candidates[std::size_t(i)].distance < record.candidates[std::size_t(nearest)].distance)
                    nearest = i;
            const auto candidate = record.candidates[std::size_t(nearest)];
            record.lastDistance = candidate.distance;
            bool onObject = false;
            if (const LibraryObject* library = worldHit.object->GetLibraryEntry())
                if (library->mesh)
                    for (D3DPrim* prim : library->mesh->prims)
                        onObject = onObject || prim == candidate.prim;
            if (!onObject)
                break;
            HitSurface(worldHit, damage, shooter, false);
            // The count is reset so the re-pick records only surfaces past lastDistance.
            record.count = 0;
            PickWithSeeThrough(*world, ray, &worldHit, pickDistance);
        }
    }
    const float dw = worldHit.distance;

    // The characters, then the loose items, out to the weapon's range whatever the camera sees.
    Character* ignore = shooter;
    // A squad soldier riding a vehicle has the vehicle's owner ignored in the character cast
    // instead of himself.
    if (shooter && shooter->kind == Character::SquadKind && shooter->IsRiding()) {
        if (CarriedItem* vehicle = RunningLevel::Scene().RidingVehicle(shooter))
            ignore = vehicle->owner;
    }
    HitResult characterHit;
    characterHit.Clear();
    characterHit.origin = origin;
    characterHit.direction = rayDirection;
    Character* victim = services.RayCastObjects(characterHit, ignore, -1);
    // A character or item beyond the range counts as not hit: its distance becomes kNoHit and its
    // pointer is cleared.
    float dc = victim && characterHit.distance <= range ? characterHit.distance : kNoHit;
    if (dc == kNoHit)
        victim = nullptr;
    HitResult itemHit;
    itemHit.Clear();
    itemHit.origin = origin;
    itemHit.direction = rayDirection;
    Item* item = services.RayCastItems(itemHit);
    const float di = item && itemHit.distance <= range ? itemHit.distance : kNoHit;
    if (di == kNoHit)
        item = nullptr;

    // When nothing lies within range, a tracer still flies out to its full range and any other
    // bullet is deactivated at once.
    if ((dw > range && dc > range && di > range) || (dw == kNoHit && dc == kNoHit && di == kNoHit)) {
        if (tracer) {
            maxDistance = range;
            start = origin;
            direction = rayDirection;
            travelled = frandomMT() * 5.0f;
        } else {
            active = false;
        }
        return;
    }

    // −1 for a shooter that is not in the squad.
    const int squadIndex = shooter && shooter->kind == Character::SquadKind ? ItemsLocalSquadIndex(shooter) : -1;
    ItemsCount(0, squadIndex);
    // Equal distances go to the character, then the item, then the world.
    auto hitCharacterOrWorld = [&] {
        if (victim && dc <= dw) {
            HitCharacter(victim, damage, characterHit, rayDirection, shooter, squadIndex);
            maxDistance = dc;
        } else if (dw < kNoHit) {
            HitSurface(worldHit, damage, shooter, true);
            maxDistance = dw;
        } else {
            // An item let it through and nothing lies behind: it flies out to its range.
            maxDistance = range;
        }
    };
    // Example: with dc 12, di 8 and dw 20, the item at 8 gets OnHit first. If it returns false,
    // the character at 12 is hit, since 12 ≤ 20.
    if (victim && dc <= dw && dc <= di) {
        HitCharacter(victim, damage, characterHit, rayDirection, shooter, squadIndex);
        maxDistance = dc;
    } else if (item && di <= dw) {
        if (item->OnHit(itemHit, this, damage, itemHit.hitPoint, itemHit.normal))
            maxDistance = di;
        else
            hitCharacterOrWorld();
    } else {
        hitCharacterOrWorld();
    }

    // A bullet without a tracer has done its damage and has nothing to draw.
    if (!tracer) {
        active = false;
        return;
    }
    start = origin;
    direction = rayDirection;
    // The tracer starts at a random point up to 5 along, so successive tracers do not all begin at
    // the muzzle.
    travelled = frandomMT() * 5.0f;
}

void Bullet::HitSurface(const PickResult& result, int damage, Character* shooter, bool realHit)
{
    // Nothing happens when the pick found nothing.
    if (result.distance >= kNoHit)
        return;
    char effect[256];
    char decal[256];
    // Terrain defaults to the dirt puff, the BLDT decal and sound 1; an object defaults to objHit,
    // the bullethit decal and sound 4. Keywords on the tile's material override each default, and
    // an empty hitsound value gives atoi 0.
    int sound = 1;
    if (!result.object) {
        std::strcpy(effect, "GameData/fx/dirtPuff.par");
        std::strcpy(decal, "GameData/fx/BLDT_01.tga");
    } else {
        std::strcpy(effect, "GameData/fx/objHit.par");
        std::strcpy(decal, "GameData/fx/bullethit.tga");
        sound = 4;
    }
    char value[256];
    if (GetSurfaceKeyword(result.tile, "hiteffect", value, sizeof value) && value[0])
        std::strcpy(effect, value);
    if (GetSurfaceKeyword(result.tile, "hitdecal", value, sizeof value) && value[0])
        std::strcpy(decal, value);
    if (GetSurfaceKeyword(result.tile, "hitsound", value, sizeof value))
        sound = std::atoi(value);
    // A pass-through hit gets sound kind −1 and no decal, but still damages a destroyable object.
    if (!realHit)
        sound = -1;
    SpawnBulletHitEffect(effect, sound, result.hitPoint, result.normal);
    ItemServices& services = LevelItemServices();
    if (realHit)
        services.AddDecal(decal, result.hitPoint, result.normal, result.object);
    if (result.object)
        services.DamageDestroyable(result.object, damage, result.hitPoint,
                                   shooter ? std::uint16_t(shooter->GetID()) : std::uint16_t(0xFFFF), false);
}

void Bullet::HitCharacter(Character* victim, int amount, const HitResult& hit, const Vector3& rayDirection,
                          Character* shooter, int squadIndex)
{
    ItemsCount(1, squadIndex);
    // Damage applies only while the victim is alive and hostile to the shooter, scaled by the hit
    // bone's factor. Example: 40 on a bone with factor 2.5 becomes 100.
    const int bone = victim->GetLastHitBone();
    // Only a stab (which sets it before) hands over the direction back to the attacker.
    const bool pointsBack = victim->lastHitPointsBack;
    // Cleared before TakeDamage and set back after it, so TakeDamage never sees the flag; a hit
    // that does no damage leaves it cleared.
    victim->lastHitPointsBack = false;
    int region = 1;
    if (victim->health > 0 && RunningLevel::Scene().AreHostile(shooter, victim)) {
        if (bone != -1)
            amount = int(float(amount) * victim->GetBoneDamageFactor(bone));
        HitResult record = hit;
        victim->TakeDamage(amount, hit.hitPoint, rayDirection, &record, weaponID,
                           shooter ? shooter->GetID() : -1, false);
        victim->lastHitPointsBack = pointsBack;
        region = bone != -1 ? victim->GetBodyRegion(bone) : 1;
        // The region is clamped to 0..5 because it indexes the two action tables below.
        if (region < 0 || region > 5)
            region = 1;
        static constexpr int deathActions[6] = {32, 22, 24, 26, 28, 30};
        static constexpr int hitActions[6] = {31, 21, 23, 25, 27, 29};
        if (victim->health < 1) {
            ItemsCount(2, squadIndex);
            // A squad member's kill: now and then the shooter says so.
            if (squadIndex >= 0 && squadIndex <= 3 && LocalRandom() % 100 < 30)
                if (Player* speaker = AsPlayer(shooter))
                    speaker->SayVoiceLine();
            if (region == 0)
                ItemsCount(3, squadIndex);
            victim->StartAction(deathActions[region], true);
        } else {
            bool react = true;
            const Options* options = RunningLevel::Settings();
            if (RunningLevel::Scene().IsTutorial() && victim->kind == Character::SquadKind)
                react = false;
            if (options && options->GetOption(Options::DamageRealism) == 0 && victim->kind == Character::SquadKind)
                react = false;
            // A missing shooter counts as controller 2, so in those checks it never makes the
            // victim react.
            const int controller = shooter ? shooter->GetController() : 2;
            if (IsNetworkGame()) {
                if (controller != 0)
                    react = false;
            } else if (controller != 0 && amount >= victim->health) {
                react = false;
            }
            if (react)
                victim->StartAction(hitActions[region], true);
        }
    }

    // Effects on the body, whether or not it took damage.
    Vector3 normal = hit.normal;
    // A riding victim gets the objHit effect with sound 3 along the reversed normal, and no blood.
    if (victim->IsRiding()) {
        SpawnBulletHitEffect("GameData/fx/objHit.par", 3, hit.hitPoint, normal * -1.0f);
        return;
    }
    normal.Normalize();
    AnimatedModel* body = victim->GetModel();
    // When the model has no hit-rigid flag, the services' blood effect plays if it is non-empty,
    // otherwise only the sound; an exit spray is added when the damage exceeds 10.
    if (!body || !body->hitRigid) {
        ItemServices& services = LevelItemServices();
        const char* blood = services.BloodEffect();
        SpawnBulletHitEffect(blood && blood[0] ? blood : nullptr, 0, hit.hitPoint, normal);
        if (amount > 10)
            StartEffect("GameData/fx/bloodexit.par", hit.hitPoint + rayDirection, &rayDirection);
        return;
    }
    char effect[256] = "GameData/fx/bullethit_smoke_small.par";
    int sound = 1;
    // A hit-rigid body reads its hit effect and sound from the material the cast stored in
    // hitObject.
    Material* material = static_cast<Material*>(hit.hitObject);
    char value[256];
    if (GetSurfaceKeyword(material, "hiteffect", value, sizeof value) && value[0])
        std::strcpy(effect, value);
    if (GetSurfaceKeyword(material, "hitsound", value, sizeof value))
        sound = std::atoi(value);
    SpawnBulletHitEffect(effect, sound, hit.hitPoint, normal);
}

void Bullet::UpdateTransform(float elapsed)
{
    travelled += elapsed * kTracerSpeed;
    // The bullet goes inactive once the tail of the tracer has passed maxDistance.
    if (travelled > maxDistance)
        active = false;
}

bool Bullet::Draw(Device* device)
{
    // Returns false without a device, so nothing counts as drawn.
    if (!device)
        return false;
    // The blend material is built once and shared by every tracer.
    static Material material = [] {
        Material m;
        m.SetBlendMode(13);
        return m;
    }();
    // The line runs from the tail at travelled to a head kTracerLength further on. Alpha 0 at the
    // tail and 0xCC at the head fade the streak towards its back.
    const Vector3 tail = start + direction * travelled;
    const Vector3 head = tail + direction * kTracerLength;
    LitVertex vertices[2] = {};
    const Vector3 ends[2] = {tail, head};
    for (int i = 0; i < 2; ++i) {
        vertices[i].position[0] = ends[i].x;
        vertices[i].position[1] = ends[i].y;
        vertices[i].position[2] = ends[i].z;
    }
    vertices[0].color = WithAlpha(colour, 0);
    vertices[1].color = WithAlpha(colour, 0xCC);
    Matrix4 identity;
    identity.SetIdentity();
    // Identity transform, because the line's points are already in world space.
    device->SetWorldTransform(&identity);
    VertexLayout layout;
    layout.InitLitTextured();
    device->DrawUserPrimitives(PrimLineList, vertices, 2, &layout, nullptr, 0, &material);
    return true;
}

void Bullet::Save(SaveStream* stream)
{
    // typeCode comes first so Load can refuse another kind's block.
    stream->WriteInt32(typeCode);
    stream->WriteFloat(travelled);
    stream->WriteFloat(maxDistance);
    stream->WriteBool(active);
    stream->WriteUInt16(weaponID);
    stream->WriteVector3(start);
    stream->WriteVector3(direction);
    stream->WriteMatrix3(rotation);
    stream->WriteVector3(position);
    stream->WriteVector3(scale);
}

void Bullet::Load(SaveStream* stream)
{
    const std::int32_t readType = stream->ReadInt32();
    // A saved projectile reads only its own kind's block: another kind's fields follow it.
    if (typeCode != NotSaved && readType != typeCode)
        throw q3DError("Bullet block of type %d read into a projectile of type %d", readType, typeCode);
    // Every value is read before any changes, so a refused block leaves the bullet as it was.
    const float readTravelled = stream->ReadFloat("bullet's distance travelled");
    const float readMaxDistance = stream->ReadFloat("bullet's range");
    const bool readActive = stream->ReadBool();
    const std::uint16_t readWeapon = stream->ReadUInt16();
    const Vector3 readStart = stream->ReadVector3("bullet's start");
    const Vector3 readDirection = stream->ReadVector3("bullet's direction");
    const Matrix3 readRotation = stream->ReadMatrix3("bullet's rotation");
    const Vector3 readPosition = stream->ReadVector3("bullet's position");
    const Vector3 readScale = stream->ReadVector3("bullet's scale");
    typeCode = readType;
    travelled = readTravelled;
    maxDistance = readMaxDistance;
    active = readActive;
    weaponID = readWeapon;
    start = readStart;
    direction = readDirection;
    rotation = readRotation;
    position = readPosition;
    scale = readScale;
}
