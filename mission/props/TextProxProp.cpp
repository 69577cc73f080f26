/*
 * Reads the text file named on the prop line, wraps it to the game font's width, and shows it as a
 * centre message while the local player stands within the scaled radius of the object. Parse does
 * all the reading and wrapping once, so the per-frame check only measures a distance. Detach
 * empties the text, and UpdateNearCamera does nothing while the text is empty.
 */
#include "mission/props/TextProxProp.h"

#include <vector>

#include "app/framework/Application.h"
#include "characters/body/Character.h"
#include "characters/level/LevelScene.h"
#include "characters/level/RunningLevel.h"
#include "engine/core/EngineLog.h"
#include "engine/core/q3DError.h"
#include "engine/filesystem/PackFile.h"
#include "engine/font/BitmapFont.h"
#include "renderer/Device.h"
#include "world/map/MapDescription.h"
#include "world/map/MapObject.h"
#include "world/props/PropArena.h"
#include "world/props/PropLine.h"
#include "world/World.h"

namespace {

// The note stays in the centre of the screen, after the player has walked on too, until another
// centre message takes its place.
constexpr int kShownUntilReplaced = -1;

// The entry's object name for log messages, or an empty name when the object or its entry is
// missing.
const char* ObjectName(const MapObject* object)
{
    const LibraryObject* library = object ? object->GetLibraryEntry() : nullptr;
    return library && library->entry ? library->entry->objectName : "";
}

} // namespace

// Only a blank is ever turned into a newline and nothing is inserted, so the length never changes
// and the index stays valid while the loop writes into the string.
void WrapText(std::string& text, const std::function<int(char)>& width, int limit)
{
    int running = 0;
    std::size_t lastBlank = std::string::npos;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\n') {
            running = 0;
            lastBlank = std::string::npos;
            continue;
        }
        // Only the latest blank is remembered, so a break goes as late on the line as the limit
        // allows.
        if (c == ' ')
            lastBlank = i;
        running += width(c);
        if (running > limit && lastBlank != std::string::npos) {
            text[lastBlank] = '\n';
            running = 0;
            lastBlank = std::string::npos;
        }
    }
}

TextProxProp::TextProxProp() = default;
TextProxProp::~TextProxProp() = default;

std::uint32_t TextProxProp::Parse(MapObject* object, const char* line)
{
    PropLine words(line);
    float read = 0.0f;
    // Word 2 must be a number from 0 to 100000; a missing file name or a bad radius drops only
    // this prop, not the level.
    if (!words.Word(1) || !words.IsNumber(2) || !words.Number(2, read) || read < 0.0f || read > 100000.0f) {
        LogToEngine("TextProx prop on object %s needs a text file and a radius from 0 to 100000; the prop is dropped",
                    ObjectName(object));
        return PropOneShot;
    }
    radius = read;
    const char* file = words.Word(1);
    std::vector<std::uint8_t> bytes;
    // A named file that can't be read, or that is too long, stops the load with q3DError, unlike a
    // bad line.
    if (!PackFileReadAll(file, bytes))
        throw q3DError("Can't open %s", file);
    if (bytes.size() > kMaxTextBytes)
        throw q3DError("%s holds %zu bytes, more than the %zu a text prop shows", file, bytes.size(), kMaxTextBytes);
    text.clear();
    // The text ends at its first zero byte, as a C text would; carriage returns go.
    for (std::uint8_t byte : bytes) {
        if (byte == 0)
            break;
        if (byte != '\r')
            text.push_back(char(byte));
    }
    // Without an application or font every width is 0, so the text keeps only its own line breaks.
    Application* application = Application::Instance();
    BitmapFont* font = application ? application->GetFont(Application::Arial) : nullptr;
    WrapText(
        text,
        [font](char c) {
            // GetTextWidth measures a text, so each character is passed as a one-character string.
            const char one[2] = {c, '\0'};
            return font ? font->GetTextWidth(one) : 0;
        },
        kWrapWidth);
    return GetFlags();
}

void TextProxProp::UpdateNearCamera(MapObject* object, float)
{
    World* world = World::Current();
    Application* application = Application::Instance();
    if (!object || !world || !application || text.empty())
        return;
    // The hook may run more than once a frame (for each patch holding the object).
    const int frame = world->device ? world->device->GetFrameCount() : lastFrame + 1;
    if (frame == lastFrame)
        return;
    lastFrame = frame;
    const Character* player = RunningLevel::Scene().CurrentPlayer();
    if (!player || !RunningLevel::Scene().IsPlayShown())
        return;
    // The radius grows with the object: radius 10 at scale 2 reaches 20, compared as squares, so
    // the player must be closer than 400 squared units.
    const float reach = radius * object->GetScale();
    // The message is set again on every frame the player stays inside.
    if (player->position.DistanceSquared(object->GetPosition()) < reach * reach)
        application->ShowCenterMessage(1.0f, 1.0f, 1.0f, text.c_str(), kShownUntilReplaced);
}

void TextProxProp::Detach(MapObject*) { text.clear(); }

Prop* TextProxPropFactory() { return MakeArenaProp<TextProxProp>(&TextProxPropFactory); }
