// The neutral's construction, voices, saved block, damage, skills and drawing (NeutralUpdate.cpp
// holds the frame).
#include "characters/neutral/Neutral.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "app/framework/Application.h"
#include "app/framework/Options.h"
#include "characters/ai/AILevelView.h"
#include "characters/ai/AIMissionServices.h"
#include "characters/body/AnimationController.h"
#include "characters/body/TemplateCharacter.h"
#include "characters/enemy/EnemyEvents.h"
#include "characters/enemy/ViewConeDebug.h"
#include "characters/neutral/CompanionBlock.h"
#include "characters/level/LevelScene.h"
#include "characters/level/NetworkSession.h"
#include "characters/level/RunningLevel.h"
#include "engine/animation/AnimatedModel.h"
#include "engine/core/q3DError.h"
#include "engine/serial/SaveStream.h"

Neutral::Neutral(const char* modelName, const char* sensorFile, const char* voiceFolder, const char* first,
                 const char* second)
    : Companion(30.0f), firstText(first ? first : ""), secondText(second ? second : "")
{
    kind = NeutralKind;
    LoadAnimationInfo();
    Application* application = Application::Instance();
    // With no application the model is loaded with a null device, and a null model name is passed
    // as an empty string; a null or empty voice folder falls back to "Sound/Voice".
    LoadModel(application ? application->GetDevice() : nullptr, modelName ? modelName : "");
    LoadSensorAndVoices(sensorFile, voiceFolder && voiceFolder[0] ? voiceFolder : "Sound/Voice");
}

Neutral::~Neutral() = default;

void Neutral::ResetHealth()
{
    Companion::ResetHealth();
    // Block value B, the int32 written last in the saved block, starts again from 0 with the
    // health.
    blockValueB = 0;
}

int Neutral::ScaleDamage(int amount)
{
    return ScaleComputerDamage(amount, false);
}

void Neutral::TakeDamage(int amount, const Vector3& point, const Vector3& direction, HitResult* record, int weaponID,
                         int attackerID, bool shortForm)
{
    // When the enemy side makes neutrals ignore damage, the hit does nothing at all: no scaling,
    // no alert, no voice, and burnDamage is left as it was.
    if (RunningLevel::Enemies().NeutralsIgnoreDamage())
        return;
    // A neutral that holds a vehicle takes the amount unscaled.
    if (!HoldsVehicle())
        amount = ScaleDamage(amount);
    // Health before the hit, so the voices below can tell a hit on a body that was already dead
    // from one on a living neutral.
    const int before = health;
    Character::TakeDamage(amount, point, direction, record, weaponID, attackerID, shortForm);

    const bool senses = HasSenses();
    GameObject* weapon = ObjectOf(weaponID);
    GameObject* attacker = ObjectOf(attackerID);
    // The first hit from a real weapon by another object alerts a living, sensing neutral that is
    // not riding: it targets the attacker and warns the neutrals within 50 units.
    if (health > 0 && !alerted && !IsRiding() && senses && weapon && attacker && attacker != this) {
        alerted = true;
        SetTarget(attacker, 1000.0f, true);
        AlertNearby(NeutralKind, 50.0f, attacker);
    }
    voices.Stop();
    // Any voice is stopped first. Example: health 20 falling to -5 plays the death line (when
    // deathLine is set); health 0 staying at 0 plays nothing; a burn hit that leaves it alive is
    // silent.
    if (before > 0 || health > 0) {
        if (health <= 0) {
            if (deathLine && !IsRiding())
                Say(VoiceSets::Death);
        } else if (!IsRiding() && !burnDamage) {
            Say(VoiceSets::Damage);
        }
    }
    // Cleared after each hit, so a burn only silences the hit that came with it.
    burnDamage = 0;
}

void Neutral::LoseTarget()
{
    alerted = false;
    target.Clear();
    if (!HoldsVehicle()) {
        SelectDefaultItem();
        // Its own posture orders are ignored; this is it getting up again once the scare is over.
        Character::SetPosture(defaultPosture);
    }
    // The next notice warns the neutrals nearby again.
    warn = 1;
    // 90000 is 300 squared: with no patrol waypoint within 300 units, the transform is updated
    // here.
    if (!PatrolRouteWithin(90000.0f))
        SceneNode::UpdateTransform(0.0f);
}

bool Neutral::PatrolRouteWithin(float distanceSquared) const
{
    // Only characters that are AI and have a patrol path count; the first waypoint in range
    // returns true, and an empty scene gives false.
    for (Character* character : RunningLevel::Scene().Characters()) {
        const auto* walker = dynamic_cast<const AI*>(character);
        if (!walker || !walker->patrolPath)
            continue;
        for (const PtrListNode* node = walker->patrolPath->GetHead(); node; node = node->next)
            if (position.DistanceSquared(PathPosition(node)) <= distanceSquared)
                return true;
    }
    return false;
}

// --- saved block ---

void Neutral::Save(SaveStream* stream)
{
    CompanionBlockTail tail;
    // The float and the int32 are stored bit for bit as unsigned words, and Load turns them back
    // the same way.
    tail.first = std::bit_cast<std::uint32_t>(blockValueA);
    tail.deathLine = deathLine;
    tail.bytes = blockBytes;
    tail.last = std::uint32_t(blockValueB);
    SaveCompanionBlock(*this, stream, tail);
}

void Neutral::Load(SaveStream* stream)
{
    // An animation that shares tables takes them from its template first, but only when the
    // template is another character.
    if (GetAnimation() && GetTemplateCharacter() && GetTemplateCharacter() != this &&
        GetTemplateCharacter()->GetAnimation() && GetAnimation()->SharesTables())
        GetAnimation()->CopySharedTables(*GetTemplateCharacter()->GetAnimation());
    // A non-finite value A throws from the check; LoadCompanionBlock then puts the soldier back
    // and rethrows, so none of the assignments below run.
    const CompanionBlockTail tail = LoadCompanionBlock(
        *this, stream, "Neutral", "Incorrect version number in Neutral block", kFormationFile,
        [](const CompanionBlockTail& read) {
            if (!std::isfinite(std::bit_cast<float>(read.first)))
                throw q3DError("The Neutral block's value is not a finite number");
        });
    // After a good load the look timer, the alert and the alarm permission start afresh.
    lookTimer = 0.0f;
    ForgetAlert();
    lookInterval = 0.2f;
    mayRaiseAlarm = 1;
    blockValueA = std::bit_cast<float>(tail.first);
    deathLine = tail.deathLine;
    blockBytes = tail.bytes;
    blockValueB = std::int32_t(tail.last);
    // While this stays above 0, Draw and Update treat the neutral as near the camera.
    loadCountdown = 0.4f;
}

// --- drawing ---

bool Neutral::Draw(Device* device)
{
    // A null device draws nothing and reports false.
    if (!device)
        return false;
    DrawRouteDebug(device);
    const bool targeted = TargetedByCurrentSquad();
    // Written as !(a < b) so a NaN distance counts as far: far, untargeted and not just loaded,
    // the body is hidden and nothing is drawn.
    if (!(cameraDistanceSquared < farDistanceSquared) && !targeted && !(loadCountdown > 0.0f)) {
        HideBody();
        return false;
    }
    noCulling = targeted || loadCountdown > 0.0f;
    const bool drawn = Character::Draw(device);
    // The view cone is drawn only with sensor debugging on and a positive sight range.
    if (RunningLevel::Enemies().IsSensorDebug() && sensor.sightRange > 0.0f)
        DrawViewConeDebug(device, sensor);
    return drawn;
}
