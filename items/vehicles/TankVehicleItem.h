#pragma once

#include <memory>
#include <string>
#include <vector>

#include "characters/player/CharacterLabel.h"
#include "items/vehicles/PassengerVehicleItem.h"
#include "items/vehicles/TankGun.h"

class Effect;
class MeshNode;
class Sound3D;
class Sprite;

// The tank: a passenger vehicle (type 1) with a traversing turret and an elevating main gun that
// fires shells (rockets) at a target designated in the tank's own frame. The turret and gun models
// stand beside the body model ("<model>-turret.q3d", "<model>-gun.q3d"). Hits below 150 do not
// touch it. The wheel steps of its driver move the designated target up or down the screen.
//
// Its block: the VehicleItem block, then the gun's part (TankGun).
class TankVehicleItem : public PassengerVehicleItem {
public:
    static constexpr float kShellRange = 300.0f;
    static constexpr float kShellLeastDamage = 800.0f;
    static constexpr float kShellMostDamage = 1000.0f;
    static constexpr float kShellBlast = 80.0f;
    static constexpr const char* kFireSoundPath = "Sound/Vehicles/tank-fire.wav";
    static constexpr const char* kTurretLoopPath = "Sound/Vehicles/turret_loop.wav";
    // "Sound/Vehicles/turretStartStop01.wav" to 04.
    static constexpr int kStartStopSounds = 4;
    // The gun's direction may stray this far from the target before the target marker shows.
    static constexpr float kMarkerAngle = 0.019634955f;
    static constexpr float kDefaultTargetDistance = 200.0f;
    static constexpr int kStepPixels = 10;
    static constexpr int kMostStepDesignations = 5;
    static constexpr float kLeastStepAngle = 0.017453292f; // one degree
    // Outside a network game a character farther along the crosshair than this goes unnamed.
    static constexpr float kLabelReach = 100.0f;
    static constexpr const char* kWideHint =
        "Left mouse button fires.  Right mouse button moves gun and turret.  Change posture keys lock targets.";
    static constexpr const char* kNarrowHint = "Left mouse button fires.  Right mouse button designates targets.";

    TankVehicleItem(VehicleServices& services, const char* path);
    ~TankVehicleItem() override;

    void Update(float elapsed) override;
    void LoadModel(const char* path) override;
    void Unload() override;
    void Load(SaveStream* stream) override;
    void Save(SaveStream* stream) override;
    bool ApplyDamage(int amount, const Vector3& point, const Vector3& direction) override;
    void Draw(Device* device) override;
    bool BeginUse(bool forced) override;
    void DrawHUD(Device* device) override;
    // The main gun's reload bar on the driver's display: 10 pixels tall, 8.75 pixels a second of
    // reload, 70 when the gun is loaded.
    static constexpr int kReloadBarHeight = 10;
    static int ReloadBarWidth(float reloadProgress);
    void Select() override;
    // The driver's turret loop stops with him.
    void Deselect() override;
    // A posture key toggles tracking (used up); other keys as for any passenger vehicle.
    bool OnKeyDown(int key) override;
    // Left: fire at the gun's aim point when ready. Right: designate the point under the
    // crosshair. Middle: aim along the body. The press is passed on.
    bool OnMouseDown(int button, int x, int y, int flags) override;
    // The driver's wheel: the designation moves 10 pixels up (0) or down (1) on the screen from
    // the tracked target or the gun's aim point, and on by 10 more, at most 5 times, until the
    // aim turns by a degree. Passed on (true): the mission's item stepping leaves a driver's
    // vehicle in his hands.
    bool OnSelectStep(int direction, int x, int y) override;
    // The handbrake holds the treads too.
    void SetHandbrake() override;
    // The placed object is hidden for good: the tank draws itself, driven or not.
    void AttachToMapObject(MapObject* object, bool findLink) override;
    // The nearest hit of its body, turret and gun, driven or not: with the placed object hidden,
    // the tank itself is what a ray meets (shots, the use action).
    bool IntersectRay(HitResult& hit) override;

    // Designates a world point: the target direction from the gun, in the body's frame.
    void AimAt(const Vector3& point);
    // The world under a screen point (the mission camera's ray, picked to its far distance)
    // becomes the target; without a hit the last target distance along the ray.
    void DesignateTarget(int x, int y);
    // The point straight ahead of the body, from the gun, becomes the target.
    void AimAlongGun();
    // Another machine's gunner's aim: the target direction in the body's frame, the target point
    // and whether the turret follows it.
    void SetNetworkTurretState(const Vector3& targetDirection, const Vector3& point, bool follow);
    // This frame's lines of status for the local driver: the tracking bearings, then the lock
    // ("Positioning turret", "Locking turret...") or the reload; shown as the frame's messages.
    const std::vector<std::string>& GetStatusLines() const { return statusLines; }
    // This frame's name of the character under the driver's crosshair, empty text for none.
    const CharacterLabel& GetCrosshairLabel() const { return crosshairLabel; }
    // The character the crosshair's ray meets before the world is named: a network game's
    // players, else a friendly soldier within reach. Run by the local driver's update.
    void UpdateCrosshairLabel();
    // The point's pixel through the mission camera; false behind it or without a camera.
    bool ScreenPosition(const Vector3& point, int& x, int& y);
    bool IsTurretLoopPlaying();
    // The start/stop clank's play handle, -1 before the first.
    int GetStartStopHandle() const { return startStopHandle; }
    int GetFireHandle() const { return fireHandle; }
    Sound3D* GetFireSound() const { return fireSound.get(); }

    // The "texanim" effect on the body's textures that runs the treads; null without one.
    Effect* GetTreadAnimation() const { return treadAnimation; }
    MeshNode* GetTurretPart() const { return turretPart.get(); }
    MeshNode* GetGunPart() const { return gunPart.get(); }
    // The wreck's models beside the body's ("-des", "-des-lod1"); null when the files are absent.
    MeshNode* GetDestroyedPart() const { return destroyedPart.get(); }
    MeshNode* GetDestroyedLowPart() const { return destroyedLowPart.get(); }
    // Shells fired since the tank was made (for tests and the HUD).
    int GetShotsFired() const { return shotsFired; }

    TankGun gun;
    Vector3 targetPoint;
    Vector3 gunAimPoint;
    float targetDistance = kDefaultTargetDistance;
    bool tracking = false;
    bool fireWhenReady = false;

private:
    // Tells the other machines where this tank's gunner aims.
    void SendAim();
    void Fire();
    void PlaceTurret();
    void StopTurretLoop();
    void LoadSoundsAndSprites();
    // The driver's aim: the crosshair follows the pointer, a tracked target is designated again,
    // the gun's line is picked for its aim point.
    void UpdateDriverAim();
    void UpdateTurretSounds(float elapsed);
    // Fire when ready: the shot once the lock has run out and the gun is loaded, and the lines of
    // status for this frame.
    void UpdateFireWhenReady(bool localDriver);
    Vector3 GunPosition() const;
    // The world's first solid point along the ray within reach (its distance kept as the target
    // distance), else the point at the last target distance.
    Vector3 PointAlong(const Vector3& from, const Vector3& direction, float reach);
    Vector3 GunDirection() const;
    void PlayStartStop();
    // The local driver's chase camera: behind and above the turret, turning with it, looking at
    // the gun.
    void PlaceTurretCamera();
    // The first "texanim" effect on the textures of the body mesh, held still.
    void FindTreadAnimation();

    std::unique_ptr<Sound3D> fireSound;
    std::unique_ptr<Sound3D> turretLoop;
    std::unique_ptr<Sound3D> startStopSounds[kStartStopSounds];
    std::unique_ptr<Sprite> whiteSprite;
    std::unique_ptr<Sprite> ammoSprite;
    std::unique_ptr<Sprite> crosshairSprite;
    std::unique_ptr<Sprite> gunCrosshairSprite;
    std::unique_ptr<Sprite> targetMarker;
    int fireHandle = -1;
    int turretLoopHandle = -1;
    int startStopHandle = -1;
    int startStopIndex = 0;
    float idleBeforeMove = 10.0f;
    float movedBeforeStop = 0.0f;
    std::vector<std::string> statusLines;
    CharacterLabel crosshairLabel;

    std::unique_ptr<MeshNode> turretPart;
    std::unique_ptr<MeshNode> gunPart;
    std::unique_ptr<MeshNode> destroyedPart;
    std::unique_ptr<MeshNode> destroyedLowPart;
    int shotsFired = 0;
    Effect* treadAnimation = nullptr; // owned by the body mesh's texture
};
