/*
 * Tests the air strike and the scheduled event list. SilentOrder builds one fixed order that each
 * test then alters. Saved and Loaded write and read a strike's tagged block through a SaveStream
 * over memory. Get and Put read and patch that block at the offsets kFirstOrder to kSecondOrder.
 * ScheduledEventList is a global list shared by every test. Events created here are expected to
 * join that list, and destroyed ones to leave it, so the tests check Count() and clear the list
 * with DeleteAll() before counting.
 */
#include "items/events/AirStrike.h"
#include "items/events/AirStrikeItem.h"
#include "items/events/AirStrikeOrder.h"
#include "items/events/ScheduledEvent.h"

#include "engine/core/q3DError.h"
#include "engine/serial/SaveStream.h"
#include "platform/net/BitStream.h"
#include "tests/support/BlockSweep.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

// A strike that plays nothing and shows nothing: the flight alone.
AirStrikeOrder SilentOrder(int bombs, float interval, int pattern = 0)
{
    // The strike flies from x = -1000 to x = 1000 at height 200, starts after a 2 s delay and
    // lasts 10 s. A 0.05 s frame therefore moves it 0.005 of the flight. Damage is 0 and the
    // radius is 400.
    AirStrikeOrder order;
    order.callerID = 0xFFFF;
    order.radioID = 0xFFFF;
    order.damage = 0;
    order.radius = 400;
    order.target = Vector3(100.0f, 0.0f, 50.0f);
    order.flightStart = Vector3(-1000.0f, 200.0f, 50.0f);
    order.flightEnd = Vector3(1000.0f, 200.0f, 50.0f);
    order.duration = 10.0f;
    order.delay = 2.0f;
    order.interval = interval;
    order.bombCount = bombs;
    order.pattern = pattern;
    return order;
}

// The 4096-byte buffer must hold the whole block; the strike block here is 1721 bytes. Trimming to
// the stream's position leaves only the bytes that were written.
std::vector<std::uint8_t> Saved(ScheduledEvent& event)
{
    std::vector<std::uint8_t> bytes(4096);
    SaveStream stream = SaveStream::OnMemory(bytes.data(), std::uint32_t(bytes.size()));
    ScheduledEvent::SaveTagged(event, stream);
    bytes.resize(stream.position);
    return bytes;
}

// The bytes are taken by value so the stream reads from a copy that lives for the whole call.
// LoadTagged hands back a raw pointer that the unique_ptr then owns. It may be null: an unknown
// tag gives null rather than an error.
std::unique_ptr<ScheduledEvent> Loaded(std::vector<std::uint8_t> bytes)
{
    SaveStream stream = SaveStream::OnMemory(bytes.data(), std::uint32_t(bytes.size()));
    return std::unique_ptr<ScheduledEvent>(ScheduledEvent::LoadTagged(stream));
}

// Copies the value's bytes in host order at the offset. Nothing checks bounds, so each offset must
// lie inside the block.
template <typename T>
void Put(std::vector<std::uint8_t>& bytes, std::size_t at, T value)
{
    std::memcpy(bytes.data() + at, &value, sizeof value);
}

template <typename T>
T Get(const std::vector<std::uint8_t>& bytes, std::size_t at)
{
    T value;
    std::memcpy(&value, bytes.data() + at, sizeof value);
    return value;
}

// The block's parts after the 4-byte tag.
constexpr std::size_t kFirstOrder = 4;
// With the 844-byte order block and the 25 state bytes, the offsets are 4, 848, 852 and 877, and
// the block ends at 877 + 844 = 1721.
constexpr std::size_t kElapsed = kFirstOrder + AirStrikeOrder::kBlockSize;
constexpr std::size_t kState = kElapsed + 4;
constexpr std::size_t kSecondOrder = kState + AirStrike::kStateBytes;

TEST(AirStrikeFlight, BombsFillTheEndOfTheFlight)
{
    struct Case {
        int bombs;
        float interval;
        std::vector<float> dropsAbove; // flight fractions the drops follow, in order
    };
    const Case cases[] = {
        {5, 0.1f, {0.5f, 0.6f, 0.7f, 0.8f, 0.9f}},
        {5, 0.3f, {0.0f, 0.3f, 0.6f, 0.9f}}, // the fifth would fall after the flight's end
        {1, 0.001f, {0.999f}},
    };
    for (const Case& c : cases) {
        std::unique_ptr<AirStrike> strike(AirStrike::Create(SilentOrder(c.bombs, c.interval)));
        EXPECT_NEAR(strike->GetThreshold(), c.dropsAbove.front(), 1e-5f);
        std::vector<float> drops;
        bool firstFrameAfterDelay = true;
        while (!strike->IsFlightOver()) {
            // Advance returns the index of the bomb dropped in that frame, or a negative number
            // when none falls. Indexes must come in order, 0, 1, 2 and so on.
            const int bomb = strike->Advance(0.05f);
            if (bomb >= 0) {
                EXPECT_EQ(bomb, int(drops.size()));
                drops.push_back(strike->Progress());
                // The check runs before the flag is cleared below. The frame in which elapsed time
                // first passes the 2 s delay therefore still counts as the first frame.
                if (c.dropsAbove.front() == 0.0f && drops.size() == 1) {
                    EXPECT_TRUE(firstFrameAfterDelay) << "a threshold of 0 drops at once";
                }
            }
            if (strike->GetElapsed() > 2.0f)
                firstFrameAfterDelay = false;
        }
        ASSERT_EQ(drops.size(), c.dropsAbove.size()) << c.bombs << " bombs at " << c.interval;
        for (std::size_t i = 0; i < drops.size(); ++i) {
            EXPECT_GT(drops[i], c.dropsAbove[i] - 1e-5f);
            // One 0.05 s frame is 0.005 of a 10 s flight, so a drop may land at most one frame
            // past its fraction.
            EXPECT_LT(drops[i], c.dropsAbove[i] + 0.0051f) << "one frame after its fraction";
        }
    }
}

TEST(AirStrikeFlight, NothingHappensBeforeTheDelayAndTheStrikeEndsAfterTheFlight)
{
    // Earlier tests may leave events in the list, so it is cleared before counting. Create adds
    // the strike to the list, and the list, not this test, deletes it.
    ScheduledEventList::DeleteAll();
    AirStrike* strike = AirStrike::Create(SilentOrder(2, 0.1f));
    ASSERT_EQ(ScheduledEventList::Count(), 1);
    // At 1.9 s the 2 s delay has not run out, so the strike has made no progress and dropped
    // nothing.
    ScheduledEventList::UpdateAll(1.9f);
    EXPECT_FLOAT_EQ(strike->Progress(), 0.0f);
    EXPECT_FALSE(strike->HasDropped(0));
    // 40 steps of 0.5 s cover 20 s. The loop stops as soon as the strike leaves the list.
    for (int frame = 0; frame < 40 && ScheduledEventList::Count() == 1; ++frame)
        ScheduledEventList::UpdateAll(0.5f);
    // 2 s delay and 10 s flight: over after 12 s, deleted by the walk that saw it end.
    EXPECT_EQ(ScheduledEventList::Count(), 0);
}

// In pattern 0 the point lies on the flight line at (t − 0.5) × radius from the target, and f and
// f2 play no part. In pattern 1, f turns the offset and f2 scales half the radius: f2 = 0.5 gives
// 100 and f = 0.25 puts that offset along x. Only x and z are compared.
TEST(AirStrikePattern, ImpactPoints)
{
    struct Case {
        int pattern;
        float t, f, f2;
        Vector3 expected;
    };
    // Target (100, 0, 50), radius 400, flying along +x.
    const Case cases[] = {
        {0, 0.5f, 0.3f, 0.9f, Vector3(100.0f, 0.0f, 50.0f)},  // napalm: the middle of the line is the target
        {0, 0.9f, 0.0f, 0.0f, Vector3(260.0f, 0.0f, 50.0f)},  // (0.9 - 0.5) x 400 along the flight
        {0, 0.2f, 0.0f, 0.0f, Vector3(-20.0f, 0.0f, 50.0f)},
        {1, 0.7f, 0.0f, 1.0f, Vector3(100.0f, 0.0f, 250.0f)}, // no turn: along z, half the radius
        {1, 0.7f, 0.25f, 0.5f, Vector3(200.0f, 0.0f, 50.0f)}, // a quarter turn: along x
        {1, 0.7f, 0.5f, 0.0f, Vector3(100.0f, 0.0f, 50.0f)},  // no distance: the target
    };
    for (const Case& c : cases) {
        const Vector3 at = AirStrike::ImpactPoint(SilentOrder(5, 0.1f, c.pattern), c.t, c.f, c.f2);
        EXPECT_NEAR(at.x, c.expected.x, 1e-3f) << c.pattern << " " << c.t << " " << c.f;
        EXPECT_NEAR(at.z, c.expected.z, 1e-3f) << c.pattern << " " << c.t << " " << c.f;
    }
}

// Seeding with 7 twice makes rand() repeat its sequence, so both draws must give the same points.
// Each f and f2 lies in [0, 1) in steps of 1/32000, so a pattern-1 point stays within half of 400
// from the target.
TEST(AirStrikePattern, ScatteredBombsOnASeededGeneratorRepeatAndStayWithinHalfTheRadius)
{
    const AirStrikeOrder order = SilentOrder(5, 0.1f, 1);
    const auto draw = [&] {
        std::vector<Vector3> points;
        for (int i = 0; i < 5; ++i) {
            const float f = float(std::rand() % 32000) / 32000.0f;
            const float f2 = float(std::rand() % 32000) / 32000.0f;
            points.push_back(AirStrike::ImpactPoint(order, 0.6f, f, f2));
        }
        return points;
    };
    std::srand(7);
    const std::vector<Vector3> first = draw();
    std::srand(7);
    const std::vector<Vector3> second = draw();
    for (std::size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(first[i].x, second[i].x);
        EXPECT_EQ(first[i].z, second[i].z);
        EXPECT_LE((first[i] - order.target).Length(), 200.0f + 1e-3f);
    }
}

// The expected texts fit a countdown of delay + half the duration − elapsed, cut to whole seconds.
// For example, 10 + 10 − 5 = 15, and 10 + 10 − 19.5 = 0.5 shows as 0. A distance below the 400
// radius adds the safe-distance line, with 399.9 shown as 399, while a distance of exactly 400
// gives only the countdown.
TEST(AirStrikeWarning, TheCallersTeamIsToldTheCountdownAndTheSafeDistance)
{
    AirStrikeOrder order = SilentOrder(5, 0.1f);
    order.delay = 10.0f;
    order.duration = 20.0f;
    struct Case {
        float elapsed, distance;
        const char* text;
    };
    const Case cases[] = {
        {5.0f, 150.0f, "You have 15 seconds to reach minimum safe distance. 150 / 400 feet."},
        {5.0f, 400.0f, "Airstrike in 15 seconds."},
        {19.5f, 399.9f, "You have 0 seconds to reach minimum safe distance. 399 / 400 feet."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AirStrike::WarningText(order, c.elapsed, c.distance), c.text);
}

TEST(ScheduledEvents, AnEventThatEndsDuringTheWalkIsRemovedAfterIt)
{
    // Building the event adds it to the list. Update sets finished, so endNow decides whether the
    // walk ends the event.
    struct Counting : ScheduledEvent {
        int updates = 0;
        bool endNow = false;
        void Update(float) override
        {
            ++updates;
            finished = endNow;
        }
        void Draw(Device*) override {}
    };
    ScheduledEventList::DeleteAll();
    // The ending event is added first so that it is ahead of the others in the walk. The list owns
    // all three events and frees them in DeleteAll.
    auto* ending = new Counting;
    ending->endNow = true;
    auto* staying = new Counting;
    auto* last = new Counting;
    ScheduledEventList::UpdateAll(0.1f);
    // The ending one left its place to the last one: a removal during the walk would skip it.
    EXPECT_EQ(staying->updates, 1);
    EXPECT_EQ(last->updates, 1);
    EXPECT_EQ(ScheduledEventList::Count(), 2);
    ScheduledEventList::DeleteAll();
    EXPECT_EQ(ScheduledEventList::Count(), 0);
}

// Checks the exact bytes of the tagged block: a tag of 0, then the order, then the 4-byte elapsed
// time, then the 25 state bytes, then the order again.
TEST(AirStrikeBlock, GoldenLayoutOfTheOrderAndTheState)
{
    AirStrikeOrder order = SilentOrder(3, 0.2f, 1);
    order.callerID = 0x1234;
    order.radioID = 0x0506;
    order.damage = 300;
    std::strcpy(order.flightSound, "Sound/plane.wav");
    std::strcpy(order.chatterSound, "Sound/radio.wav");
    std::unique_ptr<AirStrike> strike(AirStrike::Create(order));
    // Three bombs at 0.2 start at fraction 0.4. The loop runs until bomb 1 has dropped, or 200
    // frames (10 s) at most.
    for (int frame = 0; frame < 200 && !strike->HasDropped(1); ++frame)
        strike->Advance(0.05f);

    const std::vector<std::uint8_t> bytes = Saved(*strike);
    ASSERT_EQ(bytes.size(), 4 + 844 + 4 + 25 + 844u);
    EXPECT_EQ(Get<std::int32_t>(bytes, 0), 0);
    for (std::size_t at : {kFirstOrder, kSecondOrder}) {
        // callerID 0x1234 is stored low byte first. Within each order copy, the offsets used below
        // are radioID at +2, damage at +4, radius at +8, target x at +12, duration at +48,
        // interval at +64, bomb count at +68, pattern at +72, and the two sound names at +76 and
        // +716. The last byte, +843, is 0.
        EXPECT_EQ(bytes[at], 0x34);
        EXPECT_EQ(bytes[at + 1], 0x12);
        EXPECT_EQ(Get<std::uint16_t>(bytes, at + 2), 0x0506);
        EXPECT_EQ(Get<std::int32_t>(bytes, at + 4), 300);
        EXPECT_EQ(Get<std::int32_t>(bytes, at + 8), 400);
        EXPECT_EQ(Get<float>(bytes, at + 12), 100.0f);
        EXPECT_EQ(Get<float>(bytes, at + 48), 10.0f);
        EXPECT_EQ(Get<float>(bytes, at + 64), 0.2f);
        EXPECT_EQ(Get<std::int32_t>(bytes, at + 68), 3);
        EXPECT_EQ(Get<std::int32_t>(bytes, at + 72), 1);
        EXPECT_STREQ(reinterpret_cast<const char*>(bytes.data() + at + 76), "Sound/plane.wav");
        EXPECT_STREQ(reinterpret_cast<const char*>(bytes.data() + at + 716), "Sound/radio.wav");
        EXPECT_EQ(bytes[at + 843], 0);
    }
    EXPECT_EQ(Get<float>(bytes, kElapsed), strike->GetElapsed());
    const std::uint8_t flags[8] = {1, 1, 0, 0, 0, 0, 0, 0}; // two dropped, spare, two zero bytes
    EXPECT_EQ(std::memcmp(bytes.data() + kState, flags, 8), 0);
    // After the 8 flag bytes come the bomb index (2, since two bombs have dropped) and the
    // threshold. The last 9 state bytes repeat the first 9 bytes of the order.
    EXPECT_EQ(Get<std::int32_t>(bytes, kState + 8), 2);
    EXPECT_FLOAT_EQ(Get<float>(bytes, kState + 12), strike->GetThreshold());
    EXPECT_EQ(std::memcmp(bytes.data() + kState + 16, bytes.data() + kFirstOrder, 9), 0);
}

TEST(AirStrikeBlock, RoundTripAndTheSecondOrderWins)
{
    // 150 frames of 0.05 s give 7.5 s, which is 5.5 s or 0.55 into the flight. By the rule above,
    // that is still before the first drop at 0.6 for four bombs at 0.1.
    std::unique_ptr<AirStrike> strike(AirStrike::Create(SilentOrder(4, 0.1f)));
    for (int frame = 0; frame < 150; ++frame)
        strike->Advance(0.05f);
    std::vector<std::uint8_t> bytes = Saved(*strike);
    // The two order copies are given different damage values, and the state's tail gets junk. The
    // loaded damage of 777 shows that the second copy is the one used, and the load succeeding
    // shows the tail is not read.
    Put<std::int32_t>(bytes, kFirstOrder + 4, 1);     // first copy: damage 1
    Put<std::int32_t>(bytes, kSecondOrder + 4, 777);  // second copy: damage 777
    Put<std::int32_t>(bytes, kState + 16, -1);        // the ignored tail
    const std::unique_ptr<ScheduledEvent> loaded = Loaded(bytes);
    auto* back = dynamic_cast<AirStrike*>(loaded.get());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetOrder().damage, 777);
    EXPECT_EQ(back->GetElapsed(), strike->GetElapsed());
    EXPECT_EQ(back->GetBombIndex(), strike->GetBombIndex());
    EXPECT_EQ(back->GetThreshold(), strike->GetThreshold());
    for (int bomb = 0; bomb < AirStrikeOrder::kMaxBombs; ++bomb)
        EXPECT_EQ(back->HasDropped(bomb), strike->HasDropped(bomb));
    // Deleting the original first makes sure the loaded strike stands on its own.
    strike.reset();
    // Loaded mid-flight, it flies on and drops what is left.
    while (back->GetBombIndex() < 4 && back->GetElapsed() < 20.0f)
        back->Advance(0.05f);
    EXPECT_EQ(back->GetBombIndex(), 4);
}

TEST(AirStrikeBlock, HostileBlocksAreRefusedWithAnError)
{
    std::unique_ptr<AirStrike> strike(AirStrike::Create(SilentOrder(2, 0.1f)));
    const std::vector<std::uint8_t> good = Saved(*strike);
    strike.reset();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        std::size_t at;
        std::uint32_t bits;
    };
    // memcpy copies the float's bit pattern into an integer so that it can be written through Put.
    std::uint32_t nanBits;
    std::memcpy(&nanBits, &nan, 4);
    const float negative = -1.0f;
    std::uint32_t negativeBits;
    std::memcpy(&negativeBits, &negative, 4);
    // The NaN duration goes into the first copy even though the second copy wins. The case expects
    // that copy to be checked as well. The bomb index must stay at or below five and at or below
    // the bomb count, which is 2 here.
    const Case cases[] = {
        {"not-a-number target", kSecondOrder + 12, nanBits},
        {"not-a-number duration", kFirstOrder + 48, nanBits},
        {"not-a-number elapsed time", kElapsed, nanBits},
        {"negative elapsed time", kElapsed, negativeBits},
        {"bomb index past five", kState + 8, 6},
        {"bomb index past the bomb count", kState + 8, 3},
        {"not-a-number threshold", kState + 12, nanBits},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> bytes = good;
        Put<std::uint32_t>(bytes, c.at, c.bits);
        // A refused block must throw q3DError and must leave no half-made event in the list.
        EXPECT_THROW(Loaded(bytes), q3DError) << c.what;
        EXPECT_EQ(ScheduledEventList::Count(), 0) << c.what;
    }
    // Cutting off the last 10 bytes ends the block inside the second order copy.
    std::vector<std::uint8_t> shortBlock(good.begin(), good.end() - 10);
    EXPECT_THROW(Loaded(shortBlock), q3DError);
    std::vector<std::uint8_t> unknown = good;
    // A tag of 3 is not a known event kind, so the load gives null without throwing.
    Put<std::int32_t>(unknown, 0, 3);
    EXPECT_EQ(Loaded(unknown), nullptr);
}

TEST(AirStrikeOrderClamp, OrdersFromPeersAndSavesTakeTheDefinitionsLimits)
{
    struct Case {
        const char* what;
        void (*spoil)(AirStrikeOrder&);
        bool (*holds)(const AirStrikeOrder&);
    };
    // The clamp rules these cases expect: the bomb count is kept within 1 to 5, duration and
    // interval are at least 0.001, and delay, damage and radius are at least 0. A pattern past the
    // end becomes 1. Names that climb with "..", or are absolute or start with a drive letter, are
    // emptied, but "..plane" inside a name is kept. A name filled to its end gets its last byte
    // turned into the terminator.
    const Case cases[] = {
        {"no bombs", [](AirStrikeOrder& o) { o.bombCount = 0; }, [](const AirStrikeOrder& o) { return o.bombCount == 1; }},
        {"nine bombs", [](AirStrikeOrder& o) { o.bombCount = 9; }, [](const AirStrikeOrder& o) { return o.bombCount == 5; }},
        {"negative duration", [](AirStrikeOrder& o) { o.duration = -3.0f; },
         [](const AirStrikeOrder& o) { return o.duration == 0.001f; }},
        {"zero interval", [](AirStrikeOrder& o) { o.interval = 0.0f; },
         [](const AirStrikeOrder& o) { return o.interval == 0.001f; }},
        {"negative delay", [](AirStrikeOrder& o) { o.delay = -1.0f; }, [](const AirStrikeOrder& o) { return o.delay == 0.0f; }},
        {"negative damage", [](AirStrikeOrder& o) { o.damage = -50; }, [](const AirStrikeOrder& o) { return o.damage == 0; }},
        {"negative radius", [](AirStrikeOrder& o) { o.radius = -1; }, [](const AirStrikeOrder& o) { return o.radius == 0; }},
        {"pattern 7", [](AirStrikeOrder& o) { o.pattern = 7; }, [](const AirStrikeOrder& o) { return o.pattern == 1; }},
        {"climbing path", [](AirStrikeOrder& o) { std::strcpy(o.bombSound, "Sound/../../etc/x.wav"); },
         [](const AirStrikeOrder& o) { return o.bombSound[0] == '\0'; }},
        {"absolute path", [](AirStrikeOrder& o) { std::strcpy(o.bomberModel, "/tmp/plane.gltf"); },
         [](const AirStrikeOrder& o) { return o.bomberModel[0] == '\0'; }},
        {"drive path", [](AirStrikeOrder& o) { std::strcpy(o.markerModel, "C:\\marker.gltf"); },
         [](const AirStrikeOrder& o) { return o.markerModel[0] == '\0'; }},
        {"relative path", [](AirStrikeOrder& o) { std::strcpy(o.flightSound, "Sound/..plane.wav"); },
         [](const AirStrikeOrder& o) { return std::string(o.flightSound) == "Sound/..plane.wav"; }},
        {"unterminated name", [](AirStrikeOrder& o) { std::memset(o.bombEffect, 'a', sizeof o.bombEffect); },
         [](const AirStrikeOrder& o) { return std::strlen(o.bombEffect) == 127; }},
    };
    for (const Case& c : cases) {
        AirStrikeOrder order = SilentOrder(2, 0.1f);
        c.spoil(order);
        order.Clamp();
        EXPECT_TRUE(c.holds(order)) << c.what;
    }
}

TEST(AirStrikeOrderWire, RoundTripClampsAndRefusesShortOrBrokenRecords)
{
    AirStrikeOrder order = SilentOrder(4, 0.15f, 1);
    order.callerID = 7;
    order.radioID = 8;
    order.markerScale = 2.5f;
    std::strcpy(order.bombEffect, "GameData/fx/exp/big.par");
    platform::net::BitStream out;
    ASSERT_TRUE(order.Write(out));

    AirStrikeOrder back;
    // The reading stream is built over the bytes that the writing stream used.
    platform::net::BitStream in(out.GetData(), out.GetNumberOfBytesUsed());
    ASSERT_TRUE(back.Read(in));
    EXPECT_EQ(back.callerID, 7);
    EXPECT_EQ(back.radioID, 8);
    EXPECT_EQ(back.radius, 400);
    EXPECT_EQ(back.flightEnd.x, 1000.0f);
    EXPECT_EQ(back.markerScale, 2.5f);
    EXPECT_EQ(back.interval, 0.15f);
    EXPECT_EQ(back.bombCount, 4);
    EXPECT_STREQ(back.bombEffect, "GameData/fx/exp/big.par");

    platform::net::BitStream cut(out.GetData(), out.GetNumberOfBytesUsed() - 3);
    AirStrikeOrder unchanged;
    // A record cut short by 3 bytes makes Read fail and leaves the order untouched, so its bomb
    // count keeps its default of 1.
    EXPECT_FALSE(unchanged.Read(cut));
    EXPECT_EQ(unchanged.bombCount, 1);

    // Values out of range are clamped on reading rather than refused: 40 bombs become 5, damage −9
    // becomes 0, and the climbing path is emptied.
    AirStrikeOrder hostile = order;
    hostile.bombCount = 40;
    hostile.damage = -9;
    std::strcpy(hostile.chatterSound, "../../secret.wav");
    platform::net::BitStream spoilt;
    ASSERT_TRUE(hostile.Write(spoilt));
    platform::net::BitStream spoiltIn(spoilt.GetData(), spoilt.GetNumberOfBytesUsed());
    ASSERT_TRUE(back.Read(spoiltIn));
    EXPECT_EQ(back.bombCount, 5);
    EXPECT_EQ(back.damage, 0);
    EXPECT_STREQ(back.chatterSound, "");

    AirStrikeOrder broken = order;
    broken.duration = std::numeric_limits<float>::infinity();
    platform::net::BitStream brokenOut;
    ASSERT_TRUE(broken.Write(brokenOut));
    platform::net::BitStream brokenIn(brokenOut.GetData(), brokenOut.GetNumberOfBytesUsed());
    // An infinite duration is not clamped. Read refuses the whole record instead.
    EXPECT_FALSE(back.Read(brokenIn));
}

TEST(AirStrikeRadioLines, TheDefinitionsNumbersAreClamped)
{
    // Five fixed lines come first. Next come the variant count, that many sound names and that
    // many effect names, and then fifteen lines in this order: model, model scale, flight sound,
    // marker model, marker scale, delay, flight height, duration, damage, radius, aim distance,
    // pattern, bomb count, interval and campaign allowance.
    const auto lines = [](std::vector<std::string> variable) {
        std::vector<std::string> text = {"BoneRightHand", "-", "radio.wav", "chatter.wav", "no.wav"};
        text.insert(text.end(), variable.begin(), variable.end());
        return text;
    };
    // variants, then its names, then the fifteen trailing lines
    const std::vector<std::string> plain = lines({"2", "a.wav", "b.wav", "a.par", "b.par", "plane.gltf", "1.5",
                                                   "fly.wav", "marker.gltf", "2", "4", "80", "12", "300", "400",
                                                   "50", "napalm", "5", "0.1", "3"});
    const AirStrikeRadioLines read = ReadAirStrikeRadioLines(plain, "radio.idf");
    EXPECT_EQ(read.explosionSounds, (std::vector<std::string>{"a.wav", "b.wav"}));
    EXPECT_EQ(read.explosionEffects, (std::vector<std::string>{"a.par", "b.par"}));
    EXPECT_EQ(read.bomberModel, "plane.gltf");
    EXPECT_EQ(read.modelScale, 1.5f);
    EXPECT_EQ(read.flightHeight, 80.0f);
    EXPECT_EQ(read.duration, 12.0f);
    EXPECT_EQ(read.damage, 300);
    // The pattern text "napalm" reads as 0, and the "carpet" line in the second case reads as 1.
    EXPECT_EQ(read.pattern, 0);
    EXPECT_EQ(read.bombCount, 5);
    EXPECT_EQ(read.campaignAllowance, 3);
    // 6 counts the five fixed lines plus the count line, and 4 counts two sounds and two effects.
    EXPECT_EQ(AirStrikeRadioLineCount("2"), 6 + 4 + 15);

    // A count of 9 is held to 3, so six names are read, "a" to "z". A scale of nan or inf becomes
    // 0. The other numbers are clamped to the minimums listed in the clamp test above, and 12
    // bombs become 5.
    const std::vector<std::string> hostile = lines({"9", "a", "b", "c", "x", "y", "z", "plane", "nan", "fly",
                                                     "marker", "inf", "-4", "0", "-2", "-300", "-400", "-50",
                                                     "carpet", "12", "0", "1"});
    const AirStrikeRadioLines clamped = ReadAirStrikeRadioLines(hostile, "radio.idf");
    EXPECT_EQ(clamped.explosionSounds.size(), 3u);
    EXPECT_EQ(clamped.modelScale, 0.0f);
    EXPECT_EQ(clamped.markerScale, 0.0f);
    EXPECT_EQ(clamped.delay, 0.0f);
    EXPECT_EQ(clamped.flightHeight, 0.001f);
    EXPECT_EQ(clamped.duration, 0.001f);
    EXPECT_EQ(clamped.damage, 0);
    EXPECT_EQ(clamped.radius, 0);
    EXPECT_EQ(clamped.aimDistance, 0);
    EXPECT_EQ(clamped.pattern, 1);
    EXPECT_EQ(clamped.bombCount, 5);
    EXPECT_EQ(clamped.interval, 0.001f);
    // A negative count reads as one variant: 6 + 1 + 1 + 15.
    EXPECT_EQ(AirStrikeRadioLineCount("-1"), 6 + 2 + 15);
    // With no lines at all, one explosion sound is still there.
    EXPECT_EQ(ReadAirStrikeRadioLines({}, "empty.idf").explosionSounds.size(), 1u);
}

} // namespace

// The tagged strike mid-flight: it reads back byte for byte, every cut is refused, and a changed
// byte is refused (an unknown tag makes nothing) or read into a strike whose own block reads back;
// a refused strike leaves no event behind.
TEST(AirStrikeBlock, EveryCutAndEveryChangedByteIsRefusedOrReadsBackStably)
{
    // This is the same mid-flight strike as in the round-trip test: 7.5 s in, with four bombs.
    std::unique_ptr<AirStrike> strike(AirStrike::Create(SilentOrder(4, 0.1f)));
    for (int frame = 0; frame < 150; ++frame)
        strike->Advance(0.05f);
    const std::vector<std::uint8_t> block = Saved(*strike);
    strike.reset();
    // Reload turns a null result (an unknown tag) into an error, so the sweep sees it as refused.
    // Otherwise it saves the loaded event again to compare it.
    const blocksweep::Reload reload = [](const blocksweep::ByteBlock& bytes) {
        const std::unique_ptr<ScheduledEvent> loaded = Loaded(bytes);
        if (!loaded)
            throw q3DError("no event made");
        return Saved(*loaded);
    };
    // Gives the event count as the length of a block. A sweep state taken this way changes
    // whenever a refused load leaves an event behind.
    const blocksweep::State noEvents = [] {
        return blocksweep::ByteBlock(std::size_t(ScheduledEventList::Count()));
    };
    blocksweep::ExpectRoundTrip("air strike", reload, block);
    blocksweep::ExpectEveryCutRefused("air strike", reload, block, noEvents);
    blocksweep::ExpectMutationsHandled("air strike", reload, block, {0xFF, 0x01}, noEvents);
    EXPECT_EQ(ScheduledEventList::Count(), 0);
}
