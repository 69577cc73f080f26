// The host's order that a player spectates (169) on the client loop, on the demo mission of the
// real program started in this process: the local player's own slot turns spectator for the rest
// of the game, another slot's squads leave, the host's own client applies it too, and a record
// that names no player slot changes nothing.
#include "tests/multiplayer/handlers/DemoMissionProgram.h"

#include "characters/player/Player.h"
#include "engine/camera/Camera.h"
#include "mission/MissionState.h"
#include "mission/rules/Squad.h"
#include "mission/spectators/Spectators.h"
#include "multiplayer/handlers/HandlerSupport.h"
#include "multiplayer/handlers/SpectatorHandlers.h"
#include "multiplayer/handlers/VoteHandlers.h"
#include "multiplayer/protocol/SessionRecords.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using protocol::Outcome;

constexpr std::uint16_t kOwnSlot = 0;
constexpr std::uint16_t kOtherSlot = 2;

// Settings of a team game.
class FixedRules : public GameRulesSource {
public:
    GameRules Rules() override { return rules; }
    GameRules rules;
};

class SpectatorHandlersTest : public DemoMissionProgram {
protected:
    void SetUp() override
    {
        DemoMissionProgram::SetUp();
        if (HasFatalFailure())
            return;
        links.ownSlot = [] { return kOwnSlot; };
        const auto keep = [this](const std::string& line) { lines.push_back(line); };
        client = protocol::Dispatcher(protocol::Side::Client, keep);
        host = protocol::Dispatcher(protocol::Side::Host, keep);
        handlers::RegisterClientSpectators(client, links, MissionState::Instance()->SessionParts());
        links.toClients = [this](const std::uint8_t* data, std::size_t length, std::uint16_t except,
                                 const protocol::SendParameters&) { toOthers.push_back({data, data + length}); };
        handlers::RegisterHostVotes(host, links, [this](const std::uint8_t* data, std::size_t length, std::uint16_t slot) {
            toAsker.push_back({data, data + length});
            askerSlot = slot;
        }, MissionState::Instance()->SessionParts());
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

    static bool Shown(const char* text)
    {
        for (const Application::Notice& notice : Application::Instance()->GetNotices())
            if (notice.text == text)
                return true;
        return false;
    }

    static std::vector<std::uint8_t> Force(std::uint16_t slot)
    {
        return protocol::Encode(protocol::ForceSpectatorRecord{.slot = slot}, protocol::ForceSpectator);
    }

    Outcome ToClient(std::vector<std::uint8_t> record, bool hosting = false)
    {
        mission->session.SetRole(hosting ? NetworkRole::Host : NetworkRole::Client);
        return client.Dispatch(record.data(), record.size()).outcome;
    }

    Squad* other = nullptr;
    FixedRules rules;
    std::vector<std::string> lines;
    std::vector<std::vector<std::uint8_t>> toOthers, toAsker;
    std::uint16_t askerSlot = protocol::NoPlayer;
    handlers::HandlerLinks links;
    protocol::Dispatcher client{protocol::Side::Client};
    protocol::Dispatcher host{protocol::Side::Host};
};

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
        EXPECT_EQ(ToClient(c.bytes), Outcome::Refused);
        EXPECT_TRUE(HasSquadOf(kOwnSlot));
        EXPECT_TRUE(HasSquadOf(kOtherSlot));
        EXPECT_FALSE(mission->roster.spectating);
    }

    std::vector<std::uint8_t> fromClient = Force(kOtherSlot);
    mission->session.SetRole(NetworkRole::Host);
    EXPECT_NE(host.Dispatch(fromClient.data(), fromClient.size(), 3).outcome, Outcome::Handled);
    EXPECT_TRUE(HasSquadOf(kOtherSlot));
}

// Another player's slot: his squads leave this machine's game, the local player plays on.
TEST_F(SpectatorHandlersTest, AnotherPlayersSlotTakesHisSquadsOutOfTheGame)
{
    Character* controlled = mission->roster.controlledCharacter;
    EXPECT_EQ(ToClient(Force(kOtherSlot)), Outcome::Handled);
    EXPECT_FALSE(HasSquadOf(kOtherSlot));
    EXPECT_TRUE(HasSquadOf(kOwnSlot));
    EXPECT_EQ(mission->roster.controlledCharacter, controlled);
    EXPECT_FALSE(mission->roster.spectating);
    EXPECT_FALSE(Shown("You have been forced to spectator mode for the rest of the game."));
    // His slot gets no squad again on this map; the others' slots still do.
    EXPECT_TRUE(spectators::IsForcedSpectator(*mission, kOtherSlot));
    EXPECT_FALSE(spectators::IsForcedSpectator(*mission, kOwnSlot));
    EXPECT_FALSE(spectators::IsForcedSpectator(*mission, -1));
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
            EXPECT_FALSE(spectators::IsForcedSpectator(*mission, kOwnSlot));
            Application::Instance()->SetState(mission);
            Turn(2);
            PlaceSquads();
            Application::Instance()->ClearMessages();
        }
        EXPECT_EQ(ToClient(Force(kOwnSlot), hosting), Outcome::Handled);
        EXPECT_FALSE(HasSquadOf(kOwnSlot));
        EXPECT_TRUE(HasSquadOf(kOtherSlot));
        EXPECT_EQ(mission->roster.localSquad, nullptr);
        EXPECT_EQ(mission->roster.controlledCharacter, nullptr);
        EXPECT_TRUE(mission->roster.spectating);
        EXPECT_TRUE(mission->roster.spectatorForced);
        EXPECT_TRUE(spectators::IsForcedSpectator(*mission, kOwnSlot));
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
        toOthers.clear();
        toAsker.clear();
        mission->roster.teams[3] = 0;
        std::vector<std::uint8_t> request =
            protocol::EncodeToSend(protocol::TeamChangeRecord{.team = 2, .character = c.character}, false);
        mission->session.SetRole(NetworkRole::Host);
        const Outcome outcome = host.Dispatch(request.data(), request.size(), 3).outcome;
        EXPECT_EQ(outcome, c.granted ? Outcome::Handled : Outcome::Refused);
        EXPECT_EQ(mission->roster.teams[3], c.granted ? 2 : 0);
        EXPECT_EQ(toAsker.size(), c.granted ? 1u : 0u);
        EXPECT_EQ(toOthers.size(), c.granted ? 1u : 0u);
        if (c.granted && toAsker.size() == 1) {
            EXPECT_EQ(askerSlot, 3);
            protocol::TeamChangeRecord answer;
            std::string why;
            ASSERT_TRUE(protocol::Decode(toAsker[0].data(), toAsker[0].size(), answer, why)) << why;
            EXPECT_EQ(answer.accepted, 1);
            EXPECT_EQ(answer.team, 2);
            EXPECT_EQ(answer.slot, 3);
        }
    }
}
