// The vote records reach the votes through their interface alone: a recording stand-in for the
// votes shows what each record asks of them, without a running vote box behind it.
#include "multiplayer/handlers/VoteHandlers.h"

#include "app/framework/Application.h"
#include "app/framework/Singletons.h"
#include "mission/MissionState.h"
#include "multiplayer/protocol/Dispatcher.h"
#include "multiplayer/protocol/SessionRecords.h"
#include "tests/app/NamedPlayerSlots.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using protocol::NoPlayer;
using protocol::Outcome;

// Fixed time that links.now returns; a record encoded at kNow - 400 has been under way for 400 ms.
constexpr std::uint32_t kNow = 50000;

// Stands in for SessionVotes: each call appends one line of its name and arguments to calls, so a
// test compares the whole sequence and its order.
class RecordedVotes : public SessionVotes {
public:
    std::vector<std::string> calls;
    // Answer of StartVote and CastVote; setting it to false makes both report refusal.
    bool accept = true;

    bool StartVote(int target, int type, std::uint32_t duration, int teamFilter) override
    {
        calls.push_back("start " + std::to_string(target) + " " + std::to_string(type) + " " +
                        std::to_string(duration) + " " + std::to_string(teamFilter));
        return accept;
    }
    bool CastVote(int slot, int type, int vote) override
    {
        calls.push_back("cast " + std::to_string(slot) + " " + std::to_string(type) + " " + std::to_string(vote));
        return accept;
    }
    void CancelVote(int type) override { calls.push_back("cancel " + std::to_string(type)); }
    // Gives slot 1 for every type, so a handler that asks for a target always gets an existing
    // player.
    int VoteTarget(int) const override { return 1; }
    void KickVoteResult(int slot, bool passed) override
    {
        calls.push_back("kick " + std::to_string(slot) + (passed ? " passed" : " failed"));
    }
    void KickBanVoteResult(int slot, bool passed) override
    {
        calls.push_back("ban " + std::to_string(slot) + (passed ? " passed" : " failed"));
    }
};

class VoteRecordsToVotesTest : public testing::Test {
protected:
    void SetUp() override
    {
        mission = MissionState::Instance();
        slots->names = {"Host", "Ann", "Ben", "Cy"};
        Application::Instance()->SetPlayerSlotTable(slots);
        // Gathers every record sent towards the clients; the slot left out is ignored here.
        links.toClients = [this](const std::uint8_t* data, std::size_t length, std::uint16_t,
                                 const protocol::SendParameters&) { relayed.emplace_back(data, data + length); };
        links.ownSlot = [] { return std::uint16_t(0); };
        links.now = [] { return kNow; };
        // Copy of every part of the mission's session except the votes, which become the recorder
        // below, so the handlers reach RecordedVotes instead of the mission's vote box.
        SessionAccess parts = mission->SessionParts();
        const SessionAccess access{parts.match, parts.roster, votes, parts.saves, parts.chat, parts.level};
        handlers::RegisterClientVotes(client, links, access);
        // Replies to a single asker land in answered, apart from records passed on to all clients.
        handlers::RegisterHostVotes(
            host, links,
            [this](const std::uint8_t* data, std::size_t length, std::uint16_t) {
                answered.emplace_back(data, data + length);
            },
            access);
    }
    void TearDown() override
    {
        mission->session.SetRole(NetworkRole::SinglePlayer);
        Application::Instance()->SetPlayerSlotTable(nullptr);
        DestroySingletons();
    }

    // Encodes a record under its remote identifier with a time stamp; the default kNow means no
    // time in transit.
    template <class R>
    static std::vector<std::uint8_t> Bytes(const R& record, std::uint32_t time = kNow)
    {
        return protocol::Encode(record, protocol::FindMessage(R::Id)->remoteId, time);
    }
    // The role is set before each dispatch, as the handlers follow the session's role.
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

    MissionState* mission = nullptr;
    RecordedVotes votes;
    std::shared_ptr<NamedPlayerSlots> slots = std::make_shared<NamedPlayerSlots>();
    handlers::HandlerLinks links;
    protocol::Dispatcher client{protocol::Side::Client};
    protocol::Dispatcher host{protocol::Side::Host};
    std::vector<std::vector<std::uint8_t>> relayed;
    std::vector<std::vector<std::uint8_t>> answered;
};

TEST_F(VoteRecordsToVotesTest, EachResultTheHostSendsEndsItsVoteAfterItsOutcome)
{
    struct Case {
        int type;
        std::uint8_t result;
        std::vector<std::string> calls;
    };
    // A kick or ban result reports its outcome and then cancels the vote of that type; a map
    // result only cancels; type 7 matches no vote and calls nothing.
    const std::vector<Case> cases = {
        {0, 1, {"kick 3 passed", "cancel 0"}},
        {0, 0, {"kick 3 failed", "cancel 0"}},
        {1, 1, {"ban 3 passed", "cancel 1"}},
        {1, 0, {"ban 3 failed", "cancel 1"}},
        {2, 1, {"cancel 2"}}, // the map vote's outcome is only shown
        {7, 1, {}},           // a type no vote has ends nothing
    };
    for (const Case& c : cases) {
        votes.calls.clear();
        ToClient(Bytes(protocol::VoteResultRecord{.type = c.type, .target = 3, .result = c.result}));
        EXPECT_EQ(votes.calls, c.calls) << "type " << c.type << " result " << int(c.result);
    }
}

TEST_F(VoteRecordsToVotesTest, AClientTakesTheHostsVoteLessItsTimeUnderWayInPlaceOfItsOwn)
{
    EXPECT_EQ(ToClient(Bytes(protocol::VoteRequestRecord{.type = 1, .duration = 60000, .target = 2, .team = 4},
                             kNow - 400))
                  .outcome,
              Outcome::Handled);
    // The running vote of type 1 is cancelled first, then restarted with 60000 - 400 = 59600 ms
    // left and the record's team 4.
    EXPECT_EQ(votes.calls, (std::vector<std::string>{"cancel 1", "start 2 1 59600 4"}));
    // A record that has been under way longer than its vote lasts starts one that is over.
    votes.calls.clear();
    ToClient(Bytes(protocol::VoteRequestRecord{.type = 0, .duration = 300, .target = 2, .team = 255}, kNow - 400));
    // 300 ms of vote less 400 ms in transit would go below zero, so the duration is held at 0.
    EXPECT_EQ(votes.calls, (std::vector<std::string>{"cancel 0", "start 2 0 0 255"}));
}

TEST_F(VoteRecordsToVotesTest, TheHostCountsAVoteForItsSenderAndPassesOnOnlyWhatTheVotesTook)
{
    // The record names slot 3 as its voter; the host counts it for its sender, slot 1.
    EXPECT_EQ(ToHost(Bytes(protocol::VoteCastRecord{.choice = 1, .voter = 3, .type = 2}), 1).outcome,
              Outcome::Handled);
    // Counted for slot 1, the sender, not for slot 3 named in the record; the order is slot, type,
    // choice.
    EXPECT_EQ(votes.calls, std::vector<std::string>{"cast 1 2 1"});
    ASSERT_EQ(relayed.size(), 1u);
    // The relayed copy carries the sender's slot 1 in bytes 2 and 3, low byte first, in place of
    // the forged voter.
    EXPECT_EQ(relayed[0][2], 1);
    EXPECT_EQ(relayed[0][3], 0);

    // Refused by the votes: nothing goes on, and a vote that cannot start answers its asker.
    votes.accept = false;
    relayed.clear();
    // With accept false, CastVote refuses, so the dispatch is refused and nothing is relayed.
    EXPECT_EQ(ToHost(Bytes(protocol::VoteCastRecord{.choice = 0, .voter = -1, .type = 2}), 2).outcome,
              Outcome::Refused);
    EXPECT_TRUE(relayed.empty());
    ToHost(Bytes(protocol::VoteRequestRecord{.type = 2, .duration = 60000, .target = NoPlayer, .team = 255}), 2);
    EXPECT_TRUE(relayed.empty());
    ASSERT_EQ(answered.size(), 1u);
    // The asker alone receives the single VoteInProgress byte.
    EXPECT_EQ(answered[0], std::vector<std::uint8_t>{protocol::VoteInProgress});
}

} // namespace
