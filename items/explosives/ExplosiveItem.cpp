/*
 * Holds what the mine and the remote charge share: the explosion lines of the definition, laying
 * the held explosive in front of its owner, the gone-off flag in the saved ExplosiveBlock, and the
 * explosion. The usual order is Place, which stores the skill multiplier and the placer's ID, then
 * Detonate (from damage, a bullet hit or a subclass), then a subclass calling Explode. Explode
 * rolls the damage, applies the blast, plays the sound and starts the effects. Once gone off, the
 * item is neither drawn nor hit, and ExplosionSoundDone tells a subclass when it may delete the
 * item.
 */
#include "items/explosives/ExplosiveItem.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/framework/Application.h"
#include "characters/body/Character.h"
#include "characters/level/LevelScene.h"
#include "characters/level/NetworkSession.h"
#include "characters/level/RunningLevel.h"
#include "engine/core/EngineLog.h"
#include "engine/core/RandomMT.h"
#include "engine/core/q3DError.h"
#include "engine/mesh/qMesh.h"
#include "engine/particle/qParticle.h"
#include "engine/serial/SaveStream.h"
#include "items/ItemDefinition.h"
#include "items/ItemMessages.h"
#include "items/ItemServices.h"
#include "items/explosives/ExplosivesLevel.h"
#include "items/projectiles/Flight.h"
#include "media/Sound3D.h"

namespace {

constexpr int kExplosivesSkill = 5;
// The longest explosive definition: three sounds and a trigger radius.
constexpr int kParameterLines = 11;
constexpr int kParameterLineSize = 256; // a line's characters with its terminator

} // namespace

ExplosiveItem::ExplosiveItem() = default;
ExplosiveItem::~ExplosiveItem() = default;

void ExplosiveItem::ReadParameters(const ItemDefinition& definition, bool withTriggerRadius)
{
    // Eleven lines cover the longest definition: the sound count, up to 3 sounds, two damages, the
    // radius, the cone, the placing sound, the effect and the optional trigger radius.
    parameters = ParseExplosiveParameters(ReadDefinitionConfigLines(definition, definition.classDataOffset, kParameterLines,
                                                                    kParameterLineSize),
                                          definition.path, withTriggerRadius);
}

void ExplosiveItem::Save(SaveStream* stream)
{
    Item::Save(stream);
    // The ExplosiveBlock follows the Item block; Load reads them in the same order, and subclasses
    // append their own parts after it.
    block.Write(*stream);
}

void ExplosiveItem::Load(SaveStream* stream)
{
    Item::Load(stream);
    block.Read(*stream);
}

bool ExplosiveItem::ApplyDamage(int amount, const Vector3& point, const Vector3& direction)
{
    (void)amount, (void)point, (void)direction;
    // Answers true even when Detonate leaves the flag clear on a client that waits for the host,
    // so the hit still counts as taken.
    if (block.goneOff)
        return false;
    Detonate(true);
    return true;
}

bool ExplosiveItem::OnHit(HitResult& hit, Bullet* bullet, int damage, const Vector3& point, const Vector3& normal)
{
    (void)hit, (void)bullet, (void)normal;
    // A bullet hit goes through the same path, with the normal dropped and a zero direction.
    return ApplyDamage(damage, point, Vector3());
}

void ExplosiveItem::Draw(Device* device)
{
    if (block.goneOff) {
        lastDrawnMesh = nullptr;
        return;
    }
    Item::Draw(device);
}

bool ExplosiveItem::IntersectRay(HitResult& hit)
{
    return !block.goneOff && Item::IntersectRay(hit);
}

void ExplosiveItem::SetOwner(Character* newOwner)
{
    Item::SetOwner(newOwner);
    if (!owner)
        block.spare = false;
}

void ExplosiveItem::StartLooseItemTimer()
{
    const CharacterServerSettings settings = GetCharacterServerSettings();
    // A server delay of 0 or less sets no delete time here.
    if (settings.looseItemDelay > 0)
        SetDeleteTime(GetNetworkTime() + settings.looseItemDelay);
}

bool ExplosiveItem::Detonate(bool notify)
{
    // A second call answers false and sends nothing, so the explosion cannot run twice.
    if (block.goneOff)
        return false;
    // The other machines are told; a client's own trigger only asks the host, and the explosion
    // comes when the host's word comes back.
    if (notify && IsNetworkGame())
        RunningLevel::Network().Send(protocol::ExplosiveRemovedRecord{.object = std::uint16_t(GetID())},
                                     protocol::Direction::From(IsNetworkServerActive()));
    if (notify && IsNetworkRemoteClient())
        return false;
    block.goneOff = true;
    return true;
}

bool ExplosiveItem::RefusedNearStartPoint()
{
    NetworkSession& network = RunningLevel::Network();
    // Offline, or with no owner, placing is never refused.
    if (!owner || !IsNetworkGame())
        return false;
    const float radius = float(network.ServerSettings().mineSpawnRadius);
    if (!LevelItemServices().Explosives().IsNearStartPoint(owner->position, radius))
        return false;
    // The owner switches back to his previous item, so the explosive is not laid.
    owner->SelectItemByID(previousItemID);
    return true;
}

Character* ExplosiveItem::Placer() const
{
    // Looked up by the ID that Place stored; null when that object no longer exists or is not a
    // Character.
    return dynamic_cast<Character*>(GameObject::GetByID(previousOwnerID));
}

void ExplosiveItem::Explode(const Vector3& direction, const Vector3* mainAt, const Matrix3* mainTurn)
{
    ItemServices& services = LevelItemServices();
    // Rolls in min..max inclusive: with min 100 and max 150 the span is 51, giving 100..150.
    // ParseExplosiveParameters keeps max at or above min, so the span is at least 1.
    const std::uint32_t span = std::uint32_t(parameters.maximumDamage - parameters.minimumDamage) + 1u;
    const float rolled = float(parameters.minimumDamage) + float(std::uint32_t(randomMT()) % span);
    // A roll of 120 with skill 1.5 gives 180 damage; a skill of 0 gives 0.
    const int damage = int(rolled * block.skill);
    Character* placer = Placer();
    const Vector3 at = position;
    // The blast centre is 2 units behind the explosive, against the direction; a zero direction
    // puts it at the explosive.
    const Vector3 centre = at - direction * 2.0f;
    // A radius of 10 with skill 1.5 gives 17. The added 2 keeps some radius even at skill 0.
    float radius = float(parameters.blastRadius) * block.skill + 2.0f;
    if (placer && placer->GetController() != 2 && services.Explosives().IsCampaignActive()) {
        const int squadIndex = services.LocalSquadIndex(placer);
        // The doubling comes after the added 2, so 17 becomes 34.
        if (squadIndex >= 0 && services.HasSkillMastery(squadIndex, 6))
            radius *= 2.0f;
    }
    services.ApplyExplosion(centre, damage, radius, placer, true, std::uint16_t(GetID()), direction,
                            parameters.coneAngle);
    services.AddEvent(at, 150.0f, placer, 0.5f, false);
    // If the sound cannot be loaded, this throws q3DError after the damage has been applied, and
    // the effects below are not started.
    PlayExplosionSound();
    StartExplosionEffects(mainAt, mainTurn);
}

void ExplosiveItem::StartExplosionEffects(const Vector3* mainAt, const Matrix3* mainTurn)
{
    // The three are made before any starts: a file that fails starts none, and the player is told
    // why; the damage stands.
    std::vector<std::unique_ptr<qParticle>> effects;
    try {
        if (!parameters.particleEffect.empty() && parameters.particleEffect != "-") {
            // The main effect is left out when the definition gives none or "-".
            effects.push_back(MakeParticleEffect(parameters.particleEffect.c_str(), mainAt ? *mainAt : position, mainTurn));
            // Set where the explosive lay, it rises by its own height offset; a caller's own
            // point stands.
            if (!mainAt)
                RaiseByHeightOffset(*effects.back());
        }
        // The flak and the smoke always stand at the explosive's position, without a turn.
        effects.push_back(MakeParticleEffect("GameData/fx/grenade_flak.par", position, nullptr));
        effects.push_back(MakeParticleEffect("GameData/fx/grenade_smoke.par", position, nullptr));
    } catch (const q3DError& error) {
        // Effects made before the failure are destroyed here, so none of them starts.
        effects.clear();
        LogToEngine("%s", error.GetText());
        LevelItemServices().Messages().ShowMessage(3000, error.GetText());
        return;
    }
    // Each effect is released to the level's effect list only after all of them were made.
    for (std::unique_ptr<qParticle>& effect : effects)
        ItemsAddParticleEffect(effect.release());
}

void ExplosiveItem::Place()
{
    Character* placer = owner;
    if (!placer)
        return;
    PlayPlaceSound();
    // The skill is taken when the explosive is laid and saved in the block. A negative or
    // non-finite value becomes 0.
    block.skill = ItemsGetSkill(placer, kExplosivesSkill);
    if (!std::isfinite(block.skill) || block.skill < 0.0f)
        block.skill = 0.0f;
    placer->SelectItemByID(previousItemID);
    Vector3 forward(placer->rotation(2, 0), placer->rotation(2, 1), placer->rotation(2, 2));
    Vector3 origin, look;
    if (placer == RunningLevel::Scene().CurrentPlayer() && LevelItemServices().CenterRay(origin, look)) {
        // Levelled, so looking down still lays the explosive ahead; looking straight down leaves
        // nothing after levelling, and the body's forward axis is kept.
        look.y = 0.0f;
        if (look.LengthSquared() > 0.0f)
            forward = look;
    }
    const Matrix3 turn = LookAlong(forward);
    // The third row of the turn is its forward axis; the explosive lands 4 units along it from the
    // placer's feet.
    const Vector3 at = placer->position + Vector3(turn(2, 0), turn(2, 1), turn(2, 2)) * 4.0f;
    placer->DropItem(this, at);
    rotation = turn;
    SetDeleteTime(0);
    // Kept for Placer and DetonateChargesof to find who laid the explosive.
    previousOwnerID = placer->GetID();
}

void ExplosiveItem::PlayPlaceSound()
{
    // Created on first use and then reused; a creation that fails is tried again at the next
    // placing.
    if (!placeSound && !parameters.placeSound.empty() && parameters.placeSound != "-") {
        auto sound = std::make_unique<Sound3D>();
        // A placing sound that cannot be made is left out.
        if (sound->Create(Application::Instance()->GetSoundSystem(), parameters.placeSound.c_str()) >= 0) {
            sound->SetDistances(100.0f, 30.0f, Sound::NoPlay);
            placeSound = std::move(sound);
        }
    }
    if (!placeSound)
        return;
    // Played at the owner while he is held, otherwise at the item.
    const Vector3 at = owner ? owner->position : position;
    placeSound->SetPosition(at.x, at.y, at.z, Sound::NoPlay);
    placeHandle = placeSound->Play();
}

bool ExplosiveItem::PlayExplosionSound()
{
    if (!explosionSound && !explosionSoundTried) {
        // The flag is set before loading, so after a load that throws, later calls answer false
        // without trying again.
        explosionSoundTried = true;
        // Every machine sets the explosive off and draws here once, after its damage roll: the
        // shared generator stays in step.
        const std::string& name = parameters.sounds[std::uint32_t(randomMT()) % std::uint32_t(parameters.soundCount)];
        auto sound = std::make_unique<Sound3D>();
        if (sound->Create(Application::Instance()->GetSoundSystem(), name.c_str()) < 0)
            throw q3DError("Can't load %s: %s", name.c_str(), sound->GetErrorText());
        sound->SetDistances(ProjectileReach(), 100.0f, Sound::NoPlay);
        explosionSound = std::move(sound);
    }
    if (!explosionSound)
        return false;
    explosionSound->SetPosition(position.x, position.y, position.z, Sound::NoPlay);
    explosionHandle = explosionSound->Play();
    return true;
}

bool ExplosiveItem::ExplosionSoundDone()
{
    // Before the explosive has gone off the answer is false, so Update never deletes a live
    // explosive.
    if (!block.goneOff)
        return false;
    // True when there is no sound or no valid handle, so an explosion without sound can be deleted
    // at once.
    return !explosionSound || explosionHandle == -1 || !explosionSound->IsPlaying(explosionHandle);
}
