/*
 * Checks fuzz input against the saved-object readers. The first byte picks a kind from Kinds(),
 * and the rest is loaded as that kind's block into an object made the way the game makes one. That
 * object's Save output is then loaded into a second fresh object and saved again, and the two
 * writings must match. Held hides the differences among plain objects, tagged readers and bare
 * blocks. SharedData and AnySet give every kind its definitions, ground and animation sets. An
 * empty string means every promise held, and any other string names the broken one.
 */
#include "tests/fuzz/ReaderEntries.h"
#include "tests/fuzz/ReaderChecks.h"

#include <cstdio>
#include <cstring>
#include <type_traits>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "characters/ai/Formation.h"
#include "characters/level/NoLevel.h"
#include "characters/level/RunningLevel.h"
#include "characters/neutral/Animal.h"
#include "characters/neutral/Neutral.h"
#include "engine/core/q3DError.h"
#include "engine/scene/SceneNode.h"
#include "engine/serial/SaveStream.h"
#include "items/ItemDefinition.h"
#include "items/ItemFactory.h"
#include "items/events/AirStrike.h"
#include "items/events/ScheduledEvent.h"
#include "items/explosives/ExplosiveRules.h"
#include "items/explosives/TimedBomb.h"
#include "items/projectiles/GasProjectiles.h"
#include "items/projectiles/GrenadeProjectile.h"
#include "items/projectiles/SavedProjectiles.h"
#include "items/vehicles/PassengerVehicleItem.h"
#include "items/vehicles/TankVehicleItem.h"
#include "items/vehicles/VehicleServices.h"
#include "tests/fuzz/FlatGround.h"
#include "tests/fuzz/HeadlessDevice.h"

namespace readers {

namespace {

using checks::kBufferSize;
constexpr const char* kModel = "GameData/Models/Soldiers/soldier.gr2";
constexpr const char* kDogModel = "GameData/Models/Shepard_Base";
constexpr const char* kSensor = "GameData/AI/infantry.sns";

// The items look their owners' animation sets up by name when they are made: one set answers
// every name while a block is read.
class AnySet final : public NoLevel {
public:
    // Any lookup gets set 0, the only set, named "Rifle", so an item made or loaded for any owner
    // finds a set.
    int FindAnimationSet(const char*) override { return 0; }
    int AnimationSetCount() override { return 1; }
    const char* AnimationSetName(int) override { return "Rifle"; }

private:
    // The level is built with this object as its animation source, which is why both entries keep
    // an AnySet alive across every make and load.
    RunningLevel level{{.animations = this}};
};

// What every kind reads from: the demo data set's item definitions and formations.
struct Data {
    Data()
    {
        Formation::LoadDirectory("GameData/Formations");
        LoadItemDefinitionFolder(definitions, false);
    }
    ItemDefinitionList definitions;
    FlatGround ground;
};

Data& SharedData()
{
    // Built on first use and never freed, so the formations, definitions and ground outlive every
    // object made from them for the whole process.
    static Data* data = new Data();
    return *data;
}

// One object of a kind, made as the game makes it before its block is read, with the pair that
// writes and reads its block as the saved game does.
class Held {
public:
    virtual ~Held() = default;
    virtual void Load(SaveStream& stream) = 0;
    virtual void Save(SaveStream& stream) = 0;
};

template <class Object>
class HeldObject final : public Held {
public:
    explicit HeldObject(std::unique_ptr<Object> made) : object(std::move(made)) {}
    ~HeldObject() override
    {
        // A character does not own what it carries: the level frees it, as this does.
        if constexpr (std::is_base_of_v<Character, Object>)
            object->DeleteInventory();
    }
    void Load(SaveStream& stream) override { object->Load(&stream); }
    void Save(SaveStream& stream) override { object->Save(&stream); }

private:
    std::unique_ptr<Object> object;
};

// The tagged readers make their object themselves.
class HeldProjectile final : public Held {
public:
    // The projectile stays null until a Load makes one, and Save dereferences it, so Save must
    // follow a Load that succeeded.
    void Load(SaveStream& stream) override { projectile = LoadTaggedProjectile(stream); }
    void Save(SaveStream& stream) override { SaveTaggedProjectile(*projectile, stream); }

private:
    std::unique_ptr<Bullet> projectile;
};

class HeldEvent final : public Held {
public:
    void Load(SaveStream& stream) override
    {
        // LoadTagged gives an owned pointer, or null for a tag it does not know, and null is
        // turned into an error with a reason.
        event.reset(ScheduledEvent::LoadTagged(stream));
        if (!event)
            throw q3DError("Scheduled event of an unknown type");
    }
    void Save(SaveStream& stream) override { ScheduledEvent::SaveTagged(*event, stream); }

private:
    std::unique_ptr<ScheduledEvent> event;
};

template <class Block>
class HeldBlock final : public Held {
public:
    void Load(SaveStream& stream) override { block.Read(stream); }
    void Save(SaveStream& stream) override { block.Write(stream); }
    Block block;
};

// A missing definition throws, so ReadSavedObjectBytes reports the object as not made, and the
// seed maker skips that kind.
std::unique_ptr<Held> MakeItem(const char* name)
{
    const ItemDefinition* definition = SharedData().definitions.Find(name);
    if (!definition)
        throw q3DError("no definition %s", name);
    return std::make_unique<HeldObject<Item>>(std::unique_ptr<Item>(CreateItemFromDefinition(definition, name)));
}

// The kinds, by the input's first byte: the computer's neutrals and dogs, the two vehicles, the
// explosive items and their four blocks, the air strike and the four saved projectiles.
const std::vector<std::function<std::unique_ptr<Held>()>>& Kinds()
{
    // The order is the input's meaning: the index is the first byte modulo the 14 entries, and
    // seeds store that index. So reordering or inserting a kind makes old seeds and regression
    // files read as another kind.
    static const std::vector<std::function<std::unique_ptr<Held>()>> kinds = {
        [] { return std::make_unique<HeldObject<Neutral>>(std::make_unique<Neutral>(kModel, kSensor, "Sound/Voice")); },
        [] {
            static const char* const loadout[] = {"Dog Bite"};
            return std::make_unique<HeldObject<Animal>>(std::make_unique<Animal>(kDogModel, kSensor, loadout, 1));
        },
        [] {
            return std::make_unique<HeldObject<PassengerVehicleItem>>(
                std::make_unique<PassengerVehicleItem>(SharedData().ground, "GameData/Vehicles/car.txt"));
        },
        [] {
            return std::make_unique<HeldObject<TankVehicleItem>>(
                std::make_unique<TankVehicleItem>(SharedData().ground, "GameData/Vehicles/tank.txt"));
        },
        [] { return MakeItem("AP Mine"); },
        [] { return MakeItem("Remote Charge"); },
        [] { return MakeItem("Timed Charge"); },
        [] { return MakeItem("Mine Field"); },
        [] { return std::make_unique<HeldBlock<ExplosiveBlock>>(); },
        [] { return std::make_unique<HeldBlock<MineBlock>>(); },
        [] { return std::make_unique<HeldBlock<MineFieldBlock>>(); },
        [] { return std::make_unique<HeldBlock<TimedBombBlock>>(); },
        [] { return std::make_unique<HeldEvent>(); },
        [] { return std::make_unique<HeldProjectile>(); },
    };
    return kinds;
}

std::vector<std::uint8_t> Written(Held& held)
{
    // The buffer is as large as any input block can be, and it is cut back to out.position so only
    // the bytes Save wrote remain.
    std::vector<std::uint8_t> written(kBufferSize);
    SaveStream out = SaveStream::OnMemory(written.data(), kBufferSize);
    held.Save(out);
    written.resize(out.position);
    return written;
}

} // namespace

std::string ReadSavedObjectBytes(const std::uint8_t* data, std::size_t size)
{
    if (!HasDevice() || !HasSound())
        return "no device or sound for the saved objects";
    // An empty input has no kind byte. A longer one passes unread, so every block loaded fits the
    // kBufferSize buffer that Written uses.
    if (size < 1 || size > kBufferSize)
        return {};
    const auto& kinds = Kinds();
    // With 14 kinds, a first byte of 30 gives 30 % 14 = 2, the car, and 12 gives the scheduled
    // event.
    const std::size_t kind = data[0] % kinds.size();
    const AnySet sets;
    std::vector<std::uint8_t> block(data + 1, data + size);
    std::unique_ptr<Held> held;
    try {
        held = kinds[kind]();
    } catch (const q3DError& error) {
        return std::string("an object to read into is not made: ") + error.GetText();
    }
    try {
        SaveStream in = SaveStream::OnMemory(block.data(), std::uint32_t(block.size()));
        held->Load(in);
    } catch (const q3DError& error) {
        // A refusal is accepted only with a reason: an error whose text is empty fails.
        return error.GetText()[0] ? "" : "a refused block gives no reason";
    }
    // What a Load took, Save writes, a fresh object takes again and writes the same.
    std::vector<std::uint8_t> first, second;
    try {
        first = Written(*held);
    } catch (const q3DError& error) {
        return std::string("a loaded object does not save: ") + error.GetText();
    }
    held.reset();
    try {
        std::unique_ptr<Held> again = kinds[kind]();
        SaveStream in = SaveStream::OnMemory(first.data(), std::uint32_t(first.size()));
        again->Load(in);
        // The second Load must consume exactly what the first Save wrote, since leftover bytes
        // mean Save and Load disagree on the block's length.
        if (in.position != first.size())
            return "a block written after a load is not read whole";
        second = Written(*again);
    } catch (const q3DError& error) {
        return std::string("a block written after a load is refused: ") + error.GetText();
    }
    // The two writings are compared, not the input and a writing, because Load may accept trailing
    // bytes or values that Save writes differently.
    return first == second ? "" : "a block written after a load reads back into different bytes";
}

std::vector<std::vector<std::uint8_t>> MakeSavedObjectSeeds()
{
    std::vector<std::vector<std::uint8_t>> seeds;
    if (!HasDevice() || !HasSound())
        return seeds;
    const auto& kinds = Kinds();
    const AnySet sets;
    for (std::size_t kind = 0; kind < kinds.size(); ++kind) {
        // The kind index becomes the seed's first byte, so reading the seed picks the same kind
        // again. The 14 indices fit in a byte unchanged.
        std::vector<std::uint8_t> seed{std::uint8_t(kind)};
        std::vector<std::uint8_t> block;
        try {
            std::unique_ptr<Held> held = kinds[kind]();
            std::vector<std::uint8_t> bytes(kBufferSize);
            SaveStream out = SaveStream::OnMemory(bytes.data(), kBufferSize);
            // The tagged readers have no object to write before one is read: a grenade, a strike.
            if (dynamic_cast<HeldProjectile*>(held.get())) {
                GrenadeProjectile grenade;
                SaveTaggedProjectile(grenade, out);
            } else if (dynamic_cast<HeldEvent*>(held.get())) {
                AirStrikeOrder order;
                order.callerID = order.radioID = 0xFFFF;
                order.target = Vector3(100.0f, 0.0f, 50.0f);
                order.flightStart = Vector3(-1000.0f, 200.0f, 50.0f);
                order.flightEnd = Vector3(1000.0f, 200.0f, 50.0f);
                order.duration = 10.0f;
                order.delay = 2.0f;
                order.interval = 0.1f;
                order.bombCount = 2;
                std::unique_ptr<AirStrike> strike(AirStrike::Create(order));
                ScheduledEvent::SaveTagged(*strike, out);
            } else {
                held->Save(out);
            }
            // Only the bytes written are kept, and the kind byte goes before them.
            block.assign(bytes.begin(), bytes.begin() + out.position);
        } catch (const q3DError& error) {
            // A kind that cannot be made or written is left out, and the other kinds still get
            // their seeds.
            std::fprintf(stderr, "no seed for saved object kind %zu: %s\n", kind, error.GetText());
            continue;
        }
        seed.insert(seed.end(), block.begin(), block.end());
        seeds.push_back(std::move(seed));
    }
    return seeds;
}

} // namespace readers
