// The level's impact, chatter and footstep sounds, each placed and weighed by its distance from
// the camera, and the numbered voice sets they are loaded from.
#include "mission/rules/MissionAudio.h"

#include "app/framework/Application.h"
#include "engine/core/q3DError.h"
#include "engine/filesystem/PackFileFolderProbe.h"
#include "items/TileSounds.h"
#include "media/SoundSystem.h"
#include "mission/loading/MissionLevel.h"

#include "engine/camera/Camera.h"
#include "engine/core/LocalRandom.h"
#include "media/Sound2D.h"
#include "media/Sound3D.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Bullet hits are heard up to 250 units off, at full volume within 20.
constexpr float BulletHitReachSquared = 62500.0f;
constexpr float BulletHitNearSquared = 400.0f;
// Chit-chat is heard within 300 units.
constexpr float ChitChatReachSquared = 90000.0f;

} // namespace

float MissionAudio::BulletHitVolume(float distanceSquared)
{
    if (!(distanceSquared < BulletHitReachSquared))
        return -1.0f;
    if (distanceSquared < BulletHitNearSquared)
        return 0.5f;
    return (250.0f - std::sqrt(distanceSquared)) * 0.004347826f * 0.5f;
}

void MissionAudio::PlayBulletHitSound(int kind, const Vector3& position)
{
    if (kind < 0 || kind >= HitSoundSetCount || hitSounds[kind].empty() || !level.camera)
        return;
    const float volume = BulletHitVolume((position - level.camera->world.GetTranslation()).LengthSquared());
    if (volume < 0.0f)
        return;
    if (Sound2D* sound = hitSounds[kind][std::size_t(LocalRandom()) % hitSounds[kind].size()].get())
        sound->Play(volume);
}

void MissionAudio::PlayHitGroundSound(const Vector3& position)
{
    Sound3D* sound = hitGround[LocalRandom() % 3].get();
    if (!sound)
        return;
    sound->SetPosition(position.x, position.y, position.z, -1000);
    sound->Play();
}

void MissionAudio::PlayCarHitBodySound(const Vector3& position)
{
    if (!carHitBody)
        return;
    carHitBody->SetPosition(position.x, position.y, position.z, -1000);
    carHitBody->Play();
}

int MissionAudio::PlayChitChat(const Vector3& position)
{
    if (chitChatCount <= 0 || !level.camera)
        return -1;
    if (!((position - level.camera->world.GetTranslation()).LengthSquared() < ChitChatReachSquared))
        return -1;
    Sound3D* voice = chitChat[int(LocalRandom()) % chitChatCount].get();
    if (!voice)
        return -1;
    const int handle = voice->Play();
    if (handle >= 0)
        voice->SetPosition(position.x, position.y, position.z, handle);
    return handle;
}

void MissionAudio::StopChitChat(int handle)
{
    if (handle < 0)
        return;
    // A handle names one voice of the pool: only the chit-chat that owns it stops.
    for (int i = 0; i < chitChatCount; ++i)
        if (chitChat[i] && chitChat[i]->IsPlaying(handle))
            chitChat[i]->Stop(handle);
}

namespace {

// The folder of a numbered sound's base path ("Sound/AVoice1/Follow" lies in "Sound/AVoice1").
PackFileFolderProbe NumberedSoundFolder(const char* basePath)
{
    const std::string base = basePath;
    const std::size_t slash = base.find_last_of("/\\");
    return PackFileFolderProbe(slash == std::string::npos ? "" : base.substr(0, slash).c_str());
}

// The numbered sounds "%s%02d.wav" from 01 while the file exists, at most maximum, each handed to
// keep; the first missing file and a file that fails to load are q3DErrors.
template <typename SoundType, typename Keep>
int LoadNumberedSounds(int maximum, const char* basePath, Keep keep)
{
    SoundSystem* sound = Application::Instance()->GetSoundSystem();
    const PackFileFolderProbe folder = NumberedSoundFolder(basePath);
    int loaded = 0;
    for (int number = 1; number <= maximum; ++number) {
        char path[512];
        std::snprintf(path, sizeof path, "%s%02d.wav", basePath, number);
        if (!folder.CanOpen(path)) {
            if (number == 1)
                throw q3DError("Can't load %s", path);
            break;
        }
        auto voice = std::make_unique<SoundType>();
        if (voice->Create(sound, path) < 0)
            throw q3DError("Can't load %s: %s", path, voice->GetErrorText());
        keep(loaded++, std::move(voice));
    }
    return loaded;
}

} // namespace

int MissionAudio::LoadVoiceSet(std::unique_ptr<Sound3D>* set, int maximum, const char* basePath, float minimumDistance,
                               float maximumDistance)
{
    return LoadNumberedSounds<Sound3D>(maximum, basePath, [&](int index, std::unique_ptr<Sound3D> voice) {
        voice->SetDistances(maximumDistance, minimumDistance, -1000);
        set[index] = std::move(voice);
    });
}

int MissionAudio::LoadVoiceSet2D(std::vector<std::unique_ptr<Sound2D>>& set, int maximum, const char* basePath)
{
    set.clear();
    return LoadNumberedSounds<Sound2D>(maximum, basePath,
                                       [&](int, std::unique_ptr<Sound2D> voice) { set.push_back(std::move(voice)); });
}

void MissionAudio::LoadVoiceTable(int row, const char* basePath)
{
    if (row < 0)
        return;
    const PackFileFolderProbe folder = NumberedSoundFolder(basePath);
    int count = 0;
    for (;; ++count) {
        char path[512];
        std::snprintf(path, sizeof path, "%s%02d.wav", basePath, count + 1);
        if (!folder.CanOpen(path))
            break;
    }
    if (std::size_t(row) >= voiceTable.size())
        voiceTable.resize(std::size_t(row) + 1);
    voiceTable[std::size_t(row)].clear();
    if (count > 0)
        LoadVoiceSet2D(voiceTable[std::size_t(row)], count, basePath);
}

float MissionAudio::TileSoundVolume(float distanceSquared, bool loud)
{
    if (distanceSquared >= 40000.0f)
        return -1.0f;
    float volume = loud ? 0.25f : 0.18f;
    const float distance = std::max(std::sqrt(distanceSquared), 0.0001f);
    if (distance >= 20.0f)
        volume = 20.0f / distance * (volume + 0.2f);
    return volume;
}

void MissionAudio::PlayTileSound(int foot, int tileIndex, const Vector3& position, bool loud)
{
    if (!level.camera)
        return;
    // The world position: once the camera rides on a soldier its own position is only an offset.
    const float volume = TileSoundVolume((position - level.camera->world.GetTranslation()).LengthSquared(), loud);
    if (volume < 0.0f)
        return;
    for (const std::unique_ptr<TileSounds>& set : level.tileSounds)
        if (tileIndex >= set->minimumTile && tileIndex <= set->maximumTile) {
            set->PlayRandom(foot == 0 ? 0 : 1, volume);
            return;
        }
}
