// The map cycle's records on both receive loops, on the demo mission of the real program started
// in this process: the host's end of map (150) and the players' ready toggles (146), what the host
// passes on, what each side refuses, and the host's order to change map (129) as a client holds it.
#include "tests/multiplayer/handlers/DemoMissionProgram.h"
#include "tests/app/ProgramRun.h"
#include "tests/mission/InjectedFrameClock.h"

#include "app/framework/Application.h"
#include "app/program/Program.h"
#include "mission/MissionState.h"
#include "mission/session/MapCycle.h"
#include "multiplayer/handlers/ConnectionHandlers.h"
#include "multiplayer/handlers/HandlerSupport.h"
#include "mission/rules/Squad.h"
#include "multiplayer/GameNetwork.h"
#include "multiplayer/handlers/MapHandlers.h"
#include "multiplayer/handlers/PlayerSquads.h"
#include "multiplayer/handlers/SessionHandlers.h"
#include "multiplayer/protocol/SessionRecords.h"
#include "multiplayer/protocol/SquadRecords.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using protocol::Outcome;

constexpr std::uint32_t kNow = 70000;

struct Sent {
    std::vector<std::uint8_t> bytes;
    std::uint16_t except;
};

class SessionHandlersTest : public DemoMissionProgram {
protected:
    void SetUp() override
    {
        DemoMissionProgram::SetUp();
        if (HasFatalFailure())
            return;
        mission->session.clock = [this] { return now; };
        links.toClients = [this](const std::uint8_t* data, std::size_t length, std::uint16_t except,
                                 const protocol::SendParameters&) { sent.push_back({{data, data + length}, except}); };
        links.ownSlot = [] { return std::uint16_t(0); };
        links.now = [this] { return now; };
        const auto keep = [this](const std::string& line) { lines.push_back(line); };
        client = protocol::Dispatcher(protocol::Side::Client, keep);
        host = protocol::Dispatcher(protocol::Side::Host, keep);
        handlers::RegisterClientSession(client, MissionState::Instance()->SessionParts());
        handlers::RegisterHostSession(host, links, [this](const std::uint8_t* data, std::size_t length,
                                                          std::uint16_t slot) {
            answered.push_back({{data, data + length}, slot});
        }, MissionState::Instance()->SessionParts());
        handlers::RegisterClientMaps(client, changes);
    }

    void TearDown() override
    {
        if (mission) {
            mission->session.clock = nullptr;
            mission->saveFields.mapChangeTime = 0;
        }
        DemoMissionProgram::TearDown();
    }

    Outcome ToClient(std::vector<std::uint8_t> record, bool hosting = false)
    {
        mission->session.SetRole(hosting ? NetworkRole::Host : NetworkRole::Client);
        return client.Dispatch(record.data(), record.size()).outcome;
    }
    Outcome ToHost(std::vector<std::uint8_t> record, std::uint16_t sender)
    {
        mission->session.SetRole(NetworkRole::Host);
        return host.Dispatch(record.data(), record.size(), sender).outcome;
    }

    static std::vector<std::uint8_t> ReadyRequest() { return {protocol::ReadyToggle}; }
    static std::vector<std::uint8_t> ReadyToggled(std::uint16_t slot)
    {
        return {protocol::ReadyToggle, std::uint8_t(slot & 0xFF), std::uint8_t(slot >> 8)};
    }
    static std::vector<std::uint8_t> MapCycle() { return {protocol::MapCycle}; }
    std::vector<std::uint8_t> ChangeMap(const char* map)
    {
        protocol::ChangeMapRecord record;
        std::snprintf(record.map.value, sizeof record.map.value, "%s", map);
        return protocol::Encode(record, protocol::ChangeMap, now);
    }

    std::uint32_t now = kNow;
    std::vector<std::string> lines;
    std::vector<Sent> sent;
    std::vector<Sent> answered; // to one player: `except` holds the slot
    handlers::HandlerLinks links;
    handlers::MapChanges changes;
    protocol::Dispatcher client{protocol::Side::Client};
    protocol::Dispatcher host{protocol::Side::Host};
};

} // namespace

// The intermission's rules: when the next map is due, when the players' vote ends it early, and
// which playlist entry follows.
TEST(MapCycleRulesTest, IntermissionVoteAndPlaylist)
{
    EXPECT_EQ(mapcycle::ScheduleChange(0, 1000), 31000u);
    EXPECT_EQ(mapcycle::ScheduleChange(31000, 5000), 4999u); // a second end of map: due at once
    EXPECT_NE(mapcycle::ScheduleChange(0, 0u - 30000u), 0u);  // never "none" by wrapping
    EXPECT_FALSE(mapcycle::IsDue(0, 5000));
    EXPECT_FALSE(mapcycle::IsDue(31000, 31000));
    EXPECT_TRUE(mapcycle::IsDue(31000, 31001));
    EXPECT_TRUE(mapcycle::IsDue(0xFFFFFFF0u, 5)); // across the clock's wrap

    const struct {
        int used, ready;
        bool majority;
    } votes[] = {{4, 2, false}, {4, 3, true}, {0, 0, true}, {1, 0, false}, {1, 1, true}, {3, 2, true}, {2, 1, false}};
    for (const auto& v : votes)
        EXPECT_EQ(mapcycle::HasMajority(v.used, v.ready), v.majority) << v.used << " used, " << v.ready << " ready";

    const struct {
        int index, count, next;
    } entries[] = {{0, 2, 1}, {1, 2, 0}, {0, 1, 0}, {0, 0, 0}, {5, 3, 0}, {-1, 3, 0}};
    for (const auto& e : entries)
        EXPECT_EQ(mapcycle::NextIndex(e.index, e.count), e.next) << e.index << " of " << e.count;
}

// A squad's record names the host's identifiers of the squad and of every member's items, so that
// a client (which takes no identifiers of its own) can name them alike; a record without the items
// still reads, and one whose items do not fill it is refused.
TEST(SquadDataTest, TheItemsIdentifiersTravelWithTheSquadAndBadCountsAreRefused)
{
    handlers::SquadData data;
    data.slot = 3;
    data.setup.members[0] = 0;
    data.setup.members[1] = 1;
    data.ids = {0x0102, 0x0103};
    data.squad = 0x0200;
    data.items = {{0x0301, 0x0302, 0x0303}, {}};
    const std::vector<std::uint8_t> bytes = handlers::EncodeSquadData(protocol::SquadAdded, data);

    handlers::SquadData read;
    std::string reason;
    ASSERT_TRUE(handlers::DecodeSquadData(bytes.data(), bytes.size(), read, reason)) << reason;
    EXPECT_EQ(read.slot, 3);
    EXPECT_EQ(read.ids, data.ids);
    EXPECT_EQ(read.squad, 0x0200);
    EXPECT_EQ(read.items, data.items);

    // Without the items: the member identifiers alone.
    const std::size_t membersOnly = 1 + 2 + sizeof(SquadSetup) + 1 + 2 * 2;
    ASSERT_TRUE(handlers::DecodeSquadData(bytes.data(), membersOnly, read, reason)) << reason;
    EXPECT_EQ(read.ids, data.ids);
    EXPECT_TRUE(read.items.empty());
    EXPECT_EQ(read.squad, 0xFFFF);

    std::vector<std::uint8_t> tooMany = bytes;
    tooMany[membersOnly + 2] = 33; // the first member's item count
    std::vector<std::uint8_t> trailing = bytes;
    trailing.push_back(0);
    const struct {
        const char* what;
        std::vector<std::uint8_t> bytes;
    } bad[] = {
        {"an item count above 32", tooMany},
        {"the second member's count missing", {bytes.begin(), bytes.end() - 1}},
        {"an item cut in half", {bytes.begin(), bytes.begin() + std::ptrdiff_t(membersOnly + 2 + 1 + 3)}},
        {"the squad's identifier cut short", {bytes.begin(), bytes.begin() + std::ptrdiff_t(membersOnly + 1)}},
        {"a byte past the items", trailing},
    };
    for (const auto& c : bad) {
        reason.clear();
        EXPECT_FALSE(handlers::DecodeSquadData(c.bytes.data(), c.bytes.size(), read, reason)) << c.what;
        EXPECT_FALSE(reason.empty()) << c.what;
    }
}

// The version check of a join: the host answers the sender alone with the version it plays; a
// client takes a version above 0 and refuses any other.
TEST_F(SessionHandlersTest, TheHostAnswersAJoinsVersionQuestionToThatJoinAlone)
{
    EXPECT_EQ(ToHost({protocol::Hello}, 3), Outcome::Handled);
    ASSERT_EQ(answered.size(), 1u);
    EXPECT_EQ(answered[0].except, 3);
    EXPECT_EQ(answered[0].bytes, protocol::Encode(protocol::HelloAnswerRecord{1.0f}, protocol::Hello));
    EXPECT_TRUE(sent.empty());

    EXPECT_EQ(ToClient(protocol::Encode(protocol::HelloAnswerRecord{1.05f}, protocol::Hello)), Outcome::Handled);
    EXPECT_FLOAT_EQ(mission->session.serverVersion, 1.05f);
    for (float bad : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        mission->session.serverVersion = 0.0f;
        EXPECT_EQ(ToClient(protocol::Encode(protocol::HelloAnswerRecord{bad}, protocol::Hello)), Outcome::Refused) << bad;
        EXPECT_EQ(mission->session.serverVersion, 0.0f);
    }
}

// The host's end of map reaches a client as 150: the intermission starts there, and a second one
// makes the next map due at once. Outside a level a client refuses it, and the host's own client
// leaves it to its server.
TEST_F(SessionHandlersTest, TheHostsEndOfMapStartsAClientsIntermission)
{
    EXPECT_EQ(ToClient(MapCycle(), true), Outcome::Handled);
    EXPECT_FALSE(mission->match.IsIntermission());

    const int counter = mission->saveFields.missionCounter;
    EXPECT_EQ(ToClient(MapCycle()), Outcome::Handled);
    EXPECT_EQ(mission->saveFields.mapChangeTime, kNow + mapcycle::IntermissionMs);
    EXPECT_EQ(mission->saveFields.missionCounter, counter + 1);
    now += 100;
    EXPECT_EQ(ToClient(MapCycle()), Outcome::Handled);
    EXPECT_EQ(mission->saveFields.mapChangeTime, now - 1);
}

// A player's ready toggle: the host flips the sender's flag and tells every player its slot; a
// client flips the slot the host names. Neither changes anything outside the intermission, and a
// slot outside the table is refused.
TEST_F(SessionHandlersTest, ReadyTogglesOnlyDuringTheIntermission)
{
    EXPECT_EQ(ToHost(ReadyRequest(), 1), Outcome::Refused);
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(ToClient(ReadyToggled(2)), Outcome::Refused);
    EXPECT_FALSE(mission->session.ready[1]);
    EXPECT_FALSE(mission->session.ready[2]);

    mission->saveFields.mapChangeTime = kNow + 1000;
    EXPECT_EQ(ToHost(ReadyRequest(), 1), Outcome::Handled);
    EXPECT_TRUE(mission->session.ready[1]);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].bytes, ReadyToggled(1));
    EXPECT_EQ(sent[0].except, protocol::NoPlayer);
    EXPECT_EQ(ToHost(ReadyRequest(), 1), Outcome::Handled);
    EXPECT_FALSE(mission->session.ready[1]);
    EXPECT_EQ(sent.size(), 2u);

    // The host's own client got the host's word already: it leaves the record alone.
    EXPECT_EQ(ToClient(ReadyToggled(2), true), Outcome::Handled);
    EXPECT_FALSE(mission->session.ready[2]);
    EXPECT_EQ(ToClient(ReadyToggled(2)), Outcome::Handled);
    EXPECT_TRUE(mission->session.ready[2]);
    EXPECT_EQ(ToClient(ReadyToggled(40)), Outcome::Refused);
    EXPECT_EQ(ToClient({protocol::ReadyToggle, 2}), Outcome::Refused); // cut short

    // A new intermission starts with nobody ready.
    mission->saveFields.mapChangeTime = 0;
    mission->match.OnMapCycle();
    EXPECT_FALSE(mission->session.ready[2]);
}

// The host's order to change map: a path that leaves the game's folder is refused; one that comes
// while a level loads is held, not run under the loader, and runs once no level is loading.
TEST_F(SessionHandlersTest, AMapChangeWaitsForTheLevelThatLoadsAndRefusesPathsOutside)
{
    for (const char* bad : {"../Maps/evil.mpb", "/etc/passwd", "Maps/../../evil.mpb", ""}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(ToClient(ChangeMap(bad)), Outcome::Refused);
        EXPECT_TRUE(changes.pending.empty());
    }

    const std::string demo = mission->session.missionFile;
    const auto* world = mission->level.world;
    // The level no longer runs but is still there, as while a new one loads.
    mission->EndSession();
    ASSERT_TRUE(mission->IsLevelPresent());
    ASSERT_FALSE(mission->IsLevelRunning());
    EXPECT_EQ(ToClient(ChangeMap("Maps/Multiplayer/arena.mpb")), Outcome::Handled);
    now += 10;
    EXPECT_EQ(ToClient(ChangeMap("Maps/Multiplayer/teams.mpb")), Outcome::Handled);
    handlers::ApplyPendingMapChange(changes, MissionState::Instance()->match);
    EXPECT_EQ(mission->level.world, world) << "the level was changed while it loaded";
    EXPECT_EQ(changes.pending, "Maps/Multiplayer/teams.mpb") << "the latest order is held";
    EXPECT_EQ(std::string(mission->session.missionFile), demo);

    mission->UnloadLevel();
    handlers::ApplyPendingMapChange(changes, MissionState::Instance()->match);
    EXPECT_TRUE(changes.pending.empty());
    EXPECT_EQ(std::string(mission->session.missionFile), "Maps/Multiplayer/teams.mpb");
}

// A player's squad request belongs to a running level: one that comes while the host's level is
// still loading (or none is there) is dropped with its reason, and no squad is made; once the
// level runs the same request makes the player's squad.
TEST_F(SessionHandlersTest, ASquadRequestBeforeTheLevelRunsIsDropped)
{
    handlers::RegisterHostSquads(host, Program().network->Server(), Program().network->Client(), MissionState::Instance()->SessionParts());
    ASSERT_NE(mission->roster.localSquad, nullptr);
    protocol::SquadRequestRecord request;
    static_assert(sizeof(SquadSetup) <= sizeof request.request);
    std::memcpy(request.request.data(), &mission->roster.localSquad->setup, sizeof(SquadSetup));
    const std::vector<std::uint8_t> bytes = protocol::Encode(request, protocol::SquadRequest);
    constexpr std::uint16_t kSender = 4;

    const std::size_t before = mission->roster.squads.size();
    EXPECT_EQ(ToHost(bytes, kSender), Outcome::Handled);
    EXPECT_EQ(mission->roster.squads.size(), before + 1);

    mission->UnloadLevel();
    ASSERT_FALSE(mission->IsLevelRunning());
    lines.clear();
    EXPECT_EQ(ToHost(bytes, kSender), Outcome::Refused);
    EXPECT_TRUE(mission->roster.squads.empty());
    bool said = false;
    for (const std::string& line : lines)
        said = said || line.find("no level runs") != std::string::npos;
    EXPECT_TRUE(said) << (lines.empty() ? "" : lines.back());
}

// Another player who leaves takes his squad with him on a client too, not only on the host: his
// soldiers stood on the other players' maps for the rest of the game.
TEST_F(SessionHandlersTest, AnotherPlayerWhoLeavesTakesHisSquadAwayOnAClient)
{
    handlers::RegisterHostSquads(host, Program().network->Server(), Program().network->Client(), MissionState::Instance()->SessionParts());
    ASSERT_NE(mission->roster.localSquad, nullptr);
    protocol::SquadRequestRecord request;
    std::memcpy(request.request.data(), &mission->roster.localSquad->setup, sizeof(SquadSetup));
    constexpr std::uint16_t kLeaver = 4;
    ASSERT_EQ(ToHost(protocol::Encode(request, protocol::SquadRequest), kLeaver), Outcome::Handled);
    const auto owned = [this](int slot) {
        int count = 0;
        for (const auto& squad : mission->roster.squads)
            count += squad->playerSlot == slot;
        return count;
    };
    ASSERT_EQ(owned(kLeaver), 1);
    const std::size_t before = mission->roster.squads.size();

    mission->session.SetRole(NetworkRole::Client);
    for (const int event : {platform::net::event::kRemoteDisconnection, platform::net::event::kRemoteConnectionLost}) {
        platform::net::Packet packet;
        packet.playerIndex = kLeaver;
        handlers::ClientSessionEnd end;
        EXPECT_TRUE(handlers::OnClientEvent(Program().network->Client(), Program().network->Slots(), packet, event, end,
                                            MissionState::Instance()->SessionParts()));
        EXPECT_FALSE(end.requested);
    }
    EXPECT_EQ(owned(kLeaver), 0);
    EXPECT_EQ(mission->roster.squads.size(), before - 1);
    EXPECT_NE(mission->roster.localSquad, nullptr) << "the leaver's squad goes, nobody else's";
}
