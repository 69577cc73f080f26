// The records of the votes, the team change, the ban notices and the game clock, through both
// receive loops in one process: what the host applies, refuses and passes on (and to whom), and
// what a client does with what the host sends.
#include "multiplayer/handlers/VoteHandlers.h"

#include "app/framework/Application.h"
#include "tests/app/NamedPlayerSlots.h"
#include "app/framework/Singletons.h"
#include "mission/MissionState.h"
#include "multiplayer/protocol/Dispatcher.h"
#include "multiplayer/protocol/SessionRecords.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace {

using protocol::NoPlayer;
using protocol::Outcome;

constexpr std::uint32_t kNow = 80000;
constexpr std::uint16_t kOwnSlot = 0;

struct Sent {
    std::vector<std::uint8_t> bytes;
    std::uint16_t to; // the one player, or for a record to every client the one left out
    bool one;
};

class VoteHandlersTest : public testing::Test {
protected:
    void SetUp() override
    {
        mission = MissionState::Instance();
        slots->names = {"Host", "Ann", "Ben", "Cy"};
        Application::Instance()->SetPlayerSlotTable(slots);
        mission->commands.votes.world.now = [] { return kNow; };
        links.toClients = [this](const std::uint8_t* data, std::size_t length, std::uint16_t except,
                                 const protocol::SendParameters&) { sent.push_back({{data, data + length}, except, false}); };
        links.ownSlot = [] { return kOwnSlot; };
        links.now = [] { return kNow; };
        handlers::RegisterClientVotes(client, links, MissionState::Instance()->SessionParts());
        handlers::RegisterHostVotes(host, links, [this](const std::uint8_t* data, std::size_t length, std::uint16_t slot) {
            sent.push_back({{data, data + length}, slot, true});
        }, MissionState::Instance()->SessionParts());
    }
    void TearDown() override
    {
        mission->commands.votes.ResetAll();
        std::fill(std::begin(mission->roster.teams), std::end(mission->roster.teams), 0);
        mission->session.SetRole(NetworkRole::SinglePlayer);
        Application::Instance()->SetPlayerSlotTable(nullptr);
        DestroySingletons();
    }

    template <class R>
    static std::vector<std::uint8_t> Bytes(const R& record, std::uint32_t time = kNow)
    {
        return protocol::Encode(record, protocol::FindMessage(R::Id)->remoteId, time);
    }
    protocol::DispatchResult ToHost(std::vector<std::uint8_t> record, std::uint16_t sender)
    {
        mission->session.SetRole(NetworkRole::Host);
        return host.Dispatch(record.data(), record.size(), sender);
    }
    protocol::DispatchResult ToClient(std::vector<std::uint8_t> record)
    {
        mission->session.SetRole(NetworkRole::Client);
        return client.Dispatch(record.data(), record.size());
    }
    static std::string LastNotice()
    {
        const auto& notices = Application::Instance()->GetNotices();
        return notices.empty() ? "" : notices.back().text;
    }
    static std::uint32_t U32(const std::vector<std::uint8_t>& bytes, std::size_t at)
    {
        return std::uint32_t(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | std::uint32_t(bytes[at + 3]) << 24);
    }
    static protocol::VoteRequestRecord Request(int type, std::uint16_t target)
    {
        return {.type = type, .duration = 60000, .target = target, .team = 255};
    }

    MissionState* mission = nullptr;
    std::shared_ptr<NamedPlayerSlots> slots = std::make_shared<NamedPlayerSlots>();
    handlers::HandlerLinks links;
    protocol::Dispatcher client{protocol::Side::Client};
    protocol::Dispatcher host{protocol::Side::Host};
    std::vector<Sent> sent;
};

TEST_F(VoteHandlersTest, TheHostStartsARequestedVoteOnceAndTellsEverybody)
{
    // Asked 300 ms ago: the vote lasts 60000 ms less the delay; the record says 60000 and everybody.
    EXPECT_EQ(ToHost(Bytes(Request(0, 2), kNow - 300), 1).outcome, Outcome::Handled);
    const Vote* kick = mission->commands.votes.Get(0);
    ASSERT_TRUE(kick->IsActive());
    EXPECT_EQ(kick->GetTimeLeft(), 59700u);
    EXPECT_EQ(mission->commands.votes.Target(0), 2);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_FALSE(sent[0].one);
    EXPECT_EQ(sent[0].to, NoPlayer);
    EXPECT_EQ(U32(sent[0].bytes, 10), 60000u);
    EXPECT_EQ(U32(sent[0].bytes, 16), 255u);

    // A second kick vote is denied to its asker (154); a map vote starts beside it.
    sent.clear();
    ToHost(Bytes(Request(0, 3)), 1);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_TRUE(sent[0].one);
    EXPECT_EQ(sent[0].to, 1);
    EXPECT_EQ(sent[0].bytes, std::vector<std::uint8_t>{154});
    sent.clear();
    const protocol::DispatchResult mapVote = ToHost(Bytes(Request(2, NoPlayer)), 3);
    EXPECT_EQ(mapVote.outcome, Outcome::Handled) << mapVote.reason;
    EXPECT_TRUE(mission->commands.votes.Get(2)->IsActive());
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_FALSE(sent[0].one);
}

TEST_F(VoteHandlersTest, TheHostRefusesVotesAgainstItselfTheAskerAndNobody)
{
    // Against the host's own player: no vote, the notice, 158 to the asker.
    ToHost(Bytes(Request(1, kOwnSlot)), 2);
    EXPECT_FALSE(mission->commands.votes.Get(1)->IsActive());
    EXPECT_EQ(LastNotice(), "Player 2 (Ben) tried to initiate a ban vote against the server client (you).  Input in "
                            "the chat window /kick 2, /ban 2, or /bansubnet 2 if you wish to remove this player.");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].bytes, std::vector<std::uint8_t>{158});
    EXPECT_EQ(sent[0].to, 2);
    sent.clear();
    ToHost(Bytes(Request(0, 2)), 2);
    EXPECT_EQ(LastNotice(), "You cannot vote to kick or ban yourself");
    EXPECT_FALSE(mission->commands.votes.Get(0)->IsActive());
    // Slot 32 and free slots name nobody.
    for (std::uint16_t target : {std::uint16_t(32), std::uint16_t(9)})
        EXPECT_EQ(ToHost(Bytes(Request(0, target)), 1).outcome, Outcome::Refused) << target;
    EXPECT_TRUE(sent.empty());
    EXPECT_FALSE(mission->commands.votes.Get(0)->IsActive());
}

TEST_F(VoteHandlersTest, TeammatesVoteAmongThemselvesAndVotesGoBackToEverybody)
{
    mission->roster.teams[1] = mission->roster.teams[3] = 4;
    mission->roster.teams[2] = 5;
    ToHost(Bytes(Request(0, 3)), 1);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(U32(sent[0].bytes, 16), 4u);
    EXPECT_EQ(mission->commands.votes.Get(0)->TeamFilter(), 4);
    sent.clear();

    // The host writes the voter's slot; a forged voter in the record counts for nothing.
    EXPECT_EQ(ToHost(Bytes(protocol::VoteCastRecord{.choice = 1, .voter = 2, .type = 0}), 1).outcome,
              Outcome::Handled);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].to, NoPlayer);
    EXPECT_EQ(sent[0].bytes[2], 1);
    EXPECT_EQ(sent[0].bytes[3], 0);
    int yes, no, undecided;
    mission->commands.votes.Get(0)->Count(yes, no, undecided);
    EXPECT_EQ(yes, 1);
    EXPECT_EQ(undecided, 1); // Cy; Ben is of another team and the host of none
    // A choice that is neither yes nor no, and a vote of a type that does not run, are refused.
    sent.clear();
    EXPECT_EQ(ToHost(Bytes(protocol::VoteCastRecord{.choice = 2, .voter = -1, .type = 0}), 3).outcome,
              Outcome::Refused);
    EXPECT_EQ(ToHost(Bytes(protocol::VoteCastRecord{.choice = 1, .voter = -1, .type = 1}), 3).outcome,
              Outcome::Refused);
    EXPECT_TRUE(sent.empty());
    mission->voting.UpdateVotes();
    EXPECT_TRUE(mission->commands.votes.Get(0)->IsActive()); // 1 of the team's 2: Cy may still carry it
    ToHost(Bytes(protocol::VoteCastRecord{.choice = 1, .voter = -1, .type = 0}), 3);
    mission->voting.UpdateVotes();
    EXPECT_FALSE(mission->commands.votes.Get(0)->IsActive());
    EXPECT_EQ(LastNotice().substr(LastNotice().size() - 9), ": kicked.");
}

TEST_F(VoteHandlersTest, AClientFollowsTheHostsVotesResultsAndClock)
{
    // The host's record of a vote, 500 ms under way; a stale record of the type gives way to it.
    ASSERT_TRUE(mission->voting.StartVote(1, 0, 1000, 255));
    EXPECT_EQ(ToClient(Bytes(Request(0, 3), kNow - 500)).outcome, Outcome::Handled);
    EXPECT_EQ(mission->commands.votes.Get(0)->GetTimeLeft(), 59500u);
    EXPECT_EQ(mission->commands.votes.Target(0), 3);
    ToClient(Bytes(protocol::VoteCastRecord{.choice = 1, .voter = 2, .type = 0}));
    int yes, no, undecided;
    mission->commands.votes.Get(0)->Count(yes, no, undecided);
    EXPECT_EQ(yes, 1);
    EXPECT_EQ(ToClient(Bytes(protocol::VoteCastRecord{.choice = 1, .voter = -1, .type = 0})).outcome, Outcome::Refused);
    // The result ends the vote of its type.
    ToClient(Bytes(protocol::VoteResultRecord{.type = 0, .target = 3, .result = 0}));
    EXPECT_FALSE(mission->commands.votes.Get(0)->IsActive());
    ToClient(Bytes(protocol::VoteResultRecord{.type = 2, .target = 0, .result = 1}));
    EXPECT_EQ(LastNotice(), "Map change vote succeeded.");
    ToClient(Bytes(protocol::VoteResultRecord{.type = 9, .target = 0, .result = 1}));
    EXPECT_EQ(LastNotice(), "Unknown vote type 9.");
    ToClient({154});
    EXPECT_EQ(LastNotice(), "Server: Request to initiate vote denied. This vote is already in progress.");
    ToClient({158});
    EXPECT_EQ(LastNotice(), "Server: You cannot initiate kick or ban votes against the server admin.");
    ToClient(Bytes(protocol::ElapsedTimeRecord{.milliseconds = 90000}, kNow - 250));
    EXPECT_FLOAT_EQ(mission->level.gameClock, 90.25f);
    protocol::PlayerBannedRecord banned;
    banned.name.value = "Cy";
    ToClient(Bytes(banned));
    EXPECT_EQ(LastNotice(), "Cy has been banned from the server.");

    // The host's own client leaves them to the host.
    mission->session.SetRole(NetworkRole::Host);
    std::vector<std::uint8_t> clock = Bytes(protocol::ElapsedTimeRecord{.milliseconds = 5000});
    client.Dispatch(clock.data(), clock.size());
    EXPECT_FLOAT_EQ(mission->level.gameClock, 90.25f);
}

} // namespace
