/*
 * Runs a drivable vehicle item from a vehicle file and a five-part model. The constructor
 * registers the vehicle in a shared list and calls LoadModel, which reads the file and its one
 * body and four wheels, scaled by 0.1. LoadModel then calls ReadVehicleFile, which turns the
 * file's keys into sounds, effects and the physics model's body and drivetrain. Each Update splits
 * the frame into sub-steps: drive logic, steering, a physics step, placing the drawn body where
 * the model stands, and world collision. After the sub-steps it runs sounds, parts, smoke and
 * drowning. Select and Deselect switch between the driven body and the map object that stands in
 * for it; Save and Load write and read the same fields in the same order.
 */
#include "items/vehicles/VehicleItem.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "app/framework/Application.h"
#include "characters/body/Character.h"
#include "characters/level/NetworkSession.h"
#include "engine/camera/Camera.h"
#include "engine/core/EngineLog.h"
#include "engine/core/q3DError.h"
#include "engine/filesystem/PackFile.h"
#include "engine/material/Material.h"
#include "engine/font/BitmapFont.h"
#include "engine/material/q3DModelReader.h"
#include "engine/mesh/MeshNode.h"
#include "engine/mesh/qMesh.h"
#include "engine/particle/ParticleEffectCache.h"
#include "engine/particle/qParticle.h"
#include "engine/serial/SaveStream.h"
#include "engine/sprite/Sprite.h"
#include "items/ItemServices.h"
#include "items/ItemSound.h"
#include "items/projectiles/Bullet.h"
#include "items/vehicles/VehiclePartsMemo.h"
#include "items/vehicles/VehicleServices.h"
#include "media/Sound3D.h"
#include "physics/Collision.h"
#include "renderer/Device.h"
#include "world/environment/DecalManager.h"
#include "world/map/MapObject.h"
#include "world/shadows/ShadowQuad.h"

namespace {

// Pi as a double, for the steering rates and for wrapping each wheel's spin angle.
constexpr double kPiD = 3.14159265358979323846;

// A function-local static, so the list exists by the time any constructor runs, whatever the order
// of static initialisation across files. Each vehicle keeps its own iterator into it, so removing
// it does not search the list.
std::list<VehicleItem*>& VehicleList()
{
    static std::list<VehicleItem*> vehicles;
    return vehicles;
}

// Only three spellings match, anywhere in the name: "FrontWheelL" or "WHEEL_2" count as wheels,
// while "wHeel" does not and becomes the body.
bool NameIsWheel(const char* name)
{
    return std::strstr(name, "wheel") != nullptr || std::strstr(name, "WHEEL") != nullptr ||
           std::strstr(name, "Wheel") != nullptr;
}

// The model body's rows are (forward, up, left) of the vehicle; the body part's rows are
// (right, up, forward).
Matrix3 PartRotationFromModel(const Matrix3d& rows)
{
    const Vector3d forward = rows.Row(0);
    const Vector3d up = rows.Row(1);
    const Vector3d left = rows.Row(2);
    Matrix3 out;
    // The body part's right row is the model's left row negated; the up row passes unchanged and
    // the model's forward row becomes the part's third row.
    const double values[3][3] = {{-left.x, -left.y, -left.z}, {up.x, up.y, up.z}, {forward.x, forward.y, forward.z}};
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            out(r, c) = static_cast<float>(values[r][c]);
        }
    }
    return out;
}

// The inverse of PartRotationFromModel: row 0 is the part's forward row, row 1 its up row, and row
// 2 the part's right row negated. A round trip gives back the same rows, up to float rounding.
Matrix3d ModelRowsFromPart(const Matrix3& part)
{
    Matrix3d out;
    out.SetRow(0, {part(2, 0), part(2, 1), part(2, 2)});
    out.SetRow(1, {part(1, 0), part(1, 1), part(1, 2)});
    out.SetRow(2, {-part(0, 0), -part(0, 1), -part(0, 2)});
    return out;
}

// Rows of a float rotation: 0 is the body's right, 1 its up and 2 its forward, as GetForward,
// PlaceDamageSmoke and the exhaust placement use them.
Vector3 Row(const Matrix3& m, int row) { return {m(row, 0), m(row, 1), m(row, 2)}; }

// A sound the vehicle file names but that cannot be read leaves the vehicle without it: the
// vehicle still stands in the level, silent there.
std::unique_ptr<Sound3D> LoadSound(const std::string& name)
{
    // An empty name means the file names no sound for this slot: nothing is read and nothing is
    // logged.
    if (name.empty()) {
        return nullptr;
    }
    // Only q3DError is caught; any other exception from the load passes on to the caller.
    try {
        return LoadItemSound(name);
    } catch (const q3DError& error) {
        LogToEngine("%s; the vehicle goes without it", error.GetText());
        return nullptr;
    }
}

} // namespace

// Construct adds a vehicle before its model loads, so a vehicle still inside its constructor is
// already in this list.
const std::list<VehicleItem*>& VehicleItem::AllVehicles() { return VehicleList(); }

// The model member is built with a reference to this item, so WheelGroundQuery can reach the item
// from the physics model it is handed.
VehicleItem::VehicleItem(VehicleServices& services, const char* path) : services(services), model(*this)
{
    // The list entry is made before the load. A constructor that throws runs no destructor, so the
    // catch has to release what was loaded and erase the entry itself before rethrowing.
    Construct();
    try {
        LoadModel(path);
    } catch (...) {
        Unload();
        VehicleList().erase(listEntry);
        throw;
    }
}

// A vehicle without a file: listed and reset, but with no body, so Update, Draw and
// PlaceModelAtBody return at once.
VehicleItem::VehicleItem(VehicleServices& services) : services(services), model(*this) { Construct(); }

void VehicleItem::Construct()
{
    VehicleList().push_back(this);
    // A std::list iterator stays valid while other vehicles are added or removed, so the
    // destructor can erase exactly this entry.
    listEntry = std::prev(VehicleList().end());
    category = Vehicle;
    Reset();
}

VehicleItem::~VehicleItem()
{
    Unload();
    VehicleList().erase(listEntry);
}

// Only values and non-owning pointers are set here; the owned nodes, sounds and effects are freed
// by Unload.
void VehicleItem::Reset()
{
    body = nullptr;
    for (VehicleWheel& wheel : wheels) {
        wheel = VehicleWheel();
    }
    wheelCount = 0;
    linkedObject = nullptr;
    linkID = -1;
    driveHandle = idleHandle = skidHandle = -1;
    keys = VehicleFileKeys();
    // The same defaults as VehicleFileKeys: 1000 armour, full troop protection, four seats, and a
    // steering limit of pi/8 (22.5 degrees).
    armor = maxArmor = 1000.0f;
    troopProtection = 1.0f;
    maxPassengers = 4;
    maxSteerAngle = 0.3926991f;
    collideWithWorld = true;
    announceEntry = true;
    tireTracks.Clear();
}

void VehicleItem::Unload()
{
    // The wheels' part pointers point into wheelNodes; they are cleared here before those nodes
    // are destroyed further down.
    for (VehicleWheel& wheel : wheels) {
        wheel.tireSmoke.reset();
        wheel.part = nullptr;
    }
    // The ternary picks the sound that belongs to each handle, so every playing loop is stopped
    // before its sound is released. A handle is set to -1 even when its sound is missing, so later
    // code sees nothing playing.
    for (int* handle : {&driveHandle, &idleHandle, &skidHandle}) {
        Sound3D* sound = handle == &driveHandle ? engineDriveSound.get()
                         : handle == &idleHandle ? engineIdleSound.get()
                                                 : skidSound.get();
        if (sound != nullptr && *handle != -1) {
            sound->Stop(*handle);
        }
        *handle = -1;
    }
    engineDriveSound.reset();
    engineIdleSound.reset();
    skidSound.reset();
    for (auto& sound : collisionSounds) {
        sound.reset();
    }
    collisionSoundIndex = collisionHandle = -1;
    brakeSound.reset();
    enterSound.reset();
    exitSound.reset();
    for (auto& sound : gearSounds) {
        sound.reset();
    }
    tireTracks.Release();
    exhaust.reset();
    // The damage smoke is held by a raw pointer and also sits in the level's effect list. It
    // leaves that list before the delete, so the list keeps no pointer to freed memory.
    if (damageSmoke != nullptr) {
        services.RemoveParticleEffect(damageSmoke);
        delete damageSmoke;
        damageSmoke = nullptr;
    }
    alternateNode.reset();
    alternateMesh = nullptr;
    for (auto& node : wheelNodes) {
        node.reset();
    }
    bodyNode.reset();
    body = nullptr;
    bodyMesh = nullptr;
    armorDisplay.reset();
    shadow.reset();
}

void VehicleItem::LoadModel(const char* filePath)
{
    // On a remote client the path gets the received-files prefix, and that prefixed path is the
    // one stored, read and reported in every error below.
    path = VehicleFilePath(filePath, IsNetworkRemoteClient());
    std::vector<std::uint8_t> bytes;
    if (!PackFileReadAll(path.c_str(), bytes)) {
        throw q3DError("Can't open %s", path.c_str());
    }
    const std::string text(bytes.begin(), bytes.end());
    // The text is later handed on as C strings; a zero byte would silently cut the key lines
    // short, so such a file is refused outright.
    if (text.find('\0') != std::string::npos) {
        throw q3DError("%s: the vehicle file holds a zero byte", path.c_str());
    }
    // Without any newline, substr(0, npos) takes the whole text as the name line and the model
    // line stays empty, which fails the check below.
    const std::size_t firstEnd = text.find('\n');
    std::string vehicleName = VehicleModelPathFromLine(text.substr(0, firstEnd).c_str());
    std::string modelLine;
    if (firstEnd != std::string::npos) {
        const std::size_t secondEnd = text.find('\n', firstEnd + 1);
        // The length is secondEnd - firstEnd - 1. For "Jeep\ncars/jeep.q3d\n" the first newline is
        // at 4 and the second at 18, giving the 13 characters of "cars/jeep.q3d". Without a third
        // line, the rest of the text is taken.
        modelLine = text.substr(firstEnd + 1, secondEnd == std::string::npos ? std::string::npos : secondEnd - firstEnd - 1);
    }
    // Only trailing CR and LF are removed, so a file with CRLF endings yields the same path as one
    // with LF endings.
    modelPath = VehicleModelPathFromLine(modelLine.c_str());
    if (vehicleName.empty() || modelPath.empty()) {
        throw q3DError("%s: the vehicle file needs a name and a model path", path.c_str());
    }
    // snprintf cuts a long name to the buffer's size and always ends it with a zero.
    std::snprintf(name, sizeof name, "%s", services.VehicleItemName(vehicleName).c_str());

    Device* device = GetDeviceForLoading();
    // A further vehicle of a model the level has read takes copies of its prepared parts.
    VehiclePartsMemo* memo = services.PreparedParts();
    std::vector<std::unique_ptr<MeshNode>> parts;
    // Copy fills parts only for a model path the memo has recorded. Those copies are already
    // scaled, which is why the scaling below runs only for parts read from the file.
    const bool copied = memo != nullptr && memo->Copy(modelPath, parts);
    if (!copied) {
        // The reader is closed by the end of its own scope before the parts are taken from the
        // temporary holder.
        SceneNode holder;
        {
            q3DModelReader reader;
            reader.ReadFile(device, modelPath.c_str(), &holder, nullptr);
        }
        // Detaching always the first child empties the holder one node at a time. Each top-level
        // node is taken to be a MeshNode and passes into a unique_ptr, which owns it from then on.
        while (holder.GetChildCount() > 0) {
            SceneNode* child = holder.GetChild(0);
            child->Detach();
            parts.emplace_back(static_cast<MeshNode*>(child));
        }
    }
    // Exactly five parts are accepted: one body and kWheels wheels.
    if (parts.size() != 5) {
        throw q3DError("Vehicle has more than 5 parts");
    }
    int wheelIndex = 0;
    for (auto& part : parts) {
        if (!copied) {
            if (part->GetMesh() != nullptr) {
                // Meshes and positions shrink to a tenth, so a wheel at x = -12 in the file stands
                // at -1.2 on the vehicle. Bounds are recomputed so the boxes used later match the
                // scaled vertices.
                part->GetMesh()->Scale(0.1f);
                part->GetMesh()->ComputeBounds();
                // The parts keep the vertex colours the file gives them: a lit vertex's colour
                // is light the surface gives off, and white would light the vehicle as by day at
                // any hour.
            }
            part->position = part->position * 0.1f;
        }
        // Any part whose name does not match the wheel spellings is taken as the body, and a
        // second such part is refused.
        if (NameIsWheel(part->GetName())) {
            if (wheelIndex == kWheels) {
                throw q3DError("More than four wheels in vehicle");
            }
            wheelNodes[wheelIndex++] = std::move(part);
        } else {
            if (bodyNode) {
                throw q3DError("More than one body in vehicle");
            }
            bodyNode = std::move(part);
        }
    }
    if (wheelIndex < kWheels || !bodyNode) {
        throw q3DError("Less than 4 wheels in vehicle");
    }
    // The body and every wheel must have a mesh, because the shadow size, the armour smoke and the
    // physics setup all read their bounding boxes.
    if (bodyNode->GetMesh() == nullptr) {
        throw q3DError("%s: the vehicle body has no mesh", modelPath.c_str());
    }
    for (auto& wheel : wheelNodes) {
        if (wheel->GetMesh() == nullptr) {
            throw q3DError("%s: a vehicle wheel has no mesh", modelPath.c_str());
        }
    }
    // Only freshly read and scaled parts are recorded, so the memo never holds a copy of a copy.
    if (memo != nullptr && !copied) {
        // The wheels in the order found, so that a copy numbers them alike.
        memo->Record(modelPath, {bodyNode.get(), wheelNodes[0].get(), wheelNodes[1].get(), wheelNodes[2].get(),
                                 wheelNodes[3].get()});
    }
    // body and bodyMesh are non-owning views of bodyNode, which keeps ownership.
    body = bodyNode.get();
    bodyMesh = bodyNode->GetMesh();

    // The alternate body: the model's name with "-alt" before its extension.
    const std::size_t dot = modelPath.find_last_of('.');
    const std::size_t slash = modelPath.find_last_of("/\\");
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    const std::string altPath = hasExtension ? modelPath.substr(0, dot) + "-alt" + modelPath.substr(dot)
                                             : modelPath + "-alt";
    // Found as every other data file is: a loose file first, then the open archives.
    if (PackFileCanOpen(altPath.c_str())) {
        alternateNode = std::make_unique<MeshNode>();
        alternateNode->Load(device, altPath.c_str(), nullptr, 0);
        alternateMesh = alternateNode->GetMesh();
        if (alternateMesh != nullptr) {
            alternateMesh->Scale(0.1f);
            alternateMesh->ComputeBounds();
        }
    }

    for (int i = 0; i < kWheels; ++i) {
        // The wheels become children of the body, so their positions are relative to it and they
        // move with it.
        wheelNodes[i]->SetParent(body);
        VehicleWheel& wheel = wheels[i];
        wheel.part = wheelNodes[i].get();
        // The wheel's position signs pick its model number: (-1.1, 0.4, 1.5) is front left, 0;
        // (1.1, 0.4, -1.4) is back right, 2. A z of exactly 0 counts as front and an x of exactly
        // 0 as right.
        const Vector3 p = wheelNodes[i]->position;
        // Front wheels are steered; the model numbers them 0 front left, 1 back left, 2 back
        // right, 3 front right.
        const bool front = p.z >= 0.0f;
        const bool left = p.x < 0.0f;
        wheel.modelIndex = front ? (left ? 0 : 3) : (left ? 1 : 2);
        wheel.steered = front;
        // The height at rest, to which PlaceParts adds the suspension travel on every frame.
        wheel.restHeight = p.y;
    }
    wheelCount = kWheels;

    // The key lines come from the text read above: the file is read once per vehicle.
    ReadVehicleFile(path.c_str(), text.c_str());
    // The physics model starts at rest with neither throttle nor reverse applied.
    model.SetVelocity({0.0, 0.0, 0.0});
    model.SetAngularVelocity({0.0, 0.0, 0.0});
    model.SetThrottle(0.0);
    model.SetReverse(0.0);

    // Without a device there is no tire smoke, track material, shadow or armour sprite; the draw
    // and update code checks each one before use.
    if (device != nullptr) {
        // The level's particle definitions read each file once, for every wheel of every vehicle.
        for (VehicleWheel& wheel : wheels) {
            wheel.tireSmoke =
                CreateParticleEffect(LevelItemServices().ParticleEffects(), device, "GameData/fx/tireSmoke.par");
        }
        tireTracks.CreateMaterial(device);
        // The blob shadow under the driven body, a little wider than the body.
        shadow = std::make_unique<qShadow>();
        shadow->Create(device, kShadowTexture);
        const BoundingBox box = bodyMesh->GetBoundingBox();
        // The shadow is 1.2 times the body's width and as long as it: a box from x -1 to 1 and z
        // -2 to 2.5 gives 2.4 by 1 by 4.5.
        shadowSize = Vector3((box.max.x - box.min.x) * 1.2f, 1.0f, box.max.z - box.min.z);
        armorDisplay = std::make_unique<Sprite>();
        armorDisplay->Load(device, "GameData/Interface/cararmor.tga");
        // Starting values only; DrawHUD sets the position again on every draw.
        armorDisplay->x = 87;
        armorDisplay->y = Application::Instance()->GetScreenHeight() - 32;
        armorDisplay->scale = 0.7f;
    }
}

// A null path or text applies the defaults alone and reports errors under "(defaults)". The steps
// are ordered: defaults, parse, copy to members, sounds, effects, and finally the physics setup,
// which needs the loaded model.
void VehicleItem::ReadVehicleFile(const char* filePath, const char* text)
{
    // The contact callback is set on every read, so the physics model's ground queries always go
    // through WheelGroundQuery.
    model.SetWheelContactCallback(&VehicleItem::WheelGroundQuery);
    // A re-read starts from the defaults, so a key the new text leaves out does not keep the value
    // an earlier text gave it.
    RestoreVehicleFileDefaults(keys);
    if (filePath != nullptr && text != nullptr) {
        // A bad value is the file's fault, not the vehicle's: its key keeps the default and the
        // vehicle still comes into the level.
        std::string error;
        if (!ReadVehicleKeys(text, keys, error)) {
            LogToEngine("%s: %s; the defaults are kept", filePath, error.c_str());
        }
    }
    const char* fileName = filePath != nullptr ? filePath : "(defaults)";

    std::memcpy(firstPersonCamOffset, keys.firstPersonCamOffset, sizeof firstPersonCamOffset);
    thirdPersonCamDist = keys.thirdPersonCamDist;
    thirdPersonCamHeight = keys.thirdPersonCamHeight;
    thirdPersonCamSpeed = keys.thirdPersonCamSpeed;
    std::memcpy(exhaustOffset, keys.exhaustOffset, sizeof exhaustOffset);
    std::memcpy(damageSmokeOffset, keys.damageSmokeOffset, sizeof damageSmokeOffset);
    std::memcpy(engineVolumeRange, keys.engineVolumeRange, sizeof engineVolumeRange);
    std::memcpy(enginePitchRange, keys.enginePitchRange, sizeof enginePitchRange);
    engineStartTime = keys.engineStartTime;
    engineIdlePitch = keys.engineIdlePitch;
    engineIdleVolume = keys.engineIdleVolume;
    maxSteerAngle = keys.maxSteerAngle;
    // Each read of the file also refills the armour to the new maximum.
    maxArmor = armor = keys.bodyArmor;
    troopProtection = keys.troopProtection;
    maxPassengers = keys.maxPassengers;
    brakingTorque = keys.brakingTorque;
    collisionBounce = keys.collisionBounce;
    gearSpeedLow = keys.gearSpeedLow;
    gearSpeedHigh = keys.gearSpeedHigh;
    maxForwardSpeed = keys.maxForwardSpeed;

    engineDriveSound = LoadSound(keys.engineDriveSound);
    engineIdleSound = LoadSound(keys.engineIdleSound);
    skidSound = LoadSound(keys.skidSound);
    // The engine and skid sounds are looped with SetLoopCount; the other sounds get no loop count
    // here.
    for (Sound3D* loop : {engineDriveSound.get(), engineIdleSound.get(), skidSound.get()}) {
        if (loop != nullptr) {
            loop->SetLoopCount(0, -1);
        }
    }
    for (Sound3D* engine : {engineDriveSound.get(), engineIdleSound.get()}) {
        if (engine != nullptr) {
            engine->SetDistances(400.0f, 75.0f, -1);
        }
    }
    for (int i = 0; i < kCollisionSounds; ++i) {
        collisionSounds[i] = LoadSound(keys.collisionSounds[i]);
    }
    brakeSound = LoadSound(keys.brakeSound);
    enterSound = LoadSound(keys.enterSound);
    exitSound = LoadSound(keys.exitSound);
    for (int i = 0; i < kGearSounds; ++i) {
        gearSounds[i] = LoadSound(keys.gearSounds[i]);
        if (gearSounds[i]) {
            gearSounds[i]->SetDistances(50.0f, 10.0f, -1);
        }
    }
    Device* device = GetDeviceForLoading();
    // Exhaust and damage smoke are made only with a device and only when the file names an effect.
    if (device != nullptr && !keys.exhaustParticles.empty()) {
        exhaust = CreateParticleEffect(LevelItemServices().ParticleEffects(), device, keys.exhaustParticles.c_str());
        exhaust->Reset();
    }
    if (device != nullptr && !keys.damageSmoke.empty()) {
        // The smoke is created paused; StartDamageSmoke or Load starts it once armour falls below
        // a quarter of its maximum.
        std::unique_ptr<qParticle> smoke =
            CreateParticleEffect(LevelItemServices().ParticleEffects(), device, keys.damageSmoke.c_str());
        smoke->Reset();
        smoke->emissionPaused = true;
        damageSmoke = smoke.release();
        // The level's list runs and draws it, also while the vehicle stands undriven; it stays
        // the vehicle's.
        services.AddParticleEffect(damageSmoke);
    }

    // The physics setup below reads the body box and the first wheel's box, so it cannot go ahead
    // without them.
    if (!bodyMesh || !wheelNodes[0] || wheelNodes[0]->GetMesh() == nullptr) {
        throw q3DError("%s: the vehicle model is not loaded", fileName);
    }
    // The model's geometry: the body box, the first wheel's box and the wheel positions.
    const BoundingBox bodyBox = bodyMesh->GetBoundingBox();
    const BoundingBox wheelBox = wheelNodes[0]->GetMesh()->GetBoundingBox();
    // |min| + max equals the box's extent when the box spans the part's origin: x from -1.0 to 1.0
    // gives a width of 2.0.
    const double width = std::fabs(bodyBox.min.x) + bodyBox.max.x;
    const double height = std::fabs(bodyBox.min.y) + bodyBox.max.y;
    const double length = std::fabs(bodyBox.min.z) + bodyBox.max.z;
    // The wheel's diameter is its extent along z and its width its extent along x; every wheel is
    // taken to match the first.
    const double radius = (std::fabs(wheelBox.min.z) + wheelBox.max.z) / 2.0;
    const double wheelWidth = std::fabs(wheelBox.min.x) + wheelBox.max.x;
    // Starting extremes that the first wheel's position replaces.
    double minX = 1e30, maxX = -1e30, minZ = 1e30, maxZ = -1e30;
    for (const auto& node : wheelNodes) {
        minX = std::min(minX, static_cast<double>(node->position.x));
        maxX = std::max(maxX, static_cast<double>(node->position.x));
        minZ = std::min(minZ, static_cast<double>(node->position.z));
        maxZ = std::max(maxZ, static_cast<double>(node->position.z));
    }
    // Wheels at z ±1.5 and x ±1.1 give a wheelbase of 3.0 and a track of 2.2.
    const double wheelbase = maxZ - minZ;
    const double track = maxX - minX;
    const double m = keys.chassisMass;
    // Box inertia m/12 (a² + b²) about each of the model's axes (forward, up, left), each using
    // the two other dimensions. With m 3500, width 2, height 1.5 and length 4, the forward term is
    // 3500/12 × 6.25 ≈ 1823.
    const Vector3d chassisTOI{m / 12.0 * (width * width + height * height), m / 12.0 * (length * length + width * width),
                              m / 12.0 * (length * length + height * height)};
    // The third term, about the model's left axis, is m r²/2; the other two add w²/12 and r²/2 and
    // multiply by the mass. With mass 50, r 0.4 and w 0.3 these give 4.0 and 4.375.
    const double wheelSide = keys.wheelMass * (wheelWidth * wheelWidth / 12.0 + radius * radius / 2.0);
    const Vector3d wheelTOI{wheelSide, wheelSide, keys.wheelMass * radius * radius / 2.0};
    // The front and rear attachment points, half a wheelbase ahead and behind, half a track to the
    // side, and lowered by the file's height key, in the model's (forward, up, left) axes.
    const Vector3d r0{wheelbase / 2.0, -keys.height, track / 2.0};
    const Vector3d r1{-wheelbase / 2.0, -keys.height, track / 2.0};
    const Vector3d gravity{keys.gravity[0], keys.gravity[1], keys.gravity[2]};
    // The model answers 0 when it refuses these values; the vehicle is then not usable and loading
    // throws.
    if (model.SetBodyParameters(gravity, r0, r1, radius, radius, chassisTOI, wheelTOI, wheelTOI, keys.chassisMass,
                                keys.wheelMass, keys.wheelMass) == 0) {
        throw q3DError("%s: the vehicle model refuses the body parameters (check the model's wheels and the masses)",
                       fileName);
    }
    // A negative answer means the drivetrain was refused. The wheel radius passed in is the one
    // SetBodyParameters has just stored, so this call must come after it.
    if (model.SetDrivetrain(nullptr, nullptr, 0, keys.maxForwardSpeed, keys.maxReverseSpeed, keys.forwardGears, 1,
                            model.GetWheelRadius(1), keys.enginePower, keys.gearZeroRpm, keys.drivingWheels, 0.0,
                            services.GearSearches()) < 0.0) {
        throw q3DError("%s: the vehicle model refuses the drivetrain", fileName);
    }
    for (int i = 0; i < kWheels; ++i) {
        // Stiffness scales whatever value the model computed, and friction is 1.8 times the key,
        // so the default 1.0 gives 1.8.
        model.SetWheelStiffness(i, model.GetWheelStiffness(i) * keys.suspensionStiffness);
        model.SetWheelFriction(i, keys.tireFriction * 1.8);
        wheels[i].width = wheelWidth;
        // driven marks the wheels GetDriveDirection reads spin from.
        wheels[i].driven = keys.drivingWheels[i] != 0;
    }
    double damping[kWheels] = {};
    // Damping is taken after the stiffness is scaled, because critical damping depends on the
    // stiffness it must match.
    model.GetCriticalDamping(damping);
    for (int i = 0; i < kWheels; ++i) {
        model.SetWheelDamping(i, damping[i]);
    }
    const double t = model.SuggestedTimeStep();
    // Rejects zero, negative, NaN (which fails t > 0) and infinite steps.
    if (!(t > 0.0) || !std::isfinite(t)) {
        throw q3DError("%s: the vehicle model gives no time step", fileName);
    }
    suggestedTimeStep = static_cast<float>(t);
    // The calibration runs on a copy of the model; an answer of -1 (it did not settle) is not kept.
    const double dynamicVelocity = SuggestedDynamicVelocity(model, t);
    if (dynamicVelocity != -1.0) {
        model.SetSuggestedDynamicVelocity(dynamicVelocity);
    }
    // Twice the suggested step, but never so coarse that a car slides through a bend.
    physicsStep = std::min(static_cast<float>(2.0 * t), kMaxPhysicsStep);
    boxSizes = Vector3(static_cast<float>(length), static_cast<float>(model.GetWheelRadius(1) + height),
                       static_cast<float>(width));
}

// The model's ground query. Each wheel probes for a floor from 4 units above its lowest point and
// gets a plane through the floor height, with a positive-depth contact added for it. No floor, or
// a non-finite height, gives a flat plane at the probe's own height.
void VehicleItem::WheelGroundQuery(VehicleModel& vehicleModel)
{
    // Holds only for a model that is a VehicleItemModel, as the item's own model member is.
    VehicleItem& item = static_cast<VehicleItemModel&>(vehicleModel).item;
    float sum = 0.0f;
    for (int i = 0; i < kWheels; ++i) {
        vehicleModel.ClearWheelContacts(i);
        const double r = vehicleModel.GetWheelRadius(i);
        const Vector3d centre = vehicleModel.GetWheelPosition(i);
        const Vector3 probe(static_cast<float>(centre.x), static_cast<float>(centre.y - r + 4.0),
                            static_cast<float>(centre.z));
        float height = probe.y;
        Vector3 normal(0.0f, 1.0f, 0.0f);
        // The floor a wheel rolls on may be a map object's: a bridge, a slab, a ramp.
        if (!item.services.FloorBelow(probe, height, normal) || !std::isfinite(height)) {
            height = probe.y;
            normal = Vector3(0.0f, 1.0f, 0.0f);
        }
        sum += height;
        // A zero, downward-pointing or non-finite normal is replaced by straight up before it is
        // normalised.
        if (!(normal.LengthSquared() > 0.0f) || normal.y < 0.0f || !std::isfinite(normal.LengthSquared())) {
            normal = Vector3(0.0f, 1.0f, 0.0f);
        }
        normal.Normalize();
        const Vector3d n{normal.x, normal.y, normal.z};
        // The plane n·x = d passes through the floor height under the wheel centre: flat ground at
        // height 2 gives n (0, 1, 0) and d = 2.
        const double d = n.x * centre.x + n.y * height + n.z * centre.z;
        Vector3d point;
        double depth = 0.0;
        // Only a wheel that actually sinks into the plane gets a contact; a wheel that merely
        // touches or hovers gets none.
        if (WheelContactFromPlane(point, depth, vehicleModel.GetWheelAxis(i), centre, r, n, d) && depth > 0.0) {
            vehicleModel.AddWheelContact(i, n, point, depth);
        }
    }
    // The mean over all four wheels, fallback heights included.
    item.meanGroundHeight = sum / 4.0f;
}

// Returns 2 below speed 2.5 or when no driven wheel spins faster than 0.05. Otherwise it looks at
// the driven wheel with the largest absolute spin and returns 1 when that spin is positive, 0 when
// negative. For speed 3 and driven spins -4 and 2, -4 wins and the answer is 0.
int VehicleItem::GetDriveDirection() const
{
    const Vector3d v = model.GetVelocity();
    if (std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z) < 2.5) {
        return 2;
    }
    double best = 0.0;
    double bestSpin = 0.0;
    for (int i = 0; i < kWheels; ++i) {
        if (!wheels[i].driven) {
            continue;
        }
        const double spin = model.GetWheelSpinRate(wheels[i].modelIndex);
        if (std::fabs(spin) > best) {
            best = std::fabs(spin);
            bestSpin = spin;
        }
    }
    if (best <= 0.05) {
        return 2;
    }
    return bestSpin > 0.0 ? 1 : 0;
}

// Without a body the answer is +z.
Vector3 VehicleItem::GetForward() const { return body != nullptr ? Row(body->rotation, 2) : Vector3(0, 0, 1); }

Vector3 VehicleItem::GetVelocity() const
{
    const Vector3d v = model.GetVelocity();
    return {static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)};
}

void VehicleItem::GetPhysicsVelocity(Vector3d& out) const { out = model.GetVelocity(); }

float VehicleItem::GetSpeed() { return GetVelocity().Length(); }

// The box's positive x extent is taken as half the width.
float VehicleItem::GetHalfWidth() { return bodyMesh != nullptr ? bodyMesh->GetBoundingBox().max.x : 0.0f; }

bool VehicleItem::HasPassenger(std::uint16_t id) const
{
    return std::find(passengers.begin(), passengers.end(), id) != passengers.end();
}

// The sum is capped at maxArmor; a negative amount lowers armour without any floor.
void VehicleItem::AddArmor(int amount) { armor = std::min(armor + static_cast<float>(amount), maxArmor); }

// Damage counts only while a driver holds the vehicle. On the host, armour reaching zero starts
// the loose-item timer and tells the clients to drop it. A remote client holds armour at 1 until
// the host acts, and a local game sets it to 0.
bool VehicleItem::ApplyDamage(int amount, const Vector3& point, const Vector3& direction)
{
    (void)point, (void)direction;
    if (owner == nullptr) {
        return false;
    }
    lastDamage = amount;
    // Already destroyed: armour stays at 0, but the hit still reports as taken.
    if (armor <= 0.0f) {
        armor = 0.0f;
        return true;
    }
    armor -= static_cast<float>(amount);
    if (armor <= 0.0f) {
        if (IsNetworkServerActive()) {
            StartLooseItemTimer();
            LevelSession().Send(protocol::DropItemRecord{.object = static_cast<std::uint16_t>(GetID())},
                                protocol::Direction::Clients());
            armor = 0.0f;
        } else if (IsNetworkRemoteClient()) {
            // The host decides the destruction.
            armor = 1.0f;
        } else {
            armor = 0.0f;
        }
    }
    return true;
}

bool VehicleItem::OnHit(HitResult& hit, Bullet* bullet, int damage, const Vector3& point, const Vector3& normal)
{
    (void)bullet;
    // Sparks and the ring of metal, facing back along the shot.
    SpawnBulletHitEffect("GameData/fx/objHit.par", 3, point, hit.direction * -1.0f);
    // The effect shows for every hit, but the damage goes through ApplyDamage and so counts only
    // while the vehicle is driven.
    ApplyDamage(damage, point, normal);
    return true;
}

void VehicleItem::PlaceModelAtBody()
{
    if (body == nullptr) {
        return;
    }
    // Each setter is followed by a step of zero time, so the model moves no further than where it
    // is put.
    model.SetPositionXYZ(body->position.x, body->position.y, body->position.z);
    model.Step(0.0);
    model.SetOrientationFrom(ModelRowsFromPart(body->rotation));
    model.Step(0.0);
}

// The nine floats are in the body part's layout (right, up, forward rows). The drawn body takes
// them directly, and the model takes them through ModelRowsFromPart. The body and the model get
// separate positions.
void VehicleItem::SetNetworkState(const Vector3& bodyPosition, const float (&rotation)[9], double steer,
                                  const Vector3d& at, const Vector3d& velocity, const Vector3d& angularVelocity,
                                  std::uint8_t bits)
{
    if (body != nullptr) {
        body->position = bodyPosition;
        std::copy(std::begin(rotation), std::end(rotation), std::begin(body->rotation.m));
    }
    Matrix3 part;
    std::copy(std::begin(rotation), std::end(rotation), std::begin(part.m));
    model.SetPosition(at);
    model.SetOrientationFrom(ModelRowsFromPart(part));
    model.SetVelocity(velocity);
    model.SetAngularVelocity(angularVelocity);
    SetSteerAngle(steer);
    SetControlBits(bits);
}

void VehicleItem::PlaceBodyAtModel()
{
    if (body == nullptr) {
        return;
    }
    // The drawn body stands where the model shows it: the chassis pushed out of what its wheels
    // struck sideways.
    Vector3d p;
    // The model's orientation goes back through PartRotationFromModel into the part's row order.
    model.GetPosition(p);
    body->position = Vector3(static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z));
    body->rotation = PartRotationFromModel(model.GetOrientationMatrix());
}

void VehicleItem::Select()
{
    Item::Select();
    if (body != nullptr && body->GetParent() == nullptr && services.SceneRoot() != nullptr) {
        body->SetParent(services.SceneRoot());
    }
    if (linkedObject != nullptr) {
        linkedObject->hidden = true;
        // The marks stay on the stand-in, which is put where the vehicle stops next.
        DecalManager::RemoveObjectDecals(linkedObject);
    }
    timeSinceDraw = 0.0;
    stopTimer = 0.0f;
    PlaceModelAtBody();
    steerAngle = 0.0;
    // 2 means neither left nor right, as ApplySteering counts.
    steerCommand = 2;
    model.SetSteerAngle(0.0);
    for (VehicleWheel& wheel : wheels) {
        wheel.spinAngle = 0.0;
        wheel.touched = false;
        wheel.locked = false;
        wheel.hasTrackPoint = false;
    }
    brakeSoundLatch = false;
    meanGroundHeight = 0.0f;
    tireTracks.Restart();
    reversing = false;
    drivingForward = false;
    highRange = true;
    firstPerson = false;
    // Cleared without stopping anything: Deselect has already stopped these loops.
    driveHandle = idleHandle = skidHandle = -1;
    // Load sets announceEntry to false for a restored driver, so the entry sound is skipped once.
    // It is set back straight after, so the next entry is heard.
    if (announceEntry && enterSound && body != nullptr) {
        enterSound->SetPosition(body->position.x, body->position.y, body->position.z, -1);
        enterSound->Play();
    }
    announceEntry = true;
    smoothedEngineSpeed = 0;
    engineStartCountdown = engineStartTime;
    engineRunning = false;
}

void VehicleItem::Deselect()
{
    if (body == nullptr) {
        return;
    }
    body->Detach();
    if (linkedObject != nullptr) {
        const Vector3 at = PlaceholderPosition();
        linkedObject->SetPosition(at.x, at.y, at.z);
        linkedObject->SetRotation(body->rotation);
        linkedObject->hidden = false;
    }
    for (auto [sound, handle] : {std::pair{engineIdleSound.get(), &idleHandle}, std::pair{engineDriveSound.get(), &driveHandle},
                                 std::pair{skidSound.get(), &skidHandle}}) {
        if (sound != nullptr && *handle != -1) {
            sound->Stop(*handle);
        }
        *handle = -1;
    }
}

// Searches every vehicle, this one included, for the character as driver or passenger.
bool VehicleItem::IsAboardAnyVehicle(Character& character)
{
    const auto id = static_cast<std::uint16_t>(character.GetID());
    for (VehicleItem* vehicle : AllVehicles()) {
        if (vehicle->owner == &character || vehicle->HasPassenger(id)) {
            return true;
        }
    }
    return false;
}

Vector3 VehicleItem::PlaceholderPosition()
{
    // The search starts 3 units above the body, so a floor just above its origin is still found;
    // without a floor the body's own height is used.
    const Vector3 from = body->position + Vector3(0.0f, 3.0f, 0.0f);
    float ground = body->position.y;
    Vector3 normal;
    if (!services.FloorBelow(from, ground, normal)) {
        ground = body->position.y;
    }
    return Vector3(body->position.x, ground, body->position.z);
}

// The body goes to the object's position, lowered by 0.5 and raised by the wheel radius, with the
// object's rotation and scale. The physics model is placed one wheel radius higher still. With
// radius 0.4 and the object at y 10, the body stands at 9.9 and the model at 10.3.
void VehicleItem::AttachToMapObject(MapObject* object, bool findLink)
{
    linkedObject = object;
    if (object == nullptr || body == nullptr) {
        return;
    }
    // Until ReadVehicleFile has set the body parameters, the wheel radius counts as 0, which puts
    // the body 0.5 below the object.
    const double wheelRadius = model.HasBodyParameters() ? model.GetWheelRadius(1) : 0.0;
    const Vector3 placed = object->GetPosition();
    body->position = placed + Vector3(0.0f, static_cast<float>(-0.5 + wheelRadius), 0.0f);
    body->rotation = object->GetRotation();
    const float scale = object->GetScale();
    body->scale = Vector3(scale, scale, scale);
    position = body->position;
    rotation = body->rotation;
    this->scale = body->scale;
    if (findLink) {
        linkID = services.VehiclePropID(object);
    }
    const Vector3 keep = body->position;
    body->position = keep + Vector3(0.0f, static_cast<float>(wheelRadius), 0.0f);
    PlaceModelAtBody();
    body->position = keep;
    body->UpdateTransform(0.0f);
}

// A ray can hit only the body mesh, not the wheels, and only while the vehicle is driven.
bool VehicleItem::IntersectRay(HitResult& hit)
{
    if (owner == nullptr || bodyNode == nullptr) {
        return false;
    }
    return bodyNode->IntersectRay(hit, nullptr);
}

// The shadow is drawn first and the tracks under the body, then the effects. Draw resets
// timeSinceDraw, which Update adds to, and starts the damage smoke once armour is low.
void VehicleItem::Draw(Device* device)
{
    if (bodyNode == nullptr) {
        return;
    }
    DrawShadow(device);
    tireTracks.Draw(device);
    DrawBodyAndWheels(device);
    for (VehicleWheel& wheel : wheels) {
        if (wheel.tireSmoke) {
            wheel.tireSmoke->Draw(device);
        }
    }
    if (exhaust) {
        exhaust->Draw(device);
    }
    StartDamageSmoke();
    timeSinceDraw = 0.0;
}

void VehicleItem::DrawBodyAndWheels(Device* device)
{
    if (bodyNode == nullptr) {
        return;
    }
    // The alternate body takes the main body's world matrix, so it stands exactly where the body
    // would.
    if (alternateMeshShown && alternateMesh != nullptr) {
        alternateNode->world = bodyNode->world;
        alternateNode->Draw(device);
    } else {
        bodyNode->Draw(device);
    }
    for (auto& wheel : wheelNodes) {
        if (wheel) {
            wheel->Draw(device);
        }
    }
}

void VehicleItem::StartDamageSmoke()
{
    // Starts the smoke once armour falls below a quarter, 240 of 1000 for example. The paused test
    // keeps it from being reset on every frame, and maxArmor > 0 guards the division.
    if (damageSmoke != nullptr && maxArmor > 0.0f && armor / maxArmor < 0.25f && damageSmoke->emissionPaused) {
        damageSmoke->Reset();
        damageSmoke->emissionPaused = false;
    }
}

void VehicleItem::DrawShadow(Device* device)
{
    // None while the body lies on its side or roof.
    if (!shadow || body == nullptr || !(body->rotation(1, 1) > 0.2f)) {
        return;
    }
    float floor = 0.0f;
    Vector3 normal;
    if (!services.FloorBelow(body->position, floor, normal)) {
        return;
    }
    Matrix4 scale;
    scale.MakeScale(shadowSize.x, shadowSize.y, shadowSize.z);
    Matrix4 transform = scale * bodyNode->world;
    // On the ground under the body, a hair above it so that the ground does not hide it.
    transform.m[13] = floor + kShadowLift;
    shadow->world = transform;
    shadow->Draw(device);
}

void VehicleItem::DrawHUD(Device* device)
{
    if (device == nullptr || !armorDisplay) {
        return;
    }
    const int height = device->GetTargetHeight();
    // The column is read again on every draw, so the sprite follows a HUD layout change.
    armorDisplay->x = LevelItemServices().HudColumn();
    armorDisplay->y = height - 32;
    armorDisplay->Draw(device);
    Application* application = Application::Instance();
    BitmapFont* font = application != nullptr ? application->GetFont(Application::ArialSmall) : nullptr;
    if (font == nullptr) {
        return;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.0f", static_cast<double>(ArmorShown()));
    // A texture 64 wide at scale 0.7 draws 44.8, cut to 44; from x 87 the right edge is 131 and
    // the number starts at 151.
    const int right = armorDisplay->x + static_cast<int>(static_cast<float>(armorDisplay->GetDrawnTextureWidth()) * armorDisplay->scale);
    font->DrawText(device, right + 20, height - 28, 0.8f, text);
}

float VehicleItem::ArmorShown() const
{
    // An indestructible vehicle shows a plain number rather than a million.
    return maxArmor > 10000.0f ? 500.0f : std::max(armor, 0.0f);
}

// Writes version, link, position, rotation, armour, driver, rider count and rider ids, then the
// base item. Load reads them back in the same order.
void VehicleItem::Save(SaveStream* stream)
{
    stream->WriteUInt8(kBlockVersion);
    stream->WriteInt32(linkedObject != nullptr ? linkID : -1);
    // A driven vehicle's placeholder still stands where the driver took it: the vehicle is saved
    // where it stands now, as its driver's leaving would put the placeholder.
    const bool driven = linkedObject != nullptr && owner != nullptr && body != nullptr;
    stream->WriteVector3(driven ? PlaceholderPosition() : linkedObject != nullptr ? linkedObject->GetPosition() : Vector3());
    // The body holds the turn exactly as it was read; the placeholder's record holds it only
    // nearly (as a quaternion), so a turned vehicle would save other bytes after every load.
    const bool bodied = linkedObject != nullptr && body != nullptr;
    stream->WriteMatrix3(bodied ? body->rotation : linkedObject != nullptr ? linkedObject->GetRotation() : Matrix3());
    stream->WriteFloat(armor);
    stream->WriteUInt16(owner != nullptr ? static_cast<std::uint16_t>(owner->GetID()) : GameObject::NoID);
    // The count travels in a byte; a longer list cannot arise (seats are bounded by it).
    const std::size_t count = std::min<std::size_t>(passengers.size(), 255);
    stream->WriteUInt8(static_cast<std::uint8_t>(count));
    std::size_t written = 0;
    for (std::uint16_t id : passengers) {
        if (written++ == count) {
            break;
        }
        stream->WriteUInt16(id);
    }
    Item::Save(stream);
}

// Reads what Save writes. An unknown link leaves the vehicle where it stands. Armour above the
// maximum, more riders than seats, or riders that would run past the block's end are refused. The
// driver is put back in the seat with no entry sound.
void VehicleItem::Load(SaveStream* stream)
{
    stream->ExpectVersion(kBlockVersion, "Incorrection version number in VehicleItem block");
    const std::int32_t readLink = stream->ReadInt32();
    const Vector3 objectPosition = stream->ReadVector3("vehicle position");
    const Matrix3 objectRotation = stream->ReadMatrix3("vehicle rotation");
    bool placed = false;
    if (readLink != -1) {
        MapObject* object = services.FindVehicleObject(readLink);
        placed = object != nullptr;
        if (object != nullptr) {
            object->SetPosition(objectPosition.x, objectPosition.y, objectPosition.z);
            object->SetRotation(objectRotation);
            AttachToMapObject(object, true);
            if (body != nullptr) {
                // AttachToMapObject has just taken the object's rotation; the exact saved matrix
                // replaces it on the body.
                body->rotation = objectRotation;
                rotation = objectRotation;
                body->UpdateTransform(0.0f);
            }
            linkID = readLink;
        }
    }
    const float readArmor = stream->ReadFloat("vehicle armour");
    if (readArmor > maxArmor) {
        throw q3DError("VehicleItem block: armour %g above the maximum %g", readArmor, maxArmor);
    }
    armor = readArmor;
    if (damageSmoke != nullptr) {
        // Reading a saved game empties the level's running effects: the smoke goes back to it.
        services.RemoveParticleEffect(damageSmoke);
        services.AddParticleEffect(damageSmoke);
    }
    if (damageSmoke != nullptr && maxArmor > 0.0f && armor / maxArmor < 0.25f) {
        PlaceDamageSmoke();
        damageSmoke->Reset();
        damageSmoke->emissionPaused = false;
    }
    const std::uint16_t driverID = stream->ReadUInt16();
    const std::uint8_t count = stream->ReadUInt8();
    if (count > maxPassengers) {
        throw q3DError("VehicleItem block: %u riders for %d seats", static_cast<unsigned>(count), maxPassengers);
    }
    // Each rider id takes two bytes: three riders need six bytes left in the block.
    if (stream->BytesLeft() < 2u * count) {
        throw q3DError("VehicleItem block: %u riders do not fit in the block", static_cast<unsigned>(count));
    }
    std::list<std::uint16_t> riders;
    for (unsigned i = 0; i < count; ++i) {
        riders.push_back(stream->ReadUInt16());
    }
    if (driverID != GameObject::NoID) {
        auto* driver = dynamic_cast<Character*>(GameObject::GetByID(std::int16_t(driverID)));
        if (driver != nullptr && IsAboardAnyVehicle(*driver)) {
            throw q3DError("VehicleItem block: the driver %u already sits in a vehicle", static_cast<unsigned>(driverID));
        }
        if (driver != nullptr) {
            // A driven body takes the turn exactly as saved, which its placeholder's own record
            // holds only nearly.
            if (placed && body != nullptr) {
                body->rotation = objectRotation;
                rotation = objectRotation;
            }
            driver->PickUpItem(this, true);
            announceEntry = false;
            // The flag is set only for the length of SelectItem, so code reached through that call
            // can tell a restore from a real entry.
            restoringDriver = true;
            driver->SelectItem(this);
            restoringDriver = false;
        }
    }
    // The rider list is replaced only after every check has passed, so a throw above leaves the
    // old list in place.
    passengers = std::move(riders);
    Item::Load(stream);
}

void VehicleItem::PlaceDamageSmoke()
{
    if (damageSmoke == nullptr || body == nullptr || bodyMesh == nullptr) {
        return;
    }
    // The smoke rises from the top of the body box along the body's up row, then moves by the
    // offset along right, up and forward. A top of 1.2 and an offset of (0, 0.3, -1) put it 1.5 up
    // and 1 back.
    const float top = bodyMesh->GetBoundingBox().max.y;
    damageSmoke->position = body->position + Row(body->rotation, 1) * top + Row(body->rotation, 0) * damageSmokeOffset[0] +
                            Row(body->rotation, 1) * damageSmokeOffset[1] + Row(body->rotation, 2) * damageSmokeOffset[2];
}

void VehicleItem::Update(float elapsed)
{
    if (body == nullptr || !model.HasBodyParameters()) {
        return;
    }
    // Reset on every frame; ApplyDriveLogic raises the noise to 250 while a pedal is held.
    noiseLevel = 60;
    visibility = 5000;
    // A negative or NaN time counts as 0, and a frame is never taken as longer than 0.1 seconds.
    if (!(elapsed > 0.0f)) {
        elapsed = 0.0f;
    }
    elapsed = std::min(elapsed, 0.1f);
    timeSinceDraw += elapsed;
    engineStartCountdown -= elapsed;
    // While the engine starts, both pedals are ignored.
    if (engineStartCountdown > 0.0f) {
        controls.forward = 0;
        controls.backward = 0;
    }
    // The latches make each toggle act once per press, not once per frame it is held.
    if (controls.viewToggle != 0 && !viewToggleLatch) {
        firstPerson = !firstPerson;
    }
    viewToggleLatch = controls.viewToggle != 0;
    if (controls.rangeToggle != 0 && !rangeLatch) {
        highRange = !highRange;
        // Gear sound 1 marks the change to the high range and sound 0 the change to the low range.
        Sound3D* gear = highRange ? gearSounds[1].get() : gearSounds[0].get();
        if (gear != nullptr) {
            gear->SetPosition(body->position.x, body->position.y, body->position.z, -1);
            gear->Play();
        }
    }
    rangeLatch = controls.rangeToggle != 0;

    // The physics step is positive by construction; the count is capped all the same.
    const float step = physicsStep > 0.0f ? physicsStep : kMaxPhysicsStep;
    int count = 1;
    if (elapsed > step) {
        // An elapsed time of 0.05 with a step of 0.008 gives floor(6.25) + 1 = 7 sub-steps of
        // about 0.00714, but never more than kMaxSubSteps.
        count = std::min(static_cast<int>(std::floor(elapsed / step)) + 1, kMaxSubSteps);
    }
    const float dt = elapsed / static_cast<float>(count);
    // A zero frame runs no sub-step at all.
    for (int i = 0; i < count && dt > 0.0f; ++i) {
        SubStep(dt);
    }
    UpdateSounds(elapsed);
    PlaceParts();
    for (VehicleWheel& wheel : wheels) {
        if (wheel.tireSmoke) {
            wheel.tireSmoke->UpdateTransform(elapsed);
        }
    }
    if (exhaust) {
        // The exhaust stops emitting in first-person view.
        exhaust->emissionPaused = firstPerson;
        const float top = bodyMesh != nullptr ? bodyMesh->GetBoundingBox().max.y : 0.0f;
        exhaust->position = body->position + Row(body->rotation, 1) * (top + exhaustOffset[1]) +
                            Row(body->rotation, 0) * exhaustOffset[0] + Row(body->rotation, 2) * exhaustOffset[2];
        exhaust->UpdateTransform(elapsed);
    }
    if (damageSmoke != nullptr && maxArmor > 0.0f && armor / maxArmor < 0.25f) {
        PlaceDamageSmoke();
    }
    // Drowning sets armour to 0, which the next sub-steps treat as destroyed.
    UpdateDrowning();
    if (linkedObject != nullptr) {
        linkedObject->SetPosition(body->position.x, body->position.y, body->position.z);
        linkedObject->SetRotation(body->rotation);
    }
    position = body->position;
    rotation = body->rotation;
    body->UpdateTransform(elapsed);
    for (auto& wheel : wheelNodes) {
        if (wheel) {
            wheel->UpdateTransform(elapsed);
        }
    }
}

// One physics sub-step, in this order: pedals, steering, the body's corners before the step, the
// model step, the body moved to the model, the corners after, the upright test, the world sweep
// between both sets of corners, wheel spin, and tire tracks.
void VehicleItem::SubStep(float dt)
{
    ApplyDriveLogic(dt);
    ApplySteering(dt);
    // The body box before and after the step: the world collision sweeps its corners between them.
    CollisionSetMode(CollisionQuery::ShapeBox, CollisionQuery::ResponseBoxContacts);
    Vector3 before[8];
    ComputeBoxCorners(before);
    const Vector3 from = body->position;
    model.Step(dt);
    PlaceBodyAtModel();
    Vector3 after[8];
    ComputeBoxCorners(after);
    // A body on its side or roof does not bounce off what it meets.
    Vector3 upEdge = after[0] - after[2];
    if (upEdge.LengthSquared() > 0.0f) {
        upEdge.Normalize();
    }
    noBounce = upEdge.y < 0.5f;
    const Vector3 move = body->position - from;
    CollisionSetMove(body->position.x, body->position.y, body->position.z, body->rotation.m, move.x, move.y, move.z);
    if (collideWithWorld) {
        CollideWithWorld(before, after);
    }
    for (VehicleWheel& wheel : wheels) {
        // The spin goes the opposite way to the model's spin rate and is wrapped by remainder into
        // -pi..pi, so it cannot grow without bound.
        wheel.spinAngle -= model.GetWheelSpinRate(wheel.modelIndex) * dt;
        wheel.spinAngle = std::remainder(wheel.spinAngle, 2.0 * kPiD);
    }
    const Vector3d v = model.GetVelocity();
    UpdateTireTracks(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z));
}

// For each wheel this finds its ground point and axle, lays track marks while it slides, and runs
// or pauses its smoke. Last, the one skid sound is started or stopped for all four wheels.
void VehicleItem::UpdateTireTracks(double speed)
{
    bool skidding = false;
    for (VehicleWheel& wheel : wheels) {
        Matrix4d matrix;
        model.GetWheelMatrix(wheel.modelIndex, matrix);
        const Vector3d centre = matrix.Row(3);
        const Vector3d axle = matrix.Row(2);
        const double radius = model.GetWheelRadius(wheel.modelIndex);
        // 0.03 above the wheel's lowest point, so the marks lie a little above the ground.
        const Vector3 contact(static_cast<float>(centre.x), static_cast<float>(centre.y - radius + 0.03),
                              static_cast<float>(centre.z));
        Vector3 side(static_cast<float>(axle.x), static_cast<float>(axle.y), static_cast<float>(axle.z));
        if (side.LengthSquared() > 0.0f) {
            side.Normalize();
        }
        // The mark reaches wheel width × kTireTrackHalfWidth to each side of the contact along the
        // axle.
        side = side * (static_cast<float>(wheel.width) * kTireTrackHalfWidth);
        // 1 sliding on the ground, 0 rolling on it, -1 off it.
        const int state = model.GetWheelGroundContact(wheel.modelIndex);
        bool smokeStopped = false;
        // A mark is laid only for a wheel that was already sliding in the last sub-step, from its
        // last point to this one.
        if (state == 1 && wheel.touched && wheel.hasTrackPoint) {
            tireTracks.Lay(wheel.lastTrackPoint, wheel.lastTrackSide, contact, side);
            skidding = true;
        } else if (speed <= kSmokeSpeed && wheel.tireSmoke) {
            wheel.tireSmoke->emissionPaused = true;
            smokeStopped = true;
        }
        if (!smokeStopped && wheel.tireSmoke) {
            if (state == -1) {
                wheel.tireSmoke->emissionPaused = true;
            } else if (wheel.tireSmoke->emissionPaused) {
                wheel.tireSmoke->Reset();
                wheel.tireSmoke->emissionPaused = false;
            }
        }
        if (wheel.tireSmoke) {
            wheel.tireSmoke->position = contact;
        }
        // The last point is kept on every sub-step, on the ground or not, so the next mark starts
        // where the wheel just was.
        wheel.lastTrackPoint = contact;
        wheel.lastTrackSide = side;
        wheel.hasTrackPoint = true;
        wheel.touched = state == 1;
    }
    // One sound for the four wheels: it plays while any of them slides, so that a wheel that
    // grips does not cut off the others' squeal.
    if (!skidding) {
        StopSkidSound();
        return;
    }
    // Started again when it has finished on its own while sliding goes on.
    if (skidSound && (skidHandle == -1 || !skidSound->IsPlaying(skidHandle))) {
        skidHandle = skidSound->Play();
    }
    if (skidSound && skidHandle != -1 && body != nullptr) {
        skidSound->SetPosition(body->position.x, body->position.y, body->position.z, skidHandle);
    }
}

void VehicleItem::StopSkidSound()
{
    if (skidSound && skidHandle != -1) {
        skidSound->Stop(skidHandle);
    }
    skidHandle = -1;
}

// Brake torques are cleared at each sub-step, and each pedal case then sets the torque it needs.
// brake() cuts drive torque and applies the braking torque. While standing it adds to stopTimer
// and holds the wheels, keeping brakingToStop until stopTimer passes the settle time.
void VehicleItem::ApplyDriveLogic(float dt)
{
    for (int i = 0; i < kWheels; ++i) {
        model.SetWheelBrakeTorque(i, 0.0);
    }
    const Vector3d v = model.GetVelocity();
    const double speed = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    const int direction = GetDriveDirection();
    const bool destroyed = armor <= 0.0f;
    auto holdAll = [this](int hold) {
        for (int i = 0; i < kWheels; ++i) {
            model.SetWheelHold(i, hold);
        }
    };
    auto brake = [&](float settle) {
        for (int i = 0; i < kWheels; ++i) {
            model.SetWheelDriveTorque(i, 0.0);
            model.SetWheelBrakeTorque(i, brakingTorque);
        }
        // Braking leaves the gear as it is: the engine slows with the wheels.
        if (direction == 2) {
            stopTimer += dt;
            holdAll(1);
        }
        // With dt 0.008 and a settle time of 0.1, brakingToStop lasts 13 standing sub-steps (0.104
        // > 0.1).
        brakingToStop = !(stopTimer > settle);
    };
    if (controls.backward != 0) {
        noiseLevel = 250;
        // Reverse engages when already reversing, or on direction 1 or 2 while no stop is in
        // progress; any other case brakes first.
        if (reversing || ((direction == 1 || direction == 2) && !brakingToStop)) {
            holdAll(0);
            model.SetReverse(destroyed ? 0.0 : 1.0);
            stopTimer = 0.0f;
            reversing = true;
            brakingToStop = false;
        } else {
            brake(0.2f);
        }
    }
    if (controls.forward != 0) {
        reversing = false;
        noiseLevel = 250;
        // Forward engages at once unless it was not already driving forward and either direction
        // is 1 or a stop is in progress; those cases brake first.
        if (!drivingForward && (direction == 1 || brakingToStop)) {
            brake(0.1f);
        } else {
            drivingForward = true;
            holdAll(0);
            model.SetGear(highRange ? 2 : 1);
            if (!destroyed) {
                model.SetThrottle(highRange ? gearSpeedHigh : gearSpeedLow);
            } else {
                // A destroyed vehicle gets no throttle and a brake torque of 25000 instead.
                model.SetThrottle(0.0);
                for (int i = 0; i < kWheels; ++i) {
                    model.SetWheelBrakeTorque(i, 25000.0);
                }
            }
            stopTimer = 0.0f;
            brakingToStop = false;
        }
    }
    if (controls.forward == 0 && controls.backward == 0) {
        reversing = false;
        drivingForward = false;
        // Coasting leaves the gear as it is.
        for (int i = 0; i < kWheels; ++i) {
            model.SetWheelDriveTorque(i, 0.0);
            model.SetWheelBrakeTorque(i, 15000.0);
        }
        // Standing, it stays where it stands: the idle brake alone lets a heavy vehicle creep
        // down a slope, faster and faster, and nobody gets out of a vehicle that moves.
        if (direction == 2) {
            holdAll(1);
        }
        brakingToStop = false;
        stopTimer = 0.0f;
    }
    if (destroyed) {
        // Once destroyed, the handbrake is forced on in the controls themselves and holds every
        // wheel.
        controls.handbrake = 1;
    }
    if (controls.handbrake != 0) {
        holdAll(1);
    }
    // The brake sound plays once per braking spell and only above speed 1. The latch clears only
    // when there is neither a stop in progress nor a handbrake.
    if ((brakingToStop || controls.handbrake != 0) && !brakeSoundLatch) {
        if (brakeSound && speed > 1.0) {
            brakeSound->SetPosition(body->position.x, body->position.y, body->position.z, -1);
            brakeSound->Play();
        }
        brakeSoundLatch = true;
    } else if (!brakingToStop && controls.handbrake == 0) {
        brakeSoundLatch = false;
    }
    const double engine = model.GetEngineSpeed();
    // Moves toward the engine speed at a rate of 4 per second and is cut to an integer at each
    // step: from 0 toward 1000 with dt 0.01, the value becomes 40.
    smoothedEngineSpeed = static_cast<int>(smoothedEngineSpeed + (engine - smoothedEngineSpeed) * 4.0 * dt);
}

void VehicleItem::ApplySteering(float dt)
{
    // Left or right changes the angle at pi/2 per second: with dt 0.01 that is about 0.0157 per
    // step, so the default 0.3927 limit is reached in 25 steps.
    const double left = kPiD / 2.0 * dt;
    // Left wins when both are held.
    steerCommand = controls.left != 0 ? 0 : controls.right != 0 ? 1 : 2;
    if (steerCommand == 0) {
        steerAngle = std::min(steerAngle + left, static_cast<double>(maxSteerAngle));
    } else if (steerCommand == 1) {
        steerAngle = std::max(steerAngle - left, -static_cast<double>(maxSteerAngle));
    } else if (steerAngle > 0.0) {
        steerAngle = std::max(steerAngle - kPiD * dt, 0.0);
    } else if (steerAngle < 0.0) {
        steerAngle = std::min(steerAngle + left, 0.0);
    }
    model.SetSteerAngle(steerAngle);
}

void VehicleItem::PlaceParts()
{
    for (VehicleWheel& wheel : wheels) {
        if (wheel.part == nullptr) {
            continue;
        }
        Matrix3 turn;
        if (wheel.steered) {
            // Only front wheels turn, by the negated steering angle about the body's up axis; spin
            // is about the wheel's x axis, applied as spin × turn.
            turn.FromAxisAngle(static_cast<float>(-steerAngle), Vector3(0.0f, 1.0f, 0.0f));
        }
        Matrix3 spin;
        spin.FromAxisAngle(static_cast<float>(wheel.spinAngle), Vector3(1.0f, 0.0f, 0.0f));
        wheel.part->rotation = spin * turn;
        // The suspension's travel: the wheel follows bumps and dips under it.
        wheel.part->position.y = wheel.restHeight + static_cast<float>(model.GetWheelHeight(wheel.modelIndex));
    }
}

// For the range (0, 100), k 0.5 gives 50/100 = 0.5, so the default volume equals k; for (20, 100),
// k 0 gives 0.2. The result stays within 0..1.
float VehicleItem::EngineVolume(float k) const
{
    // A range whose top is 0 would divide by 0: such an engine is silent.
    const float low = engineVolumeRange[0];
    const float high = engineVolumeRange[1];
    if (!(std::fabs(high) > 0.0f)) {
        return 0.0f;
    }
    return std::clamp((low + (high - low) * k) / high, 0.0f, 1.0f);
}

bool VehicleItem::WithinEngineHearing() const
{
    Camera* camera = ItemsCamera();
    if (camera == nullptr || body == nullptr) {
        // Without a camera or a body, the engine counts as heard.
        return true;
    }
    const float far = camera->GetFar();
    return (body->position - camera->world.GetTranslation()).LengthSquared() < far * far;
}

// Above engine speed 50 the drive loop plays, with volume and pitch following the smoothed speed;
// below it the idle loop plays once the start countdown has run out. Loops beyond hearing are
// stopped and not started.
void VehicleItem::UpdateSounds(float elapsed)
{
    (void)elapsed;
    const Vector3& at = body->position;
    // Beyond the camera's far distance the engine is neither heard nor started.
    const bool heard = WithinEngineHearing();
    if (!heard) {
        for (auto [sound, handle] : {std::pair{engineIdleSound.get(), &idleHandle}, std::pair{engineDriveSound.get(), &driveHandle}}) {
            if (sound != nullptr && *handle != -1) {
                sound->Stop(*handle);
            }
            *handle = -1;
        }
    }
    // Copies of the handles, taken after the stop loop above may have cleared them.
    for (auto [sound, handle] : {std::pair{engineIdleSound.get(), idleHandle}, std::pair{engineDriveSound.get(), driveHandle}}) {
        if (sound != nullptr && handle != -1) {
            sound->SetPosition(at.x, at.y, at.z, handle);
        }
    }
    const double engine = model.GetEngineSpeed();
    if (engine > 50.0) {
        if (heard && engineDriveSound && (driveHandle == -1 || !engineDriveSound->IsPlaying(driveHandle))) {
            driveHandle = engineDriveSound->Play();
        }
        if (engineDriveSound && driveHandle != -1) {
            // The smoothed speed is held to 50..1300 and mapped to k from 0 to 1250/1300: 700
            // gives 0.5, which with the default pitch range plays at 11050 + 16000 × 0.5 = 19050.
            const float k = (std::clamp(static_cast<float>(smoothedEngineSpeed), 50.0f, 1300.0f) - 50.0f) * (1.0f / 1300.0f);
            engineDriveSound->SetVolume(EngineVolume(k), driveHandle);
            engineDriveSound->SetPlaybackRate(
                static_cast<int>((enginePitchRange[1] - enginePitchRange[0]) * k + enginePitchRange[0]), driveHandle);
        }
        engineRunning = true;
    } else {
        if (engineDriveSound && driveHandle != -1) {
            engineDriveSound->Stop(driveHandle);
            driveHandle = -1;
        }
        // The engine starts again when it falls to idle, once: restarted every frame it idles,
        // an engine slower to start than a frame would never take the throttle.
        if (engineRunning) {
            engineStartCountdown = engineStartTime;
        }
        engineRunning = false;
        // The idle loop waits for the start countdown, which Select and each drop to idle set
        // again.
        if (heard && engineIdleSound && (idleHandle == -1 || !engineIdleSound->IsPlaying(idleHandle)) &&
            engineStartCountdown <= 0.0f) {
            idleHandle = engineIdleSound->Play(engineIdleVolume);
            if (idleHandle != -1) {
                engineIdleSound->SetPlaybackRate(static_cast<int>(engineIdlePitch), idleHandle);
            }
        }
    }
}

void VehicleItem::UpdateDrowning()
{
    float water = 0.0f;
    // Only a body more than 4 units below the water surface counts as drowned; armour then falls
    // to 0.
    if (services.WaterHeight(body->position, water) && body->position.y < water - 4.0f) {
        armor = 0.0f;
        drowned = true;
    }
}
