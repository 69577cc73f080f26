#pragma once

#include "protocol/Record.h"

#include <algorithm>
#include <cmath>

// Health, damage, death, AI targets and the things that blow up.
namespace protocol {

// 47: from the host, a soldier (`character`) joins the squad of a leader (`object`).
struct PlayerCommandRecord {
    static constexpr MessageId Id = PlayerCommand;
    static constexpr const char* Name = "player command";
    std::uint16_t character = 0;
    std::uint16_t object = 0;
    template <class S, class F>
    static void Fields(S& r, F& f)
    {
        f(r.character), f(r.object);
    }
};

// 48/128: a squad member ordered onto a target.
struct SquadTargetRecord {
    static constexpr MessageId Id = SquadTarget;
    static constexpr const char* Name = "squad target";
    std::uint16_t soldier = 0;
    std::uint16_t target = 0;
    template <class S, class F>
    static void Fields(S& r, F& f)
    {
        f(r.soldier), f(r.target);
    }
};

// 71: an object's new health; above 100 the host bans the sender.
struct HealthRecord {
    static constexpr MessageId Id = Health;
    static constexpr const char* Name = "health";
    std::uint16_t object = 0;
    std::int32_t health = 0;
    template <class S, class F>
    static void Fields(S& r, F& f)
    {
        f(r.object), f(r.health);
    }
};

// 79/80: damage taken, as Character::TakeDamage reports it, with the weapon's name.
struct DamageReportRecord {
    static constexpr MessageId Id = DamageReport;
    static constexpr const char* Name = "damage report";
    static constexpr std::size_t WeaponNameLimit = 40;
    std::uint16_t victim = 0;
    Vector3 hitPosition;
    Vector3 hitDirection;
    std::array<std::uint32_t, 3> hit{};
    std::uint16_t amount = 0;
    std::uint16_t attacker = 0;
    std::uint16_t weapon = 0;
    std::uint8_t flags = 0;
    Text<WeaponNameLimit> weaponName;
    template <class S, class F>
    static void Fields(S& r, F& f)
    {
        f(r.victim), f(r.hitPosition), f(r.hitDirection), f(r.hit), f(r.amount), f(r.attacker), f(r.weapon),
            f(r.flags), f(r.weaponName);
    }
};

// 81: a character respawned.
struct RespawnCharacterRecord {
    static constexpr MessageId Id = RespawnCharacter;
    static constexpr const char* Name = "respawn character";
    std::uint16_t character = 0;
    std::array<std::uint8_t, 5> further{};
    template <class S, class F>
    static void Fields(S& r, F& f)
    {
        f(r.character), f(r.further);
    }
};

// 90/91 and 92/93: posture one step back or forward.
template <MessageId I>
struct PostureStepRecord {
    static constexpr MessageId Id = I;
    static constexpr const char* Name = "posture step";
    std::uint16_t character = 0;
    std::uint8_t value = 0;
    template <class S, class F>
    static void Fields(S& r, F& f)
    {
        f(r.character), f(r.value);
    }
};
using PosturePreviousRecord = PostureStepRecord<PosturePrevious>;
using PostureNextRecord = PostureStepRecord<PostureNext>;

// 100: an explosive item disarmed or removed.
using ExplosiveRemovedRecord = ObjectRecord<ExplosiveRemoved>;

// 102: an AI soldier attacks a target.
struct AIAttackRecord {
    static constexpr MessageId Id = AIAttack;
    static constexpr const char* Name = "AI attack";
    std::uint16_t soldier = 0;
    std::uint16_t target = 0;
    Vector3 targetPosition;
    std::array<float, 7> aim{};
    template <class S, class F>
    static void Fields(S& r, F& f)
    {
        f(r.soldier), f(r.target), f(r.targetPosition), f(r.aim);
    }
};

// 103: an AI soldier takes a target; kept at 31 bytes with a zero tail.
struct AITargetRecord {
    static constexpr MessageId Id = AITarget;
    static constexpr const char* Name = "AI target";
    static constexpr std::size_t Padding = 6;
    std::uint16_t soldier = 0;
    std::uint16_t target = 0;
    Vector3 position;
    std::uint16_t value = 0;
    std::uint8_t mode = 0;
    template <class S, class F>
    static void Fields(S& r, F& f)
    {
        f(r.soldier), f(r.target), f(r.position), f(r.value), f(r.mode);
    }

    // The rating as the record carries it, a whole number: below nothing is no rating at all, and
    // the engaging ratings (above 10000) fit well inside its range.
    static std::uint16_t RatingOf(float rating)
    {
        return std::uint16_t(std::isfinite(rating) ? std::clamp(rating, 0.0f, 65535.0f) : 0.0f);
    }
};

// 125: a value stored on an object.
struct ObjectValueRecord {
    static constexpr MessageId Id = ObjectValue;
    static constexpr const char* Name = "object value";
    std::uint16_t object = 0;
    std::uint32_t value = 0;
    template <class S, class F>
    static void Fields(S& r, F& f)
    {
        f(r.object), f(r.value);
    }
};

// 132: soldier state 3 for a while; kept at 9 bytes with a zero tail.
struct SoldierStateRecord {
    static constexpr MessageId Id = SoldierState;
    static constexpr const char* Name = "soldier state";
    static constexpr std::size_t Padding = 1;
    std::uint16_t soldier = 0;
    std::uint8_t value = 0;
    float seconds = 0.0f;
    template <class S, class F>
    static void Fields(S& r, F& f)
    {
        f(r.soldier), f(r.value), f(r.seconds);
    }
};

// 134/135: damage dealt.
struct DamageRecord {
    static constexpr MessageId Id = Damage;
    static constexpr const char* Name = "damage";
    std::uint16_t amount = 0;
    std::uint16_t victim = 0;
    std::uint16_t attacker = 0;
    template <class S, class F>
    static void Fields(S& r, F& f)
    {
        f(r.amount), f(r.victim), f(r.attacker);
    }
};

// 136/137: a grenade thrown.
struct GrenadeThrownRecord {
    static constexpr MessageId Id = GrenadeThrown;
    static constexpr const char* Name = "grenade thrown";
    std::uint16_t thrower = 0;
    std::uint16_t grenade = 0;
    std::uint32_t value = 0;
    template <class S, class F>
    static void Fields(S& r, F& f)
    {
        f(r.thrower), f(r.grenade), f(r.value);
    }
};

// 145 from a client: a timed explosive placed.
struct PlaceTimedExplosiveRecord {
    static constexpr MessageId Id = TimedExplosive;
    static constexpr const char* Name = "place timed explosive";
    std::uint16_t placer = 0;
    std::uint16_t value = 0;
    std::uint16_t explosive = 0;
    float timer = 0.0f; // seconds
    template <class S, class F>
    static void Fields(S& r, F& f)
    {
        f(r.placer), f(r.value), f(r.explosive), f(r.timer);
    }
};

// 145 from the host: the same with the bomb it made.
struct TimedExplosivePlacedRecord {
    static constexpr MessageId Id = TimedExplosive;
    static constexpr const char* Name = "timed explosive placed";
    std::uint16_t placer = 0;
    std::uint16_t value = 0;
    std::uint16_t explosive = 0;
    float timer = 0.0f;
    std::uint16_t bomb = 0;
    template <class S, class F>
    static void Fields(S& r, F& f)
    {
        f(r.placer), f(r.value), f(r.explosive), f(r.timer), f(r.bomb);
    }
};

// 177/178: a death, with the weapon's name.
struct DeathRecord {
    static constexpr MessageId Id = Death;
    static constexpr const char* Name = "death";
    static constexpr std::size_t WeaponNameLimit = 40;
    std::uint16_t victim = 0;
    std::uint16_t killer = 0;
    std::uint8_t weaponKind = 0;
    Text<WeaponNameLimit> weaponName;
    template <class S, class F>
    static void Fields(S& r, F& f)
    {
        f(r.victim), f(r.killer), f(r.weaponKind), f(r.weaponName);
    }
};

// 180: blast damage the host dealt to a loose item or a vehicle: the object, the damage, the point
// it struck and the blast's direction there (a unit vector, or none).
struct WorldObjectDamageRecord {
    static constexpr MessageId Id = WorldObjectDamage;
    static constexpr const char* Name = "world object damage";
    // No blast deals more: a larger figure is no blast's.
    static constexpr std::int32_t MostDamage = 100000;
    std::uint16_t object = 0;
    std::int32_t damage = 0;
    Vector3 point;
    Vector3 direction;
    template <class S, class F>
    static void Fields(S& r, F& f)
    {
        f(r.object), f.UpTo32(r.damage, MostDamage), f(r.point), f(r.direction);
    }
};

// 185: an item dropped by its holder where he stands (a player's drop key, or the host's word
// that a vehicle is destroyed, which its driver then leaves).
using DropItemRecord = ObjectRecord<DropItem>;

// 189: Character::SetPosture.
struct SetPostureRecord {
    static constexpr MessageId Id = SetPosture;
    static constexpr const char* Name = "set posture";
    std::uint16_t character = 0;
    std::uint8_t posture = 0;
    template <class S, class F>
    static void Fields(S& r, F& f)
    {
        f(r.character), f(r.posture);
    }
};

} // namespace protocol
