/*
 * Builds the level's passenger vehicles from its vehicle map objects and answers what a vehicle
 * asks of the level. CreateFromMap records a Spawn for each vehicle object, holding its vehicle
 * file, kind and map pose, makes the vehicle through Make and adds it to the level's loose items.
 * RespawnDue later forgets vehicles that have left the global vehicle list and hands each due,
 * empty, unblocked spawn to Respawn. Respawn deletes the old vehicle, restores the placeholder's
 * pose, crushes characters nearby and gives the new vehicle the old ID. All, SeatedVehicle and
 * RidingVehicle rebuild their answers from VehicleItem::AllVehicles on every call. Overrides that
 * reach the world, camera, options record or application answer false, null or a default when it
 * is missing.
 */
#include "mission/services/MissionVehicles.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "app/framework/Application.h"
#include "app/framework/Options.h"
#include "app/framework/OptionsTables.h"
#include "characters/body/Character.h"
#include "characters/player/Player.h"
#include "characters/player/PlayerControls.h"
#include "characters/level/NetworkSession.h"
#include "characters/level/RunningLevel.h"
#include "engine/camera/Camera.h"
#include "engine/core/EngineLog.h"
#include "engine/core/HitResult.h"
#include "engine/core/q3DError.h"
#include "items/ItemDefinition.h"
#include "items/vehicles/PassengerVehicleItem.h"
#include "items/vehicles/TankVehicleItem.h"
#include "mission/loading/MissionLevel.h"
#include "mission/rules/MissionAudio.h"
#include "mission/rules/MissionRoster.h"
#include "mission/rules/MissionSquads.h"
#include "mission/rules/Squad.h"
#include "world/PickResult.h"
#include "world/World.h"
#include "world/map/MapObject.h"

namespace {

// The vehicle file named by the object's vehicle prop ("vehicle <file>", "tank <file>"), empty when
// none; tank tells which of the two it is.
std::string VehicleFileOf(const MapObject* object, bool* tank = nullptr)
{
    if (object == nullptr) {
        return {};
    }
    // Keywords are tried in this order and the first present decides. The returned line is taken
    // to start with the keyword, which is skipped. For example "vehicle  car.txt x" gives
    // "car.txt", and tank stays false.
    for (const char* keyword : {"vehicle", "enemyvehicle", "tank", "enemytank"}) {
        if (const char* line = object->HasPropText(keyword)) {
            if (tank != nullptr) {
                *tank = std::strstr(keyword, "tank") != nullptr;
            }
            std::string rest(line + std::strlen(keyword));
            const std::size_t start = rest.find_first_not_of(" \t");
            // A keyword with nothing after it ends the search with an empty name; later keywords
            // are not tried.
            if (start == std::string::npos) {
                return {};
            }
            rest = rest.substr(start);
            return rest.substr(0, rest.find_first_of(" \t\r\n"));
        }
    }
    return {};
}

// The squad of the soldier a player steers, on this machine or another's; the computer's soldiers
// lead none.
const SquadRoster* LedSquad(Character* leader)
{
    // dynamic_cast gives null for a character that is not a Player, so such a leader has no squad
    // here.
    auto* player = dynamic_cast<Player*>(leader);
    return player != nullptr && player->GetController() != Player::kComputer ? player->GetSquad() : nullptr;
}

} // namespace

MissionVehicles::MissionVehicles(MissionLevel& level, MissionRoster& roster, MissionSquads& squads, MissionAudio& audio,
                                 const DefinitionMaker& vehicleDefinition)
    : level(level), roster(roster), squads(squads), audio(audio), vehicleDefinition(vehicleDefinition)
{
}

MissionVehicles::~MissionVehicles() = default;

int MissionVehicles::CreateFromMap(const DriverMaker& makeDriver)
{
    int made = 0;
    // Spawns are cleared on each call. Vehicles made by an earlier call are not removed from the
    // loose items here.
    spawns.clear();
    for (MapObject* object : level.vehicleObjects) {
        Spawn spawn;
        spawn.object = object;
        spawn.file = VehicleFileOf(object, &spawn.tank);
        // An object without a file gets no Spawn, so it never respawns and is not counted in the
        // result.
        if (spawn.file.empty()) {
            LogToEngine("A vehicle object names no vehicle file; it stays a plain object");
            continue;
        }
        spawn.position = object->GetPosition();
        spawn.rotation = object->GetRotation();
        spawn.current = Make(spawn);
        // A vehicle that failed to load leaves no Spawn either; Make has already logged why.
        if (spawn.current == nullptr) {
            continue;
        }
        LogToEngine("Vehicle %s (%s) stands at %.1f %.1f %.1f", spawn.file.c_str(), spawn.current->name, spawn.position.x,
                    spawn.position.y, spawn.position.z);
        level.looseItems.push_back(spawn.current);
        // makeDriver may be empty. When set, it runs before this spawn is recorded in spawns.
        if (makeDriver)
            makeDriver(*object, *spawn.current);
        spawns.push_back(spawn);
        ++made;
    }
    return made;
}

PassengerVehicleItem* MissionVehicles::Make(const Spawn& spawn)
{
    try {
        // A tank file makes a TankVehicleItem held through its PassengerVehicleItem base. Both
        // kinds get this object as their services.
        std::unique_ptr<PassengerVehicleItem> vehicle =
            spawn.tank ? std::make_unique<TankVehicleItem>(*this, spawn.file.c_str())
                       : std::make_unique<PassengerVehicleItem>(*this, spawn.file.c_str());
        // If a q3DError is thrown from here on, it is caught below and the unique_ptr frees the
        // half-made vehicle.
        vehicle->AttachToMapObject(spawn.object, true);
        // "ITEMID <number>" among the object's lines numbers the vehicle as an item of the level.
        if (const char* line = spawn.object->HasPropText("ITEMID")) {
            long number = 0;
            // %*s skips the keyword. The number must parse and fit 32 bits: "ITEMID 17" sets 17,
            // while "ITEMID x" is logged and itemID stays as constructed.
            if (std::sscanf(line, "%*s %ld", &number) == 1 && number >= INT32_MIN && number <= INT32_MAX) {
                vehicle->itemID = static_cast<std::int32_t>(number);
            } else {
                LogToEngine("Vehicle %s: the ITEMID line holds no number: %s", spawn.file.c_str(), line);
            }
        }
        // The caller receives a raw pointer and places it in the level's loose items.
        return vehicle.release();
    } catch (const q3DError& error) {
        LogToEngine("Vehicle %s not created: %s", spawn.file.c_str(), error.GetText());
        return nullptr;
    }
}

bool MissionVehicles::SpawnBlocked(const Spawn& spawn) const
{
    for (const Spawn& other : spawns) {
        // Squared distances are compared against 400, which is 20 units squared, so no square root
        // is needed. A vehicle 19 units away blocks and one 20 away does not. The spawn's own
        // vehicle and vehicles without a body are ignored.
        if (&other != &spawn && other.current != nullptr && other.current->body != nullptr &&
            other.current->body->position.DistanceSquared(spawn.position) < kSpawnBlockedSquared) {
            return true;
        }
    }
    return false;
}

int MissionVehicles::RespawnDue(std::uint32_t now)
{
    // A vehicle its holder took with him (an enemy driver removed from the level deletes his
    // inventory) is no longer in the vehicle list: its spawn forgets it.
    const std::vector<PassengerVehicleItem*> alive = All();
    // This first pass clears stale pointers before the second pass reads any field through
    // current.
    for (Spawn& spawn : spawns) {
        if (spawn.current != nullptr && std::find(alive.begin(), alive.end(), spawn.current) == alive.end()) {
            spawn.current = nullptr;
        }
    }
    int back = 0;
    for (Spawn& spawn : spawns) {
        PassengerVehicleItem* old = spawn.current;
        // A vehicle somebody still drives or rides waits until they are out.
        if (old == nullptr || old->respawnTime == 0 || now < old->respawnTime || old->destroyedForGood ||
            old->owner != nullptr || !old->Passengers().empty() || SpawnBlocked(spawn)) {
            continue;
        }
        Respawn(spawn);
        ++back;
    }
    return back;
}

void MissionVehicles::Respawn(Spawn& spawn)
{
    PassengerVehicleItem* old = spawn.current;
    // The ID is kept before the delete so the fresh vehicle can take it over at the end.
    const std::uint16_t id = static_cast<std::uint16_t>(old->GetID());
    auto& loose = level.looseItems;
    // The old vehicle leaves the loose items before it is deleted, so the list never holds it once
    // freed.
    loose.erase(std::remove(loose.begin(), loose.end(), static_cast<CarriedItem*>(old)), loose.end());
    delete old;
    spawn.current = nullptr;
    // The placeholder returns to the pose recorded by CreateFromMap before Make attaches the new
    // vehicle to it.
    spawn.object->SetPosition(spawn.position.x, spawn.position.y, spawn.position.z);
    spawn.object->SetRotation(spawn.rotation);
    // The loop walks a copy of the character list, so it is unaffected if Die changes
    // level.characters. Living characters within 15 units (225 squared) die and play the hit
    // sound.
    for (Character* character : std::vector<Character*>(level.characters)) {
        if (character->health > 0 && character->position.DistanceSquared(spawn.position) < kSpawnCrushSquared) {
            character->Die(true, GameObject::NoID, 0, nullptr);
            character->StartAction(22, true);
            audio.PlayCarHitBodySound(character->position);
        }
    }
    spawn.current = Make(spawn);
    // If reloading fails, current stays null and RespawnDue skips this spawn from then on; the
    // saved ID goes unused.
    if (spawn.current == nullptr) {
        return;
    }
    // The new vehicle goes to the front of the loose items, not the back as in CreateFromMap.
    loose.insert(loose.begin(), spawn.current);
    spawn.current->SetID(id);
    LogToEngine("Vehicle %s (%s) respawned at %.1f %.1f %.1f", spawn.file.c_str(), spawn.current->name, spawn.position.x,
                spawn.position.y, spawn.position.z);
}

std::vector<PassengerVehicleItem*> MissionVehicles::All() const
{
    std::vector<PassengerVehicleItem*> out;
    // Only passenger vehicles are kept, in the global list's order.
    for (VehicleItem* vehicle : VehicleItem::AllVehicles()) {
        if (auto* passenger = dynamic_cast<PassengerVehicleItem*>(vehicle)) {
            out.push_back(passenger);
        }
    }
    return out;
}

std::vector<PassengerVehicleItem*> MissionVehicles::InMapOrder() const
{
    const std::vector<PassengerVehicleItem*> alive = All();
    std::vector<PassengerVehicleItem*> out;
    for (const Spawn& spawn : spawns) {
        // Spawns whose vehicle is null or no longer listed are skipped, so the result can be
        // shorter than spawns.
        if (std::find(alive.begin(), alive.end(), spawn.current) != alive.end()) {
            out.push_back(spawn.current);
        }
    }
    return out;
}

void MissionVehicles::PutEveryoneOut()
{
    for (PassengerVehicleItem* vehicle : All()) {
        // Riders are ejected first, then the driver goes through TakeOut as the vehicle's owner.
        vehicle->EjectAll();
        if (Character* driver = vehicle->owner) {
            TakeOut(*driver);
        }
    }
}

void MissionVehicles::TakeOut(Character& character)
{
    // One seated with his leader leaves with him.
    PassengerVehicleItem* vehicle = SeatedVehicle(&character);
    if (vehicle == nullptr) {
        return;
    }
    // A character aboard who is not the owner is only marked as exiting and the vehicle
    // deselected; nothing is dropped.
    if (vehicle->owner != &character) {
        vehicle->SetExitingCharacter(&character);
        vehicle->Deselect();
        return;
    }
    // Dropping the held vehicle puts its driver out (and his squad with him); one that holds
    // something else is put out first.
    if (character.GetHeldItem() != vehicle) {
        vehicle->SetExitingCharacter(&character);
        vehicle->Deselect();
    }
    // Dropping at the character's own position leaves the vehicle where it stands.
    character.DropItem(vehicle, character.position);
}

void MissionVehicles::RecountSeats()
{
    for (PassengerVehicleItem* vehicle : All()) {
        vehicle->RecountSeats();
    }
}

PassengerVehicleItem* MissionVehicles::ForObject(const MapObject* object) const
{
    for (PassengerVehicleItem* vehicle : All()) {
        if (vehicle->GetLinkedObject() == object) {
            return vehicle;
        }
    }
    return nullptr;
}

PassengerVehicleItem* MissionVehicles::SeatedVehicle(const Character* character) const
{
    if (character == nullptr) {
        return nullptr;
    }
    for (PassengerVehicleItem* vehicle : All()) {
        // IsAboard takes a non-const pointer, hence the cast; the first vehicle that holds him
        // wins.
        if (vehicle->IsAboard(const_cast<Character*>(character))) {
            return vehicle;
        }
    }
    return nullptr;
}

PassengerVehicleItem* MissionVehicles::RidingVehicle(const Character* character) const
{
    if (PassengerVehicleItem* own = SeatedVehicle(character)) {
        return own;
    }
    // A character whom no vehicle holds directly and who is not riding is answered at once,
    // without scanning for leaders.
    if (character == nullptr || !character->IsRiding()) {
        return nullptr;
    }
    // A squad seated with its leader rides outside the rider list: his vehicle is theirs.
    for (PassengerVehicleItem* vehicle : All()) {
        std::vector<Character*> aboard;
        if (vehicle->owner != nullptr) {
            aboard.push_back(vehicle->owner);
        }
        // Riders are kept as IDs. Each is resolved through GetByID, and IDs that no longer name a
        // character are skipped.
        for (std::uint16_t id : vehicle->Passengers()) {
            if (auto* rider = dynamic_cast<Character*>(GameObject::GetByID(std::int16_t(id)))) {
                aboard.push_back(rider);
            }
        }
        // The driver and every rider is tried as a leader, so a squad seated with a rider who
        // leads it is found too.
        for (Character* leader : aboard) {
            const SquadRoster* squad = LedSquad(leader);
            for (int i = 0; squad != nullptr && i < squad->GetMemberCount(); ++i) {
                if (squad->GetMember(i) == character) {
                    return vehicle;
                }
            }
        }
    }
    return nullptr;
}

bool MissionVehicles::Enter(PassengerVehicleItem& vehicle, Character& character)
{
    // One seat at a time: a character in a vehicle gets out before he takes another.
    if (vehicle.IsDestroyed() || VehicleItem::IsAboardAnyVehicle(character)) {
        return false;
    }
    if (vehicle.owner == nullptr) {
        // An unowned vehicle is picked up and selected. Success is read back from owner, not from
        // PickUpItem alone.
        if (!character.PickUpItem(&vehicle, true)) {
            return false;
        }
        character.SelectItem(&vehicle);
        return vehicle.owner == &character;
    }
    // A driven vehicle takes riders of its driver's team only, and only while it is nearly
    // stopped, as slow as one may get out of it.
    if (vehicle.owner->team != character.team || !(vehicle.GetSpeed() < PassengerVehicleItem::kExitSpeed)) {
        return false;
    }
    return vehicle.AddPassenger(&character);
}

bool MissionVehicles::GroundBelow(const Vector3& point, float& height, Vector3& normal)
{
    return SurfaceBelow(point, height, normal, false);
}

bool MissionVehicles::FloorBelow(const Vector3& point, float& height, Vector3& normal)
{
    return SurfaceBelow(point, height, normal, true);
}

bool MissionVehicles::SurfaceBelow(const Vector3& point, float& height, Vector3& normal, bool objects)
{
    World* world = level.world;
    if (world == nullptr) {
        return false;
    }
    PickResult hit;
    const float found = objects ? world->GetFloorHeightEx(point, &hit, nullptr) : world->GetGroundBelow(point, &hit, nullptr);
    // A non-finite height, or one of magnitude 1e30 or more, counts as no surface. For example
    // 1e31 answers false and leaves height and normal untouched.
    if (!std::isfinite(found) || std::fabs(found) >= 1e30f) {
        return false;
    }
    height = found;
    // A zero-length hit normal is replaced by straight up.
    normal = hit.normal.LengthSquared() > 0.0f ? hit.normal : Vector3(0.0f, 1.0f, 0.0f);
    return true;
}

bool MissionVehicles::GroundIsStructure(const Vector3& point)
{
    World* world = level.world;
    if (world == nullptr) {
        return false;
    }
    PickResult hit;
    // The height is discarded; only the object hit matters. A vehicle's own placeholder does not
    // count as a structure.
    world->GetFloorHeightEx(point, &hit, nullptr);
    return hit.object != nullptr && ForObject(hit.object) == nullptr;
}

bool MissionVehicles::WaterHeight(const Vector3& point, float& height)
{
    World* world = level.world;
    if (world == nullptr) {
        return false;
    }
    // Water counts where its surface stands above the ground.
    height = world->GetWaterHeight(point);
    float ground = 0.0f;
    Vector3 normal;
    // The ground is probed from 1000 units above the water surface. Water at 5 over ground at 2
    // counts, but over ground at 7 it does not. height keeps the water level even when false is
    // returned.
    return GroundBelow(Vector3(point.x, height + 1000.0f, point.z), ground, normal) && height > ground;
}

bool MissionVehicles::Pick(const Vector3& origin, const Vector3& direction, float reach, float& distance)
{
    World* world = level.world;
    if (world == nullptr) {
        return false;
    }
    HitResult ray;
    ray.origin = origin;
    ray.direction = direction;
    PickResult hit;
    // A miss, or a hit at or beyond reach, answers false and leaves distance untouched.
    if (!world->Pick(ray, &hit, reach, nullptr) || !(hit.distance < reach)) {
        return false;
    }
    distance = hit.distance;
    return true;
}

SceneNode* MissionVehicles::SceneRoot() { return level.root.get(); }

void MissionVehicles::AddParticleEffect(qParticle* effect)
{
    level.particleEffects.Add(effect, level.root.get(), true);
}

void MissionVehicles::RemoveParticleEffect(qParticle* effect) { level.particleEffects.Remove(effect); }

Character* MissionVehicles::LocalPlayer() { return roster.controlledCharacter; }

void MissionVehicles::ShowMessage(const char* text, int milliseconds)
{
    if (Application* application = Application::Instance()) {
        application->ShowMessageText(milliseconds, text);
    }
}

MapObject* MissionVehicles::FindVehicleObject(int linkID)
{
    const auto& objects = level.vehicleObjects;
    // The link ID is the object's index in vehicleObjects, the inverse of VehiclePropID. For
    // example 2 gives the third object, and -1 or past the end gives null.
    return linkID >= 0 && linkID < int(objects.size()) ? objects[std::size_t(linkID)] : nullptr;
}

int MissionVehicles::VehiclePropID(MapObject* object)
{
    const auto& objects = level.vehicleObjects;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        if (objects[i] == object) {
            return int(i);
        }
    }
    // Gives -1 for an object that is not one of the level's vehicle objects.
    return -1;
}

Character* MissionVehicles::SquadMember(Character* leader, int index)
{
    const SquadRoster* squad = LedSquad(leader);
    // A leader who is not a player, or whom the computer steers, has no squad here, so every index
    // answers null.
    if (squad == nullptr || index < 0 || index >= squad->GetMemberCount()) {
        return nullptr;
    }
    return squad->GetMember(index);
}

bool MissionVehicles::TakePointerOffset(int& dx, int& dy)
{
    return RunningLevel::Controls().TakePointerOffset(&dx, &dy);
}

void MissionVehicles::LookSensitivity(float& horizontal, float& vertical, bool& invert)
{
    ReadOptionsLook(horizontal, vertical, invert);
}

void ReadOptionsLook(float& horizontal, float& vertical, bool& invert)
{
    // The options record's mouse settings, as the soldier's own mouse look reads them.
    constexpr int kInvertMouse = 24;
    constexpr int kSensitivityX = 27;
    constexpr int kSensitivityY = 28;
    const Options* options = Options::Instance();
    // Without an options record both settings default to 5 and invert is false. A setting s gives
    // a factor of s*0.1+0.5, so 5 gives 1.0 and 10 gives 1.5.
    const int x = options != nullptr ? options->GetOption(kSensitivityX) : 5;
    const int y = options != nullptr ? options->GetOption(kSensitivityY) : 5;
    horizontal = static_cast<float>(x) * 0.1f + 0.5f;
    vertical = static_cast<float>(y) * 0.1f + 0.5f;
    invert = options != nullptr && options->GetOption(kInvertMouse) != 0;
}

// exchange sets the roster's flag and returns its old value, so only the first call for a roster
// answers true.
bool MissionVehicles::TakeTankHint() { return !std::exchange(roster.tankHintShown, true); }

int MissionVehicles::ViewFlag() { return level.viewValue; }

void MissionVehicles::SetViewFlag(int flag) { level.viewValue = flag; }

const char* MissionVehicles::KeyAction(int key)
{
    const Options* options = Options::Instance();
    const int action = options != nullptr ? options->GetActionForKey(key) : -1;
    // A key bound to no action, or to an index outside the action table, gives null.
    return action >= 0 && action < ActionCount ? GetActionName(action) : nullptr;
}

bool MissionVehicles::IsActionDown(const char* action)
{
    const Options* options = Options::Instance();
    Application* application = Application::Instance();
    if (options == nullptr || application == nullptr || action == nullptr) {
        return false;
    }
    // The first action whose name matches decides. A key of 0 or less counts as unbound.
    for (int i = 0; i < ActionCount; ++i) {
        const char* name = GetActionName(i);
        if (name != nullptr && std::strcmp(name, action) == 0) {
            const int key = options->GetKeyForAction(i);
            return key > 0 && application->GetKeyState(key) != 0;
        }
    }
    return false;
}

void MissionVehicles::PlaceCamera(const Vector3& position, const Vector3& forward)
{
    // Only the horizontal part of forward is kept; a vertical or zero forward falls back to
    // looking along +z.
    Vector3 look(forward.x, 0.0f, forward.z);
    if (look.LengthSquared() <= 0.0f) {
        look = Vector3(0.0f, 0.0f, 1.0f);
    }
    look.Normalize();
    // right is look turned a quarter around the vertical; look (0,0,1) gives right (1,0,0). With
    // up as the middle row, the camera stays level.
    const Vector3 right(look.z, 0.0f, -look.x);
    const Vector3 rows[3] = {right, Vector3(0.0f, 1.0f, 0.0f), look};
    Matrix3 rotation;
    for (int r = 0; r < 3; ++r) {
        rotation(r, 0) = rows[r].x;
        rotation(r, 1) = rows[r].y;
        rotation(r, 2) = rows[r].z;
    }
    PlaceCameraTurned(position, rotation);
}

void MissionVehicles::PlaceCameraTurned(const Vector3& position, const Matrix3& rotation)
{
    Camera* camera = level.camera;
    if (camera == nullptr) {
        return;
    }
    // On foot the camera hangs from the character; a position in the world needs the root.
    if (level.root && camera->GetParent() != level.root.get()) {
        camera->SetParent(level.root.get());
    }
    camera->rotation = rotation;
    camera->position = position;
}

Vector3 MissionVehicles::CameraPosition()
{
    Camera* camera = level.camera;
    return camera != nullptr ? camera->position : Vector3();
}

void MissionVehicles::ReturnCamera(Character* character, const Vector3& position)
{
    Camera* camera = level.camera;
    if (camera == nullptr || character == nullptr) {
        return;
    }
    // Attaching the camera to the character reverses PlaceCameraTurned's move to the root.
    character->AttachToModel(camera);
    camera->position = position;
}

std::string MissionVehicles::PlayerName(Character* character)
{
    const auto* player = dynamic_cast<const Player*>(character);
    Application* application = Application::Instance();
    if (player == nullptr || application == nullptr) {
        return {};
    }
    // The slot of the player's squad; a soldier of no player's squad goes by his squad number.
    int slot = player->squadNumber;
    if (const auto* squad = dynamic_cast<const Squad*>(player->GetSquad()); squad != nullptr && squad->playerSlot >= 0) {
        slot = squad->playerSlot;
    }
    return application->GetPlayerName(slot);
}

std::string MissionVehicles::VehicleItemName(const std::string& vehicleName)
{
    // When no definition maker is set, or it finds nothing, the vehicle's own name is returned.
    const ItemDefinition* definition = vehicleDefinition ? vehicleDefinition(vehicleName.c_str()) : nullptr;
    if (!definition)
        return vehicleName;
    // The definition's name is a fixed-size array; strnlen stops at its size when no terminator is
    // found.
    return std::string(definition->name, strnlen(definition->name, sizeof definition->name));
}

float MissionVehicles::WorldHalfExtent()
{
    const float* r = level.playRectangle;
    // Gives the largest absolute value among the four play-rectangle values; {-300, -200, 250,
    // 400} gives 400.
    return std::max(std::max(std::fabs(r[0]), std::fabs(r[2])), std::max(std::fabs(r[1]), std::fabs(r[3])));
}

void CreateMapVehicles(MissionLevel& level, MissionRoster& roster, MissionSquads& squads, MissionAudio& audio,
                       const MissionVehicles::DefinitionMaker& vehicleDefinition,
                       const MissionVehicles::DriverMaker& makeDriver)
{
    // The services are made once per level. A later call reuses them, with their first definition
    // maker, and rebuilds the spawns.
    if (!level.vehicles) {
        level.vehicles = std::make_unique<MissionVehicles>(level, roster, squads, audio, vehicleDefinition);
    }
    const int made = level.vehicles->CreateFromMap(makeDriver);
    LogToEngine("%d of the map's %d vehicles created", made, int(level.vehicleObjects.size()));
}
