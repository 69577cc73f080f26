/*
 * Keeps, for each voice set, an array of 3D samples and a count of how many loaded. Play picks a
 * random sample of a set and places it at a position. Play always stops the voice before, so one
 * voice at most plays per VoiceSets. LoadCompanionVoices fills the five companion categories from
 * a folder.
 */
#include "characters/neutral/VoiceSets.h"

#include <algorithm>
#include <cstdio>

#include "characters/level/RunningLevel.h"
#include "characters/player/SquadRecords.h"
#include "engine/core/LocalRandom.h"
#include "media/Sound3D.h"

VoiceSets::VoiceSets() = default;

VoiceSets::~VoiceSets() { Stop(); }

int VoiceSets::Load(int set, const char* prefix, int maximum)
{
    // An out-of-range set or a null prefix loads nothing, returns 0 and leaves the count as it
    // was.
    if (set < 0 || set >= SetCount || !prefix)
        return 0;
    maximum = std::clamp(maximum, 0, kMaxVoices);
    const int loaded = RunningLevel::Records().LoadVoiceSet(samples[std::size_t(set)].data(), maximum, prefix, kNear, kFar);
    // The count is clamped too, so a loader reporting more than asked can never make Play index
    // past the samples.
    counts[std::size_t(set)] = std::clamp(loaded, 0, maximum);
    return counts[std::size_t(set)];
}

void VoiceSets::SetDistances(int set, float far, float near)
{
    // Only the loaded samples are touched; missing ones are skipped.
    for (int i = 0; i < Count(set); ++i)
        if (Sound3D* sample = samples[std::size_t(set)][std::size_t(i)].get())
            sample->SetDistances(far, near, Sound::NoPlay);
}

int VoiceSets::Count(int set) const { return set >= 0 && set < SetCount ? counts[std::size_t(set)] : 0; }

void VoiceSets::Play(int set, const Vector3& at)
{
    const int count = Count(set);
    if (count <= 0)
        return;
    Stop();
    // With count 3, chosen is 0, 1 or 2.
    const int chosen = int(LocalRandom() % std::uint32_t(count));
    Sound3D* sample = samples[std::size_t(set)][std::size_t(chosen)].get();
    // A missing sample leaves nothing playing, as Stop has already cleared the handle.
    if (!sample)
        return;
    sample->SetPosition(at.x, at.y, at.z, Sound::NoPlay);
    handle = sample->Play();
    index = chosen;
    playingSet = set;
}

void VoiceSets::Stop()
{
    // A sample is stopped only when a handle and its set are recorded; both are reset either way.
    if (handle != -1 && playingSet >= 0)
        if (Sound3D* sample = samples[std::size_t(playingSet)][std::size_t(index)].get())
            sample->Stop(handle);
    handle = -1;
    playingSet = -1;
}

void LoadCompanionVoices(VoiceSets& voices, const char* folder)
{
    static constexpr struct {
        VoiceSets::Set set;
        const char* category;
    } kCategories[] = {
        {VoiceSets::Damage, "Damage"}, {VoiceSets::Death, "Death"},         {VoiceSets::Notice, "Notice"},
        {VoiceSets::PDead, "PDead"},   {VoiceSets::EndSearch, "EndSearch"},
    };
    for (const auto& category : kCategories) {
        char prefix[512];
        // For example "Sound/Voice" and Death give "Sound/Voice/Death"; a null folder gives
        // "/Death", and a longer prefix is cut at 511 characters.
        std::snprintf(prefix, sizeof prefix, "%s/%s", folder ? folder : "", category.category);
        voices.Load(category.set, prefix);
    }
}
