/*
 * Loads and plays a body's animations. Each set, animation and variation owns one slot in flat
 * control and loop-count arrays. LoadAnimationSet fills these slots from variation files found
 * through the animation cache or open archives; ShareSet and CopyChannels fill them by copying
 * another set or controller. Names, variation counts and parsed option files sit in a SharedTables
 * object that copies and CopySharedTables share, while the controls stay with each controller's
 * model. Callers pick a set, request or queue animations per channel, and Update starts, switches,
 * stops and dequeues them each frame.
 */
#include "characters/body/AnimationController.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "characters/body/AnimationCache.h"
#include "characters/body/AnimationTables.h"
#include "engine/core/LocalRandom.h"
#include "engine/core/EngineLog.h"
#include "engine/animation/AnimatedModel.h"
#include "engine/filesystem/PackFile.h"

namespace {

constexpr const char* kLowerBodyFolder = "GameData/Models/LowerBody/";
constexpr const char* kSharedOptions = "GameData/Models/LowerBody/animoptions.txt";

// The controllers draw variations and switch times from the machine's own generator: the
// variety of a body's motion is no decision the other machines share.
std::uint32_t SharedRandom()
{
    // Every controller built from names starts with this generator; a copied controller keeps the
    // other's.
    return LocalRandom();
}

std::string Join(const std::string& folder, const std::string& file)
{
    return folder + file;
}

// The variation files of one animation in one folder. A set asks about a hundred names a few
// times each: the path and its cache form keep the folder and the name, and only the number
// changes, instead of each ask formatting, joining and lower-casing the whole path again.
class VariationFiles {
public:
    // stem is the length of folder plus name, so Number can cut the path back to it before
    // appending each number.
    VariationFiles(std::string_view folder, std::string_view name)
    {
        path.reserve(folder.size() + name.size() + 8);
        path.append(folder).append(name);
        normal = AnimationCache::Normalise(path);
        stem = path.size();
    }

    // As AnimationFileExists of the variation's path.
    bool Exists(int variation)
    {
        // Normalise changes characters one for one and keeps the length, so the same stem is valid
        // for both strings.
        Number(path, variation);
        Number(normal, variation);
        // The cache is asked in its kept form first, and the archives only with the raw path.
        return AnimationCache::Instance().ContainsNormalised(normal) || PackFileExists(path.c_str());
    }

private:
    void Number(std::string& text, int variation) const
    {
        text.resize(stem);
        AppendVariationSuffix(text, variation);
    }

    std::string path, normal;
    std::size_t stem = 0;
};

// Where each control stands in a model's list, by the control's address; the first of repeats,
// as a search from the front finds. Linear probing in a power-of-two table at most half full.
class PlaceTable {
public:
    explicit PlaceTable(const std::vector<AnimationControl*>& list)
    {
        // The capacity starts at 16 and doubles until it is at least twice the list size. For 40
        // controls: 16, 32, 64, then 128. At least half the slots stay empty, so every probe ends.
        std::size_t capacity = 16;
        while (capacity < list.size() * 2)
            capacity *= 2;
        mask = capacity - 1;
        slots.assign(capacity, Entry{});
        for (std::size_t index = 0; index < list.size(); ++index) {
            std::size_t at = Home(list[index]);
            // Probing stops at a slot that already holds the same control and leaves it as it is,
            // so a repeated control keeps its first index.
            while (slots[at].control && slots[at].control != list[index])
                at = (at + 1) & mask;
            if (!slots[at].control)
                slots[at] = Entry{list[index], index};
        }
    }

    // The control's place, or npos when the list does not hold it.
    std::size_t Find(const AnimationControl* control) const
    {
        // The probe runs until it finds the control or an empty slot, which always exists because
        // the table is at most half full.
        for (std::size_t at = Home(control);; at = (at + 1) & mask) {
            if (slots[at].control == control)
                return slots[at].index;
            if (!slots[at].control)
                return npos;
        }
    }

    static constexpr std::size_t npos = ~std::size_t(0);

private:
    struct Entry {
        const AnimationControl* control = nullptr;
        std::size_t index = 0;
    };

    std::size_t Home(const AnimationControl* control) const
    {
        // Fibonacci hashing of the address: heap addresses share their low bits.
        return std::size_t((std::uint64_t(reinterpret_cast<std::uintptr_t>(control)) * 0x9E3779B97F4A7C15ull) >> 32) & mask;
    }

    std::vector<Entry> slots;
    std::size_t mask = 0;
};

} // namespace

// Delegates to the names constructor with the names read from folder plus "animinfo.txt"; a null
// folder reads plain "animinfo.txt", and a negative count asks for none.
AnimationController::AnimationController(const char* folder, int channelCount, int setCount, int animationCount,
                                         int maxVariations)
    : AnimationController(ReadAnimationNames((std::string(folder ? folder : "") + "animinfo.txt").c_str(),
                                             std::size_t(std::max(animationCount, 0))),
                          channelCount, setCount, animationCount, maxVariations)
{
}

// Negative counts clamp to 0. The names are cut or padded with empty strings to animationCount,
// and LoadAnimationSet skips empty names. There is one slot per set × animation × variation: 4
// sets, 100 animations and 5 variations make 2000 slots.
AnimationController::AnimationController(std::vector<std::string> names, int channelCount, int setCount,
                                         int animationCount, int maxVariations)
    : setCount(std::max(setCount, 0)),
      animationCount(std::max(animationCount, 0)),
      maxVariations(std::max(maxVariations, 0)),
      shared(std::make_shared<SharedTables>()),
      channels(std::size_t(std::max(channelCount, 0))),
      random(SharedRandom)
{
    shared->names = std::move(names);
    shared->names.resize(std::size_t(this->animationCount));
    shared->variationCounts.assign(std::size_t(this->setCount) * std::size_t(this->animationCount), 0);
    const std::size_t slots = std::size_t(this->setCount) * std::size_t(this->animationCount) * std::size_t(this->maxVariations);
    controls.assign(slots, nullptr);
    loopCounts.assign(slots, -1);
}

// A copy shares the tables and the generator, but starts with fresh channels of the same number,
// no controls and loop counts of -1, so it must load or copy its own controls.
AnimationController::AnimationController(const AnimationController& other)
    : setCount(other.setCount),
      animationCount(other.animationCount),
      maxVariations(other.maxVariations),
      shared(other.shared),
      channels(other.channels.size()),
      random(other.random)
{
    controls.assign(other.controls.size(), nullptr);
    loopCounts.assign(other.loopCounts.size(), -1);
}

AnimationController::~AnimationController()
{
    // The controls belong to the model, which frees them with itself: a model this controller
    // owns goes now, all its controls together, while a borrowed one lives on and only stops.
    if (model && model != ownedModel.get())
        model->StopAnimation(0.0f, nullptr, false);
    if (ownedModel)
        ownedModel->Release();
}

void AnimationController::LoadModel(Device* device, const char* path)
{
    auto created = std::make_unique<AnimatedModel>();
    // If loading throws, the new model is released and the exception goes on; the previously owned
    // model stays in place.
    try {
        created->Load(device, path, nullptr);
    } catch (...) {
        created->Release();
        throw;
    }
    if (ownedModel)
        ownedModel->Release();
    ownedModel = std::move(created);
    model = ownedModel.get();
}

void AnimationController::SetModel(AnimatedModel* newModel)
{
    // The model is only borrowed: a model this controller loaded stays owned and is still released
    // by the destructor or by the next LoadModel.
    model = newModel;
}

void AnimationController::CopySharedTables(const AnimationController& other)
{
    // The layout is compared before the counts are overwritten.
    const bool sameLayout = setCount == other.setCount && animationCount == other.animationCount &&
                            maxVariations == other.maxVariations;
    setCount = other.setCount;
    animationCount = other.animationCount;
    maxVariations = other.maxVariations;
    shared = other.shared;
    // The controls are this body's own animations: they stay while the tables keep their layout
    // (a loaded game's soldier goes on animating), and only a table of another shape drops them.
    if (sameLayout)
        return;
    const std::size_t slots = std::size_t(setCount) * std::size_t(animationCount) * std::size_t(maxVariations);
    controls.assign(slots, nullptr);
    loopCounts.assign(slots, -1);
}

void AnimationController::TakeOptionFiles(const AnimationController& other)
{
    // With one shared table there is nothing to take. try_emplace keeps this side's entry for a
    // path both sides already hold.
    if (other.shared == shared)
        return;
    for (const auto& [path, options] : other.shared->optionFiles)
        shared->optionFiles.try_emplace(path, options);
}

std::size_t AnimationController::Slot(int set, int animation, int variation) const
{
    // Example: with 100 animations and 5 variations, set 2, animation 7 and variation 3 land at
    // (200 + 7) × 5 + 3 = 1038.
    return (std::size_t(set) * std::size_t(animationCount) + std::size_t(animation)) * std::size_t(maxVariations) +
           std::size_t(variation);
}

const std::vector<AnimationOption>& AnimationController::OptionsOf(const std::string& path)
{
    // Each option file is read only on the first request for its path; later requests return the
    // stored list without reading again.
    const auto [at, added] = shared->optionFiles.try_emplace(path);
    if (added)
        ReadAnimationOptions(path.c_str(), at->second);
    return at->second;
}

void AnimationController::LoadAnimationSet(int set, const char* folder)
{
    if (!model || set < 0 || set >= setCount || !folder)
        return;
    // The folder's own lines are found before the shared ones.
    std::vector<AnimationOption> options = OptionsOf(std::string(folder) + "animoptions.txt");
    const std::vector<AnimationOption>& sharedOptions = OptionsOf(kSharedOptions);
    options.insert(options.end(), sharedOptions.begin(), sharedOptions.end());

    for (int animation = 0; animation < animationCount; ++animation) {
        const std::string& name = shared->names[std::size_t(animation)];
        int& count = shared->variationCounts[std::size_t(set) * std::size_t(animationCount) + std::size_t(animation)];
        // The count is reset before the search, so an empty name or missing files leave the
        // animation with no variations.
        count = 0;
        if (name.empty() || maxVariations == 0)
            continue;
        std::string where = folder;
        VariationFiles files(where, name);
        // When the folder lacks variation 1, the lower-body folder is tried with a fresh
        // VariationFiles for that folder; if it lacks variation 1 too, the animation is skipped.
        if (!files.Exists(1)) {
            where = kLowerBodyFolder;
            files = VariationFiles(where, name);
            if (!files.Exists(1))
                continue;
        }
        int found = 1;
        // Variations are counted from 1 until the first gap: files 1, 2 and 4 give found = 2.
        while (found < maxVariations && files.Exists(found + 1))
            ++found;
        // A folder holding more variation files than the controller looks for keeps the first ones.
        if (found == maxVariations && files.Exists(found + 1))
            LogToEngine("More than %d variations of %s in %s; the rest are ignored", maxVariations, name.c_str(),
                        where.c_str());
        for (int v = 0; v < found; ++v) {
            // File numbers start at 1 while slots start at 0, hence v + 1.
            const std::string file = VariationFileName(name, v + 1);
            AnimationControl* control = model->LoadAnimation(Join(where, file).c_str());
            const std::size_t slot = Slot(set, animation, v);
            controls[slot] = control;
            // One search of the options serves the loop count, the speed and the listed count.
            const AnimationOption* option = FindAnimationOption(options, file);
            // The listed loop count is stored even when the model returned no control. A variation
            // without an options line gets a loop count of 0 on the model.
            loopCounts[slot] = ListedLoopCount(option);
            if (option && option->hasSpeed && control)
                model->SetSpeed(option->speed, control);
            if (control)
                model->SetLoopCount(option ? option->loopCount : 0, control);
        }
        count = found;
    }
}

void AnimationController::ShareSet(int set, int from)
{
    if (set < 0 || set >= setCount || from < 0 || from >= setCount || set == from)
        return;
    for (int animation = 0; animation < animationCount; ++animation) {
        const std::size_t row = std::size_t(animationCount);
        // The count is written into the shared table, so every controller sharing it sees the new
        // count; the controls and loop counts are copied only into this controller.
        shared->variationCounts[std::size_t(set) * row + std::size_t(animation)] =
            shared->variationCounts[std::size_t(from) * row + std::size_t(animation)];
        for (int v = 0; v < maxVariations; ++v) {
            controls[Slot(set, animation, v)] = controls[Slot(from, animation, v)];
            loopCounts[Slot(set, animation, v)] = loopCounts[Slot(from, animation, v)];
        }
    }
}

void AnimationController::CopyChannels(const AnimationController& other, bool rebindModel)
{
    // The variation counts go with the variations (a squad soldier's controller read its own
    // names but loaded no set).
    if (shared != other.shared && other.setCount == setCount && other.animationCount == animationCount &&
        other.maxVariations == maxVariations)
        shared = other.shared;
    // When rebinding, the other model's animations are copied into this model and each slot is
    // mapped by position. Otherwise the slots point at exactly the controls the other controller
    // uses.
    if (rebindModel && model && other.model && model != other.model) {
        model->CopyAnimationsFrom(*other.model);
        // The copies stand in the same order as the other model's list: map each control across.
        // Each control's place is looked up by its address in one open-addressed table of the
        // other list, built once: a search per control cost the square of the animation count,
        // and a sorted index still cost a sort and a binary search per control for every body.
        const auto& mine = model->GetAnimations();
        const auto& theirs = other.model->GetAnimations();
        const PlaceTable places(theirs);
        controls.assign(other.controls.size(), nullptr);
        for (std::size_t i = 0; i < other.controls.size(); ++i) {
            if (!other.controls[i])
                continue;
            const std::size_t at = places.Find(other.controls[i]);
            // A control missing from the other's list, or one whose place lies beyond this model's
            // list, leaves its slot null.
            if (at < mine.size())
                controls[i] = mine[at];
        }
    } else {
        controls = other.controls;
    }
    // Loop counts are copied unchanged in both cases.
    loopCounts = other.loopCounts;
}

void AnimationController::Request(int channel, int animation)
{
    if (ValidChannel(channel))
        channels[std::size_t(channel)].requested = animation;
}

void AnimationController::Enqueue(int channel, int animation)
{
    if (ValidChannel(channel))
        channels[std::size_t(channel)].queue.push_back(animation);
}

float AnimationController::RandomBetween(float low, float high)
{
    // random() % 32768 falls in 0..32767, so unit spans 0 to 1 inclusive. With low 2, high 6 and a
    // draw of 16383, the result is about 4.0.
    const float unit = float(random() % 32768u) / 32767.0f;
    return low + (high - low) * unit;
}

void AnimationController::RestartSwitchTimer(Channel& channel, AnimationControl* control, int loopCount)
{
    // With a negative loop count, no model or no control, the next switch comes after a random
    // time between the channel's switchMin and switchMax. Otherwise it comes 0.2 before the
    // variation's duration ends.
    if (loopCount < 0 || !model || !control)
        channel.switchTimer = RandomBetween(channel.switchMin, channel.switchMax);
    else
        channel.switchTimer = model->GetDuration(control) - 0.2f;
}

void AnimationController::StartVariation(Channel& channel, AnimationControl* control, int listedLoops)
{
    // A speed of exactly 1 is not set on the control.
    if (channel.speed != 1.0f)
        model->SetSpeed(channel.speed, control);
    model->SetWeight(channel.weight, control);
    model->SetEaseInTime(channel.easeIn, control);
    // A one-shot request plays once; otherwise the variation loops as its options line says.
    model->SetLoopCount(channel.loop ? std::max(listedLoops, 0) : 1, control);
    model->PlayAnimation(0.0f, control, syncModel);
    if (channel.startOffset != 0.0f) {
        const float duration = model->GetDuration(control);
        float offset = channel.startOffset;
        // An offset at or past the end is pulled back to 0.1 before it: duration 2 with offset 3
        // starts at 1.9. The offset is used once and then cleared.
        if (duration > 0.0f && offset >= duration)
            offset = duration - 0.1f;
        model->SetClock(offset, control);
        channel.startOffset = 0.0f;
    }
}

void AnimationController::Start(int channelIndex, Channel& channel)
{
    (void)channelIndex;
    const int animation = channel.requested;
    // An out-of-range request or set, including a request of -1, is marked as playing without
    // starting anything, so Update does not try it again each frame.
    if (animation < 0 || animation >= animationCount || currentSet < 0 || currentSet >= setCount) {
        channel.playing = channel.requested;
        return;
    }
    const int count = GetVariationCount(currentSet, animation);
    if (count <= 0) {
        LogToEngine("Tried to play animation with no variations: %s!", GetName(animation).c_str());
        channel.playing = channel.requested;
        return;
    }
    // A random variation is chosen first. forcedVariationOnce replaces it once and is then reset,
    // and forcedVariation overrides both. Any choice out of range falls back to 0.
    int choice = count == 1 ? 0 : int(random() % std::uint32_t(count));
    if (channel.forcedVariationOnce != -1) {
        choice = channel.forcedVariationOnce;
        channel.forcedVariationOnce = -1;
    }
    if (channel.forcedVariation != -1)
        choice = channel.forcedVariation;
    if (choice < 0 || choice >= count)
        choice = 0;
    channel.variation = choice;
    AnimationControl* control = controls[Slot(currentSet, animation, choice)];
    // A missing control is only logged; the timer and the playing mark are still set, so the
    // request is not retried.
    if (!control || !model) {
        LogToEngine("Attempted to play %s", GetName(animation).c_str());
    } else {
        StartVariation(channel, control, loopCounts[Slot(currentSet, animation, choice)]);
    }
    RestartSwitchTimer(channel, control, loopCounts[Slot(currentSet, animation, choice)]);
    channel.playing = channel.requested;
}

void AnimationController::Update(float elapsed)
{
    for (std::size_t c = 0; c < channels.size(); ++c) {
        Channel& channel = channels[c];
        // A changed request stops the playing variation with the channel's fade, and a request of
        // -1 takes the next queued animation before starting.
        if (channel.requested != channel.playing) {
            if (channel.playing >= 0 && model) {
                if (AnimationControl* playing = GetVariationControl(int(c)))
                    model->StopAnimation(channel.fadeOut, playing, channel.easeOutOnStop);
            }
            if (channel.requested < 0 && !channel.queue.empty()) {
                channel.requested = channel.queue.front();
                channel.queue.pop_front();
            }
            Start(int(c), channel);
            continue;
        }
        AnimationControl* control = GetVariationControl(int(c));
        if (!control || !model)
            continue;
        if (model->IsPlaying(control)) {
            const int count = GetVariationCount(currentSet, channel.playing);
            const bool switching = channel.switchMin != kNoSwitch || channel.switchMax != kNoSwitch;
            // Variations switch only when there are at least two, switch times are set, and
            // variation 0's loop count is not 1.
            if (count >= 2 && switching && loopCounts[Slot(currentSet, channel.playing, 0)] != 1) {
                channel.switchTimer -= elapsed;
                if (channel.switchTimer < 0.0f) {
                    int next = channel.variation;
                    if (channel.forcedVariation >= 0 && channel.forcedVariation < count)
                        next = channel.forcedVariation;
                    else
                        next = (channel.variation + 1 + int(random() % std::uint32_t(count - 1))) % count;
                    AnimationControl* replacement = controls[Slot(currentSet, channel.playing, next)];
                    if (replacement) {
                        model->StopAnimation(channel.fadeOut, control, channel.easeOutOnStop);
                        channel.variation = next;
                        StartVariation(channel, replacement, loopCounts[Slot(currentSet, channel.playing, next)]);
                    }
                    // The timer restarts even when the chosen slot has no control, so the switch
                    // is attempted again later.
                    RestartSwitchTimer(channel, replacement, loopCounts[Slot(currentSet, channel.playing, next)]);
                }
            }
            continue;
        }
        // Finished.
        if (channel.stopWhenDone) {
            model->StopAnimation(0.0f, control, false);
            channel.stopWhenDone = false;
            channel.playing = channel.requested = -1;
        }
        if (!channel.queue.empty()) {
            channel.requested = channel.queue.front();
            channel.queue.pop_front();
            // After stopWhenDone has cleared playing, the finished control is not stopped a second
            // time.
            if (channel.playing >= 0)
                model->StopAnimation(channel.fadeOut, control, channel.easeOutOnStop);
            Start(int(c), channel);
        }
    }
}

void AnimationController::StopChannel(int channel, float fade)
{
    if (!ValidChannel(channel))
        return;
    Channel& ch = channels[std::size_t(channel)];
    if (AnimationControl* control = GetVariationControl(channel)) {
        // A fade of -1 or less means the channel's own fadeOut; SetAnimationSet passes -1.
        const float time = fade <= -1.0f ? ch.fadeOut : fade;
        model->StopAnimation(time, control, ch.easeOutOnStop);
    }
    ch.playing = ch.requested = -1;
}

void AnimationController::StopAll(float fade)
{
    for (int c = 0; c < int(channels.size()); ++c)
        StopChannel(c, fade);
}

void AnimationController::SetAnimationSet(int set)
{
    // Channels are stopped before the set changes, because GetVariationControl looks up the
    // current set; after the change it would stop the new set's slots instead.
    StopAll(-1.0f);
    currentSet = set;
}

AnimationControl* AnimationController::GetVariationControl(int channel) const
{
    if (!ValidChannel(channel))
        return nullptr;
    const Channel& ch = channels[std::size_t(channel)];
    // Every index is checked before the slot is read, so an idle channel or a set out of range
    // gives null.
    if (ch.playing < 0 || ch.playing >= animationCount || currentSet < 0 || currentSet >= setCount ||
        ch.variation < 0 || ch.variation >= maxVariations)
        return nullptr;
    return controls[Slot(currentSet, ch.playing, ch.variation)];
}

int AnimationController::GetChannelAnimation(int channel) const
{
    return ValidChannel(channel) ? channels[std::size_t(channel)].playing : -1;
}

int AnimationController::GetChannelVariation(int channel) const
{
    return ValidChannel(channel) ? channels[std::size_t(channel)].variation : -1;
}

bool AnimationController::IsPlaying(int channel) const
{
    AnimationControl* control = GetVariationControl(channel);
    return control && model && model->IsPlaying(control);
}

bool AnimationController::IsRequestPending(int channel) const
{
    if (!ValidChannel(channel))
        return false;
    const Channel& ch = channels[std::size_t(channel)];
    // Only a non-negative request that differs from what plays counts as pending.
    return ch.requested >= 0 && ch.requested != ch.playing;
}

float AnimationController::GetChannelClock(int channel) const
{
    if (!ValidChannel(channel))
        return -1.0f;
    AnimationControl* control = GetVariationControl(channel);
    // An invalid channel gives -1, and a valid channel with nothing playing gives 0.
    return control && model ? model->GetClock(control) : 0.0f;
}

void AnimationController::SetChannelSpeed(int channel, float value)
{
    if (!ValidChannel(channel))
        return;
    channels[std::size_t(channel)].speed = value;
    // The value is stored for later starts and also applied at once to the playing variation.
    if (AnimationControl* control = GetVariationControl(channel))
        model->SetSpeed(value, control);
}

void AnimationController::SetChannelWeight(int channel, float value)
{
    if (!ValidChannel(channel))
        return;
    channels[std::size_t(channel)].weight = value;
    if (AnimationControl* control = GetVariationControl(channel))
        model->SetWeight(value, control);
}

void AnimationController::SetChannelEaseIn(int channel, float value)
{
    if (!ValidChannel(channel))
        return;
    channels[std::size_t(channel)].easeIn = value;
    if (AnimationControl* control = GetVariationControl(channel))
        model->SetEaseInTime(value, control);
}

void AnimationController::SetChannelFadeOut(int channel, float value)
{
    // The fade is only stored and takes effect at the next stop.
    if (ValidChannel(channel))
        channels[std::size_t(channel)].fadeOut = value;
}

void AnimationController::SetSwitchTimes(int channel, float min, float max)
{
    if (!ValidChannel(channel))
        return;
    channels[std::size_t(channel)].switchMin = min;
    channels[std::size_t(channel)].switchMax = max;
}

AnimationController::Channel* AnimationController::GetChannel(int channel)
{
    return ValidChannel(channel) ? &channels[std::size_t(channel)] : nullptr;
}

const AnimationController::Channel* AnimationController::GetChannel(int channel) const
{
    return ValidChannel(channel) ? &channels[std::size_t(channel)] : nullptr;
}

const std::string& AnimationController::GetName(int animation) const
{
    // An empty static string lets a reference be returned for an out-of-range animation.
    static const std::string none;
    if (animation < 0 || animation >= int(shared->names.size()))
        return none;
    return shared->names[std::size_t(animation)];
}

int AnimationController::GetVariationCount(int set, int animation) const
{
    if (set < 0 || set >= setCount || animation < 0 || animation >= animationCount)
        return 0;
    return shared->variationCounts[std::size_t(set) * std::size_t(animationCount) + std::size_t(animation)];
}

int AnimationController::GetLoopCount(int set, int animation, int variation) const
{
    if (set < 0 || set >= setCount || animation < 0 || animation >= animationCount || variation < 0 ||
        variation >= maxVariations)
        return -1;
    return loopCounts[Slot(set, animation, variation)];
}

AnimationControl* AnimationController::GetControl(int set, int animation, int variation) const
{
    if (set < 0 || set >= setCount || animation < 0 || animation >= animationCount || variation < 0 ||
        variation >= maxVariations)
        return nullptr;
    return controls[Slot(set, animation, variation)];
}
