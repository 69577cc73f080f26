#pragma once

#include <map>
#include <memory>
#include <string>

class Application;
class Sound2D;
class SoundSystem;

// The sounds a campaign screen plays by file name (the events' sounds): each file is loaded at
// its first play, or when required, and kept until Release; a file that cannot be loaded at its
// play is logged once and stays silent.
class SoundCache {
public:
    explicit SoundCache(Application& application);
    SoundCache(const SoundCache&) = delete;
    SoundCache& operator=(const SoundCache&) = delete;
    ~SoundCache();

    // Plays the file once; an empty name or "None" plays nothing. Whether it plays.
    bool Play(const std::string& path);
    // Loads the file now (an empty name or "None" loads nothing); q3DError "Can't load %s: %s"
    // with the path and the reason when it cannot be.
    void Require(const std::string& path);
    void Release();

private:
    Application& application;
    std::map<std::string, std::unique_ptr<Sound2D>> sounds;
};

// A sound without position loaded from the file on that sound system; q3DError "Can't load %s"
// when it cannot be.
std::unique_ptr<Sound2D> LoadSound2D(SoundSystem* soundSystem, const char* path);
