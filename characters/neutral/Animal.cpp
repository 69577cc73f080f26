// The dog's construction, voices, saved block, damage, skills, dropping its target and drawing
// (AnimalUpdate.cpp holds the frame and the charge).
#include "characters/neutral/Animal.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <string>

#include "app/framework/Application.h"
#include "app/framework/Options.h"
#include "characters/ai/AILevelView.h"
#include "characters/ai/AIMissionServices.h"
#include "characters/body/AnimationCache.h"
#include "characters/body/AnimationController.h"
#include "characters/body/AnimationSets.h"
#include "characters/body/TemplateCharacter.h"
#include "characters/enemy/EnemyEvents.h"
#include "characters/enemy/ViewConeDebug.h"
#include "characters/level/CampaignStatistics.h"
#include "characters/level/LevelScene.h"
#include "characters/level/NetworkSession.h"
#include "characters/level/RunningLevel.h"
#include "characters/level/WeaponQueries.h"
#include "characters/neutral/CompanionBlock.h"
#include "characters/objects/CarriedItem.h"
#include "characters/player/Player.h"
#include "engine/animation/AnimatedModel.h"
#include "engine/core/q3DError.h"
#include "engine/filesystem/PackFile.h"
#include "engine/serial/SaveStream.h"

Animal::Animal(const char* modelFolder, const char* sensorFile, const char* const* loadoutNames, int loadoutCount)
    : Companion(VoiceSets::kNear), animationFolder(std::string(modelFolder ? modelFolder : "") + "/")
{
    kind = EnemyKind;
    LoadAnimationInfo();
    Application* application = Application::Instance();
    LoadModel(application ? application->GetDevice() : nullptr, modelFolder ? modelFolder : "");
    if (loadoutNames && loadoutCount > 0)
        SetLoadoutNames(loadoutNames, std::min(loadoutCount, int(kLoadoutCount)));
    LoadSensorAndVoices(sensorFile, kVoiceFolder);
}

Animal::~Animal() = default;

void Animal::LoadAnimationInfo()
{
    // A dog model folder with an animation table of its own (a four-legged body) plays its own
    // animations; any other dog takes the soldiers' controller and tables, as every character does.
    ownAnimations = PackFileCanOpen((animationFolder + "animinfo.txt").c_str());
    if (!ownAnimations) {
        Character::LoadAnimationInfo();
        return;
    }
    // Its own table, never the template's: a dog never becomes the template either, or the
    // soldiers would copy its animations.
    const int sets = std::max(1, RunningLevel::Animations().AnimationSetCount());
    animation = std::make_unique<AnimationController>(animationFolder.c_str(), kChannelCount, sets, kAnimationCount,
                                                      kMaxVariations);
    TakeLevelOptionFiles();
}

void Animal::LoadModel(Device* device, const char* modelPath)
{
    if (!ownAnimations) {
        Character::LoadModel(device, modelPath);
        return;
    }
    // The character's loader copies the template's animations onto every other body; a dog loads
    // its own sets as the template does (through LoadAnimations below), so for the length of the
    // load it stands as the template.
    struct TemplateFor {
        explicit TemplateFor(Character* dog) : previous(GetTemplateCharacter()) { SetTemplateCharacter(dog); }
        ~TemplateFor() { SetTemplateCharacter(previous); }
        Character* previous;
    } loading(this);
    // The mission lists the soldiers' animation folders when it starts; the dog's joins the list
    // when a dog first loads (a folder listed twice keeps each file once).
    AnimationCache::Instance().Build(animationFolder.c_str());
    Character::LoadModel(device, modelPath);
}

void Animal::LoadAnimations(const char* folder, int set)
{
    if (!ownAnimations) {
        Character::LoadAnimations(folder, set);
        return;
    }
    // Every set (one per way of holding a weapon) plays the same dog animations: the first set
    // loads them and the others share its controls.
    if (!animation)
        return;
    if (set == 0)
        animation->LoadAnimationSet(set, animationFolder.c_str());
    else
        animation->ShareSet(set, 0);
}

int Animal::ScaleDamage(int amount)
{
    return ScaleComputerDamage(amount, true);
}

void Animal::TakeDamage(int amount, const Vector3& point, const Vector3& direction, HitResult* record, int weaponID,
                        int attackerID, bool shortForm)
{
    if (RunningLevel::Enemies().EnemiesIgnoreDamage())
        return;
    if (!HoldsVehicle())
        amount = ScaleDamage(amount);
    const int before = health;
    Character::TakeDamage(amount, point, direction, record, weaponID, attackerID, shortForm);

    GameObject* weaponObject = ObjectOf(weaponID);
    CarriedItem* weapon = weaponObject && weaponObject->objectType == ItemType ? static_cast<CarriedItem*>(weaponObject)
                                                                               : nullptr;
    GameObject* attacker = ObjectOf(attackerID);
    const bool senses = HasSenses();
    if (health > 0 && !alerted && !IsRiding() && senses && !WeaponIsExplosive(weapon) && attacker && attacker != this) {
        alerted = true;
        SetTarget(attacker, 1000.0f, true);
        SetState(StateLookAround, 5.0f);
        AlertNearby(EnemyKind, 50.0f, attacker);
    }
    voices.Stop();
    const bool killed = before > 0 && health <= 0;
    if (health > 0 && !IsRiding())
        Say(VoiceSets::Damage);
    else if (killed && deathLine)
        Say(VoiceSets::Death);

    if (killed)
        CreditCampaignKill(attacker);
}

void Animal::ClearTarget()
{
    alerted = false;
    savedInt = 0;
    target.Clear();
    if (HoldsVehicle())
        return;
    SelectDefaultItem();
    SetPosture(defaultPosture);
    bool squadNear = false;
    for (const std::vector<Character*>& squad : RunningLevel::AI().Squads())
        for (Character* member : squad)
            squadNear = squadNear || (member && member->health > 0 && member->position.DistanceSquared(position) < 90000.0f);
    if (!squadNear) {
        firstContact = 1;
        savedBytes[1] = 0;
    }
    mayAlertComrades = 1;
}

// --- saved block ---

void Animal::Save(SaveStream* stream)
{
    CompanionBlockTail tail;
    tail.first = std::uint32_t(savedInt);
    tail.deathLine = deathLine;
    tail.bytes = savedBytes;
    tail.last = std::bit_cast<std::uint32_t>(deathTimer);
    SaveCompanionBlock(*this, stream, tail);
}

void Animal::Load(SaveStream* stream)
{
    // A dog on the soldiers' tables takes them again from the template; its own stay its own.
    if (!ownAnimations && GetAnimation() && GetTemplateCharacter() && GetTemplateCharacter() != this &&
        GetTemplateCharacter()->GetAnimation() && GetAnimation()->SharesTables())
        GetAnimation()->CopySharedTables(*GetTemplateCharacter()->GetAnimation());
    const CompanionBlockTail tail = LoadCompanionBlock(
        *this, stream, "Animal", "Incorrect version number in Animal block", kFormationFile,
        [](const CompanionBlockTail& read) {
            if (!std::isfinite(std::bit_cast<float>(read.last)))
                throw q3DError("The Animal block's death timer is not a finite number");
        });
    savedInt = std::int32_t(tail.first);
    senseInterval = 0.2f;
    senseTimer = 0.0f;
    ForgetAlert();
    firstContact = 1;
    deathLine = tail.deathLine;
    savedBytes = tail.bytes;
    deathTimer = std::bit_cast<float>(tail.last);
    loadCountdown = 0.4f;
}

// --- drawing ---

bool Animal::Draw(Device* device)
{
    if (!device)
        return false;
    DrawRouteDebug(device);
    const bool targeted = TargetedByCurrentSquad();
    if (cameraDistanceSquared >= farDistanceSquared && !targeted) {
        HideBody();
        return false;
    }
    const bool drawn = Character::Draw(device);
    if (RunningLevel::Enemies().IsSensorDebug() && health > 0 && sensor.sightRange > 0.0f)
        DrawViewConeDebug(device, sensor);
    return drawn;
}
