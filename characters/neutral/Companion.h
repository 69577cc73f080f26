#pragma once

#include <cstdint>
#include <functional>

#include "characters/ai/Soldier.h"
#include "characters/neutral/VoiceSets.h"

// What a villager (Neutral) and a guard dog (Animal) share beyond the soldier: their six voice
// sets, the skills they answer with, the lives and health reset of the map's computer-driven
// characters, no posture orders, the distances each frame starts with, and the death timer. Each
// keeps its own saved block tail, sensing and choice of state.
class Companion : public Soldier {
public:
    static constexpr const char* kFormationFile = "Ranger File.for";

    void ResetHealth() override;
    // Neither takes posture orders.
    void SetPosture(int target) override { (void)target; }
    void ResetLives() override;
    float GetSkill(int index) override;
    // Up to three lines of the folder as the alert set, heard up to VoiceSets::kFar and at full
    // volume within the class's own near distance.
    virtual void LoadVoices(const char* folder);

    std::function<void()> alarmTrigger;
    // Whether its death line may play.
    std::uint8_t deathLine = 1;
    float skill = 0.7f;
    float toughness = 0.5f;
    int defaultPosture = Standing;
    VoiceSets voices;
    float squadDistanceSquared = 0.0f;
    float cameraDistanceSquared = 0.0f;
    float farDistanceSquared = 0.0f;
    float deathTimer = 0.0f;

protected:
    explicit Companion(float alertNear) : alertNear(alertNear) {}
    ~Companion() override;

    // The sensor (from "MultiTXT/" on a connected network client) and the five voice sets of the
    // folder; the full body update runs for a while, so that it settles on the ground even far
    // from the camera.
    void LoadSensorAndVoices(const char* sensorFile, const char* voiceFolder);
    bool TargetIsCharacter() const;
    void Say(int set) { voices.Play(set, position); }
    // The squared distances to the nearest squad member, the camera and the camera's far plane,
    // and the level of detail.
    void UpdateDistances();

private:
    float alertNear;
};
