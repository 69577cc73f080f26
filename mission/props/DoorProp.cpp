/*
 * Loads a door from its property line and swings its carrier object about the vertical axis. Parse
 * reads the settings, loads up to two sounds, records the carrier's rotation as the closed pose
 * and turns to the starting angle; Turn sets the carrier to that pose times a rotation of angle
 * about Y. Toggle flips open and marks the door moving; each Update then moves the angle toward
 * its end and clears moving there. A door sits on DoorPropList while listed, which Parse sets and
 * Detach clears.
 */
#include "mission/props/DoorProp.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/framework/Application.h"
#include "characters/body/Character.h"
#include "characters/objects/CarriedItem.h"
#include "characters/objects/SoundingItem.h"
#include "engine/core/q3DError.h"
#include "media/Sound3D.h"
#include "mission/props/CharacterProps.h"
#include "world/map/MapObject.h"
#include "world/props/PropArena.h"

namespace {

constexpr float kQuarterTurn = 1.5707964f;
constexpr const char* kSeparators = " \t\r\n";

// The sound of one door side, or null for a line without its file.
std::unique_ptr<Sound3D> LoadDoorSound(const char* file, const char* side)
{
    if (!file)
        return nullptr;
    Application* application = Application::Instance();
    auto sound = std::make_unique<Sound3D>();
    if (sound->Create(application ? application->GetSoundSystem() : nullptr, file) < 0)
        throw q3DError("Can't load door %s sound %s: %s", side, file, sound->GetErrorText());
    sound->maximumDistance = 300.0f;
    sound->minimumDistance = 20.0f;
    sound->loopCount = 1;
    return sound;
}

} // namespace

PtrListOf<DoorProp>& DoorPropList()
{
    static PtrListOf<DoorProp> list;
    return list;
}

DoorProp::DoorProp() = default;

DoorProp::~DoorProp()
{
    if (listed)
        DoorPropList().Remove(this);
}

std::uint32_t DoorProp::Parse(MapObject* carrier, const char* line)
{
    object = carrier;
    char copy[256];
    std::snprintf(copy, sizeof copy, "%s", line ? line : "");
    char* rest = nullptr;
    strtok_r(copy, kSeparators, &rest); // the keyword
    const char* words[6] = {};
    // At most six words after the keyword are read; the rest of the line is ignored.
    for (const char*& word : words)
        word = strtok_r(nullptr, kSeparators, &rest);
    if (words[0])
        open = ReadPropWhole(words[0]) != 0;
    if (words[1]) {
        // "door 0 -1" gives speed -1 and swings the other way; "door 0 5000" keeps speed 1.
        const float read = std::strtof(words[1], nullptr);
        // A speed that is not finite, or beyond any sensible turn, keeps the default.
        if (std::isfinite(read) && std::fabs(read) <= 1000.0f)
            speed = read;
    }
    if (words[2])
        locked = ReadPropWhole(words[2]) != 0;
    if (words[3])
        number = ReadPropWhole(words[3]);
    openSound = LoadDoorSound(words[4], "open");
    closeSound = LoadDoorSound(words[5], "close");
    if (carrier) {
        baseRotation = carrier->GetRotation();
        if (openSound || closeSound) {
            const Vector3 at = carrier->GetPosition();
            for (Sound3D* sound : {openSound.get(), closeSound.get()})
                if (sound)
                    sound->position = at;
        }
    }
    // An open door starts at speed × pi/2, 1.5707964 for speed 1.
    angle = open ? speed * kQuarterTurn : 0.0f;
    Turn();
    // listed keeps a second Parse of the same door from adding it to the list twice.
    if (!listed) {
        DoorPropList().AddHead(this);
        listed = true;
    }
    return GetFlags();
}

void DoorProp::Turn()
{
    if (!object)
        return;
    Matrix3 turn;
    turn.FromAxisAngle(angle, Vector3(0.0f, 1.0f, 0.0f));
    object->SetRotation(baseRotation * turn);
}

void DoorProp::PlayAt(Sound3D* sound)
{
    if (!sound || !object)
        return;
    const Vector3 at = object->GetPosition();
    // The sound is moved to where the door stands now with NoPlay, then started.
    sound->SetPosition(at.x, at.y, at.z, Sound::NoPlay);
    sound->Play();
}

bool DoorProp::Toggle()
{
    if (locked || moving)
        return false;
    open = !open;
    moving = 1;
    PlaySwingSound();
    return true;
}

void DoorProp::UseItemOn(CarriedItem* item, DoorProp* door, Character* character)
{
    if (!door || !character)
        return;
    if (!item) {
        door->Toggle();
        return;
    }
    // The character gets back the item he held before, and the door is unlocked before the swing.
    character->SelectItemByID(item->previousItemID);
    item->inUse = false;
    door->locked = 0;
    door->Toggle();
    if (auto* sounding = dynamic_cast<SoundingItem*>(item))
        sounding->PlayUseSound(character->position);
}

// Each call moves the angle by dt × speed × 2. Opening from 0 at speed 1, dt 0.5 gives 1.0; the
// next dt 0.5 gives 2.0, which is clamped to 1.5707964 and clears moving. The exact comparisons
// hold because clamping writes the exact constant.
void DoorProp::Update(MapObject*, float dt)
{
    const float before = angle;
    if (open) {
        if (std::fabs(angle) != kQuarterTurn) {
            angle += dt * speed * 2.0f;
            if (speed > 0.0f && angle > kQuarterTurn) {
                angle = kQuarterTurn;
                moving = 0;
            } else if (speed < 0.0f && angle < -kQuarterTurn) {
                angle = -kQuarterTurn;
                moving = 0;
            }
        }
    } else if (angle != 0.0f) {
        angle -= dt * speed * 2.0f;
        if ((speed > 0.0f && angle < 0.0f) || (speed < 0.0f && angle > 0.0f)) {
            angle = 0.0f;
            moving = 0;
        }
    }
    // A door already at its end (or one of speed 0) has nothing left to turn.
    if ((open && std::fabs(angle) == kQuarterTurn) || (!open && angle == 0.0f) || speed == 0.0f)
        moving = 0;
    // An idle door keeps its rotation untouched.
    if (angle != before)
        Turn();
}

void DoorProp::SetState(bool isOpen, bool isMoving, bool isLocked, float newAngle)
{
    open = isOpen;
    moving = isMoving;
    locked = isLocked;
    // A non-finite angle from a save or message becomes 0, the closed pose.
    angle = std::isfinite(newAngle) ? newAngle : 0.0f;
    Turn();
}

void DoorProp::Detach(MapObject*)
{
    openSound.reset();
    closeSound.reset();
    // listed is cleared so the destructor does not remove the door a second time.
    if (listed)
        DoorPropList().Remove(this);
    listed = false;
}

Prop* DoorPropFactory()
{
    return MakeArenaProp<DoorProp>(&DoorPropFactory);
}
