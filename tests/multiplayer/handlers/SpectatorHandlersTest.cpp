// The host's order that a player spectates (169) on the client loop, on the demo mission of the
// real program started in this process: the local player's own slot turns spectator for the rest
// of the game, another slot's squads leave, the host's own client applies it too, and a record
// that names no player slot changes nothing.
#include "tests/multiplayer/HandlerRecords.h"
#include "tests/multiplayer/handlers/DemoMissionProgram.h"
#include "tests/multiplayer/handlers/HandlerSlots.h"

#include "characters/player/Player.h"
#include "engine/camera/Camera.h"
#include "mission/MissionState.h"
#include "mission/modes/GameMode.h"
#include "mission/rules/Squad.h"
#include "mission/spectators/Spectators.h"
#include "multiplayer/handlers/HandlerSupport.h"
#include "multiplayer/handlers/SpectatorHandlers.h"
#include "multiplayer/handlers/VoteHandlers.h"
#include "protocol/SessionRecords.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using handlertest::Shown;
using protocol::Outcome;

using handlertest::kOtherSlot;
using handlertest::kOwnSlot;

// Settings of a team game.
class FixedRules : public GameRulesSource {
public:
    GameRules Rules() override { return rules; }
    GameRules rules;
};

class SpectatorHandlersTest : public DemoMissionProgram {
protected:
    void SetUpOnMission() override
    {
        handlers::RegisterClientSpectators(loops.client, loops.links, mission->SessionParts());
        handlers::RegisterHostVotes(loops.host, loops.links, loops.ToPlayer(), mission->SessionParts(), Program().network->Shell());
        PlaceSquads();
    }

    // The demo squad becomes this player's (slot 0) and a one-soldier squad of slot 2 joins it.
    void PlaceSquads()
    {
        Squad* own = mission->roster.localSquad;
        ASSERT_NE(own, nullptr);
        own->playerSlot = kOwnSlot;
        for (int i = 0; i < own->GetMemberCount(); ++i)
            own->GetMember(i)->squadNumber = kOwnSlot;
        SquadSetup setup;
        setup.members[0] = 0;
        std::strcpy(setup.itemNames[0][0], "Knife");
        other = mission->squads.AddRemoteSquad(false, setup, kOtherSlot, nullptr, 0);
        ASSERT_NE(other, nullptr);
    }

    bool HasSquadOf(int slot) const
    {
        for (const auto& squad : mission->roster.squads)
            if (squad->playerSlot == slot && squad->GetMemberCount() > 0)
                return true;
        return false;
    }


    static std::vector<std::uint8_t> Force(std::uint16_t slot)
    {
        return protocol::Encode(protocol::ForceSpectatorRecord{.slot = slot}, protocol::ForceSpectator);
    }

    Squad* other = nullptr;
    FixedRules rules;
    handlertest::RecordLoops loops{[this](NetworkRole role) { mission->session.SetRole(role); }, kOwnSlot,
                                   [] { return 0u; }};
};

// A spectator may ask for no team at all (0, where the team key's round begins): the host grants
// it while the game has fewer than two teams and refuses it by its rules, not as a broken record,
// once there are two; a team past the eighth is refused as one.
TEST_F(SpectatorHandlersTest, TheHostWeighsASpectatorsRequestForNoTeamByItsRules)
{
    const struct {
        const char* name;
        int teamCount;
        std::uint8_t team;
        bool granted;
        const char* reason;
    } cases[] = {{"no team, one team in play", 1, 0, true, ""},
                 {"no team, two teams in play", 2, 0, false, "may not be chosen"},
                 {"team 9", 2, 9, false, "team 9"}};
    rules.rules.gameType = GameMode::DeathmatchType;
    rules.rules.autobalanceTeams = false;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        rules.rules.teamCount = c.teamCount;
        mission->match.SetGameRules(&rules);
        mission->gameMode = GameMode::Make(mission->ModeParts(), GameMode::DeathmatchType);
        loops.sent.clear();
        mission->roster.teams[3] = 5;
        std::vector<std::uint8_t> request =
            protocol::EncodeToSend(protocol::TeamChangeRecord{.team = c.team, .character = protocol::NoPlayer}, false);
        mission->session.SetRole(NetworkRole::Host);
        const protocol::DispatchResult result = loops.host.Dispatch(request.data(), request.size(), 3);
        EXPECT_EQ(result.outcome, c.granted ? Outcome::Handled : Outcome::Refused) << result.reason;
        EXPECT_NE(result.reason.find(c.reason), std::string::npos) << result.reason;
        EXPECT_EQ(mission->roster.teams[3], c.granted ? 0 : 5);
        // The answer to the asker, then the word to the others.
        ASSERT_EQ(loops.sent.size(), c.granted ? 2u : 0u);
        if (c.granted) {
            EXPECT_TRUE(loops.sent[0].toOne);
            EXPECT_FALSE(loops.sent[1].toOne);
            const auto answer = handlertest::Decoded<protocol::TeamChangeRecord>(loops.sent[0].bytes);
            EXPECT_EQ(answer.accepted, 1);
            EXPECT_EQ(answer.team, 0);
            EXPECT_EQ(answer.slot, 3);
        }
    }
    mission->gameMode.reset();
}

} // namespace

// A record that names no player slot, or is cut short, is refused and every squad stays; none
// comes the other way: the host takes no order to spectate from a client.
TEST_F(SpectatorHandlersTest, ARecordNamingNoPlayerSlotChangesNothing)
{
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
    } cases[] = {{"slot 32", Force(32)},
                 {"no player", Force(protocol::NoPlayer)},
                 {"cut short", {protocol::ForceSpectator, kOwnSlot}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(loops.ToClient(c.bytes), Outcome::Refused);
        EXPECT_TRUE(HasSquadOf(kOwnSlot));
        EXPECT_TRUE(HasSquadOf(kOtherSlot));
        EXPECT_FALSE(mission->roster.spectating);
    }

    EXPECT_NE(loops.ToHost(Force(kOtherSlot), 3), Outcome::Handled);
    EXPECT_TRUE(HasSquadOf(kOtherSlot));
}

// Another player's slot: his squads leave this machine's game, the local player plays on.
TEST_F(SpectatorHandlersTest, AnotherPlayersSlotTakesHisSquadsOutOfTheGame)
{
    Character* controlled = mission->roster.controlledCharacter;
    EXPECT_EQ(loops.ToClient(Force(kOtherSlot)), Outcome::Handled);
    EXPECT_FALSE(HasSquadOf(kOtherSlot));
    EXPECT_TRUE(HasSquadOf(kOwnSlot));
    EXPECT_EQ(mission->roster.controlledCharacter, controlled);
    EXPECT_FALSE(mission->roster.spectating);
    EXPECT_FALSE(Shown("You have been forced to spectator mode for the rest of the game."));
    // His slot gets no squad again on this map; the others' slots still do.
    EXPECT_TRUE(spectators::IsForcedSpectator(mission->roster, kOtherSlot));
    EXPECT_FALSE(spectators::IsForcedSpectator(mission->roster, kOwnSlot));
    EXPECT_FALSE(spectators::IsForcedSpectator(mission->roster, -1));
}

// The local player's own slot, on a client and on the host's own client alike: his squad leaves,
// he watches from the map's start with the camera free, marked as forced, and is told so; the
// next map starts him afresh.
TEST_F(SpectatorHandlersTest, TheLocalPlayersSlotMakesHimASpectatorOnClientAndHost)
{
    for (const bool hosting : {false, true}) {
        SCOPED_TRACE(hosting ? "host's own client" : "client");
        if (hosting) {
            mission->session.SetRole(NetworkRole::SinglePlayer);
            ASSERT_TRUE(mission->match.EnterMap("Maps/Demo/Demo.mis")) << programrun::ReadFile("q3D.log");
            // The order held for the game on the last map only.
            EXPECT_FALSE(mission->roster.spectating);
            EXPECT_FALSE(mission->roster.spectatorForced);
            EXPECT_FALSE(spectators::IsForcedSpectator(mission->roster, kOwnSlot));
            Application::Instance()->SetState(mission);
            Turn(2);
            PlaceSquads();
            Application::Instance()->ClearMessages();
        }
        EXPECT_EQ(loops.ToClient(Force(kOwnSlot), hosting), Outcome::Handled);
        EXPECT_FALSE(HasSquadOf(kOwnSlot));
        EXPECT_TRUE(HasSquadOf(kOtherSlot));
        EXPECT_EQ(mission->roster.localSquad, nullptr);
        EXPECT_EQ(mission->roster.controlledCharacter, nullptr);
        EXPECT_TRUE(mission->roster.spectating);
        EXPECT_TRUE(mission->roster.spectatorForced);
        EXPECT_TRUE(spectators::IsForcedSpectator(mission->roster, kOwnSlot));
        EXPECT_EQ(mission->level.camera->GetParent(), mission->level.root.get());
        EXPECT_TRUE(Shown("You have been forced to spectator mode for the rest of the game."));
    }
}

// A spectator's team change names no squad: the host grants it to his slot (his next squad joins
// that team) and tells him and the others; a squad that does not exist is still refused.
TEST_F(SpectatorHandlersTest, TheHostGrantsASpectatorsTeamChangeToHisSlot)
{
    const struct {
        const char* name;
        std::uint16_t character;
        bool granted;
    } cases[] = {{"a spectator, no squad", protocol::NoPlayer, true}, {"a squad that does not exist", 0xFFF0, false}};
    rules.rules.gameType = 0;
    rules.rules.teamCount = 2;
    mission->match.SetGameRules(&rules);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        loops.sent.clear();
        mission->roster.teams[3] = 0;
        std::vector<std::uint8_t> request =
            protocol::EncodeToSend(protocol::TeamChangeRecord{.team = 2, .character = c.character}, false);
        EXPECT_EQ(loops.ToHost(request, 3), c.granted ? Outcome::Handled : Outcome::Refused);
        EXPECT_EQ(mission->roster.teams[3], c.granted ? 2 : 0);
        // The answer to the asker, then the word to the others.
        ASSERT_EQ(loops.sent.size(), c.granted ? 2u : 0u);
        if (c.granted) {
            EXPECT_TRUE(loops.sent[0].toOne);
            EXPECT_EQ(loops.sent[0].slot, 3);
            EXPECT_FALSE(loops.sent[1].toOne);
            EXPECT_EQ(loops.sent[1].slot, 3);
            const auto answer = handlertest::Decoded<protocol::TeamChangeRecord>(loops.sent[0].bytes);
            EXPECT_EQ(answer.accepted, 1);
            EXPECT_EQ(answer.team, 2);
            EXPECT_EQ(answer.slot, 3);
        }
    }
}
