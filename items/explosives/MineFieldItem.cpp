/*
 * Lays a square grid of mines around the item, keeps one gone-off flag per grid point, and lets
 * the local player's character set them off one at a time. LayOut computes the layout, which is
 * cached in points and turns and rebuilt whenever its size no longer matches goneOff; SetSize and
 * Load empty the cache for that reason. Each UpdateTransform calls TriggerBy, which marks one mine
 * and sets pending, and then Blast, which damages nearby characters, plays a sound, starts effects
 * and clears pending. Draw and TriggerBy share the same sight test, so only a mine that would be
 * drawn can go off.
 */
#include "items/explosives/MineFieldItem.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "app/framework/Application.h"
#include "characters/body/Character.h"
#include "characters/level/NetworkSession.h"
#include "characters/level/LevelScene.h"
#include "characters/level/RunningLevel.h"
#include "engine/camera/Camera.h"
#include "engine/core/LocalRandom.h"
#include "engine/core/EngineLog.h"
#include "engine/core/MathConstants.h"
#include "engine/core/q3DError.h"
#include "engine/mesh/qMesh.h"
#include "items/ItemDefinition.h"
#include "items/ItemServices.h"
#include "items/projectiles/Flight.h"
#include "media/Sound3D.h"
#include "renderer/Device.h"
#include "world/World.h"

namespace {

// The skill index handed to ItemsGetSkill; both the trigger and the draw use 40 times the returned
// value as the sight distance.
constexpr int kExplosivesSkill = 5;
// The noise index wraps at this count before it is reduced modulo World::kNoiseSize.
constexpr int kJitterWrap = 16344;

// A mine's or crater's colour: the ground's light where it lies (white on a map without terrain
// light) under the ambient light, with the fade as its alpha.
std::uint32_t GroundLitColour(Device* device, const Vector3& at, float fade)
{
    // Both factors start white, so with no world or no device the other factor alone decides the
    // colour.
    std::uint32_t light = 0xFFFFFFFFu, ambient = 0xFFFFFFFFu;
    if (World* world = World::Current())
        world->GetTerrainLight(at, &light);
    if (device)
        device->GetAmbient(&ambient);
    // MineFade clamps the fade to 0..1, so the alpha stays within 0..255 in the top byte.
    std::uint32_t colour = std::uint32_t(fade * 255.0f) << 24;
    // Each channel is light times ambient over 255. For example, a light of 0x80 under an ambient
    // of 0xFF gives 128*255/255 = 0x80.
    for (int shift : {16, 8, 0})
        colour |= (((light >> shift) & 0xFFu) * ((ambient >> shift) & 0xFFu) / 255u) << shift;
    return colour;
}

// The camera's forward axis points away from the mine: it is not drawn.
bool MineBehindCamera(const Camera& camera, const Vector3& at)
{
    // The third row of the camera's world matrix is taken as its forward axis.
    const Vector3 forward(camera.world.m[8], camera.world.m[9], camera.world.m[10]);
    // A positive dot product with the vector from the mine to the camera means the mine lies
    // against the forward direction.
    return forward.Dot(camera.world.GetTranslation() - at) > 0.0f;
}

} // namespace

MineFieldItem::MineFieldItem(const ItemDefinition& definition)
{
    Item::ReadDefinition(definition);
    // Two class lines follow the common ones: the crater model and the base name of the blast
    // sounds.
    const std::vector<std::string> lines = ReadDefinitionLines(definition, definition.classDataOffset, 2);
    // An empty line or "-" leaves crater null, so Draw skips spent mines instead of drawing them.
    if (!lines[0].empty() && lines[0] != "-") {
        craterRecord = ItemModelCache::Acquire(GetDeviceForLoading(), lines[0].c_str());
        crater = std::make_unique<SharedMeshNode>();
        crater->ShowMesh(craterRecord->mesh);
        crater->scale = Vector3(1.1f, 1.1f, 1.1f);
    }
    soundBase = lines[1];
}

MineFieldItem::~MineFieldItem()
{
    // The mesh is detached before the cache record it came from is released.
    if (crater)
        crater->ShowMesh(nullptr);
    ItemModelCache::Release(craterRecord);
}

void MineFieldItem::SetSize(float halfSize)
{
    if (!MineFieldGrid::IsValidHalfSize(halfSize)) {
        LogToEngine("Mine field %s: half size %g refused; no mines are laid", name, double(halfSize));
        // Half size 0 is what TriggerBy, Draw and UpdateTransform treat as no field.
        halfSize = 0.0f;
    }
    grid.halfSize = halfSize;
    // For example, half size 20 with visible mines (spacing 10) gives points at -20, -10, 0 and
    // 10, so 4 per side and 16 flags.
    goneOff.assign(std::size_t(grid.Count()), 0);
    // An empty cache no longer matches goneOff in size, so the next trigger or draw lays the field
    // out again.
    points.clear();
    pending = false;
}

void MineFieldItem::SetVisibleMines(bool visible)
{
    grid.visibleMines = visible;
    // The spacing depends on visibility, so the field is resized and every mine is intact again.
    SetSize(grid.halfSize);
}

void MineFieldItem::LayOut(std::vector<Vector3>& out, std::vector<float>* turnsOut) const
{
    out.clear();
    if (turnsOut)
        turnsOut->clear();
    const int perSide = grid.PerSide();
    if (perSide == 0)
        return;
    World* world = World::Current();
    const float* noise = World::GetNoiseTable();
    const float spacing = grid.Spacing();
    const float jitter = 0.4f * spacing;
    int column = 0, row = 0;
    // The start index comes from the terrain cell of the field's centre, so a field at the same
    // place jitters the same way every time it is laid out.
    if (world)
        world->WorldToCell(position.x, position.z, column, row);
    int index = std::abs(column + row) % kJitterWrap;
    out.reserve(std::size_t(perSide) * std::size_t(perSide));
    for (int j = 0; j < perSide; ++j)
        for (int i = 0; i < perSide; ++i) {
            // The index advances before each mine, so the first mine reads the entry after the
            // start.
            index = (index + 1) % kJitterWrap;
            // f shifts a mine by the same amount on x and on z, scaled by 0.4 of the spacing. With
            // no noise table f is 0.5, which gives no shift.
            const float f = noise ? noise[index % World::kNoiseSize] : 0.5f;
            // The next noise entry gives the turn fraction, and Draw turns it into a yaw of turn
            // times 2π.
            const float turn = noise ? noise[(index + 1) % World::kNoiseSize] : 0.0f;
            // For example, with half size 20 and spacing 10, column i=1 lies at the centre's x -
            // 20 + 10 = -10, before jitter.
            Vector3 at(position.x - grid.halfSize + float(i) * spacing + (f - 0.5f) * jitter, position.y,
                       position.z - grid.halfSize + float(j) * spacing + (f - 0.5f) * jitter);
            if (world) {
                const float ground = world->GetTerrainHeightSmooth(at);
                // A height that is not finite, or 1e30 and above, leaves the mine at the item's
                // own height.
                if (std::isfinite(ground) && ground < 1.0e30f)
                    at.y = ground;
            }
            out.push_back(at);
            if (turnsOut)
                turnsOut->push_back(turn);
        }
}

bool MineFieldItem::InSight(const Camera* camera, std::size_t k, const Vector3& eye, float sight) const
{
    // With no camera the behind-camera test is skipped.
    if (camera && MineBehindCamera(*camera, points[k]))
        return false;
    // A crater stays in sight out to 60 units (3600 squared), whatever the soldier's skill.
    const float limit = goneOff[k] ? 3600.0f : sight * sight;
    return (points[k] - eye).LengthSquared() <= limit;
}

bool MineFieldItem::TriggerBy(Character* local)
{
    // No new mine goes off while a blast is waiting, on a field of size 0, or without a character.
    if (pending || grid.halfSize == 0.0f || !local)
        return false;
    // Only the mines the soldier sees go off: none beyond his explosives reach, none behind the
    // camera.
    const float sight = 40.0f * ItemsGetSkill(local, kExplosivesSkill);
    // A quick rejection when nobody of the squad is within sight plus the half size of the centre.
    if (!SquadWithin(local, sight + grid.halfSize))
        return false;
    if (points.size() != goneOff.size())
        LayOut(points, &turns);
    const Camera* camera = ItemsCamera();
    for (std::size_t k = 0; k < points.size(); ++k) {
        if (goneOff[k] || !InSight(camera, k, local->position, sight))
            continue;
        // Measured flat: a character's position stands 2 to 3 units above his feet, the mine lies
        // on the ground, and in space no soldier would ever come within 2 units of one.
        const Vector3 d = points[k] - local->position;
        // The test is horizontal, within 2 units (4 squared). The first mine found wins, so at
        // most one goes off per call.
        if (d.x * d.x + d.z * d.z < 4.0f) {
            goneOff[k] = 1;
            pending = true;
            explosionPoint = points[k];
            return true;
        }
    }
    return false;
}

void MineFieldItem::Draw(Device* device)
{
    // The counts are reset before any early return, so DrawnMines always describes this draw.
    lastDrawnMesh = nullptr;
    drawnMines = 0;
    Character* local = RunningLevel::Scene().CurrentPlayer();
    if (grid.halfSize == 0.0f || !local)
        return;
    const float sight = 40.0f * ItemsGetSkill(local, kExplosivesSkill);
    if (!SquadWithin(local, sight + grid.halfSize))
        return;
    if (points.size() != goneOff.size())
        LayOut(points, &turns);
    Camera* camera = ItemsCamera();
    for (std::size_t k = 0; k < points.size(); ++k) {
        if (!InSight(camera, k, local->position, sight))
            continue;
        const float distanceSquared = (points[k] - local->position).LengthSquared();
        const float limit = goneOff[k] ? 3600.0f : sight * sight;
        // A spent mine is drawn with the crater. An intact mine is drawn with the item's own
        // model, and only when mines are visible.
        SharedMeshNode* node = goneOff[k] ? crater.get() : (grid.visibleMines ? worldModel.get() : nullptr);
        // For example, with sight 40 the limit is 1600 and the divisor is 1600 - 28² = 816. A
        // distance² of 1400 gives 200/816 ≈ 0.25, and a distance² of 400 clamps to 1.
        const float fade = MineFade(limit, distanceSquared, sight);
        if (!node || !node->GetMesh() || fade <= 0.0f)
            continue;
        node->GetMesh()->SetVertexColor(GroundLitColour(device, points[k], fade));
        // A crater is raised by 0.1 unit above the ground point.
        node->position = points[k] + Vector3(0.0f, goneOff[k] ? 0.1f : 0.0f, 0.0f);
        node->rotation.FromEulerAngles(0.0f, turns[k] * 2.0f * kPi, 0.0f);
        // The node is updated so that its new position and turn apply to the draw that follows.
        node->Update(0.0f);
        node->Draw(device);
        ++drawnMines;
    }
}

bool MineFieldItem::SquadWithin(Character* local, float reach) const
{
    const float reachSquared = reach * reach;
    for (Character* member : RunningLevel::Scene().Characters())
        if ((member == local || ItemsLocalSquadIndex(member) >= 0) && (member->position - position).LengthSquared() <= reachSquared)
            return true;
    return false;
}

void MineFieldItem::UpdateTransform(float elapsed)
{
    // The frame time is stored even when there is no field.
    frameTime = elapsed;
    if (grid.halfSize == 0.0f)
        return;
    // Only a living local player sets mines off, and a mine set off here blasts in this same call.
    if (!pending)
        if (Character* local = RunningLevel::Scene().CurrentPlayer())
            if (local->health > 0)
                TriggerBy(local);
    if (pending)
        Blast();
}

void MineFieldItem::Blast()
{
    // Pending is cleared first, so the next update may set off another mine.
    pending = false;
    for (Character* character : RunningLevel::Scene().Characters()) {
        // Riders are skipped, and so is anyone 40 units or more from the point (1600 squared).
        if (character->IsRiding() || (character->position - explosionPoint).LengthSquared() >= 1600.0f)
            continue;
        Vector3 aim;
        character->GetHeadPosition(&aim);
        aim.y += 1.0f;
        Vector3 direction = aim - explosionPoint;
        const float distance = direction.Length();
        // At zero distance the direction stays as computed and is not divided.
        if (distance > 0.0f)
            direction = direction * (1.0f / distance);
        HitResult hit;
        hit.origin = explosionPoint;
        hit.direction = direction;
        // The ray cast fills the hit that the damage call is given.
        character->IntersectRay(hit, 0);
        const bool wasAlive = character->health > 0;
        // The distance used for damage is measured to the point above the head, not to the
        // position tested above.
        character->TakeDamage(MineFieldDamage(distance), aim, direction, &hit, GetID(), -1, false);
        // wasAlive limits the second action to characters this blast killed.
        if (character->health > 0) {
            // A tutorial does not knock down the soldier the player steers.
            const bool spared = RunningLevel::Scene().IsTutorial() && character->kind == Character::SquadKind &&
                                character->GetController() == 0;
            if (!IsNetworkGame() && !spared)
                character->StartAction(21, true);
        } else if (wasAlive) {
            character->StartAction(22, true);
        }
    }
    if (!soundBase.empty() && soundBase != "-") {
        char path[300];
        // One of three files, the base name followed by _01 to _03, is picked at random.
        std::snprintf(path, sizeof path, "%s_%02u.wav", soundBase.c_str(), unsigned(LocalRandom() % 3u + 1u));
        auto sound = std::make_unique<Sound3D>();
        if (sound->Create(Application::Instance()->GetSoundSystem(), path) < 0)
            throw q3DError("Can't load %s: %s", path, sound->GetErrorText());
        sound->SetDistances(ProjectileReach(), 100.0f, Sound::NoPlay);
        sound->SetPosition(explosionPoint.x, explosionPoint.y, explosionPoint.z, Sound::NoPlay);
        sound->Play();
        // Keeping the sound in the member keeps it alive while it plays, and it replaces the
        // previous blast's sound.
        explosionSound = std::move(sound);
    }
    StartGroundEffect("GameData/fx/GroundExp/GroundExp.par", explosionPoint);
    StartParticleEffect("GameData/fx/grenade_flak.par", explosionPoint, nullptr);
    StartParticleEffect("GameData/fx/grenade_smoke.par", explosionPoint, nullptr);
}

void MineFieldItem::Save(SaveStream* stream)
{
    Item::Save(stream);
    MineFieldBlock{grid, goneOff}.Write(*stream);
}

void MineFieldItem::Load(SaveStream* stream)
{
    Item::Load(stream);
    MineFieldBlock read;
    read.Read(*stream);
    grid = read.grid;
    goneOff = std::move(read.goneOff);
    // The layout is rebuilt for the loaded grid, and no blast carries over from before the load.
    points.clear();
    pending = false;
}
