/*
 * Makes a knife stab that does all its work in its constructor and is never active afterwards. It
 * finds living characters within a forward cone and within reach of the attacker, and hits each of
 * them. An alerted victim, or any victim of a prone attacker, takes random damage between low and
 * high. Any other victim takes 1000 damage.
 */
#include "items/projectiles/KnifeStab.h"

#include "characters/objects/CarriedItem.h"
#include "characters/body/Character.h"
#include "characters/enemy/Enemy.h"
#include "characters/level/LevelScene.h"
#include "characters/level/RunningLevel.h"
#include "engine/core/RandomMT.h"
#include "items/ItemServices.h"

namespace {

// The cosine limit of about 0.87 gives a cone of roughly 29.5° to each side of the attacker's
// facing.
constexpr float kConeCosine = 0.87f;
constexpr int kKnifeMasterySkill = 5;

} // namespace

KnifeStab::KnifeStab(const Vector3& stabStart, const Vector3& stabDirection, float reach, Character* attacker,
                     float low, float high)
{
    active = false;
    start = stabStart;
    direction = stabDirection;
    // Without an attacker there is no weapon, no count and no victim.
    if (!attacker)
        return;
    const CarriedItem* held = attacker->GetHeldItem();
    weaponID = held && held->HasID() ? held->GetStoredID() : 0xFFFF;
    attackerID = std::uint16_t(attacker->GetID());
    if (attacker->kind == Character::SquadKind)
        squadIndex = ItemsLocalSquadIndex(attacker);
    ItemsCount(4, squadIndex);

    // The facing is the attacker's third rotation row, flattened onto the ground.
    Vector3 facing(attacker->rotation.m[6], 0.0f, attacker->rotation.m[8]);
    facing.Normalize();
    // The limit is compared with squared distances. Mastery adds 4 to the squared value, so a
    // reach of 3 gives 13, about 3.6 units.
    float limit = reach * reach;
    ItemServices& services = LevelItemServices();
    if (squadIndex >= 0 && services.HasSkillMastery(squadIndex, kKnifeMasterySkill))
        limit += 4.0f;
    const int lowDamage = int(low);
    const int highDamage = int(high);
    // The list may change while victims die; walk a copy.
    const std::vector<Character*> everyone = RunningLevel::Scene().Characters();
    for (Character* victim : everyone) {
        if (!victim || victim == attacker || victim->health <= 0)
            continue;
        Vector3 toVictim = victim->position - attacker->position;
        toVictim.y = 0.0f;
        toVictim.Normalize();
        if (toVictim.Dot(facing) < kConeCosine)
            continue;
        if (victim->position.DistanceSquared(attacker->position) > limit)
            continue;
        int damage;
        if (victim->alerted || attacker->posture == Character::Prone) {
            const std::uint32_t draw = randomMT();
            // An empty range still draws, so the shared generator stays in step, and gives low.
            damage = highDamage > lowDamage ? int(draw % std::uint32_t(highDamage - lowDamage)) + lowDamage : lowDamage;
        } else {
            damage = 1000;
            // Taken unaware, an enemy dies without his death cry.
            if (victim->kind == Character::EnemyKind)
                if (auto* enemy = dynamic_cast<Enemy*>(victim))
                    enemy->deathVoice = 0;
            ItemsCount(5, squadIndex);
        }
        HitResult hit;
        hit.Clear();
        // The hit is placed 3 units above the victim's position, with its normal pointing back
        // toward the attacker.
        hit.hitPoint = victim->position + Vector3(0, 3, 0);
        hit.distance = 0.0f;
        Vector3 back = attacker->position - victim->position;
        back.Normalize();
        hit.normal = back;
        victim->lastHitBone = -1;
        victim->lastHitPointsBack = true;
        HitCharacter(victim, damage, hit, back, attacker, squadIndex);
        ++victims;
    }
}
