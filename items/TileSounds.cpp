/*
 * Two sets of sound variants, each loaded from its base name with "_N.wav" appended, N counting
 * from 0, and one played at random on request. Load keeps sounds already present and stops a set
 * at the first file that is absent or fails to load, so counts[set] holds the unbroken run from
 * variant 0. Clear only forgets the pointers, while Free deletes them; the destructor frees.
 */
#include "items/TileSounds.h"

#include <cstdio>
#include <cstdlib>

#include "app/framework/Application.h"
#include "engine/core/LocalRandom.h"
#include "engine/filesystem/PackFile.h"
#include "media/Sound2D.h"

TileSounds::~TileSounds()
{
    Free();
}

void TileSounds::Clear()
{
    for (int set = 0; set < 2; ++set) {
        baseName[set][0] = '\0';
        // The pointers are nulled without deleting the sounds.
        for (Sound2D*& sound : sounds[set])
            sound = nullptr;
        counts[set] = 0;
    }
}

void TileSounds::Load()
{
    for (int set = 0; set < 2; ++set) {
        int& count = counts[set];
        count = 0;
        while (count < kVariants) {
            if (sounds[set][count]) {
                ++count;
                continue;
            }
            char path[300];
            std::snprintf(path, sizeof path, "%s_%d.wav", baseName[set], count);
            // Asked of the listings: opening the file to see that it is there read it twice.
            if (!PackFileCanOpen(path))
                break;
            auto* sound = new Sound2D();
            if (sound->Create(Application::Instance()->GetSoundSystem(), path) < 0) {
                delete sound;
                break;
            }
            sounds[set][count++] = sound;
        }
    }
}

void TileSounds::PlayRandom(int set, float volume)
{
    if ((set != 0 && set != 1) || counts[set] <= 0)
        return;
    // With three variants loaded, the index is the random value modulo 3.
    if (Sound2D* sound = sounds[set][int(LocalRandom()) % counts[set]])
        sound->Play(volume, Sound::KeepLoops);
}

void TileSounds::Free()
{
    for (int set = 0; set < 2; ++set) {
        for (Sound2D*& sound : sounds[set]) {
            delete sound;
            sound = nullptr;
        }
        counts[set] = 0;
    }
}
