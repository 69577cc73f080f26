/*
 * Reads and runs the positional sound props. PropSound holds one loaded Sound3D and the handle of
 * its current play; each prop owns one and releases it on Detach. The proximity props only parse
 * and hand their sound to the brushing code. "soundloop" and "soundrand" play from Update, gated
 * by Audible: the camera must be within the maximum distance and the time of day on the prop's
 * side. Lines are read word by word through PropLine, word 0 being the keyword, and any unusable
 * number drops the prop with a log.
 */
#include "mission/props/SoundProps.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "app/framework/Application.h"
#include "engine/core/LocalRandom.h"
#include "engine/camera/Camera.h"
#include "engine/core/EngineLog.h"
#include "engine/core/q3DError.h"
#include "engine/mesh/qMesh.h"
#include "media/Sound3D.h"
#include "world/map/MapDescription.h"
#include "world/map/MapObject.h"
#include "world/props/PropArena.h"
#include "world/props/PropLine.h"
#include "world/World.h"

namespace {

// Distances and radii beyond this are no map's; a line giving one is refused.
constexpr float kMaxDistance = 100000.0f;
constexpr int kMaxDelay = 3600;     // seconds
constexpr int kMaxRate = 192000;    // samples a second

const char* ObjectName(const MapObject* object)
{
    const LibraryObject* library = object ? object->GetLibraryEntry() : nullptr;
    return library && library->entry ? library->entry->objectName : "";
}

float CameraFar()
{
    World* world = World::Current();
    // Supplies the default maximum distance of proximity sounds; the result is 200 when no world
    // or camera exists.
    return world && world->camera ? world->camera->GetFar() : 200.0f;
}

bool CameraPosition(Vector3& at)
{
    World* world = World::Current();
    if (!world || !world->camera)
        return false;
    // The camera's position is the translation of its world matrix.
    at = world->camera->world.GetTranslation();
    return true;
}

// The time of day is on the side (-1 any) and the camera within the reach of the point.
bool Audible(const Vector3& at, int side, float reach)
{
    // With no world or camera nothing is audible, so both looping props stop.
    World* world = World::Current();
    Vector3 camera;
    if (!world || !CameraPosition(camera))
        return false;
    // The world's time of day is folded by TimeOfDaySide before the comparison, so side 0 matches
    // sets 0, 2 and 3.
    const bool sideMatches = side == -1 || side == TimeOfDaySide(world->timeOfDay);
    // Squared distances avoid a square root; a reach of 0 is audible only at the exact point.
    return sideMatches && camera.DistanceSquared(at) <= reach * reach;
}

bool SoundSystemPresent()
{
    Application* application = Application::Instance();
    return application && application->GetSoundSystem();
}

// A distance of the line: a number word from 0 to kMaxDistance. An absent word keeps the value
// unless it is required; false when the word is there but unusable, or required and absent.
bool Distance(PropLine& words, int index, float& value, bool required)
{
    // A missing word is detected when Word gives null.
    if (!words.Word(index))
        return !required;
    float read = 0.0f;
    if (!words.IsNumber(index) || !words.Number(index, read) || read < 0.0f || read > kMaxDistance)
        return false;
    value = read;
    return true;
}

bool Whole(PropLine& words, int index, long low, long high, int& value, bool required)
{
    if (!words.Word(index))
        return !required;
    // The word is read as a float and truncated toward zero, so "2.9" gives 2 and "-0.5" gives 0;
    // the range check uses the float before truncation.
    float read = 0.0f;
    if (!words.IsNumber(index) || !words.Number(index, read) || read < float(low) || read > float(high))
        return false;
    value = int(read);
    return true;
}

std::uint32_t Refuse(const char* keyword, const MapObject* object, const char* what)
{
    // Logs with the given keyword and object name; the returned flag drops the prop.
    LogToEngine("%s prop on object %s: %s; the prop is dropped", keyword, ObjectName(object), what);
    return PropOneShot;
}

// The model's radius; the object's scale applies where the radius is used.
float ModelRadius(const MapObject* object)
{
    const LibraryObject* library = object ? object->GetLibraryEntry() : nullptr;
    // The radius is 0 when there is no library entry or mesh.
    return library && library->mesh ? library->mesh->GetRadius() : 0.0f;
}

// The part "soundprox" and "swaysoundprox" share: file, radius and distances.
std::uint32_t ParseProximitySound(const char* keyword, MapObject* object, const char* line, PropSound& sound,
                                  float& radius)
{
    // Callers treat any nonzero result as a refusal to pass on, so success returns 0 and a missing
    // sound system also refuses.
    if (!SoundSystemPresent())
        return PropOneShot;
    PropLine words(line);
    if (!words.Word(1))
        return Refuse(keyword, object, "no sound file");
    // Defaults are set first: the model radius and the camera's far distance. Optional words 2 to
    // 4 then override them.
    radius = ModelRadius(object);
    sound.maximumDistance = CameraFar();
    if (!Distance(words, 2, radius, false) || !Distance(words, 3, sound.minimumDistance, false) ||
        !Distance(words, 4, sound.maximumDistance, false))
        return Refuse(keyword, object, "a radius or distance that is not a number from 0 to 100000");
    // Loading comes after all the checks, so a refused line loads nothing; a file that fails to
    // load throws.
    sound.Load(words.Word(1));
    sound.sound->loopCount = 0;
    return 0;
}

} // namespace

int RandomInRange(int minimum, int maximum)
{
    // An empty or reversed range returns the maximum: (5, 5) gives 5 and (7, 3) gives 3.
    if (maximum <= minimum)
        return maximum;
    // Takes the random value modulo the span: (3, 6) gives 3, 4 or 5, never 6.
    return minimum + int(LocalRandom() % std::uint32_t(maximum - minimum));
}

int TimeOfDaySide(int timeOfDay)
{
    // Sets 2 and 3 fold to day and set 4 to night; every other value, 0 and 1 included, passes
    // through unchanged.
    if (timeOfDay == 2 || timeOfDay == 3)
        return 0;
    if (timeOfDay == 4)
        return 1;
    return timeOfDay;
}

// --- PropSound ---

PropSound::PropSound() = default;
PropSound::~PropSound() = default;

void PropSound::Load(const char* file)
{
    Application* application = Application::Instance();
    auto made = std::make_unique<Sound3D>();
    // A missing application passes a null sound system to Create. A failed load throws and leaves
    // the previous sound in place.
    if (made->Create(application ? application->GetSoundSystem() : nullptr, file) < 0)
        throw q3DError("Can't load %s: %s", file, made->GetErrorText());
    sound = std::move(made);
}

void PropSound::PlayAt(const Vector3& at)
{
    if (!sound)
        return;
    // Distances are applied again on each play, so changes to the stored values take effect at the
    // next play; the handle from Play replaces any earlier one.
    sound->SetDistances(maximumDistance, minimumDistance, Sound::NoPlay);
    sound->SetPosition(at.x, at.y, at.z, Sound::NoPlay);
    handle = sound->Play();
}

void PropSound::Follow(const Vector3& at)
{
    // Only a live handle is moved, so the call does nothing after Stop or before any play.
    if (sound && handle != -1)
        sound->SetPosition(at.x, at.y, at.z, handle);
}

bool PropSound::Playing() { return sound && handle != -1 && sound->IsPlaying(handle); }

void PropSound::Stop()
{
    if (sound && handle != -1)
        sound->Stop(handle);
    // The handle is cleared even when there is no sound, which marks the prop as idle.
    handle = -1;
}

void PropSound::Release()
{
    // The play is stopped through the sound before the sound is freed.
    Stop();
    sound.reset();
}

// --- soundprox ---

std::uint32_t SoundProxProp::Parse(MapObject* object, const char* line)
{
    // The shared part logs and returns the refusal; on success it returns 0 and the prop's marker
    // flags are returned.
    if (const std::uint32_t refused = ParseProximitySound("SoundProx", object, line, sound, radius))
        return refused;
    return GetFlags();
}

void SoundProxProp::Detach(MapObject*) { sound.Release(); }

// The parsed radius is multiplied by the object's scale, since ModelRadius leaves it unscaled.
float SoundProxProp::BrushReach(const MapObject& object) const { return radius * object.GetScale(); }

// --- swaysoundprox ---

std::uint32_t SwaySoundProxProp::Parse(MapObject* object, const char* line)
{
    // The proximity radius is read into a local and passed on in the sway line rather than stored
    // here.
    float reach = 0.0f;
    if (const std::uint32_t refused = ParseProximitySound("SwaySoundProx", object, line, sound, reach))
        return refused;
    // The sway angles and the saved rotation are those of a "swayprox" line of this radius.
    char swayLine[64];
    // %.9g keeps every digit a float holds, so the sway radius equals the one read.
    std::snprintf(swayLine, sizeof swayLine, "swayprox %.9g", double(reach));
    // The result of the base parse is ignored; the inherited GetFlags supplies the returned flags.
    SwayProxProp::Parse(object, swayLine);
    return GetFlags();
}

void SwaySoundProxProp::Detach(MapObject* object)
{
    sound.Release();
    // The sound is released first, then the base detaches.
    SwayProxProp::Detach(object);
}

float SwaySoundProxProp::BrushReach(const MapObject& object) const { return radius * object.GetScale(); }

Sound3D* SwaySoundProxProp::Brush()
{
    // Each brush calls the base's Trigger before handing out the sound.
    Trigger();
    return sound.sound.get();
}

// --- soundloop ---

std::uint32_t SoundLoopProp::Parse(MapObject* object, const char* line)
{
    if (!SoundSystemPresent())
        return PropOneShot;
    PropLine words(line);
    if (!words.Word(1))
        return Refuse("SoundLoop", object, "no sound file");
    // Both distances are required here, unlike soundprox; the side is optional and stays -1 (any)
    // when absent.
    if (!Distance(words, 2, sound.minimumDistance, true) || !Distance(words, 3, sound.maximumDistance, true))
        return Refuse("SoundLoop", object, "minimum and maximum distance must be numbers from 0 to 100000");
    if (!Whole(words, 4, -1, 1000, side, false))
        return Refuse("SoundLoop", object, "a side that is not a whole number from -1 to 1000");
    sound.Load(words.Word(1));
    return GetFlags();
}

void SoundLoopProp::Update(MapObject* object, float)
{
    if (!object)
        return;
    const Vector3 at = object->GetPosition();
    // Leaving range or the time-of-day side stops the play; it starts again once the sound is
    // audible.
    if (!Audible(at, side, sound.maximumDistance)) {
        sound.Stop();
        return;
    }
    // A play that has ended is started again, which keeps the sound going.
    if (sound.handle != -1 && sound.Playing()) {
        sound.Follow(at);
        return;
    }
    // loopCount is set before every start, not only once at parse.
    sound.sound->loopCount = 0;
    sound.PlayAt(at);
}

void SoundLoopProp::Detach(MapObject*) { sound.Release(); }

// --- soundrand ---

std::uint32_t SoundRandProp::Parse(MapObject* object, const char* line)
{
    if (!SoundSystemPresent())
        return PropOneShot;
    PropLine words(line);
    if (!words.Word(1))
        return Refuse("SoundRand", object, "no sound file");
    if (!Distance(words, 2, sound.minimumDistance, true) || !Distance(words, 3, sound.maximumDistance, true))
        return Refuse("SoundRand", object, "minimum and maximum distance must be numbers from 0 to 100000");
    // The delays are required whole seconds. a and b are read and range-checked, but nothing below
    // uses them.
    if (!Whole(words, 4, 0, kMaxDelay, minimumDelay, true) || !Whole(words, 5, 0, kMaxDelay, maximumDelay, true))
        return Refuse("SoundRand", object, "minimum and maximum delay must be whole seconds from 0 to 3600");
    // Both rates default to 22050, which gives a fixed rate.
    if (!Whole(words, 6, -1000000, 1000000, a, false) || !Whole(words, 7, -1000000, 1000000, b, false) ||
        !Whole(words, 8, 1, kMaxRate, minimumRate, false) || !Whole(words, 9, 1, kMaxRate, maximumRate, false) ||
        !Whole(words, 10, -1, 1000, side, false))
        return Refuse("SoundRand", object, "a playback rate from 1 to 192000 or a side from -1 to 1000 is wrong");
    sound.Load(words.Word(1));
    // The first wait is drawn at parse time.
    DrawCountdown();
    return GetFlags();
}

// Delays 2 and 5 give a wait of 2, 3 or 4 seconds; equal or reversed delays give the maximum.
void SoundRandProp::DrawCountdown() { countdown = float(RandomInRange(minimumDelay, maximumDelay)); }

void SoundRandProp::Update(MapObject* object, float dt)
{
    if (!object)
        return;
    const Vector3 at = object->GetPosition();
    // Out of range, the wait is redrawn every frame, so timing starts afresh once the camera
    // returns.
    if (!Audible(at, side, sound.maximumDistance)) {
        sound.Stop();
        DrawCountdown();
        return;
    }
    countdown -= dt;
    // A finished play has its handle cleared, so the next test sees the sound as free.
    if (sound.handle != -1 && !sound.Playing())
        sound.Stop();
    // A new play waits for both the countdown and the previous play. If the countdown runs out
    // during a long play, the next one starts as soon as that play ends.
    if (countdown > 0.0f || sound.handle != -1) {
        sound.Follow(at);
        return;
    }
    // The rate is drawn from [minimum, maximum); when the minimum is not below the maximum, the
    // maximum is used.
    sound.sound->playbackRate = minimumRate < maximumRate ? RandomInRange(minimumRate, maximumRate) : maximumRate;
    sound.PlayAt(at);
    DrawCountdown();
}

void SoundRandProp::Detach(MapObject*) { sound.Release(); }

Prop* SoundProxPropFactory() { return MakeArenaProp<SoundProxProp>(&SoundProxPropFactory); }
Prop* SwaySoundProxPropFactory() { return MakeArenaProp<SwaySoundProxProp>(&SwaySoundProxPropFactory); }
Prop* SoundLoopPropFactory() { return MakeArenaProp<SoundLoopProp>(&SoundLoopPropFactory); }
Prop* SoundRandPropFactory() { return MakeArenaProp<SoundRandProp>(&SoundRandPropFactory); }
