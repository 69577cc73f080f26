/*
 * Builds and runs the vehicle-mounted launcher. The constructor parses the model file once, splits
 * it into a body, turret and barrel hierarchy, and loads the fire sound and the crosshair. Select
 * mans the launcher: it snapshots the gunner's state, then locks him and moves him onto it. Leave,
 * reached through Deselect, restores that snapshot and the body's own transform. Each frame
 * UpdateTransform follows the carrier vehicle, runs the reload timer, turns the turret and barrel
 * from the local mouse or from a blended remote aim, and seats the gunner behind the barrel.
 * BeginUse fires a rocket once the reload has run, and Save/Load carry the snapshot, the body
 * transform, the reload and the aim.
 */
#include "items/launcher/TruckLauncherItem.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>

#include "app/framework/Application.h"
#include "app/framework/Options.h"
#include "characters/body/AnimationController.h"
#include "characters/body/Character.h"
#include "characters/level/LevelScene.h"
#include "characters/level/NetworkSession.h"
#include "characters/level/RunningLevel.h"
#include "characters/player/PlayerControls.h"
#include "engine/core/EngineLog.h"
#include "engine/core/q3DError.h"
#include "engine/font/BitmapFont.h"
#include "engine/material/q3DModelReader.h"
#include "engine/mesh/qMesh.h"
#include "engine/particle/qParticle.h"
#include "engine/scene/TemporaryTree.h"
#include "engine/serial/SaveStream.h"
#include "engine/sprite/Sprite.h"
#include "items/ItemDefinition.h"
#include "items/CrosshairColour.h"
#include "items/ItemMessages.h"
#include "items/ItemServices.h"
#include "items/projectiles/Bullet.h"
#include "items/projectiles/Rocket.h"
#include "items/vehicles/VehicleItem.h"
#include "media/Sound3D.h"
#include "platform/os/Path.h"
#include "platform/os/Window.h"
#include "renderer/Device.h"

namespace {

// kUseAction is compared with the action Options maps a key or mouse button to; kManAction is the
// action the gunner's body plays while he mans the launcher.
constexpr int kUseAction = 14;
constexpr int kEscapeKey = 27;
constexpr int kManAction = 33;

// The three named objects of the launcher's model file, each scaled to world units.
std::unique_ptr<MeshNode> TakePart(TemporaryTree& tree, const char* partName)
{
    // A part missing from the file throws, so the launcher is never built with a null part.
    SceneNode* found = tree.root.FindChild(partName);
    if (!found)
        throw q3DError("Can't find object named '%s' in %s", partName, TruckLauncherItem::kModelPath);
    // The node is detached before it is wrapped, so the tree, which is destroyed when LoadParts
    // returns, no longer holds it.
    found->Detach();
    std::unique_ptr<MeshNode> part(static_cast<MeshNode*>(found));
    if (qMesh* mesh = part->GetMesh()) {
        // The vertices and the node's position are both scaled by 0.1, so each part's offset from
        // its parent shrinks with its geometry; bounds and normals are then recomputed from the
        // scaled vertices.
        mesh->Scale(0.1f);
        mesh->ComputeBounds();
        mesh->ComputeNormals();
    }
    part->position *= 0.1f;
    return part;
}

// Returns one row of the matrix's upper 3x3 as a unit vector. Callers read row 0 as the side, row
// 1 as up and row 2 as forward, and normalising removes any scale held in a world matrix.
Vector3 Row(const Matrix4& m, int row)
{
    Vector3 axis(m(row, 0), m(row, 1), m(row, 2));
    axis.Normalize();
    return axis;
}

} // namespace

TruckLauncherItem::TruckLauncherItem(const ItemDefinition& definition)
{
    // parsedModel is filled first and is only emptied by LoadParts at the end of the constructor,
    // so ParsedModel can serve the model until then.
    parsedModel = std::make_unique<TemporaryTree>();
    q3DModelReader reader;
    reader.ReadFile(GetDeviceForLoading(), kModelPath, &parsedModel->root, nullptr);
    ReadDefinition(definition);
    // Starting the timer at the full fire interval makes the launcher ready to fire at once, since
    // BeginUse requires reloadTimer >= interval.
    reloadTimer = GetFireInterval();
    mounted = true;
    crosshair = std::make_unique<Sprite>();
    crosshair->Load(GetDeviceForLoading(), kCrosshairPath);
    fireSound = std::make_unique<Sound3D>();
    if (fireSound->Create(Application::Instance()->GetSoundSystem(), kFireSoundPath) < 0)
        throw q3DError("Can't load %s", kFireSoundPath);
    // The far distance is 90, or the camera's far plane when that is larger.
    fireSound->SetDistances(std::max(LevelItemServices().CameraFar(), 90.0f), 90.0f, Sound::NoPlay);
    LoadSmokeAndAmmoIcon();
    for (std::string& path : resourcePath)
        path.clear();
    LoadParts();
    // The body is drawn in place of the hand-held models.
    heldLOD1 = heldLOD2 = nullptr;
    // Copies the item's position and rotation into the body node, so it draws where the item
    // stands before its first update.
    PlaceBody();
}

TruckLauncherItem::~TruckLauncherItem() = default;

const qMesh* TruckLauncherItem::ParsedModel(const char* path)
{
    // Serves the first object of the parsed model, but only for a path that names the launcher's
    // own model file and only until LoadParts takes the tree; in every other case it returns null.
    if (!parsedModel || parsedModel->root.GetChildCount() == 0 || !platform::os::SamePathName(path, kModelPath))
        return nullptr;
    return static_cast<MeshNode*>(parsedModel->root.GetChild(0))->GetMesh();
}

void TruckLauncherItem::LoadParts()
{
    // Moving the tree into a local makes parsedModel null from here on and frees the tree, with
    // anything not taken from it, when this method returns.
    const std::unique_ptr<TemporaryTree> parsed = std::move(parsedModel);
    TemporaryTree& tree = *parsed;
    // Exactly three objects are required; a file with extra or missing objects is refused before
    // any part is taken.
    if (tree.root.GetChildCount() != 3)
        throw q3DError("%s doesn't have three objects", kModelPath);
    barrel = TakePart(tree, "barrel");
    turret = TakePart(tree, "turret");
    body = TakePart(tree, "body");
    // With the turret under the body and the barrel under the turret, turning the turret carries
    // the barrel, and moving the body carries both.
    turret->SetParent(body.get());
    // The barrel keeps its place in the model while it turns with the turret.
    barrel->position = turret->rotation.Transpose().Transform(barrel->position - turret->position);
    // The barrel's rotation is made relative to the turret in the same way; the transpose inverts
    // the turret's rotation.
    barrel->rotation = barrel->rotation * turret->rotation.Transpose();
    barrel->SetParent(turret.get());
}

void TruckLauncherItem::PlaceBody()
{
    body->position = position;
    body->rotation = rotation;
    body->Update(0.0f);
}

void TruckLauncherItem::StepAim(float& newPitch, float& newYaw, float pitchChange, float yawChange)
{
    // Example: a pitch of 0.15 plus a change of 0.1 gives 0.25, which is held at kMaxPitch,
    // 0.1745. The yaw is held within ±kMaxYaw.
    newPitch = std::clamp(newPitch + pitchChange, kMinPitch, kMaxPitch);
    newYaw = std::clamp(newYaw + yawChange, -kMaxYaw, kMaxYaw);
}

void TruckLauncherItem::SetNetworkAim(float newPitch, float newYaw)
{
    // The blend runs from the current aim to the target. UpdateTransform computes (start − target)
    // × timer + target, so a timer of 1 gives the start and a timer of 0 gives the target, over
    // one second.
    blendTargetPitch = newPitch;
    blendTargetYaw = newYaw;
    blendStartPitch = pitch;
    blendStartYaw = yaw;
    blendTimer = 1.0f;
}

void TruckLauncherItem::Select()
{
    WeaponItem::Select();
    // With no owner the method returns here, nothing is manned, and manned stays false.
    gunner = owner;
    if (!gunner)
        return;
    // The gunner's body starts afresh in the launcher's set: what it played goes.
    if (AnimationController* animation = gunner->GetAnimation(); animation && animationSet != -1)
        animation->SetAnimationSet(animationSet);
    gunner->StartAction(kManAction, true);
    gunner->postureLocked = true;
    gunner->turnLocked = true;
    // The gunner's state is snapshotted before anything overwrites it, so Leave can give it back;
    // gravity and collision are then switched off so he stays on the launcher.
    gunnerPosition = gunner->position;
    gunnerPitch = gunner->pitch;
    gunnerYaw = gunner->torsoYaw;
    gunnerPosture = gunner->posture;
    gunnerMoveMode = gunner->moveMode;
    gunner->moveMode = kGunnerMoveMode;
    gunner->gravity = false;
    gunner->collides = false;
    if (gunner->posture != Character::Crouching)
        gunner->SetPostureImmediate(Character::Crouching);
    // The body is placed first so its world matrix is current. The gunner then stands 3.5 behind,
    // 1.3 to the side of and 8.5 above the body's origin.
    PlaceBody();
    const Vector3 forward = Row(body->world, 2);
    const Vector3 side = Row(body->world, 0);
    gunner->position = body->position - forward * 3.5f + side * 1.3f + Vector3(0.0f, 8.5f, 0.0f);
    gunner->pitch = 0.0f;
    gunner->torsoYaw = 0.0f;
    gunner->StartAction(kManAction, false);
    // While the launcher is manned, the body's transform lives in bodyRotation/bodyPosition.
    // FollowCarrier and UpdateTransform move these fields, and Leave writes them back to the item.
    bodyRotation.FromMatrix3(rotation);
    bodyPosition = position;
    viewStepped = false;
    manned = true;
    TakeGunnerView();
}

void TruckLauncherItem::TakeGunnerView()
{
    // The local gunner looks from his own eye, just behind and above the barrel: from behind his
    // back his body would stand between him and what he aims at.
    if (!manned || !gunner || gunner != RunningLevel::Scene().CurrentPlayer() || gunner->viewMode != 1)
        return;
    // Only the current player's view is changed, and only from mode 1. viewStepped records the
    // change, so Leave restores mode 1 only when this call changed it.
    gunner->viewMode = 0;
    viewStepped = true;
}

void TruckLauncherItem::Deselect()
{
    WeaponItem::Deselect();
    Leave();
}

void TruckLauncherItem::Leave()
{
    // When the launcher is not manned, calling this changes nothing.
    if (!manned || !gunner)
        return;
    gunner->postureLocked = false;
    gunner->turnLocked = false;
    gunner->position = gunnerPosition;
    gunner->pitch = gunnerPitch;
    gunner->torsoYaw = gunnerYaw;
    gunner->moveMode = gunnerMoveMode;
    // He walks again, whatever the flags were when he manned it: a game loaded at the launcher
    // reads them as manning left them, cleared.
    gunner->gravity = true;
    gunner->collides = true;
    gunner->SetModelOrientation(Matrix3());
    if (gunner->posture != gunnerPosture)
        gunner->SetPostureImmediate(gunnerPosture);
    gunner->StartAction(0, true);
    if (viewStepped && gunner->viewMode == 0)
        gunner->viewMode = 1;
    viewStepped = false;
    // The item gets back the body transform from the snapshot, as moved by the carrier since
    // Select.
    bodyRotation.ToMatrix3(rotation);
    position = bodyPosition;
    PlaceBody();
    // The local player's look starts again from the centre of the screen.
    if (gunner == RunningLevel::Scene().CurrentPlayer())
        if (Device* device = Application::Instance()->GetDevice())
            if (platform::os::Window* window = device->GetWindow())
                window->SetCursorPosition(device->GetTargetWidth() / 2, device->GetTargetHeight() / 2);
    manned = false;
    gunner = nullptr;
    // Cleared so the HUD shows no leftover reload message after the gunner leaves.
    reloadText.clear();
}

void TruckLauncherItem::AttachToVehicle(Character* character)
{
    // Only the launcher's own owner can leave it; null or any other character is ignored.
    if (!character || owner != character)
        return;
    // The gunner's previous item is selected before the drop; the rotation is restored after it,
    // and PlaceBody moves the body node to match.
    character->SelectItemByID(previousItemID);
    character->DropItem(this, bodyPosition);
    bodyRotation.ToMatrix3(rotation);
    PlaceBody();
}

VehicleItem* TruckLauncherItem::FindCarrier() const
{
    // Tests the launcher's point against each vehicle's body-mesh box, in the body's own frame;
    // the first vehicle that matches is returned. Example: for a box with x and z in −5..5 and y
    // in 0..3, a local point (2, −8, 1) is taken, because −8 lies within 10 below the box's
    // bottom.
    const Vector3 at = manned ? bodyPosition : position;
    for (VehicleItem* vehicle : VehicleItem::AllVehicles()) {
        if (!vehicle->body || !vehicle->bodyMesh)
            continue;
        const BoundingBox box = vehicle->bodyMesh->GetBoundingBox();
        // Into the body's frame: the inverse of its rotation is its transpose.
        const Vector3 local = vehicle->body->rotation.Transpose().Transform(at - vehicle->body->position);
        // Standing on the body: within its outline and not far above or below it (the launcher's
        // origin may lie on the ground under a bed).
        constexpr float kReach = 10.0f;
        if (local.x >= box.min.x && local.x <= box.max.x && local.z >= box.min.z && local.z <= box.max.z &&
            local.y >= box.min.y - kReach && local.y <= box.max.y + kReach)
            return vehicle;
    }
    return nullptr;
}

VehicleItem* TruckLauncherItem::GetCarrier()
{
    FollowCarrier();
    return carrier;
}

void TruckLauncherItem::FollowCarrier()
{
    const std::list<VehicleItem*>& vehicles = VehicleItem::AllVehicles();
    // A carrier no longer in the vehicle list is dropped. carrierSought stays true, so no other
    // vehicle is searched for afterwards.
    if (carrier && std::find(vehicles.begin(), vehicles.end(), carrier) == vehicles.end())
        carrier = nullptr;
    if (!carrierSought) {
        carrierSought = true;
        carrier = FindCarrier();
        if (carrier) {
            const SceneNode* carried = carrier->body;
            const Matrix3 turn = manned ? bodyRotation.ToMatrix3() : rotation;
            // The offset and turn are stored relative to the body, where the transpose inverts its
            // rotation. Later frames then rebuild the position as position + R·offset and the turn
            // as carrierTurn·R, which reproduces the starting pose exactly and follows every move
            // of the vehicle.
            carrierOffset = carried->rotation.Transpose().Transform((manned ? bodyPosition : position) - carried->position);
            carrierTurn = turn * carried->rotation.Transpose();
        }
    }
    if (!carrier || !carrier->body)
        return;
    const SceneNode* carried = carrier->body;
    const Vector3 at = carried->position + carried->rotation.Transform(carrierOffset);
    const Matrix3 turn = carrierTurn * carried->rotation;
    // When manned, the snapshot fields move, because the item itself follows the gunner; when
    // unmanned, the item's own transform moves.
    if (manned) {
        bodyPosition = at;
        bodyRotation.FromMatrix3(turn);
    } else {
        position = at;
        rotation = turn;
    }
}

void TruckLauncherItem::UpdateTransform(float elapsed)
{
    FollowCarrier();
    // The reload runs on while nobody mans the launcher.
    reloadTimer += elapsed;
    // When unmanned, only the body node follows the item and the base Item update runs; the aim,
    // the reload text and the gunner's placement are skipped.
    if (!manned || !gunner) {
        PlaceBody();
        Item::UpdateTransform(elapsed);
        return;
    }
    // Whatever else set the gunner's body going, he is back at the launcher in its pose.
    if (animationSet != -1)
        gunner->SetAnimationSet(animationSet);
    if (gunner->currentAction != kManAction)
        gunner->StartAction(kManAction, false);

    const float interval = GetFireInterval();
    if (reloadTimer < interval) {
        char text[48];
        // Example: an interval of 3 with the timer at 1.0 gives "Reloading... 2.0".
        std::snprintf(text, sizeof text, "Reloading... %.1f", double(interval - reloadTimer));
        reloadText = text;
    } else {
        reloadText.clear();
    }

    // A gunner with controller 0 aims with the mouse here and sends his aim; any other gunner
    // follows the blend that SetNetworkAim starts.
    if (gunner->GetController() == 0) {
        // The mouse aims the launcher itself: the soldier's own look is not run while he mans it.
        float pitchChange = 0.0f, yawChange = 0.0f;
        TakeMouseAim(pitchChange, yawChange);
        StepAim(pitch, yaw, pitchChange, yawChange);
        // The aim is sent only once it moves more than kSendThreshold, in either angle, from the
        // last sent value; sentPitch and sentYaw hold that last sent aim.
        if (std::fabs(pitch - sentPitch) > kSendThreshold || std::fabs(yaw - sentYaw) > kSendThreshold) {
            RunningLevel::Network().Send(
                protocol::LauncherAimCall{.launcher = std::uint16_t(GetID()), .pitch = pitch, .yaw = yaw},
                protocol::Direction::Server());
            sentPitch = pitch;
            sentYaw = yaw;
        }
    } else if (blendTimer > 0.0f) {
        // A frame longer than the remaining time snaps to the target and ends the blend. Example:
        // start 0, target 0.2 and timer 0.4 give a pitch of 0.12.
        if (elapsed >= blendTimer) {
            pitch = blendTargetPitch;
            yaw = blendTargetYaw;
            blendTimer = 0.0f;
        } else {
            pitch = (blendStartPitch - blendTargetPitch) * blendTimer + blendTargetPitch;
            yaw = (blendStartYaw - blendTargetYaw) * blendTimer + blendTargetYaw;
            blendTimer -= elapsed;
        }
    }

    // The body is set from the snapshot, the barrel takes the pitch and the turret the yaw.
    // Update(0) then recomputes the world matrices down the hierarchy, so PlaceGunner reads the
    // barrel's fresh world matrix.
    body->position = bodyPosition;
    body->rotation = bodyRotation.ToMatrix3();
    barrel->rotation.FromEulerAngles(pitch, 0.0f, 0.0f);
    turret->rotation.FromEulerAngles(0.0f, yaw, 0.0f);
    body->Update(0.0f);
    PlaceGunner();
    WeaponItem::UpdateTransform(elapsed);
}

void TruckLauncherItem::TakeMouseAim(float& pitchChange, float& yawChange)
{
    PlayerControls& controls = RunningLevel::Controls();
    int dx = 0, dy = 0;
    // There is no change while input is blocked or when no pointer offset is available.
    if (controls.IsInputBlocked() || !controls.TakePointerOffset(&dx, &dy))
        return;
    float sx = 1.0f, sy = 1.0f;
    bool invert = false;
    controls.LookSensitivity(sx, sy, invert);
    // The sensitivity enters squared and the change scales with the field of view. Example: sx 1,
    // dx 10 and a field of view of 1.0 give a yaw change of 0.03.
    const float scale = controls.CameraFieldOfView() * 0.003f;
    yawChange = sx * sx * float(dx) * scale;
    // As the soldier's own look: the pointer moved up (a negative offset) lowers the pitch, which
    // raises the barrel and the view.
    pitchChange = sy * sy * float(dy) * scale;
    if (invert)
        pitchChange = -pitchChange;
}

void TruckLauncherItem::PlaceGunner()
{
    const Matrix4& world = barrel->world;
    // The gunner stands 4.7 behind, 3.5 below and 1.1 to the side of the barrel's origin.
    const Vector3 at = world.GetTranslation() - Row(world, 2) * 4.7f - Row(world, 1) * 3.5f - Row(world, 0) * 1.1f;
    gunner->position = at;
    Matrix3 orientation;
    orientation.FromMatrix4(world);
    // Each row of the barrel's orientation is normalised, so scale in its world matrix does not
    // scale the gunner.
    for (int row = 0; row < 3; ++row) {
        Vector3 axis(orientation(row, 0), orientation(row, 1), orientation(row, 2));
        axis.Normalize();
        orientation(row, 0) = axis.x;
        orientation(row, 1) = axis.y;
        orientation(row, 2) = axis.z;
    }
    gunner->rotation = orientation;
}

bool TruckLauncherItem::BeginUse(bool forced)
{
    // Firing is refused while a use is in progress, with no cartridges, before the reload has run,
    // or with no owner.
    if (inUse || cartridges <= 0 || reloadTimer < GetFireInterval() || !owner)
        return false;
    PlayAtOwner(fireSound.get(), &fireHandle);
    reloadTimer = 0.0f;
    const ShotRay ray = TakeShotRay(1.0f);
    ItemsAddProjectile(new Rocket(ray.origin, ray.direction, GetEffectiveRange(), owner, GetDamage(),
                                  GetBulletValue2(), 30.0f, true, nullptr));
    --cartridges;
    // With unlimited ammunition, only the local player gets his cartridge back, leaving his count
    // unchanged; every other shooter still spends one.
    if (ItemsUnlimitedAmmunition() && owner == RunningLevel::Scene().CurrentPlayer())
        ++cartridges;
    return WeaponItem::BeginUse(forced);
}

// The gunner's machine tells the host, whose server puts the launcher back for everybody; only a
// machine without a server of its own puts it back at once.
void TruckLauncherItem::LeaveLauncher()
{
    Character* gunner = owner;
    if (IsNetworkGame())
        RunningLevel::Network().Send(
            protocol::LeaveLauncherCall{.launcher = std::uint16_t(GetID()),
                                        .gunner = std::uint16_t(gunner ? gunner->GetID() : std::int16_t(-1))},
            protocol::Direction::Server());
    if (!IsNetworkServerActive())
        AttachToVehicle(gunner);
}

bool TruckLauncherItem::OnKeyDown(int key)
{
    const Options* options = RunningLevel::Settings();
    // A key outside Options' table maps to no action (−1).
    const int action = options && key >= 0 && key < Options::KeyCount ? options->GetActionForKey(key) : -1;
    // Escape and actions 10, 32 and 33 return true; the use action leaves the launcher and returns
    // false; any other key returns true only when the launcher is not manned.
    if (key == kEscapeKey || action == 10 || action == 32 || action == 33)
        return true;
    if (action == kUseAction) {
        LeaveLauncher();
        return false;
    }
    return !manned;
}

bool TruckLauncherItem::OnMouseDown(int button, int x, int y, int flags)
{
    (void)x, (void)y, (void)flags;
    const Options* options = RunningLevel::Settings();
    // Mouse buttons are looked up as keys numbered from 1, so button 0 is key 1.
    const int key = button + 1;
    if (options && key >= 0 && key < Options::KeyCount && options->GetActionForKey(key) == kUseAction) {
        LeaveLauncher();
        return false;
    }
    return true;
}

void TruckLauncherItem::Draw(Device* device)
{
    // Ends as the mesh of the last part whose Draw returned true, or null when no part drew.
    lastDrawnMesh = nullptr;
    if (!device || !body)
        return;
    body->Update(0.0f);
    for (MeshNode* part : {body.get(), turret.get(), barrel.get()})
        if (part->Draw(device))
            lastDrawnMesh = part->GetMesh();
}

void TruckLauncherItem::DrawHUD(Device* device)
{
    if (!device)
        return;
    // Centred on the target. Example: an 800-wide target with a 32-wide texture puts x at 384.
    crosshair->x = (device->GetTargetWidth() - crosshair->GetDrawnTextureWidth()) / 2;
    crosshair->y = (device->GetTargetHeight() - crosshair->GetDrawnTextureHeight()) / 2;
    crosshair->red = CrosshairTint::kRed;
    crosshair->green = CrosshairTint::kGreen;
    crosshair->blue = CrosshairTint::kBlue;
    crosshair->alpha = CrosshairTint::kAlpha;
    crosshair->Draw(device);
    // In the HUD's item column as every weapon's rounds, clear of the health bar.
    DrawAmmunition(device, cartridges);
    // One of the frame's own messages: it shows while the gunner's display is drawn.
    if (!reloadText.empty())
        LevelItemServices().Messages().ShowMessage(-1, reloadText.c_str());
}

bool TruckLauncherItem::IntersectRay(HitResult& hit)
{
    if (!body)
        return false;
    // The item's transform is copied into the body first, so the test uses where the launcher
    // stands now.
    PlaceBody();
    return IntersectNodeBox(*body, hit);
}

// Returning true tells Bullet's constructor the launcher stopped the shot, so the bullet ends
// there whether or not the effect started.
bool TruckLauncherItem::OnHit(HitResult& hit, Bullet* bullet, int damage, const Vector3& point, const Vector3& normal)
{
    (void)bullet, (void)damage, (void)normal;
    // The puff faces back along the shot, towards the shooter.
    Vector3 back = -hit.direction;
    back.Normalize();
    // No decal is added when the effect cannot start.
    if (!StartParticleEffectAlong("GameData/fx/objHit.par", point, back))
        return true;
    LevelItemServices().AddDecal("GameData/fx/bullethit.tga", point, back, nullptr);
    return true;
}

void TruckLauncherItem::Save(SaveStream* stream)
{
    WeaponItem::Save(stream);
    // Version 1 is written first so Load can refuse any other version; the layout follows the
    // block table in the header.
    stream->WriteUInt32(1);
    stream->WriteVector3(gunnerPosition);
    stream->WriteFloat(gunnerPitch);
    stream->WriteFloat(gunnerYaw);
    stream->WriteInt32(gunnerMoveMode);
    stream->WriteInt32(gunnerPosture);
    stream->WriteVector3(bodyPosition);
    stream->WriteFloat(bodyRotation.x);
    stream->WriteFloat(bodyRotation.y);
    stream->WriteFloat(bodyRotation.z);
    stream->WriteFloat(bodyRotation.w);
    stream->WriteFloat(reloadTimer);
    stream->WriteFloat(pitch);
    stream->WriteFloat(yaw);
}

void TruckLauncherItem::Load(SaveStream* stream)
{
    WeaponItem::Load(stream);
    // Every field is read and checked before any member is written, so a refused block leaves the
    // launcher unchanged.
    if (stream->ReadUInt32() != 1)
        throw q3DError("Incorrection version number in TruckLauncherItem block");
    const Vector3 readGunner = stream->ReadVector3("gunner position");
    const float readGunnerPitch = stream->ReadFloat("gunner pitch");
    const float readGunnerYaw = stream->ReadFloat("gunner yaw");
    const std::int32_t readMoveMode = stream->ReadInRange(0, 2, "gunner move mode");
    const std::int32_t readPosture = stream->ReadInRange(Character::Standing, Character::Prone, "gunner posture");
    const Vector3 readBody = stream->ReadVector3("body position");
    Quaternion readRotation;
    readRotation.x = stream->ReadFloat("body rotation");
    readRotation.y = stream->ReadFloat("body rotation");
    readRotation.z = stream->ReadFloat("body rotation");
    readRotation.w = stream->ReadFloat("body rotation");
    const float length = std::sqrt(readRotation.x * readRotation.x + readRotation.y * readRotation.y +
                                   readRotation.z * readRotation.z + readRotation.w * readRotation.w);
    // The quaternion's length must be within 0.01 of 1. Example: (0, 0, 0, 2) has length 2 and is
    // refused.
    if (std::fabs(length - 1.0f) > 0.01f)
        throw q3DError("The body rotation in the TruckLauncherItem block is not a unit quaternion");
    const float readReload = stream->ReadFloat("reload timer");
    const float readPitch = stream->ReadFloat("pitch");
    const float readYaw = stream->ReadFloat("yaw");
    gunnerPosition = readGunner;
    gunnerPitch = readGunnerPitch;
    gunnerYaw = readGunnerYaw;
    gunnerMoveMode = readMoveMode;
    gunnerPosture = readPosture;
    bodyPosition = readBody;
    bodyRotation = readRotation;
    reloadTimer = readReload;
    pitch = readPitch;
    yaw = readYaw;
    // A zero change clamps the loaded aim into the limits.
    StepAim(pitch, yaw, 0.0f, 0.0f);
}
