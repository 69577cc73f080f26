// The squad soldier itself: squad membership, the voice folders, the model fallback, slots and
// teams, damage scaling and the saved block.
#include <algorithm>
#include <cstring>
#include <functional>
#include <string>

#include "engine/core/q3DError.h"
#include "tests/characters/CampaignRecorder.h"
#include "tests/characters/SessionFake.h"
#include "tests/characters/player/PlayerFixture.h"

namespace {

// Returns a copy of the bytes from index from to the end. The saved-block tests use it to cut off
// the Soldier part so only the Player block's own bytes are compared; from must not exceed
// all.size().
std::vector<std::uint8_t> Tail(const std::vector<std::uint8_t>& all, std::size_t from)
{
    return std::vector<std::uint8_t>(all.begin() + std::ptrdiff_t(from), all.end());
}

} // namespace

TEST_F(PlayerTest, AFullSquadRefusesASixthMemberWithALogLineAndLeavingKeepsTheOthersInOrder)
{
    // Five members fill the roster: the next AddMember with a new soldier is refused.
    MakeSquad(5);
    SquadRoster& squad = *roster;
    EXPECT_TRUE(squad.AddMember(members[2].get())); // already listed: not listed twice
    EXPECT_EQ(squad.GetMemberCount(), 5);
    // A soldier built outside the fixture's squad, used only to try a sixth join.
    Player sixth(5, Player::kComputer, nullptr, nullptr, "GameData/Models/us01");
    // Without a device the engine log line goes to standard error, where the test reads it.
    Application::Instance()->SetDevice(nullptr);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(squad.AddMember(&sixth));
    const std::string log = testing::internal::GetCapturedStderr();
    // The device is put back straight after the capture, so the checks below and later tests run
    // with it as before.
    Application::Instance()->SetDevice(device);
    EXPECT_NE(log.find("is full"), std::string::npos) << log;
    EXPECT_EQ(squad.GetMemberCount(), 5);
    // A slot past the member count reads as nullptr, not as the refused soldier.
    EXPECT_EQ(squad.GetMember(5), nullptr);

    // Removal closes the gap: the members after the leaver move down one index, so member 4 ends
    // at index 3.
    squad.RemoveMember(members[1].get());
    ASSERT_EQ(squad.GetMemberCount(), 4);
    EXPECT_EQ(squad.GetMember(0), members[0].get());
    EXPECT_EQ(squad.GetMember(1), members[2].get());
    EXPECT_EQ(squad.GetMember(3), members[4].get());
    EXPECT_EQ(squad.IndexOf(members[1].get()), -1);

    // A soldier that goes leaves the squad.
    everyone.erase(std::find(everyone.begin(), everyone.end(), members[3].get()));
    // Destroying the soldier takes him out of the roster too: the count drops to 3 and member 4
    // moves down to index 2.
    members[3].reset();
    EXPECT_EQ(squad.GetMemberCount(), 3);
    EXPECT_EQ(squad.GetMember(2), members[4].get());
}

TEST_F(PlayerTest, VoiceFoldersCountUpToEightAndAMissingFolderOrSetIsAnError)
{
    MakeVoiceFolders(10);
    // Ten folders exist but the count stops at kMaxSets.
    EXPECT_EQ(PlayerVoices::CountVoiceFolders(), PlayerVoices::kMaxSets);
    // With the whole Sound tree gone, building any player throws, so the fixture must rebuild
    // folders before the next construction.
    std::filesystem::remove_all("Sound");
    try {
        Player lonely(0, Player::kLocalHuman, nullptr, nullptr, "GameData/Models/us01");
        FAIL() << "constructed without voices";
    } catch (const q3DError& error) {
        EXPECT_STREQ(error.GetText(), "No Player voices (Sound/Avoice*) found");
    }

    MakeVoiceFolders(3);
    // With three sets the valid indices are 0 to 2: 3 is one past the end and both negatives are
    // refused the same way.
    for (const int set : {3, -1, -4}) {
        voiceSets = {set};
        try {
            Player unvoiced(0, Player::kLocalHuman, nullptr, nullptr, "GameData/Models/us01");
            ADD_FAILURE() << "constructed with voice set " << set << " of 3";
        } catch (const q3DError& error) {
            EXPECT_STREQ(error.GetText(), "Invalid voice index for character Soldier0") << set;
        }
    }
    // The failed constructions leave the set count at the three folders made above.
    EXPECT_EQ(PlayerVoices::GetSetCount(), 3);
    // Index 2, the last of the three sets, is accepted and kept as the soldier's voice set.
    voiceSets = {2};
    Player lastSet(0, Player::kLocalHuman, nullptr, nullptr, "GameData/Models/us01");
    EXPECT_EQ(lastSet.GetVoiceSet(), 2);
}

TEST_F(PlayerTest, AMissingModelFallsBackByNameAndAHighSlotIsStoredLessTen)
{
    // An existing model path comes back unchanged. A missing one, or a null name, gives
    // kFallbackModel.
    EXPECT_EQ(Player::ResolveModelName("GameData/Models/us01"), "GameData/Models/us01");
    EXPECT_EQ(Player::ResolveModelName("GameData/Models/nobody"), Player::kFallbackModel);
    EXPECT_EQ(Player::ResolveModelName(nullptr), Player::kFallbackModel);

    // The name is passed as a writable array so the check below can show the constructor leaves
    // the caller's text alone while falling back.
    const char caller[] = "GameData/Models/nobody";
    Player soldier(12, Player::kComputer, nullptr, nullptr, caller);
    EXPECT_STREQ(caller, "GameData/Models/nobody");
    EXPECT_NE(soldier.GetModel(), nullptr);
    // Slot 12 is kept as 12 - 10 = 2, with highSlot set to 1 to mark that ten was taken off.
    EXPECT_EQ(soldier.GetSquadSlot(), 2);
    EXPECT_EQ(soldier.highSlot, 1);
    EXPECT_EQ(soldier.kind, Character::SquadKind);
    EXPECT_EQ(soldier.GetController(), Player::kComputer);
    EXPECT_TRUE(soldier.alerted);
    EXPECT_TRUE(soldier.collides);
    // A newly built soldier starts with 255 lives.
    EXPECT_EQ(soldier.GetLives(), 255);
}

TEST_F(PlayerTest, SquadNumbersOutsideTheSlotsAndTeamsOutsideOneToEightAreIgnored)
{
    Player soldier(0, Player::kComputer, nullptr, nullptr, "GameData/Models/us01");
    struct Case {
        int squadNumber;
        int expectedNumber;
        int team;
        int expectedTeam;
    };
    // The cases run in order on one soldier: an out-of-range value is ignored, so its expected
    // result is the value left by the case before. For example, 32 keeps the 31 just set, team 9
    // keeps 8, and team 0 keeps 1.
    const Case cases[] = {{5, 5, 2, 2}, {31, 31, 8, 8}, {32, 31, 9, 8}, {-1, -1, 1, 1}, {-2, -1, 0, 1}};
    for (const Case& c : cases) {
        soldier.SetSquadNumber(std::int16_t(c.squadNumber));
        soldier.SetTeam(c.team);
        EXPECT_EQ(soldier.squadNumber, c.expectedNumber) << c.squadNumber;
        EXPECT_EQ(soldier.team, c.expectedTeam) << c.team;
    }
}

TEST_F(PlayerTest, JoiningAFullSquadChangesNothingAndLeavingTakesOutTheLeaversOwnEntry)
{
    MakeSquad(5);
    members[0]->SetSquadNumber(3);
    members[0]->SetTeam(2);
    Player extra(5, Player::kComputer, nullptr, nullptr, "GameData/Models/us01");
    // Set so the refused join below can show the flag is untouched when the squad is full.
    extra.joinNearestSquad = 1;
    // The roster already holds five, so this join leaves the soldier without a squad and the count
    // at five.
    extra.JoinSquad(members[0].get());
    EXPECT_EQ(extra.GetSquad(), nullptr);
    EXPECT_EQ(roster->GetMemberCount(), 5);
    EXPECT_EQ(extra.joinNearestSquad, 1);

    // An Ally leaving is the third member; the others keep their order.
    members[1]->roles |= Character::Ally;
    // After leaving, the soldier has no squad and squad number -1, and joinNearestSquad is set
    // back to 1.
    members[2]->LeaveSquad();
    ASSERT_EQ(roster->GetMemberCount(), 4);
    EXPECT_EQ(roster->GetMember(1), members[1].get());
    EXPECT_EQ(roster->GetMember(2), members[3].get());
    EXPECT_EQ(members[2]->GetSquad(), nullptr);
    EXPECT_EQ(members[2]->squadNumber, -1);
    EXPECT_EQ(members[2]->joinNearestSquad, 1);

    // The height is kept to show that a successful join lifts the soldier 3.0 above where he
    // stood.
    const float height = extra.position.y;
    // With a place free, the soldier joins through member 0 and takes that member's squad number 3
    // and team 2, clearing joinNearestSquad.
    extra.JoinSquad(members[0].get());
    EXPECT_EQ(extra.GetSquad(), roster.get());
    EXPECT_EQ(roster->GetMember(4), &extra);
    EXPECT_EQ(extra.squadNumber, 3);
    EXPECT_EQ(extra.team, 2);
    EXPECT_EQ(extra.joinNearestSquad, 0);
    EXPECT_FLOAT_EQ(extra.position.y, height + 3.0f);
    extra.LeaveSquad();
}

TEST_F(PlayerTest, DamageIsScaledByDifficultyRealismAndToughness)
{
    Player soldier(0, Player::kComputer, nullptr, nullptr, "GameData/Models/us01");
    struct Case {
        int difficulty, realism;
        float toughness;
        int amount, expected;
    };
    // Worked rows: difficulty 0 halves (91 gives 45, rounded down) and difficulty 2 doubles (30
    // gives 60). Realism 0 cuts 90 to 9 at difficulty 0 and 500 to 25 at difficulty 1. Toughness
    // 1.0 turns 90 into 72, toughness 2.5 turns 9 into 4, and 5.0 or 6.0 leave 0, so the result
    // never goes below zero.
    const Case cases[] = {
        {1, 1, 0.0f, 90, 90},  {0, 1, 0.0f, 91, 45},  {2, 1, 0.0f, 30, 60},   {0, 0, 0.0f, 90, 9},
        {1, 0, 0.0f, 500, 25}, {1, 1, 1.0f, 90, 72},  {0, 0, 2.5f, 90, 4},    {1, 1, 5.0f, 40, 0}, {1, 1, 6.0f, 40, 0},
    };
    for (const Case& c : cases) {
        options->SetOption(Options::Difficulty, c.difficulty);
        options->SetOption(Options::DamageRealism, c.realism);
        soldier.toughnessOverride = c.toughness;
        EXPECT_EQ(soldier.ScaleDamage(c.amount), c.expected)
            << c.difficulty << " " << c.realism << " " << c.toughness << " " << c.amount;
    }
}

TEST_F(PlayerTest, ThePlayersRulesHoldWhenTheSoldierIsReachedAsACharacter)
{
    Player soldier(0, Player::kComputer, nullptr, nullptr, "GameData/Models/us01");
    Character& character = soldier;
    soldier.stamina = 5.0f;
    // Through the Character reference the call still gives the Player's result, 0.8 of the base
    // steadiness when stamina is low, so the override is reached virtually.
    EXPECT_FLOAT_EQ(character.GetSteadiness(), soldier.Character::GetSteadiness() * 0.8f) << "a tired soldier";
    soldier.lives = 0;
    // Called through the base class, the Player's version still resets lives to 255.
    character.ResetLives();
    EXPECT_EQ(soldier.lives, 255) << "outside a network game";
}

// A forced use of the held item brings a squad soldier out of the stunned loop first (his stamina
// back to full); an unforced use, or a soldier not in the loop, leaves the stamina alone.
TEST_F(PlayerTest, AForcedUseEndsTheStunnedLoopFirst)
{
    struct Case {
        int previousAction;
        bool force;
        float stamina;
    };
    // The first two cases differ only in force, and the third uses a previousAction of 0. Only the
    // forced case restores stamina to 100; the others keep the 20 set below.
    const Case cases[] = {{38, true, 100.0f}, {38, false, 20.0f}, {0, true, 20.0f}};
    for (const Case& c : cases) {
        // Each case builds a fresh soldier, so stamina and the previous action carry nothing over
        // from the case before.
        Player soldier(0, Player::kComputer, nullptr, nullptr, "GameData/Models/us01");
        auto* rifle = new TestItem("Rifle", 0, CarriedItem::Weapon);
        soldier.PickUpItem(rifle, true);
        soldier.SelectItem(rifle);
        soldier.previousAction = c.previousAction;
        soldier.stamina = 20.0f;
        soldier.UseHeldItem(c.force);
        EXPECT_FLOAT_EQ(soldier.stamina, c.stamina) << c.previousAction << " " << c.force;
        // The rifle was allocated with new and handed to the inventory; the inventory is emptied
        // before the soldier leaves scope each pass.
        soldier.DeleteInventory();
    }
}

TEST_F(PlayerTest, ATutorialTakesNoDamageButTheSoldierIsUnderFire)
{
    levelFake.tutorial = true;
    Player soldier(0, Player::kComputer, nullptr, nullptr, "GameData/Models/us01");
    soldier.toughnessOverride = 0.0f;
    // With toughness 0 the scaled blow is the full 40, so any change in health here comes from the
    // tutorial rule alone.
    soldier.TakeDamage(40, soldier.position, Vector3(0, 0, 1), nullptr, -1, -1, true);
    EXPECT_EQ(soldier.health, 100);
    EXPECT_EQ(soldier.underFire, 1);
    // While under fire in the tutorial, action 21 cannot be started.
    EXPECT_FALSE(soldier.StartAction(21, true));

    levelFake.tutorial = false;
    // Outside the tutorial the same blow costs the full 40, leaving 60.
    soldier.TakeDamage(40, soldier.position, Vector3(0, 0, 1), nullptr, -1, -1, true);
    EXPECT_EQ(soldier.health, 60);
}

// Only a client of another machine's server leaves a hit to the host: a soldier of a host's own
// squad is under fire as in a game alone.
TEST_F(PlayerTest, AHostsSoldierIsUnderFireWhereAClientsLeavesItToTheHost)
{
    for (const bool hosting : {false, true}) {
        SessionFake session;
        Player soldier(0, Player::kComputer, nullptr, nullptr, "GameData/Models/us01");
        soldier.toughnessOverride = 0.0f;
        session.connected = true;
        session.hosting = hosting;
        // A fresh soldier and session on each pass, so underFire starts from zero for both host
        // and client.
        soldier.TakeDamage(10, soldier.position, Vector3(0, 0, 1), nullptr, -1, -1, true);
        EXPECT_EQ(soldier.underFire, hosting ? 1 : 0) << (hosting ? "host" : "client");
    }
}

TEST_F(PlayerTest, ThePlayerBlockHasItsLayoutAndRoundTrips)
{
    MakeSquad(2);
    Player& soldier = *members[1];
    soldier.SetSquadNumber(7);
    soldier.mapProperty = 0x2A;
    soldier.order = OrderHoldPosition;
    soldier.fireMode = HoldFire;
    soldier.joinTrigger = 12;
    soldier.joinNearestSquad = 1;
    soldier.stamina = 42.5f;
    soldier.normalFieldOfView = 0.9f;

    // A large scratch buffer receives only the Soldier part of the save; its end position marks
    // where the Player block begins in the full save.
    std::vector<std::uint8_t> soldierBlock(1 << 16);
    SaveStream prefix = SaveStream::OnMemory(soldierBlock.data(), std::uint32_t(soldierBlock.size()));
    soldier.Soldier::Save(&prefix);
    const std::vector<std::uint8_t> all = SaveToMemory(soldier);
    // The Player block is 27 bytes: 1 + 2 + 2 + 1 + 4 + 4 + 4 + 1 + 4 + 4.
    ASSERT_EQ(all.size(), prefix.position + 27u);
    // Layout in order: version byte 4, squad number, squad ID, map property, order, fire mode,
    // join trigger, joinNearestSquad, stamina and field of view.
    const Bytes expected = Bytes()
                               .u8(4)
                               .u16(7)
                               .u16(std::uint16_t(roster->GetID()))
                               .u8(0x2A)
                               .i32(OrderHoldPosition)
                               .i32(HoldFire)
                               .i32(12)
                               .u8(1)
                               .f32(42.5f)
                               .f32(0.9f);
    EXPECT_EQ(Tail(all, prefix.position), expected.data);

    // Loaded into a soldier outside any squad: it joins the saved squad and takes its number
    // and team from the first member.
    members[0]->SetSquadNumber(7);
    members[0]->SetTeam(3);
    // Removing the saved soldier leaves member 0 alone, so the loaded soldier takes index 1.
    roster->RemoveMember(&soldier);
    Player loaded(1, Player::kComputer, nullptr, nullptr, "GameData/Models/us01");
    LoadFromMemory(loaded, all);
    EXPECT_EQ(loaded.GetSquad(), roster.get());
    EXPECT_EQ(roster->IndexOf(&loaded), 1);
    EXPECT_EQ(loaded.squadNumber, 7);
    EXPECT_EQ(loaded.team, 3);
    EXPECT_EQ(loaded.order, OrderHoldPosition);
    EXPECT_EQ(loaded.fireMode, HoldFire);
    EXPECT_EQ(loaded.joinTrigger, 12);
    EXPECT_EQ(loaded.joinNearestSquad, 1);
    EXPECT_FLOAT_EQ(loaded.stamina, 42.5f);
    EXPECT_FLOAT_EQ(loaded.normalFieldOfView, 0.9f);
    // After loading, attachOffset reads 7.0.
    EXPECT_FLOAT_EQ(loaded.attachOffset, 7.0f);
    // Saving the loaded soldier again gives the same 27 bytes, so the block round-trips.
    EXPECT_EQ(Tail(SaveToMemory(loaded), prefix.position), expected.data);
    roster->RemoveMember(&loaded);
}

// A soldier loaded into a squad comes back 3.0 above its saved place and falls onto it; it joins
// the leader's formation unless it already held its position before the block was read: the
// order in the block does not decide. Loaded outside any squad, it stays where it was saved.
TEST_F(PlayerTest, ALoadedSquadSoldierIsLiftedAndJoinsTheFormationUnlessItAlreadyHeldItsPosition)
{
    Formation::LoadDirectory("GameData/Formations");
    struct Case {
        const char* name;
        int heldOrder;
        int savedOrder;
        bool inSquad;
        bool joins;
    };
    // The first and third cases show that the order held before loading decides: a soldier already
    // holding its position stays out of the formation even though it was saved following.
    const Case cases[] = {
        {"just built, saved holding its position", OrderFollow, OrderHoldPosition, true, true},
        {"just built, saved following", OrderFollow, OrderFollow, true, true},
        {"holding its position, saved following", OrderHoldPosition, OrderFollow, true, false},
        {"saved outside any squad", OrderFollow, OrderFollow, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeSquad(2);
        Player& leader = *members[0];
        Player& soldier = *members[1];
        leader.SetFormation("Wedge.for");
        ASSERT_TRUE(leader.LeadsFormation());
        // y = 5 is the saved height: loaded into a squad it comes back at 8, loaded outside any
        // squad at 5.
        soldier.SetPosition(10.0f, 5.0f, 4.0f);
        soldier.order = c.savedOrder;
        if (!c.inSquad)
            soldier.LeaveSquad();
        const std::vector<std::uint8_t> saved = SaveToMemory(soldier);
        // The original leaves so the loaded copy can take its place in the roster.
        soldier.LeaveSquad();

        Player loaded(1, Player::kComputer, nullptr, nullptr, "GameData/Models/us01");
        // The order held before loading is set here; the loaded order then comes from the block.
        loaded.order = c.heldOrder;
        LoadFromMemory(loaded, saved);
        EXPECT_EQ(loaded.GetSquad(), c.inSquad ? roster.get() : nullptr);
        EXPECT_FLOAT_EQ(loaded.position.x, 10.0f);
        EXPECT_FLOAT_EQ(loaded.position.y, c.inSquad ? 8.0f : 5.0f);
        EXPECT_FLOAT_EQ(loaded.position.z, 4.0f);
        EXPECT_EQ(loaded.collides, c.inSquad);
        EXPECT_EQ(loaded.gravity, c.inSquad);
        EXPECT_EQ(loaded.GetFormationLeader(), c.joins ? &leader : nullptr);
        EXPECT_EQ(loaded.order, c.savedOrder);
        loaded.LeaveSquad();
        leader.LeaveFormation();
        ReleaseSquad();
    }
}

TEST_F(PlayerTest, AWrongVersionOrAShortPlayerBlockIsRefusedBeforeAnyOfItIsApplied)
{
    MakeSquad(1);
    Player& soldier = *members[0];
    soldier.order = OrderHoldPosition;
    std::vector<std::uint8_t> bytes = SaveToMemory(soldier);
    std::vector<std::uint8_t> prefixBuffer(1 << 16);
    SaveStream prefix = SaveStream::OnMemory(prefixBuffer.data(), std::uint32_t(prefixBuffer.size()));
    soldier.Soldier::Save(&prefix);

    Player target(3, Player::kComputer, nullptr, nullptr, "GameData/Models/us01");
    target.order = OrderMoveFinished;
    std::vector<std::uint8_t> wrong = bytes;
    // The byte at prefix.position is the Player block's version. Writing 3 there must make the
    // load throw before anything else is read.
    wrong[prefix.position] = 3;
    try {
        LoadFromMemory(target, wrong);
        FAIL() << "version 3 accepted";
    } catch (const q3DError& error) {
        EXPECT_STREQ(error.GetText(), "Incorrection version number in Player block");
    }

    // Dropping the last two bytes cuts into the final field, so the load runs out of data.
    std::vector<std::uint8_t> shortBlock(bytes.begin(), bytes.end() - 2);
    EXPECT_THROW(LoadFromMemory(target, shortBlock), q3DError);
    // Neither failed load changed the target: no squad joined, the order kept, and the roster
    // still at one.
    EXPECT_EQ(target.GetSquad(), nullptr);
    EXPECT_EQ(target.order, OrderMoveFinished);
    EXPECT_EQ(roster->GetMemberCount(), 1);
}

TEST_F(PlayerTest, ASquadThatGoesFirstLeavesItsMembersWithoutIt)
{
    MakeSquad(2);
    // Destroying the roster first leaves both members with no squad pointer.
    roster.reset();
    EXPECT_EQ(members[0]->GetSquad(), nullptr);
    EXPECT_EQ(members[1]->GetSquad(), nullptr);
    // Without a squad, SetOrder is ignored and the member keeps OrderFollow.
    members[1]->SetOrder(OrderHoldPosition); // no squad: nothing happens
    EXPECT_EQ(members[1]->order, OrderFollow);
}

TEST_F(PlayerTest, DamageAndDeathKeepTheCampaignsSquadRecords)
{
    CampaignRecorder campaign;
    campaign.skill = 0.0f;
    std::vector<std::pair<int, float>>& stats = campaign.stats;
    std::vector<std::pair<int, float>>& morale = campaign.morale;
    const int& bonusCleared = campaign.bonusCleared;
    const int& squadBonusCleared = campaign.squadBonusCleared;
    MakeSquad(2);
    Player& soldier = *members[1];

    // A blow of 20 leaves 80 health and records 20 under counter 8.
    soldier.TakeDamage(20, soldier.position, Vector3(0, 0, 1), nullptr, -1, -1, true);
    EXPECT_EQ(soldier.health, 80);
    const std::vector<std::pair<int, float>> damageStats{{8, 20.0f}};
    EXPECT_EQ(stats, damageStats);
    // Morale is logged for four slots: the hit soldier in slot 1 loses 20 × 0.05 = 1.0 and each
    // other slot loses 20 × 0.01 = 0.2.
    const std::vector<std::pair<int, float>> damageMorale{{0, -0.2f}, {1, -1.0f}, {2, -0.2f}, {3, -0.2f}};
    ASSERT_EQ(morale.size(), damageMorale.size());
    for (std::size_t i = 0; i < morale.size(); ++i) {
        EXPECT_EQ(morale[i].first, damageMorale[i].first);
        EXPECT_FLOAT_EQ(morale[i].second, damageMorale[i].second);
    }
    EXPECT_EQ(bonusCleared, 1);
    EXPECT_EQ(squadBonusCleared, 3);

    stats.clear();
    morale.clear();
    soldier.zoomed = 1;
    soldier.directTurnTime = 2.0f;
    // Dying clears zoom and direct turn time. In the death stats, counter 5 appears once and
    // counter 6 three times.
    soldier.Die(false, -1, -1, "");
    const std::vector<std::pair<int, float>> deathStats{{6, 1.0f}, {5, 1.0f}, {6, 1.0f}, {6, 1.0f}};
    EXPECT_EQ(stats, deathStats);
    EXPECT_EQ(morale.size(), 3u);
    EXPECT_EQ(soldier.zoomed, 0);
    EXPECT_EQ(soldier.directTurnTime, 0.0f);
    EXPECT_EQ(soldier.diedWhileControlled, 0);

    Player& leader = *members[0];
    leader.health = 0;
    // Called with true, Die sets diedWhileControlled; the call with false above leaves it at 0.
    leader.Die(true, -1, -1, "");
    EXPECT_EQ(leader.diedWhileControlled, 1);
}

// The campaign counts the blow as the difficulty, realism and toughness left it, a killing blow
// too. His own morale falls by 0.05 and the others' by 0.01 of it.
TEST_F(PlayerTest, TheCampaignCountsTheBlowAsScaledWhateverHealthWasLeft)
{
    CampaignRecorder campaign;
    campaign.skill = 0.0f;
    const struct {
        int health, blow, lost;
    } cases[] = {{100, 20, 20}, {100, 100, 100}, {30, 250, 250}, {1, 1000, 1000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.health << " health, a blow of " << c.blow);
        everyone.clear();
        members.clear();
        roster.reset();
        MakeSquad(2);
        Player& soldier = *members[1];
        soldier.health = c.health;
        campaign.stats.clear();
        campaign.morale.clear();
        soldier.TakeDamage(c.blow, soldier.position, Vector3(0, 0, 1), nullptr, -1, -1, true);
        float healthLost = 0.0f;
        for (const auto& [counter, value] : campaign.stats)
            healthLost += counter == 8 ? value : 0.0f;
        EXPECT_EQ(healthLost, float(c.lost));
        // A killing blow first costs the others their 2 points for the death; the blow's share follows.
        ASSERT_EQ(campaign.morale.size(), soldier.health > 0 ? 4u : 7u);
        // Only the last four morale entries belong to the blow; on a kill the three death entries
        // come first. For a blow of 100, the soldier's own slot loses 5 and each other slot loses
        // 1.
        for (std::size_t i = campaign.morale.size() - 4; i < campaign.morale.size(); ++i) {
            const auto& [slot, amount] = campaign.morale[i];
            EXPECT_FLOAT_EQ(amount, (slot == soldier.GetSquadSlot() ? -0.05f : -0.01f) * float(c.lost)) << slot;
        }
    }
}

// However a soldier dies, with his health still above zero or already spent by the blow, the
// campaign counts him once: a man lost, an AI squad mate lost and -2 morale for each of the others.
TEST_F(PlayerTest, EveryDeathInTheCampaignIsCountedOnce)
{
    CampaignRecorder campaign;
    struct Case {
        const char* how;
        std::function<void(Player&)> kill;
    };
    // Each row kills the soldier a different way: by damage, by a fire hit on 1 health, and by two
    // direct Die calls with different arguments.
    const Case cases[] = {
        {"shot", [](Player& p) { p.TakeDamage(1000, p.position, Vector3(0, 0, 1), nullptr, -1, -1, true); }},
        {"burnt", [](Player& p) {
             p.health = 1;
             p.OnHit(2, p.position, Vector3(), nullptr, -1, 0, "Fire");
         }},
        {"told to die", [](Player& p) { p.Die(false, -1, -1, ""); }},
        {"run over", [](Player& p) { p.Die(true, -1, 1, "Jeep"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        everyone.clear();
        members.clear();
        roster.reset();
        MakeSquad(2);
        Player& soldier = *members[1];
        campaign.stats.clear();
        campaign.morale.clear();
        c.kill(soldier);
        ASSERT_LT(soldier.health, 1);
        soldier.Die(true, -1, -1, ""); // a second report of the same death
        // The totals are summed from the logs after both the kill and the second Die, so any
        // double count would show as 2, 6 or 6.
        int menLost = 0, matesLost = 0, moraleLost = 0;
        for (const auto& [counter, value] : campaign.stats) {
            menLost += counter == 5 ? int(value) : 0;
            matesLost += counter == 6 ? int(value) : 0;
        }
        for (const auto& [slot, amount] : campaign.morale)
            moraleLost += amount == -2.0f && slot != soldier.GetSquadSlot() ? 1 : 0;
        EXPECT_EQ(menLost, 1);
        EXPECT_EQ(matesLost, 3);
        EXPECT_EQ(moraleLost, 3);
    }
}
