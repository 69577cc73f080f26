// How a soldier is perceived, how it rates and keeps a target, calls comrades, chooses a fighting
// posture and leads a formation.
#include <algorithm>
#include <cmath>

#include "characters/ai/AIMissionServices.h"
#include "characters/ai/AILevelView.h"
#include "characters/objects/CarriedItem.h"
#include "characters/ai/Formation.h"
#include "characters/level/LevelScene.h"
#include "characters/level/RunningLevel.h"
#include "characters/ai/Soldier.h"
#include "characters/level/WeaponQueries.h"

namespace {

constexpr int kInfiltration = 8;
constexpr int kMissionEventType = 4;

// Whether the line between two points is clear of the world (vehicles handled by the mission).
bool LineIsClear(const Vector3& from, const Vector3& to, Character* a, Character* b)
{
    HitResult ray;
    ray.Clear();
    ray.origin = from;
    Vector3 direction = to - from;
    const float length = direction.Length();
    // A zero or not-a-number length counts as clear, which also keeps Normalize away from a zero
    // vector.
    if (!(length > 0.0f))
        return true;
    ray.direction = direction.Normalize();
    // A hit beyond the segment leaves the line clear, so the pick need not look past its end.
    const float limit = std::min(RunningLevel::AI().CameraFar(), length);
    const bool hit = RunningLevel::AI().PickLine(ray, limit, nullptr, a, b);
    // No reported hit, or a hit farther than the segment's end, leaves the line clear; a hit at or
    // before the end blocks it.
    return !hit || ray.distance > length;
}

} // namespace

// Recomputes visibility, noise and size from scratch on each call. A riding soldier gets no
// visibility or movement noise of his own, only what the held item adds.
void Soldier::UpdateStimuli()
{
    GetHeadPosition(&eyePosition);
    visibility = noise = size = 0.0f;
    const float k = GetSkill(kInfiltration);
    const int members = GetFormationSize();
    if (!IsRiding()) {
        const char* key = "maxrecogdistday";
        switch (RunningLevel::AI().LightingCondition()) {
        case 1: case 4: key = "maxrecogdistnight"; break;
        case 2: case 3: key = "maxrecogdistdawnduskovercast"; break;
        default: break;
        }
        // Example: a mission stat of 300 at posture 1 gives d = 275, which is above that posture's
        // floor of 145, so visibility = 100 × 275 / 125 = 220.
        const float m = MissionAIStat(key, 300.0f);
        float d = m - 25.0f * float(posture);
        // Capping d at 399 keeps the denominator at least 1, so visibility tops out at 39900.
        if (d >= 400.0f)
            d = 399.0f;
        // The floor rises by 25 for each step posture falls below 2: 120 at posture 2, 145 at 1,
        // 170 at 0.
        const float floor = 120.0f + 25.0f * float(2 - posture);
        if (d < floor)
            d = floor;
        visibility = 100.0f * d / (400.0f - d);
    }
    // The formation shares its members' visibility and noise; the held item's values come on top.
    if (members > 1)
        visibility /= float(members);
    if (heldItem)
        visibility += float(heldItem->visibility);
    if (!IsRiding()) {
        if (velocity.LengthSquared() > 0.01f) {
            // Movement noise is 10 per step below posture 3, plus 20 when running; posture 2
            // running gives 30.
            noise = 10.0f * float(3 - posture);
            if (running)
                noise += 20.0f;
        }
        if (IsPlayingSound())
            noise += 40.0f;
        // The infiltration skill scales the noise: a skill of 2 silences it and 0 doubles it. With
        // skill 0.5 the 30 above becomes 45, and a two-member formation halves that to 22.5.
        noise = (2.0f - k) * noise;
        if (members > 1)
            noise /= float(members);
    }
    if (heldItem) {
        noise += float(heldItem->noiseLevel);
        size = 20.0f + float(heldItem->size);
    } else {
        size = 20.0f;
    }
}

// The rating is built in layers: the stimuli, 50 if seen, 5000 for a noticed target, 10000 for a
// clear line, 1000 more, then the item's own rating, less health and 100 per other soldier aiming
// here. Example: sight 60 and sound 10 give 120 with the seen bonus, then 5120, 15120, 16120;
// health 100 and one other targeter leave 15920.
float Soldier::GetTargetRating(GameObject* observerObject, const Stimulus* stimulus, float distanceSquared)
{
    auto* observer = dynamic_cast<Soldier*>(observerObject);
    if (!observer || !stimulus)
        return 0.0f;
    const bool inTank = HoldsVehicle() && VehicleTypeOf(heldItem) == 1;
    // A target holding vehicle type 1 rates 0 for squad observers, and for enemy observers whose
    // held weapon is not anti-tank.
    if ((inTank && observer->kind == SquadKind) ||
        (observer->kind == EnemyKind && !WeaponIsAntiTank(observer->heldItem) && inTank))
        return 0.0f;
    float r = stimulus->sight + stimulus->third + stimulus->sound;
    if (stimulus->sight > 0.0f)
        r += 50.0f;
    const bool current = observer->target.target == this;
    if (stimulus->sight <= stimulus->distancePercent) {
        // Below the distance threshold only the small rating is returned. The exception is an
        // observer that already holds this target above 5000 and still sees it, or is in the
        // running phase of a fading attack; this keeps a lock from dropping as soon as sight
        // weakens.
        const bool keep = current && observer->target.rating > 5000.0f &&
                          (stimulus->sight > 0.0f || (observer->state == StateFadeAttack && observer->phase == Running));
        if (!keep)
            return r;
    }
    r += 5000.0f;
    bool blockedByFriend = false;
    // Only squad observers check for a friend in their line of fire, and only within the first
    // squad that lists them. The forward axis comes from the observer's world matrix.
    if (observer->kind == SquadKind) {
        for (const std::vector<Character*>& squad : RunningLevel::AI().Squads()) {
            if (std::find(squad.begin(), squad.end(), observer) == squad.end())
                continue;
            const Vector3 forward(observer->world.m[8], observer->world.m[9], observer->world.m[10]);
            for (Character* member : squad) {
                if (!member || member == observer || member->GetID() == observer->GetID())
                    continue;
                float t = 0.0f;
                // A squad member whose radius-2 cylinder crosses that forward ray denies the
                // clear-line bonus.
                if (RayCylinderIntersect(observer->position, forward, member->position, 2.0f, &t)) {
                    blockedByFriend = true;
                    break;
                }
            }
            break;
        }
    }
    if (!blockedByFriend) {
        Vector3 aimFrom;
        GetAimPoint(0, &aimFrom);
        Vector3 head;
        observer->GetHeadPosition(&head);
        if (observer->posture != Prone)
            head.y -= 1.0f;
        // The line runs from this target's aim point to the observer's head, lowered by 1 unless
        // the observer is prone, and the pick ignores both of them.
        if (LineIsClear(aimFrom, head, this, observer))
            r += 10000.0f;
    }
    r += 1000.0f;
    if (heldItem)
        r += heldItem->GetTargetRating(observer, stimulus, distanceSquared);
    // The observer's own count is taken off when this is already its target, so holding a target
    // does not lower that target's rating.
    return r - float(health) - 100.0f * float(targetedByCount - (current ? 1 : 0));
}

void Soldier::ConsiderTarget(GameObject* candidate, const Stimulus& stimulus, float distanceSquared)
{
    if (!candidate || candidate == this)
        return;
    // The candidate rates itself from this soldier's point of view.
    const float x = candidate->GetTargetRating(this, &stimulus, distanceSquared);
    // The current target only refreshes its figures. A new candidate must beat the held rating, so
    // a tie keeps the old target.
    if (candidate == target.target) {
        target.rating = x;
        target.sightStimulus = stimulus.sight;
        target.distanceSquared = distanceSquared;
    } else if (x > target.rating) {
        target.Clear();
        target.target = candidate;
        target.id = candidate->GetID();
        // The new target's count of soldiers aiming at it goes up.
        ++candidate->targetedByCount;
        target.sightStimulus = stimulus.sight;
        target.rating = x;
        target.distanceSquared = distanceSquared;
    } else {
        return;
    }
    bool firing = false;
    if (candidate->objectType == CharacterType) {
        auto* person = dynamic_cast<Character*>(candidate);
        CarriedItem* held = person ? person->GetHeldItem() : nullptr;
        firing = held && held->category == CarriedItem::Weapon && held->IsInUse();
    }
    // A rating above 100, an object of the mission event type, or a character using a held weapon
    // marks the target hostile; nothing in this method sets the flag back to 0.
    if (target.rating > 100.0f || candidate->objectType == kMissionEventType || firing)
        target.hostile = 1;
}

void Soldier::SetTarget(GameObject* newTarget, float rating, bool hostile)
{
    target.Clear();
    // A null target leaves the record cleared.
    if (!newTarget)
        return;
    target.target = newTarget;
    target.id = newTarget->GetID();
    ++newTarget->targetedByCount;
    target.rating = rating;
    target.hostile = hostile ? 1 : 0;
    // The distance is taken now, and sight stays 0 until ConsiderTarget next refreshes it.
    target.distanceSquared = position.DistanceSquared(newTarget->position);
    target.sightStimulus = 0.0f;
}

// Each soldier of the given kind within the radius is alerted at most once, because alerted
// soldiers are skipped. Each one gets the target at rating 1000, marked hostile, and the
// look-around state with 5.0.
void Soldier::AlertNearby(int characterKind, float radius, GameObject* alertTarget)
{
    if (roles & Inactive)
        return;
    for (Character* other : RunningLevel::Scene().Characters()) {
        auto* comrade = dynamic_cast<Soldier*>(other);
        if (!comrade || comrade == this || comrade->kind != characterKind || comrade->alerted)
            continue;
        // Squared distances are compared, so a radius of 20 admits soldiers within 400 squared
        // units.
        if (comrade->position.DistanceSquared(position) > radius * radius)
            continue;
        comrade->alerted = true;
        comrade->SetTarget(alertTarget, 1000.0f, true);
        comrade->SetState(StateLookAround, 5.0f);
    }
}

bool Soldier::HearsGunfire()
{
    for (const std::vector<Character*>& squad : RunningLevel::AI().Squads()) {
        for (Character* member : squad) {
            // Per squad only the first non-null member whose controller is not 2 is checked,
            // because the loop breaks after it. A weapon in use within 400 units (160000 squared)
            // counts as gunfire.
            if (!member || member->GetController() == 2)
                continue;
            CarriedItem* held = member->GetHeldItem();
            if (held && held->category == CarriedItem::Weapon && held->IsInUse() &&
                member->position.DistanceSquared(position) < 160000.0f)
                return true;
            break;
        }
    }
    // Otherwise only having been shot at counts.
    return shotAt != 0;
}

void Soldier::ChooseAttackPosture()
{
    // The posture is left as it is for targets closer than 30 units, during a charge, or with a
    // melee weapon.
    if ((target.target && target.distanceSquared < 900.0f) || state == StateChargeAttack || WeaponIsMelee(heldItem))
        return;
    auto* person = target.target && target.target->objectType == CharacterType
                       ? dynamic_cast<Character*>(target.target)
                       : nullptr;
    if (!person) {
        const float d = target.target ? target.distanceSquared : 0.0f;
        // Without a character target, distance picks the posture: under 100 prone, under 200
        // crouching, else standing. No target at all gives 0, so prone.
        SetPosture(d < 10000.0f ? Prone : d < 40000.0f ? Crouching : Standing);
        return;
    }
    Vector3 aim;
    person->GetHeadPosition(&aim);
    if (person->posture != Prone)
        aim.y -= 1.0f;
    float tile = 0.0f;
    // Heights 2, 4 and 6 above the feet stand for prone, crouching and standing, and the lowest
    // height with a clear line to the aim point wins. An automatic rifle, a fading attack within
    // 150 units, or a positive tile value starts the search at crouching. If no height is clear,
    // the posture stays.
    int start = 2;
    if (WeaponIsAutoRifle(heldItem) || (state == StateFadeAttack && target.distanceSquared < 22500.0f) ||
        (RunningLevel::AI().TilePropertyValue(position, &tile) && tile > 0.0f))
        start = 4;
    for (int h = start; h <= 6; h += 2) {
        if (LineIsClear(position + Vector3(0.0f, float(h), 0.0f), aim, this, person)) {
            SetPosture(h == 2 ? Prone : h == 4 ? Crouching : Standing);
            return;
        }
    }
}

// Only the formation's leader runs this.
void Soldier::UpdateFormationLeader()
{
    if (!LeadsFormation())
        return;
    Formation* formation = formationLink->formation;
    auto forEachMember = [&](auto&& action) {
        for (FormationMember* member : formation->members) {
            if (auto* soldier = dynamic_cast<Soldier*>(member->character))
                action(*soldier);
        }
    };
    // While standing still: once the leader is more than 5 units from the anchor, the anchor moves
    // to him and each member gets a follow slack of 3 × Draw() and a re-anchor flag.
    if (velocity.LengthSquared() <= 0.001f) {
        if (position.DistanceSquared(formation->anchor) > 25.0f) {
            formation->anchor = position;
            formation->movedSquared = 0.0f;
            // A new anchor ends any hold the squad was put on: the followers take their places
            // round the leader where he now stands.
            formation->holdPositions = 0;
            forEachMember([&](Soldier& s) {
                s.followSlack = 3.0f * Draw();
                s.reanchor = 1;
            });
        }
        if (RunningLevel::AI().IsDebugDraw())
            PlaceFormationMarkers();
        return;
    }
    // While moving: wasWithin is read before movedSquared is refreshed, so the reform flag is set
    // only on the update where the leader first passes 5 units from the anchor.
    const bool wasWithin = formation->movedSquared <= 25.0f;
    formation->movedSquared = position.DistanceSquared(formation->anchor);
    if (formation->movedSquared > 25.0f) {
        const Vector3 anchored(formation->orientation.m[6], formation->orientation.m[7], formation->orientation.m[8]);
        const Vector3 facing(rotation.m[6], rotation.m[7], rotation.m[8]);
        // A facing whose dot with the stored orientation falls below 0.9 replaces it; the old
        // orientation is kept as previous, and each following member gets a delay of 1.5 × Draw().
        if (anchored.Dot(facing) < 0.9f) {
            formation->previousOrientation = formation->orientation;
            formation->orientation = rotation;
            forEachMember([&](Soldier& s) {
                if (s.state == StateFollow)
                    s.followDelay = 1.5f * Draw();
            });
        }
        if (wasWithin)
            forEachMember([&](Soldier& s) { s.reformFlag = 1; });
    }
    if (RunningLevel::AI().IsDebugDraw())
        PlaceFormationMarkers();
}
