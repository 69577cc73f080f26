/*
 * Runs the countdown of a placed timed charge: the bomb follows the charge item whose id is
 * weaponID and steps its BombCountdown each update, playing beeps, stopping the ticking and
 * exploding when the frame says so. After the explosion the bomb lasts while the explosion sound
 * plays, then deletes the charge and becomes inactive. It also stops when the charge is gone or
 * has an owner again. Save writes the identity, the Bullet block and the TimedBombBlock, and Load
 * reads them in the same order and rebuilds the sounds.
 */
#include "items/explosives/TimedBomb.h"

#include "app/framework/Application.h"
#include "characters/body/Character.h"
#include "characters/level/NetworkSession.h"
#include "characters/level/LevelScene.h"
#include "characters/level/RunningLevel.h"
#include "engine/core/EngineLog.h"
#include "engine/core/q3DError.h"
#include "engine/serial/SaveStream.h"
#include "items/Item.h"
#include "items/ItemMessages.h"
#include "items/ItemServices.h"
#include "items/projectiles/Flight.h"
#include "media/Sound3D.h"

namespace {

constexpr int kExplosivesSkill = 5;
constexpr const char* kExplosionSound = "Gamedata/Items/C4/Explosion.wav";

std::unique_ptr<Sound3D> MakeSound(const char* path, float maximum, float minimum)
{
    auto sound = std::make_unique<Sound3D>();
    // A sound that cannot be loaded throws, so each member built here is never null.
    if (sound->Create(Application::Instance()->GetSoundSystem(), path) < 0)
        throw q3DError("Can't load %s", path);
    sound->SetDistances(maximum, minimum, Sound::NoPlay);
    return sound;
}

Item* FindItem(std::uint16_t id)
{
    // Ids are kept as 16-bit unsigned values and looked up as signed ones. The dynamic_cast gives
    // null for an object that is not an Item.
    return dynamic_cast<Item*>(GameObject::GetByID(std::int16_t(id)));
}

} // namespace

TimedBomb::TimedBomb()
{
    typeCode = TimedBombType;
}

TimedBomb::TimedBomb(std::uint16_t chargeID)
{
    typeCode = TimedBombType;
    weaponID = chargeID;
    // The placer is the charge's owner when the bomb is made; otherwise it keeps its default.
    if (Item* charge = FindItem(chargeID))
        if (charge->owner)
            placer = std::uint16_t(charge->owner->GetID());
    MakeSounds();
}

TimedBomb::~TimedBomb() = default;

void TimedBomb::MakeSounds()
{
    shortBeep = MakeSound("Gamedata/Items/C4/beepshort01.wav", 400.0f, 20.0f);
    longBeep = MakeSound("Gamedata/Items/C4/beeplong01.wav", 400.0f, 20.0f);
    ticking = MakeSound("Gamedata/Items/C4/tic_toc.wav", 400.0f, 15.0f);
    ticking->SetPosition(position.x, position.y, position.z, Sound::NoPlay);
    // The ticking starts at once, and its handle is kept so that it can follow the charge and be
    // stopped.
    tickingHandle = ticking->Play(Sound::KeepVolume, 0);
    // The first short beep comes one second after the bomb is made.
    clock.beepCountdown = 1.0f;
}

void TimedBomb::UpdateTransform(float elapsed)
{
    if (!active)
        return;
    Item* charge = FindItem(weaponID);
    // Once it has gone off the bomb lasts while its explosion is heard; the countdown below then
    // neither beeps nor sets it off again.
    if (explosionSound && !explosionSound->IsPlaying(explosionHandle)) {
        if (charge)
            RunningLevel::Scene().DeleteItem(charge);
        explosionSound.reset();
        active = false;
        return;
    }
    if (!charge) {
        explosionSound.reset();
        active = false;
        return;
    }
    if (charge->owner) {
        // An owner on the charge means it was picked up, so the countdown ends without a blast.
        if (!IsNetworkGame())
            LevelItemServices().Messages().ShowMessage(2000, "You deffused the bomb");
        explosionSound.reset();
        active = false;
        return;
    }
    position = charge->position;
    if (ticking)
        ticking->SetPosition(position.x, position.y, position.z, tickingHandle);
    // Step advances the clock and reports which sounds and whether the explosion fall in this
    // frame.
    const BombCountdown::Frame frame = clock.Step(elapsed);
    if (frame.shortBeep && shortBeep) {
        shortBeep->SetPosition(position.x, position.y, position.z, Sound::NoPlay);
        shortBeep->Play();
    }
    if (frame.longBeep && longBeep) {
        longBeep->SetPosition(position.x, position.y, position.z, Sound::NoPlay);
        longBeepHandle = longBeep->Play();
        if (ticking)
            ticking->Stop(tickingHandle);
    }
    if (frame.explode)
        Explode(charge);
}

void TimedBomb::Explode(Item* charge)
{
    StartParticleEffect("Gamedata/fx/GroundExp/GroundExp.par", position, nullptr);
    StartParticleEffect("Gamedata/fx/grenade_smoke.par", position, nullptr);
    auto sound = std::make_unique<Sound3D>();
    const bool heard = sound->Create(Application::Instance()->GetSoundSystem(), kExplosionSound) >= 0;
    if (heard) {
        sound->SetDistances(ProjectileReach(), 200.0f, Sound::NoPlay);
        sound->SetPosition(position.x, position.y, position.z, Sound::NoPlay);
        explosionHandle = sound->Play();
        explosionSound = std::move(sound);
        if (longBeep && longBeepHandle != -1)
            longBeep->Stop(longBeepHandle);
    } else {
        // Without its sound the bomb still goes off, silently; the bomb then ends at once.
        LogToEngine("Error loading %s", kExplosionSound);
    }
    // The charge leaves the loose items here, but it is deleted only once the explosion sound has
    // ended, or at once below when the explosion is silent.
    RunningLevel::Scene().RemoveLooseItem(charge);
    Character* who = dynamic_cast<Character*>(GameObject::GetByID(std::int16_t(placer)));
    ItemServices& services = LevelItemServices();
    services.AddEvent(position, 250.0f, who, 0.5f, false);
    // A bomb nobody placed (or whose placer has gone) goes off as one of middling skill.
    const float skill = (who ? ItemsGetSkill(who, kExplosivesSkill) : 0.5f) + 0.5f;
    services.ApplyExplosion(position, int(5000.0f * skill), 50.0f * skill, who, true, weaponID, Vector3(), 180.0f);
    if (!heard) {
        RunningLevel::Scene().DeleteItem(charge);
        active = false;
    }
}

void TimedBomb::Save(SaveStream* stream)
{
    // Load reads these blocks back in this order.
    identity.Save(stream);
    Bullet::Save(stream);
    TimedBombBlock{clock.timeLeft, clock.beepCountdown, placer}.Write(*stream);
}

void TimedBomb::Load(SaveStream* stream)
{
    identity.Load(stream);
    Bullet::Load(stream);
    // A type code other than the timed bomb's makes the saved game unreadable.
    if (typeCode != TimedBombType)
        throw q3DError("Unknown projectile type %d in saved game", typeCode);
    TimedBombBlock read;
    read.Read(*stream);
    clock.timeLeft = read.timeLeft;
    clock.beepCountdown = read.beepCountdown;
    placer = read.placer;
    // A bomb made by the default constructor has no sounds yet.
    if (!ticking)
        MakeSounds();
    // MakeSounds resets the beep countdown to 1, so the saved value is restored after it.
    clock.beepCountdown = read.beepCountdown;
}
