#include "media/Sound.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <limits>
#include <string_view>

#include "engine/filesystem/PackFile.h"
#include "media/SoundSystem.h"
#include "platform/audio/AudioFiles.h"
#include "platform/audio/Clip.h"

SoundSystem* Sound::system = nullptr;

SoundFileData::SoundFileData() = default;
SoundFileData::~SoundFileData() = default;

bool Sound::SoundEnabled() { return system && system->IsEnabled(); }

void Sound::LogError(const char* format, ...)
{
    char text[ErrorTextSize];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    errorText = text;
    if (system)
        system->Log("%s", text);
}

void Sound::AddToSoundList()
{
    if (!system)
        return;
    std::vector<Sound*>& list = system->GetSoundList();
    if (soundListSlot < list.size() && list[soundListSlot] == this)
        return; // listed already
    soundListSlot = list.size();
    list.push_back(this);
}

void Sound::RemoveFromSoundList()
{
    if (!system || soundListSlot == NotListed)
        return;
    // The last sound takes this one's slot: a level's unload removes hundreds, and closing up the
    // list behind each moved the rest every time. Its order tells nothing.
    std::vector<Sound*>& list = system->GetSoundList();
    if (soundListSlot < list.size() && list[soundListSlot] == this) {
        list[soundListSlot] = list.back();
        list[soundListSlot]->soundListSlot = soundListSlot;
        list.pop_back();
    } else {
        std::erase(list, this); // listed with another sound system than the one now set
    }
    soundListSlot = NotListed;
}

SoundFileData* Sound::AcquireFileData(const char* file, bool mono, const char* who)
{
    const std::string_view name = file ? file : "";
    const std::size_t nameHash = std::hash<std::string_view>{}(name);
    if (file)
        if (SoundFileData* shared = system->FindSharedFile(kind, name, nameHash)) {
            ++shared->referenceCount;
            return shared;
        }
    auto data = std::make_unique<SoundFileData>();
    data->name = name;
    data->nameHash = nameHash;
    data->kind = kind;
    std::vector<std::uint8_t>& bytes = system->FileBytes();
    // Read in one piece at the size the pack-file layer knows at open: finding the size by
    // seeking to the end and back cost as much as the read.
    bytes.clear();
    if (!file || !PackFileReadAll(file, bytes)) {
        LogError("ERROR: %s::Create - %s (%s)", who, file ? "File not found." : "No file name.", file ? file : "");
        return nullptr;
    }
    data->size = static_cast<std::int32_t>(std::min<std::size_t>(bytes.size(), std::numeric_limits<std::int32_t>::max()));
    data->clip = platform::audio::Clip::Decode(*system->GetDriver(), bytes.data(), bytes.size(), mono);
    if (!data->clip)
        data->decodeError = platform::audio::LastError();
    data->referenceCount = 1;
    system->ShareFile(data.get());
    return data.release();
}

void Sound::ReleaseFileData(SoundFileData*& data)
{
    if (!data)
        return;
    if (--data->referenceCount <= 0) {
        if (data->sharedBy)
            data->sharedBy->UnshareFile(data);
        delete data;
    }
    data = nullptr;
}

int Sound::NextHandle(std::intptr_t counter, int index, int count)
{
    if (counter < 0 || counter > std::numeric_limits<std::int32_t>::max() - count)
        counter = index;
    return static_cast<int>(counter + count);
}
