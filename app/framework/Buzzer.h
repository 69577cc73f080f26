#pragma once

#include <memory>

class Application;
class Sound2D;

// The sound of a refused key or click ("Sound/buzzer.wav"), one for every screen that refuses
// something, loaded once with the application's sound system.
class Buzzer {
public:
    explicit Buzzer(Application& application);
    ~Buzzer();
    Buzzer(const Buzzer&) = delete;
    Buzzer& operator=(const Buzzer&) = delete;

    // Loads the sound unless it is loaded; q3DError "Error loading Sound/buzzer.wav" when it
    // cannot be, so that a screen that refuses keys fails as it is entered, not at the refusal.
    void Load();
    // Plays it, loading it first.
    void Play();
    // Plays it unless the last play of this call still sounds: a held key buzzes once.
    void PlayOnce();
    bool IsLoaded() const { return sound != nullptr; }

private:
    Application& application;
    std::unique_ptr<Sound2D> sound;
    int lastHandle = 0;
};
