/*
 * Owns at most one playing sound stream and the path it came from. Play stops the previous stream
 * before opening the next, and the destructor stops the current one.
 */
#include "menus/flow/VoiceOver.h"

#include "media/SoundStream.h"

VoiceOver::VoiceOver() = default;

VoiceOver::~VoiceOver()
{
    Stop();
}

bool VoiceOver::Play(SoundSystem* sound, const std::string& path)
{
    Stop();
    auto opened = std::make_unique<SoundStream>();
    // On failure the previous stream is already stopped and the path cleared, so nothing plays.
    if (opened->Create(sound, path.c_str()) < 0)
        return false;
    opened->Play();
    stream = std::move(opened);
    this->path = path;
    return true;
}

void VoiceOver::Stop()
{
    if (stream)
        stream->Destroy();
    stream.reset();
    path.clear();
}
