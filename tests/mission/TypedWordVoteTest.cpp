// The typed-word detector of the cheat words and the votes of a network game, on an injected
// clock and an injected table of the player slots in use.
#include "mission/commands/MissionCommands.h"
#include "mission/commands/TypedWordDetector.h"
#include "mission/commands/Vote.h"

#include <gtest/gtest.h>

#include <bitset>
#include <string>

namespace {

TEST(TypedWordDetectorTest, FirstAddedWordFoundAnywhereWinsAndClearsTheText)
{
    TypedWordDetector detector(3);
    EXPECT_EQ(detector.AddWord("zop"), 0);
    EXPECT_EQ(detector.AddWord("Vix"), 1);
    detector.SetText("SAY VIX AND ZOP");
    EXPECT_EQ(detector.Match(), 0); // both occur: the one added first wins
    EXPECT_EQ(detector.Text(), "");
    detector.SetText("xxVIXxx");
    EXPECT_EQ(detector.Match(), 1); // a substring of longer text
    detector.SetText("vix"); // not upper-cased: no hit, the text stays
    EXPECT_EQ(detector.Match(), -1);
    EXPECT_EQ(detector.Text(), "vix");

    // 62 characters are stored, 63 refused; a full list refuses more.
    EXPECT_EQ(detector.AddWord(std::string(63, 'a').c_str()), -1);
    EXPECT_EQ(detector.AddWord(std::string(62, 'a').c_str()), 2);
    EXPECT_EQ(detector.AddWord("more"), -1);
    EXPECT_EQ(detector.WordCount(), 3);
}

TEST(TypedWordDetectorTest, TheCheatListHoldsItsTwentyFourWordsInOrder)
{
    MissionCommands commands;
    EXPECT_EQ(commands.cheatWords.WordCount(), 24);
    EXPECT_EQ(commands.cheatWords.AddWord("extra"), -1);
    for (int i = 0; i < MissionCommands::CheatCount; ++i) {
        std::string upper = MissionCommands::CheatWords[i];
        for (char& c : upper)
            c = char(std::toupper(static_cast<unsigned char>(c)));
        commands.cheatWords.SetText(("  " + upper + " 3").c_str());
        // "vorpa" alone holds no earlier word, nor does any other: each finds itself.
        EXPECT_EQ(commands.cheatWords.Match(), i) << upper;
    }
    EXPECT_STREQ(MissionCommands::CheatWords[MissionCommands::Plumbquart], "plumbquart");
    EXPECT_STREQ(MissionCommands::CheatWords[MissionCommands::Gobbets], "gobbets");
}

class VoteTest : public testing::Test {
protected:
    void SetUp() override
    {
        world.now = [this] { return now; };
        world.slotInUse = [this](int slot) { return slot >= 0 && slot < 32 && inUse[std::size_t(slot)]; };
    }
    void Players(int count)
    {
        inUse.reset();
        for (int i = 0; i < count; ++i)
            inUse.set(std::size_t(i));
    }

    std::uint32_t now = 1000;
    std::bitset<32> inUse;
    std::uint8_t teams[32] = {};
    VoteWorld world;
};

TEST_F(VoteTest, UndecidedVotersCountAgainstAPassAndTheRatioDecides)
{
    struct Case {
        int players;
        float ratio;
        int yes, no;
        bool passes;
        bool fails;
    };
    const Case cases[] = {
        {10, 0.51f, 6, 0, true, false},  // 6 of 10 while 4 have not answered
        {10, 0.51f, 5, 0, false, false}, // 5 of 10 is below; 5 undecided can still carry it
        {10, 0.51f, 5, 5, false, true},  // all answered, half is below 0.51
        {10, 0.51f, 0, 5, false, true},  // 5 undecided cannot reach the 6 needed
        {4, 0.75f, 3, 0, true, false},   // exactly the kick-and-ban share
        {4, 0.75f, 2, 1, false, false},  // the one undecided can still make it 3
        {4, 0.75f, 1, 2, false, true},   // one undecided cannot reach 3
        {1, 0.51f, 0, 0, false, false},  // the one voter still may answer
    };
    for (const Case& c : cases) {
        Players(c.players);
        Vote vote(world);
        EXPECT_EQ(vote.Start(c.ratio, 60000, Vote::EveryTeam, teams), now + 60000);
        for (int i = 0; i < c.yes; ++i)
            vote.Cast(i, Vote::Yes);
        for (int i = c.yes; i < c.yes + c.no; ++i)
            vote.Cast(i, Vote::No);
        const std::string name = std::to_string(c.players) + " players, " + std::to_string(c.yes) + " yes, " +
                                 std::to_string(c.no) + " no";
        EXPECT_EQ(vote.HasPassed(), c.passes) << name;
        if (!c.passes)
            EXPECT_EQ(vote.HasFailed(), c.fails) << name;
        // Either answer ends the vote.
        EXPECT_EQ(vote.IsActive(), !c.passes && !c.fails) << name;
    }
    Players(10);
    Vote vote(world);
    vote.Start(0.51f, 60000, Vote::EveryTeam, teams);
    EXPECT_EQ(vote.RequiredYesVotes(), 6);
}

TEST_F(VoteTest, NoEligibleVoterFailsAtOnceAndTheTimeRunsOut)
{
    Players(0);
    Vote empty(world);
    empty.Start(0.51f, 60000, Vote::EveryTeam, teams);
    EXPECT_FALSE(empty.HasPassed());
    EXPECT_TRUE(empty.HasFailed());
    EXPECT_FALSE(empty.IsActive());

    Players(3);
    Vote vote(world);
    vote.Start(0.51f, 60000, Vote::EveryTeam, teams);
    now += 59000;
    EXPECT_EQ(vote.GetTimeLeft(), 1000u);
    EXPECT_FALSE(vote.HasFailed());
    now += 1000; // the end time itself still counts
    vote.Cast(0, Vote::Yes);
    EXPECT_FALSE(vote.HasFailed());
    now += 1;
    EXPECT_EQ(vote.GetTimeLeft(), 0u);
    vote.Cast(1, Vote::Yes); // two of three would carry it, but the time is over
    EXPECT_FALSE(vote.HasPassed());
    EXPECT_TRUE(vote.HasFailed());
    EXPECT_FALSE(vote.Cast(2, Vote::Yes)); // answers to an ended vote are dropped
}

TEST_F(VoteTest, ATeamFilterCountsOnlyThatTeamAndSlotsOutsideTheTableAreRefused)
{
    Players(6);
    for (int i = 0; i < 6; ++i)
        teams[i] = std::uint8_t(i < 2 ? 3 : 4);
    Vote vote(world);
    vote.Start(0.51f, 60000, 3, teams);
    vote.Cast(2, Vote::No);
    vote.Cast(3, Vote::No);
    int yes, no, undecided;
    vote.Count(yes, no, undecided);
    EXPECT_EQ(yes + no + undecided, 2); // the other team is not counted at all
    EXPECT_EQ(no, 0);
    EXPECT_FALSE(vote.Cast(32, Vote::Yes));
    EXPECT_FALSE(vote.Cast(-1, Vote::Yes));
    EXPECT_FALSE(vote.Cast(127, Vote::Yes));
    EXPECT_TRUE(vote.Cast(0, Vote::Yes));
    EXPECT_FALSE(vote.HasPassed()); // 1 of the team's 2 is below 0.51
    EXPECT_TRUE(vote.Cast(1, Vote::Yes));
    EXPECT_TRUE(vote.HasPassed());
}

TEST_F(VoteTest, TheBoxRunsOneVoteATypeAndKeepsTheTargets)
{
    Players(4);
    VoteBox box;
    box.world = world;
    EXPECT_TRUE(box.Start(3, VoteBox::Kick, 60000, Vote::EveryTeam, teams));
    EXPECT_FALSE(box.Start(2, VoteBox::Kick, 60000, Vote::EveryTeam, teams)); // a second request is refused
    EXPECT_TRUE(box.Start(2, VoteBox::NextMap, 60000, Vote::EveryTeam, teams)); // another type starts
    EXPECT_FALSE(box.Start(1, 3, 60000, Vote::EveryTeam, teams));
    EXPECT_EQ(box.Target(VoteBox::Kick), 3);
    EXPECT_EQ(box.Target(VoteBox::NextMap), -1);
    EXPECT_FLOAT_EQ(box.Get(VoteBox::Kick)->Ratio(), 0.51f);
    EXPECT_FLOAT_EQ(VoteBox::RatioOf(VoteBox::KickBan), 0.75f);
    EXPECT_TRUE(box.Cast(1, VoteBox::Kick, Vote::Yes));
    EXPECT_FALSE(box.Cast(1, VoteBox::KickBan, Vote::Yes));
    EXPECT_FALSE(box.Cast(1, 7, Vote::Yes));
    box.Cancel(VoteBox::Kick);
    EXPECT_FALSE(box.Get(VoteBox::Kick)->IsActive());
    EXPECT_TRUE(box.Get(VoteBox::NextMap)->IsActive());
}

} // namespace
