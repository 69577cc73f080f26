#pragma once

#include <cstdint>
#include <memory>

#include "world/props/BrushSound.h"
#include "world/props/Prop.h"
#include "world/props/PropClasses.h"

class MapObject;
class Sound3D;

// The sound of a positional sound prop: the file, its distances and the handle of its play.
// Stopping and releasing happen with the prop's detach.
struct PropSound {
    std::unique_ptr<Sound3D> sound;
    int handle = -1;
    float minimumDistance = 20.0f, maximumDistance = 0.0f;

    PropSound();
    ~PropSound();
    // Loads the file for a 3-D play; throws "Can't load %s: %s" when it does not load.
    void Load(const char* file);
    // Starts a play at the point with the stored distances.
    void PlayAt(const Vector3& at);
    void Follow(const Vector3& at);
    bool Playing();
    void Stop();
    void Release();
};

// "soundprox" <file> [radius] [minimum distance] [maximum distance]: a sound that plays, endlessly
// looping, while a character pushes through the object (the character code plays it and fades it
// out). The radius defaults to the model's.
class SoundProxProp : public Prop, public BrushSound {
public:
    std::uint32_t Parse(MapObject* object, const char* line) override;
    void Detach(MapObject* object) override;
    // Every level load sets the shared hook word to the marker: the sound comes from the bodies
    // brushing the object, never from the camera.
    std::uint32_t GetFlags() override { return PropMarker; }
    float BrushReach(const MapObject& object) const override;
    Sound3D* Brush() override { return sound.sound.get(); }

    PropSound sound;
    float radius = 0.0f;
};

// "swaysoundprox" <file> [radius] [minimum distance] [maximum distance]: as "soundprox", and the
// object sways (as "swayprox" does) when a character brushes it.
class SwaySoundProxProp : public SwayProxProp, public BrushSound {
public:
    std::uint32_t Parse(MapObject* object, const char* line) override;
    void Detach(MapObject* object) override;
    float BrushReach(const MapObject& object) const override;
    Sound3D* Brush() override;

    PropSound sound;
};

// "soundloop" <file> <minimum distance> <maximum distance> [side]: a looping sound at the object
// while the camera is within the maximum distance and the time of day is on its side (-1 any,
// 0 day, 1 night).
class SoundLoopProp : public Prop {
public:
    std::uint32_t Parse(MapObject* object, const char* line) override;
    void Update(MapObject* object, float dt) override;
    void Detach(MapObject* object) override;
    std::uint32_t GetFlags() override { return PropUpdate; }

    PropSound sound;
    int side = -1;
};

// "soundrand" <file> <minimum distance> <maximum distance> <minimum delay> <maximum delay> [a] [b]
// [minimum rate] [maximum rate] [side]: a sound at the object again and again after a random
// whole number of seconds, at a random playback rate, while the camera is in range.
class SoundRandProp : public Prop {
public:
    std::uint32_t Parse(MapObject* object, const char* line) override;
    void Update(MapObject* object, float dt) override;
    void Detach(MapObject* object) override;
    std::uint32_t GetFlags() override { return PropUpdate; }

    PropSound sound;
    float countdown = 0.0f; // seconds
    int minimumDelay = 0, maximumDelay = 0;
    int a = 1, b = 1; // read and kept, used by nothing
    int minimumRate = 22050, maximumRate = 22050;
    int side = -1;

private:
    void DrawCountdown();
};

// A random whole number in [minimum, maximum) from the C runtime's generator; the maximum when the
// range is empty or reversed.
int RandomInRange(int minimum, int maximum);
// The time-of-day set folded to a side: sets 2 and 3 are day (0), set 4 night (1).
int TimeOfDaySide(int timeOfDay);

Prop* SoundProxPropFactory();
Prop* SwaySoundProxPropFactory();
Prop* SoundLoopPropFactory();
Prop* SoundRandPropFactory();
