// The saved-game file on the demo mission: written, read back and written again to the same
// bytes in each state kind, but for the squad soldiers each load lifts 3.0 clear of the ground;
// hostile files (another version, bad indices and counts, cut short, mutated) refused with a clear
// message while the running level goes on as it was, its squad where it stood.
#include "tests/mission/DemoLevelFixture.h"
#include "tests/mission/LiftedSave.h"

#include "campaign/CampaignState.h"
#include "characters/body/AnimationController.h"
#include "characters/neutral/Animal.h"
#include "characters/neutral/Neutral.h"
#include "characters/player/Player.h"
#include "engine/animation/AnimatedModel.h"
#include "engine/core/q3DError.h"
#include "engine/serial/SaveStream.h"
#include "items/ItemServices.h"
#include "items/WeaponItem.h"
#include "items/explosives/TimedBomb.h"
#include "items/vehicles/PassengerVehicleItem.h"
#include "items/vehicles/VehicleItem.h"
#include "mission/props/AlarmProp.h"
#include "mission/props/DoorProp.h"
#include "mission/props/MissionProps.h"
#include "mission/props/TriggerProps.h"
#include "mission/rules/ObjectiveSaveName.h"
#include "mission/props/destruction/DestroyableProp.h"
#include "mission/rules/Squad.h"
#include "mission/save/SaveGameLayout.h"
#include "mission/save/SaveGameReader.h"
#include "mission/save/SaveGameWriter.h"
#include "mission/services/MissionVehicles.h"
#include "world/World.h"
#include "world/environment/DecalManager.h"
#include "world/map/MapDescription.h"
#include "world/map/MapObject.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// The first five bytes (version and wall clock) change with the moment of writing.
constexpr std::size_t StableFrom = 5;
// Item 1 to 9 of the header: version, clock, time record, kind, identifier counter, teams,
// scores, map-change time; the mission-present byte follows.
constexpr std::size_t PresentAt = 1 + 4 + 16 + 4 + 2 + 32 + 208 + 4;

Bytes ReadFileBytes(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void WriteFileBytes(const char* path, const Bytes& bytes)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

void PutInt32(Bytes& bytes, std::size_t at, std::int32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes.at(at + std::size_t(i)) = std::uint8_t(std::uint32_t(value) >> (8 * i));
}

std::int32_t GetInt32(const Bytes& bytes, std::size_t at)
{
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value |= std::uint32_t(bytes.at(at + std::size_t(i))) << (8 * i);
    return std::int32_t(value);
}

std::size_t Occurrences(const std::string& text, const std::string& what)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

class SaveGameTest : public DemoLevelTest {
protected:
    // The parts of the layout in file order: the sections, each squad member's and character's
    // own block among them.
    struct Sections {
        std::vector<SaveGameWriter::Section> parts;
        std::size_t at(const std::string& name) const
        {
            for (const SaveGameWriter::Section& part : parts)
                if (part.name == name)
                    return part.offset;
            ADD_FAILURE() << "no part " << name;
            return 0;
        }
    };

    void SetUp() override
    {
        DemoLevelTest::SetUp();
        mission = Load(1);
        ASSERT_TRUE(mission->HasLoadedLevel());
        mission->loading.clock = [this] { return clock; };
        mission->session.clock = [this] { return clock; };
        mission->links.hooks.returnToMainMenu = [this] { ++mainMenus; };
        Frames(30);
    }

    void TearDown() override
    {
        mission->loading.clock = nullptr;
        mission->session.clock = nullptr;
        mission->links.hooks.returnToMainMenu = nullptr;
        DemoLevelTest::TearDown();
    }

    void Frames(int count)
    {
        for (int i = 0; i < count; ++i) {
            Step(mission);
            clock += 33;
        }
    }

    Bytes Saved(int kind = SaveGameLayout::MissionKind) { return mission->SaveToMemory(kind); }

    // Where each part of the layout starts in a save of the game as it stands.
    Sections Layout()
    {
        std::vector<std::uint8_t> buffer(4u << 20);
        SaveStream stream = SaveStream::OnMemory(buffer.data(), std::uint32_t(buffer.size()));
        std::vector<SaveGameWriter::Section> sections;
        SaveGameWriter writer(mission->level, mission->roster, mission->hud, mission->session, mission->saves.fields,
                              mission->match, mission->links.campaign, 0, clock);
        writer.sections = &sections;
        writer.Write(stream, SaveGameLayout::MissionKind);
        return Sections{sections};
    }

    bool LoadBytes(const Bytes& bytes)
    {
        WriteFileBytes("Test.sav", bytes);
        return mission->LoadSavedGame("Test.sav");
    }

    // The first part of the layout where two saves differ, named with the offset of the first
    // differing byte within it and within the file; "" when none does.
    std::string FirstDifferingSection(const Bytes& a, const Bytes& b, const Sections& layout)
    {
        const std::size_t common = std::min(a.size(), b.size());
        const std::vector<SaveGameWriter::Section>& parts = layout.parts;
        for (std::size_t s = 0; s < parts.size(); ++s) {
            const std::size_t end = s + 1 < parts.size() ? parts[s + 1].offset : common;
            for (std::size_t i = std::max<std::size_t>(parts[s].offset, StableFrom); i < std::min(end, common); ++i)
                if (a[i] != b[i])
                    return parts[s].name + " at " + std::to_string(i - parts[s].offset) + " (file offset " +
                           std::to_string(i) + ")";
        }
        if (a.size() != b.size())
            return "length " + std::to_string(a.size()) + " / " + std::to_string(b.size());
        return "";
    }

    // Save, load, save again, twice over: each part, every object's own block among them, is the
    // same bytes but for the squad soldiers' heights, each 3.0 higher after each load.
    void ExpectSaveLoadSaveIdentical()
    {
        const Sections layout = Layout();
        Bytes saved = Saved();
        for (int load = 0; load < 2; ++load) {
            SCOPED_TRACE(load);
            const Bytes lifted = SavedWithTheSquadsLifted(*mission);
            ASSERT_TRUE(LoadBytes(saved)) << Log();
            saved = Saved();
            EXPECT_EQ(FirstDifferingSection(lifted, saved, layout), "");
        }
    }

    // The leader stands before the nearest guard, which has seen him and is wounded.
    Enemy* StartFight()
    {
        Player* leader = mission->roster.localSquad->GetLeader();
        Enemy* enemy = leader ? NearestEnemy(mission, leader->position.x, leader->position.z) : nullptr;
        if (!enemy) {
            ADD_FAILURE() << "no leader or no guard";
            return nullptr;
        }
        leader->position = enemy->position + Vector3(20.0f, 0.0f, 0.0f);
        enemy->health = 60;
        Frames(45);
        return enemy;
    }

    // The level is as the save says: the parts the file itself lays out are the same bytes.
    void ExpectIntact(const Bytes& original, const Sections& layout, const std::string& context)
    {
        EXPECT_TRUE(mission->HasLoadedLevel()) << context;
        EXPECT_EQ(FirstDifferingSection(original, Saved(), layout), "") << context;
    }

    // The first map object that can be destroyed, destroyed without its effects: a level only a
    // fresh load brings back.
    void DestroyAnObject()
    {
        for (DestroyableProp* prop : DestroyablePropList())
            if (prop->IsDestroyable() && !prop->destroyed) {
                prop->DestroyWithoutEffects();
                return;
            }
        ADD_FAILURE() << "nothing to destroy";
    }

    // Every character and loose item is found under its own identifier.
    void ExpectEveryObjectReachable(const std::string& context)
    {
        for (Character* character : mission->level.characters) {
            EXPECT_TRUE(character->HasID()) << context;
            EXPECT_EQ(GameObject::GetByID(character->GetID()), character) << context << ": character " << character->GetID();
        }
        for (CarriedItem* item : mission->level.looseItems) {
            EXPECT_TRUE(item->HasID()) << context;
            EXPECT_EQ(GameObject::GetByID(item->GetID()), item) << context << ": item " << item->GetID();
        }
    }

    MissionState* mission = nullptr;
    std::uint32_t clock = 100000;
    int mainMenus = 0;
};

TEST_F(SaveGameTest, AMissionSaveReadsBackToTheSameBytesWithEveryObjectKindOfTheMap)
{
    int neutrals = 0, animals = 0, vehicles = 0;
    for (Character* character : mission->level.characters) {
        neutrals += dynamic_cast<Neutral*>(character) != nullptr;
        animals += dynamic_cast<Animal*>(character) != nullptr;
    }
    for (CarriedItem* item : mission->level.looseItems)
        vehicles += dynamic_cast<VehicleItem*>(item) != nullptr;
    const auto enemyDriven = [this] {
        int driven = 0;
        for (PassengerVehicleItem* vehicle : mission->level.vehicles->All())
            driven += dynamic_cast<Enemy*>(vehicle->owner) != nullptr && vehicle->owner->GetHeldItem() == vehicle;
        return driven;
    };
    EXPECT_GT(neutrals, 0);
    EXPECT_GT(animals, 0);
    EXPECT_GT(vehicles, 0);
    EXPECT_EQ(enemyDriven(), 1) << "the enemy's truck on the road";
    EXPECT_FALSE(DestroyablePropList().empty());
    EXPECT_GT(mission->level.triggers.size(), 0u);

    ExpectSaveLoadSaveIdentical();
    EXPECT_EQ(enemyDriven(), 1);
}

// Drivers and riders are saved with their vehicles: each comes back to the seat it had, the
// vehicle where it stood, and the loaded game writes the saved bytes again.
TEST_F(SaveGameTest, DriversAndRidersLoadBackIntoTheirSeatsAndSaveToTheSameBytes)
{
    const Bytes calm = Saved();
    const Bytes calmLifted = SavedWithTheSquadsLifted(*mission);
    const auto vehicle = [this](const char* name) -> PassengerVehicleItem* {
        for (PassengerVehicleItem* candidate : mission->level.vehicles->All())
            if (std::strcmp(candidate->name, name) == 0 && !candidate->owner)
                return candidate;
        ADD_FAILURE() << "no empty " << name;
        return nullptr;
    };
    const auto soldier = [this](int index) { return mission->roster.localSquad->GetMember(index); };
    const auto enter = [this](PassengerVehicleItem* into, Character* who) {
        ASSERT_TRUE(into && who);
        ASSERT_TRUE(mission->level.vehicles->Enter(*into, *who)) << who->GetID();
    };
    struct Case {
        const char* name;
        std::function<void()> board;
    };
    const Case cases[] = {
        {"the leader drives the car, his squad seated with him", [&] { enter(vehicle("Demo Car"), soldier(0)); }},
        {"a soldier drives the car, the leader rides beside him",
         [&] {
             PassengerVehicleItem* car = vehicle("Demo Car");
             enter(car, soldier(1));
             enter(car, soldier(0));
         }},
        // No use of his would seat him there (the truck is the enemy's and rolls): he is seated
        // as a saved game may hold him.
        {"a soldier rides beside the enemy driving his truck on the road",
         [&] {
             PassengerVehicleItem* truck = nullptr;
             for (PassengerVehicleItem* candidate : mission->level.vehicles->All())
                 if (dynamic_cast<Enemy*>(candidate->owner))
                     truck = candidate;
             ASSERT_NE(truck, nullptr);
             ASSERT_TRUE(truck->AddPassenger(soldier(1)));
         }},
    };
    // Who sits where: each vehicle's driver, riders and seat count, and who rides at all.
    const auto seats = [this] {
        std::vector<std::string> all;
        for (PassengerVehicleItem* car : mission->level.vehicles->All()) {
            std::string line = std::string(car->name) + " driven by " +
                               std::to_string(car->owner ? car->owner->GetID() : -1) + " seats " +
                               std::to_string(car->GetSeatedCount()) + " riders";
            for (std::uint16_t id : car->Passengers())
                line += " " + std::to_string(id);
            if (car->owner)
                line += car->owner->GetHeldItem() == car ? " held" : " not held";
            all.push_back(line);
        }
        for (Character* character : mission->level.characters)
            if (character->IsRiding())
                all.push_back(std::to_string(character->GetID()) + " rides");
        return all;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(LoadBytes(calm)) << Log();
        c.board();
        Frames(5);
        const std::vector<std::string> before = seats();
        std::vector<Vector3> where;
        for (PassengerVehicleItem* car : mission->level.vehicles->All())
            where.push_back(car->body->position);
        ExpectSaveLoadSaveIdentical();
        EXPECT_EQ(seats(), before);
        // Each vehicle stands where it stood, driven or not.
        const std::vector<PassengerVehicleItem*> cars = mission->level.vehicles->All();
        ASSERT_EQ(cars.size(), where.size());
        for (std::size_t i = 0; i < cars.size(); ++i)
            EXPECT_LT(Distance2D(where[i], cars[i]->body->position.x, cars[i]->body->position.z), 0.01f) << cars[i]->name;
        // Played on, the drivers and riders stay with their vehicles.
        Frames(5);
        EXPECT_EQ(seats(), before);
        for (PassengerVehicleItem* car : mission->level.vehicles->All())
            if (car->owner) {
                EXPECT_LT(Distance2D(car->owner, car->body->position.x, car->body->position.z), 1.0f) << car->name;
            }
    }
    ASSERT_TRUE(LoadBytes(calm)) << Log();
    EXPECT_EQ(FirstDifferingSection(calmLifted, Saved(), Layout()), "");
}

// The guards of a loaded game notice the squad afresh: those that had seen the leader come back
// calm, in the calm pose of what they were doing, and see him again; the game loaded so reads
// back to the same bytes.
TEST_F(SaveGameTest, ASaveTakenMidFightReadsBackToTheSameBytes)
{
    ASSERT_NE(StartFight(), nullptr);
    const auto alerted = [this] {
        int count = 0;
        for (Character* character : mission->level.characters)
            count += character->kind != Character::SquadKind && character->alerted;
        return count;
    };
    ASSERT_GT(alerted(), 0) << "a guard has seen the leader";
    ASSERT_TRUE(LoadBytes(Saved())) << Log();
    EXPECT_EQ(alerted(), 0);
    int calmed = 0;
    for (Character* character : mission->level.characters) {
        const int action = character->previousAction;
        const Character::ActionAnimation calm = Character::GetActionAnimation(action, character->posture, false, false);
        const Character::ActionAnimation alert = Character::GetActionAnimation(action, character->posture, true, false);
        if (character->kind == Character::SquadKind || !character->GetAnimation() || calm.animation == alert.animation)
            continue;
        SCOPED_TRACE(character->GetID());
        EXPECT_NE(character->GetAnimation()->GetChannel(calm.channel)->requested, alert.animation);
        ++calmed;
    }
    EXPECT_GT(calmed, 0);
    ExpectSaveLoadSaveIdentical();
    Frames(90);
    EXPECT_GT(alerted(), 0) << "the leader is seen again";
}

// Whether the squad and the loose items that stand when a save is loaded take their blocks in
// place or are made anew, the loaded game writes the saved bytes again.
TEST_F(SaveGameTest, SquadsAndLooseItemsTakenInPlaceOrMadeAnewLoadToTheSavedBytes)
{
    const auto looseItem = [this]() -> CarriedItem* {
        for (CarriedItem* item : mission->level.looseItems)
            if (!dynamic_cast<VehicleItem*>(item))
                return item;
        return nullptr;
    };
    ASSERT_NE(looseItem(), nullptr);
    const Sections layout = Layout();
    const Bytes saved = Saved();
    const Bytes lifted = SavedWithTheSquadsLifted(*mission);
    struct Case {
        const char* name;
        std::function<void()> change;
        bool inPlace;
    };
    const Case cases[] = {
        {"nothing changed", [] {}, true},
        {"played on", [this] { Frames(30); }, true},
        {"the leader's inventory gone", [this] { mission->roster.localSquad->GetLeader()->DeleteInventory(); }, true},
        {"a soldier fallen", [this] { mission->roster.localSquad->GetMember(1)->health = 0; }, false},
        {"a loose item gone",
         [&] {
             CarriedItem* item = looseItem();
             std::erase(mission->level.looseItems, item);
             item->Detach();
             delete item;
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_GT(mission->roster.localSquad->GetMemberCount(), 1);
        c.change();
        const Player* leader = mission->roster.localSquad->GetLeader();
        ASSERT_TRUE(LoadBytes(saved)) << Log();
        if (c.inPlace) {
            EXPECT_EQ(mission->roster.localSquad->GetLeader(), leader);
        }
        EXPECT_EQ(FirstDifferingSection(lifted, Saved(), layout), "");
    }
}

TEST_F(SaveGameTest, MenuAndCampaignSavesEndAfterTheHeaderAndReadBackToTheSameBytes)
{
    const std::size_t objectives = std::size_t(mission->level.definition.objectiveCount);
    // The map path, the empty planning and campaign blocks (version 2, two 0 bytes), the kind again.
    const std::size_t headerBytes = PresentAt + 1 + MissionDefinition::HeaderSize + objectives * 804 + 256 + 6 + 4;
    for (int kind : {SaveGameLayout::MenusKind, SaveGameLayout::CampaignKind}) {
        SCOPED_TRACE(kind);
        const Bytes saved = Saved(kind);
        ASSERT_EQ(saved.size(), headerBytes);
        EXPECT_EQ(saved[PresentAt], 1);
        EXPECT_EQ(GetInt32(saved, headerBytes - 4), kind);
        const int menus = mainMenus;
        ASSERT_TRUE(LoadBytes(saved)) << Log();
        EXPECT_EQ(mainMenus, menus + 1);
        const Bytes again = Saved(kind);
        EXPECT_TRUE(std::equal(saved.begin() + StableFrom, saved.end(), again.begin() + StableFrom, again.end()));
    }
}

TEST_F(SaveGameTest, WithoutAMissionDefinitionTheSaveHoldsNoDefinition)
{
    mission->level.definition.mapPath[0] = '\0';
    const Bytes saved = Saved(SaveGameLayout::MenusKind);
    EXPECT_EQ(saved[PresentAt], 0);
    EXPECT_EQ(saved.size(), PresentAt + 1 + 256 + 6 + 4);
}

// A door's placement value in a saved game is the file's own: loaded, the game writes it back as
// it was read.
TEST_F(SaveGameTest, ADoorsPlacementValueIsWrittenBackAsItWasRead)
{
    // The demo map has no door: one is hung on a plain object of the map.
    MapObject* hinge = nullptr;
    for (MapObject* object = mission->level.world->GetFirstObject(); object && !hinge; object = object->next) {
        bool plain = object->record && !object->props[MapObject::kPropSlots - 1];
        for (int i = 0; plain && i < MissionPropTypeCount; ++i)
            plain = !object->FindProp(MissionPropTypes[i].factory);
        if (plain)
            hinge = object;
    }
    ASSERT_NE(hinge, nullptr);
    ASSERT_TRUE(hinge->AddProp("door 1 1 0 7"));
    ASSERT_EQ(DoorPropList().GetCount(), 1);
    const Sections layout = Layout();
    int destroyables = 0;
    for (const DestroyableProp* prop : DestroyablePropList())
        destroyables += prop->IsDestroyable();
    // After the flags, number, identifier, library entry and position.
    const std::size_t placement = layout.at("map objects") + 4 + std::size_t(destroyables) * 68 + 3 + 4 + 2 + 2 + 12;
    Bytes saved = Saved();
    Bytes lifted = SavedWithTheSquadsLifted(*mission);
    EXPECT_EQ(GetInt32(saved, placement), 0) << "a map's door has none of its own";
    for (const std::int32_t value : {0x01020304, -7}) {
        SCOPED_TRACE(value);
        PutInt32(saved, placement, value);
        PutInt32(lifted, placement, value);
        ASSERT_TRUE(LoadBytes(saved)) << Log();
        const Bytes again = Saved();
        EXPECT_EQ(GetInt32(again, placement), value);
        EXPECT_EQ(FirstDifferingSection(lifted, again, layout), "");
        saved = again;
        lifted = SavedWithTheSquadsLifted(*mission);
    }
}

TEST_F(SaveGameTest, HostileSavesAreRefusedWithTheirMessageAndTheLevelGoesOn)
{
    // The demo map has no door: one is hung on a plain object (no prop of the mission's) of a
    // library entry other than the first.
    const auto plain = [](const MapObject* object) {
        for (int i = 0; i < MissionPropTypeCount; ++i)
            if (object->FindProp(MissionPropTypes[i].factory))
                return false;
        return !object->props[MapObject::kPropSlots - 1];
    };
    MapObject* hinge = nullptr;
    for (MapObject* object = mission->level.world->GetFirstObject(); object && !hinge; object = object->next)
        if (object->record && object->record->libraryIndex > 0 && plain(object))
            hinge = object;
    ASSERT_NE(hinge, nullptr);
    ASSERT_TRUE(hinge->AddProp("door 1 1 0 7"));
    const Sections layout = Layout();
    const Bytes original = Saved();
    const std::size_t squads = layout.at("squads");
    const std::size_t world = layout.at("world objects");
    const std::size_t items = std::size_t(GetInt32(original, world + 4 + 6 + 4));
    const std::size_t characterCount = world + 4 + 6 + 4 + 4 + items * 42;
    int destroyables = 0;
    for (const DestroyableProp* prop : DestroyablePropList())
        destroyables += prop->IsDestroyable();
    const std::size_t triggerCount = layout.at("map objects") + 4 + std::size_t(destroyables) * 68 +
                                     std::size_t(DoorPropList().GetCount()) * 71 + 4 + std::size_t(AlarmCount()) * 10 + 4;
    ASSERT_EQ(GetInt32(original, triggerCount), std::int32_t(mission->level.triggers.size()));
    // Each door's record names the library entry of the map object it turns, after its flags,
    // number and identifier.
    const std::size_t doors = layout.at("map objects") + 4 + std::size_t(destroyables) * 68;
    ASSERT_EQ(DoorPropList().GetCount(), 1);
    const std::size_t firstDoorEntry = doors + 3 + 4 + 2;
    EXPECT_EQ(original[firstDoorEntry] | original[firstDoorEntry + 1] << 8, hinge->record->libraryIndex);

    struct Case {
        const char* name;
        std::function<void(Bytes&)> mutate;
        const char* message;
    };
    const Case cases[] = {
        {"version 15", [](Bytes& b) { b[0] = 15; }, "Incorrect save game file version"},
        {"unknown state kind", [](Bytes& b) { PutInt32(b, 21, 7); }, "Unknown state to load"},
        {"controlled index 4", [&](Bytes& b) { PutInt32(b, squads + 4 + 2 + 1316, 4); },
         "Player has invalid value! (MissionState::LoadAfterMultiplayerCheck"},
        {"controlled index -1", [&](Bytes& b) { PutInt32(b, squads + 4 + 2 + 1316, -1); },
         "Player has invalid value! (MissionState::LoadAfterMultiplayerCheck"},
        {"one trigger more in the map", [&](Bytes& b) { PutInt32(b, triggerCount, GetInt32(b, triggerCount) - 1); },
         "Number of triggers in save doesn't match number in map"},
        {"a character too many", [&](Bytes& b) { PutInt32(b, characterCount, GetInt32(b, characterCount) + 1); },
         "Number of characters in save doesn't match number in map"},
        {"huge squad count", [&](Bytes& b) { PutInt32(b, squads, 0x7FFFFFFF); }, "squads"},
        {"a view neither first nor third person", [&](Bytes& b) { PutInt32(b, world + 4 + 6, 2); }, "the view at offset"},
        {"map path climbing out", [&](Bytes& b) { std::memcpy(&b[b.size() - 1], "", 1); std::memcpy(&b[PresentAt + 1 + MissionDefinition::HeaderSize + std::size_t(mission->level.definition.objectiveCount) * 804], "../x", 5); },
         "not a relative path"},
        {"bytes after the end", [](Bytes& b) { b.push_back(0); }, "follow the end"},
        {"a door of another library entry", [&](Bytes& b) { b[firstDoorEntry] ^= 1; }, "door record at offset"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes bytes = original;
        c.mutate(bytes);
        EXPECT_FALSE(LoadBytes(bytes));
        EXPECT_NE(Log().find(c.message), std::string::npos) << c.message;
        ExpectIntact(original, layout, c.name);
    }
}

// A squad with no member under a player's control is written with index -1 and no formation
// state; the reader refuses such a record before the overhead-map block can misread it.
TEST_F(SaveGameTest, ASquadLedByTheComputerIsSavedWithIndexMinusOneAndRefused)
{
    const Sections before = Layout();
    const Bytes playing = Saved();
    for (int i = 0; i < mission->roster.localSquad->GetMemberCount(); ++i)
        mission->roster.localSquad->GetMember(i)->controller = Player::kComputer;
    const Sections layout = Layout();
    const Bytes saved = Saved();
    EXPECT_EQ(GetInt32(saved, layout.at("squads") + 4 + 2 + 1316), -1);
    ASSERT_TRUE(LoadBytes(playing)) << Log();
    const Bytes loaded = Saved();
    // Only what the refused read wrote before its error: the good load before it, and the
    // restoring of the game after it, go through every step.
    const std::size_t logged = Log().size();
    EXPECT_FALSE(LoadBytes(saved));
    const std::size_t refused = Log().find("Player has invalid value! (MissionState::LoadAfterMultiplayerCheck", logged);
    ASSERT_NE(refused, std::string::npos) << Log().substr(logged);
    EXPECT_EQ(Log().substr(logged, refused - logged).find("overhead"), std::string::npos) << Log().substr(logged);
    ExpectIntact(loaded, before, "after the refused save");
}

// The saved game holds no fading animations: a load stops the replaced game's at once, so loads
// that follow each other without a frame between do not pile them up.
TEST_F(SaveGameTest, LoadsInARowPileUpNoFadingAnimationsOfTheReplacedGames)
{
    const auto fadingAndPlaying = [this] {
        std::pair<std::size_t, std::size_t> counts;
        for (Character* character : mission->level.characters) {
            const AnimationController* animation = character->GetAnimation();
            if (!animation || !animation->GetModel())
                continue;
            for (const AnimationControl* control : animation->GetModel()->GetAnimations())
                counts.first += control->fading.size();
            counts.second += animation->GetModel()->GetPlaying().size();
        }
        return counts;
    };
    const Bytes saved = Saved();
    ASSERT_TRUE(LoadBytes(saved)) << Log();
    const std::pair<std::size_t, std::size_t> first = fadingAndPlaying();
    EXPECT_GT(first.second, 0u);
    for (int load = 0; load < 3; ++load) {
        ASSERT_TRUE(LoadBytes(saved)) << Log();
        EXPECT_EQ(fadingAndPlaying(), first) << "load " << load;
    }
}

// A bullet hole made after the save is gone once the save is loaded on the same map.
TEST_F(SaveGameTest, ALoadOnTheSameMapLeavesNoMarkMadeAfterTheSave)
{
    const Bytes saved = Saved();
    const Vector3 at = mission->roster.localSquad->GetMember(0)->position;
    ASSERT_TRUE(DecalManager::AddDecal(device, "GameData/fx/bullethit.tga", at, Vector3(0.0f, 1.0f, 0.0f), nullptr));
    const auto marks = [] {
        int count = 0;
        for (int slot = 0; slot < DecalManager::kDecals; ++slot)
            count += DecalManager::GetDecal(slot).texture != nullptr;
        return count;
    };
    ASSERT_EQ(marks(), 1);
    ASSERT_TRUE(LoadBytes(saved)) << Log();
    EXPECT_EQ(marks(), 0);
}

// The map's ambient loops play on after a load on the same map, which stops every sound.
TEST_F(SaveGameTest, ALoadOnTheSameMapPlaysTheMapsAmbientLoopsAgain)
{
    const int loops = int(mission->audio.ambientSounds.size());
    ASSERT_GT(loops, 0);
    ASSERT_GE(sound->GetActive2DSampleCount(), loops);
    ASSERT_TRUE(LoadBytes(Saved())) << Log();
    EXPECT_EQ(int(mission->audio.ambientSounds.size()), loops);
    EXPECT_GE(sound->GetActive2DSampleCount(), loops);
}

TEST_F(SaveGameTest, TheMapChangeTimeIsAsFarAheadAfterLoadingAsWhenSaved)
{
    mission->match.SetMapChangeTime(clock + 20000);
    const Bytes saved = Saved();
    clock += 7000;
    ASSERT_TRUE(LoadBytes(saved)) << Log();
    EXPECT_EQ(mission->match.MapChangeTime() - clock, 20000u);
}

// The save time comes from the file, except on a host, which keeps its own; either way the file's
// is known as the loaded game's, which names its players' places.
TEST_F(SaveGameTest, TheSaveTimeIsTheFilesExceptOnAHost)
{
    mission->saves.fields.saveTime.seconds = 1000;
    const Bytes saved = Saved();
    const struct {
        NetworkRole role;
        std::int64_t kept;
    } cases[] = {{NetworkRole::SinglePlayer, 1000}, {NetworkRole::Host, 2000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.role));
        mission->saves.fields.saveTime.seconds = 2000;
        mission->saves.fields.loadedSaveTime = {};
        mission->session.SetRole(c.role);
        const bool loaded = LoadBytes(saved);
        mission->session.SetRole(NetworkRole::SinglePlayer);
        ASSERT_TRUE(loaded) << Log();
        EXPECT_EQ(mission->saves.fields.saveTime.seconds, c.kept);
        EXPECT_EQ(mission->saves.fields.loadedSaveTime.seconds, 1000);
    }
}

// Map objects that move on their own stand where they stood when the game was saved, shown or
// gone as they were; a map with another number of them refuses the save.
TEST_F(SaveGameTest, MovingObjectsStandWhereTheyStoodWhenSaved)
{
    World* world = mission->level.world;
    ASSERT_NE(world, nullptr);
    std::vector<MapObject*> objects;
    for (MapObject* object = world->GetFirstObject(); object && objects.size() < 3; object = object->next)
        objects.push_back(object);
    ASSERT_EQ(objects.size(), 3u);
    ASSERT_TRUE(objects[0]->AddProp("move 5"));
    ASSERT_TRUE(objects[1]->AddProp("move 2 once"));
    ASSERT_EQ(SaveGameWriter::MovingObjects(world), std::vector<MapObject*>(objects.begin(), objects.begin() + 2));
    std::vector<Vector3> starts;
    for (int i = 0; i < 2; ++i) {
        starts.push_back(objects[std::size_t(i)]->GetPosition());
        objects[std::size_t(i)]->SetPosition(starts.back().x + 3.0f * float(i + 1), starts.back().y, starts.back().z - 2.0f);
    }
    objects[1]->hidden = true;
    const Bytes saved = Saved();
    for (int i = 0; i < 2; ++i) {
        objects[std::size_t(i)]->SetPosition(starts[std::size_t(i)].x, starts[std::size_t(i)].y, starts[std::size_t(i)].z);
        objects[std::size_t(i)]->hidden = false;
    }

    ASSERT_TRUE(LoadBytes(saved)) << Log();
    for (int i = 0; i < 2; ++i) {
        const Vector3 at = objects[std::size_t(i)]->GetPosition();
        EXPECT_NEAR(at.x, starts[std::size_t(i)].x + 3.0f * float(i + 1), 1e-3f) << i;
        EXPECT_NEAR(at.z, starts[std::size_t(i)].z - 2.0f, 1e-3f) << i;
    }
    EXPECT_FALSE(objects[0]->hidden);
    EXPECT_TRUE(objects[1]->hidden);

    ASSERT_TRUE(objects[2]->AddProp("move 1 random"));
    EXPECT_FALSE(LoadBytes(saved));
    EXPECT_NE(Log().find("Number of moving objects on map doesn't match save file"), std::string::npos) << Log();
}

TEST_F(SaveGameTest, ASaveTakenMidFightLoadsIntoTheSamePositionsHealthAmmunitionAndStates)
{
    Enemy* enemy = StartFight();
    ASSERT_NE(enemy, nullptr);
    Player* leader = mission->roster.localSquad->GetLeader();

    struct Snapshot {
        Vector3 position;
        int health;
        int state;
        int magazines, cartridges;
        bool squadSoldier;
    };
    const auto take = [&] {
        std::vector<Snapshot> all;
        for (Character* character : mission->level.characters) {
            const Player* member = AsPlayer(character);
            Snapshot s{character->position, character->health, -1, -1, -1, member && member->GetSquad()};
            if (auto* soldier = dynamic_cast<Soldier*>(character))
                s.state = soldier->state;
            if (auto* weapon = dynamic_cast<WeaponItem*>(character->GetHeldItem())) {
                s.magazines = weapon->GetMagazines();
                s.cartridges = weapon->cartridges;
            }
            all.push_back(s);
        }
        return all;
    };
    const std::vector<Snapshot> before = take();
    const Bytes saved = Saved();
    Frames(60);
    enemy->health = 10;
    leader->position.x += 30.0f;
    ASSERT_TRUE(LoadBytes(saved)) << Log();
    const std::vector<Snapshot> after = take();
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(after[i].position.x, before[i].position.x);
        // A squad soldier comes back 3.0 above its place, to fall onto it.
        EXPECT_EQ(after[i].position.y, before[i].position.y + (before[i].squadSoldier ? 3.0f : 0.0f));
        EXPECT_EQ(after[i].position.z, before[i].position.z);
        EXPECT_EQ(after[i].health, before[i].health);
        EXPECT_EQ(after[i].state, before[i].state);
        EXPECT_EQ(after[i].magazines, before[i].magazines);
        EXPECT_EQ(after[i].cartridges, before[i].cartridges);
    }
}

TEST_F(SaveGameTest, ASaveCutShortAnywhereIsRefusedAndTheLevelGoesOn)
{
    const Sections layout = Layout();
    const Bytes original = Saved();
    std::vector<std::size_t> cuts = {0, 1, 4, 21, 25, PresentAt, PresentAt + 1, original.size() - 1};
    for (const auto& [name, offset] : layout.parts)
        for (std::size_t cut : {std::size_t(offset) - 1, std::size_t(offset), std::size_t(offset) + 1})
            if (cut < original.size())
                cuts.push_back(cut);
    for (std::size_t cut = 0; cut < original.size(); cut += original.size() / 24)
        cuts.push_back(cut);
    for (std::size_t cut : cuts) {
        const std::string context = "cut at " + std::to_string(cut);
        EXPECT_FALSE(LoadBytes(Bytes(original.begin(), original.begin() + std::ptrdiff_t(cut)))) << context;
        ExpectIntact(original, layout, context);
    }
    EXPECT_NE(Log().find("Error Loading"), std::string::npos);
}

TEST_F(SaveGameTest, MutatedSavesLoadOrAreRefusedWithoutACrash)
{
    const Sections layout = Layout();
    const Bytes original = Saved();
    // Each mutated save meets the game as the original loads it.
    ASSERT_TRUE(LoadBytes(original)) << Log();
    const Bytes loaded = Saved();
    int refused = 0;
    // Four bytes of ones: a count or index of -1, a float that is not a number, a text without end.
    for (std::size_t at = StableFrom; at + 4 < original.size(); at += original.size() / 60 + 1) {
        Bytes bytes = original;
        std::fill_n(bytes.begin() + std::ptrdiff_t(at), 4, 0xFF);
        if (!LoadBytes(bytes)) {
            ++refused;
            ExpectIntact(loaded, layout, "mutated at " + std::to_string(at));
        }
        ASSERT_TRUE(LoadBytes(original)) << Log();
    }
    EXPECT_GT(refused, 0);
}

TEST_F(SaveGameTest, AFailedSaveKeepsThePreviousFileAndIsReported)
{
    ASSERT_TRUE(mission->Save("Saves/QuickSave.sav"));
    const Bytes previous = ReadFileBytes("Saves/QuickSave.sav");
    ASSERT_FALSE(previous.empty());
    // The temporary file can't be made where a folder of its name stands.
    fs::create_directories("Saves/QuickSave.sav.tmp");
    Frames(10);
    EXPECT_THROW(mission->Save("Saves/QuickSave.sav"), q3DError);
    EXPECT_EQ(ReadFileBytes("Saves/QuickSave.sav"), previous);
    fs::remove("Saves/QuickSave.sav.tmp");
    EXPECT_TRUE(mission->Save("Saves/QuickSave.sav"));
    EXPECT_FALSE(fs::exists("Saves/QuickSave.sav.tmp"));
}

// A disk that fills while the new save is written: the previous file stays as it was and no
// temporary file is left.
TEST_F(SaveGameTest, ASaveTheDiskCannotHoldKeepsThePreviousFile)
{
    if (!fs::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full here";
    ASSERT_TRUE(mission->Save("Saves/QuickSave.sav"));
    const Bytes previous = ReadFileBytes("Saves/QuickSave.sav");
    fs::create_symlink("/dev/full", "Saves/QuickSave.sav.tmp");
    Frames(10);
    EXPECT_THROW(mission->Save("Saves/QuickSave.sav"), q3DError);
    EXPECT_EQ(ReadFileBytes("Saves/QuickSave.sav"), previous);
    EXPECT_FALSE(fs::is_symlink("Saves/QuickSave.sav.tmp"));
    EXPECT_TRUE(mission->Save("Saves/QuickSave.sav"));
    EXPECT_TRUE(mission->LoadSavedGame("Saves/QuickSave.sav")) << Log();
}

TEST_F(SaveGameTest, AnObjectiveSaveIsWrittenAndLoads)
{
    mission->SaveObjectiveAutoSave(0);
    ASSERT_TRUE(fs::exists("Saves/DemoObj0-Auto.sav")) << Log();
    EXPECT_TRUE(mission->LoadSavedGame("Saves/DemoObj0-Auto.sav")) << Log();
}

// Outside a campaign each mission's objective saves carry its own name, so a tutorial's never
// overwrite the demo's; the user missions' common "mission.mis" is named after its folder.
TEST_F(SaveGameTest, EachMissionsObjectiveSavesAreItsOwn)
{
    const struct {
        const char* campaign;
        const char* file;
        const char* name;
    } cases[] = {
        {nullptr, "Maps/Demo/Demo.mis", "Demo"},
        {nullptr, "Maps/Demo/mission.mis", "Demo"},
        {nullptr, "Maps/Dusk/MISSION.mis", "Dusk"},
        {nullptr, "Maps/Tutorials/tut01.mis", "tut01"},
        {nullptr, "Maps/Tutorials/tut02.mis", "tut02"},
        {nullptr, "Maps\\Windows\\mission.mis", "Windows"},
        {"Campaign1", "Maps/Campaign1/Objective.mis", "Campaign1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ObjectiveSaveName(c.campaign, c.file), c.name) << c.file;
    const std::string running = mission->session.missionFile;
    std::snprintf(mission->session.missionFile, sizeof mission->session.missionFile, "%s", "Maps/Tutorials/tut01.mis");
    mission->SaveObjectiveAutoSave(0);
    std::snprintf(mission->session.missionFile, sizeof mission->session.missionFile, "%s", running.c_str());
    mission->SaveObjectiveAutoSave(0);
    EXPECT_TRUE(fs::exists("Saves/tut01Obj0-Auto.sav"));
    EXPECT_TRUE(fs::exists("Saves/DemoObj0-Auto.sav"));
    EXPECT_FALSE(fs::exists("Saves/Obj0-Auto.sav"));
}

// Saved right after the third objective, the secondary one (the lamp) current with its trigger
// already fired: loaded into the same level or into one loaded anew (an object destroyed since),
// the done objectives stay done, so the secondary one completes at the next check.
TEST_F(SaveGameTest, DoneObjectivesStayDoneAfterALoadAndTheCurrentOneCompletes)
{
    std::vector<MissionObjective>& objectives = mission->level.definition.objectives;
    ASSERT_EQ(objectives.size(), 4u);
    ASSERT_NE(objectives[3].kind, 0) << "the lamp is the secondary objective";
    for (std::int32_t id : {1, 3, 4, 2}) {
        TriggerProp* trigger = FindTrigger(id);
        ASSERT_NE(trigger, nullptr) << id;
        trigger->SetTriggered(true, false);
    }
    for (int i = 0; i < 3; ++i)
        objectives[std::size_t(i)].completed = 1;
    mission->level.currentObjective = 3;
    const Bytes saved = Saved();
    struct Case {
        const char* name;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"the same level", [] {}},
        {"an object destroyed: the level loaded anew", [this] { DestroyAnObject(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        ASSERT_TRUE(LoadBytes(saved)) << Log();
        ASSERT_EQ(mission->level.currentObjective, 3);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(objectives[std::size_t(i)].completed, i < 3 ? 1 : 0) << "objective " << i;
        for (std::int32_t id : {1, 2, 3, 4})
            EXPECT_TRUE(mission->IsTriggerFired(id)) << id;
        EXPECT_EQ(mission->UpdateObjectives(), MissionResult::Running) << Log();
        EXPECT_EQ(mission->level.currentObjective, INT_MAX);
        EXPECT_EQ(objectives[3].completed, 1);
    }
}

TEST_F(SaveGameTest, TheStartSaveIsWrittenAtTheEndOfTheLevelLoad)
{
    const Bytes start = ReadFileBytes("Demo-Start.sav");
    ASSERT_GT(start.size(), PresentAt);
    EXPECT_EQ(start[0], SaveGameLayout::FormatVersion);
    EXPECT_TRUE(mission->LoadSavedGame("Demo-Start.sav")) << Log();
}

// An independent mission whose one objective is done, won with the squad at the exit: the won
// game is saved under the objective count when the outcome begins, and loads.
TEST_F(SaveGameTest, AWonMissionIsSavedUnderItsObjectiveCountAndLoads)
{
    MissionDefinition& definition = mission->level.definition;
    definition.objectives.resize(1);
    definition.objectiveCount = 1;
    definition.objectives[0].kind = 0;
    definition.objectives[0].completed = 1;
    for (std::int32_t& item : definition.requiredItems)
        item = -1;
    mission->level.currentObjective = INT_MAX;
    ASSERT_NE(mission->level.exitZones[0], nullptr);
    const Vector3 exit = mission->level.exitZones[0]->GetPosition();
    Squad& squad = *mission->roster.localSquad;
    for (int i = 0; i < squad.GetMemberCount(); ++i)
        squad.GetMember(i)->position = exit + Vector3(float(i) * 2.0f, 0.0f, 0.0f);
    for (Character* character : mission->level.characters)
        if (character->kind == Character::EnemyKind && Distance2D(character, exit.x, exit.z) < 150.0f)
            character->position = exit + Vector3(400.0f, 0.0f, 400.0f);
    ASSERT_FALSE(fs::exists("Saves/DemoObj1-Auto.sav"));
    mission->links.frameClock = [] { return 1.0f / 30.0f; };
    for (int i = 0; i < 5 && mission->GetMissionResult() == MissionResult::Running; ++i)
        mission->Update();
    ASSERT_EQ(mission->GetMissionResult(), MissionResult::Won) << Log();
    mission->Update(); // the outcome's first frame
    mission->links.frameClock = nullptr;
    EXPECT_TRUE(fs::exists("Saves/DemoObj1-Auto.sav")) << Log();
    EXPECT_TRUE(mission->LoadSavedGame("Saves/DemoObj1-Auto.sav")) << Log();
    EXPECT_EQ(mission->GetMissionResult(), MissionResult::Running);
}

// A refused load leaves the game the player had, also when the load had to load its level anew
// (an object was destroyed since) and that failed: after the world was read (the saved mission's
// AI statistics file is missing), the half-built level is not taken for the one the copy in memory
// was made on; before it (the saved mission's map is missing), the program is not left in the menus.
TEST_F(SaveGameTest, ALoadWhoseFreshLevelFailsIsRefusedAndTheGameGoesOn)
{
    MissionDefinition& definition = mission->level.definition;
    const auto savedWith = [&](char (&field)[MissionDefinition::PathSize], const char* value) {
        const std::string kept = field;
        std::snprintf(field, sizeof field, "%s", value);
        const Bytes bytes = Saved();
        std::snprintf(field, sizeof field, "%s", kept.c_str());
        return bytes;
    };
    struct Case {
        const char* name;
        Bytes broken;
    };
    const Case cases[] = {
        {"the AI statistics file missing", savedWith(definition.aiStatsFile, "Missions/NoSuchStatistics.txt")},
        {"the map missing", savedWith(definition.mapPath, "Maps/Demo/NoSuchMap.mpb")},
    };
    DestroyAnObject();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Frames(3);
        const Sections layout = Layout();
        const Bytes playing = Saved();
        const std::size_t loads = Occurrences(Log(), "Load Time");
        EXPECT_FALSE(LoadBytes(c.broken));
        EXPECT_EQ(Log().find("could not be restored"), std::string::npos) << Log();
        EXPECT_EQ(Occurrences(Log(), "Load Time"), loads + 1) << "the level was loaded anew once, to restore it";
        ExpectIntact(playing, layout, c.name);
        EXPECT_TRUE(mission->IsLevelRunning());
        EXPECT_EQ(Application::Instance()->GetState(), mission);
        int destroyed = 0;
        for (const DestroyableProp* prop : DestroyablePropList())
            destroyed += prop->IsDestroyable() && prop->destroyed;
        EXPECT_EQ(destroyed, 1);
    }
}

// The projectiles in flight are saved newest first, as the mission keeps them, and come back in
// that order.
TEST_F(SaveGameTest, FlyingProjectilesAreSavedNewestFirstAndLoadBackInThatOrder)
{
    for (float seconds : {30.0f, 40.0f}) {
        auto* bomb = new TimedBomb(GameObject::NoID);
        bomb->SetTimer(seconds);
        ItemsAddProjectile(bomb);
    }
    const auto timers = [this] {
        std::vector<float> left;
        for (Bullet* projectile : mission->level.projectiles)
            if (auto* bomb = dynamic_cast<TimedBomb*>(projectile))
                left.push_back(bomb->Clock().timeLeft);
        return left;
    };
    ASSERT_EQ(timers(), (std::vector<float>{40.0f, 30.0f}));
    ExpectSaveLoadSaveIdentical();
    EXPECT_EQ(timers(), (std::vector<float>{40.0f, 30.0f}));
}

// A save whose level is loaded anew places its own squad there, the one its start save then
// holds, whatever squad the running game had.
TEST_F(SaveGameTest, ASaveLoadedAnewPlacesItsOwnSquadAndKeepsItInTheStartSave)
{
    const Sections layout = Layout();
    const Bytes saved = Saved();
    const Bytes lifted = SavedWithTheSquadsLifted(*mission);
    const std::size_t setupAt = layout.at("level state") + 4 + 4 + 256 + 4;
    DestroyAnObject();
    mission->roster.localSetup.Reset();
    fs::remove("Demo-Start.sav");
    ASSERT_TRUE(LoadBytes(saved)) << Log();
    EXPECT_TRUE(mission->IsLevelRunning());
    EXPECT_EQ(FirstDifferingSection(lifted, Saved(), layout), "");
    const Bytes start = ReadFileBytes("Demo-Start.sav");
    ASSERT_GT(start.size(), setupAt + 1316);
    EXPECT_TRUE(std::equal(saved.begin() + std::ptrdiff_t(setupAt), saved.begin() + std::ptrdiff_t(setupAt + 1316),
                           start.begin() + std::ptrdiff_t(setupAt)));
}

// Map paths are compared as the files they name: a save whose map path is spelled another way
// ("./", the other slash, another letter case) is of the running level and loads without loading
// it anew.
TEST_F(SaveGameTest, AMapPathSpelledAnotherWayIsTheRunningLevel)
{
    const Sections layout = Layout();
    const Bytes original = Saved();
    const Bytes lifted = SavedWithTheSquadsLifted(*mission);
    const std::string path = mission->level.mapPath;
    const std::size_t slash = path.find_last_of('/');
    ASSERT_NE(slash, std::string::npos) << path;
    const std::size_t mapAt = PresentAt + 1 + MissionDefinition::HeaderSize +
                              std::size_t(mission->level.definition.objectiveCount) * 804;
    ASSERT_EQ(std::string(reinterpret_cast<const char*>(&original[mapAt])), path);
    std::string upper = path;
    for (char& c : upper)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    std::string backslashed = path;
    std::replace(backslashed.begin(), backslashed.end(), '/', '\\');
    for (const std::string& spelling : {path.substr(0, slash) + "/./" + path.substr(slash + 1),
                                        path.substr(0, slash) + "//" + path.substr(slash + 1), upper, backslashed}) {
        SCOPED_TRACE(spelling);
        EXPECT_TRUE(SameMapPath(spelling.c_str(), path.c_str()));
        Bytes bytes = original;
        std::fill_n(bytes.begin() + std::ptrdiff_t(mapAt), 256, 0);
        std::memcpy(&bytes[mapAt], spelling.c_str(), spelling.size());
        const std::size_t loads = Occurrences(Log(), "Load Time");
        ASSERT_TRUE(LoadBytes(bytes)) << Log();
        EXPECT_EQ(Occurrences(Log(), "Load Time"), loads) << "the level was loaded anew";
        EXPECT_EQ(FirstDifferingSection(lifted, Saved(), layout), "");
    }
    EXPECT_FALSE(SameMapPath("Maps/Demo/Other.mpb", path.c_str()));
}

// A place far off the map is refused where the save is read, not turned into a cell by the first
// frame: the leader at 1e20, a loose item far beyond the edge.
TEST_F(SaveGameTest, APlaceBeyondTheWorldIsRefusedWhereItIsRead)
{
    const Sections layout = Layout();
    const Bytes original = Saved();
    // The first place a block holds: the bytes of the object's position, found inside its block.
    const auto placeIn = [&](std::size_t from, std::size_t to, const Vector3& at) {
        std::uint8_t bytes[12];
        std::memcpy(bytes, &at.x, 4), std::memcpy(bytes + 4, &at.y, 4), std::memcpy(bytes + 8, &at.z, 4);
        const auto found = std::search(original.begin() + std::ptrdiff_t(from), original.begin() + std::ptrdiff_t(to),
                                       bytes, bytes + 12);
        EXPECT_NE(found, original.begin() + std::ptrdiff_t(to)) << "no place in the block";
        return std::size_t(found - original.begin());
    };
    const Player* leader = mission->roster.localSquad->GetLeader();
    const std::size_t squad = layout.at("squads");
    const std::size_t leaderAt = placeIn(squad, layout.at("world objects"), leader->position);
    struct Case {
        const char* name;
        std::size_t at;
        float value;
    };
    const Case cases[] = {
        {"the leader at 1e20", leaderAt, 1e20f},
        {"the leader far below", leaderAt + 4, -3.0e9f},
        {"the leader a world beyond the edge", leaderAt + 8, 1.0e6f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes bytes = original;
        std::memcpy(&bytes[c.at], &c.value, 4);
        EXPECT_FALSE(LoadBytes(bytes));
        EXPECT_NE(Log().find("beyond the world's reach"), std::string::npos) << Log();
        ExpectIntact(original, layout, c.name);
    }
}

// Objects made while a save is read (a level loaded anew, a squad made anew) take identifiers from
// the counter where this run left it, which differs from run to run; wherever it stands, each of
// the save's identifiers is taken once, without the warning, and every object is found by its own.
TEST_F(SaveGameTest, EachSavedIdentifierIsTakenOnceWhereverTheCounterStands)
{
    const Bytes saved = Saved();
    const std::uint16_t next = GameObject::GetNextObjectID();
    struct Case {
        const char* name;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"the same level", [] {}},
        {"a soldier fallen: the squad made anew", [this] { mission->roster.localSquad->GetMember(1)->health = 0; }},
        {"an object destroyed: the level loaded anew", [this] { DestroyAnObject(); }},
    };
    for (const Case& c : cases) {
        for (const std::uint16_t counter : {std::uint16_t(0), std::uint16_t(6), std::uint16_t(next / 2),
                                            std::uint16_t(next + 40)}) {
            const std::string context = std::string(c.name) + ", counter at " + std::to_string(counter);
            ASSERT_TRUE(LoadBytes(saved)) << Log();
            c.change();
            GameObject::SetNextObjectID(counter);
            const std::size_t warnings = Occurrences(Log(), "SetID passed");
            ASSERT_TRUE(LoadBytes(saved)) << Log();
            EXPECT_EQ(Occurrences(Log(), "SetID passed"), warnings) << context;
            ExpectEveryObjectReachable(context);
            EXPECT_EQ(GameObject::GetNextObjectID(), next) << context;
        }
    }
}

} // namespace

// A game saved in the middle of a campaign carries the planning and campaign blocks after the map
// path, and loads back into the same campaign: the same roster, clock, squad, route and counters.
TEST_F(SaveGameTest, AGameSavedInMidCampaignLoadsBackIntoTheSameCampaignState)
{
    CampaignState* campaign = &Campaign();
    CampaignModel& model = campaign->GetModel();
    model.GetPlan().SetCampaign("Campaign1", false, model.GetRandom());
    campaign->LoadRoster();
    model.LoadRandomEvents();
    ASSERT_TRUE(model.IsActive());
    CampaignPlan& plan = model.GetPlan();
    plan.AddWaypoint(plan.GetEvents()[1].x, plan.GetEvents()[1].y, false, model.Travel().GetSquadX(), model.Travel().GetSquadY());
    model.screen.travelMode = CampaignModel::Normal;
    for (int frame = 0; frame < 20; ++frame)
        model.AdvanceTime(1.0f / 60.0f);
    model.Scoring().AddStat(CampaignScore::EnemiesKilled, 3.0f);
    auto blocks = [&] {
        std::vector<std::uint8_t> bytes(1 << 20);
        SaveStream stream = SaveStream::OnMemory(bytes.data(), std::uint32_t(bytes.size()));
        model.SaveBlocks(stream);
        bytes.resize(stream.position);
        return bytes;
    };
    const Bytes before = blocks();
    const Bytes saved = Saved(SaveGameLayout::CampaignKind);

    model.Scoring().AddStat(CampaignScore::MenLost, 2.0f);
    model.Roster().GetSoldier(0).health = 12;
    for (int frame = 0; frame < 20; ++frame)
        model.AdvanceTime(1.0f / 60.0f);
    ASSERT_TRUE(LoadBytes(saved)) << Log();
    EXPECT_EQ(blocks(), before);
    EXPECT_EQ(model.Scoring().GetCounter(CampaignScore::EnemiesKilled), 3);
    EXPECT_EQ(model.Scoring().GetCounter(CampaignScore::MenLost), 0);
    EXPECT_EQ(model.Roster().GetSoldier(0).health, 100);
    EXPECT_STREQ(MissionState::Instance()->links.campaign->GetCampaignName(), "Campaign1");
    // Outside the campaign again, so the other tests of the program run without one.
    model.ClearRoster();
}
