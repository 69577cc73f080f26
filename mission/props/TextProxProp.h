#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "characters/objects/GameObject.h"
#include "world/props/Prop.h"

class MapObject;

// "textprox" <file> <radius>: the text of the file, word-wrapped for the game font, shown in the
// centre of the screen once the local player stands within the radius (times the object's scale)
// of the object, until another centre message replaces it. A game object too, so that it has an object id like the other mission objects.
class TextProxProp : public Prop, public GameObject {
public:
    // Longest text file taken; a longer one is refused.
    static constexpr std::size_t kMaxTextBytes = 16384;
    // Width in pixels of a line of the game font before a blank turns into a line break.
    static constexpr int kWrapWidth = 550;

    TextProxProp();
    ~TextProxProp() override;

    std::uint32_t Parse(MapObject* object, const char* line) override;
    void UpdateNearCamera(MapObject* object, float dt) override;
    void Detach(MapObject* object) override;
    std::uint32_t GetFlags() override { return PropNearCamera; }

    float radius = 0.0f;
    std::string text;
    int lastFrame = -1;
};

// Walks the text with the running width of its characters: a newline starts the width again, and
// when the width passes the limit the last blank seen becomes a newline and the width starts again
// (a line without a blank is not broken).
void WrapText(std::string& text, const std::function<int(char)>& width, int limit);

Prop* TextProxPropFactory();
