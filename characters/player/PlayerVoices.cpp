/*
 * Keeps process-wide static tables of squad voice samples, one row per category and voice set,
 * filled lazily by LoadIfNeeded and emptied by Release. kCategories gives each category's file
 * name, its sample cap, and whether it plays positioned in 3D with a distance range. The 3D
 * categories load into fixed Sound3D arrays and the others into Sound2D vectors, both through the
 * running level's SquadRecords. counts holds how many samples each category of a set got, and
 * every pick draws from that count, so a set that was never loaded plays nothing. Release zeroes
 * setCount, so the next load counts the folders again.
 */
#include "characters/player/PlayerVoices.h"

#include <algorithm>
#include <cstdio>

#include "app/framework/Options.h"
#include "characters/level/RunningLevel.h"
#include "characters/player/SquadRecords.h"
#include "engine/core/LocalRandom.h"
#include "engine/core/q3DError.h"
#include "media/Sound2D.h"
#include "media/Sound3D.h"
#include "platform/os/Directory.h"

namespace {

// samples caps both the loader call and the stored count; minimum and maximum reach the loader
// only for threeD categories.
struct CategoryInfo {
    const char* name;
    int samples;
    bool threeD;
    float minimum;
    float maximum;
};

// Indexed by Category value, so the rows must keep the enum's order: kCategories[Death] is the
// "Death" row, 3D from 40 to 300.
constexpr CategoryInfo kCategories[PlayerVoices::CategoryCount] = {
    {"Follow", 6, false, 0.0f, 0.0f},    {"Switch", 6, false, 0.0f, 0.0f},   {"Attack", 6, false, 0.0f, 0.0f},
    {"HoldPos", 6, false, 0.0f, 0.0f},   {"HoldFire", 6, false, 0.0f, 0.0f}, {"FireAtWill", 1, false, 0.0f, 0.0f},
    {"Death", 6, true, 40.0f, 300.0f},   {"Damage", 6, true, 40.0f, 300.0f}, {"Command", 6, false, 0.0f, 0.0f},
    {"Kill", 6, true, 40.0f, 300.0f},    {"Incoming", 6, true, 50.0f, 300.0f},
};

} // namespace

// Zero means the folders have not been counted yet; LoadIfNeeded counts them on its first call
// after startup or Release.
int PlayerVoices::setCount = 0;
bool PlayerVoices::loaded[kMaxSets] = {};
std::unique_ptr<Sound3D> PlayerVoices::samples3D[CategoryCount][kMaxSets][kMaxSamples];
std::vector<std::unique_ptr<Sound2D>> PlayerVoices::samples2D[CategoryCount][kMaxSets];
int PlayerVoices::counts[CategoryCount][kMaxSets] = {};

int PlayerVoices::CountVoiceFolders()
{
    int folders = 0;
    // Only directories count, and counting stops at kMaxSets: ten matching folders give 8.
    for (const platform::os::DirectoryEntry& entry : platform::os::ListDirectory("Sound/Avoice*")) {
        if (entry.isDirectory && folders < kMaxSets)
            ++folders;
    }
    return folders;
}

std::string PlayerVoices::Prefix(int category, int set)
{
    // snprintf cuts longer results to 63 characters; category Kill with set 3 gives
    // "Sound/AVoice3/Kill".
    char prefix[64];
    std::snprintf(prefix, sizeof prefix, "Sound/AVoice%d/%s", set, kCategories[category].name);
    return prefix;
}

bool PlayerVoices::Is3D(int category) { return kCategories[category].threeD; }

void PlayerVoices::LoadIfNeeded(int set)
{
    if (setCount == 0) {
        const int found = CountVoiceFolders();
        if (found == 0)
            throw q3DError("No Player voices (Sound/Avoice*) found");
        setCount = found;
    }
    // Sets outside the counted folders are ignored, and a loaded set is skipped, so each set is
    // read at most once between Releases.
    if (set < 0 || set >= setCount || loaded[set])
        return;
    SquadRecords& records = RunningLevel::Records();
    for (int category = 0; category < CategoryCount; ++category) {
        const CategoryInfo& info = kCategories[category];
        // The folder numbers start at 1, while the set index starts at 0.
        const std::string prefix = Prefix(category, set + 1);
        int count = 0;
        if (info.threeD)
            count = records.LoadVoiceSet(samples3D[category][set], info.samples, prefix.c_str(), info.minimum, info.maximum);
        else
            count = records.LoadVoiceSet2D(samples2D[category][set], info.samples, prefix.c_str());
        // A negative loader result counts as none, and a larger one is cut to the cap: a loader
        // reporting 8 Death samples stores 6, so PickIndex never goes past the table.
        counts[category][set] = count < 0 ? 0 : std::min(count, info.samples);
    }
    loaded[set] = true;
}

void PlayerVoices::Release()
{
    for (int category = 0; category < CategoryCount; ++category) {
        for (int set = 0; set < kMaxSets; ++set) {
            for (auto& sample : samples3D[category][set])
                sample.reset();
            samples2D[category][set].clear();
            counts[category][set] = 0;
        }
    }
    // With every flag cleared and setCount zero, any set loads again on demand.
    std::fill(std::begin(loaded), std::end(loaded), false);
    setCount = 0;
}

int PlayerVoices::GetSampleCount(int category, int set)
{
    // Bounds are checked against kMaxSets, not setCount; a set that was never loaded has a count
    // of 0.
    if (category < 0 || category >= CategoryCount || set < 0 || set >= kMaxSets)
        return 0;
    return counts[category][set];
}

int PlayerVoices::PickIndex(int category, int set)
{
    const int n = GetSampleCount(category, set);
    if (n <= 0)
        return -1;
    // The draw modulo the count gives 0 to n-1; with 6 samples, 0 to 5.
    return int(LocalRandom() % std::uint32_t(n));
}

int PlayerVoices::Play(int category, int set, const Vector3& position, int* index)
{
    const int pick = PickIndex(category, set);
    // The index is written even when it is -1.
    if (index)
        *index = pick;
    if (pick < 0)
        return -1;
    if (Is3D(category)) {
        Sound3D* sample = samples3D[category][set][pick].get();
        if (!sample)
            return -1;
        // The position is set with Sound::NoPlay before Play, whose handle is returned.
        sample->SetPosition(position.x, position.y, position.z, Sound::NoPlay);
        return sample->Play();
    }
    // The index is also checked against the vector's size before it is used.
    Sound2D* sample = std::size_t(pick) < samples2D[category][set].size() ? samples2D[category][set][std::size_t(pick)].get()
                                                                           : nullptr;
    return sample ? sample->Play() : -1;
}

float PlayerVoices::Volume()
{
    const Options* options = RunningLevel::Settings();
    // The option is a percentage: 80 gives 0.8; without settings, full volume 1.0.
    return options ? float(options->GetOption(Options::SpeechVolume)) * 0.01f : 1.0f;
}

int PlayerVoices::Play2D(int category, int set, float volume)
{
    Sound2D* sample = Pick2D(category, set);
    return sample ? sample->Play(volume) : -1;
}

Sound2D* PlayerVoices::Pick2D(int category, int set)
{
    // 3D categories have no Sound2D samples, so they yield null.
    if (Is3D(category))
        return nullptr;
    const int pick = PickIndex(category, set);
    if (pick < 0 || std::size_t(pick) >= samples2D[category][set].size())
        return nullptr;
    return samples2D[category][set][std::size_t(pick)].get();
}

bool PlayerVoices::IsPlaying(int category, int set, int handle)
{
    // Only 3D categories are tracked; handle -1 is the value Play returns when nothing played.
    if (handle == -1 || !Is3D(category) || GetSampleCount(category, set) == 0)
        return false;
    // The handle is asked of every loaded sample of the category, because the handle alone does
    // not say which sample played it.
    for (int i = 0; i < counts[category][set]; ++i) {
        Sound3D* sample = samples3D[category][set][i].get();
        if (sample && !sample->IsStopped(handle))
            return true;
    }
    return false;
}
