#include "menus/flow/VoiceOver.h"

#include "app/framework/Application.h"
#include "media/SoundStream.h"

VoiceOver::VoiceOver() = default;

VoiceOver::~VoiceOver()
{
    Stop();
}

bool VoiceOver::Play(const std::string& path)
{
    Stop();
    auto opened = std::make_unique<SoundStream>();
    if (opened->Create(Application::Instance()->GetSoundSystem(), path.c_str()) < 0)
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
