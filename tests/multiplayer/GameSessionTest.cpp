// The running level's network session over a recording transport: the synchronised generator
// and what it reads of the host's settings.
#include "multiplayer/senders/GameSession.h"

#include "engine/core/LocalRandom.h"
#include "engine/core/RandomMT.h"
#include "items/events/AirStrikeOrder.h"
#include "mission/props/SoundProps.h"
#include "multiplayer/ServerSettings.h"
#include "protocol/Angles.h"
#include "protocol/SessionRecords.h"
#include "protocol/SquadRecords.h"
#include "platform/net/BitStream.h"
#include "platform/net/StringCompressor.h"
#include "tests/multiplayer/FixedRole.h"
#include "tests/multiplayer/RecordingTransport.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

using multiplayertest::FixedRole;

// Draws `count` values from the shared `randomMT` generator and returns them in order. When
// `between` is set, it is called before every draw, so any draw it makes from that same generator
// shifts every later value in the returned list. With the default empty function, nothing is
// interleaved and the list is just the next `count` values after the current seed.
std::vector<std::uint32_t> WeaponRolls(int count, const std::function<void()>& between = {})
{
    std::vector<std::uint32_t> rolls;
    for (int i = 0; i < count; ++i) {
        if (between)
            between();
        // The value is taken after `between` has run, so a single stray draw by `between` changes
        // this and every following entry.
        rolls.push_back(randomMT());
    }
    return rolls;
}

// Six draws straight from seed 77 are the reference. Each local draw kind is then interleaved
// before every weapon roll from the same seed, and the sequence is expected to come out identical.
// That holds only if `RandomInRange`, `LocalRandom` and `LocalRandomFloat` leave `randomMT`'s
// state untouched.
TEST(RandomGenerators, AnExtraSoundDrawDoesNotShiftTheWeaponRolls)
{
    seedMT(77);
    const std::vector<std::uint32_t> quiet = WeaponRolls(6);
    // Every draw one machine makes alone: a sound prop's delay, a voice or a bounce sound.
    const std::function<void()> sounds[] = {
        [] { (void)RandomInRange(2, 40); },
        [] { (void)LocalRandom(); },
        [] { (void)LocalRandomFloat(); },
    };
    for (const auto& sound : sounds) {
        // Reseeding for each kind is required. The reference run and each previous loop pass have
        // already advanced the generator by six draws, so without it the comparison would start
        // from a different state and fail even for a draw that is truly separate.
        seedMT(77);
        EXPECT_EQ(WeaponRolls(6, sound), quiet);
    }
}

// Each test gets a fresh transport, role and session. `session` is declared last because it is
// built from references to the other two members. Members are initialised in declaration order, so
// moving it above them would bind it to objects not yet constructed.
class GameSessionTest : public ::testing::Test {
protected:
    RecordingTransport transport;
    // Tests that never assign `role.role` run with its default value.
    // `SyncRandomSeedReseedsOnlyInANetworkGame` expects that default to leave the generator alone,
    // as a single-player game does.
    FixedRole role;
    GameSession session{transport, role};
};

TEST_F(GameSessionTest, SyncRandomSeedReseedsOnlyInANetworkGame)
{
    // `syncInteger` is what the transport hands back as the received seed. Setting it before
    // either call gives the client branch a known value to reseed with.
    transport.syncInteger = 1234;
    seedMT(5);
    // The comma expression reseeds and then draws, so `alone` is the first value after seed 5. It
    // is the reference for "nothing happened to the generator".
    const std::uint32_t alone = (seedMT(5), randomMT());
    seedMT(5);
    // In the default role the call must neither reseed nor consume a draw. Otherwise the next draw
    // would differ from `alone`.
    session.SyncRandomSeed();
    EXPECT_EQ(randomMT(), alone) << "playing alone leaves the generator as it is";
    // `syncIntegersSet` records every integer the session published through the transport. Empty
    // means this machine published no seed.
    EXPECT_TRUE(transport.syncIntegersSet.empty());

    role.role = NetworkRole::Client;
    // Reseeding to 5 first makes the comparison meaningful. If the client call left the generator
    // alone, `client` would equal `alone` rather than the first draw after seed 1234.
    seedMT(5);
    session.SyncRandomSeed();
    const std::uint32_t client = randomMT();
    // Seeding 1234 by hand recreates the state a correct client reseed produces, so the next draw
    // must match `client`.
    seedMT(1234);
    EXPECT_EQ(client, randomMT()) << "a client reseeds with the integer it received";
    EXPECT_TRUE(transport.syncIntegersSet.empty()) << "only the host draws the integer";
}

TEST_F(GameSessionTest, TheHostDrawsAFreshIntegerEachPeriod)
{
    // Only the host publishes. This test counts how often it does so as the transport clock
    // advances.
    role.role = NetworkRole::Host;
    session.SyncRandomSeed();
    ASSERT_EQ(transport.syncIntegersSet.size(), 1u) << "the first synchronised draw starts it";
    // Advancing to one millisecond short of the period must not publish again. This shows the host
    // remembers when it last published rather than publishing on every call.
    transport.now += GameSession::SyncRandomPeriodMs - 1;
    session.SyncRandomSeed();
    EXPECT_EQ(transport.syncIntegersSet.size(), 1u);
    // At exactly `SyncRandomPeriodMs` after the first publish, a second integer goes out. The
    // boundary is inclusive: elapsed equal to the period is enough.
    transport.now += 1;
    session.SyncRandomSeed();
    ASSERT_EQ(transport.syncIntegersSet.size(), 2u);
    // Consecutive integers are expected to differ, so each period starts the shared sequence
    // afresh rather than repeating the last seed.
    EXPECT_NE(transport.syncIntegersSet[0], transport.syncIntegersSet[1]);
}

TEST_F(GameSessionTest, HostAndClientDrawAlikeAfterAnExtraSoundOnOne)
{
    // Both transports return 99 as the received integer. The host and the client session therefore
    // read the same seed, whatever the host publishes.
    transport.syncInteger = 99;
    RecordingTransport clientTransport;
    clientTransport.syncInteger = 99;
    FixedRole clientRole;
    clientRole.role = NetworkRole::Client;
    // The client session is a second `GameSession` in the same process. It draws from the same
    // global generator as the fixture's host session, which is what lets the extra draws below
    // disturb it.
    GameSession client{clientTransport, clientRole};
    role.role = NetworkRole::Host;
    transport.reflectSet = false; // the host's own client has not received a new one yet

    // The host reseeds from the 99 its transport returns. Its next draw is then the first value
    // after seed 99.
    session.SyncRandomSeed();
    const std::uint32_t hostRoll = randomMT();
    (void)RandomInRange(1, 9); // a sound only the client plays
    (void)randomMT();          // and a draw of its own that shifted the shared generator
    // The client's reseed with 99 must undo the two extra draws. Its next draw should then equal
    // the host's first one, so a machine-local draw between reseeds cannot leave the machines
    // apart.
    client.SyncRandomSeed();
    EXPECT_EQ(randomMT(), hostRoll);
}

TEST_F(GameSessionTest, ReadsTheHostsSettings)
{
    // The transport's settings use the host's field names. `ServerSettings()` is expected to copy
    // each one into a `CharacterServerSettings`, where the two times become the unsigned
    // `respawnDelay` and `looseItemDelay`.
    transport.settings.lives = 3;
    transport.settings.enemyLives = 7;
    transport.settings.respawnTime = 4500;
    // A zero loose-item time is included and is expected to come through as 0.
    transport.settings.looseItemTime = 0;
    transport.settings.indiscriminateMines = 1;
    transport.settings.mineSpawnRadius = 40;
    // The settings are read through the session at the moment of the call. Values set on the
    // transport afterwards are not part of `read`.
    const CharacterServerSettings read = session.ServerSettings();
    EXPECT_EQ(read.lives, 3);
    EXPECT_EQ(read.enemyLives, 7);
    EXPECT_EQ(read.respawnDelay, 4500u);
    EXPECT_EQ(read.looseItemDelay, 0u);
    EXPECT_EQ(read.indiscriminateMines, 1);
    EXPECT_EQ(read.mineSpawnRadius, 40);
}

} // namespace

namespace {

using platform::net::PacketPriority;
using platform::net::PacketReliability;
using Bytes = std::vector<std::uint8_t>;

// The records the game objects send, each built by the table's layout and sent with its
// parameters: the host identifier of a pair while hosting, the remote one otherwise; the host's
// own records to every client under the identifier clients handle. The session's clock reads 5000
// (88 13 00 00), which time-stamped records carry behind the byte 23.
struct SenderCase {
    // A label printed with every failed expectation, so a failing row can be found in the table.
    const char* what;
    // The role is assigned to the fixture's role object just before `send` runs. The same record
    // can thus be checked as a client, as the host and alone.
    NetworkRole role;
    // Receives the session and makes exactly one send call on it. It is built with `Sends` or
    // written by hand.
    std::function<void(GameSession&)> send;
    // Whether the recorded send must be addressed to the server (true) or to the clients (false).
    bool toServer;
    Bytes bytes; // empty: nothing may go out
};

// A sender that sends one record the way it goes.
template <class R>
std::function<void(GameSession&)> Sends(R record, protocol::Direction direction)
{
    // The lambda copies the record and direction. The case keeps its own record after the
    // temporary passed in is gone, and the loop can run it against the fixture's session later.
    return [record, direction](GameSession& s) { s.Send(record, direction); };
}

// Plain directions shared by every table below: to this machine's server, or to every client.
const protocol::Direction ToServer = protocol::Direction::Server(), ToClients = protocol::Direction::Clients();

// Appends a name, encoded as the string compressor writes it with `limit` as its maximum, to a
// copy of `head`. The name's bytes then sit exactly where the record writes them. `head` is taken
// by value, so a caller's literal byte list is not changed.
Bytes WithName(Bytes head, const char* name, std::uint8_t limit)
{
    // Names go through the string compressor as the protocol writes them.
    platform::net::BitStream text;
    platform::net::StringCompressor::EncodeString(name, limit, text);
    head.insert(head.end(), text.GetData(), text.GetData() + text.GetNumberOfBytesUsed());
    return head;
}

TEST_F(GameSessionTest, EverySenderBuildsItsRecordAndSendsItWithItsParameters)
{
    const NetworkRole alone = NetworkRole::SinglePlayer, host = NetworkRole::Host, client = NetworkRole::Client;
    // One damage record sent three ways: from a client, from the host's client and by the host to
    // the clients. The field values are chosen so that every field's bytes differ.
    protocol::DamageReportRecord hit;
    hit.amount = 40;
    hit.hitPosition = Vector3(1.0f, 2.0f, 3.0f);
    hit.hitDirection = Vector3(0.0f, 0.0f, -1.0f);
    hit.victim = 0x0105;
    hit.weapon = 0x0203;
    hit.attacker = 0x0304;
    hit.weaponName = hit.weaponName.Of("AK");
    // `flags` is the last byte of `hitFields`, after attacker and weapon.
    hit.flags = 1; // a vehicle's
    const protocol::HealthRecord health{.object = 0x0102, .health = 75};
    protocol::DeathRecord death{.victim = 7, .killer = 8, .weaponKind = 2};
    death.weaponName = death.weaponName.Of("M16");
    const protocol::AlarmRecord alarm{.alarm = 0x0A0B, .value = 1, .time = 5000};
    // Multi-byte fields go low byte first. Victim 0x0105 is written 05 01, attacker 0x0304 is 04
    // 03 and weapon 0x0203 is 03 02. The byte order puts attacker before weapon, not the order the
    // fields are assigned above.
    const Bytes hitFields = {0x05, 0x01,                                                 // victim
                             0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x40, 0x40, // point
                             0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0xBF, // direction
                             0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,                         // hit record
                             40, 0, 0x04, 0x03, 0x03, 0x02, 1};                          // amount, attacker, weapon, flags
    // Builds a time-stamped hit record for a given identifier: byte 23, the clock 5000 as 88 13 00
    // 00, the identifier, the fields and then the compressed weapon name. Only the identifier
    // differs between the client form (79) and the hosting form (80).
    auto hitBytes = [&](std::uint8_t id) {
        Bytes head{23, 0x88, 0x13, 0, 0, id};
        head.insert(head.end(), hitFields.begin(), hitFields.end());
        return WithName(head, "AK", 40);
    };
    // Most senders come in pairs. A record to the server from a client uses one identifier and
    // from the host's client another: posture next 92 against 93, damage 134 against 135. The
    // host's own record to the clients reuses the client identifier (damage 134, death 178, alarm
    // 188). Health goes out as 71 either way. Rows sent alone, or sent to the clients while not
    // hosting, expect nothing. The ammunition rows show each count squeezed into one byte: 300
    // becomes 255 and -1 becomes 0. The target rows give `RatingOf(20000.7f)` as 0x4E20 (20000), a
    // hugely negative rating as 0 and 1e9 as 0xFFFF.
    const SenderCase cases[] = {
        {"health", client, Sends(health, ToServer), true, {71, 0x02, 0x01, 75, 0, 0, 0}},
        {"health from the host's client", host, Sends(health, ToServer), true,
         {71, 0x02, 0x01, 75, 0, 0, 0}},
        {"health alone", alone, Sends(health, ToServer), true, {}},
        {"posture next", client, Sends(protocol::PostureNextRecord{.character = 0x0203, .value = 2}, ToServer), true, {23, 0x88, 0x13, 0, 0, 92, 0x03, 0x02, 2}},
        {"posture next, hosting", host, Sends(protocol::PostureNextRecord{.character = 0x0203, .value = 2}, ToServer), true,
         {23, 0x88, 0x13, 0, 0, 93, 0x03, 0x02, 2}},
        {"posture previous", client, Sends(protocol::PosturePreviousRecord{.character = 0x0203, .value = 1}, ToServer), true,
         {23, 0x88, 0x13, 0, 0, 90, 0x03, 0x02, 1}},
        {"posture previous, hosting", host, Sends(protocol::PosturePreviousRecord{.character = 0x0203, .value = 1}, ToServer), true,
         {23, 0x88, 0x13, 0, 0, 91, 0x03, 0x02, 1}},
        {"the host's posture", host, Sends(protocol::SetPostureRecord{.character = 0x0405, .posture = 3}, ToClients), false, {189, 0x05, 0x04, 3}},
        {"the host's posture, not hosting", client, Sends(protocol::SetPostureRecord{.character = 0x0405, .posture = 3}, ToClients), false, {}},
        {"damage", client, Sends(protocol::DamageRecord{.amount = 30, .victim = 5, .attacker = 6}, ToServer), true, {134, 30, 0, 5, 0, 6, 0}},
        {"damage, hosting", host, Sends(protocol::DamageRecord{.amount = 30, .victim = 5, .attacker = 6}, ToServer), true, {135, 30, 0, 5, 0, 6, 0}},
        {"the host's damage", host, Sends(protocol::DamageRecord{.amount = 30, .victim = 5, .attacker = 6}, ToClients), false, {134, 30, 0, 5, 0, 6, 0}},
        {"hit damage", client, Sends(hit, ToServer), true, hitBytes(79)},
        {"hit damage, hosting", host, Sends(hit, ToServer), true, hitBytes(80)},
        {"the host's hit damage", host, Sends(hit, ToClients), false, hitBytes(79)},
        {"death", client, Sends(death, ToServer), true,
         WithName({178, 7, 0, 8, 0, 2}, "M16", 40)},
        {"death, hosting", host, Sends(death, ToServer), true,
         WithName({177, 7, 0, 8, 0, 2}, "M16", 40)},
        {"the host's death", host, Sends(death, ToClients), false,
         WithName({178, 7, 0, 8, 0, 2}, "M16", 40)},
        {"alarm", client, Sends(alarm, ToServer), true,
         {188, 0x0B, 0x0A, 1, 0x88, 0x13, 0, 0}},
        {"alarm, hosting", host, Sends(alarm, ToServer), true,
         {187, 0x0B, 0x0A, 1, 0x88, 0x13, 0, 0}},
        {"the host's alarm", host, Sends(alarm, ToClients), false,
         {188, 0x0B, 0x0A, 1, 0x88, 0x13, 0, 0}},
        {"trigger state", client, Sends(protocol::TriggerStateRecord{.state = 1, .trigger = 0x01020304}, ToServer), true,
         {153, 1, 0x04, 0x03, 0x02, 0x01}},
        {"trigger state, hosting", host, Sends(protocol::TriggerStateRecord{.state = 0, .trigger = 9}, ToServer), true,
         {152, 0, 9, 0, 0, 0}},
        {"select item", client, Sends(protocol::SelectItemRecord{.character = 0x0102, .item = 0x0304}, ToServer), true,
         {23, 0x88, 0x13, 0, 0, 72, 0x02, 0x01, 0x04, 0x03}},
        {"select item, hosting", host, Sends(protocol::SelectItemRecord{.character = 0x0102, .item = 0x0304}, ToServer), true,
         {23, 0x88, 0x13, 0, 0, 73, 0x02, 0x01, 0x04, 0x03}},
        {"ammunition", client, Sends(protocol::WeaponModeRecord{.character = 3, .item = 4, .mode = {protocol::WeaponModeRecord::CountOf(30), protocol::WeaponModeRecord::CountOf(2)}},
               ToServer), true,
         {23, 0x88, 0x13, 0, 0, 96, 3, 0, 4, 0, 30, 2}},
        {"ammunition, unlimited magazines", host, Sends(protocol::WeaponModeRecord{.character = 3, .item = 4, .mode = {protocol::WeaponModeRecord::CountOf(300), protocol::WeaponModeRecord::CountOf(-1)}},
               ToServer), true,
         {23, 0x88, 0x13, 0, 0, 97, 3, 0, 4, 0, 255, 0}},
        {"vehicle destroyed", host, Sends(protocol::DropItemRecord{.object = 0x0C0D}, ToClients), false,
         {185, 0x0D, 0x0C}},
        {"vehicle destroyed, not hosting", client, Sends(protocol::DropItemRecord{.object = 0x0C0D}, ToClients), false,
         {}},
        {"explosive set off", client, Sends(protocol::ExplosiveRemovedRecord{.object = 0x0E0F}, ToServer), true,
         {100, 0x0F, 0x0E}},
        {"the host's explosive", host, Sends(protocol::ExplosiveRemovedRecord{.object = 0x0E0F}, ToClients), false,
         {100, 0x0F, 0x0E}},
        {"timed charge", client, Sends(protocol::PlaceTimedExplosiveRecord{.placer = 1, .value = 2, .explosive = 3, .timer = 10.0f}, ToServer), true,
         {23, 0x88, 0x13, 0, 0, 145, 1, 0, 2, 0, 3, 0, 0x00, 0x00, 0x20, 0x41}},
        {"hold position", client, Sends(protocol::HoldPositionRecord{.soldier = 0x0102}, ToServer), true, {105, 0x02, 0x01}},
        {"hold position, hosting", host, Sends(protocol::HoldPositionRecord{.soldier = 0x0102}, ToServer), true,
         {104, 0x02, 0x01}},
        {"follow", client, Sends(protocol::FollowRecord{.soldier = 0x0102, .leader = 0x0304, .value = 1}, ToServer), true,
         {111, 0x02, 0x01, 0x04, 0x03, 1}},
        {"follow, hosting", host, Sends(protocol::FollowRecord{.soldier = 0x0102, .leader = 0x0304, .value = 0}, ToServer), true,
         {110, 0x02, 0x01, 0x04, 0x03, 0}},
        {"hold fire", client, Sends(protocol::HoldFireRecord{.soldier = 7}, ToServer), true, {107, 7, 0}},
        {"hold fire, hosting", host, Sends(protocol::HoldFireRecord{.soldier = 7}, ToServer), true, {106, 7, 0}},
        {"fire at will", client, Sends(protocol::FireAtWillRecord{.soldier = 7}, ToServer), true, {109, 7, 0}},
        {"fire at will, hosting", host, Sends(protocol::FireAtWillRecord{.soldier = 7}, ToServer), true, {108, 7, 0}},
        {"attack", client, Sends(protocol::SquadTargetRecord{.soldier = 7, .target = 9}, ToServer), true, {48, 7, 0, 9, 0}},
        {"attack, hosting", host, Sends(protocol::SquadTargetRecord{.soldier = 7, .target = 9}, ToServer), true, {128, 7, 0, 9, 0}},
        {"attack alone", alone, Sends(protocol::SquadTargetRecord{.soldier = 7, .target = 9}, ToServer), true, {}},
        // The host's word on its squad soldiers: a join, a target (the rating whole, no rating as
        // 0, six zero bytes after the hostile flag) and a soldier's place to every client.
        {"the host's join", host, Sends(protocol::PlayerCommandRecord{.character = 0x0102, .object = 0x0304}, ToClients), false,
         {47, 0x02, 0x01, 0x04, 0x03}},
        {"the host's join, not hosting", client, Sends(protocol::PlayerCommandRecord{.character = 0x0102, .object = 0x0304}, ToClients), false, {}},
        {"the host's target", host,
         Sends(protocol::AITargetRecord{.soldier = 0x0102, .target = 0x0304, .position = Vector3(1.0f, 2.0f, 3.0f),
                                       .value = protocol::AITargetRecord::RatingOf(20000.7f), .mode = 1},
               ToClients), false,
         {23, 0x88, 0x13, 0, 0, 103, 0x02, 0x01, 0x04, 0x03, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00,
          0x40, 0x40, 0x20, 0x4E, 1, 0, 0, 0, 0, 0, 0}},
        {"the host's dropped target", host,
         Sends(protocol::AITargetRecord{.soldier = 0x0102, .target = 0xFFFF, .position = Vector3(1.0f, 2.0f, 3.0f),
                                       .value = protocol::AITargetRecord::RatingOf(-3.4e38f), .mode = 0},
               ToClients), false,
         {23, 0x88, 0x13, 0, 0, 103, 0x02, 0x01, 0xFF, 0xFF, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00,
          0x40, 0x40, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"the host's target beyond the record", host,
         Sends(protocol::AITargetRecord{.soldier = 0x0102, .target = 0x0304, .position = Vector3(1.0f, 2.0f, 3.0f),
                                       .value = protocol::AITargetRecord::RatingOf(1.0e9f), .mode = 0},
               ToClients), false,
         {23, 0x88, 0x13, 0, 0, 103, 0x02, 0x01, 0x04, 0x03, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00,
          0x40, 0x40, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0}},
        {"the host's target, not hosting", client,
         Sends(protocol::AITargetRecord{.soldier = 0x0102, .target = 0x0304, .value = 5, .mode = 1}, ToClients), false, {}},
        {"a soldier's place to everybody", host,
         Sends(protocol::AIPositionRecord{.soldier = 0x0102, .pitch = 40, .yaw = 50, .position = Vector3(1.0f, 2.0f, 3.0f),
                                         .wait = 2.5f},
               ToClients), false,
         {23, 0x88, 0x13, 0, 0, 140, 0x02, 0x01, 40, 50, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x40,
          0x40, 0x00, 0x00, 0x20, 0x40, 0, 0, 0, 0}},
        {"a soldier's place, not hosting", client,
         Sends(protocol::AIPositionRecord{.soldier = 0x0102, .pitch = 40, .yaw = 50}, ToClients), false, {}},
        {"a position question alone", alone, Sends(protocol::PositionRequestRecord{.object = 0x0102}, ToServer), true, {}},
    };
    // Each case starts from an empty record of sends, so a stray send from an earlier row cannot
    // be counted against this one.
    for (const SenderCase& c : cases) {
        transport.sent.clear();
        role.role = c.role;
        c.send(session);
        // An empty byte list marks a row where the session must send nothing at all. The row is
        // then done.
        if (c.bytes.empty()) {
            EXPECT_TRUE(transport.sent.empty()) << c.what;
            continue;
        }
        // Exactly one send is required: a sender that also sent a second record, or sent the same
        // one twice, fails here.
        ASSERT_EQ(transport.sent.size(), 1u) << c.what;
        const RecordingTransport::Sent& sent = transport.sent[0];
        EXPECT_EQ(sent.toServer, c.toServer) << c.what;
        EXPECT_EQ(sent.bytes, c.bytes) << c.what;
        // Every record in this table goes at high priority and reliable-ordered. The rows differ
        // only in bytes and direction.
        EXPECT_EQ(sent.priority, PacketPriority::High) << c.what;
        EXPECT_EQ(sent.reliability, PacketReliability::ReliableOrdered) << c.what;
        // Every client-bound row expects `except` to be 0xFFFF. None of them leaves a player out.
        if (!c.toServer)
            EXPECT_EQ(sent.except, 0xFFFF) << c.what;
    }
}

} // namespace

namespace {

using platform::net::PacketPriority;
using platform::net::PacketReliability;
using Bytes = std::vector<std::uint8_t>;

// Little-endian bytes of the values, in order.
struct Builder {
    // Collects a record's expected bytes. Every method returns the builder, so a layout reads as
    // one chain in field order.
    Bytes bytes;
    // Keeps only the low eight bits, so `U8(0x1FF)` writes 0xFF.
    Builder& U8(unsigned v)
    {
        bytes.push_back(std::uint8_t(v));
        return *this;
    }
    // Low byte first: `U16(0x0304)` writes 04 03.
    Builder& U16(unsigned v) { return U8(v & 0xFF).U8((v >> 8) & 0xFF); }
    // Two 16-bit halves, low half first: `U32(5000)` writes 88 13 00 00.
    Builder& U32(std::uint32_t v) { return U16(v & 0xFFFF).U16(v >> 16); }
    // Writes the float's IEEE bits as a 32-bit little-endian value. The expected bytes are thus
    // exact, not rounded through any text form.
    Builder& F32(float v) { return U32(std::bit_cast<std::uint32_t>(v)); }
    Builder& F64(double v)
    {
        const auto bits = std::bit_cast<std::uint64_t>(v);
        // Low 32 bits first, then high, so a double occupies eight little-endian bytes.
        return U32(std::uint32_t(bits)).U32(std::uint32_t(bits >> 32));
    }
    // The time-stamped header: byte 23, the clock and the record identifier. The clock is fixed at
    // 5000, so `Stamp` matches only while the session's clock still reads 5000. The periodic-state
    // test builds its own header from `transport.now` for that reason.
    Builder& Stamp(unsigned id) { return U8(23).U32(5000).U8(id); }
};

// A driven vehicle as its driver's machine sends it when the controls change.
protocol::DrivenVehicleRecord SampleVehicle()
{
    protocol::DrivenVehicleRecord driven;
    driven.driver = 0x0102;
    driven.vehicle = 0x0304;
    driven.bodyPosition = Vector3(1.0f, 2.0f, 3.0f);
    // Orientation entries are 0.5, 1.5 … 8.5. They differ from each other and from the other
    // fields, so a misplaced float shows in the bytes.
    for (int i = 0; i < 9; ++i)
        driven.orientation[i] = float(i) + 0.5f;
    driven.steerAngle = -0.25f;
    // Position is 10, 11, 12, velocity 20, 21, 22 and angular velocity 30, 31, 32, all as doubles.
    for (int i = 0; i < 3; ++i) {
        driven.position[i] = 10.0 + i;
        driven.velocity[i] = 20.0 + i;
        driven.angularVelocity[i] = 30.0 + i;
    }
    // 0x01 | 0x14 is 0x15, the value the driven record's last four bytes carry.
    driven.controls = 0x01 | 0x14;
    return driven;
}

// Its periodic state, with the same values in single floats.
protocol::PassengerVehicleRecord StateOf(const protocol::DrivenVehicleRecord& driven)
{
    // The driven record holds doubles. The periodic state carries floats, so each triple is
    // narrowed here.
    const auto single = [](const std::array<double, 3>& v) { return Vector3(float(v[0]), float(v[1]), float(v[2])); };
    return {.vehicle = driven.vehicle,
            .keys = std::uint8_t(driven.controls),
            .position = single(driven.position),
            .velocity = single(driven.velocity),
            .angularVelocity = single(driven.angularVelocity),
            .orientation = driven.orientation,
            .steerAngle = driven.steerAngle,
            .driver = driven.driver,
            .bodyPosition = driven.bodyPosition};
}

// A server direction that holds a periodic record until `SendPendingRecords` finds `PacedEveryMs`
// has passed. A newer record of the same kind replaces the held values, as the periodic-state test
// checks.
const protocol::Direction Paced = protocol::Direction::ServerPaced(protocol::PassengerVehicleRecord::PacedEveryMs);

AirStrikeOrder SampleStrike()
{
    AirStrikeOrder order;
    order.callerID = 0x0102;
    order.radioID = 0x0304;
    order.damage = 400;
    order.radius = 60;
    order.target = Vector3(10.0f, 2.0f, -30.0f);
    order.bombCount = 5;
    // `snprintf` stops at the buffer's size and always writes a terminator, so the model path
    // cannot overrun `bomberModel`.
    std::snprintf(order.bomberModel, sizeof order.bomberModel, "GameData/Items/Radio/bomber.q3d");
    return order;
}

// Every row in this table is expected to go to the server. There is no direction flag, only the
// send parameters that vary between rows.
struct ParameterCase {
    const char* what;
    NetworkRole role;
    std::function<void(GameSession&)> send;
    Bytes bytes;
    PacketPriority priority;
    PacketReliability reliability;
    // The ordering channel the transport records for the send. The rows use 0, 2 (squad members)
    // and 4 (launcher aim).
    int channel;
    // Empty for a plain record. A name here means the payload goes to that named procedure without
    // an identifier byte, and its length in bits is checked as well.
    const char* procedure = ""; // a named remote procedure
};

// Squad members and their orders, item uses, vehicles (driven, entered and left), doors, flags,
// the launcher and destroyed objects: each record from this machine's client, as its row lays it out and sends it.
TEST_F(GameSessionTest, SquadItemVehicleLauncherAndObjectSendersFollowTheirRows)
{
    const NetworkRole host = NetworkRole::Host, client = NetworkRole::Client;
    const Vector3 at(1.0f, 2.0f, 3.0f), second(4.0f, 5.0f, 6.0f);
    // A standing member's update: the stamp, the record's own time 5000 again, position, pitch and
    // yaw bytes, the soldier as 16 bits and then the second position. The moving form below is the
    // same without the second position.
    auto memberUpdate = [&](unsigned id) {
        return Builder().Stamp(id).U32(5000).F32(1).F32(2).F32(3).U8(40).U8(50).U16(9).F32(4).F32(5).F32(6).bytes;
    };
    auto memberMove = [&](unsigned id) { return Builder().Stamp(id).U32(5000).F32(1).F32(2).F32(3).U8(40).U8(50).U16(9).bytes; };
    const protocol::DrivenVehicleRecord vehicle = SampleVehicle();
    const std::array<float, 6> shot{4.0f, 5.0f, 6.0f, 0.0f, 0.0f, 1.0f};
    // Level pitch and straight-ahead yaw both come out as 128 in the use records' expected bytes.
    const std::uint8_t level = protocol::PitchToByte(0.0f), ahead = protocol::YawToByte(0.0f);
    const protocol::UseItemRecord use{.time = 5000, .character = 0x0102, .item = 0x0304, .pitch = level, .yaw = ahead,
                                      .pitchRate = 0.5f, .yawRate = -1.0f, .position = at, .settings = {30, 2},
                                      .shot = shot};
    const protocol::SecondaryUseRecord secondaryUse{.time = 5000, .character = 0x0102, .item = 0x0304, .pitch = level,
                                                    .yaw = ahead, .pitchRate = 0.5f, .yawRate = -1.0f,
                                                    .position = at, .shot = shot};
    const protocol::SquadMemberUpdateRecord memberStanding{
        .time = 5000, .position = at, .pitch = 40, .yaw = 50, .soldier = 9, .second = second};
    const protocol::SquadMemberMoveRecord memberMoving{.time = 5000, .position = at, .pitch = 40, .yaw = 50, .soldier = 9};
    Builder driven;
    // The driven record writes the vehicle before the driver, then the body position, nine
    // orientation floats, the steer angle, the three double triples and finally the controls as a
    // 32-bit value.
    driven.Stamp(122).U16(0x0304).U16(0x0102).F32(1).F32(2).F32(3);
    for (int i = 0; i < 9; ++i)
        driven.F32(float(i) + 0.5f);
    driven.F32(-0.25f);
    for (double base : {10.0, 20.0, 30.0})
        driven.F64(base).F64(base + 1).F64(base + 2);
    driven.U32(0x15);
    // Entering a vehicle carries a stamped header, vehicle and character, 72 blank seat bytes and
    // one more zero byte.
    const auto enter = [](unsigned id) {
        Builder record;
        record.Stamp(id).U16(0x0304).U16(0x0102);
        for (int i = 0; i < 72; ++i)
            record.U8(0); // the seat state, left blank
        return record.U8(0).bytes;
    };
    Builder tank;
    // The tank turret record has no time stamp: identifier 124, the tank, direction (0, 0, 1),
    // point (7, 8, 9) and a one-byte tracking flag.
    tank.U8(124).U16(0x0506).F32(0).F32(0).F32(1).F32(7).F32(8).F32(9).U8(1);
    // Besides the layouts, the rows pin the parameters that stand out. Squad members go on channel
    // 2, and the standing member sent with `Server(true)` goes reliable-sequenced instead of
    // unreliable-sequenced. The position question goes at medium priority and unreliable. Launcher
    // aim uses reliable-sequenced on channel 4. Everything else is high priority,
    // reliable-ordered, on channel 0.
    const ParameterCase cases[] = {
        {"standing squad member", client,
         Sends(memberStanding, ToServer), memberUpdate(190),
         PacketPriority::High, PacketReliability::UnreliableSequenced, 2},
        {"standing squad member, every fourth", client,
         Sends(memberStanding, protocol::Direction::Server(true)), memberUpdate(190),
         PacketPriority::High, PacketReliability::ReliableSequenced, 2},
        {"standing squad member, hosting", host,
         Sends(memberStanding, ToServer), memberUpdate(139),
         PacketPriority::High, PacketReliability::UnreliableSequenced, 2},
        {"moving squad member", client, Sends(memberMoving, ToServer),
         memberMove(192), PacketPriority::High, PacketReliability::UnreliableSequenced, 2},
        {"moving squad member, hosting", host, Sends(memberMoving, ToServer),
         memberMove(191), PacketPriority::High, PacketReliability::UnreliableSequenced, 2},
        {"driven vehicle", client, Sends(vehicle, ToServer), driven.bytes,
         PacketPriority::High, PacketReliability::ReliableOrdered, 0},
        {"tank turret", client,
         Sends(protocol::TankTurretRecord{.tank = 0x0506, .targetDirection = Vector3(0, 0, 1), .targetPoint = Vector3(7, 8, 9),
                                         .tracking = 1},
               ToServer), tank.bytes,
         PacketPriority::High, PacketReliability::ReliableOrdered, 0},
        {"object destroyed", client,
         Sends(protocol::ObjectDestroyedRecord{.object = 12, .position = Vector3(1, 2, 3), .value = 1, .other = 0x0708}, ToServer),
         Builder().U8(117).U16(12).F32(1).F32(2).F32(3).U8(1).U16(0x0708).bytes, PacketPriority::High,
         PacketReliability::ReliableOrdered, 0},
        {"object destroyed, hosting", host,
         Sends(protocol::ObjectDestroyedRecord{.object = 12, .position = Vector3(1, 2, 3), .value = 1, .other = 0xFFFF}, ToServer),
         Builder().U8(116).U16(12).F32(1).F32(2).F32(3).U8(1).U16(0xFFFF).bytes, PacketPriority::High,
         PacketReliability::ReliableOrdered, 0},
        // Doors, vehicles entered and left, flags taken and captured.
        {"door opens", client, Sends(protocol::DoorStateRecord::Of(0x0506, true, true, false, 0.25f), ToServer),
         Builder().Stamp(82).U16(0x0506).U8(1).U8(1).U8(0).F32(0.25f).bytes, PacketPriority::High,
         PacketReliability::ReliableOrdered, 0},
        {"door closes, hosting", host, Sends(protocol::DoorStateRecord::Of(0x0506, false, true, true, -1.5f), ToServer),
         Builder().Stamp(83).U16(0x0506).U8(0).U8(1).U8(1).F32(-1.5f).bytes, PacketPriority::High,
         PacketReliability::ReliableOrdered, 0},
        {"enters a vehicle", client, Sends(protocol::EnterVehicleRecord{.vehicle = 0x0304, .character = 0x0102}, ToServer), enter(84),
         PacketPriority::High, PacketReliability::ReliableOrdered, 0},
        {"enters a vehicle, hosting", host, Sends(protocol::EnterVehicleRecord{.vehicle = 0x0304, .character = 0x0102}, ToServer), enter(85),
         PacketPriority::High, PacketReliability::ReliableOrdered, 0},
        {"the driver leaves", client, Sends(protocol::ExitVehicleRecord{.character = 0x0102, .vehicle = 0x0304, .seat = 1}, ToServer),
         Builder().Stamp(88).U16(0x0102).U16(0x0304).U8(1).bytes, PacketPriority::High,
         PacketReliability::ReliableOrdered, 0},
        {"the driver leaves, hosting", host, Sends(protocol::ExitVehicleRecord{.character = 0x0102, .vehicle = 0x0304, .seat = 1}, ToServer),
         Builder().Stamp(89).U16(0x0102).U16(0x0304).U8(1).bytes, PacketPriority::High,
         PacketReliability::ReliableOrdered, 0},
        {"a rider leaves", client, Sends(protocol::PassengerLeavesRecord{.character = 0x0102, .vehicleItem = 0x0304}, ToServer),
         Builder().U8(142).U16(0x0102).U16(0x0304).bytes, PacketPriority::High, PacketReliability::ReliableOrdered, 0},
        {"a rider leaves, hosting", host, Sends(protocol::PassengerLeavesRecord{.character = 0x0102, .vehicleItem = 0x0304}, ToServer),
         Builder().U8(143).U16(0x0102).U16(0x0304).bytes, PacketPriority::High, PacketReliability::ReliableOrdered, 0},
        {"flag taken", client, Sends(protocol::PickUpFlagRecord{.character = 0x0102, .flag = 0x0708}, ToServer),
         Builder().Stamp(86).U16(0x0102).U16(0x0708).bytes, PacketPriority::High, PacketReliability::ReliableOrdered, 0},
        {"flag taken, hosting", host, Sends(protocol::PickUpFlagRecord{.character = 0x0102, .flag = 0x0708}, ToServer),
         Builder().Stamp(87).U16(0x0102).U16(0x0708).bytes, PacketPriority::High, PacketReliability::ReliableOrdered, 0},
        {"flag captured, hosting", host, Sends(protocol::FlagCapturedRecord{.character = 0x0102, .flag = 0x0708}, ToServer),
         Builder().U8(171).U16(0x0102).U16(0x0708).bytes, PacketPriority::High, PacketReliability::ReliableOrdered, 0},
        {"flag captured", client, Sends(protocol::FlagCapturedRecord{.character = 0x0102, .flag = 0x0708}, ToServer),
         Builder().U8(172).U16(0x0102).U16(0x0708).bytes, PacketPriority::High, PacketReliability::ReliableOrdered, 0},
        {"item used", client, Sends(use, ToServer),
         Builder().Stamp(74).U32(5000).U16(0x0102).U16(0x0304).U8(128).U8(128).F32(0.5f).F32(-1.0f).F32(1.0f)
             .F32(2.0f).F32(3.0f).U8(30).U8(2).F32(4.0f).F32(5.0f).F32(6.0f).F32(0.0f).F32(0.0f).F32(1.0f).bytes,
         PacketPriority::High, PacketReliability::ReliableOrdered, 0},
        {"secondary use, hosting", host, Sends(secondaryUse, ToServer),
         Builder().Stamp(193).U32(5000).U16(0x0102).U16(0x0304).U8(128).U8(128).F32(0.5f).F32(-1.0f).F32(1.0f)
             .F32(2.0f).F32(3.0f).F32(4.0f).F32(5.0f).F32(6.0f).F32(0.0f).F32(0.0f).F32(1.0f).bytes,
         PacketPriority::High, PacketReliability::ReliableOrdered, 0},
        {"use ended", client, Sends(protocol::EndUseItemRecord{.character = 0x0102, .item = 0x0304, .settings = {29, 2}}, ToServer),
         Builder().Stamp(76).U16(0x0102).U16(0x0304).U8(29).U8(2).bytes, PacketPriority::High,
         PacketReliability::ReliableOrdered, 0},
        {"grenade thrown, hosting", host, Sends(protocol::GrenadeThrownRecord{.thrower = 0x0102, .grenade = 0x0506, .value = std::bit_cast<std::uint32_t>(0.5f)},
               ToServer),
         Builder().Stamp(137).U16(0x0102).U16(0x0506).F32(0.5f).bytes, PacketPriority::High,
         PacketReliability::ReliableOrdered, 0},
        {"member switch", client, Sends(protocol::SwitchMemberRecord{.time = 5000, .character = 0x0102, .value = 0, .member = 0x0103}, ToServer),
         Builder().U8(113).U32(5000).U16(0x0102).U8(0).U16(0x0103).bytes, PacketPriority::High,
         PacketReliability::ReliableOrdered, 0},
        {"move order, hosting", host, Sends(protocol::SquadMoveOrderRecord{.soldier = 0x0103, .position = Vector3(1, 2, 3), .value = 1}, ToServer),
         Builder().U8(198).U16(0x0103).F32(1.0f).F32(2.0f).F32(3.0f).U8(1).bytes, PacketPriority::High,
         PacketReliability::ReliableOrdered, 0},
        {"stamina restored", client, Sends(protocol::PlayerViewRecord{.character = 0x0102, .flag = 0}, ToServer),
         Builder().U8(176).U16(0x0102).U8(0).bytes, PacketPriority::High, PacketReliability::ReliableOrdered, 0},
        {"position question", client, Sends(protocol::PositionRequestRecord{.object = 0x0102}, ToServer),
         Builder().U8(183).U16(0x0102).bytes, PacketPriority::Medium, PacketReliability::Unreliable, 0},
        {"move called off", client, Sends(protocol::CancelMoveCall{.member = 0x0103}, ToServer), Builder().U16(0x0103).bytes,
         PacketPriority::High, PacketReliability::ReliableOrdered, 0, "CMTP"},
        {"launcher aim", client, Sends(protocol::LauncherAimCall{.launcher = 0x0A0B, .pitch = 0.5f, .yaw = -1.0f}, ToServer),
         Builder().U16(0x0A0B).F32(0.5f).F32(-1.0f).bytes, PacketPriority::High, PacketReliability::ReliableSequenced, 4,
         "TI"},
        {"leaving the launcher", host, Sends(protocol::LeaveLauncherCall{.launcher = 0x0A0B, .gunner = 0x0C0D}, ToServer),
         Builder().U16(0x0A0B).U16(0x0C0D).bytes, PacketPriority::High, PacketReliability::ReliableOrdered, 0, "GOT"},
        {"charge direction", client, Sends(protocol::ChargeDirectionCall{.charge = 0x0A0B, .direction = Vector3(0.5f, -1.0f, 2.0f)}, ToServer),
         Builder().U16(0x0A0B).F32(0.5f).F32(-1.0f).F32(2.0f).bytes, PacketPriority::High,
         PacketReliability::ReliableOrdered, 0, "SCMD"},
        {"charge direction, hosting", host,
         Sends(protocol::ChargeDirectionCall{.charge = 0x0A0B, .direction = Vector3(0.5f, -1.0f, 2.0f)}, ToServer),
         Builder().U16(0x0A0B).F32(0.5f).F32(-1.0f).F32(2.0f).bytes, PacketPriority::High,
         PacketReliability::ReliableOrdered, 0, "SCMD"},
    };
    // Only the first recorded send is compared, so a row that also triggers further sends still
    // passes if its first send matches.
    for (const ParameterCase& c : cases) {
        transport.sent.clear();
        role.role = c.role;
        c.send(session);
        ASSERT_GE(transport.sent.size(), 1u) << c.what;
        const RecordingTransport::Sent& sent = transport.sent[0];
        EXPECT_TRUE(sent.toServer) << c.what;
        EXPECT_EQ(sent.bytes, c.bytes) << c.what;
        EXPECT_EQ(sent.priority, c.priority) << c.what;
        EXPECT_EQ(sent.reliability, c.reliability) << c.what;
        EXPECT_EQ(sent.channel, c.channel) << c.what;
        EXPECT_EQ(sent.procedure, c.procedure) << c.what;
        // For a named procedure the recorded bit count must be the whole payload. Every payload in
        // this table is a whole number of bytes, so that is its size times 8.
        if (!sent.procedure.empty())
            EXPECT_EQ(sent.bits, c.bytes.size() * 8) << c.what;
    }

    // Playing alone nothing goes out.
    role.role = NetworkRole::SinglePlayer;
    // The last case's sends are still recorded, so clearing is needed before checking that nothing
    // follows.
    transport.sent.clear();
    for (const ParameterCase& c : cases)
        c.send(session);
    // Flushing as well shows that no record was queued for later. That covers paced records too,
    // which would otherwise slip past an immediate check.
    session.SendPendingRecords();
    EXPECT_TRUE(transport.sent.empty());
}

// The host flies its own airstrike at once: the order goes from its server straight to the
// clients, never through its own client, whose server would fly it a second time.
TEST_F(GameSessionTest, AHostsAirstrikeGoesToTheClientsOnlyAndAClientsToTheServer)
{
    const AirStrikeOrder strike = SampleStrike();
    // The role under test and whether its airstrike must be addressed to the server.
    struct Case {
        NetworkRole role;
        bool toServer;
    };
    for (const Case c : {Case{NetworkRole::Host, false}, Case{NetworkRole::Client, true}}) {
        // Labels failures with the role's numeric value, because the loop body is the same for
        // both roles.
        SCOPED_TRACE(int(c.role));
        transport.sent.clear();
        role.role = c.role;
        // The radio sends it to the clients while hosting, to the server otherwise.
        session.Send(AirStrikeCall{strike}, c.toServer ? ToServer : ToClients);
        ASSERT_EQ(transport.sent.size(), 1u);
        const RecordingTransport::Sent& sent = transport.sent[0];
        EXPECT_EQ(sent.toServer, c.toServer);
        EXPECT_EQ(sent.procedure, "AS");
        EXPECT_EQ(sent.priority, PacketPriority::High);
        EXPECT_EQ(sent.reliability, PacketReliability::ReliableOrdered);
        EXPECT_EQ(sent.channel, 0);
        platform::net::BitStream written;
        // The expected bit count comes from writing the same order into a fresh stream. The test
        // does not depend on knowing the order's encoded size.
        ASSERT_TRUE(strike.Write(written));
        EXPECT_EQ(sent.bits, written.GetNumberOfBitsUsed()) << "the payload's last byte is sent short";
        // What arrives reads back as the order sent.
        platform::net::BitStream in = platform::net::BitStream::FromBits(sent.bytes.data(), sent.bits);
        AirStrikeOrder read;
        ASSERT_TRUE(read.Read(in));
        EXPECT_EQ(read.callerID, strike.callerID);
        EXPECT_EQ(read.radioID, strike.radioID);
        // Damage is compared with 400 directly, the value `SampleStrike` sets.
        EXPECT_EQ(read.damage, 400);
        EXPECT_EQ(read.target, strike.target);
        EXPECT_STREQ(read.bomberModel, strike.bomberModel);
    }
    // Alone, neither direction may produce a send, even though the host and client cases above
    // both sent.
    role.role = NetworkRole::SinglePlayer;
    transport.sent.clear();
    session.Send(AirStrikeCall{strike}, ToServer);
    session.Send(AirStrikeCall{strike}, ToClients);
    EXPECT_TRUE(transport.sent.empty());
    // A client never calls the procedure on the other clients.
    role.role = NetworkRole::Client;
    session.Send(AirStrikeCall{strike}, ToClients);
    EXPECT_TRUE(transport.sent.empty());
}

// 140: the host's AI soldier, its identifier, view, place and wait behind the stamp and then four
// zero bytes, to the players near it only, as the relay of a moving character goes.
TEST_F(GameSessionTest, TheHostsAIPositionGoesToThePlayersNearItInItsLayout)
{
    // Non-round coordinates make each float's bytes distinct in the expected layout.
    const Vector3 at(-12.5f, 3.0f, 400.25f);
    // 6 stamp bytes, 2 for the soldier, pitch and yaw bytes, 12 for the place, 4 for the wait and
    // 4 zero bytes: 30 in all.
    const Bytes expected =
        Builder().Stamp(140).U16(0x0A0B).U8(64).U8(200).F32(-12.5f).F32(3.0f).F32(400.25f).F32(2.5f).U32(0).bytes;
    ASSERT_EQ(expected.size(), 30u);
    struct Case {
        NetworkRole role;
        bool sent;
    };
    // Only the host sends. A client or a lone player must send nothing for the same call.
    for (const Case c : {Case{NetworkRole::Host, true}, Case{NetworkRole::Client, false}, Case{NetworkRole::SinglePlayer, false}}) {
        SCOPED_TRACE(int(c.role));
        transport.sent.clear();
        role.role = c.role;
        session.Send(protocol::AIPositionRecord{.soldier = 0x0A0B, .pitch = 64, .yaw = 200, .position = at, .wait = 2.5f},
                     protocol::Direction::ClientsNear(at));
        if (!c.sent) {
            EXPECT_TRUE(transport.sent.empty()) << "only the host decides where its AI walks";
            continue;
        }
        ASSERT_EQ(transport.sent.size(), 1u);
        const RecordingTransport::Sent& sent = transport.sent[0];
        EXPECT_EQ(sent.bytes, expected);
        // A send to nearby players is recorded with `near` set and the position it was aimed at,
        // not as a plain client broadcast.
        EXPECT_TRUE(sent.near);
        EXPECT_FALSE(sent.toServer);
        EXPECT_EQ(sent.position, at);
        EXPECT_EQ(sent.priority, PacketPriority::High);
        // Unlike the client-bound records of the first table, this one is expected as plain
        // reliable, not reliable-ordered.
        EXPECT_EQ(sent.reliability, PacketReliability::Reliable);
    }
}

TEST_F(GameSessionTest, ThePeriodicVehicleStateGoesOncePerPeriodWithTheLastValues)
{
    // All four sends below happen as a client: two driven records that go at once and two periodic
    // states that are held.
    role.role = NetworkRole::Client;
    protocol::DrivenVehicleRecord update = SampleVehicle();
    session.Send(update, ToServer);
    // The periodic state is held, not sent. The second one 10 ms later replaces its values but not
    // the time it started waiting.
    session.Send(StateOf(update), Paced);
    transport.now += 10;
    update.controls = 0x40;
    update.steerAngle = 0.75f;
    session.Send(update, ToServer);
    session.Send(StateOf(update), Paced);
    ASSERT_EQ(transport.sent.size(), 2u) << "each change of the controls goes at once";
    transport.sent.clear();
    // The clock is set to one millisecond before `PacedEveryMs` has passed since 5000, the time of
    // the first held state. The second state, sent 10 ms later, does not restart that wait.
    transport.now = 5000 + protocol::PassengerVehicleRecord::PacedEveryMs - 1;
    session.SendPendingRecords();
    EXPECT_TRUE(transport.sent.empty()) << "not before its period";
    transport.now += 1;
    // The second flush at the same time must send nothing more. One period yields one state, not
    // one per call.
    session.SendPendingRecords();
    session.SendPendingRecords();
    ASSERT_EQ(transport.sent.size(), 1u) << "one periodic state";
    Builder state;
    // The stamp is built from `transport.now` because the state goes when it is flushed, not at
    // 5000 when it was handed over. The keys byte is 0x40, the newer controls.
    state.U8(23).U32(transport.now).U8(120).U16(0x0304).U8(0x40);
    for (double base : {10.0, 20.0, 30.0})
        state.F32(float(base)).F32(float(base + 1)).F32(float(base + 2));
    for (int i = 0; i < 9; ++i)
        state.F32(float(i) + 0.5f);
    // The steer angle 0.75 and the keys above are the second update's values, proving the held
    // state took the latest record.
    state.F32(0.75f).U16(0x0102).F32(1).F32(2).F32(3);
    EXPECT_EQ(transport.sent[0].bytes, state.bytes);
    // 6 header bytes, 2 for the vehicle, 1 for the keys, 36 for the three triples, 36 for the
    // orientation, 4 for the steer angle, 2 for the driver and 12 for the body position: 99.
    EXPECT_EQ(transport.sent[0].bytes.size(), 99u);
    EXPECT_EQ(transport.sent[0].reliability, PacketReliability::ReliableOrdered);
}

} // namespace

#include "multiplayer/senders/SquadMemberSends.h"
#include "characters/ai/Soldier.h"

namespace {

TEST_F(GameSessionTest, SquadMembersGoWhenTheyMovedFarOrWaitedLongEveryFourthStandingOneReliably)
{
    role.role = NetworkRole::Client;
    // `sends` remembers, per member, when and where it last went and how many times. The calls
    // below depend on that state across steps.
    SquadMemberSends sends;
    SquadMemberSends::Member standing{.id = 7, .position = Vector3(0, 0, 0), .speed = 0.0f, .pitch = 1, .yaw = 2,
                                      .second = Vector3(5, 0, 5)};
    SquadMemberSends::Member walking{.id = 8, .position = Vector3(100, 0, 0), .speed = 1.5f, .pitch = 3, .yaw = 4};
    // Byte 5 of a time-stamped record is its identifier, after byte 23 and the four clock bytes.
    // The helper also clears the record of sends so each step counts only its own.
    auto ids = [&] {
        std::vector<int> sent;
        for (const auto& s : transport.sent)
            sent.push_back(s.bytes[5]);
        transport.sent.clear();
        return sent;
    };
    std::uint32_t now = 5000;
    // On first sight each member goes at once: the standing one as 190 (update with second
    // position) and the walking one as 192 (move).
    sends.Send(session, {standing, walking}, now);
    EXPECT_EQ(ids(), (std::vector<int>{190, 192})) << "each member goes at once";

    now += 100;
    sends.Send(session, {standing, walking}, now);
    EXPECT_TRUE(ids().empty()) << "neither moved 50 units nor waited 3000 ms";

    // The clock does not advance here, so only distance can trigger a send. Exactly 50 units is
    // expected to be too little.
    walking.position.x += 50.0f;
    sends.Send(session, {standing, walking}, now);
    EXPECT_TRUE(ids().empty()) << "50 units are not more than 50";
    // Now 50.5 units from where it last went, so the walking member goes. The standing member,
    // unmoved and within its wait, stays silent.
    walking.position.x += 0.5f;
    sends.Send(session, {standing, walking}, now);
    EXPECT_EQ(ids(), (std::vector<int>{192}));

    // The standing member's updates: reliability 1 three times, then 4, then 1 again.
    std::vector<PacketReliability> reliabilities;
    // Each pass advances by exactly `ResendAfterMs`, so the standing member is resent every pass
    // purely for waiting.
    for (int i = 0; i < 5; ++i) {
        now += SquadMemberSends::ResendAfterMs;
        sends.Send(session, {standing}, now);
        for (const auto& s : transport.sent) {
            EXPECT_EQ(s.channel, 2);
            reliabilities.push_back(s.reliability);
        }
        transport.sent.clear();
    }
    using R = PacketReliability;
    // Counting the first send at 5000, these are sends two to six. The fourth send overall (the
    // third here) goes reliable-sequenced and the rest unreliable-sequenced.
    EXPECT_EQ(reliabilities, (std::vector<R>{R::UnreliableSequenced, R::UnreliableSequenced, R::ReliableSequenced,
                                             R::UnreliableSequenced, R::UnreliableSequenced}));
}

// A member that follows its leader and has walked its segment to its end stands in its place: the
// receivers' formation places it, and it is not sent. Any other state, or a segment not yet walked,
// is considered.
TEST_F(GameSessionTest, AFollowingMemberStandingInItsPlaceIsNotConsidered)
{
    struct Case {
        int state;
        float progress, length;
        bool considered;
    };
    // Following with progress equal to length, whether both are 0 or both 12.5, means the segment
    // is finished and the member is left out. Following at 3 of 12.5 is still considered. The
    // other states are considered even with progress equal to length.
    const Case cases[] = {
        {StateFollow, 0.0f, 0.0f, false},   {StateFollow, 12.5f, 12.5f, false}, {StateFollow, 3.0f, 12.5f, true},
        {StateIdle, 0.0f, 0.0f, true},      {StateAttack, 4.0f, 4.0f, true},    {StateMoveToDestination, 2.0f, 2.0f, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SquadMemberSends::Considered(c.state, c.progress, c.length), c.considered)
            << c.state << " " << c.progress << " " << c.length;
}

} // namespace

// The mission's own records: a join's and a client's requests to the host, the chat and typing
// lines, the host's word to every player and its word to one player. Each as its row lays it out
// (the host identifier of a pair from the host's own client, the host's time stamp), on its
// row's channel, and a record to one player only from the host.
TEST_F(GameSessionTest, TheMissionsRecordsGoAsTheirRowsSayAndToOnePlayerOnlyFromTheHost)
{
    const NetworkRole host = NetworkRole::Host, client = NetworkRole::Client;
    // The map name is written into a fixed buffer, and the expected record copies every byte of
    // that buffer, past the terminator too. The map change is therefore expected to carry the
    // buffer whole.
    protocol::ChangeMapRecord order;
    std::snprintf(order.map.value, sizeof order.map.value, "Maps/Dam.mis");
    Builder changeMap;
    changeMap.Stamp(protocol::ChangeMap);
    for (std::size_t i = 0; i < sizeof order.map.value; ++i)
        changeMap.U8(std::uint8_t(order.map.value[i]));
    // The vote's bytes are type and duration as 32-bit values, target as 16 bits and team 255 as
    // 32 bits.
    const protocol::VoteRequestRecord vote{.type = 2, .duration = 60000, .target = 0, .team = 255};
    const struct Case {
        const char* what;
        NetworkRole role;
        std::function<void(GameSession&)> send;
        bool toServer;
        Bytes bytes; // empty: nothing goes
        int channel;
        // `NoPlayer` marks a row sent to the server or to all clients. Any other number is the
        // single player the host's record must go to.
        std::uint16_t onePlayer = protocol::NoPlayer;
    } cases[] = {
        {"hello", client, Sends(protocol::IdOnlyRecord<protocol::Hello>{}, ToServer), true, {170}, 0},
        {"ready", client, Sends(protocol::ReadyToggleRequestRecord{}, ToServer), true, {146}, 0},
        {"running game", client, Sends(protocol::IdOnlyRecord<protocol::GameStateRequest>{}, ToServer), true, {94}, 0},
        {"autosave", client, Sends(protocol::AutoSaveRequestRecord{}, ToServer), true, {179}, 0},
        {"autosave loaded", client, Sends(protocol::IdOnlyRecord<protocol::AutoSaveLoaded>{}, ToServer), true, {174}, 0},
        {"typing", client, Sends(protocol::TypingRecord{.character = 0x0102, .flag = 1}, ToServer), true,
         {118, 0x02, 0x01, 1}, 3},
        {"typing, hosting", host, Sends(protocol::TypingRecord{.character = 0x0102, .flag = 0}, ToServer), true,
         {67, 0x02, 0x01, 0}, 3},
        {"squads removed", client, Sends(protocol::RemoveSquadsRecord{.character = 0x0304}, ToServer), true,
         {127, 0x04, 0x03}, 0},
        {"squads removed, hosting", host, Sends(protocol::RemoveSquadsRecord{.character = 0x0304}, ToServer), true,
         {126, 0x04, 0x03}, 0},
        {"loaded", client, Sends(protocol::FinishedLoadingRecord{.flag = 255, .previousSlot = -1, .slot = 3}, ToServer),
         true, {164, 255, 0xFF, 0xFF, 3, 0}, 0},
        {"loaded, hosting", host, Sends(protocol::FinishedLoadingRecord{.flag = 1, .previousSlot = 4, .slot = 0}, ToServer),
         true, {163, 1, 4, 0, 0, 0}, 0},
        {"team", client, Sends(protocol::TeamChangeRecord{.team = 2, .character = 0xFFFF}, ToServer), true,
         {141, 2, 0xFF, 0xFF, 0, 0xFF, 0xFF}, 0},
        {"vote", client, Sends(vote, ToServer), true,
         Builder().Stamp(155).U32(2).U32(60000).U16(0).U32(255).bytes, 0},
        {"map change", host, Sends(order, ToClients), false, changeMap.bytes, 0},
        {"map change, not hosting", client, Sends(order, ToClients), false, {}, 0},
        {"map cycle", host, Sends(protocol::IdOnlyRecord<protocol::MapCycle>{}, ToClients), false, {150}, 0},
        {"one player's quick save", host,
         Sends(protocol::QuickSaveInfoRecord{.saveId = 0x0102030405060708, .value = 7, .second = 0, .slot = 5},
               protocol::Direction::Player(5)),
         false, Builder().U8(160).U32(0x05060708).U32(0x01020304).U32(7).U32(0).U16(5).bytes, 0, 5},
        {"one player's quick save, not hosting", client,
         Sends(protocol::QuickSaveInfoRecord{.slot = 5}, protocol::Direction::Player(5)), false, {}, 0},
    };
    // `SCOPED_TRACE` attaches the row's label to every failure inside the loop body, replacing the
    // per-line labels of the earlier tables.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        transport.sent.clear();
        role.role = c.role;
        c.send(session);
        if (c.bytes.empty()) {
            EXPECT_TRUE(transport.sent.empty());
            continue;
        }
        ASSERT_EQ(transport.sent.size(), 1u);
        const RecordingTransport::Sent& sent = transport.sent[0];
        EXPECT_EQ(sent.bytes, c.bytes);
        EXPECT_EQ(sent.toServer, c.toServer);
        EXPECT_EQ(sent.channel, c.channel);
        // A send to one player is flagged as such only when the row names a player. In that case
        // `except` carries that player's number rather than a player to leave out.
        EXPECT_EQ(sent.onePlayer, c.onePlayer != protocol::NoPlayer);
        if (sent.onePlayer)
            EXPECT_EQ(sent.except, c.onePlayer);
    }

    // A chat line to the host and the host's own line to one player: the same record, the text
    // cut to what it carries.
    role.role = client;
    transport.sent.clear();
    // The 600-character string lives only until the end of this statement, so `Line` must take the
    // text it carries here. Line's other arguments are 2 and `false`; the 2 is read back below as
    // the target.
    const protocol::ChatRecord line = protocol::ChatRecord::Line(std::string(600, 'a').c_str(), 2, false);
    session.Send(line, ToServer);
    role.role = host;
    // The host sends the identical record to player 4. That the two sends' bytes are equal shows
    // the direction changes only how a record is addressed, not its content.
    session.Send(line, protocol::Direction::Player(4));
    ASSERT_EQ(transport.sent.size(), 2u);
    EXPECT_EQ(transport.sent[0].bytes, transport.sent[1].bytes);
    EXPECT_EQ(transport.sent[0].channel, 3);
    EXPECT_EQ(transport.sent[1].except, 4);
    protocol::ChatRecord read;
    std::string reason;
    // `Decode` reports failure by returning false and filling `reason`, which is printed if the
    // assertion fails.
    ASSERT_TRUE(protocol::Decode(transport.sent[1].bytes.data(), transport.sent[1].bytes.size(), read, reason)) << reason;
    // 600 characters in, 499 out: the text is cut to what the record carries.
    EXPECT_EQ(read.text.value, std::string(499, 'a'));
    EXPECT_EQ(read.target, 2);
    // The sender reads back as `NoPlayer`, although the copy that was decoded was the host's send
    // to player 4.
    EXPECT_EQ(read.sender, protocol::NoPlayer);
}
