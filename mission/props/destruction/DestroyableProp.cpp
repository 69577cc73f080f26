/*
 * Gives a map object health, takes direct hits at once and blast damage spread over frames, and
 * destroys the object when health reaches zero. Destruction tells the host, plays a sound, sets
 * off the object's own blast, fires its trigger, puts a wreck in its place and sinks the object
 * out of sight. Every destroyable and wreck sits in one shared list with a running number; a wreck
 * takes over the number of what it replaced, so a lookup by number finds the newest holder.
 * DamageDestroyablesInBlast sends area damage into each prop's pending splash, and
 * UpdateNearCamera takes it off in steps.
 */
#include "mission/props/destruction/DestroyableProp.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "app/framework/Application.h"
#include "characters/body/Character.h"
#include "characters/level/NetworkSession.h"
#include "characters/objects/GameObject.h"
#include "characters/level/RunningLevel.h"
#include "engine/core/EngineLog.h"
#include "engine/core/q3DError.h"
#include "engine/mesh/qMesh.h"
#include "items/ItemServices.h"
#include "items/events/AirStrikeOrder.h"
#include "items/projectiles/Flight.h"
#include "media/Sound3D.h"
#include "mission/props/MissionProps.h"
#include "world/World.h"
#include "world/environment/DecalManager.h"
#include "world/map/MapDescription.h"
#include "world/map/MapObject.h"
#include "world/props/PropArena.h"

namespace {

// The level's destroyables and wrecks, and the running count that numbers them; the count starts
// again when the last one leaves with its level.
struct DestroyableList {
    // Destroyables and wrecks in the order they were parsed, so the last entries are the newest.
    std::vector<DestroyableProp*> props;
    // Given out by DestroyableProp::Parse; DestroyedProp takes no number and only gets one from
    // MakeWreck.
    int nextNumber = 0;
};

DestroyableList& Destroyables()
{
    static DestroyableList list;
    return list;
}

// Adds without a duplicate check; callers set listed so that Detach removes the prop once.
void Enlist(DestroyableProp* prop)
{
    DestroyableList& list = Destroyables();
    list.props.push_back(prop);
}

const char* EntryName(const MapObject* object)
{
    const LibraryObject* library = object ? object->GetLibraryEntry() : nullptr;
    return library && library->entry ? library->entry->objectName : "(no entry)";
}

// Case-insensitive match on the entry name; -1 when none matches, which leaves the destroyable
// with no wreck.
int FindLibraryIndex(const char* name)
{
    World* world = World::Current();
    for (int i = 0; world && name && i < world->GetLibraryObjectCount(); ++i) {
        const LibraryObject* candidate = world->GetLibraryObject(i);
        if (candidate && candidate->entry && strcasecmp(candidate->entry->objectName, name) == 0)
            return i;
    }
    return -1;
}

// atof reads a non-number as 0, and an infinite or NaN result gives the fallback.
float FiniteOr(const char* text, float fallback)
{
    const float value = text ? float(std::atof(text)) : fallback;
    return std::isfinite(value) ? value : fallback;
}

} // namespace

DestroyableProp::DestroyableProp() = default;
DestroyableProp::~DestroyableProp() = default;

std::uint32_t DestroyableProp::Parse(MapObject* carrier, const char* line)
{
    object = carrier;
    // A second destroyable on the same object is refused with q3DError.
    if (FindDestroyable(carrier))
        throw q3DError("%s has more than one DESTROYABLE prop", EntryName(carrier));
    char copy[256];
    // The line is copied because strtok_r writes into what it splits; anything past 255 characters
    // is lost.
    std::snprintf(copy, sizeof copy, "%s", line ? line : "");
    char* rest = nullptr;
    strtok_r(copy, " \n\r\t", &rest); // the keyword
    const char* token = strtok_r(nullptr, " \n\r\t", &rest);
    // Health is kept between 0 and 1000000; without the word it keeps its default.
    if (token)
        health = int(std::clamp(std::strtol(token, nullptr, 10), 0L, 1000000L));
    fullHealth = health;
    // The word "null" means no sound.
    if ((token = strtok_r(nullptr, " \n\r\t", &rest)) && strcasecmp(token, "null") != 0) {
        if (IsSafeOrderPath(token))
            soundFile = token;
        else
            LogToEngine("Destroyable %s names sound %s outside the data folders; it plays none", EntryName(carrier), token);
    }
    if ((token = strtok_r(nullptr, " \n\r\t", &rest)))
        radius = std::max(FiniteOr(token, 0.0f), 0.0f);
    if ((token = strtok_r(nullptr, " \n\r\t", &rest)))
        damage = int(std::clamp(std::strtol(token, nullptr, 10), 0L, 1000000L));
    // A name that matches no library entry gives -1, and then no wreck is made.
    if ((token = strtok_r(nullptr, " \n\r\t", &rest)))
        replacement = FindLibraryIndex(token);
    float offset[3] = {};
    for (float& value : offset)
        if ((token = strtok_r(nullptr, " \n\r\t", &rest)))
            value = FiniteOr(token, 0.0f);
    blastOffset = Vector3(offset[0], offset[1], offset[2]);
    // Effects beyond kMaxEffects are not read.
    while ((token = strtok_r(nullptr, " \n\r\t", &rest)) && int(effects.size()) < kMaxEffects) {
        if (IsSafeOrderPath(token))
            effects.push_back(token);
        else
            LogToEngine("Destroyable %s names effect %s outside the data folders; it is left out", EntryName(carrier), token);
    }
    splashOnly = carrier && carrier->HasPropText("SPLASHONLY") != nullptr;
    number = Destroyables().nextNumber++;
    Enlist(this);
    listed = true;
    return GetFlags();
}

Vector3 DestroyableProp::BlastPoint() const
{
    return (object ? object->GetPosition() : Vector3()) + blastOffset;
}

Vector3 DestroyableProp::NearestModelPoint(const Vector3& point) const
{
    if (!object)
        return point;
    const LibraryObject* library = object->GetLibraryEntry();
    const BoundingBox box = library && library->mesh ? library->mesh->GetBoundingBox() : BoundingBox();
    Matrix4 transform;
    object->GetTransform(transform);
    Matrix4 inverse = transform;
    if (box.IsEmpty() || !inverse.Invert())
        return object->GetPosition();
    const Vector3 local = inverse.TransformPoint(point);
    // Clamping in model space gives the nearest point on the box: local (5, 0, 0) against a box
    // from -1 to 1 gives (1, 0, 0).
    const Vector3 nearest(std::clamp(local.x, box.min.x, box.max.x), std::clamp(local.y, box.min.y, box.max.y),
                          std::clamp(local.z, box.min.z, box.max.z));
    return transform.TransformPoint(nearest);
}

bool DestroyableProp::BlastDistance(const Vector3& centre, const Vector3& direction, float& distance) const
{
    if (!object)
        return false;
    const LibraryObject* library = object->GetLibraryEntry();
    if (!library || !library->mesh) {
        // Nothing to pick: the object is where it stands.
        distance = (object->GetPosition() - centre).Length();
        return true;
    }
    Vector3 towards = NearestModelPoint(centre) - centre;
    // A blast centre inside the box is its own nearest point, so the second ray aims at the box
    // centre instead.
    if (towards.LengthSquared() <= 0.0f) {
        Matrix4 transform;
        object->GetTransform(transform);
        towards = transform.TransformPoint(library->mesh->GetBoundingBox().GetCentre()) - centre;
    }
    bool met = false;
    // Both the blast direction and the line towards the object are tried; the nearer mesh hit
    // wins, and false means neither hit.
    for (const Vector3& ray : {direction, towards}) {
        if (!(ray.LengthSquared() > 0.0f))
            continue;
        ObjectMeshHit hit;
        if (!PickObjectMesh(*object, *library->mesh, centre, ray, nullptr, hit))
            continue;
        const float along = (hit.point - centre).Length();
        if (!met || along < distance)
            distance = along;
        met = true;
    }
    return met;
}

void DestroyableProp::Hit(int amount, bool splash)
{
    // Splash-only objects ignore direct hits, and objects with full health of at least kArmoured
    // ignore hits below kArmourPiercing.
    if ((splashOnly && !splash) || (fullHealth >= kArmoured && amount < kArmourPiercing) || amount <= 0)
        return;
    const bool wasStanding = health > 0;
    health = std::max(health - amount, 0);
    // Only the hit that takes health from above zero to zero destroys the object, so later hits do
    // nothing.
    if (wasStanding && health == 0)
        Destroy(BlastPoint(), lastSource, false);
}

void DestroyableProp::TakeDamage(int amount, std::int16_t source, bool splash)
{
    if (destroyed || !IsDestroyable())
        return;
    lastSource = source;
    if (splash) {
        // A new splash replaces the damage still pending rather than adding to it.
        pendingDamage = std::max(amount, 0);
        return;
    }
    Hit(amount, false);
}

void DestroyableProp::UpdateNearCamera(MapObject*, float dt)
{
    if (!destroyed && health > 0 && pendingDamage > 0) {
        // Splash comes off in whole steps, at least one a frame, a quarter of it a second or so.
        const int step = std::min(std::max(1, int(float(pendingDamage) * dt * 4.0f)), pendingDamage);
        pendingDamage -= step;
        Hit(step, true);
        return;
    }
    // Once the sound has stopped, its handle is forgotten so that Detach does not stop it again.
    if (destroyed && sound && soundHandle != -1 && sound->IsStopped(soundHandle))
        soundHandle = -1;
}

void DestroyableProp::MakeWreck()
{
    World* world = World::Current();
    if (!world || !object || replacement < 0)
        return;
    MapObject* wreck = world->AddObject(replacement, object->GetPosition(), object->GetRotation(), object->GetScale());
    if (!wreck)
        return;
    // A wreck entry that is destroyable itself keeps its own prop; any other gets a destroyed prop
    // so that something holds the number.
    DestroyableProp* keeper = FindDestroyable(wreck);
    if (!keeper) {
        wreck->AddProp("destroyed");
        keeper = static_cast<DestroyableProp*>(wreck->FindProp(DestroyedPropFactory));
    }
    if (keeper) {
        // The wreck takes the old number, and FindDestroyableByNumber finds it first because it is
        // newer.
        keeper->number = number;
    } else {
        LogToEngine("The wreck of destroyable %d could not keep its number; it is removed", number);
        // A wreck that can't hold the number would leave the number with the sunk object, so the
        // wreck is removed.
        world->RemoveObject(wreck);
    }
}

void DestroyableProp::Destroy(const Vector3& position, std::int16_t source, bool silent)
{
    if (destroyed)
        return;
    // Marked before anything else, so a blast below that damages this object again returns at
    // once.
    destroyed = true;
    health = 0;
    pendingDamage = 0;
    if (!silent && number >= 0)
        // The receivers destroy it silently (the flag), so that it is not reported back.
        RunningLevel::Network().Send(protocol::ObjectDestroyedRecord{.object = std::uint16_t(number),
                                                                     .position = position,
                                                                     .value = 1,
                                                                     .other = std::uint16_t(source)},
                                     protocol::Direction::Server());
    if (!soundFile.empty()) {
        auto made = std::make_unique<Sound3D>();
        if (made->Create(Application::Instance()->GetSoundSystem(), soundFile.c_str()) < 0) {
            LogToEngine("Can't load destroyed sound %s: %s", soundFile.c_str(), "the sound could not be read");
        } else {
            sound = std::move(made);
            // The sound is made only at destruction; one that can't be read is logged and the rest
            // of the destruction goes on.
            sound->SetDistances(ProjectileReach(1000.0f), 150.0f, Sound::NoPlay);
            sound->SetPosition(position.x, position.y, position.z, Sound::NoPlay);
            soundHandle = sound->Play(Sound::KeepVolume, 1);
        }
    }
    if (damage > 0) {
        // The blast is the destroyer's: whom it kills counts as his kill.
        Character* destroyer = source >= 0 ? dynamic_cast<Character*>(GameObject::GetByID(source)) : nullptr;
        ItemServices& services = LevelItemServices();
        services.ApplyExplosion(BlastPoint(), damage, radius, destroyer, false, 0xFFFF, Vector3(), 180.0f);
        services.AddEvent(BlastPoint(), 250.0f, nullptr, 0.5f, false);
    }
    // The trigger, wreck and sinking come before the particle effects, which start at the given
    // position rather than at the object.
    DestroyWithoutEffects();
    for (const std::string& effect : effects)
        if (strcasecmp(effect.c_str(), "none") != 0)
            StartParticleEffect(effect.c_str(), position, nullptr);
}

void DestroyableProp::DestroyWithoutEffects()
{
    destroyed = true;
    health = 0;
    if (!object)
        return;
    // Type 1 triggers on the object fire here; other types are left alone by Fire.
    if (auto* trigger = static_cast<TriggerProp*>(object->FindProp(TriggerPropFactory)))
        trigger->FireOnDestroyed();
    MakeWreck();
    DecalManager::RemoveObjectDecals(object);
    // Out of sight and out of the picks; the object itself stays until its level goes, since its
    // props (this one among them) may be running.
    const Vector3 at = object->GetPosition();
    // Moved far below the map at the same x and z, and hidden as well.
    object->SetPosition(at.x, -1000.0f, at.z);
    object->hidden = true;
}

void DestroyableProp::Detach(MapObject*)
{
    // The sound is stopped before it is released.
    if (sound && soundHandle != -1)
        sound->Stop(soundHandle);
    soundHandle = -1;
    sound.reset();
    if (!listed)
        return;
    listed = false;
    DestroyableList& list = Destroyables();
    list.props.erase(std::remove(list.props.begin(), list.props.end(), this), list.props.end());
    // The numbering starts again at 0 only when the last destroyable leaves.
    if (list.props.empty())
        list.nextNumber = 0;
}

std::uint32_t DestroyedProp::Parse(MapObject* carrier, const char*)
{
    object = carrier;
    health = fullHealth = 0;
    destroyed = true;
    // Keeps -1 unless MakeWreck gives it the number of the object it replaced; a destroyed prop
    // never sends a network message.
    number = -1;
    Enlist(this);
    listed = true;
    return GetFlags();
}

Prop* DestroyablePropFactory() { return MakeArenaProp<DestroyableProp>(&DestroyablePropFactory); }
Prop* DestroyedPropFactory() { return MakeArenaProp<DestroyedProp>(&DestroyedPropFactory); }

DestroyableProp* FindDestroyable(const MapObject* object)
{
    // Finds only props made by DestroyablePropFactory, not destroyed props.
    return object ? static_cast<DestroyableProp*>(object->FindProp(DestroyablePropFactory)) : nullptr;
}

const std::vector<DestroyableProp*>& DestroyablePropList()
{
    return Destroyables().props;
}

DestroyableProp* FindDestroyableByNumber(int number)
{
    // The newest holder: a wreck comes after the object it replaced.
    const std::vector<DestroyableProp*>& props = Destroyables().props;
    // Searched from the newest back, so a wreck wins over the object it replaced.
    for (auto at = props.rbegin(); at != props.rend(); ++at)
        if ((*at)->number == number)
            return *at;
    return nullptr;
}

void DamageDestroyablesInBlast(const Vector3& centre, int damage, float radius, std::int16_t source,
                               const Vector3& direction, const std::function<bool(const Vector3&)>& inBlast)
{
    // No damage, or a radius that is zero, negative or NaN, touches nothing.
    if (damage < 1 || !(radius > 0.0f))
        return;
    // A copy: a destruction may add a wreck to the list.
    const std::vector<DestroyableProp*> props = Destroyables().props;
    for (DestroyableProp* prop : props) {
        if (!prop->IsDestroyable() || prop->destroyed || !prop->object)
            continue;
        float distance = 0.0f;
        // inBlast decides on the nearest model point; the distance used below comes from the mesh
        // picks.
        if (!inBlast(prop->NearestModelPoint(centre)) || !prop->BlastDistance(centre, direction, distance))
            continue;
        // Damage falls off in a straight line: 100 damage, radius 10, distance 4 gives (1 - 0.4) *
        // 100 = 60, queued as splash.
        if (distance < radius)
            prop->TakeDamage(int((1.0f - distance / radius) * float(damage)), source, true);
    }
}
