/*
 * Holds three plain items. The binoculars save the camera and view state when selected, zoom the
 * camera, and hide the crosshair and distance culling; Deselect restores all of it, and keys
 * either step the zoom or return to the previous item. The first-aid kit heals, on selection, the
 * squad member it is aimed at, or its user; it then becomes spent and is dropped. The mission item
 * never stays selected, and loading one marks its level record as taken. Each save block writes
 * the version byte 1, which Load checks.
 */
#include "items/PlainItems.h"

#include <cmath>
#include <cstdlib>
#include <strings.h>

#include "app/framework/Options.h"
#include "characters/body/Character.h"
#include "characters/level/LevelScene.h"
#include "characters/level/NetworkSession.h"
#include "characters/level/RunningLevel.h"
#include "engine/camera/Camera.h"
#include "engine/core/q3DError.h"
#include "engine/serial/SaveStream.h"
#include "engine/sprite/Sprite.h"
#include "items/ClassLines.h"
#include "items/ItemDefinition.h"
#include "items/ItemMessages.h"
#include "items/ItemServices.h"
#include "items/ItemSound.h"
#include "items/Zoom.h"
#include "media/Sound3D.h"
#include "renderer/Device.h"

namespace {

constexpr int kEscapeKey = 27;
constexpr int kHumanController = 0;

} // namespace

// ------------------------------------------------------------------------------------------------
// Binoculars

BinocularsItem::BinocularsItem(const ItemDefinition& definition)
{
    ReadDefinition(definition);
    actionLock = true;
    keyLock = true;
}

BinocularsItem::~BinocularsItem() = default;

void BinocularsItem::ReadDefinition(const ItemDefinition& definition)
{
    Item::ReadDefinition(definition);
    // Three class lines: the overlay sprite, then the two zoom lines.
    const auto lines = ReadDefinitionLines(definition, definition.classDataOffset, 3);
    // An empty line, or "-" in any case, means no overlay.
    if (!lines[0].empty() && ::strcasecmp(lines[0].c_str(), "-") != 0) {
        overlay = std::make_unique<Sprite>();
        overlay->Load(GetDeviceForLoading(), lines[0].c_str());
    }
    const ZoomLines read = ReadZoomLines(lines[1], lines[2], definition.path);
    maxZoom = read.maxZoom;
    minZoom = read.minZoom;
    zoom = StartingZoom(maxZoom, minZoom);
}

bool BinocularsItem::IsLocalPlayers() const
{
    // Only the local player's binoculars touch the camera, the culling, the crosshair or the zoom
    // keys.
    return owner && owner == RunningLevel::Scene().CurrentPlayer();
}

void BinocularsItem::Select()
{
    if (IsLocalPlayers()) {
        savedViewMode = owner->viewMode;
        // The saved mode lets Deselect cycle back when the owner was in mode 1.
        if (owner->viewMode == 1)
            owner->CycleViewMode();
        if (Camera* camera = ItemsCamera()) {
            savedFieldOfView = camera->GetFov();
            savedNearDistance = camera->GetNear();
            camera->SetNear(2.0f);
        }
        ApplyZoomToCamera(zoom);
        // Deselect undoes only what this flag marks, so it leaves the camera alone for an owner
        // who is not the local player.
        zoomed = true;
        ItemsSetDistanceCulling(false);
        ItemsSetCrosshair(false);
        LevelItemServices().Messages().ShowMessage(3000, "Use the Previous Item/Next Item keys to zoom in and out");
    }
    if (owner && animationSet != -1)
        owner->SetAnimationSet(animationSet);
}

void BinocularsItem::Deselect()
{
    if (!zoomed)
        return;
    zoomed = false;
    if (Camera* camera = ItemsCamera()) {
        camera->SetFov(savedFieldOfView);
        camera->SetNear(savedNearDistance);
        // A zero-time update applies the restored field of view and near distance at once.
        camera->UpdateTransform(0.0f);
    }
    if (owner && savedViewMode == 1)
        owner->CycleViewMode();
    ItemsSetDistanceCulling(true);
    ItemsSetCrosshair(true);
}

bool BinocularsItem::OnSelectStep(int direction, int x, int y)
{
    (void)x, (void)y;
    zoom = StepZoom(zoom, maxZoom, minZoom, direction);
    ApplyZoomToCamera(zoom);
    return false;
}

void BinocularsItem::UpdateTransform(float elapsed)
{
    Item::UpdateTransform(elapsed);
    if (!IsLocalPlayers())
        return;
    StepZoomWithKeys(zoomKeyTimer, elapsed, [this](int direction) { OnSelectStep(direction, 0, 0); });
    // This is applied every frame even without a step, so the camera keeps the zoom.
    ApplyZoomToCamera(zoom);
}

void BinocularsItem::DrawHUD(Device* device)
{
    if (!overlay || !device || !zoomed)
        return;
    overlay->x = 0;
    overlay->y = 0;
    // The overlay is stretched over the whole render target.
    overlay->width = device->GetTargetWidth();
    overlay->height = device->GetTargetHeight();
    overlay->Draw(device);
}

bool BinocularsItem::OnKeyDown(int key)
{
    const Options* options = RunningLevel::Settings();
    // Keys are mapped to actions only within 0 to 511 and with settings present; otherwise the
    // action is -1.
    const int action = options && key >= 0 && key < 512 ? options->GetActionForKey(key) : -1;
    if (key == kEscapeKey || action == 10 || action == 11 || action == 14 || action == 46) {
        if (owner) {
            // In a network game the server is told first, and then the local owner switches back
            // to the previous item.
            if (IsNetworkGame())
                LevelSession().Send(protocol::SelectItemRecord{.character = std::uint16_t(owner->GetID()),
                                                               .item = std::uint16_t(previousItemID)},
                                    protocol::Direction::Server());
            owner->SelectItemByID(previousItemID);
        }
        return false;
    }
    // False for leaving and for actions 31 to 33; true for every other key.
    return !(action >= 31 && action <= 33);
}

// ------------------------------------------------------------------------------------------------
// First-aid kit

FirstAidItem::FirstAidItem(const ItemDefinition& definition)
{
    ReadDefinition(definition);
}

FirstAidItem::~FirstAidItem() = default;

void FirstAidItem::ReadDefinition(const ItemDefinition& definition)
{
    Item::ReadDefinition(definition);
    // Two class lines: the heal amount and the heal sound's path.
    const auto lines = ReadDefinitionLines(definition, definition.classDataOffset, 2);
    healAmount = ReadHealAmount(lines[0], definition.path);
    soundPath = lines[1];
}

void FirstAidItem::UpdateTransform(float elapsed)
{
    if (!spent)
        Item::UpdateTransform(elapsed);
}

void FirstAidItem::Draw(Device* device)
{
    if (!spent)
        Item::Draw(device);
}

bool FirstAidItem::IntersectRay(HitResult& hit)
{
    // A spent kit is neither updated, drawn nor hit by rays.
    return !spent && Item::IntersectRay(hit);
}

void FirstAidItem::PutAway()
{
    if (owner)
        owner->SelectItemByID(previousItemID);
}

void FirstAidItem::Select()
{
    if (!owner || spent)
        return;
    Character* user = owner;
    const bool human = user->kind == Character::SquadKind && user->GetController() == kHumanController;
    HitResult hit;
    hit.Clear();
    user->GetHeadPosition(&hit.origin);
    const Matrix4& aim = user->GetAimNode().world;
    // The aim is the third row of the aim node's world matrix.
    hit.direction = Vector3(aim(2, 0), aim(2, 1), aim(2, 2));
    hit.direction.Normalize();
    ItemServices& services = LevelItemServices();
    // The ray finds squad members only and skips the user; with no one hit, the kit heals its
    // user.
    Character* target = services.RayCastObjects(hit, user, Character::SquadKind);
    if (target && hit.distance > kReach) {
        if (human)
            services.Messages().ShowMessage(3000, "He is too far away to use the First Aid Kit on.");
        PutAway();
        return;
    }
    if (!target)
        target = user;
    // Health above 99 needs no aid, and health of 0 or less cannot be raised.
    if (target->health > 99) {
        if (human)
            services.Messages().ShowMessage(3000, "No First Aid needed, Sir.");
        PutAway();
        return;
    }
    if (target->health <= 0) {
        PutAway();
        return;
    }
    float mastery = 1.0f;
    static constexpr int kFirstAidSkill = 7, kMedicSkill = 9;
    const int squadIndex = ItemsLocalSquadIndex(user);
    // Mastery doubles the heal, but only for a user whose controller is not 2, who sits in the
    // local squad and has mastered first aid.
    if (user->GetController() != 2 && squadIndex >= 0 &&
        services.HasSkillMastery(squadIndex, kFirstAidSkill))
        mastery = 2.0f;
    // For example, medic skill 0.8, a heal amount of 50 and mastery give int(0.8 × 50 × 2) = 80.
    target->AddHealth(int(ItemsGetSkill(user, kMedicSkill) * healAmount * mastery));
    StartLooseItemTimer();
    spent = true;
    healSound = LoadItemSound(soundPath);
    if (healSound) {
        healSound->SetDistances(400.0f, 40.0f, Sound::NoPlay);
        healSound->SetPosition(user->position.x, user->position.y, user->position.z, Sound::NoPlay);
        healHandle = healSound->Play();
    }
    // PutAway selects through owner, so it runs while the kit is still held, before the drop.
    PutAway();
    user->DropItem(this, user->position);
}

void FirstAidItem::Save(SaveStream* stream)
{
    Item::Save(stream);
    stream->WriteUInt8(1);
    stream->WriteBool(spent);
}

void FirstAidItem::Load(SaveStream* stream)
{
    Item::Load(stream);
    stream->ExpectVersion(1, "Incorrection version number in FirstAidItem block");
    spent = stream->ReadBool();
}

// ------------------------------------------------------------------------------------------------
// Mission item

void MissionItem::Select()
{
    // Selecting a mission item switches straight back to the previous item.
    if (owner)
        owner->SelectItemByID(previousItemID);
}

void MissionItem::Save(SaveStream* stream)
{
    Item::Save(stream);
    stream->WriteUInt8(1);
    stream->WriteInt32(objectiveID);
}

void MissionItem::Load(SaveStream* stream)
{
    Item::Load(stream);
    stream->ExpectVersion(1, "Incorrection version number in MissionItem block");
    objectiveID = stream->ReadInt32();
    ItemServices& services = LevelItemServices();
    // A carried mission item restored from a save counts as taken in the level's records.
    services.MarkLevelItemTaken(objectiveID);
}
