// A dead player's way back in a hosted deathmatch running in one process: the fire key while dead
// asks for the squad's respawn once the respawn time has come, and the host's handler brings the
// squad back at its team's spawn point; early, living, foreign and unknown requests are refused.
#include "tests/mission/MissionFixture.h"
#include "tests/mission/MatchRules.h"
#include "mission/MissionState.h"
#include "tests/mission/MarkerMap.h"

#include "campaign/CampaignState.h"
#include "characters/level/NoLevel.h"
#include "characters/objects/CarriedItem.h"
#include "characters/level/RunningLevel.h"
#include "characters/player/Player.h"
#include "engine/core/RandomMT.h"
#include "mission/modes/GameMode.h"
#include "mission/rules/SquadSetup.h"
#include "multiplayer/ShellOverApplication.h"
#include "multiplayer/handlers/GameRecordHandlers.h"
#include "multiplayer/handlers/HandlerSupport.h"
#include "protocol/Dispatcher.h"
#include "protocol/Record.h"
#include "protocol/SquadRecords.h"
#include "tools/demodata/writers/MapWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// What the level sends to the host: only the respawn requests are kept.
class RequestRecordingSession : public NoLevel {
public:
    void SendEncoded(const protocol::EncodedRecord& encoded, protocol::Direction) override
    {
        if (auto request = protocol::DecodeOutgoing<protocol::SquadRespawnRecord>(encoded))
            asked.push_back(request->squad);
        if (auto respawn = protocol::DecodeOutgoing<protocol::RespawnCharacterRecord>(encoded))
            told.push_back(respawn->character);
    }
    std::vector<std::uint16_t> asked;
    std::vector<std::uint16_t> told;
};

constexpr std::uint16_t kOtherSlot = 1;

class RespawnRequestTest : public MissionFixture {
protected:
    void SetUp() override
    {
        MissionFixture::SetUp();
        UseDemoData();
        mission = MissionState::Instance();
        mission->links.findItemDefinition = ItemLookUp();
        source.rules.gameType = 0; // deathmatch
        source.rules.teamCount = 2;
        mission->match.SetGameRules(&source);
        mission->session.SetRole(NetworkRole::Host);
        seedMT(5);
        markermap::WriteMarkerMap("Test/respawnrequest.mpb",
                                  {{"multistart team1", 0.0f, 100.0f}, {"multistart team2", 0.0f, -100.0f}});
        std::snprintf(mission->session.missionFile, sizeof mission->session.missionFile, "%s",
                      "Test/respawnrequest.mpb");
        mission->BeginLevel();
        ASSERT_TRUE(mission->IsLevelLoaded()) << Log();
        ASSERT_NE(mission->gameMode, nullptr);
        mission->gameMode->clock = [this] { return now; };
        mission->gameMode->ResetTimers();
        Application::Instance()->SetState(mission);
        recording = std::make_unique<RunningLevel>(RunningLevel::Services{.network = &session});
        host.emplace(protocol::Side::Host, [this](const std::string& line) { lines.push_back(line); });
        handlers::RegisterGameRecords(client, *host, links, MissionState::Instance()->SessionParts(), shell);
    }

    void TearDown() override
    {
        recording.reset();
        if (mission->IsLevelPresent())
            mission->UnloadLevel();
        mission->session.SetRole(NetworkRole::SinglePlayer);
        mission->match.SetGameRules(nullptr);
        mission->links.findItemDefinition = nullptr;
        MissionFixture::TearDown();
    }

    // A dead one-soldier squad of the slot on the team, with a life left and its respawn time
    // (the death's time plus the settings' respawn delay) at `due`.
    Player* AddDeadSoldier(int slot, int team, bool local, std::uint32_t due)
    {
        Player* soldier = AddOneSoldierSquad(slot, team, local, local);
        if (!soldier)
            return nullptr;
        if (local) {
            mission->roster.localSquad = mission->roster.FindSquadOf(soldier);
            mission->roster.controlledCharacter = soldier;
        }
        soldier->SetLives(2);
        soldier->health = 0;
        soldier->respawnTime = int(due);
        soldier->SetPosition(60.0f, soldier->position.y, 0.0f);
        return soldier;
    }

    // The request as the host's loop takes it from the slot.
    protocol::DispatchResult Request(std::uint16_t squad, std::uint16_t sender)
    {
        std::vector<std::uint8_t> bytes = protocol::EncodeToSend(protocol::SquadRespawnRecord{.squad = squad}, false, now);
        return host->Dispatch(bytes.data(), bytes.size(), sender);
    }

    static std::uint16_t IdOf(const Player* soldier) { return std::uint16_t(soldier->GetSquad()->GetID()); }

    bool Shown(const char* text) const
    {
        for (const Application::Notice& notice : Application::Instance()->GetNotices())
            if (notice.text == text)
                return true;
        return false;
    }

    FixedRules source;
    RequestRecordingSession session;
    std::unique_ptr<RunningLevel> recording;
    handlers::HandlerLinks links;
    ShellOverApplication shell{*Application::Instance(), *Options::Instance()};
    protocol::Dispatcher client{protocol::Side::Client};
    std::optional<protocol::Dispatcher> host;
    std::vector<std::string> lines;
    MissionState* mission = nullptr;
    std::uint32_t now = 1000;
};

} // namespace

TEST_F(RespawnRequestTest, TheDeadPlayersFireBringsHisSquadBackAtItsSpawnPointOnceItsTimeHasCome)
{
    Player* player = AddDeadSoldier(kLocalSlot, 1, true, now + 3000);
    ASSERT_NE(player, nullptr);
    ASSERT_EQ(mission->roster.controlledCharacter, player);
    const std::uint16_t squad = IdOf(player);

    // Fire before the respawn time: remembered, nothing asked, not even by the frames that follow.
    mission->PerformAction(10, true);
    now += 2999;
    mission->Update();
    EXPECT_TRUE(session.asked.empty());
    EXPECT_EQ(mission->roster.respawnRequests, std::vector<std::uint16_t>{squad});
    // A request that comes early anyway changes nothing on the host.
    EXPECT_EQ(Request(squad, kLocalSlot).outcome, protocol::Outcome::Refused);
    EXPECT_EQ(player->health, 0);

    // At the respawn time the remembered request goes out once and the queue is done with.
    now += 1;
    mission->squads.ProcessRespawnRequests();
    EXPECT_EQ(session.asked, std::vector<std::uint16_t>{squad});
    EXPECT_TRUE(mission->roster.respawnRequests.empty());
    EXPECT_TRUE(Shown("Respawning"));

    // The host brings the squad back at its team's start.
    EXPECT_EQ(Request(squad, kLocalSlot).outcome, protocol::Outcome::Handled);
    EXPECT_GT(player->health, 0);
    EXPECT_LT(std::hypot(player->position.x - 0.0f, player->position.z - 100.0f), 10.0f)
        << player->position.x << " " << player->position.z;
}

TEST_F(RespawnRequestTest, RequestsOfTheLivingOfOtherSlotsAndOfNoSquadAreRefusedWithALogLine)
{
    Player* living = AddDeadSoldier(kLocalSlot, 1, true, now);
    ASSERT_NE(living, nullptr);
    living->ResetHealth();
    Player* foreign = AddDeadSoldier(kOtherSlot, 2, false, now);
    ASSERT_NE(foreign, nullptr);
    const struct {
        const char* name;
        std::uint16_t squad;
        const char* reason;
    } cases[] = {{"a living player", IdOf(living), "still fights"},
                 {"another slot's squad", IdOf(foreign), "is not player 0's"},
                 {"no squad", std::uint16_t(living->GetID()), "is missing or not a squad"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        lines.clear();
        host.emplace(protocol::Side::Host, [this](const std::string& line) { lines.push_back(line); });
        handlers::RegisterGameRecords(client, *host, links, MissionState::Instance()->SessionParts(), shell);
        const protocol::DispatchResult result = Request(c.squad, kLocalSlot);
        EXPECT_EQ(result.outcome, protocol::Outcome::Refused);
        EXPECT_NE(result.reason.find(c.reason), std::string::npos) << result.reason;
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find(c.reason), std::string::npos) << lines[0];
    }
    EXPECT_EQ(foreign->health, 0);

    // The living player's fire asks for nothing.
    mission->PerformAction(10, true);
    EXPECT_TRUE(session.asked.empty());
}

// The host brings back on its own a player's soldier whose respawn time has come: with his set-up's
// items, and every client is told, so that the player's own machine does not keep him dead.
TEST_F(RespawnRequestTest, TheHostsOwnRespawnCarriesTheSetUpsItemsAndIsToldToTheClients)
{
    Player* remote = AddDeadSoldier(kOtherSlot, 2, false, now - 1);
    ASSERT_NE(remote, nullptr);
    std::snprintf(mission->roster.FindSquadOf(remote)->setup.itemNames[0][1], SquadSetup::ItemNameSize, "%s", "M4");
    Player* waiting = AddDeadSoldier(kLocalSlot, 1, true, now + 1000);
    ASSERT_NE(waiting, nullptr);
    mission->Update();
    EXPECT_GT(remote->health, 0);
    EXPECT_EQ(waiting->health, 0);
    EXPECT_EQ(session.told, std::vector<std::uint16_t>{std::uint16_t(remote->GetID())});
    std::vector<std::string> carried;
    for (const CarriedItem* item : remote->GetInventory())
        carried.emplace_back(item->name);
    EXPECT_NE(std::find(carried.begin(), carried.end(), "M4"), carried.end());
    EXPECT_NE(std::find(carried.begin(), carried.end(), "Knife"), carried.end());
}

// A soldier the host brings back while he still stands (a forced respawn) comes back with one set
// of his set-up's items: what he carried goes, and is not left behind in the level either.
TEST_F(RespawnRequestTest, ASoldierBroughtBackAliveCarriesOneSetOfHisSetUpsItems)
{
    Player* remote = AddDeadSoldier(kOtherSlot, 2, false, now + 60000);
    ASSERT_NE(remote, nullptr);
    std::snprintf(mission->roster.FindSquadOf(remote)->setup.itemNames[0][1], SquadSetup::ItemNameSize, "%s", "M4");
    const auto names = [remote] {
        std::vector<std::string> carried;
        for (const CarriedItem* item : remote->GetInventory())
            carried.emplace_back(item->name);
        std::sort(carried.begin(), carried.end());
        return carried;
    };
    const std::vector<std::string> setUp{"Knife", "M4"};
    ASSERT_TRUE(mission->squads.RespawnCharacter(remote, true, true));
    ASSERT_EQ(names(), setUp);
    const std::size_t loose = mission->level.looseItems.size();
    std::vector<std::int16_t> before;
    for (CarriedItem* item : remote->GetInventory())
        before.push_back(item->GetID());

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_GT(remote->health, 0);
        ASSERT_TRUE(mission->squads.RespawnCharacter(remote, true, true));
        EXPECT_EQ(names(), setUp);
        EXPECT_EQ(mission->level.looseItems.size(), loose);
        for (CarriedItem* item : remote->GetInventory()) {
            EXPECT_EQ(item->owner, remote);
            EXPECT_EQ(GameObject::GetByID(item->GetID()), item);
        }
    }
    // The rifle he carried before is gone: its identifier names his new one or nothing.
    for (std::int16_t id : before) {
        const GameObject* object = GameObject::GetByID(id);
        const auto& inventory = remote->GetInventory();
        EXPECT_TRUE(object == nullptr || std::find(inventory.begin(), inventory.end(), object) != inventory.end())
            << "item " << id << " outlived its holder's respawn";
    }
}

// Death takes a soldier's collision and fall; coming back, by the host's respawn or by his squad's,
// gives them back, so that he stands on the ground and not where he was put above it.
TEST_F(RespawnRequestTest, ASoldierBroughtBackWalksAndFallsAgain)
{
    Player* single = AddDeadSoldier(kOtherSlot, 2, false, now + 60000);
    Player* member = AddDeadSoldier(kLocalSlot, 1, true, now + 60000);
    ASSERT_NE(single, nullptr);
    ASSERT_NE(member, nullptr);
    for (Player* soldier : {single, member})
        soldier->collides = soldier->gravity = false; // as the dead body's update leaves them
    ASSERT_TRUE(mission->squads.RespawnCharacter(single, true, true));
    mission->squads.RespawnSquad(mission->roster.FindSquadOf(member));
    for (Player* soldier : {single, member}) {
        EXPECT_GT(soldier->health, 0);
        EXPECT_TRUE(soldier->collides);
        EXPECT_TRUE(soldier->gravity);
    }
}

TEST_F(RespawnRequestTest, ARespawnAskedForOnAMapIsForgottenWhenTheMapEnds)
{
    Player* player = AddDeadSoldier(kLocalSlot, 1, true, now + 3000);
    ASSERT_NE(player, nullptr);
    mission->PerformAction(10, true);
    ASSERT_EQ(mission->roster.respawnRequests.size(), 1u);
    mission->match.OnMapCycle();
    EXPECT_TRUE(mission->roster.respawnRequests.empty());
    now += 3000;
    mission->squads.ProcessRespawnRequests();
    EXPECT_TRUE(session.asked.empty());
}
