#pragma once

#include <memory>
#include <string>

class SoundStream;
class SoundSystem;

// A spoken text that a screen plays while it shows: opened as a sound stream and started. A
// screen without its recording plays nothing (null), which is no error: most texts are not
// spoken.
class VoiceOver {
public:
    VoiceOver();
    ~VoiceOver();

    // Stops what plays and starts the file on that sound system; false when it cannot be opened.
    bool Play(SoundSystem* sound, const std::string& path);
    // Stops and releases the stream.
    void Stop();
    // The file playing; empty when none.
    const std::string& GetPath() const { return path; }
    SoundStream* GetStream() const { return stream.get(); }

private:
    std::unique_ptr<SoundStream> stream;
    std::string path;
};
