// The votes as a part of their own: started, counted and carried out without the whole mission.
#include "mission/commands/CommandNetwork.h"
#include "mission/commands/Vote.h"
#include "mission/session/MissionSession.h"
#include "mission/session/MissionVotes.h"
#include "protocol/SessionRecords.h"
#include "tests/mission/SentRecords.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Stands in for the server administration, recording each kick and ban as a line of text so that a
// test can compare what a vote carried out, and in what order; the message of the day and the
// server name are ignored.
class RecordedCommands : public CommandNetwork {
public:
    std::vector<std::string> calls;
    // Always reports success and records the slot, e.g. KickPlayer(2) gives "kick 2".
    bool KickPlayer(int slot) override
    {
        calls.push_back("kick " + std::to_string(slot));
        return true;
    }
    void BanPlayer(int slot, bool exact) override
    {
        // The suffix appears only for an exact ban, so BanPlayer(1, true) gives "ban 1 exact", the
        // line the passed ban case expects.
        calls.push_back("ban " + std::to_string(slot) + (exact ? " exact" : ""));
    }
    void SetMessageOfTheDay(const char*) override {}
    void SetServerName(const char*) override {}
};

// The results told to the players, in the same list as the administration's calls.
class ResultSession : public SentRecords {
public:
    // Writes into the commands' own list, so result records and administration calls interleave in
    // the order they happen, e.g. "result 1 1 passed" before "ban 1 exact".
    explicit ResultSession(std::vector<std::string>& calls) : calls(calls) {}
    void SendEncoded(const protocol::EncodedRecord& record, protocol::Direction direction) override
    {
        const auto result = protocol::DecodeOutgoing<protocol::VoteResultRecord>(record);
        // Anything other than a vote result sent to the clients is logged as "another record", so
        // an unexpected send makes the list comparison fail.
        if (result && direction.way == protocol::Direction::ToClients)
            calls.push_back("result " + std::to_string(result->type) + " " + std::to_string(result->target) +
                            (result->result ? " passed" : " failed"));
        else
            calls.push_back("another record");
    }
    std::vector<std::string>& calls;
};

// Four players in slots 0 to 3, all on team 0, with a clock fixed at 1000.
struct VoteFixture {
    std::uint32_t now = 1000;
    std::uint8_t teams[32] = {};
    VoteBox box;
    MissionSession session;
    RecordedCommands commands;
    // Members are built in declaration order, so commands must come before players, which binds to
    // commands.calls.
    ResultSession players{commands.calls};
    std::vector<std::string> shown;
    int nextMaps = 0;
    // Declared last because it holds references to the box, the teams and the session, and its
    // hooks reach commands and players.
    MissionVotes votes{box, teams, session,
                       {.commands = [this] { return &commands; },
                        .session = [this] { return &players; },
                        .nextMap = [this] { ++nextMaps; },
                        .show = [this](std::uint32_t, const std::string& text) { shown.push_back(text); }}};

    explicit VoteFixture(NetworkRole role)
    {
        // These hooks are set after votes is built; votes only calls them later, when a vote
        // starts or is counted.
        box.world.now = [this] { return now; };
        box.world.slotInUse = [](int slot) { return slot < 4; };
        session.playerName = [](int slot) { return "P" + std::to_string(slot); };
        session.SetRole(role);
    }
};

struct OutcomeCase {
    const char* name;
    NetworkRole role;
    int type;
    int target;
    int yesVotes; // of the four players; the rest vote no
    std::vector<std::string> calls;
    std::vector<std::string> shown;
    int nextMaps;
};

TEST(MissionVotesTest, TheHostCarriesOutEachFinishedVoteAndAClientLeavesItToTheHost)
{
    const std::vector<OutcomeCase> cases = {
        {"kick passed", NetworkRole::Host, VoteBox::Kick, 2, 3, {"kick 2"}, {"P2: kicked."}, 0},
        {"kick failed", NetworkRole::Host, VoteBox::Kick, 2, 1, {}, {"Vote to kick P2 failed."}, 0},
        {"ban passed", NetworkRole::Host, VoteBox::KickBan, 1, 4, {"result 1 1 passed", "ban 1 exact"},
         {"P1: kicked and banned."}, 0},
        {"ban failed", NetworkRole::Host, VoteBox::KickBan, 1, 2, {"result 1 1 failed"},
         {"Vote to kick/ban P1 failed."}, 0},
        {"map passed", NetworkRole::Host, VoteBox::NextMap, 0, 3, {"result 2 0 passed"}, {"Going to next map"}, 1},
        {"map failed", NetworkRole::Host, VoteBox::NextMap, 0, 0, {"result 2 0 failed"},
         {"Vote to change maps failed."}, 0},
        // A client counts the votes for its display only: the host decides.
        {"client", NetworkRole::Client, VoteBox::Kick, 2, 4, {}, {}, 0},
    };
    for (const OutcomeCase& c : cases) {
        SCOPED_TRACE(c.name);
        VoteFixture fixture(c.role);
        // A team filter of 255 matches none of the teams, which are all 0, so all four players may
        // vote.
        ASSERT_TRUE(fixture.votes.StartVote(c.target, c.type, 60000, 255));
        EXPECT_FALSE(fixture.votes.StartVote(c.target, c.type, 60000, 255)); // one of a type at a time
        // The first yesVotes slots vote yes; e.g. yesVotes 3 gives yes for slots 0, 1 and 2 and no
        // for slot 3.
        for (int slot = 0; slot < 4; ++slot)
            ASSERT_TRUE(fixture.votes.CastVote(slot, c.type, slot < c.yesVotes ? 1 : 0));
        fixture.votes.UpdateVotes();
        EXPECT_EQ(fixture.commands.calls, c.calls);
        EXPECT_EQ(fixture.shown, c.shown);
        EXPECT_EQ(fixture.nextMaps, c.nextMaps);
        // The host ends a vote once it is carried out; a client keeps it open.
        EXPECT_EQ(fixture.box.Get(c.type)->IsActive(), c.role != NetworkRole::Host);
    }
}

TEST(MissionVotesTest, ATeamFilterOutsideTheTeamsLetsEveryPlayerVoteAndOneInsideOnlyThatTeam)
{
    VoteFixture fixture(NetworkRole::Host);
    fixture.teams[0] = fixture.teams[1] = 3;
    fixture.teams[2] = fixture.teams[3] = 5;
    // Filter 3 matches slots 0 and 1, so two voters stay undecided.
    ASSERT_TRUE(fixture.votes.StartVote(0, VoteBox::Kick, 60000, 3));
    // Filter 9 matches no team, so all four players stay undecided.
    ASSERT_TRUE(fixture.votes.StartVote(2, VoteBox::KickBan, 60000, 9));
    int yes, no, undecided;
    fixture.box.Get(VoteBox::Kick)->Count(yes, no, undecided);
    EXPECT_EQ(undecided, 2);
    fixture.box.Get(VoteBox::KickBan)->Count(yes, no, undecided);
    EXPECT_EQ(undecided, 4);
    EXPECT_EQ(fixture.votes.VoteTarget(VoteBox::Kick), 0);
    EXPECT_EQ(fixture.votes.VoteTarget(VoteBox::KickBan), 2);
    // No vote of this type was started, so there is no target.
    EXPECT_EQ(fixture.votes.VoteTarget(VoteBox::NextMap), -1);
    // Slot 32 lies past the 32 entries of the teams array.
    EXPECT_FALSE(fixture.votes.CastVote(32, VoteBox::Kick, 1)); // no such voter
    fixture.votes.CancelVote(VoteBox::Kick);
    EXPECT_FALSE(fixture.box.Get(VoteBox::Kick)->IsActive());
}

} // namespace
