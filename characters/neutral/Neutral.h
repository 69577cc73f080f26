#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "characters/neutral/Companion.h"

// A villager of the map's neutral props. It watches the squads' soldiers through its sensor,
// notices them, warns the neutrals near it, may raise the alarm, and cowers from a hostile target
// until the squad has gone; otherwise it walks its patrol, follows its formation or stands idle.
// Far from the camera it moves the cheap way; it is drawn only near the camera or when targeted.
//
// The saved block (CompanionBlock): the formation prefix; the soldier's block; version 2 (1);
// block value A (float), the death-line byte (1), the three block bytes (1 each), block value B
// (int32).
class Neutral : public Companion {
public:
    // The sensor file is read from "MultiTXT/" on a connected network client; the five categories
    // of the voice folder are loaded here, the alert lines with LoadVoices. The two further texts
    // are kept as given.
    Neutral(const char* modelName, const char* sensorFile, const char* voiceFolder, const char* firstText = nullptr,
            const char* secondText = nullptr);
    ~Neutral() override;

    void Update(float elapsed) override;
    void Load(SaveStream* stream) override;
    void Save(SaveStream* stream) override;
    void ResetHealth() override;
    bool Draw(Device* device) override;
    void TakeDamage(int amount, const Vector3& point, const Vector3& direction, HitResult* record, int weaponID,
                    int attackerID, bool shortForm) override;

    void LoseTarget();
    // The damage left after the difficulty, the damage-realism option and the toughness.
    int ScaleDamage(int amount);

    float blockValueA = 0.0f;
    float lookTimer = 0.0f;
    float lookInterval = 0.2f;
    std::int32_t blockValueB = 0;
    std::uint8_t mayRaiseAlarm = 1;
    std::array<std::uint8_t, 3> blockBytes{0, 1, 0};
    // Set by LoseTarget: the next notice warns the other neutrals.
    std::uint8_t warn = 0;
    std::string firstText, secondText;

private:
    void UpdateHeight();
    // Whether a waypoint of any character's patrol lies within the distance.
    bool PatrolRouteWithin(float distanceSquared) const;
    // Senses the characters and the mission's objects; the largest sight stimulus of the pass.
    float Look();
    void Notice();
    void Decide();
};
