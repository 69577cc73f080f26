#pragma once

#include <memory>
#include <vector>

class MissionLevel;
class Sound2D;
class Sound3D;
class SoundStream;
struct Vector3;

// The mission's interface and world sounds, made once, with the music's and the ambience's
// running state and the level's ambient loops; the level's sounds are played where its camera
// hears them.
class MissionAudio {
public:
    static constexpr int MaximumChitChatVoices = 16;
    static constexpr int HitSoundSetCount = 6;

    explicit MissionAudio(const MissionLevel& level);
    ~MissionAudio();
    MissionAudio(const MissionAudio&) = delete;
    MissionAudio& operator=(const MissionAudio&) = delete;

    // The beep of a chat line shown; nothing while the beep is not loaded.
    void PlayBeep();

    // "%s%02d.wav" from 01 while the file exists, at most maximum; the first missing file throws
    // "Can't load %s", a file that fails "Can't load %s: %s". The number loaded.
    static int LoadVoiceSet(std::unique_ptr<Sound3D>* set, int maximum, const char* basePath, float minimumDistance,
                            float maximumDistance);
    static int LoadVoiceSet2D(std::vector<std::unique_ptr<Sound2D>>& set, int maximum, const char* basePath);
    void LoadVoiceTable(int row, const char* basePath);
    // A footstep of the tile-sound set holding the tile, for the foot, loud or not; silent from
    // 200 units off the camera.
    void PlayTileSound(int foot, int tileIndex, const Vector3& position, bool loud);
    // The volume of a tile sound at that squared distance from the camera; below 0 silent.
    static float TileSoundVolume(float distanceSquared, bool loud);
    // The level's impact and chatter sounds, placed by their distance from the camera: a bullet
    // hit of kind 0 to 5 (body, dirt, glass, metal, rock, wood) as a 2D sound, a body hitting the
    // ground, a car hitting a body, and a chit-chat voice (its handle; -1 when none plays).
    void PlayBulletHitSound(int kind, const Vector3& position);
    void PlayHitGroundSound(const Vector3& position);
    void PlayCarHitBodySound(const Vector3& position);
    int PlayChitChat(const Vector3& position);
    void StopChitChat(int handle);
    // The volume of a bullet hit at that squared distance from the camera; below 0 silent.
    static float BulletHitVolume(float distanceSquared);

    std::vector<std::vector<std::unique_ptr<Sound2D>>> voiceTable;
    std::unique_ptr<Sound2D> beep;
    std::unique_ptr<Sound3D> chitChat[MaximumChitChatVoices];
    int chitChatCount = 0;
    std::vector<std::unique_ptr<Sound2D>> hitSounds[HitSoundSetCount];
    std::unique_ptr<Sound2D> heartBeat, noise, mapSound;
    std::unique_ptr<Sound3D> doorLocked, pickUpItem, pickUpGun, dropItem, carHitBody;
    std::unique_ptr<Sound3D> hitGround[3];
    std::vector<std::unique_ptr<Sound2D>> ambientSounds;
    char musicNames[2][256] = {};
    float musicTimer = 0.0f;
    bool battleMusic = false;
    int ambientToggle = 0;
    int heartBeatHandle = -1, noiseHandle = -1;
    int beepHandle = -1; // the last play of the beep (a received chat line)
    // The spoken message of the last completed objective, until the next one or the unload.
    std::unique_ptr<SoundStream> objectiveMessage;

private:
    const MissionLevel& level;
};
