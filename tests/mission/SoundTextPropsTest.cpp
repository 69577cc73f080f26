// The mission's sound and text props on the demo map as generated: the note by the house, the
// lake's loop, the bird now and then, the bushes and reeds a body pushes through, and the lines
// these props refuse. Time is the frame time handed to each prop; a sound's end is made by
// stopping its play.

#include "tests/mission/DemoLevelFixture.h"
#include "tests/mission/MapPropsFixture.h"

#include "app/framework/Application.h"
#include "characters/player/Player.h"
#include "engine/camera/Camera.h"
#include "engine/core/q3DError.h"
#include "media/Sound3D.h"
#include "mission/props/DrawDistDensityProp.h"
#include "mission/props/SoundProps.h"
#include "mission/props/TextProxProp.h"
#include "mission/rules/Squad.h"
#include "world/map/MapDescription.h"
#include "world/map/MapObject.h"
#include "world/World.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

// Tests the sound-loop, random-sound, brush-sound, text-proximity and draw-distance-density props
// of the demo level, along with the free helpers RandomInRange, TimeOfDaySide and WrapText. The
// fixture finds a prop by walking the world's object list and matching the library entry's object
// name, and moves the listener by setting the level camera's position and refreshing its
// transform. Each prop is then driven directly through its Update, UpdateNearCamera, Parse or
// PostDraw calls, using the fixture's frame time. Find and PutCamera read the MissionState that
// Load returns, so a test calls Load first. Props made by a factory in these tests are detached
// from their object before DestroyProp frees them.
class SoundTextPropsTest : public DemoLevelTest {
protected:
    // The first map object of the library entry with the prop of the kind.
    template <typename T>
    static std::pair<MapObject*, T*> Find(MissionState* mission, const char* entry, PropFactory kind)
    {
        // The walk returns the first object whose entry name matches. The prop pointer can still
        // be null if that object has no prop of the kind, which is why callers check both halves.
        for (MapObject* object = mission->level.world->GetFirstObject(); object; object = object->next) {
            const LibraryObject* library = object->GetLibraryEntry();
            // Objects without a library record or entry are skipped rather than dereferenced.
            if (library && library->entry && std::string(library->entry->objectName) == entry)
                return {object, static_cast<T*>(object->FindProp(kind))};
        }
        // No matching object gives a pair of nulls, which the callers' ASSERT_TRUE turns into a
        // failure.
        return {nullptr, nullptr};
    }

    static void PutCamera(MissionState* mission, const Vector3& at)
    {
        mission->level.camera->position = at;
        // The transform is refreshed with zero time so that any prop reading the camera sees the
        // new position on its next update.
        mission->level.camera->UpdateTransform(0.0f);
    }
};

TEST(SoundPropRulesTest, RandomRangesTimeOfDaySidesAndWrapping)
{
    // A range whose maximum is not above its minimum gives the maximum.
    seedMT(3);
    // The ranges are equal, reversed, zero and both negative; every one must return its maximum.
    const struct {
        int minimum, maximum;
    } ranges[] = {{5, 5}, {9, 3}, {0, 0}, {-2, -7}};
    for (const auto& range : ranges)
        EXPECT_EQ(RandomInRange(range.minimum, range.maximum), range.maximum) << range.minimum << " " << range.maximum;
    // A proper range draws from a half-open interval: from 2 to 7 inclusive, never 8.
    for (int i = 0; i < 200; ++i) {
        const int drawn = RandomInRange(2, 8);
        EXPECT_GE(drawn, 2);
        EXPECT_LT(drawn, 8);
    }

    // Each pair is a time-of-day set and the side TimeOfDaySide must give for it. Set 5 is
    // expected to come back unchanged.
    const int sides[][2] = {{0, 0}, {1, 1}, {2, 0}, {3, 0}, {4, 1}, {5, 5}};
    for (const auto& side : sides)
        EXPECT_EQ(TimeOfDaySide(side[0]), side[1]) << "set " << side[0];

    // Ten pixels a character and lines of 50: once the width passes 50 the last blank breaks and
    // the count starts again from there.
    const struct {
        const char* text;
        const char* wrapped;
    } cases[] = {
        {"aa bb", "aa bb"},
        {"aaaa bbbb", "aaaa\nbbbb"},
        {"aa\nbbbbb cc", "aa\nbbbbb\ncc"},
        {"aa\nbb cc", "aa\nbb cc"},
        {"aaaaaaaaaaaa", "aaaaaaaaaaaa"},
        {"aa bb cc dd ee ff gg", "aa bb\ncc dd\nee ff\ngg"},
    };
    // Worked case: "aaaa bbbb" is 9 characters, or 90 pixels, which is past 50, so its blank
    // becomes a newline. "aa bb" is exactly 50, which is not past 50, so it stays. After an
    // existing newline the count restarts, so "bb cc" fits. A word with no blank, like the twelve
    // a's, is never broken.
    for (const auto& c : cases) {
        std::string text = c.text;
        // The width callback gives every character 10 pixels, so a line's width is ten times its
        // length.
        WrapText(text, [](char) { return 10; }, 50);
        EXPECT_EQ(text, c.wrapped) << c.text;
    }
}

TEST_F(SoundTextPropsTest, TheLakeLoopPlaysOnWithinItsRangeAndStopsBeyondIt)
{
    MissionState* mission = Load(1);
    auto [lake, loop] = Find<SoundLoopProp>(mission, "LakeSound", SoundLoopPropFactory);
    ASSERT_TRUE(lake && loop) << "the lake has its loop";
    ASSERT_NE(loop->sound.sound, nullptr);
    const Vector3 at = lake->GetPosition();

    // Ten units beyond the loop's maximum distance the listener is out of range. A handle of -1
    // means no play is running.
    PutCamera(mission, at + Vector3(loop->sound.maximumDistance + 10.0f, 0.0f, 0.0f));
    loop->Update(lake, frame);
    EXPECT_EQ(loop->sound.handle, -1) << "out of range nothing plays";

    PutCamera(mission, at + Vector3(20.0f, 0.0f, 0.0f));
    loop->Update(lake, frame);
    // The handle is kept so the test can tell a continuing play from a restarted one.
    const int handle = loop->sound.handle;
    ASSERT_NE(handle, -1);
    EXPECT_EQ(loop->sound.sound->loopCount, 0) << "endless";
    for (int i = 0; i < 30; ++i)
        loop->Update(lake, frame);
    EXPECT_EQ(loop->sound.handle, handle) << "a playing loop plays on";
    // Stopping the play stands in for the sound reaching its end. The next Update sees the play
    // ended and starts a new one, with a different handle.
    loop->sound.sound->Stop(handle);
    loop->Update(lake, frame);
    EXPECT_NE(loop->sound.handle, -1) << "an ended loop starts again";
    EXPECT_NE(loop->sound.handle, handle);

    // A loop of the night side is silent by day and plays under the night set.
    loop->side = 1;
    mission->level.world->timeOfDay = 2;
    loop->Update(lake, frame);
    EXPECT_EQ(loop->sound.handle, -1);
    mission->level.world->timeOfDay = 4;
    loop->Update(lake, frame);
    EXPECT_NE(loop->sound.handle, -1);

    // The listener now moves out along z, one unit past the maximum, to show that the range check
    // does not depend on the axis.
    PutCamera(mission, at + Vector3(0.0f, 0.0f, loop->sound.maximumDistance + 1.0f));
    loop->Update(lake, frame);
    EXPECT_EQ(loop->sound.handle, -1) << "leaving the range stops it";
}

TEST_F(SoundTextPropsTest, TheBirdSingsAfterRandomWholeDelaysWithinItsRangeAndAtARateBetweenItsBounds)
{
    MissionState* mission = Load(1);
    auto [tree, bird] = Find<SoundRandProp>(mission, "BirdSound", SoundRandPropFactory);
    ASSERT_TRUE(tree && bird) << "the bird is on the map";
    EXPECT_LT(bird->minimumDelay, bird->maximumDelay);
    const Vector3 at = tree->GetPosition();
    PutCamera(mission, at + Vector3(10.0f, 0.0f, 0.0f));

    // A quarter second a step for five minutes: each song is ended before the next step.
    seedMT(5);
    // The countdown is set from a drawn delay, so the first song also falls within the delay
    // bounds.
    bird->countdown = float(RandomInRange(bird->minimumDelay, bird->maximumDelay));
    std::vector<float> songs;
    float now = 0.0f;
    // 1200 steps of 0.25 seconds make 300 seconds of simulated time.
    for (int step = 0; step < 1200; ++step) {
        now += 0.25f;
        bird->Update(tree, 0.25f);
        // Any handle other than -1 after a step is a new song. It is stopped at once so the next
        // step cannot mistake it for a later one.
        if (bird->sound.handle != -1) {
            songs.push_back(now);
            EXPECT_GE(bird->sound.sound->playbackRate, bird->minimumRate);
            EXPECT_LT(bird->sound.sound->playbackRate, bird->maximumRate);
            bird->sound.sound->Stop(bird->sound.handle);
        }
    }
    // As a worked number, a maximum delay of 10 requires at least 300 / 10 = 30 songs.
    ASSERT_GE(songs.size(), 300u / std::size_t(bird->maximumDelay)) << "it sings again and again";
    for (std::size_t i = 1; i < songs.size(); ++i) {
        const float gap = songs[i] - songs[i - 1];
        // A gap can be shorter than the minimum delay only by float slack. It can overshoot the
        // maximum by at most one step, because the countdown is checked only every 0.25 seconds.
        EXPECT_GE(gap, float(bird->minimumDelay) - 0.001f) << i;
        EXPECT_LE(gap, float(bird->maximumDelay) + 0.25f) << i;
        // Songs start only on step boundaries, so every gap is a multiple of 0.25 and four times
        // the gap is a whole number.
        EXPECT_NEAR(gap * 4.0f, std::round(gap * 4.0f), 0.01f) << "whole steps";
    }

    // Equal delays repeat at exactly that delay; out of range nothing sings.
    bird->minimumDelay = bird->maximumDelay = 5;
    // With the countdown at 5 and one-second steps, songs fall at loop indices 4, 9, 14 and so on.
    // That is why (second + 1) % 5 is 0 for each one, and 30 seconds give 6 songs.
    bird->countdown = 5.0f;
    int sung = 0;
    for (int second = 0; second < 30; ++second) {
        bird->Update(tree, 1.0f);
        if (bird->sound.handle != -1) {
            ++sung;
            EXPECT_EQ((second + 1) % 5, 0) << second;
            bird->sound.sound->Stop(bird->sound.handle);
        }
    }
    EXPECT_EQ(sung, 6);
    // Five units past the maximum distance, a minute of updates must start no play at all.
    PutCamera(mission, at + Vector3(bird->sound.maximumDistance + 5.0f, 0.0f, 0.0f));
    for (int second = 0; second < 60; ++second)
        bird->Update(tree, 1.0f);
    EXPECT_EQ(bird->sound.handle, -1);
}

TEST_F(SoundTextPropsTest, ABodyPushingThroughABushOrTheReedsSoundsItOnceAndTheBushSways)
{
    MissionState* mission = Load(1);
    Player* leader = mission->roster.localSquad->GetLeader();
    ASSERT_NE(leader, nullptr);
    const struct {
        const char* entry;
        PropFactory kind;
        bool sways;
    } brushed[] = {{"Bush", SwaySoundProxPropFactory, true}, {"Reeds", SoundProxPropFactory, false}};
    for (const auto& row : brushed) {
        SCOPED_TRACE(row.entry);
        auto [object, prop] = Find<Prop>(mission, row.entry, row.kind);
        ASSERT_TRUE(object && prop);
        // Both prop kinds must also be a BrushSound, so that the test can read their reach and
        // sound.
        auto* brush = dynamic_cast<BrushSound*>(prop);
        ASSERT_NE(brush, nullptr);
        // The reach must exceed 1 so that half the reach and reach plus 2 give clearly different
        // positions inside and outside it.
        const float reach = brush->BrushReach(*object);
        ASSERT_GT(reach, 1.0f);
        auto* sway = row.sways ? static_cast<SwaySoundProxProp*>(prop) : nullptr;

        // Outside the reach, moving: nothing.
        leader->position = object->GetPosition() + Vector3(reach + 2.0f, 0.0f, 0.0f);
        *leader->GetLastMove() = Vector3(0.5f, 0.0f, 0.0f);
        // Contacts are judged from the leader's position together with his last move vector.
        // Moving while outside the reach must still start nothing.
        leader->UpdateMapObjectContacts(frame);
        EXPECT_FALSE(leader->IsPlayingSound());

        // Inside: the sound starts once and plays on while the body keeps pushing.
        leader->position = object->GetPosition() + Vector3(reach * 0.5f, 0.0f, 0.0f);
        leader->UpdateMapObjectContacts(frame);
        ASSERT_TRUE(leader->IsPlayingSound());
        if (sway) {
            // On first contact the bush sways at full amplitude.
            EXPECT_FLOAT_EQ(sway->amplitude, 1.0f);
        }
        Sound3D* sound = brush->Brush();
        ASSERT_NE(sound, nullptr);
        const Vector3 heard = sound->position;
        // Only x is compared because the leader was offset along x alone.
        EXPECT_FLOAT_EQ(heard.x, object->GetPosition().x) << "placed at the object";
        for (int i = 0; i < 10; ++i)
            leader->UpdateMapObjectContacts(frame);
        EXPECT_TRUE(leader->IsPlayingSound());

        // Standing still, it fades out within half a second.
        *leader->GetLastMove() = Vector3();
        for (int i = 0; i < 20; ++i)
            leader->UpdateMapObjectContacts(frame);
        EXPECT_FALSE(leader->IsPlayingSound());
    }
}

TEST_F(SoundTextPropsTest, TheHouseNoteShowsOnceThePlayerStandsNearItUntilAnotherMessageReplacesIt)
{
    MissionState* mission = Load(1);
    auto [sign, note] = Find<TextProxProp>(mission, "HouseNote", TextProxPropFactory);
    ASSERT_TRUE(sign && note);
    ASSERT_FALSE(note->text.empty());
    // The note text already holds a newline when it is read.
    EXPECT_NE(note->text.find('\n'), std::string::npos) << "the long note is wrapped";
    Character* player = mission->roster.controlledCharacter;
    ASSERT_NE(player, nullptr);
    Application* application = Application::Instance();

    const struct {
        float distance;
        bool paused, shown;
    } cases[] = {{note->radius + 5.0f, false, false}, {note->radius * 0.5f, true, false}, {note->radius * 0.5f, false, true}};
    for (const auto& c : cases) {
        // The centre message is cleared first so that a previous case's note cannot count as
        // shown.
        application->ClearCenterMessage();
        mission->match.SetPaused(c.paused);
        player->position = sign->GetPosition() + Vector3(0.0f, 0.0f, c.distance);
        note->lastFrame = -1; // a new frame
        note->UpdateNearCamera(sign, frame);
        EXPECT_EQ(application->GetCenterMessage() == note->text, c.shown) << c.distance << " paused " << c.paused;
    }
    mission->match.SetPaused(false);
    // The player walks on: the note stays, frame after frame, until another message comes.
    player->position = sign->GetPosition() + Vector3(0.0f, 0.0f, note->radius + 5.0f);
    for (int i = 0; i < 30; ++i) {
        note->lastFrame = -1;
        note->UpdateNearCamera(sign, frame);
        application->Update();
        application->Draw();
    }
    EXPECT_EQ(application->GetCenterMessage(), note->text);
    // After 30 updates and draws the note still shows, and its message time is expected to be -1.
    // A later ShowCenterMessage with a duration of 3000 then replaces it.
    EXPECT_EQ(application->GetCenterMessageTime(), -1);
    application->ShowCenterMessage(1.0f, 1.0f, 1.0f, "Objective complete", 3000);
    EXPECT_STREQ(application->GetCenterMessage(), "Objective complete");
}

TEST_F(SoundTextPropsTest, BadLinesAreRefusedWithTheirReasonAndUnreadableFilesStopTheLoad)
{
    MissionState* mission = Load(1);
    ASSERT_NE(mission->level.world, nullptr);
    // A readable Note.txt is written to the working directory for the textprox lines that name it.
    std::ofstream("Note.txt") << "A short note.";
    const struct {
        PropFactory factory;
        const char* line;
        const char* logged; // null: accepted
    } lines[] = {
        {SoundLoopPropFactory, "soundloop", "SoundLoop prop on object Bad: no sound file"},
        {SoundLoopPropFactory, "soundloop Sound/Ambient/lake.wav 20", "SoundLoop prop on object Bad: minimum and maximum"},
        {SoundLoopPropFactory, "soundloop Sound/Ambient/lake.wav 20 far", "SoundLoop prop on object Bad: minimum and maximum"},
        {SoundLoopPropFactory, "soundloop Sound/Ambient/lake.wav 20 1e30", "SoundLoop prop on object Bad: minimum and maximum"},
        {SoundLoopPropFactory, "soundloop Sound/Ambient/lake.wav 20 100 night", "SoundLoop prop on object Bad: a side"},
        {SoundLoopPropFactory, "soundloop Sound/Ambient/lake.wav 20 100 1", nullptr},
        {SoundRandPropFactory, "soundrand Sound/Ambient/bird.wav 20 100 4", "SoundRand prop on object Bad: minimum and maximum delay"},
        {SoundRandPropFactory, "soundrand Sound/Ambient/bird.wav 20 100 4 -1", "SoundRand prop on object Bad: minimum and maximum delay"},
        {SoundRandPropFactory, "soundrand Sound/Ambient/bird.wav 20 100 4 8 1 1 0 22050", "SoundRand prop on object Bad: a playback rate"},
        {SoundRandPropFactory, "soundrand Sound/Ambient/bird.wav 20 100 9 4", nullptr},
        {SoundProxPropFactory, "soundprox", "SoundProx prop on object Bad: no sound file"},
        {SoundProxPropFactory, "soundprox Sound/Ambient/bush.wav -3", "SoundProx prop on object Bad: a radius or distance"},
        {SwaySoundProxPropFactory, "swaysoundprox Sound/Ambient/bush.wav 4 nan", "SwaySoundProx prop on object Bad: a radius or distance"},
        {TextProxPropFactory, "textprox Note.txt", "TextProx prop on object Bad needs a text file and a radius"},
        {TextProxPropFactory, "textprox Note.txt 30", nullptr},
    };
    for (const auto& row : lines) {
        SCOPED_TRACE(row.line);
        // The object's name, Bad, is what the expected log lines quote.
        TestObject object("Bad");
        Prop* prop = row.factory();
        const std::uint32_t flags = prop->Parse(&object, row.line);
        if (row.logged) {
            // A refused line returns exactly PropOneShot. An accepted line carries neither
            // PropOneShot nor PropReject.
            EXPECT_EQ(flags, std::uint32_t(PropOneShot));
            EXPECT_NE(Log().find(row.logged), std::string::npos) << Log();
        } else {
            EXPECT_EQ(flags & (PropOneShot | PropReject), 0u);
        }
        // Each prop is detached and destroyed whether its line was accepted or refused.
        prop->Detach(&object);
        DestroyProp(prop);
    }
    // A reversed delay range draws the maximum.
    {
        TestObject object("Bird");
        auto* bird = static_cast<SoundRandProp*>(SoundRandPropFactory());
        // The line gives a minimum of 9 and a maximum of 4. A reversed range draws its maximum, so
        // the countdown starts at 4.
        bird->Parse(&object, "soundrand Sound/Ambient/bird.wav 20 100 9 4");
        EXPECT_EQ(bird->countdown, 4.0f);
        bird->Detach(&object);
        DestroyProp(bird);
    }

    // Files that are not there, or reach out of the data, stop the load with the file named.
    const struct {
        PropFactory factory;
        const char* line;
        const char* message;
    } unreadable[] = {
        {SoundLoopPropFactory, "soundloop Sound/none.wav 20 100", "Can't load Sound/none.wav"},
        {SoundRandPropFactory, "soundrand ../Sound/Ambient/bird.wav 20 100 1 2", "Can't load ../Sound/Ambient/bird.wav"},
        {TextProxPropFactory, "textprox Missing.txt 30", "Can't open Missing.txt"},
        {TextProxPropFactory, "textprox ../Note.txt 30", "Can't open ../Note.txt"},
    };
    // Each of these lines must throw q3DError from Parse, whether the file is absent or the path
    // climbs out with "..". Reaching ADD_FAILURE means the line loaded.
    for (const auto& row : unreadable) {
        TestObject object("Bad");
        Prop* prop = row.factory();
        try {
            prop->Parse(&object, row.line);
            ADD_FAILURE() << row.line << " loaded";
        } catch (const q3DError& error) {
            EXPECT_NE(std::string(error.GetText()).find(row.message), std::string::npos) << error.GetText();
        }
        // Cleanup runs on both the thrown and the not-thrown path.
        prop->Detach(&object);
        DestroyProp(prop);
    }
}

TEST_F(SoundTextPropsTest, DrawDistDensityLeavesOutEverySecondObjectAtDensityLevelZeroAndHidesBeyondItsDistance)
{
    MissionState* mission = Load(1);
    World* world = mission->level.world;
    for (const int level : {255, 0}) {
        world->objectDensityLevel = std::uint8_t(level);
        // The counter is reset so that both levels start their alternation from the same state. At
        // level 0 the second and fourth of four props are rejected, while at 255 none are.
        world->drawDistDensityCounter = 0;
        std::vector<bool> rejected;
        for (int i = 0; i < 4; ++i) {
            TestObject object("Far");
            Prop* prop = DrawDistDensityPropFactory();
            rejected.push_back((prop->Parse(&object, "drawdistdensity 50") & PropReject) != 0);
            DestroyProp(prop);
        }
        const std::vector<bool> expected = level == 0 ? std::vector<bool>{false, true, false, true}
                                                      : std::vector<bool>{false, false, false, false};
        EXPECT_EQ(rejected, expected) << "level " << level;
    }
    world->objectDensityLevel = 255;
    TestObject object("Far");
    auto* prop = static_cast<DrawDistDensityProp*>(DrawDistDensityPropFactory());
    // A line with no distance returns all bits set.
    EXPECT_EQ(prop->Parse(&object, "drawdistdensity"), std::uint32_t(-1)) << "no distance";
    ASSERT_EQ(prop->Parse(&object, "drawdistdensity 50"), std::uint32_t(PropPostDraw));
    // 50 squared is 2500; the distance is stored squared.
    EXPECT_FLOAT_EQ(prop->distanceSquared, 2500.0f);
    // Hiding is checked here with drawDistanceMode set to 1.
    world->drawDistanceMode = 1;
    // At 60 units the squared distance is 3600, beyond 2500, so the object is hidden. At 40 units
    // it is 1600, inside, so it is shown again.
    PutCamera(mission, object.GetPosition() + Vector3(60.0f, 0.0f, 0.0f));
    prop->PostDraw(&object, frame);
    EXPECT_TRUE(object.hidden);
    PutCamera(mission, object.GetPosition() + Vector3(40.0f, 0.0f, 0.0f));
    prop->PostDraw(&object, frame);
    EXPECT_FALSE(object.hidden);
    DestroyProp(prop);
}

} // namespace
