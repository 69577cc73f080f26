/*
 * Numbered triggers that the objectives wait for, plus the sound and text props that go with them.
 * Each TriggerProp puts itself on a shared list when parsed and leaves it on Detach or
 * destruction; FindTrigger looks triggers up by ID. SetTriggered is where a trigger's state
 * changes: it tells the network, mirrors the state into the linked table record, hides type 2
 * objects, and on firing plays the object's triggersound and shows its triggertext. Type 0
 * triggers are polled each frame near the camera unless a character carries them, and the shared
 * Lock stops every trigger from firing.
 */
#include "mission/props/TriggerProps.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "app/framework/Application.h"
#include "characters/body/Character.h"
#include "characters/level/LevelScene.h"
#include "characters/level/NetworkSession.h"
#include "characters/level/RunningLevel.h"
#include "engine/camera/Camera.h"
#include "engine/core/EngineLog.h"
#include "engine/core/q3DError.h"
#include "media/Sound3D.h"
#include "mission/props/CharacterProps.h"
#include "world/map/MapObject.h"
#include "world/props/PropArena.h"
#include "world/World.h"

namespace {

constexpr const char* kSeparators = " \t\r\n";

// The next blank-separated word from *cursor (null when none), advancing the cursor past it.
const char* NextWord(const char*& cursor, char* word, std::size_t size)
{
    cursor += std::strspn(cursor, kSeparators);
    const std::size_t length = std::strcspn(cursor, kSeparators);
    if (length == 0)
        return nullptr;
    // A word longer than the buffer is cut to size - 1 characters; the cursor still moves past the
    // whole word.
    std::snprintf(word, size, "%.*s", int(length), cursor);
    cursor += length;
    return word;
}

// A whole number word; false when the word does not start with one.
bool WholeWord(const char* word, std::int32_t& value)
{
    char* end = nullptr;
    const std::int32_t read = ReadPropWhole(word, &end);
    // end stays at the word when no digits were read, so a non-number gives false and leaves the
    // value unchanged.
    if (end == word)
        return false;
    value = read;
    return true;
}

} // namespace

PtrListOf<TriggerProp>& TriggerPropList()
{
    // Built on first use and shared by all triggers; AddHead puts new triggers first, so with
    // duplicate IDs FindTrigger returns the newest.
    static PtrListOf<TriggerProp> list;
    return list;
}

TriggerProp* FindTrigger(std::int32_t triggerID)
{
    for (TriggerProp* trigger : TriggerPropList())
        if (trigger->triggerID == triggerID)
            return trigger;
    return nullptr;
}

bool& TriggerProp::Lock()
{
    // One flag for every trigger; Fire and both CheckProximity overloads refuse while it is set.
    static bool lock = false;
    return lock;
}

TriggerProp::~TriggerProp()
{
    // A trigger destroyed while still listed takes itself off, so the list never holds a freed
    // trigger.
    if (listed)
        TriggerPropList().Remove(this);
}

std::uint32_t TriggerProp::Parse(MapObject* carrier, const char* line)
{
    // The object is kept even when the line is refused below.
    object = carrier;
    const char* cursor = line ? line : "";
    char word[kTextSize];
    NextWord(cursor, word, sizeof word); // the keyword
    // The ID is the second word; without a whole number the prop is dropped as one-shot.
    if (!NextWord(cursor, word, sizeof word) || !WholeWord(word, triggerID)) {
        LogToEngine("Trigger prop requires ID");
        return PropOneShot;
    }
    std::int32_t type = 0;
    if (!NextWord(cursor, word, sizeof word) || !WholeWord(word, type)) {
        LogToEngine("Trigger prop requires type");
        return PropOneShot;
    }
    triggerType = type;
    switch (triggerType) {
    case 0:
        if (NextWord(cursor, word, sizeof word)) {
            // A word that is not a number reads as 0 and fails the test below, so the radius stays
            // at 20.
            const float read = std::strtof(word, nullptr);
            // A radius that is not a finite positive number keeps the default.
            if (read > 0.0f && read < 1.0e6f)
                radius = read;
        }
        break;
    case 2:
        if (NextWord(cursor, word, sizeof word)) {
            // A name that does not fit could match another item once cut, so it is refused.
            if (std::snprintf(itemName, sizeof itemName, "%s", word) >= int(sizeof itemName)) {
                LogToEngine("Trigger prop item name is too long: %s", word);
                itemName[0] = 0;
            }
            // The item number is optional and stays -1 when absent or not a whole number.
            if (NextWord(cursor, word, sizeof word))
                WholeWord(word, itemNumber);
        }
        break;
    case 3: {
        // The next word, then the rest of the line up to its end, joined by one blank.
        if (NextWord(cursor, word, sizeof word)) {
            // Example: "trigger 7 3 open the  gate" gives word "open", rest "the  gate", text
            // "open the  gate"; only the blanks after the first word shrink to one, and the rest
            // keeps its spacing.
            cursor += std::strspn(cursor, " \t");
            const std::size_t rest = std::strcspn(cursor, "\r\n");
            const int written = rest > 0 ? std::snprintf(text, sizeof text, "%s %.*s", word, int(rest), cursor)
                                         : std::snprintf(text, sizeof text, "%s", word);
            if (written >= int(sizeof text))
                LogToEngine("Trigger prop text is cut to %d characters", int(sizeof text) - 1);
        }
        break;
    }
    default:
        break;
    }
    // A second Parse of the same prop does not add it to the list twice.
    if (!listed) {
        TriggerPropList().AddHead(this);
        listed = true;
    }
    return GetFlags();
}

void TriggerProp::Detach(MapObject*)
{
    if (listed)
        TriggerPropList().Remove(this);
    listed = false;
}

bool TriggerProp::SetTriggered(bool state, bool tellNetwork)
{
    // Setting the state it already has sends nothing and changes nothing.
    if ((triggered != 0) == state)
        return false;
    // The network message goes out before the local state changes, and only when the caller asks
    // for it.
    if (tellNetwork)
        RunningLevel::Network().Send(
            protocol::TriggerStateRecord{.state = std::uint8_t(state ? 1 : 0), .trigger = std::uint32_t(triggerID)},
            protocol::Direction::Server());
    triggered = state ? 1 : 0;
    if (record)
        record->fired = triggered;
    // The hidden flag follows the state, so clearing a type 2 trigger shows its object again.
    if (triggerType == 2 && object)
        object->hidden = state;
    // Only firing, not clearing, plays the sound and shows the text.
    if (!state || !object)
        return true;
    if (auto* sound = static_cast<TriggerSoundProp*>(object->FindProp(TriggerSoundPropFactory)); sound && sound->sound) {
        // The sound is placed where the object stands now, not where it was parsed.
        const Vector3 at = object->GetPosition();
        sound->sound->SetPosition(at.x, at.y, at.z, Sound::NoPlay);
        sound->sound->Play();
    }
    if (auto* shown = static_cast<TriggerTextProp*>(object->FindProp(TriggerTextPropFactory)); shown && shown->text[0])
        if (Application* application = Application::Instance())
            application->ShowCenterMessage(1.0f, 1.0f, 1.0f, shown->text, 5000);
    return true;
}

bool TriggerProp::Fire(int type)
{
    // A trigger fires only for its own type; Fire(1) on a type 4 trigger does nothing.
    if (type != triggerType || triggered || Lock())
        return false;
    return SetTriggered(true, true);
}

void TriggerProp::CheckProximity()
{
    if (triggerType != 0 || triggered || Lock() || !object)
        return;
    const Character* player = RunningLevel::Scene().CurrentPlayer();
    if (!player || player->health <= 0)
        return;
    World* world = World::Current();
    if (!world || !world->camera)
        return;
    // The distance is measured from the camera, not from the player, who only has to be alive.
    const Vector3 camera = world->camera->world.GetTranslation();
    if (camera.DistanceSquared(object->GetPosition()) < radius * radius)
        SetTriggered(true, true);
}

void TriggerProp::CheckProximity(const Vector3& carrier, const Vector3& player)
{
    if (triggerType != 0 || triggered || Lock())
        return;
    const Character* soldier = RunningLevel::Scene().CurrentPlayer();
    if (!soldier || soldier->health <= 0)
        return;
    // Both positions come from the caller; nothing here reads the trigger's object.
    if (carrier.DistanceSquared(player) < radius * radius)
        SetTriggered(true, true);
}

void TriggerProp::UpdateNearCamera(MapObject*, float)
{
    // A carried trigger is measured only through the two-position overload.
    if (!carried)
        CheckProximity();
}

Prop* TriggerPropFactory()
{
    return MakeArenaProp<TriggerProp>(&TriggerPropFactory);
}

// --- triggersound, triggertext ---

TriggerSoundProp::TriggerSoundProp() = default;
TriggerSoundProp::~TriggerSoundProp() = default;

std::uint32_t TriggerSoundProp::Parse(MapObject*, const char* line)
{
    const char* cursor = line ? line : "";
    char file[256], word[64];
    NextWord(cursor, file, sizeof file); // the keyword
    if (!NextWord(cursor, file, sizeof file)) {
        LogToEngine("TriggerSound prop requires sound filename");
        return PropOneShot;
    }
    World* world = World::Current();
    float minimum = 20.0f;
    // The far limit defaults to the camera's far distance, or 200 without a camera; the minimum
    // defaults to 20.
    float maximum = world && world->camera ? world->camera->GetFar() : 200.0f;
    if (NextWord(cursor, word, sizeof word)) {
        const float read = std::strtof(word, nullptr);
        if (read >= 0.0f && read < 1.0e6f)
            minimum = read;
        // A maximum is read only after a minimum; a negative or too-large number keeps its
        // default.
        if (NextWord(cursor, word, sizeof word)) {
            const float far = std::strtof(word, nullptr);
            if (far >= 0.0f && far < 1.0e6f)
                maximum = far;
        }
    }
    Application* application = Application::Instance();
    sound = std::make_unique<Sound3D>();
    if (sound->Create(application ? application->GetSoundSystem() : nullptr, file) < 0) {
        const std::string error = sound->GetErrorText();
        // The sound is released before the throw, so a failed load keeps no half-made sound.
        sound.reset();
        throw q3DError("Can't load %s: %s", file, error.c_str());
    }
    sound->loopCount = 1;
    sound->maximumDistance = maximum;
    sound->minimumDistance = minimum;
    sound->playbackRate = 11025;
    return PropMarker;
}

void TriggerSoundProp::Detach(MapObject*) { sound.reset(); }

std::uint32_t TriggerTextProp::Parse(MapObject*, const char* line)
{
    const char* cursor = line ? line : "";
    // The keyword is skipped by hand rather than with NextWord, so the text keeps its inner
    // spacing to the end of the line.
    cursor += std::strspn(cursor, kSeparators);
    cursor += std::strcspn(cursor, kSeparators); // the keyword
    cursor += std::strspn(cursor, " \t");
    const std::size_t length = std::strcspn(cursor, "\r\n");
    if (length == 0) {
        LogToEngine("TriggerText prop requires some text");
        return PropOneShot;
    }
    // Text longer than 255 characters is cut.
    std::snprintf(text, sizeof text, "%.*s", int(length), cursor);
    return PropMarker;
}

Prop* TriggerSoundPropFactory()
{
    return MakeArenaProp<TriggerSoundProp>(&TriggerSoundPropFactory);
}

Prop* TriggerTextPropFactory()
{
    return MakeArenaProp<TriggerTextProp>(&TriggerTextPropFactory);
}
