/*
 * Reads "minefield" and "explosion" lines of map objects and runs the explosions. A minefield prop
 * records its object's position, hides the object and joins a shared list, which LayMapMineFields
 * later turns into "Mine Field" items; Detach takes it off that list, so only props still attached
 * are laid. An explosion prop checks its effect and sound files while parsing and draws a
 * countdown. On each Update it counts that down, then applies damage, starts effects and sound
 * near the camera, and draws the next countdown.
 */
#include "mission/props/ExplosiveProps.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "app/framework/Application.h"
#include "characters/level/LevelScene.h"
#include "characters/level/NetworkSession.h"
#include "characters/level/RunningLevel.h"
#include "engine/core/EngineLog.h"
#include "engine/core/RandomMT.h"
#include "engine/core/q3DError.h"
#include "engine/filesystem/PackFile.h"
#include "items/Item.h"
#include "items/ItemServices.h"
#include "items/explosives/MineFieldItem.h"
#include "items/projectiles/Flight.h"
#include "media/Sound3D.h"
#include "world/map/MapDescription.h"
#include "world/map/MapObject.h"
#include "world/props/PropArena.h"
#include "world/World.h"

namespace {

// The tokens of the line after its keyword.
std::vector<std::string> Tokens(const char* line)
{
    // A null line reads as empty and gives no tokens.
    std::istringstream in(line ? line : "");
    std::vector<std::string> tokens;
    std::string token;
    in >> token; // the keyword
    // Whitespace separates the tokens, so no token holds a space.
    while (in >> token)
        tokens.push_back(token);
    return tokens;
}

const char* ObjectName(MapObject* object)
{
    // The name is empty when the object or its library entry is absent, so log lines never receive
    // a null string.
    const LibraryObject* library = object ? object->GetLibraryEntry() : nullptr;
    return library && library->entry ? library->entry->objectName : "";
}

bool IsDataPath(const std::string& path)
{
    // Accepts only a non-empty relative path with no "..", no leading slash or backslash and no
    // colon; effect and sound files failing this are treated as unopenable.
    return !path.empty() && path[0] != '/' && path[0] != '\\' && path.find("..") == std::string::npos &&
           path.find(':') == std::string::npos;
}

// A whole number of the line, false when the token is not one or lies beyond the bounds.
bool Whole(const std::string& token, long low, long high, int& value)
{
    char* end = nullptr;
    const long read = std::strtol(token.c_str(), &end, 10);
    // Leading whitespace and a sign are accepted and characters after the digits are ignored:
    // "12abc" reads as 12, while "" or "abc" fails. On failure value is left untouched.
    if (end == token.c_str() || read < low || read > high)
        return false;
    value = int(read);
    return true;
}

bool Finite(const std::string& token, float low, float high, float& value)
{
    char* end = nullptr;
    const float read = std::strtof(token.c_str(), &end);
    // Rejects NaN and infinities as well as out-of-range values; as with Whole, trailing
    // characters are ignored and value changes only on success.
    if (end == token.c_str() || !std::isfinite(read) || read < low || read > high)
        return false;
    value = read;
    return true;
}

} // namespace

PtrListOf<MinefieldProp>& MinefieldPropList()
{
    // A function-local static, built on first use and shared by every minefield prop.
    static PtrListOf<MinefieldProp> list;
    return list;
}

std::uint32_t MinefieldProp::Parse(MapObject* object, const char* line)
{
    const std::vector<std::string> tokens = Tokens(line);
    // A bare "minefield" line is dropped quietly, without a log.
    if (tokens.empty())
        return PropOneShot;
    // The radius runs from 0 to the grid's largest half size. The number defaults to 1, so when it
    // is absent the mines are visible.
    if (!Finite(tokens[0], 0.0f, MineFieldGrid::kMaxHalfSize, radius)) {
        LogToEngine("Mine field on object %s: radius %s refused; the prop is dropped", ObjectName(object),
                    tokens[0].c_str());
        return PropOneShot;
    }
    if (tokens.size() > 1 && !Whole(tokens[1], -1000000, 1000000, number)) {
        LogToEngine("Mine field on object %s: number %s refused; the prop is dropped", ObjectName(object),
                    tokens[1].c_str());
        return PropOneShot;
    }
    // Without an object the field stays at the origin.
    if (object) {
        const Vector3 at = object->GetPosition();
        x = at.x, y = at.y, z = at.z;
        object->hidden = true;
    }
    // Only accepted props are listed, and Detach removes them, so a detached prop is never laid.
    MinefieldPropList().AddHead(this);
    return GetFlags();
}

void MinefieldProp::Detach(MapObject*)
{
    MinefieldPropList().Remove(this);
}

Prop* MinefieldPropFactory()
{
    return MakeArenaProp<MinefieldProp>(&MinefieldPropFactory);
}

int LayMapMineFields(std::vector<CarriedItem*>& worldItems, const std::function<Item*(const char* name)>& createItem)
{
    int laid = 0;
    // Props come in list order, the most recently parsed first, because each was added at the
    // head.
    for (MinefieldProp* prop : MinefieldPropList()) {
        Item* item = nullptr;
        try {
            // A maker that throws is logged and then handled like one that returns nothing.
            item = createItem("Mine Field");
        } catch (const q3DError& error) {
            LogToEngine("Can't make the mine field: %s", error.GetText());
        }
        // Anything that is not a MineFieldItem, null included, is deleted and skipped; the
        // returned count covers only the fields placed.
        auto* field = dynamic_cast<MineFieldItem*>(item);
        if (!field) {
            LogToEngine("No \"Mine Field\" item of its class; a mine field of the map is not laid");
            delete item;
            continue;
        }
        field->position = Vector3(prop->x, prop->y, prop->z);
        field->SetVisibleMines(prop->number != 0);
        field->SetSize(prop->radius);
        // Each field goes to the front of worldItems.
        worldItems.insert(worldItems.begin(), field);
        ++laid;
    }
    return laid;
}

ExplosionProp::~ExplosionProp() = default;

std::uint32_t ExplosionProp::Parse(MapObject* object, const char* line)
{
    // Without a sound system the whole prop is dropped, effects and damage included.
    Application* application = Application::Instance();
    if (!application || !application->GetSoundSystem())
        return PropOneShot;
    const std::vector<std::string> tokens = Tokens(line);
    std::size_t next = 0;
    // take hands out the tokens in order and returns an empty string once they run out, which
    // Whole and Finite refuse.
    auto take = [&]() -> std::string { return next < tokens.size() ? tokens[next++] : std::string(); };
    const std::string first = take();
    if (first.empty()) {
        LogToEngine("Explosion prop on object %s without effects; the prop is dropped", ObjectName(object));
        return PropOneShot;
    }
    // A leading digit means a count of effect files. Example: "2 a b 3 9 50 4" gives 7 tokens and
    // present = 7 - 1 - 4 = 2, so both files are taken; with "5" in place of "2", the count still
    // caps at 2.
    if (std::isdigit(static_cast<unsigned char>(first[0]))) {
        // The count is capped at the files the line holds (and at the most a prop keeps).
        const long asked = std::strtol(first.c_str(), nullptr, 10);
        int count = int(std::clamp(asked, 0L, long(MaxEffects)));
        const int present = int(tokens.size()) - 1 - 4;
        count = std::max(0, std::min({count, present, MaxEffects}));
        for (int i = 0; i < count; ++i)
            effects.push_back(take());
    } else {
        // Otherwise the first token is the only effect file.
        effects.push_back(first);
    }
    for (const std::string& effect : effects) {
        // Each file is only opened and closed here to confirm it can be read; a path that fails
        // throws instead of dropping the prop.
        PackFile* file = IsDataPath(effect) ? PackFileOpen(effect.c_str(), "rb") : nullptr;
        if (!file)
            throw q3DError("Can't open %s for explosion prop on object %s", effect.c_str(), ObjectName(object));
        PackFileClose(file);
    }
    float readRadius = 0.0f;
    // Four required numbers follow in order: delays of 0 to 3600 seconds, damage up to 1000000,
    // and a radius up to 100000.
    if (!Whole(take(), 0, 3600, minimumDelay) || !Whole(take(), 0, 3600, maximumDelay) ||
        !Whole(take(), 0, 1000000, damage) || !Finite(take(), 0.0f, 100000.0f, readRadius)) {
        LogToEngine("Explosion prop on object %s: delays, damage or radius missing or out of range; the prop is dropped",
                    ObjectName(object));
        return PropOneShot;
    }
    radius = readRadius;
    // A reversed pair collapses to the minimum, which gives a fixed delay.
    if (maximumDelay < minimumDelay)
        maximumDelay = minimumDelay;
    // An unreadable trigger number does not drop the prop; it falls back to -1, meaning no
    // trigger.
    if (next < tokens.size() && !Whole(take(), -1, 1000000, triggerNumber))
        triggerNumber = -1;
    const std::string soundFile = take();
    if (!soundFile.empty()) {
        // Bad or absent sound distances are ignored and the defaults of 200 and 0 remain.
        Finite(take(), 0.0f, 100000.0f, soundMinimum);
        Finite(take(), 0.0f, 100000.0f, soundMaximum);
        auto made = std::make_unique<Sound3D>();
        if (!IsDataPath(soundFile) || made->Create(application->GetSoundSystem(), soundFile.c_str()) < 0)
            throw q3DError("Can't load %s: %s", soundFile.c_str(), made->GetErrorText());
        // A maximum of 0 selects the projectile reach, the same distance Update uses to decide
        // whether to play.
        made->SetDistances(soundMaximum > 0.0f ? soundMaximum : ProjectileReach(), soundMinimum, Sound::NoPlay);
        sound = std::move(made);
    }
    // The first countdown is drawn at parse time.
    DrawCountdown();
    return GetFlags();
}

void ExplosionProp::DrawCountdown()
{
    // In a network game the random seed is synchronised before the draw.
    if (IsNetworkGame())
        RunningLevel::Network().SyncRandomSeed();
    const int span = maximumDelay - minimumDelay;
    // The delay is whole seconds in [minimum, maximum): delays 2 and 5 give a span of 3 and a
    // result of 2, 3 or 4. Equal delays give the maximum every time.
    countdown = float(span > 0 ? minimumDelay + int(std::uint32_t(randomMT()) % std::uint32_t(span)) : maximumDelay);
}

void ExplosionProp::Update(MapObject* object, float dt)
{
    if (!object)
        return;
    // Once the trigger has fired, the countdown freezes and no further explosions happen.
    if (triggerNumber != -1 && RunningLevel::Scene().HasTriggerFired(triggerNumber))
        return;
    const Vector3 at = object->GetPosition();
    countdown -= dt;
    // While the countdown runs, a playing sound follows the object.
    if (countdown > 0.0f) {
        if (sound && soundHandle != -1)
            sound->SetPosition(at.x, at.y, at.z, soundHandle);
        return;
    }
    // Damage applies wherever the camera is; only the effects and the sound depend on distance.
    if (damage > 0)
        if (ItemServices* items = RunningLevel::Items())
            items->ApplyExplosion(at, damage, radius, nullptr, true, 0xFFFF, Vector3(), 180.0f);
    const float far = ProjectileReach();
    // Squared lengths are compared, so no square root is needed.
    if ((RunningLevel::Scene().CameraPosition() - at).LengthSquared() <= far * far) {
        for (const std::string& effect : effects)
            StartParticleEffect(effect.c_str(), at, nullptr);
        if (sound) {
            sound->SetPosition(at.x, at.y, at.z, Sound::NoPlay);
            soundHandle = sound->Play();
        }
    } else {
        // A far explosion forgets the last play, so the sound stops following the object.
        soundHandle = -1;
    }
    // The countdown is redrawn after every blast, so the object explodes again and again.
    DrawCountdown();
}

void ExplosionProp::Detach(MapObject*)
{
    // Only the sound is freed; the explosion prop is on no list it must leave.
    sound.reset();
}

Prop* ExplosionPropFactory()
{
    return MakeArenaProp<ExplosionProp>(&ExplosionPropFactory);
}
