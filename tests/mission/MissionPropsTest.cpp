// The mission's trigger, trigger text and door keywords as their handlers read them, and the rules
// by which triggers fire and doors swing.
#include "tests/mission/MapPropsFixture.h"

#include "app/framework/Application.h"
#include "mission/drawing/Hud.h"
#include "mission/props/AlarmProp.h"
#include "mission/props/DoorProp.h"
#include "mission/props/TriggerProps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace {

// The angle in radians an open door stands at when its second word is 1. "door 1 -1" is expected
// at minus this and "door 1 nan" at plus it, so the second word scales the swing and a value that
// is not a number counts as 1.
constexpr float kQuarterTurn = 1.5707964f;

TEST_F(MapPropsTest, TriggerLinesGiveTheirTypeRadiusItemAndTextAndLinesMissingAWordAreDropped)
{
    // Expected results of parsing one line. A kept line returns PropNearCamera only for type 0 and
    // PropMarker for every other type.
    struct Case {
        const char* line;
        bool kept;
        std::int32_t id;
        int type;
        float radius;
        const char* item;
        std::int32_t itemNumber;
        const char* text;
        std::uint32_t flags;
    };
    // An item name too long for its field is refused rather than cut into another item's name.
    const std::string longItem = "trigger 9 2 " + std::string(60, 'M') + " 7";
    // A missing or negative radius gives 20 and a missing item number gives -1. Runs of blanks in
    // the text fold into one, and the trailing CR LF goes. The over-long item name leaves the name
    // empty but keeps ID 9, type 2 and number 7.
    const Case cases[] = {
        {longItem.c_str(), true, 9, 2, 20.0f, "", 7, "", PropMarker},
        {"trigger 3 0", true, 3, 0, 20.0f, "", -1, "", PropNearCamera},
        {"trigger 3 0 40", true, 3, 0, 40.0f, "", -1, "", PropNearCamera},
        {"trigger 3 0 -5", true, 3, 0, 20.0f, "", -1, "", PropNearCamera}, // a radius below 0 keeps the default
        {"trigger 4 3 Find the radio", true, 4, 3, 20.0f, "", -1, "Find the radio", PropMarker},
        {"trigger 4 3   Find   the radio\r\n", true, 4, 3, 20.0f, "", -1, "Find the radio", PropMarker},
        {"trigger 5 2 Medkit 7", true, 5, 2, 20.0f, "Medkit", 7, "", PropMarker},
        {"trigger 6 9", true, 6, 9, 20.0f, "", -1, "", PropMarker}, // kept, never fires by itself
        {"trigger 7", false, 0, -1, 0.0f, "", -1, "", 0},
        {"trigger", false, 0, -1, 0.0f, "", -1, "", 0},
        {"trigger x 1", false, 0, -1, 0.0f, "", -1, "", 0},
    };
    // Each case gets a fresh prop. Three cases share ID 3, so each trigger must leave the list
    // before the next one is parsed.
    for (const Case& c : cases) {
        Prop* prop = TriggerPropFactory();
        const std::uint32_t flags = prop->Parse(nullptr, c.line);
        // The cast relies on TriggerPropFactory making a TriggerProp; the dropped lines are
        // checked through it too.
        auto* trigger = static_cast<TriggerProp*>(prop);
        if (!c.kept) {
            EXPECT_EQ(flags, PropOneShot) << c.line;
            // Compared by identity, so the check holds whatever ID the dropped prop was left with.
            EXPECT_EQ(FindTrigger(trigger->triggerID) == trigger, false) << c.line;
            DestroyProp(prop);
            continue;
        }
        EXPECT_EQ(flags, c.flags) << c.line;
        EXPECT_EQ(trigger->triggerID, c.id) << c.line;
        EXPECT_EQ(trigger->triggerType, c.type) << c.line;
        EXPECT_FLOAT_EQ(trigger->radius, c.radius) << c.line;
        EXPECT_STREQ(trigger->itemName, c.item) << c.line;
        EXPECT_EQ(trigger->itemNumber, c.itemNumber) << c.line;
        EXPECT_STREQ(trigger->text, c.text) << c.line;
        EXPECT_EQ(FindTrigger(c.id), trigger) << c.line;
        DestroyProp(prop);
        // Destroying a trigger takes it off the list, so FindTrigger no longer returns the freed
        // pointer.
        EXPECT_EQ(FindTrigger(c.id), nullptr) << "a destroyed trigger leaves the list: " << c.line;
    }
    // The text of a use trigger is cut to its field and stays terminated.
    const std::string longText = "trigger 8 3 " + std::string(400, 'w');
    Prop* prop = TriggerPropFactory();
    prop->Parse(nullptr, longText.c_str());
    // 400 characters become kTextSize - 1, which leaves the last byte for the terminator.
    EXPECT_EQ(std::strlen(static_cast<TriggerProp*>(prop)->text), std::size_t(TriggerProp::kTextSize - 1));
    DestroyProp(prop);
}

TEST_F(MapPropsTest, ATriggerFiresOnceOnlyForItsTypeShowsItsTextAndMirrorsItsRecordUnlessLocked)
{
    TestObject& bridge = Object("Bridge");
    TriggerRecord record;
    // The trigger mirrors its state into the record it points at, here a local one, so
    // record.fired can be read directly.
    auto* trigger = bridge.Add<TriggerProp>(TriggerPropFactory, "trigger 12 1");
    auto* text = bridge.Add<TriggerTextProp>(TriggerTextPropFactory, "triggertext  The bridge is down!\r\n");
    trigger->record = &record;
    EXPECT_STREQ(text->text, "The bridge is down!");

    Application* application = Application::Instance();
    application->ClearCenterMessage();
    EXPECT_FALSE(trigger->Fire(4)) << "an alarm does not fire a type 1 trigger";
    EXPECT_EQ(record.fired, 0);

    // Lock() returns a flag shared by every trigger, so it is cleared straight away or later
    // firings in this test would be held.
    TriggerProp::Lock() = true;
    EXPECT_FALSE(trigger->FireOnDestroyed()) << "the path editor's lock holds every trigger";
    TriggerProp::Lock() = false;

    // A type 1 trigger fires on destruction: record.fired becomes 1 and the text prop on the same
    // object sets the centre message.
    EXPECT_TRUE(trigger->FireOnDestroyed());
    EXPECT_EQ(record.fired, 1);
    EXPECT_STREQ(application->GetCenterMessage(), "The bridge is down!");
    application->ClearCenterMessage();
    // A repeat returns false and leaves the cleared centre message empty.
    EXPECT_FALSE(trigger->FireOnDestroyed()) << "fired twice, it sets off its text once";
    EXPECT_STREQ(application->GetCenterMessage(), "");

    // Setting the state it has changes nothing; a saved game may clear it.
    EXPECT_FALSE(trigger->SetTriggered(true, false));
    // SetTriggered returns true only when the state changes, and clearing it writes 0 back to the
    // record.
    EXPECT_TRUE(trigger->SetTriggered(false, false));
    EXPECT_EQ(record.fired, 0);

    // A type 2 trigger's object is hidden while triggered.
    TestObject& crate = Object("Crate");
    auto* give = crate.Add<TriggerProp>(TriggerPropFactory, "trigger 13 2 Medkit");
    // A trigger fires only for a cause equal to its type: 2 fires this type 2 trigger, while 4 did
    // not fire the type 1 bridge.
    EXPECT_TRUE(give->Fire(2));
    EXPECT_TRUE(crate.hidden);
    give->SetTriggered(false, false);
    EXPECT_FALSE(crate.hidden);

    // Lines without what they need are dropped.
    for (const char* line : {"triggertext", "triggertext   \r\n"}) {
        Prop* prop = TriggerTextPropFactory();
        EXPECT_EQ(prop->Parse(nullptr, line), PropOneShot) << line;
        DestroyProp(prop);
    }
    Prop* sound = TriggerSoundPropFactory();
    // triggersound with no name after it is dropped the same way.
    EXPECT_EQ(sound->Parse(nullptr, "triggersound"), PropOneShot);
    DestroyProp(sound);
}

TEST_F(MapPropsTest, ADoorSwingsBetweenClosedAndAQuarterTurnAndRefusesWhileLockedOrMoving)
{
    struct Case {
        const char* line;
        float startAngle;
        bool open, locked;
    };
    // Open doors start at their open angle and closed ones at 0. "door 0 2 1 4" is closed and
    // locked.
    for (const Case& c : {Case{"door", 0.0f, false, false}, Case{"door 1 -1", -kQuarterTurn, true, false},
                          Case{"door 0 2 1 4", 0.0f, false, true}, Case{"door 1 nan", kQuarterTurn, true, false}}) {
        TestObject& object = Object("Door");
        auto* door = object.Add<DoorProp>(DoorPropFactory, c.line);
        EXPECT_FLOAT_EQ(door->angle, c.startAngle) << c.line;
        EXPECT_EQ(door->open != 0, c.open) << c.line;
        EXPECT_EQ(door->locked != 0, c.locked) << c.line;
        // Every door asks for updates, locked or not, since its swing advances only in Update.
        EXPECT_EQ(door->GetFlags(), PropUpdate);
        if (c.locked) {
            EXPECT_FALSE(door->Toggle()) << "a locked door stays shut";
            continue;
        }
        // Each swing turns at speed x 2 radians a second and stops exactly at its end.
        ASSERT_TRUE(door->Toggle()) << c.line;
        EXPECT_FALSE(door->Toggle()) << "a moving door refuses: " << c.line;
        const float end = door->open ? door->speed * kQuarterTurn : 0.0f;
        float previous = door->angle;
        // At speed 1 a quarter turn at 2 rad/s lasts about 0.785 s, so 8 updates of 0.1 s finish
        // it. The 40-step cap only stops a door that never halts.
        for (int step = 0; step < 40 && door->moving; ++step) {
            door->Update(&object, 0.1f);
            // No step may carry the angle further from its end; the 1e-6 allows float rounding.
            EXPECT_LE(std::fabs(door->angle - end), std::fabs(previous - end) + 1e-6f) << c.line;
            previous = door->angle;
        }
        EXPECT_FALSE(door->moving) << c.line;
        EXPECT_FLOAT_EQ(door->angle, end) << c.line;
        // The object turned about the vertical axis by the angle.
        const Vector3 forward = object.GetRotation().Transform(Vector3(0.0f, 0.0f, 1.0f));
        EXPECT_NEAR(std::atan2(forward.x, forward.z), end, 1e-4f) << c.line;
        EXPECT_NEAR(forward.y, 0.0f, 1e-5f);
    }

    // A saved or sent state turns the door at once.
    TestObject& object = Object("Door");
    auto* door = object.Add<DoorProp>(DoorPropFactory, "door");
    // The angle is set as given, without a swing, so the door is not moving afterwards.
    door->SetState(true, false, true, 0.5f);
    EXPECT_TRUE(door->open && door->locked && !door->moving);
    EXPECT_FLOAT_EQ(door->angle, 0.5f);
    // A NaN angle is stored as exactly 0.
    door->SetState(false, false, false, NAN);
    EXPECT_EQ(door->angle, 0.0f) << "an angle that is not finite reads as closed";
}

// What the crosshair names a door or an alarm post by: the use it offers when near, its plain name
// when far; an object with neither has no label.
TEST_F(MapPropsTest, DoorsAndAlarmsAreLabelledByTheirUseWhenNear)
{
    TestObject& door = Object("Door");
    door.Add<DoorProp>(DoorPropFactory, "door");
    TestObject& locked = Object("Gate");
    // A locked door near the camera is still labelled "Use Door".
    locked.Add<DoorProp>(DoorPropFactory, "door 0 1 1");
    TestObject& post = Object("Post");
    auto* alarm = post.Add<AlarmProp>(AlarmPropFactory, "pullalarm");
    // The rock has no prop, so it gets the empty label.
    TestObject& rock = Object("Rock");
    struct Case {
        const char* what;
        const MapObject* object;
        bool near, sounding;
        const char* label;
    };
    const Case cases[] = {
        {"door near", &door, true, false, "Use Door"},
        {"door far", &door, false, false, "Door"},
        {"locked door near", &locked, true, false, "Use Door"},
        {"silent alarm near", &post, true, false, "Enable Alarm"},
        {"sounding alarm near", &post, true, true, "Disable Alarms"},
        {"alarm far", &post, false, true, "Alarm"},
        {"plain object near", &rock, true, false, ""},
    };
    for (const Case& c : cases) {
        // The alarm's state is shared by the one prop. A full sounding time makes it sound, and 0
        // silences it before each label is read.
        alarm->state->timer = c.sounding ? AlarmProp::kSoundTime : 0.0f;
        EXPECT_EQ(Hud::MapObjectLabel(*c.object, c.near), c.label) << c.what;
    }
}

} // namespace
