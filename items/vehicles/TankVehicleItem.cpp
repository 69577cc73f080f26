/*
 * Loads a tank on top of a passenger vehicle: the body model from the vehicle file, with turret,
 * gun and optional wreck models beside it, its sounds and its HUD sprites. Each frame Update runs
 * the gun's lock, has the local driver's crosshair follow the pointer, steps the TankGun, sets the
 * turret and gun rotations from it, plays the turret's sounds and fires a Rocket when a shot
 * leaves the gun. Mouse buttons fire, designate a target or aim straight ahead, and posture keys
 * toggle tracking. Each aim change goes to the server through SendAim, and other machines apply it
 * with SetNetworkTurretState. Save and Load append the gun's block after the passenger vehicle's.
 */
#include "items/vehicles/TankVehicleItem.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/framework/Application.h"
#include "characters/body/Character.h"
#include "characters/level/NetworkSession.h"
#include "characters/level/LevelScene.h"
#include "characters/level/RunningLevel.h"
#include "characters/player/Player.h"
#include "characters/player/SquadRecords.h"
#include "engine/core/LocalRandom.h"
#include "engine/camera/Camera.h"
#include "engine/core/HitResult.h"
#include "engine/core/q3DError.h"
#include "engine/material/Material.h"
#include "engine/particle/qParticle.h"
#include "engine/sprite/Sprite.h"
#include "engine/filesystem/PackFile.h"
#include "engine/mesh/MeshNode.h"
#include "engine/mesh/qMesh.h"
#include "engine/serial/SaveStream.h"
#include "items/ItemServices.h"
#include "items/projectiles/Flight.h"
#include "items/projectiles/Rocket.h"
#include "items/vehicles/VehicleFile.h"
#include "items/vehicles/VehicleServices.h"
#include "media/Sound3D.h"
#include "platform/os/Window.h"
#include "renderer/Device.h"
#include "engine/core/EngineLog.h"
#include "world/map/MapObject.h"

namespace {

// A part of the tank beside its body model, scaled to world units.
std::unique_ptr<MeshNode> LoadPart(Device* device, const std::string& partPath)
{
    // The mesh and the node's offset both shrink to a tenth, and the bounds are recomputed after
    // the scaling so they match the scaled mesh.
    auto part = std::make_unique<MeshNode>();
    part->Load(device, partPath.c_str(), nullptr, 0);
    if (qMesh* mesh = part->GetMesh()) {
        mesh->Scale(0.1f);
        mesh->ComputeBounds();
    }
    part->position = part->position * 0.1f;
    return part;
}

// A tank sound; a file that will not load is an error naming it and the sound's own reason.
std::unique_ptr<Sound3D> LoadTankSound(const char* soundPath, float maximum, float minimum, int loops)
{
    auto sound = std::make_unique<Sound3D>();
    // A negative result from Create is a failure, and the q3DError leaves LoadModel before any
    // later part loads.
    if (sound->Create(Application::Instance()->GetSoundSystem(), soundPath) < 0)
        throw q3DError("Can't load %s: %s", soundPath, sound->GetErrorText());
    sound->maximumDistance = maximum;
    sound->minimumDistance = minimum;
    sound->loopCount = loops;
    return sound;
}

std::unique_ptr<Sprite> LoadTankSprite(Device* device, const char* spritePath, float scale)
{
    auto sprite = std::make_unique<Sprite>();
    sprite->Load(device, spritePath);
    sprite->scale = scale;
    return sprite;
}

// The handle is kept so that IsPlaying and Stop can find this playback later. A null sound leaves
// the handle as it was.
void PlayAt(Sound3D* sound, const Vector3& at, int& handle)
{
    if (!sound)
        return;
    sound->SetPosition(at.x, at.y, at.z, Sound::NoPlay);
    handle = sound->Play();
}

} // namespace

TankVehicleItem::TankVehicleItem(VehicleServices& vehicleServices, const char* filePath)
    : PassengerVehicleItem(vehicleServices)
{
    vehicleType = TankType;
    category = Vehicle;
    Reset();
    LoadModel(filePath);
}

TankVehicleItem::~TankVehicleItem() = default;

void TankVehicleItem::LoadModel(const char* filePath)
{
    // LoadModel can run again on a loaded tank, so every part and sound from the last load is
    // released, and the gun starts over with a full reload and full shells.
    turretPart.reset();
    gunPart.reset();
    destroyedPart.reset();
    destroyedLowPart.reset();
    fireSound.reset();
    turretLoop.reset();
    for (auto& sound : startStopSounds)
        sound.reset();
    gun = TankGun();
    targetDistance = kDefaultTargetDistance;
    tracking = fireWhenReady = false;
    const Application* application = Application::Instance();
    gun.crosshairX = application->GetScreenWidth() / 2;
    // The crosshair starts centred across the screen and 70/480 of the screen height above its
    // middle: at 600 pixels tall, that is 300 - 87 = 213.
    gun.crosshairY = application->GetScreenHeight() / 2 - application->GetScreenHeight() * 70 / 480;
    // This sets modelPath and body, and the code below reads both.
    VehicleItem::LoadModel(filePath);

    // The turret and gun stand beside the body model the vehicle file named (read once, above).
    const std::size_t dot = modelPath.find_last_of('.');
    const std::size_t slash = modelPath.find_last_of("/\\");
    // The extension is cut only after a dot in the last path segment: "Models/tank.q3d" gives
    // "Models/tank", while "a.b/tank" stays whole.
    const std::string stem = dot != std::string::npos && (slash == std::string::npos || dot > slash)
                                 ? modelPath.substr(0, dot)
                                 : modelPath;
    turretPart = LoadPart(GetDeviceForLoading(), stem + "-turret.q3d");
    gunPart = LoadPart(GetDeviceForLoading(), stem + "-gun.q3d");
    // The gun hangs from the turret and the turret from the body, so the gun's world matrix
    // carries both rotations, which matches TankGun's frames.
    turretPart->SetParent(body);
    gunPart->SetParent(turretPart.get());
    // The wreck's models are optional: a tank without them simply has none.
    if (PackFileCanOpen((stem + "-des.q3d").c_str()))
        destroyedPart = LoadPart(GetDeviceForLoading(), stem + "-des.q3d");
    if (PackFileCanOpen((stem + "-des-lod1.q3d").c_str()))
        destroyedLowPart = LoadPart(GetDeviceForLoading(), stem + "-des-lod1.q3d");
    PlaceTurret();
    LoadSoundsAndSprites();
    FindTreadAnimation();
}

void TankVehicleItem::FindTreadAnimation()
{
    // Takes the first primitive whose first texture has a "texanim" effect. The effect starts off,
    // and Draw turns it on while the tank is driven and rolling.
    treadAnimation = nullptr;
    if (!bodyMesh)
        return;
    for (D3DPrim* prim : bodyMesh->prims) {
        D3DBitmap* texture = prim && prim->material ? prim->material->texture[0] : nullptr;
        if (!texture)
            continue;
        if (Effect* effect = texture->FindEffect("texanim")) {
            treadAnimation = effect;
            treadAnimation->enabled = 0;
            return;
        }
    }
}

void TankVehicleItem::SetHandbrake()
{
    controls.handbrake = 1;
    if (treadAnimation)
        treadAnimation->enabled = 0;
}

void TankVehicleItem::LoadSoundsAndSprites()
{
    // The gun is heard as far as the camera sees, and never less than 100.
    const float far = std::max(LevelItemServices().CameraFar(), 100.0f);
    fireSound = LoadTankSound(kFireSoundPath, far, 100.0f, 1);
    turretLoop = LoadTankSound(kTurretLoopPath, 400.0f, 30.0f, 0);
    for (int i = 0; i < kStartStopSounds; ++i) {
        char name[64];
        // File numbers start at 01, so i = 0 loads "turretStartStop01.wav".
        std::snprintf(name, sizeof name, "Sound/Vehicles/turretStartStop%02d.wav", i + 1);
        startStopSounds[i] = LoadTankSound(name, 400.0f, 30.0f, 1);
    }
    // A handle of -1 means nothing is playing, and every later test on the handles relies on it.
    fireHandle = turretLoopHandle = startStopHandle = -1;
    startStopIndex = 0;
    Device* device = GetDeviceForLoading();
    // Without a device no sprites are made, and the HUD skips each one that is null.
    if (!device)
        return;
    whiteSprite = LoadTankSprite(device, "GameData/Interface/white.tga", 1.0f);
    ammoSprite = LoadTankSprite(device, "GameData/Interface/rocketammo.tga", 0.8f);
    ammoSprite->y = Application::Instance()->GetScreenHeight() - 32;
    crosshairSprite = LoadTankSprite(device, "GameData/Interface/tankCHair.tga", 0.7f);
    gunCrosshairSprite = LoadTankSprite(device, "GameData/Interface/tankCHair2.tga", 0.7f);
    targetMarker = LoadTankSprite(device, "GameData/Interface/tankLocO.tga", 1.0f);
}

void TankVehicleItem::StopTurretLoop()
{
    if (turretLoop && turretLoopHandle != -1)
        turretLoop->Stop(turretLoopHandle);
    turretLoopHandle = -1;
}

void TankVehicleItem::Unload()
{
    // The effect belongs to the body's mesh, so the pointer is dropped before the base unloads
    // that mesh.
    treadAnimation = nullptr;
    StopTurretLoop();
    gunPart.reset();
    turretPart.reset();
    destroyedPart.reset();
    destroyedLowPart.reset();
    PassengerVehicleItem::Unload();
}

void TankVehicleItem::PlaceTurret()
{
    if (!turretPart || !gunPart)
        return;
    turretPart->rotation = gun.TurretRotation();
    gunPart->rotation = gun.GunRotation();
}

void TankVehicleItem::AimAt(const Vector3& point)
{
    if (!gunPart || !body)
        return;
    // Brings the body's world matrices up to date so that the gun's world position is current.
    body->Update(0.0f);
    const Vector3 from = gunPart->world.GetTranslation();
    // The world point is kept for the HUD marker and for tracking, which aims at it again every
    // frame.
    targetPoint = point;
    // Into the body's frame: the inverse of its rotation is its transpose.
    gun.AimAt(body->rotation.Transpose().Transform(point - from));
}

void TankVehicleItem::DesignateTarget(int x, int y)
{
    Camera* camera = ItemsCamera();
    if (!camera)
        return;
    HitResult ray;
    camera->ScreenToRay(float(x), float(y), &ray);
    Vector3 direction = ray.direction;
    // A zero, NaN or infinite ray direction is ignored, because the negated comparison is false
    // for NaN.
    if (!(direction.Length() > 0.0f) || !std::isfinite(direction.Length()))
        return;
    direction.Normalize();
    AimAt(PointAlong(ray.origin, direction, camera->GetFar()));
}

void TankVehicleItem::AimAlongGun()
{
    if (!gunPart || !body)
        return;
    body->Update(0.0f);
    const Vector3 from = GunPosition();
    const Vector3 forward = GetForward();
    // Points the gun straight along the vehicle's forward direction, at whatever lies in that line
    // within the camera's far distance.
    AimAt(PointAlong(from, forward, LevelItemServices().CameraFar()));
}

Vector3 TankVehicleItem::PointAlong(const Vector3& from, const Vector3& direction, float reach)
{
    float distance = 0.0f;
    // The reach is at least 1. On a miss, targetDistance keeps the last hit's range, so the point
    // falls at that earlier distance. Designation and the gun's aim point share this one range.
    if (services.Pick(from, direction, std::max(reach, 1.0f), distance) && std::isfinite(distance))
        targetDistance = distance;
    return from + direction * targetDistance;
}

Vector3 TankVehicleItem::GunPosition() const
{
    return gunPart ? gunPart->world.GetTranslation() : Vector3();
}

Vector3 TankVehicleItem::GunDirection() const
{
    if (!body)
        return Vector3(0.0f, 0.0f, 1.0f);
    // The gun's line in the body's frame is turned into world space by the body's rotation.
    Vector3 direction = body->rotation.Transform(gun.GunDirectionInBody());
    direction.Normalize();
    return direction;
}

void TankVehicleItem::Select()
{
    PassengerVehicleItem::Select();
    Character* player = services.LocalPlayer();
    // Only the local player's own tank moves the pointer onto the kept crosshair.
    if (owner && owner == player) {
        if (Device* device = Application::Instance()->GetDevice())
            if (platform::os::Window* window = device->GetWindow())
                window->SetCursorPosition(gun.crosshairX, gun.crosshairY);
        // Screens wider than 800 show the wide hint in the centre, screens wider than 640 the
        // narrow one, and smaller ones get the wide hint as an ordinary 10-second message.
        if (services.TakeTankHint()) {
            Application* application = Application::Instance();
            const int width = application->GetScreenWidth();
            if (width > 800)
                application->ShowCenterMessage(0.6f, 0.6f, 1.0f, kWideHint, 5000);
            else if (width > 640)
                application->ShowCenterMessage(0.6f, 0.6f, 1.0f, kNarrowHint, 5000);
            else
                services.ShowMessage(kWideHint, 10000);
        }
    }
    // Each selection aims along the vehicle and drops tracking.
    AimAlongGun();
    tracking = false;
}

void TankVehicleItem::Deselect()
{
    PassengerVehicleItem::Deselect();
    if (GetLinkedObject())
        GetLinkedObject()->hidden = true;
    StopTurretLoop();
}

bool TankVehicleItem::OnKeyDown(int key)
{
    // Keys outside 0..511 get no action and fall through to the passenger vehicle.
    const char* action = key >= 0 && key < 512 ? services.KeyAction(key) : nullptr;
    for (const char* posture : {"Standing Posture", "Crouching Posture", "Prone Posture"})
        if (action && std::strcmp(action, posture) == 0) {
            // Any of the three posture actions toggles tracking. The key is then not passed to the
            // passenger vehicle.
            tracking = !tracking;
            SendAim();
            return false;
        }
    return PassengerVehicleItem::OnKeyDown(key);
}

void TankVehicleItem::SetNetworkTurretState(const Vector3& targetDirection, const Vector3& point, bool follow)
{
    // Both alignment flags are cleared, so Step moves the turret and gun even when the new
    // direction is close to the old one.
    gun.targetDirection = targetDirection;
    // A turret at rest turns to the new aim here as on the gunner's machine.
    gun.turretAligned = false;
    gun.gunAligned = false;
    targetPoint = point;
    tracking = follow;
}

// The other machines' copies turn the turret the way this one's gunner aims.
void TankVehicleItem::SendAim()
{
    // The tank's ID is cut down to 16 bits for the record.
    RunningLevel::Network().Send(protocol::TankTurretRecord{.tank = std::uint16_t(GetID()),
                                                            .targetDirection = gun.targetDirection,
                                                            .targetPoint = targetPoint,
                                                            .tracking = std::uint8_t(tracking ? 1 : 0)},
                                 protocol::Direction::Server());
}

bool TankVehicleItem::OnMouseDown(int button, int x, int y, int flags)
{
    (void)x, (void)y, (void)flags;
    // The mission hands no pointer position with the press: the crosshair follows the pointer.
    switch (button) {
    // Left button: fire at the gun's current aim point. fireWhenReady makes UpdateFireWhenReady
    // pull the trigger once the lock and the reload allow it.
    case 0:
        targetPoint = gunAimPoint;
        tracking = false;
        fireWhenReady = true;
        break;
    // Right button: designate whatever lies under the crosshair.
    case 1:
        fireWhenReady = false;
        DesignateTarget(gun.crosshairX, gun.crosshairY);
        break;
    // Middle button: drop the request and tracking, and aim along the vehicle.
    case 2:
        fireWhenReady = false;
        tracking = false;
        AimAlongGun();
        break;
    default:
        break;
    }
    // The aim is sent after every button, including ones that change nothing.
    SendAim();
    return true;
}

bool TankVehicleItem::IsTurretLoopPlaying()
{
    return turretLoop && turretLoopHandle != -1 && turretLoop->IsPlaying(turretLoopHandle);
}

bool TankVehicleItem::BeginUse(bool forced)
{
    // An enemy driver's trigger does not wait for the lock.
    const bool enemyDriver = owner && owner->kind == Character::EnemyKind;
    if (!gun.BeginUse(forced, enemyDriver))
        return false;
    // Update copies inUse into gun.triggerHeld each frame.
    inUse = true;
    return true;
}

bool TankVehicleItem::OnSelectStep(int direction, int x, int y)
{
    (void)x, (void)y;
    int pointX = 0, pointY = 0;
    // Direction 0 moves the point up the screen and 1 moves it down, starting from the tracked
    // target or the gun's aim point. Any other direction, or a point off the screen, does nothing
    // but still reports the event handled.
    if ((direction != 0 && direction != 1) || !ScreenPosition(tracking ? targetPoint : gunAimPoint, pointX, pointY))
        return true;
    // A step near the horizon moves the designation far; close by, a few pixels barely move it, so
    // the point goes on until the aim has turned by a degree.
    const Vector3 before = gun.targetDirection;
    for (int designation = 0; designation < kMostStepDesignations; ++designation) {
        pointY += direction == 0 ? -kStepPixels : kStepPixels;
        DesignateTarget(pointX, pointY);
        // This is the angle between two unit vectors, because AimAt normalises targetDirection.
        if (std::acos(std::clamp(gun.targetDirection.Dot(before), -1.0f, 1.0f)) >= kLeastStepAngle)
            break;
    }
    SendAim();
    return true;
}

bool TankVehicleItem::ScreenPosition(const Vector3& point, int& x, int& y)
{
    Camera* camera = ItemsCamera();
    Device* device = Application::Instance()->GetDevice();
    if (!camera || !device)
        return false;
    const Vector4 clip = (camera->GetView() * camera->GetProjection()).Transform(Vector4(point, 1.0f));
    // A w that is zero or less puts the point behind the camera.
    if (!(clip.w > 0.0f) || !std::isfinite(clip.x / clip.w) || !std::isfinite(clip.y / clip.w))
        return false;
    int left = 0, top = 0, width = 1, height = 1;
    device->GetViewport(&left, &top, &width, &height);
    // As the camera's picking ray reads a pixel, so that designating there finds the point again.
    x = int(std::lround((clip.x / clip.w + 1.0f) * 0.5f * float(width)));
    y = int(std::lround((1.0f - clip.y / clip.w) * 0.5f * float(height)));
    return true;
}

bool TankVehicleItem::ApplyDamage(int amount, const Vector3& point, const Vector3& direction)
{
    // A hit below 150 is ignored entirely. A hit of 150 or more passes to the vehicle at its full
    // amount.
    if (amount < TankGun::kLeastDamage)
        return false;
    VehicleItem::ApplyDamage(amount, point, direction);
    return true;
}

void TankVehicleItem::Update(float elapsed)
{
    PassengerVehicleItem::Update(elapsed);
    noiseLevel = 500;
    // The lock runs every frame, whether or not anyone drives.
    gun.RunLock(elapsed);
    // Cleared every frame. UpdateFireWhenReady refills it and DrawHUD shows it.
    statusLines.clear();
    // Once the mission has its result a driven tank stands as every vehicle does: its turret and
    // gun hold where they point, its turret falls silent and nothing fires after the end.
    if (owner && LevelItemServices().MissionResult() != 0) {
        StopTurretLoop();
        inUse = false;
        fireWhenReady = false;
        gun.fireRequested = false;
        PlaceTurret();
        return;
    }
    // The local driver is the local player as a squad character with controller 0. Only that
    // driver's pointer aims the gun.
    const bool localDriver = owner && owner == services.LocalPlayer() && owner->kind == Character::SquadKind &&
                             owner->GetController() == 0;
    if (localDriver) {
        UpdateDriverAim();
        UpdateCrosshairLabel();
    } else {
        crosshairLabel = CharacterLabel();
    }
    // The turret loop follows the turret as the tank moves.
    if (turretLoop && turretLoopHandle != -1 && turretPart) {
        const Vector3 at = turretPart->world.GetTranslation();
        turretLoop->SetPosition(at.x, at.y, at.z, turretLoopHandle);
    }
    if (owner && armor > 0.0f) {
        // Step clears triggerHeld itself when a shot leaves the gun.
        gun.triggerHeld = inUse;
        const bool fired = gun.Step(elapsed);
        PlaceTurret();
        UpdateTurretSounds(elapsed);
        if (fired)
            Fire();
    }
    PlaceTurret();
    if (!owner) {
        // Undriven, the tank still stands in the scene and draws itself: its parts follow its
        // body, and a damaged one smokes where it stands.
        if (body) {
            body->Update(elapsed);
            // Smoke starts below a quarter of the armour, for example at 20 of 100.
            if (damageSmoke && maxArmor > 0.0f && armor / maxArmor < 0.25f)
                PlaceDamageSmoke();
        }
        fireWhenReady = false;
    } else {
        UpdateFireWhenReady(localDriver);
    }
    if (owner && owner == services.LocalPlayer() && !firstPerson && armor > 0.0f)
        PlaceTurretCamera();
}

void TankVehicleItem::PlaceTurretCamera()
{
    if (!body || !turretPart || !gunPart)
        return;
    body->Update(0.0f);
    // The camera sits behind the turret at the third-person distance, raised by the camera height
    // plus the gun's height, and looks at the gun's origin.
    const Vector3 offset(0.0f, float(thirdPersonCamHeight) + gunPart->position.y, -float(thirdPersonCamDist));
    const Vector3 camera = turretPart->world.TransformPoint(offset);
    const Vector3 at = CameraAboveGround(camera);
    services.PlaceCameraTurned(at, LookRotation(gunPart->world.GetTranslation() - at));
}

void TankVehicleItem::UpdateDriverAim()
{
    if (!body || !gunPart)
        return;
    int x = gun.crosshairX, y = gun.crosshairY;
    Application::Instance()->GetCursorPos(&x, &y);
    gun.crosshairX = x;
    gun.crosshairY = y;
    // While tracking, the stored point is aimed at again each frame, so the turret keeps following
    // it as the body moves.
    if (tracking)
        AimAt(targetPoint);
    body->Update(0.0f);
    const Vector3 from = GunPosition();
    const Vector3 direction = GunDirection();
    // The gun's aim point is where its current line meets the world, and it is drawn as the second
    // crosshair.
    gunAimPoint = PointAlong(from, direction, LevelItemServices().CameraFar());
}

void TankVehicleItem::UpdateCrosshairLabel()
{
    crosshairLabel = CharacterLabel();
    Camera* camera = ItemsCamera();
    if (!camera)
        return;
    HitResult ray;
    camera->ScreenToRay(float(gun.crosshairX), float(gun.crosshairY), &ray);
    const float length = ray.direction.Length();
    if (!(length > 0.0f) || !std::isfinite(length))
        return;
    ray.direction = ray.direction * (1.0f / length);
    // Started clear of the driver's own tank.
    ray.origin = ray.origin + ray.direction * 3.0f;
    const float reach = std::max(camera->GetFar(), 1.0f);
    float worldDistance = reach;
    // On a miss the world distance is the full reach, so any character within reach can be
    // labelled.
    if (!services.Pick(ray.origin, ray.direction, reach, worldDistance) || !std::isfinite(worldDistance))
        worldDistance = reach;
    HitResult characterRay = ray;
    Character* character = LevelItemServices().RayCastObjects(characterRay, owner, -1);
    // A character behind world geometry gets no label.
    if (!character || !(characterRay.distance < worldDistance))
        return;
    LevelScene& scene = RunningLevel::Scene();
    const bool hostile = scene.AreHostile(owner, character);
    // In a network game only players are labelled, friend or foe. Otherwise only friendly
    // characters within kLabelReach are.
    if (IsNetworkGame()) {
        if (auto* player = dynamic_cast<Player*>(character))
            crosshairLabel = NetworkPlayerLabel(*player, RunningLevel::Records().PlayerName(player->GetSquadSlot()), hostile);
    } else if (!hostile && characterRay.distance <= kLabelReach) {
        crosshairLabel.text = FriendlyLabel(*character, std::string());
    }
}

void TankVehicleItem::PlayStartStop()
{
    // A new clank does not start while the last one still plays.
    if (startStopHandle != -1 && startStopSounds[startStopIndex] &&
        startStopSounds[startStopIndex]->IsPlaying(startStopHandle))
        return;
    // The index is one of 0..3, taken from the low two bits of the random value.
    startStopIndex = int(LocalRandom() & 3u);
    PlayAt(startStopSounds[startStopIndex].get(), turretPart ? turretPart->world.GetTranslation() : Vector3(),
           startStopHandle);
}

void TankVehicleItem::UpdateTurretSounds(float elapsed)
{
    (void)elapsed;
    const Vector3 at = turretPart ? turretPart->world.GetTranslation() : Vector3();
    // The loop starts when the turret moves. It clanks only at the start of a traverse (moving for
    // no more than this frame) that follows more than a second at rest.
    if (gun.turretMoving) {
        if (!IsTurretLoopPlaying()) {
            // The gun's time idle before this frame's move: the step has already cleared it.
            if (gun.turretTurning && gun.turretMovingTime <= elapsed && idleBeforeMove > 1.0f)
                PlayStartStop();
            PlayAt(turretLoop.get(), at, turretLoopHandle);
        }
    } else if (gun.turretAligned && gun.gunAligned && IsTurretLoopPlaying()) {
        turretLoop->Stop(turretLoopHandle);
        turretLoopHandle = -1;
        if (movedBeforeStop > 1.0f)
            PlayStartStop();
    }
    // Kept for the next frame, because Step resets these times when the turret starts or stops.
    idleBeforeMove = gun.turretIdleTime;
    movedBeforeStop = gun.turretMovingTime;
}

void TankVehicleItem::UpdateFireWhenReady(bool localDriver)
{
    char text[160] = "";
    // Text reaches the display only for the local driver, and the buffer is emptied either way.
    const auto show = [&] {
        if (localDriver && text[0])
            statusLines.emplace_back(text);
        text[0] = '\0';
    };
    if (tracking && localDriver) {
        const float distance = (targetPoint - GunPosition()).Length();
        if (distance <= LevelItemServices().CameraFar())
            std::snprintf(text, sizeof text,
                          "<Locked> Target: bearing %.1f degrees. Gun bearing %.1f degrees. Distance %.0f feet.",
                          double(gun.TargetBearing()), double(gun.TurretBearing()), double(distance));
        else
            std::snprintf(text, sizeof text, "Target out of range");
        show();
    }
    if (fireWhenReady) {
        if (gun.lockTimer > 0.0f) {
            // A timer still at its full value has not started to run down, so the turret and gun
            // are not yet on target.
            if (gun.lockTimer == TankGun::kLockTime)
                std::snprintf(text, sizeof text, "Positioning turret");
            else if (gun.reloadProgress >= TankGun::kReloadTime)
                std::snprintf(text, sizeof text, "Locking turret. Will fire in %.1f.", double(gun.lockTimer));
            else
                std::snprintf(text, sizeof text, "Locking turret.");
        } else if (gun.reloadProgress >= TankGun::kReloadTime) {
            BeginUse(false);
            fireWhenReady = false;
        } else if (gun.reloadProgress >= 6.0f) {
            std::snprintf(text, sizeof text, "Reloading, firing in %.1f.", double(TankGun::kReloadTime - gun.reloadProgress));
        } else {
            fireWhenReady = false;
        }
        show();
    }
}

void TankVehicleItem::Fire()
{
    // The shot is counted and the trigger released even if the parts are gone.
    ++shotsFired;
    EndUse();
    if (!gunPart || !body)
        return;
    body->Update(0.0f);
    const Vector3 muzzle = gunPart->world.GetTranslation();
    // The shell leaves along the aimed direction turned into world space, not along the gun part's
    // current line.
    Vector3 direction = body->rotation.Transform(gun.targetDirection);
    direction.Normalize();
    PlayAt(fireSound.get(), muzzle, fireHandle);
    auto flash = std::make_unique<qParticle>();
    // The effect list owns the flash only after it loads. On a failed load the error is logged,
    // unique_ptr frees the flash, and the shell is still fired.
    try {
        flash->Load(GetDeviceForLoading(), "GameData/fx/tankfire.par");
        // The flash appears 16 units ahead of the muzzle.
        flash->position = muzzle + direction * 16.0f;
        flash->rotation = LookAlong(direction);
        ItemsAddParticleEffect(flash.release());
    } catch (const q3DError& error) {
        LogToEngine("%s", error.GetText());
    }
    ItemsAddProjectile(new Rocket(muzzle, direction, kShellRange, owner, kShellLeastDamage, kShellMostDamage,
                                  kShellBlast, false, nullptr));
}

void TankVehicleItem::AttachToMapObject(MapObject* object, bool findLink)
{
    (void)findLink;
    // The link is always looked for, whatever findLink says, and the map object is then hidden.
    VehicleItem::AttachToMapObject(object, true);
    if (object)
        object->hidden = true;
}

bool TankVehicleItem::IntersectRay(HitResult& hit)
{
    HitResult nearest;
    nearest.distance = kNoHit;
    // Keeps the nearest hit among the body, turret and gun. Each test starts from a copy of the
    // incoming ray with no hit distance.
    for (MeshNode* part : {bodyNode.get(), turretPart.get(), gunPart.get()}) {
        if (part == nullptr)
            continue;
        HitResult test = hit;
        test.distance = kNoHit;
        if (part->IntersectRay(test, nullptr) && test.distance < nearest.distance)
            nearest = test;
    }
    if (!(nearest.distance < kNoHit))
        return false;
    hit = nearest;
    return true;
}

void TankVehicleItem::Draw(Device* device)
{
    if (treadAnimation) {
        // The handbrake stops them (SetHandbrake); while the tank still slides they roll again.
        const Vector3 velocity = GetVelocity();
        // The tracks count as rolling when the horizontal speed squared is over 0.01, that is,
        // faster than 0.1 units per second.
        const bool rolling = velocity.x * velocity.x + velocity.z * velocity.z > 0.01f;
        treadAnimation->enabled = owner && rolling ? 1 : 0;
    }
    if (owner) {
        VehicleItem::Draw(device);
    } else {
        // Parked, it stands as it is: the tracks, tyre smoke and exhaust of the drive are no
        // longer kept up, so they are not drawn.
        DrawShadow(device);
        DrawBodyAndWheels(device);
        StartDamageSmoke();
    }
    if (turretPart)
        turretPart->Draw(device);
    if (gunPart)
        gunPart->Draw(device);
}

void TankVehicleItem::Save(SaveStream* stream)
{
    PassengerVehicleItem::Save(stream);
    // The gun's block follows the base's, and Load reads them in the same order.
    gun.Save(stream);
}

void TankVehicleItem::Load(SaveStream* stream)
{
    PassengerVehicleItem::Load(stream);
    gun.Load(stream);
    // Puts the loaded rotations onto the turret and gun parts.
    PlaceTurret();
    // The local driver's pointer goes back on the crosshair he aimed with.
    if (owner && owner == services.LocalPlayer())
        if (Device* device = Application::Instance()->GetDevice())
            if (platform::os::Window* window = device->GetWindow())
                window->SetCursorPosition(gun.crosshairX, gun.crosshairY);
}
