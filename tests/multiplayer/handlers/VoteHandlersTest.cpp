// The records of the votes, the ban notices and the game clock through both receive loops: what
// the host asks of the votes, refuses and passes on (and to whom), and what a client does with
// what the host sends, on the small stand-ins of the mission; and, on the mission's own votes
// (no program), the teammates' vote that the host counts and carries out.
#include "tests/multiplayer/handlers/FakeSessionTest.h"

#include "app/framework/Application.h"
#include "app/framework/Singletons.h"
#include "mission/MissionState.h"
#include "multiplayer/handlers/VoteHandlers.h"
#include "protocol/Dispatcher.h"
#include "protocol/SessionRecords.h"
#include "tests/app/NamedPlayerSlots.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace {

using handlertest::LastNotice;
using handlertest::RemoteBytes;
using handlertest::U32;
using protocol::NoPlayer;
using protocol::Outcome;

constexpr std::uint32_t kVoteNow = 80000;
using Calls = std::vector<std::string>;

protocol::VoteRequestRecord Request(int type, std::uint16_t target)
{
    return {.type = type, .duration = 60000, .target = target, .team = 255};
}

class VoteHandlersTest : public FakeSessionTest {
protected:
    VoteHandlersTest()
    {
        fake.match.now = kVoteNow;
        slots->names = {"Host", "Ann", "Ben", "Cy"};
        handlers::RegisterClientVotes(loops.client, loops.links, mission, shell);
        handlers::RegisterHostVotes(loops.host, loops.links, loops.ToPlayer(), mission, shell);
    }

    Calls& calls = fake.votes.calls;
    std::vector<handlertest::Sent>& sent = loops.sent;
};

} // namespace

TEST_F(VoteHandlersTest, TheHostStartsARequestedVoteAndTellsEverybody)
{
    // Asked 300 ms ago: the vote lasts 60000 ms less the delay; the record says 60000 and everybody.
    EXPECT_EQ(loops.ToHost(RemoteBytes(Request(0, 2), kVoteNow - 300), 1), Outcome::Handled);
    EXPECT_EQ(calls, Calls{"start 2 0 59700 255"});
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_FALSE(sent[0].toOne);
    EXPECT_EQ(sent[0].slot, NoPlayer);
    EXPECT_EQ(U32(sent[0].bytes, 10), 60000u);
    EXPECT_EQ(U32(sent[0].bytes, 16), 255u);

    // A vote the votes do not start (one of its type runs) is denied to its asker (154) alone.
    fake.votes.accept = false;
    sent.clear();
    loops.ToHost(RemoteBytes(Request(0, 3), kVoteNow), 1);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_TRUE(sent[0].toOne);
    EXPECT_EQ(sent[0].slot, 1);
    EXPECT_EQ(sent[0].bytes, std::vector<std::uint8_t>{protocol::VoteInProgress});

    // The map vote names nobody.
    fake.votes.accept = true;
    calls.clear();
    sent.clear();
    EXPECT_EQ(loops.ToHost(RemoteBytes(Request(2, NoPlayer), kVoteNow), 3), Outcome::Handled);
    EXPECT_EQ(calls, Calls{"start 65535 2 60000 255"});
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_FALSE(sent[0].toOne);

    // Teammates vote among themselves: the asker's team when the target is of it, else everybody.
    fake.roster.roster.teams[1] = fake.roster.roster.teams[3] = 4;
    fake.roster.roster.teams[2] = 5;
    for (const auto& [target, team] : {std::pair{3, 4u}, std::pair{2, 255u}}) {
        SCOPED_TRACE(target);
        calls.clear();
        sent.clear();
        loops.ToHost(RemoteBytes(Request(0, std::uint16_t(target)), kVoteNow), 1);
        EXPECT_EQ(calls, Calls{"start " + std::to_string(target) + " 0 60000 " + std::to_string(team)});
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(U32(sent[0].bytes, 16), team);
    }
}

TEST_F(VoteHandlersTest, TheHostRefusesVotesAgainstItselfTheAskerAndNobody)
{
    // Against the host's own player: no vote, the notice, 158 to the asker.
    loops.ToHost(RemoteBytes(Request(1, OwnSlot), kVoteNow), 2);
    EXPECT_EQ(LastNotice(), "Player 2 (Ben) tried to initiate a ban vote against the server client (you).  Input in "
                            "the chat window /kick 2, /ban 2, or /bansubnet 2 if you wish to remove this player.");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].bytes, std::vector<std::uint8_t>{protocol::VoteAgainstAdmin});
    EXPECT_EQ(sent[0].slot, 2);
    EXPECT_TRUE(sent[0].toOne);
    sent.clear();
    loops.ToHost(RemoteBytes(Request(0, 2), kVoteNow), 2);
    EXPECT_EQ(LastNotice(), "You cannot vote to kick or ban yourself");
    // Slot 32 and free slots name nobody.
    for (std::uint16_t target : {std::uint16_t(32), std::uint16_t(9)})
        EXPECT_EQ(loops.ToHost(RemoteBytes(Request(0, target), kVoteNow), 1), Outcome::Refused) << target;
    EXPECT_TRUE(sent.empty());
    EXPECT_TRUE(calls.empty());
}

TEST_F(VoteHandlersTest, TheHostCountsAVoteForItsSenderAndPassesOnOnlyWhatTheVotesTook)
{
    // The record names slot 3 as its voter; the host counts it for its sender, slot 1.
    EXPECT_EQ(loops.ToHost(RemoteBytes(protocol::VoteCastRecord{.choice = 1, .voter = 3, .type = 2}, kVoteNow), 1),
              Outcome::Handled);
    EXPECT_EQ(calls, Calls{"cast 1 2 1"});
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].slot, NoPlayer);
    EXPECT_EQ(sent[0].bytes[2], 1);
    EXPECT_EQ(sent[0].bytes[3], 0);

    // A choice that is neither yes nor no never reaches the votes; one they refuse goes nowhere.
    sent.clear();
    calls.clear();
    EXPECT_EQ(loops.ToHost(RemoteBytes(protocol::VoteCastRecord{.choice = 2, .voter = -1, .type = 0}, kVoteNow), 3),
              Outcome::Refused);
    EXPECT_TRUE(calls.empty());
    fake.votes.accept = false;
    EXPECT_EQ(loops.ToHost(RemoteBytes(protocol::VoteCastRecord{.choice = 0, .voter = -1, .type = 2}, kVoteNow), 2),
              Outcome::Refused);
    EXPECT_EQ(calls, Calls{"cast 2 2 0"});
    EXPECT_TRUE(sent.empty());
}

TEST_F(VoteHandlersTest, AClientTakesTheHostsVoteLessItsTimeUnderWayInPlaceOfItsOwn)
{
    EXPECT_EQ(loops.ToClient(RemoteBytes(protocol::VoteRequestRecord{.type = 1, .duration = 60000, .target = 2, .team = 4},
                                         kVoteNow - 400)),
              Outcome::Handled);
    EXPECT_EQ(calls, (Calls{"cancel 1", "start 2 1 59600 4"}));
    // A record that has been under way longer than its vote lasts starts one that is over.
    calls.clear();
    loops.ToClient(RemoteBytes(protocol::VoteRequestRecord{.type = 0, .duration = 300, .target = 2, .team = 255}, kVoteNow - 400));
    EXPECT_EQ(calls, (Calls{"cancel 0", "start 2 0 0 255"}));
    // A vote for a player: counted for the voter the host names; one the votes refuse is refused.
    calls.clear();
    EXPECT_EQ(loops.ToClient(RemoteBytes(protocol::VoteCastRecord{.choice = 1, .voter = 2, .type = 0}, kVoteNow)),
              Outcome::Handled);
    EXPECT_EQ(calls, Calls{"cast 2 0 1"});
    fake.votes.accept = false;
    EXPECT_EQ(loops.ToClient(RemoteBytes(protocol::VoteCastRecord{.choice = 1, .voter = -1, .type = 0}, kVoteNow)),
              Outcome::Refused);
    // The host's own client leaves them to the host.
    calls.clear();
    loops.ToClient(RemoteBytes(Request(0, 3), kVoteNow), NetworkRole::Host);
    EXPECT_TRUE(calls.empty());
}

TEST_F(VoteHandlersTest, EachResultTheHostSendsEndsItsVoteAfterItsOutcome)
{
    struct Case {
        int type;
        std::uint8_t result;
        Calls calls;
        const char* shown; // null: the notice stays as it was
    };
    const Case cases[] = {
        {0, 1, {"kick 3 passed", "cancel 0"}, nullptr},
        {0, 0, {"kick 3 failed", "cancel 0"}, nullptr},
        {1, 1, {"ban 3 passed", "cancel 1"}, nullptr},
        {1, 0, {"ban 3 failed", "cancel 1"}, nullptr},
        // The map vote's outcome is only shown.
        {2, 1, {"cancel 2"}, "Map change vote succeeded."},
        {2, 0, {"cancel 2"}, "Map change vote failed."},
        // A type no vote has ends nothing.
        {7, 1, {}, "Unknown vote type 7."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.type) + " result " + std::to_string(c.result));
        calls.clear();
        Application::Instance()->ClearMessages();
        loops.ToClient(RemoteBytes(protocol::VoteResultRecord{.type = c.type, .target = 3, .result = c.result}, kVoteNow));
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(LastNotice(), c.shown ? c.shown : "");
    }
}

TEST_F(VoteHandlersTest, AClientShowsTheHostsNoticesAndTakesItsClock)
{
    loops.ToClient({protocol::VoteInProgress});
    EXPECT_EQ(LastNotice(), "Server: Request to initiate vote denied. This vote is already in progress.");
    loops.ToClient({protocol::VoteAgainstAdmin});
    EXPECT_EQ(LastNotice(), "Server: You cannot initiate kick or ban votes against the server admin.");

    // The clock, 250 ms under way.
    loops.ToClient(RemoteBytes(protocol::ElapsedTimeRecord{.milliseconds = 90000}, kVoteNow - 250));
    EXPECT_FLOAT_EQ(fake.match.gameClock, 90.25f);
    // The host's own client leaves it to the host.
    loops.ToClient(RemoteBytes(protocol::ElapsedTimeRecord{.milliseconds = 5000}, kVoteNow), NetworkRole::Host);
    EXPECT_FLOAT_EQ(fake.match.gameClock, 90.25f);
    EXPECT_TRUE(calls.empty());
}

namespace {

// The host's records on the mission's own votes: who may vote, the count and the kick.
class VoteBoxRecordsTest : public testing::Test {
protected:
    void SetUp() override
    {
        mission = MissionState::Instance();
        slots->names = {"Host", "Ann", "Ben", "Cy"};
        Application::Instance()->SetPlayerSlotTable(slots);
        mission->commands.votes.world.now = [] { return kVoteNow; };
        handlers::RegisterClientVotes(loops.client, loops.links, mission->SessionParts(), shell);
        handlers::RegisterHostVotes(loops.host, loops.links, loops.ToPlayer(), mission->SessionParts(), shell);
    }
    void TearDown() override
    {
        mission->commands.votes.ResetAll();
        std::fill(std::begin(mission->roster.teams), std::end(mission->roster.teams), 0);
        mission->session.SetRole(NetworkRole::SinglePlayer);
        Application::Instance()->SetPlayerSlotTable(nullptr);
        DestroySingletons();
    }

    MissionState* mission = nullptr;
    std::shared_ptr<NamedPlayerSlots> slots = std::make_shared<NamedPlayerSlots>();
    ShellOverApplication shell{*Application::Instance(), *Options::Instance()};
    handlertest::RecordLoops loops{[this](NetworkRole role) { mission->session.SetRole(role); }, std::uint16_t(0),
                                   [] { return kVoteNow; }};
};

} // namespace

// The host's frame settles the votes also while no level is present (between maps): a map vote
// whose time ran out fails then, not only once a level is back.
TEST_F(VoteBoxRecordsTest, TheHostsFrameSettlesAVoteWhileNoLevelIsPresent)
{
    std::uint32_t now = kVoteNow;
    mission->commands.votes.world.now = [&now] { return now; };
    mission->session.SetRole(NetworkRole::Host);
    ASSERT_FALSE(mission->IsLevelPresent());
    ASSERT_TRUE(mission->voting.StartVote(0, 2, 1000, 255));
    ASSERT_TRUE(mission->commands.votes.Get(2)->IsActive());
    mission->UpdateBy(0.02f);
    EXPECT_TRUE(mission->commands.votes.Get(2)->IsActive()) << "nobody has answered yet";
    now += 120000;
    mission->UpdateBy(0.02f);
    EXPECT_FALSE(mission->commands.votes.Get(2)->IsActive());
    EXPECT_EQ(LastNotice(), "Vote to change maps failed.");
    mission->commands.votes.world.now = [] { return kVoteNow; };
}

TEST_F(VoteBoxRecordsTest, TeammatesVoteAmongThemselvesAndTheirVoteKicks)
{
    mission->roster.teams[1] = mission->roster.teams[3] = 4;
    mission->roster.teams[2] = 5;
    loops.ToHost(RemoteBytes(Request(0, 3), kVoteNow), 1);
    EXPECT_EQ(mission->commands.votes.Get(0)->TeamFilter(), 4);
    EXPECT_EQ(mission->commands.votes.Target(0), 3);

    EXPECT_EQ(loops.ToHost(RemoteBytes(protocol::VoteCastRecord{.choice = 1, .voter = 2, .type = 0}, kVoteNow), 1),
              Outcome::Handled);
    int yes, no, undecided;
    mission->commands.votes.Get(0)->Count(yes, no, undecided);
    EXPECT_EQ(yes, 1);
    EXPECT_EQ(undecided, 1); // Cy; Ben is of another team and the host of none
    // A vote of a type that does not run is refused by the votes.
    EXPECT_EQ(loops.ToHost(RemoteBytes(protocol::VoteCastRecord{.choice = 1, .voter = -1, .type = 1}, kVoteNow), 3),
              Outcome::Refused);
    mission->voting.UpdateVotes();
    EXPECT_TRUE(mission->commands.votes.Get(0)->IsActive()); // 1 of the team's 2: Cy may still carry it
    // A second kick vote is not started beside it.
    loops.sent.clear();
    loops.ToHost(RemoteBytes(Request(0, 2), kVoteNow), 3);
    ASSERT_EQ(loops.sent.size(), 1u);
    EXPECT_EQ(loops.sent[0].bytes, std::vector<std::uint8_t>{protocol::VoteInProgress});
    loops.ToHost(RemoteBytes(protocol::VoteCastRecord{.choice = 1, .voter = -1, .type = 0}, kVoteNow), 3);
    mission->voting.UpdateVotes();
    EXPECT_FALSE(mission->commands.votes.Get(0)->IsActive());
    EXPECT_EQ(LastNotice().substr(LastNotice().size() - 9), ": kicked.");

    // On a client the host's vote replaces a stale one of its type and lasts less its time under way.
    ASSERT_TRUE(mission->voting.StartVote(1, 0, 1000, 255));
    EXPECT_EQ(loops.ToClient(RemoteBytes(Request(0, 3), kVoteNow - 500)), Outcome::Handled);
    EXPECT_EQ(mission->commands.votes.Get(0)->GetTimeLeft(), 59500u);
    EXPECT_EQ(mission->commands.votes.Target(0), 3);
    loops.ToClient(RemoteBytes(protocol::VoteResultRecord{.type = 0, .target = 3, .result = 0}, kVoteNow));
    EXPECT_FALSE(mission->commands.votes.Get(0)->IsActive());
}
