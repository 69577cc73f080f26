/*
 * Loads the buzzer sound through the application's sound system on first use, then plays it on
 * every Play call, or on a PlayOnce call only when the last PlayOnce sound has stopped.
 */
#include "app/framework/Buzzer.h"

#include "app/framework/Application.h"
#include "engine/core/q3DError.h"
#include "media/Sound2D.h"

namespace {

constexpr const char* buzzerPath = "Sound/buzzer.wav";

} // namespace

Buzzer::Buzzer(Application& application) : application(application) {}

Buzzer::~Buzzer() = default;

void Buzzer::Load()
{
    if (sound)
        return;
    auto loaded = std::make_unique<Sound2D>();
    if (loaded->Create(application.GetSoundSystem(), buzzerPath) < 0)
        throw q3DError("Error loading %s", buzzerPath);
    sound = std::move(loaded);
}

void Buzzer::Play()
{
    Load();
    sound->Play();
}

void Buzzer::PlayOnce()
{
    Load();
    // A handle of zero means PlayOnce has not played yet; otherwise the handle kept from the last
    // PlayOnce is asked whether that sound still plays.
    if (!lastHandle || !sound->IsPlaying(lastHandle))
        lastHandle = sound->Play();
}
