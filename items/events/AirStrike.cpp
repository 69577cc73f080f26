/*
 * Runs a called-in airstrike as a scheduled event. Create clamps the order, sets the first drop
 * threshold and loads the models. Each Update moves the elapsed time through Advance, flies the
 * bomber along its line and drops the bomb Advance names. Draw shows the bomber, the target marker
 * and the team warning until the first bomb falls. The elapsed time, dropped flags, next index and
 * threshold are the state that Advance, Save and Load share.
 */
#include "items/events/AirStrike.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/framework/Application.h"
#include "characters/body/Character.h"
#include "characters/level/LevelScene.h"
#include "characters/level/RunningLevel.h"
#include "engine/core/EngineLog.h"
#include "engine/core/LocalRandom.h"
#include "engine/core/MathConstants.h"
#include "engine/core/Matrix.h"
#include "engine/core/q3DError.h"
#include "engine/serial/SaveStream.h"
#include "items/ItemMessages.h"
#include "items/ItemServices.h"
#include "items/projectiles/Flight.h"
#include "media/Sound3D.h"

namespace {


// The strike's own sounds: a name the order left empty plays nothing; one that does not load is
// logged and the strike flies on without it (the order may come from a peer).
std::unique_ptr<Sound3D> StrikeSound(const char* name, float maximum, float minimum, int loops)
{
    // With no sound, the callers' handles stay -1. PlayAt and the Update steps skip a null sound.
    if (!name || !name[0])
        return nullptr;
    auto sound = std::make_unique<Sound3D>();
    if (sound->Create(Application::Instance()->GetSoundSystem(), name) < 0) {
        LogToEngine("Can't load %s: the airstrike plays without it", name);
        return nullptr;
    }
    sound->SetDistances(maximum, minimum, Sound::NoPlay);
    sound->loopCount = loops;
    return sound;
}

void PlayAt(Sound3D* sound, int& handle, const Vector3& at)
{
    if (!sound)
        return;
    // The position is set before Play so the sound starts at the spot. The handle is kept for
    // later SetPosition, Stop and IsPlaying calls.
    sound->SetPosition(at.x, at.y, at.z, Sound::NoPlay);
    handle = sound->Play();
}

// The strike's models stand at the order's scales of the file's own size: the cache's meshes,
// shrunk for hand-held items, are grown back by the node.
Vector3 StrikeScale(float scale)
{
    const float grown = scale / ItemModelCache::kItemScale;
    return Vector3(grown, grown, grown);
}

ItemModelRecord* StrikeModel(const char* name, SharedMeshNode& node, float scale)
{
    if (!name || !name[0])
        return nullptr;
    Device* device = Application::Instance()->GetDevice();
    if (!device)
        return nullptr;
    // A model that fails to load leaves its node without a mesh. Draw checks GetMesh, so the
    // strike still runs.
    try {
        ItemModelRecord* record = ItemModelCache::Acquire(device, name);
        node.ShowMesh(record->mesh);
        node.scale = StrikeScale(scale);
        return record;
    } catch (const q3DError& error) {
        LogToEngine("Can't load airstrike model %s: %s", name, error.GetText());
        return nullptr;
    }
}

Vector3 FlightDirection(const AirStrikeOrder& order)
{
    // If the flight start equals its end, the direction falls back to +z. This keeps the bomber's
    // rotation and the napalm line defined.
    Vector3 direction = order.flightEnd - order.flightStart;
    const float length = direction.Length();
    return length > 0.0f ? direction * (1.0f / length) : Vector3(0.0f, 0.0f, 1.0f);
}

} // namespace

float AirStrike::FirstThreshold(const AirStrikeOrder& order)
{
    // Example: 5 bombs at interval 0.1 give 0.5, so bombs fall once progress passes 0.5, 0.6, 0.7,
    // 0.8 and 0.9. If count times interval reaches 1, the threshold is 0 and the first bomb falls
    // as soon as the bombers come.
    return 1.0f - std::min(float(order.bombCount) * order.interval, 1.0f);
}

Vector3 AirStrike::ImpactPoint(const AirStrikeOrder& order, float t, float f, float f2)
{
    // The line runs from half a radius before the target to half after. With radius 200 and t
    // 0.75, the bomb lands 50 units past the target along the flight.
    if (order.pattern == 0)
        return order.target + FlightDirection(order) * ((t - 0.5f) * float(order.radius));
    Matrix3 turn;
    // The matrix's last three elements give the turned direction. AirStrikeItem reads a facing
    // from the same elements.
    turn.FromEulerAngles(0.0f, f * 2.0f * kPi, 0.0f);
    const Vector3 d(turn.m[6], turn.m[7], turn.m[8]);
    return order.target + d * (f2 * float(order.radius) * 0.5f);
}

std::string AirStrike::WarningText(const AirStrikeOrder& order, float elapsed, float distance)
{
    // This counts the seconds to mid-flight, cut toward zero. Example: delay 10, duration 20 and
    // elapsed 4.3 give 15.7, shown as 15.
    const int seconds = int(order.delay + 0.5f * order.duration - elapsed);
    char text[160];
    if (distance < float(order.radius))
        std::snprintf(text, sizeof text, "You have %i seconds to reach minimum safe distance. %i / %i feet.", seconds,
                      int(distance), int(order.radius));
    else
        std::snprintf(text, sizeof text, "Airstrike in %i seconds.", seconds);
    return text;
}

AirStrike* AirStrike::Create(const AirStrikeOrder& order)
{
    // The strike stays in the unique_ptr until SetUp returns, so if SetUp throws, the half-built
    // strike is deleted.
    auto strike = std::make_unique<AirStrike>();
    strike->order = order;
    // Clamping comes first because FirstThreshold reads the order's bomb count and interval.
    strike->order.Clamp();
    strike->threshold = FirstThreshold(strike->order);
    strike->SetUp();
    return strike.release();
}

AirStrike::AirStrike() = default;

AirStrike::~AirStrike()
{
    if (flightSound && flightHandle != -1)
        flightSound->Stop(flightHandle);
    ReleaseModels();
}

void AirStrike::ReleaseModels()
{
    // The meshes are detached from the nodes before their records are released, so no node keeps a
    // released mesh.
    bomber.ShowMesh(nullptr);
    marker.ShowMesh(nullptr);
    ItemModelCache::Release(bomberRecord);
    ItemModelCache::Release(markerRecord);
    // Nulling the records makes a later call (SetUp after Load, then the destructor) release
    // nothing twice.
    bomberRecord = markerRecord = nullptr;
}

void AirStrike::SetUp()
{
    ReleaseModels();
    bomberRecord = StrikeModel(order.bomberModel, bomber, order.modelScale);
    markerRecord = StrikeModel(order.markerModel, marker, order.markerScale);
    marker.position = order.target + Vector3(0.0f, 3.0f, 0.0f);
}

float AirStrike::Progress() const
{
    // The fraction is not capped and passes 1 after the flight. Example: delay 5, duration 20 and
    // elapsed 15 give 0.5.
    return elapsed > order.delay ? (elapsed - order.delay) / order.duration : 0.0f;
}

int AirStrike::Advance(float time)
{
    elapsed += time;
    if (elapsed <= order.delay)
        return -1;
    const float t = Progress();
    // At most one bomb is released per call, even when progress has passed several thresholds; the
    // rest follow on later frames. The index bounds keep dropped[] in range.
    if (t <= threshold || bombIndex >= order.bombCount || bombIndex >= AirStrikeOrder::kMaxBombs ||
        dropped[bombIndex])
        return -1;
    const int bomb = bombIndex;
    dropped[bomb] = 1;
    ++bombIndex;
    threshold += order.interval;
    return bomb;
}

void AirStrike::DropBomb(int bomb)
{
    // Two fractions in [0, 1) in steps of 1/32000, used for the scattered pattern's turn and its
    // distance.
    const float f = float(LocalRandom() % 32000) / 32000.0f;
    const float f2 = float(LocalRandom() % 32000) / 32000.0f;
    Vector3 at = ImpactPoint(order, Progress(), f, f2);
    // The ground is probed from 10 units above the point. A non-finite or huge answer keeps the
    // computed height.
    const float ground = RunningLevel::Scene().GroundHeight(at + Vector3(0.0f, 10.0f, 0.0f));
    if (std::isfinite(ground) && ground < 1.0e30f)
        at.y = ground;
    // One bomb sound is loaded on the first drop and shared by all bombs. Each bomb keeps its own
    // handle, so IsLastBombSounding can watch only the last one.
    if (!bombSound)
        bombSound = StrikeSound(order.bombSound, ProjectileReach(1000.0f), 150.0f, 1);
    PlayAt(bombSound.get(), bombHandles[bomb], at);
    lastBomb = bomb;
    if (order.bombEffect[0])
        StartParticleEffect(order.bombEffect, at, nullptr);
    if (bomb == 0) {
        LogToEngine("Airstrike: the first bomb falls on (%.1f, %.1f, %.1f)", double(order.target.x),
                    double(order.target.y), double(order.target.z));
        ItemServices& services = LevelItemServices();
        // The caller is looked up again here. If it is gone or is not a Character, the explosion
        // is applied with a null caller.
        auto* caller = dynamic_cast<Character*>(GameObject::GetByID(std::int16_t(order.callerID)));
        services.ApplyExplosion(order.target, order.damage, float(order.radius), caller, false, order.radioID,
                                Vector3(), 180.0f);
    }
}

bool AirStrike::IsLastBombSounding()
{
    // A sound that has played out is done, not stopped (paused): only a playing one holds the end.
    return lastBomb >= 0 && bombSound && bombHandles[lastBomb] != -1 && bombSound->IsPlaying(bombHandles[lastBomb]);
}

void AirStrike::Update(float time)
{
    GameObject* caller = GameObject::GetByID(std::int16_t(order.callerID));
    // Elapsed is 0 only on the first Update, since Advance runs later in this call. After that,
    // the chatter follows the caller while both exist.
    if (elapsed == 0.0f) {
        chatterSound = StrikeSound(order.chatterSound, 50.0f, 10.0f, 1);
        if (caller)
            PlayAt(chatterSound.get(), chatterHandle, caller->position);
    } else if (chatterSound && caller && chatterHandle != -1) {
        chatterSound->SetPosition(caller->position.x, caller->position.y, caller->position.z, chatterHandle);
    }

    // Advance runs before the flight block, so the bomber is placed at this frame's progress.
    const int bomb = Advance(time);
    if (elapsed > order.delay) {
        if (!flightSound) {
            flightSound = StrikeSound(order.flightSound, 500.0f, 50.0f, 0);
            if (flightSound)
                flightHandle = flightSound->Play();
        }
        const float t = Progress();
        bomber.position = order.flightStart + (order.flightEnd - order.flightStart) * t;
        // The bomber grows from 0.3 of the model scale at both ends of the flight to the full
        // scale at mid-flight.
        const float grow = (std::sin(kPi * t) * 0.7f + 0.3f) * order.modelScale;
        bomber.scale = StrikeScale(grow);
        bomber.rotation = LookAlong(FlightDirection(order));
        bomber.Update(0.0f);
        if (flightSound && flightHandle != -1)
            flightSound->SetPosition(bomber.position.x, bomber.position.y, bomber.position.z, flightHandle);
    }
    if (bomb >= 0)
        DropBomb(bomb);

    // Both conditions must hold. The flight handle is cleared so the destructor does not stop it
    // again.
    if (IsFlightOver() && !IsLastBombSounding()) {
        if (flightSound && flightHandle != -1)
            flightSound->Stop(flightHandle);
        flightHandle = -1;
        finished = true;
    }
    // The marker is updated only until the first bomb falls, the same point at which Draw stops
    // showing it.
    if (!dropped[0])
        marker.Update(0.0f);
}

void AirStrike::Draw(Device* device)
{
    // Nothing is drawn before the first Update.
    if (elapsed == 0.0f || !device)
        return;
    if (elapsed > order.delay && bomber.GetMesh())
        bomber.Draw(device);
    if (dropped[0])
        return;
    if (marker.GetMesh())
        marker.Draw(device);
    auto* caller = dynamic_cast<Character*>(GameObject::GetByID(std::int16_t(order.callerID)));
    Character* player = RunningLevel::Scene().CurrentPlayer();
    // Only the current player on the caller's team sees the warning, and only while the caller is
    // a Character.
    if (caller && player && player->team == caller->team) {
        const float distance = (player->position - order.target).Length();
        // One of the frame's own messages, so it lasts only while the strike is drawn.
        LevelItemServices().Messages().ShowMessage(-1, WarningText(order, elapsed, distance).c_str());
    }
}

void AirStrike::Save(SaveStream& stream)
{
    order.Save(stream);
    stream.WriteFloat(elapsed);
    stream.WriteBytes(dropped, AirStrikeOrder::kMaxBombs);
    stream.WriteUInt8(spare);
    stream.WriteUInt16(0);
    stream.WriteInt32(bombIndex);
    stream.WriteFloat(threshold);
    // The block has always carried the order's first bytes here; readers skip them.
    stream.WriteUInt16(order.callerID);
    stream.WriteUInt16(order.radioID);
    stream.WriteInt32(order.damage);
    // Only the low byte of the radius fits the last of the block's nine bytes.
    stream.WriteUInt8(std::uint8_t(std::uint32_t(order.radius) & 0xFF));
    order.Save(stream);
}

void AirStrike::Load(SaveStream& stream)
{
    // Everything is read into locals and copied only after all checks pass, so a throw leaves the
    // running strike unchanged.
    AirStrikeOrder first;
    first.Load(stream);
    const float readElapsed = stream.ReadFloat("airstrike elapsed time");
    if (readElapsed < 0.0f)
        throw q3DError("Airstrike elapsed time %f is negative", double(readElapsed));
    std::uint8_t readDropped[AirStrikeOrder::kMaxBombs];
    for (std::uint8_t& flag : readDropped)
        flag = stream.ReadUInt8() != 0 ? 1 : 0;
    const std::uint8_t readSpare = stream.ReadUInt8();
    stream.ReadUInt16();
    const std::int32_t readIndex = stream.ReadInRange(0, AirStrikeOrder::kMaxBombs, "airstrike bomb index");
    const float readThreshold = stream.ReadFloat("airstrike drop threshold");
    // kStateBytes - 16 is 9, matching the two, two, four and one bytes Save writes after the
    // threshold.
    std::uint8_t ignored[kStateBytes - 16];
    stream.ReadBytes(ignored, sizeof ignored);
    AirStrikeOrder second;
    second.Load(stream);
    // The index is checked against the second order's bomb count, because that order is the one
    // kept.
    if (readIndex > second.bombCount)
        throw q3DError("Airstrike bomb index %d is beyond its %d bombs", readIndex, second.bombCount);

    elapsed = readElapsed;
    std::copy(std::begin(readDropped), std::end(readDropped), dropped);
    spare = readSpare;
    bombIndex = readIndex;
    threshold = readThreshold;
    order = second;
    // SetUp reloads the models from the loaded order's names. The sounds load again on demand.
    SetUp();
}
