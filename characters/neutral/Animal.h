#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "characters/neutral/Companion.h"

// The guard dog of the map's animal props: a soldier of the enemy's kind that senses the squads'
// soldiers, barks when it notices one, runs at its target along a planned route and bites with
// its held "Dog Bite"; it whimpers when hurt and can be killed. It keeps the neutral's saved block
// (CompanionBlock) and health reset.
//
// Its body may be its own: a four-legged model on a skeleton of its own, and an animation table in
// "<model folder>/animinfo.txt" that names the dog's animation for every row the characters ask
// for (its walk where a soldier walks, its bite where a soldier fires, and so on), with the
// animations beside it; such a dog never copies a soldier's animations. A model folder without a
// table of its own plays the soldiers' animations through a copy of the template's controller.
//
// The saved block: the formation prefix; the soldier's block; version 2 (1); the saved int (4);
// the death-voice byte (1); the three saved bytes (1 each); the death timer (float).
class Animal : public Companion {
public:
    static constexpr const char* kVoiceFolder = "Sound/Dog";

    // The sensor file is read from "MultiTXT/" on a connected network client. The five sets of
    // "Sound/Dog" are loaded here; the alert set comes with LoadVoices.
    Animal(const char* modelFolder, const char* sensorFile, const char* const* loadoutNames, int loadoutCount);
    ~Animal() override;

    // The row of the animation table its bite plays from (the soldiers' firing row).
    static constexpr int kBiteAnimation = 18;

    void LoadAnimationInfo() override;
    void LoadModel(Device* device, const char* modelPath) override;
    void LoadAnimations(const char* folder, int set) override;
    void Update(float elapsed) override;
    void Load(SaveStream* stream) override;
    void Save(SaveStream* stream) override;
    bool Draw(Device* device) override;
    void TakeDamage(int amount, const Vector3& point, const Vector3& direction, HitResult* record, int weaponID,
                    int attackerID, bool shortForm) override;

    void ClearTarget();
    int ScaleDamage(int amount);

    std::int32_t savedInt = 0;
    float senseTimer = 0.0f;
    float senseInterval = 0.2f;
    std::uint8_t firstContact = 1;
    // Where its animation table and animations are: the model folder with a slash.
    std::string animationFolder;
    // Whether that folder holds an animation table (else it shares the soldiers').
    bool ownAnimations = false;
    // The second is the pending zero-in request; the others are kept in the block only.
    std::array<std::uint8_t, 3> savedBytes{};

protected:
    void UpdateChargeAttack(float elapsed) override;

private:
    void UpdateHeight();
    void Sense();
    void Announce();
    void GiveUpTarget() override { ClearTarget(); }
    bool TakeZeroInRequest() override;
    void ChooseAttackState() override { SetState(StateChargeAttack, kNoLimit); }
    bool TargetOutOfReach() override;
    void SayEndSearch() override { Say(VoiceSets::EndSearch); }
};
