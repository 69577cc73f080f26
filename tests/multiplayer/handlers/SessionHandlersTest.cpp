// The map cycle's and the join's records on both receive loops: the host's answer to a join's
// version question, the host's end of map (150) and the players' ready toggles (146), what the
// host passes on and what each side refuses, on the small stand-ins of the mission. On the demo
// mission of the real program started in this process: the intermission the end of map starts,
// the host's order to change map (129) as a client holds it, and the squads of players who come
// and go.
#include "tests/multiplayer/handlers/DemoMissionProgram.h"
#include "tests/multiplayer/handlers/FakeSessionTest.h"
#include "tests/app/ProgramRun.h"
#include "tests/mission/InjectedFrameClock.h"

#include "app/framework/Application.h"
#include "app/program/Program.h"
#include "characters/player/Player.h"
#include "mission/MissionState.h"
#include "mission/save/NetworkSaves.h"
#include "mission/save/SaveGameLayout.h"
#include "mission/session/MapCycle.h"
#include "multiplayer/handlers/ConnectionHandlers.h"
#include "multiplayer/handlers/HandlerSupport.h"
#include "mission/rules/Squad.h"
#include "multiplayer/GameNetwork.h"
#include "multiplayer/handlers/MapHandlers.h"
#include "multiplayer/handlers/PlayerSquads.h"
#include "multiplayer/handlers/SessionHandlers.h"
#include "protocol/SessionRecords.h"
#include "protocol/SquadRecords.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using protocol::Outcome;

constexpr std::uint32_t kSessionNow = 70000;

std::vector<std::uint8_t> ReadyRequest() { return {protocol::ReadyToggle}; }
std::vector<std::uint8_t> ReadyToggled(std::uint16_t slot)
{
    return {protocol::ReadyToggle, std::uint8_t(slot & 0xFF), std::uint8_t(slot >> 8)};
}
std::vector<std::uint8_t> MapCycle() { return {protocol::MapCycle}; }

// The session handlers of both loops on the stand-ins of the mission.
class SessionHandlersTest : public FakeSessionTest {
protected:
    SessionHandlersTest()
    {
        fake.match.now = kSessionNow;
        handlers::RegisterClientSession(loops.client, mission);
        handlers::RegisterHostSession(loops.host, loops.links, loops.ToPlayer(), mission);
    }

    std::vector<handlertest::Sent>& sent = loops.sent;
};

// The same records and the map changes on the demo mission of the real program.
class SessionOnDemoMissionTest : public DemoMissionProgram {
protected:
    SessionOnDemoMissionTest() : DemoMissionProgram(kSessionNow) {}

    void SetUpOnMission() override
    {
        handlers::RegisterClientSession(loops.client, mission->SessionParts());
        handlers::RegisterHostSession(loops.host, loops.links, loops.ToPlayer(), mission->SessionParts());
        handlers::RegisterClientMaps(loops.client, changes);
    }

    void TearDown() override
    {
        if (mission)
            mission->match.SetMapChangeTime(0);
        DemoMissionProgram::TearDown();
    }

    std::vector<std::uint8_t> ChangeMap(const char* map)
    {
        protocol::ChangeMapRecord record;
        std::snprintf(record.map.value, sizeof record.map.value, "%s", map);
        return protocol::Encode(record, protocol::ChangeMap, now);
    }

    handlertest::RecordLoops loops{[this](NetworkRole role) { mission->session.SetRole(role); }, std::uint16_t(0),
                                   [this] { return now; }};
    handlers::MapChanges changes;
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
    EXPECT_EQ(loops.ToHost({protocol::Hello}, 3), Outcome::Handled);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_TRUE(sent[0].toOne);
    EXPECT_EQ(sent[0].slot, 3);
    EXPECT_EQ(sent[0].bytes, protocol::Encode(protocol::HelloAnswerRecord{1.0f}, protocol::Hello));
    EXPECT_EQ(loops.ToHost({protocol::Hello}, protocol::NoPlayer), Outcome::Refused);
    EXPECT_EQ(sent.size(), 1u);

    MissionSession& session = fake.match.session;
    EXPECT_EQ(loops.ToClient(protocol::Encode(protocol::HelloAnswerRecord{1.05f}, protocol::Hello)), Outcome::Handled);
    EXPECT_FLOAT_EQ(session.serverVersion, 1.05f);
    for (float bad : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        session.serverVersion = 0.0f;
        EXPECT_EQ(loops.ToClient(protocol::Encode(protocol::HelloAnswerRecord{bad}, protocol::Hello)), Outcome::Refused) << bad;
        EXPECT_EQ(session.serverVersion, 0.0f);
    }
}

// The host's end of map reaches a client as 150 and starts its intermission there, each time it
// comes. Outside a level a client refuses it, and the host's own client leaves it to its server.
TEST_F(SessionHandlersTest, TheHostsEndOfMapStartsAClientsIntermission)
{
    EXPECT_EQ(loops.ToClient(MapCycle(), true), Outcome::Handled);
    EXPECT_EQ(fake.match.mapCycles, 0);
    EXPECT_EQ(loops.ToClient(MapCycle()), Outcome::Handled);
    EXPECT_EQ(fake.match.mapCycles, 1);
    EXPECT_EQ(loops.ToClient(MapCycle()), Outcome::Handled);
    EXPECT_EQ(fake.match.mapCycles, 2);
    fake.match.levelPresent = false;
    EXPECT_EQ(loops.ToClient(MapCycle()), Outcome::Refused);
    EXPECT_EQ(fake.match.mapCycles, 2);
    EXPECT_TRUE(loops.Logged("no level runs")) << loops.AllLines();
}

// A player's ready toggle: the host flips the sender's flag and tells every player its slot; a
// client flips the slot the host names. Neither changes anything outside the intermission, and a
// slot outside the table is refused.
TEST_F(SessionHandlersTest, ReadyTogglesOnlyDuringTheIntermission)
{
    std::vector<int>& toggled = fake.match.readyToggles;
    EXPECT_EQ(loops.ToHost(ReadyRequest(), 1), Outcome::Refused);
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(loops.ToClient(ReadyToggled(2)), Outcome::Refused);
    EXPECT_TRUE(toggled.empty());

    fake.match.intermission = true;
    EXPECT_EQ(loops.ToHost(ReadyRequest(), 1), Outcome::Handled);
    EXPECT_EQ(toggled, std::vector<int>{1});
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].bytes, ReadyToggled(1));
    EXPECT_EQ(sent[0].slot, protocol::NoPlayer);
    EXPECT_FALSE(sent[0].toOne);
    EXPECT_EQ(loops.ToHost(ReadyRequest(), 1), Outcome::Handled);
    EXPECT_EQ(toggled, (std::vector<int>{1, 1}));
    EXPECT_EQ(sent.size(), 2u);
    EXPECT_EQ(loops.ToHost(ReadyRequest(), protocol::NoPlayer), Outcome::Refused);
    EXPECT_EQ(toggled.size(), 2u);

    // The host's own client got the host's word already: it leaves the record alone.
    toggled.clear();
    EXPECT_EQ(loops.ToClient(ReadyToggled(2), true), Outcome::Handled);
    EXPECT_TRUE(toggled.empty());
    EXPECT_EQ(loops.ToClient(ReadyToggled(2)), Outcome::Handled);
    EXPECT_EQ(toggled, std::vector<int>{2});
    EXPECT_EQ(loops.ToClient(ReadyToggled(40)), Outcome::Refused);
    EXPECT_EQ(loops.ToClient({protocol::ReadyToggle, 2}), Outcome::Refused); // cut short
    EXPECT_EQ(toggled.size(), 1u);
    EXPECT_EQ(sent.size(), 2u) << "a client's loop passes nothing on";
}

// The mission's end of map: the intermission runs its time, a second end of map makes the next
// map due at once, and a new intermission starts with nobody ready.
TEST_F(SessionOnDemoMissionTest, TheEndOfMapStartsTheIntermission)
{
    mission->session.SetRole(NetworkRole::Client);
    const int counter = mission->match.MissionCounter();
    mission->match.OnMapCycle();
    EXPECT_TRUE(mission->match.IsIntermission());
    EXPECT_EQ(mission->match.MapChangeTime(), kSessionNow + mapcycle::IntermissionMs);
    EXPECT_EQ(mission->match.MissionCounter(), counter + 1);
    now += 100;
    mission->match.ToggleReady(2);
    EXPECT_TRUE(mission->session.ready[2]);
    mission->match.OnMapCycle();
    EXPECT_EQ(mission->match.MapChangeTime(), now - 1);

    mission->match.SetMapChangeTime(0);
    mission->match.OnMapCycle();
    EXPECT_FALSE(mission->session.ready[2]);
}

// The host's order to change map: a path that leaves the game's folder is refused; one that comes
// while a level loads is held, not run under the loader, and runs once no level is loading.
TEST_F(SessionOnDemoMissionTest, AMapChangeWaitsForTheLevelThatLoadsAndRefusesPathsOutside)
{
    for (const char* bad : {"../Maps/evil.mpb", "/etc/passwd", "Maps/../../evil.mpb", ""}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(loops.ToClient(ChangeMap(bad)), Outcome::Refused);
        EXPECT_TRUE(changes.pending.empty());
    }

    const std::string demo = mission->session.missionFile;
    const auto* world = mission->level.world;
    // The level no longer runs but is still there, as while a new one loads.
    mission->EndSession();
    ASSERT_TRUE(mission->IsLevelPresent());
    ASSERT_FALSE(mission->IsLevelRunning());
    EXPECT_EQ(loops.ToClient(ChangeMap("Maps/Multiplayer/arena.mpb")), Outcome::Handled);
    now += 10;
    EXPECT_EQ(loops.ToClient(ChangeMap("Maps/Multiplayer/teams.mpb")), Outcome::Handled);
    handlers::ApplyPendingMapChange(changes, mission->match, *mission);
    EXPECT_EQ(mission->level.world, world) << "the level was changed while it loaded";
    EXPECT_EQ(changes.pending, "Maps/Multiplayer/teams.mpb") << "the latest order is held";
    EXPECT_EQ(std::string(mission->session.missionFile), demo);

    mission->UnloadLevel();
    handlers::ApplyPendingMapChange(changes, mission->match, *mission);
    EXPECT_TRUE(changes.pending.empty());
    EXPECT_EQ(std::string(mission->session.missionFile), "Maps/Multiplayer/teams.mpb");
    // The new map starts with ten seconds of countdown, until the host's own countdown comes.
    EXPECT_EQ(mission->match.Start().Remaining(mission->match.SessionNow()), handlers::ChangeMapCountdownMs);
}

// A player's squad request belongs to a running level: one that comes while the host's level is
// still loading (or none is there) is dropped with its reason, and no squad is made; once the
// level runs the same request makes the player's squad.
TEST_F(SessionOnDemoMissionTest, ASquadRequestBeforeTheLevelRunsIsDropped)
{
    handlers::RegisterHostSquads(loops.host, Program().network->Server(), Program().network->Client(), mission->SessionParts(),
                                 Program().network->Shell());
    ASSERT_NE(mission->roster.localSquad, nullptr);
    protocol::SquadRequestRecord request;
    static_assert(sizeof(SquadSetup) <= sizeof request.request);
    std::memcpy(request.request.data(), &mission->roster.localSquad->setup, sizeof(SquadSetup));
    const std::vector<std::uint8_t> bytes = protocol::Encode(request, protocol::SquadRequest);
    constexpr std::uint16_t kSender = 4;

    const std::size_t before = mission->roster.squads.size();
    EXPECT_EQ(loops.ToHost(bytes, kSender), Outcome::Handled);
    EXPECT_EQ(mission->roster.squads.size(), before + 1);

    mission->UnloadLevel();
    ASSERT_FALSE(mission->IsLevelRunning());
    loops.lines.clear();
    EXPECT_EQ(loops.ToHost(bytes, kSender), Outcome::Refused);
    EXPECT_TRUE(mission->roster.squads.empty());
    EXPECT_TRUE(loops.Logged("no level runs")) << loops.AllLines();
}

// A squad the host cannot make (a soldier of another squad holds the asker's slot) is refused
// with the notice that sends the host to the log, and the log holds what was asked for, field by
// field, and the failing condition.
TEST_F(SessionOnDemoMissionTest, ASquadTheHostCannotMakeIsLoggedFieldByField)
{
    handlers::RegisterHostSquads(loops.host, Program().network->Server(), Program().network->Client(), mission->SessionParts(),
                                 Program().network->Shell());
    ASSERT_NE(mission->roster.localSquad, nullptr);
    constexpr std::uint16_t kHeld = 4;
    SquadSetup asked = mission->roster.localSquad->setup;
    asked.team = 0;
    std::snprintf(asked.itemNames[0][1], SquadSetup::ItemNameSize, "%s", "M4");
    protocol::SquadRequestRecord request;
    std::memcpy(request.request.data(), &asked, sizeof(SquadSetup));
    Player* holder = mission->roster.localSquad->GetMember(0);
    const std::int16_t ownNumber = holder->squadNumber;
    holder->squadNumber = kHeld;
    const std::size_t before = mission->roster.squads.size();
    EXPECT_EQ(loops.ToHost(protocol::Encode(request, protocol::SquadRequest), kHeld), Outcome::Refused);
    holder->squadNumber = ownNumber;
    EXPECT_EQ(mission->roster.squads.size(), before);
    bool noticed = false;
    for (const Application::Notice& notice : Application::Instance()->GetNotices())
        noticed = noticed || notice.text == "Server can't create squad, see q3d.log for details.";
    EXPECT_TRUE(noticed);
    const std::string log = programrun::ReadFile("q3D.log");
    for (const std::string line :
         {std::string("ServerReceiveNewAIGroupRequest: squad creation failed for player 4"),
          "s.typeId=" + std::to_string(asked.setupByte), std::string("guySel[0]=") + std::to_string(asked.members[0]),
          std::string("guySel[3]=") +
              std::to_string(asked.members[3] == SquadSetup::EmptyMember ? -1 : int(asked.members[3])),
          std::string("guyInv[0][1]=M4, guyInv[0][2]="),
          std::string("sideTabStatus=0, squadNumber=4"), std::string("selectedID[0]=-1"), std::string("selectedID[3]=-1"),
          std::string("guyInvID[2][0]=-1, guyInvID[2][1]=-1, guyInvID[2][2]=-1, guyInvID[2][3]=-1, guyInvID[2][4]=-1, "
                      "guyInvID[2][5]=-1, guyInvID[2][6]=-1, guyInvID[2][7]=-1"),
          std::string("squad->players[0]==0")})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    // In the order the lines are written: the request's fields, the identifiers, the condition.
    EXPECT_LT(log.find("sideTabStatus=0"), log.find("selectedID[0]=-1"));
    EXPECT_LT(log.find("guyInvID[3][0]"), log.find("squad->players[0]==0"));
}

// A player whose squad the host has made asks again when its answer was lost (dropped while his
// next level loaded, or gone with an older running game he loaded after it): the host answers
// with the squad he has, makes no second one and refuses nothing, so that he does not play on
// without a squad, asking no more.
TEST_F(SessionOnDemoMissionTest, APlayerWhoAsksAgainForHisSquadGetsTheOneHeHas)
{
    handlers::RegisterHostSquads(loops.host, Program().network->Server(), Program().network->Client(), mission->SessionParts(),
                                 Program().network->Shell());
    ASSERT_NE(mission->roster.localSquad, nullptr);
    protocol::SquadRequestRecord request;
    std::memcpy(request.request.data(), &mission->roster.localSquad->setup, sizeof(SquadSetup));
    const std::vector<std::uint8_t> bytes = protocol::Encode(request, protocol::SquadRequest);
    constexpr std::uint16_t kAsker = 4;
    const auto owned = [this] {
        std::vector<const Squad*> squads;
        for (const auto& squad : mission->roster.squads)
            if (squad->playerSlot == kAsker)
                squads.push_back(squad.get());
        return squads;
    };
    ASSERT_EQ(loops.ToHost(bytes, kAsker), Outcome::Handled);
    const std::vector<const Squad*> made = owned();
    ASSERT_EQ(made.size(), 1u);
    const std::size_t before = mission->roster.squads.size();

    for (int again = 1; again <= 2; ++again) {
        SCOPED_TRACE(again);
        loops.lines.clear();
        EXPECT_EQ(loops.ToHost(bytes, kAsker), Outcome::Handled) << loops.AllLines();
        EXPECT_EQ(owned(), made);
        EXPECT_EQ(mission->roster.squads.size(), before);
        EXPECT_FALSE(loops.Logged("has a squad already")) << loops.AllLines();
    }
    const std::string log = programrun::ReadFile("q3D.log");
    std::size_t answers = 0;
    for (std::size_t at = log.find("Player 4 asked again for his squad: sent it once more"); at != std::string::npos;
         at = log.find("Player 4 asked again", at + 1))
        ++answers;
    EXPECT_EQ(answers, 2u) << log;
}

// Another player who leaves takes his squad with him on a client too, not only on the host: his
// soldiers stood on the other players' maps for the rest of the game.
TEST_F(SessionOnDemoMissionTest, AnotherPlayerWhoLeavesTakesHisSquadAwayOnAClient)
{
    handlers::RegisterHostSquads(loops.host, Program().network->Server(), Program().network->Client(), mission->SessionParts(),
                                 Program().network->Shell());
    ASSERT_NE(mission->roster.localSquad, nullptr);
    protocol::SquadRequestRecord request;
    std::memcpy(request.request.data(), &mission->roster.localSquad->setup, sizeof(SquadSetup));
    constexpr std::uint16_t kLeaver = 4;
    ASSERT_EQ(loops.ToHost(protocol::Encode(request, protocol::SquadRequest), kLeaver), Outcome::Handled);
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
                                            mission->SessionParts(), Program().network->Shell()));
        EXPECT_FALSE(end.requested);
    }
    EXPECT_EQ(owned(kLeaver), 0);
    EXPECT_EQ(mission->roster.squads.size(), before - 1);
    EXPECT_NE(mission->roster.localSquad, nullptr) << "the leaver's squad goes, nobody else's";
}

// A joining client loads the running game after the host saved it: a player who left in between
// (his leave told before the game is loaded) is not brought back by it, where his squad stood on
// for good, held what he carried and kept the next player of his slot from his own squad. A
// player who came into a leaver's slot meanwhile keeps the squad the game brings; the others are
// untouched.
TEST_F(SessionOnDemoMissionTest, APlayerWhoLeftWhileTheRunningGameCameIsNotBroughtBackByIt)
{
    handlers::RegisterHostSquads(loops.host, Program().network->Server(), Program().network->Client(), mission->SessionParts(),
                                 Program().network->Shell());
    ASSERT_NE(mission->roster.localSquad, nullptr);
    protocol::SquadRequestRecord request;
    std::memcpy(request.request.data(), &mission->roster.localSquad->setup, sizeof(SquadSetup));
    constexpr std::uint16_t kLeaver = 4, kReplaced = 5, kStaying = 6;
    for (std::uint16_t slot : {kLeaver, kReplaced, kStaying})
        ASSERT_EQ(loops.ToHost(protocol::Encode(request, protocol::SquadRequest), slot), Outcome::Handled);
    const auto owned = [this](int slot) {
        int count = 0;
        for (const auto& squad : mission->roster.squads)
            count += squad->playerSlot == slot;
        return count;
    };
    mission->session.SetRole(NetworkRole::Client);
    std::vector<std::uint8_t> game = mission->SaveToMemory(SaveGameLayout::MissionKind);
    const auto event = [this](int id, std::uint16_t slot) {
        platform::net::Packet packet;
        packet.playerIndex = slot;
        handlers::ClientSessionEnd end;
        EXPECT_TRUE(handlers::OnClientEvent(Program().network->Client(), Program().network->Slots(), packet, id, end,
                                            mission->SessionParts(), Program().network->Shell()));
    };

    // Asked for, not yet loaded: two players leave and another comes into one of their slots.
    mission->networkSaves.state.runningGameLoaded = false;
    event(platform::net::event::kRemoteDisconnection, kLeaver);
    event(platform::net::event::kRemoteConnectionLost, kReplaced);
    event(platform::net::event::kRemoteNewIncomingConnection, kReplaced);
    ASSERT_TRUE(mission->networkSaves.LoadRunningGame(game)) << programrun::ReadFile("q3D.log");
    EXPECT_EQ(owned(kLeaver), 0);
    EXPECT_EQ(owned(kReplaced), 1);
    EXPECT_EQ(owned(kStaying), 1);
    EXPECT_NE(programrun::ReadFile("q3D.log").find("Player 4 left while the running game came"), std::string::npos);
    EXPECT_TRUE(mission->networkSaves.state.leftBeforeRunningGame.none());

    // Once the game is loaded a leave is the plain one: nothing is kept for a later game.
    event(platform::net::event::kRemoteDisconnection, kStaying);
    EXPECT_EQ(owned(kStaying), 0);
    EXPECT_TRUE(mission->networkSaves.state.leftBeforeRunningGame.none());
    mission->session.SetRole(NetworkRole::SinglePlayer);
}

// A squad the host tells after it changed the map, while this copy still plays the match before
// (its change pending, or its restart from the host's automatic save to come, waiting or loading),
// is of the next match when the identifiers the host gives anew name other objects here, which
// taking it renamed. It is refused until this copy has changed; the host tells every squad again
// when the player asks for his own in the next match.
TEST_F(SessionOnDemoMissionTest, ASquadOfTheNextMatchIsRefusedUntilThisCopyHasChanged)
{
    handlers::RegisterHostSquads(loops.host, Program().network->Server(), Program().network->Client(), mission->SessionParts(),
                                 Program().network->Shell());
    handlers::RegisterClientSquads(loops.client, Program().network->Client(), changes, mission->SessionParts());
    ASSERT_NE(mission->roster.localSquad, nullptr);
    protocol::SquadRequestRecord request;
    std::memcpy(request.request.data(), &mission->roster.localSquad->setup, sizeof(SquadSetup));
    constexpr std::uint16_t kPlayer = 4, kNewcomer = 5;
    ASSERT_EQ(loops.ToHost(protocol::Encode(request, protocol::SquadRequest), kPlayer), Outcome::Handled);
    const auto owned = [this](int slot) {
        Squad* found = nullptr;
        for (const auto& squad : mission->roster.squads)
            if (squad->playerSlot == slot)
                found = squad.get();
        return found;
    };
    Squad* player = owned(kPlayer);
    ASSERT_NE(player, nullptr);
    // The next match's squad of a newcomer, under the identifiers this match gave the player's.
    handlers::SquadData next = handlers::DescribeSquad(*player);
    ASSERT_FALSE(next.items.empty());
    next.slot = kNewcomer;
    const std::vector<std::uint8_t> bytes = handlers::EncodeSquadData(protocol::SquadAdded, next);

    NetworkSaveState& saves = mission->networkSaves.state;
    const struct {
        const char* what;
        std::function<void(bool)> set;
    } waits[] = {
        {"the map change pending", [&](bool on) { changes.pending = on ? mission->session.missionFile : ""; }},
        {"the restart pending", [&](bool on) { saves.autoSaveRestartPending = on; }},
        {"the restart waiting or loading", [&](bool on) { saves.autoSaveRestartRunning = on; }},
    };
    for (const auto& wait : waits) {
        SCOPED_TRACE(wait.what);
        wait.set(true);
        EXPECT_EQ(loops.ToClient(bytes), Outcome::Refused);
        wait.set(false);
        EXPECT_EQ(owned(kNewcomer), nullptr);
        const handlers::SquadData kept = handlers::DescribeSquad(*player);
        EXPECT_EQ(kept.squad, next.squad);
        EXPECT_EQ(kept.ids, next.ids);
        EXPECT_EQ(kept.items, next.items);
    }
    EXPECT_EQ(programrun::ReadFile("q3D.log").find("which has an existing node"), std::string::npos);

    // Once this copy plays the next match, a squad told is taken.
    EXPECT_EQ(loops.ToClient(bytes), Outcome::Handled) << loops.AllLines();
    EXPECT_NE(owned(kNewcomer), nullptr);
}
