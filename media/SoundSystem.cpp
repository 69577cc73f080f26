/*
 * Owns the audio driver, the pool of 2D samples made at Create, the one opened 3D provider with
 * its listener and 3D samples, the log file, and the index that lets sound objects share loaded
 * file data by name hash. The calls go in order: Create opens the driver and the 2D pool,
 * Enumerate3DProviders fills the provider list, and Open3DProvider then picks one by its index in
 * that list. Release and Reacquire drop the driver and then restore it, reopening the same
 * provider with the same request. Most calls return early while the system is disabled. PauseAll,
 * ResumeAll and StopAll act on both sample pools and on the stream sounds in soundList.
 */
#include "media/SoundSystem.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

#include "media/Sound.h"
#include "media/SoundFiles.h"
#include "media/SoundStream.h"
#include "platform/audio/AudioFiles.h"
#include "platform/audio/Driver.h"
#include "platform/audio/Provider.h"
#include "platform/audio/Voice.h"

namespace {
// A format longer than this is not written: the rest of the 2048-byte line is the room left for
// its arguments.
constexpr std::size_t MaxLogFormat = 1792;

// Names compared case-insensitively; a provider named here takes its 3D voices from the same
// budget as the 2D samples and the streams, so Open3DProvider subtracts those from its reported
// maximum.
bool SharesVoiceBudget(const std::string& name)
{
    return strcasecmp(name.c_str(), "Fast 2D Positional Audio") == 0 || strcasecmp(name.c_str(), "Matrix Surround") == 0;
}
}

SoundSystem::SoundSystem()
{
    // Truncated on each construction; if it cannot be opened, WriteLine and LogV do nothing, so
    // every log call is silent.
    logFile.reset(std::fopen("sound.log", "wt"));
    if (logFile) {
        std::fputs("***SoundSystem log opened***\n\n", logFile.get());
        std::fflush(logFile.get());
    }
}

SoundSystem::~SoundSystem()
{
    Destroy();
    // The objects outlive the system; they must not reach it any more.
    if (Sound::system == this)
        Sound::system = nullptr;
    soundList.clear();
    // Shared file data can outlive the system; with sharedBy cleared, a later ReleaseFileData
    // deletes the data without calling UnshareFile on this object.
    for (auto& [hash, data] : sharedFiles)
        data->sharedBy = nullptr;
    sharedFiles.clear();
}

SoundFileData* SoundSystem::FindSharedFile(int kind, std::string_view name, std::size_t nameHash) const
{
    // Several entries can share a hash, so each is checked for the same kind and the full name; a
    // 2D and a 3D sound of one file get separate data because the 3D image is decoded to mono.
    const auto [first, last] = sharedFiles.equal_range(nameHash);
    for (auto it = first; it != last; ++it)
        if (it->second->kind == kind && it->second->name == name)
            return it->second;
    return nullptr;
}

void SoundSystem::ShareFile(SoundFileData* data)
{
    data->sharedBy = this;
    sharedFiles.emplace(data->nameHash, data);
}

void SoundSystem::UnshareFile(SoundFileData* data)
{
    const auto [first, last] = sharedFiles.equal_range(data->nameHash);
    // Erases only the entry that points at this data; other files with the same hash keep their
    // entries.
    for (auto it = first; it != last; ++it)
        if (it->second == data) {
            sharedFiles.erase(it);
            break;
        }
    data->sharedBy = nullptr;
}

void SoundSystem::WriteLine(const char* text)
{
    if (!logFile)
        return;
    std::fputs(text, logFile.get());
    std::fputc('\n', logFile.get());
    std::fflush(logFile.get());
}

void SoundSystem::LogV(const char* format, va_list args)
{
    // A null format, one longer than MaxLogFormat, or a missing log file drops the line; vsnprintf
    // truncates longer results to ErrorTextSize - 1 characters.
    if (!logFile || !format || std::strlen(format) > MaxLogFormat)
        return;
    char line[ErrorTextSize];
    std::vsnprintf(line, sizeof line, format, args);
    WriteLine(line);
}

void SoundSystem::Log(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    LogV(format, args);
    va_end(args);
}

void SoundSystem::LogError(const char* format, ...)
{
    char text[ErrorTextSize];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format ? format : "", args);
    va_end(args);
    // Kept even when no log file is open; a null format records an empty text.
    lastError = text;
    WriteLine(text);
}

int SoundSystem::Create(bool enable, int samples2DRequested, int streamsRequested, int rate, const char* providerFolder)
{
    // The folder is stored even when sound is turned off.
    std::snprintf(folder, sizeof folder, "%s", providerFolder ? providerFolder : "");
    if (!enable) {
        Log("Sound System Deactivated\n");
        enabled = false;
        // Turning sound off still counts as success, and every later call then returns early.
        return 0;
    }
    enabled = true;
    if (driver) {
        LogError("ERROR: SoundSystem::Create - the sound system is already initialized.");
        return -1;
    }
    outputRate = rate;
    // 16-bit stereo output at the requested rate.
    driver = platform::audio::Driver::Open(rate, 16, 2);
    if (!driver) {
        LogError("ERROR: SoundSystem::Create - %s", platform::audio::LastError());
        // Without a driver there is no sound at all: behave as disabled rather than half-enabled.
        enabled = false;
        return -1;
    }
    const int capped = std::clamp(samples2DRequested, 0, MaxSamples);
    // The stream reserve only gets what the 2D samples leave: asking for MaxSamples 2D samples
    // leaves nothing for streams, whatever streamsRequested is.
    streamReserve = std::clamp(streamsRequested, 0, MaxSamples - capped);
    for (int i = 0; i < capped; ++i) {
        std::unique_ptr<platform::audio::Sample> sample = driver->AllocateSample();
        // Allocation stops at the first failure; the log at the end shows how many of the
        // attempted samples exist.
        if (!sample)
            break;
        // Seeds the handle counter with the index: NextHandle's first handle is index + count, and
        // FindVoice maps it back through handle % count, while the seed itself is below count and
        // never matches a handle.
        sample->userData[0] = i;
        samples2D.push_back(std::move(sample));
    }
    InstallSoundFileCallbacks();

    Log("Sound System Initialized on OpenAL Soft");
    Log("\tVersion: %s", driver->Version().c_str());
    Log("\t%s", ("Device: " + driver->Configuration()).c_str());
    Log("\tMaximum number of 2D samples: %d", MaxSamples);
    Log("\tNumber of 2D samples requested: %d", samples2DRequested);
    Log("\tNumber of streams requested: %d", streamsRequested);
    Log("\tNumber of samples reserved for streams: %d", streamReserve);
    Log("\tNumber of 2D samples attempted to allocate: %d", capped);
    Log("\tTotal number of 2D samples allocated: %d\n", static_cast<int>(samples2D.size()));
    return 0;
}

void SoundSystem::Enumerate3DProviders()
{
    if (!enabled)
        return;
    // The provider objects are about to be replaced: none may stay open behind them.
    if (HasOpenProvider())
        Close3DProvider();
    Log("Enumerating 3D providers...");
    std::vector<std::unique_ptr<platform::audio::Provider>> found = platform::audio::Provider::Enumerate();
    // Truncated before sorting, so which providers are kept depends on enumeration order; the kept
    // ones are then sorted by name, and all provider indices refer to this sorted order.
    if (found.size() > static_cast<std::size_t>(MaxProviders))
        found.resize(MaxProviders);
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        return strcasecmp(a->Name().c_str(), b->Name().c_str()) < 0;
    });
    providers = std::move(found);
    providerNames.clear();
    for (const auto& provider : providers)
        providerNames.push_back(provider->Name());
    openProvider = -1;
    Log("...3D providers enumerated");
}

int SoundSystem::Get3DProviderAttribute(int index, const char* attribute, void* out)
{
    if (!enabled)
        return -1;
    if (index < 0 || index >= GetProviderCount()) {
        LogError("ERROR: SoundSystem::Get3DProviderAttribute - Invalid provider index: %d", index);
        return -1;
    }
    return providers[static_cast<std::size_t>(index)]->Attribute(attribute, out) ? 0 : -1;
}

bool SoundSystem::HasOpenProvider() const
{
    // True only for a valid index whose provider still reports itself open.
    return openProvider >= 0 && openProvider < GetProviderCount() && providers[static_cast<std::size_t>(openProvider)]->IsOpen();
}

int SoundSystem::Open3DProvider(int index, int wanted)
{
    if (!enabled)
        return -1;
    Log("\nOpening 3D provider...");
    if (index < 0 || index >= GetProviderCount()) {
        LogError("ERROR: SoundSystem::Open3DProvider - Invalid provider index: %d", index);
        return -1;
    }
    // Closing first releases the previous provider's 3D samples before the new ones are allocated.
    if (HasOpenProvider())
        Close3DProvider();
    platform::audio::Provider& provider = *providers[static_cast<std::size_t>(index)];
    if (!provider.Open(*driver)) {
        LogError("ERROR: SoundSystem::Open3DProvider - %s", platform::audio::LastError());
        return -1;
    }
    openProvider = index;
    listener = provider.OpenListener();
    // Kept so that Reacquire can ask for the same count again.
    samples3DRequested = wanted;

    int reported = 0;
    // If the attribute is not written, reported stays 0 and no 3D samples are allocated.
    provider.Attribute("Maximum supported samples", &reported);
    int maximum = reported;
    const bool shared = SharesVoiceBudget(provider.Name());
    if (shared)
        maximum = std::max(0, maximum - (streamReserve + Get2DSampleCount()));
    const int attempt = std::max(0, std::min(wanted, maximum));
    for (int i = 0; i < attempt; ++i) {
        std::unique_ptr<platform::audio::Sample3D> sample = provider.AllocateSample();
        if (!sample)
            break;
        sample->userData[0] = i;
        samples3D.push_back(std::move(sample));
    }
    Log("\t3D provider: %s", provider.Name().c_str());
    Log("\tMaximum number of 3D samples: %d", reported);
    if (shared)
        Log("\tNumber of samples allocated to 2D and streams: %d", streamReserve + Get2DSampleCount());
    Log("\tNumber of 3D samples requested: %d", wanted);
    Log("\tNumber of 3D samples attempted to allocate: %d", attempt);
    Log("\tTotal number of 3D samples allocated: %d\n", Get3DSampleCount());
    return 0;
}

// openProvider is left as it is, so Reacquire can reopen the same index; returns 0 even when no
// provider was open.
int SoundSystem::Close3DProvider()
{
    if (!enabled)
        return -1;
    samples3D.clear();
    listener.reset();
    if (openProvider >= 0 && openProvider < GetProviderCount())
        providers[static_cast<std::size_t>(openProvider)]->Close();
    Log("\n3D provider closed");
    return 0;
}

int SoundSystem::Release()
{
    if (!enabled)
        return 0;
    Close3DProvider();
    // The 3D provider is already closed here, so a failed driver release leaves no 3D voices.
    if (!driver->Release()) {
        LogError("ERROR: SoundSystem::Release - %s", platform::audio::LastError());
        return -1;
    }
    Log("Digital handle released");
    return 0;
}

int SoundSystem::Reacquire()
{
    if (!enabled)
        return 0;
    if (!driver->Reacquire()) {
        LogError("ERROR: SoundSystem::Reacquire - %s", platform::audio::LastError());
        return -1;
    }
    Log("\nDigital handle reacquired");
    // Reopens the provider open at Release with its earlier request; if none was ever opened,
    // openProvider is -1, Open3DProvider logs an invalid index, and its result is not passed on.
    Open3DProvider(openProvider, samples3DRequested);
    return 0;
}

void SoundSystem::Destroy()
{
    // Logged before enabled is cleared and before the log file closes; calling Destroy a second
    // time finds everything already empty.
    if (enabled)
        Log("\nSound System closed");
    enabled = false;
    savedMasterVolume = 0.0f;
    samples2D.clear();
    samples3D.clear();
    listener.reset();
    if (openProvider >= 0 && openProvider < GetProviderCount())
        providers[static_cast<std::size_t>(openProvider)]->Close();
    openProvider = -1;
    providers.clear();
    providerNames.clear();
    driver.reset();
    if (logFile) {
        std::fputs("\n***SoundSystem log closed***\n", logFile.get());
        logFile.reset();
    }
    lastError.clear();
}

// -1 while disabled.
float SoundSystem::GetMasterVolume() { return enabled ? driver->MasterVolume() : -1.0f; }

void SoundSystem::SetMasterVolume(float volume)
{
    if (enabled)
        driver->SetMasterVolume(volume);
}

void SoundSystem::Mute()
{
    if (!enabled)
        return;
    // A second Mute saves the muted 0, so Unmute then leaves the output silent.
    savedMasterVolume = driver->MasterVolume();
    driver->SetMasterVolume(0.0f);
}

void SoundSystem::Unmute()
{
    // Restores whatever the last Mute saved; after Destroy that is 0.
    if (enabled)
        driver->SetMasterVolume(savedMasterVolume);
}

int SoundSystem::GetActive2DSampleCount() { return enabled ? driver->ActiveSampleCount() : -1; }

int SoundSystem::GetActive3DSampleCount()
{
    if (!enabled || !HasOpenProvider())
        return -1;
    return providers[static_cast<std::size_t>(openProvider)]->ActiveSampleCount();
}

void SoundSystem::SetSpeakerType(int speakerType)
{
    if (enabled && HasOpenProvider())
        providers[static_cast<std::size_t>(openProvider)]->SetSpeakerType(speakerType);
}

void SoundSystem::SetListenerPosition(float x, float y, float z)
{
    if (enabled && listener)
        listener->SetPosition(x, y, z);
}

void SoundSystem::SetListenerOrientation(float frontX, float frontY, float frontZ, float upX, float upY, float upZ)
{
    if (enabled && listener)
        listener->SetOrientation(frontX, frontY, frontZ, upX, upY, upZ);
}

void SoundSystem::PauseAll()
{
    if (!enabled)
        return;
    // Stop keeps a voice resumable; ResumeAll resumes only voices whose status is Stopped.
    for (auto& sample : samples2D)
        sample->Stop();
    for (auto& sample : samples3D)
        sample->Stop();
    // Streams are found by kind in the sound list and paused through their own object.
    for (Sound* sound : soundList)
        if (sound->GetKind() == Sound::KindStream)
            static_cast<SoundStream*>(sound)->Pause();
}

void SoundSystem::ResumeAll()
{
    if (!enabled)
        return;
    for (auto& sample : samples2D)
        if (sample->Status() == platform::audio::VoiceStatus::Stopped)
            sample->Resume();
    for (auto& sample : samples3D)
        if (sample->Status() == platform::audio::VoiceStatus::Stopped)
            sample->Resume();
    for (Sound* sound : soundList)
        if (sound->GetKind() == Sound::KindStream)
            static_cast<SoundStream*>(sound)->Resume();
}

void SoundSystem::StopAll()
{
    if (!enabled)
        return;
    // End finishes the voices, while streams are only paused, so a later ResumeAll restarts the
    // streams but not these voices.
    for (auto& sample : samples2D)
        sample->End();
    for (auto& sample : samples3D)
        sample->End();
    for (Sound* sound : soundList)
        if (sound->GetKind() == Sound::KindStream)
            static_cast<SoundStream*>(sound)->Pause();
}
