/*
 * Loads and plays sounds that have no position, by file name, and keeps each loaded Sound2D in a
 * map keyed by path until Release or destruction. Play loads lazily and turns load failures into a
 * log entry, while Require loads at once and throws, so a screen can check its sounds before they
 * are needed.
 */
#include "menus/campaign/SoundCache.h"

#include "app/framework/Application.h"
#include "engine/core/q3DError.h"
#include "engine/filesystem/PackFile.h"
#include "media/Sound2D.h"
#include "renderer/Device.h"

#include <strings.h>

std::unique_ptr<Sound2D> LoadSound2D(SoundSystem* soundSystem, const char* path)
{
    auto sound = std::make_unique<Sound2D>();
    if (sound->Create(soundSystem, path) < 0)
        throw q3DError("Can't load %s", path);
    return sound;
}

SoundCache::SoundCache(Application& application) : application(application) {}

SoundCache::~SoundCache()
{
    Release();
}

bool SoundCache::Play(const std::string& path)
{
    if (path.empty() || strcasecmp(path.c_str(), "None") == 0)
        return false;
    auto found = sounds.find(path);
    // A failed load still stores an empty entry, so the file is logged once and later plays return
    // false without trying again.
    if (found == sounds.end()) {
        std::unique_ptr<Sound2D> sound;
        try {
            sound = LoadSound2D(application.GetSoundSystem(), path.c_str());
        } catch (const q3DError& error) {
            if (Device* device = application.GetDevice())
                device->Log("%s", error.GetText());
        }
        found = sounds.emplace(path, std::move(sound)).first;
    }
    return found->second && found->second->Play() >= 0;
}

void SoundCache::Require(const std::string& path)
{
    if (path.empty() || strcasecmp(path.c_str(), "None") == 0)
        return;
    // A silent sound system reads no file: whether it is there is asked of the files.
    if (!PackFileCanOpen(path.c_str()))
        throw q3DError("Can't load %s: %s", path.c_str(), "the file is missing");
    auto sound = std::make_unique<Sound2D>();
    if (sound->Create(application.GetSoundSystem(), path.c_str()) < 0)
        throw q3DError("Can't load %s: %s", path.c_str(), sound->GetErrorText());
    // This replaces any earlier entry, including an empty one left by a failed play.
    sounds[path] = std::move(sound);
}

void SoundCache::Release()
{
    sounds.clear();
}
