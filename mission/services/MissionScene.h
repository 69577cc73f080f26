#pragma once

#include "characters/body/AnimationSets.h"
#include "characters/body/BodySounds.h"
#include "characters/level/LevelScene.h"

class MissionAudio;
class MissionLevel;
class MissionLevelHost;
class MissionMatch;
class MissionRoster;
class SessionLife;
struct CheatSwitches;

// The switches the scene answers by: the HUD's distance culling, the tutorial mission, and the
// cheats that spare or hide the controlled character.
struct SceneSwitches {
    const bool& distanceCulling;
    const bool& tutorial;
    const CheatSwitches& cheats;
};

// The upper-body animation folders the mission read, and the ambient one among them.
struct UpperBodyFolders {
    const char (*names)[32];
    const int& count;
    const int& ambient;
};

// What the mission's running level answers about its world, characters and loose items.
class MissionScene final : public LevelScene {
public:
    MissionScene(MissionLevel& level, MissionRoster& roster, const MissionMatch& match, const SessionLife& life,
                 MissionLevelHost& host, SceneSwitches switches)
        : level(level), roster(roster), match(match), life(life), host(host), switches(switches)
    {
    }

    Vector3 CameraPosition() override;
    Character* CurrentPlayer() override;
    float GroundHeight(const Vector3& point) override;
    const std::vector<Character*>& Characters() override;
    CarriedItem* RidingVehicle(Character* rider) override;
    bool AreHostile(Character* attacker, Character* victim) override;
    bool IsFriendlyAreaDamage() override;
    bool IsEveryoneHostile() override;
    bool IsDistanceCulling() override;
    bool IsTutorial() override;
    void AddLooseItem(CarriedItem* item) override;
    void RemoveLooseItem(CarriedItem* item) override;
    void DeleteItem(CarriedItem* item) override;
    ParticleEffectCache* ParticleEffects() override;
    bool IsSpared(const Character* victim) override;
    bool IsUnseen(const Character* source) override;
    bool HasTriggerFired(int triggerId) override;
    bool IsPlayShown() override;

private:
    MissionLevel& level;
    MissionRoster& roster;
    const MissionMatch& match;
    const SessionLife& life;
    MissionLevelHost& host;
    SceneSwitches switches;
};

// The mission's upper-body folders as the animation sets; its ambient set is the default one.
class MissionAnimationSets final : public AnimationSets {
public:
    explicit MissionAnimationSets(UpperBodyFolders folders) : folders(folders) {}

    int FindAnimationSet(const char* name) override;
    int AnimationSetCount() override;
    const char* AnimationSetName(int index) override;
    int DefaultAnimationSet() override;

private:
    UpperBodyFolders folders;
};

// The mission's sounds of a character's body.
class MissionBodySounds final : public BodySounds {
public:
    explicit MissionBodySounds(MissionAudio& audio) : audio(audio) {}

    void PlayTileSound(int foot, int tile, const Vector3& position, bool running) override;
    void PlayHitGroundSound(Character* character) override;
    void PlayCarHitBodySound(const Vector3& position) override;

private:
    MissionAudio& audio;
};
