// The spectator's way out of a hosted deathmatch and back in, in one process: Escape of a dead
// player, the fire button of a spectator, a new model chosen while dead, and the spectator's free
// camera.
#include "tests/mission/MissionFixture.h"
#include "tests/mission/MatchRules.h"
#include "tests/mission/InjectedFrameClock.h"
#include "tests/mission/MarkerMap.h"
#include "tests/mission/ScriptedInput.h"

#include "app/framework/Options.h"
#include "campaign/CampaignState.h"
#include "characters/level/NoLevel.h"
#include "characters/level/RunningLevel.h"
#include "characters/player/Player.h"
#include "engine/camera/Camera.h"
#include "engine/core/RandomMT.h"
#include "mission/modes/GameMode.h"
#include "mission/rules/Squad.h"
#include "mission/rules/SquadSetup.h"
#include "mission/commands/CommandNetwork.h"
#include "mission/session/MissionNetwork.h"
#include "tests/mission/QuietNetwork.h"
#include "mission/spectators/SpectatorCamera.h"
#include "mission/spectators/Spectators.h"
#include "protocol/SessionRecords.h"
#include "protocol/SquadRecords.h"
#include "platform/os/VirtualKeys.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// What the level sends: the respawn requests, and the settings' respawn delay.
class SpectatorSession : public NoLevel {
public:
    void SendEncoded(const protocol::EncodedRecord& encoded, protocol::Direction) override
    {
        if (auto request = protocol::DecodeOutgoing<protocol::SquadRespawnRecord>(encoded))
            asked.push_back(request->squad);
    }
    CharacterServerSettings ServerSettings() override
    {
        CharacterServerSettings settings;
        settings.respawnDelay = respawnDelay;
        return settings;
    }
    std::vector<std::uint16_t> asked;
    std::uint32_t respawnDelay = 0;
};

// The host's administration, which a team request needs; nothing of it is used here.
class QuietCommands : public CommandNetwork {
public:
    bool KickPlayer(int) override { return false; }
    void BanPlayer(int, bool) override {}
    void SetMessageOfTheDay(const char*) override {}
    void SetServerName(const char*) override {}
};

// The mission's network: connected; what goes to the host is kept in `sent`.
class RecordingNetwork : public QuietNetwork {
public:
    bool StartServer(std::uint16_t) override { return true; }
    void StopServer() override {}
    bool IsServerActive() override { return true; }
    bool Connect(const char*) override { return true; }
    void Disconnect() override {}
    bool IsClientConnected() override { return true; }
    void ReceivePackets() override {}
    std::uint32_t Time() override { return 0; }
    CommandNetwork* Commands() override { return &commands; }
    QuietCommands commands;

    // The squads the local player gave up, named by his soldier, to the host.
    std::vector<std::uint16_t> Removed() const
    {
        std::vector<std::uint16_t> removed;
        for (const auto& [record, direction] : sent.Of<protocol::RemoveSquadsRecord>())
            if (direction.way == protocol::Direction::ToServer)
                removed.push_back(record.character);
        return removed;
    }
    // The team requests (team, squad) to the host, read from the bytes that go out (the record's
    // identifier, then its fields).
    std::vector<std::pair<int, int>> Asked() const
    {
        std::vector<std::pair<int, int>> asked;
        for (const SentRecords::Sent& s : sent.sent)
            if (!s.record.procedure && s.record.id == protocol::TeamChange &&
                s.direction.way == protocol::Direction::ToServer && s.record.bytes.size() >= 4)
                asked.push_back({s.record.bytes[1], std::int16_t(s.record.bytes[2] | (s.record.bytes[3] << 8))});
        return asked;
    }
};

class SpectatorModeTest : public MissionFixture {
protected:
    void SetUp() override
    {
        MissionFixture::SetUp();
        UseDemoData();
        mission = Mission();
        mission->links.findItemDefinition = ItemLookUp();
        source.rules.gameType = 0; // deathmatch
        source.rules.teamCount = 2;
        mission->match.SetGameRules(&source);
        mission->SetNetwork(&network);
        mission->session.SetRole(NetworkRole::Host);
        // The host's player plays from the start of the match, as the test harness's do, and
        // turns spectator here by his own Escape.
        mission->session.joinAtOnce = true;
        seedMT(5);
        markermap::WriteMarkerMap("Test/spectators.mpb",
                                  {{"multistart team1", 0.0f, 100.0f}, {"multistart team2", 0.0f, -100.0f}});
        std::snprintf(mission->session.missionFile, sizeof mission->session.missionFile, "%s", "Test/spectators.mpb");
        mission->BeginLevel();
        ASSERT_TRUE(mission->IsLevelLoaded()) << Log();
        ASSERT_NE(mission->gameMode, nullptr);
        mission->gameMode->clock = [this] { return now; };
        mission->gameMode->ResetTimers();
        App()->SetState(mission);
        running = std::make_unique<RunningLevel>(RunningLevel::Services{.network = &session});
        std::snprintf(model, sizeof model, "%s", Options::Instance()->GetModelName());
    }

    void TearDown() override
    {
        Options::Instance()->SetModelName(model);
        running.reset();
        if (mission->IsLevelPresent())
            mission->UnloadLevel();
        mission->roster.spectating = false;
        mission->roster.spectatorForced = false;
        mission->SetNetwork(nullptr);
        mission->session.SetRole(NetworkRole::SinglePlayer);
        mission->session.joinAtOnce = false;
        mission->match.SetGameRules(nullptr);
        mission->links.findItemDefinition = nullptr;
        MissionFixture::TearDown();
    }

    // The local squad of `members` soldiers in the model, the first `dead` of them dead with a
    // life left and their respawn time come.
    Squad* AddLocalSquad(int members, int dead, const char* squadModel = "us01")
    {
        SquadSetup setup;
        for (int i = 0; i < members; ++i)
            setup.members[i] = std::uint8_t(i);
        setup.team = 1;
        std::snprintf(setup.text, sizeof setup.text, "%s", squadModel);
        Squad* squad = mission->squads.CreatePlayerSquad(true, setup, kLocalSlot);
        EXPECT_NE(squad, nullptr);
        if (!squad)
            return nullptr;
        squad->setup = setup;
        mission->roster.localSquad = squad;
        mission->roster.controlledCharacter = squad->GetMember(0);
        for (int i = 0; i < squad->GetMemberCount(); ++i) {
            Player* soldier = squad->GetMember(i);
            soldier->controller = i == 0 ? Player::kLocalHuman : soldier->controller;
            soldier->SetLives(2);
            if (i < dead) {
                soldier->health = 0;
                soldier->respawnTime = int(now);
            }
        }
        return squad;
    }

    static bool Shown(const char* text)
    {
        for (const Application::Notice& notice : App()->GetNotices())
            if (notice.text == text)
                return true;
        return false;
    }

    // The local player turned spectator by his own Escape, at the current time.
    void BecomeSpectator()
    {
        ASSERT_NE(AddLocalSquad(1, 1), nullptr);
        mission->KeyDown(platform::os::VK_ESCAPE);
        ASSERT_TRUE(mission->roster.spectating);
        App()->ClearMessages();
    }

    FixedRules source;
    SpectatorSession session;
    RecordingNetwork network;
    std::unique_ptr<RunningLevel> running;
    MissionState* mission = nullptr;
    std::uint32_t now = 100000;
    char model[Options::ModelNameSize] = {};
};

} // namespace

// Escape of a dead player: refused while a member of his squad lives, and nothing outside a
// network game; once the whole squad is dead the host is told, the squad leaves and the camera
// is free at the map's start.
TEST_F(SpectatorModeTest, EscapeOfADeadPlayerMakesHimASpectatorOnceHisWholeSquadIsDead)
{
    const struct {
        const char* name;
        NetworkRole role;
        int members, dead;
        bool spectates;
        const char* shown;
    } cases[] = {
        {"a member still lives", NetworkRole::Host, 2, 1, false,
         "Your entire squad must be dead before you can spectate"},
        {"alone, all dead", NetworkRole::Host, 1, 1, true, "Entering spectator mode"},
        {"a client, all dead", NetworkRole::Client, 2, 2, true, "Entering spectator mode"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        mission->squads.RemovePlayerSquads(kLocalSlot);
        mission->roster.spectating = false;
        network.sent.sent.clear();
        App()->ClearMessages();
        // The squad is made as the host makes it; a client would read the host's files for it.
        mission->session.SetRole(NetworkRole::Host);
        Squad* squad = AddLocalSquad(c.members, c.dead);
        ASSERT_NE(squad, nullptr);
        mission->session.SetRole(c.role);
        const auto leader = std::uint16_t(squad->GetMember(0)->GetID());

        mission->KeyDown(platform::os::VK_ESCAPE);
        EXPECT_EQ(mission->roster.spectating, c.spectates);
        EXPECT_TRUE(Shown(c.shown));
        if (c.spectates) {
            EXPECT_EQ(network.Removed(), std::vector<std::uint16_t>{leader});
            EXPECT_EQ(mission->roster.localSquad, nullptr);
            EXPECT_EQ(mission->roster.controlledCharacter, nullptr);
            EXPECT_FALSE(mission->roster.spectatorForced);
            EXPECT_EQ(mission->level.camera->GetParent(), mission->level.root.get());
            // A second Escape is the spectator's own: no second notice.
            App()->ClearMessages();
            EXPECT_FALSE(mission->EnterSpectatorMode());
            EXPECT_FALSE(Shown("Entering spectator mode"));
        } else {
            EXPECT_TRUE(network.Removed().empty());
            EXPECT_EQ(mission->roster.localSquad, squad);
        }
        EXPECT_TRUE(mission->roster.respawnRequests.empty());
    }

    // Alone, the game has no spectators.
    mission->squads.RemovePlayerSquads(kLocalSlot);
    mission->roster.spectating = false;
    mission->session.SetRole(NetworkRole::SinglePlayer);
    ASSERT_NE(AddLocalSquad(1, 1), nullptr);
    EXPECT_FALSE(mission->EnterSpectatorMode());
    EXPECT_FALSE(mission->roster.spectating);
}

// The spectator's fire button asks to join once his respawn wait is over and the game runs; with
// lives counted only in the first minute, and never after the host forced him.
TEST_F(SpectatorModeTest, ASpectatorsFireAsksToJoinWhereTheRulesAllow)
{
    constexpr const char* tooLate = "You can't leave spectator mode after one minute has elapsed when lives are counted.";
    const struct {
        const char* name;
        int lives;
        float clock;
        bool forced;
        std::uint32_t waited; // ms since he turned spectator
        bool intermission;
        bool joins;
        const char* shown;
    } cases[] = {
        {"unlimited lives, late, forced", GameRules::UnlimitedLives, 500.0f, true, 5000, false, true, nullptr},
        {"lives counted, first minute", 3, 30.0f, false, 5000, false, true, nullptr},
        {"lives counted, exactly a minute", 3, 60.0f, false, 5000, false, true, nullptr},
        {"lives counted, after a minute", 3, 61.0f, false, 5000, false, false, tooLate},
        {"lives counted, forced", 3, 10.0f, true, 5000, false, false, tooLate},
        {"respawn wait not over", GameRules::UnlimitedLives, 10.0f, false, 4999, false, false, nullptr},
        {"intermission: the click is a ready toggle", GameRules::UnlimitedLives, 10.0f, false, 5000, true, false, nullptr},
    };
    session.respawnDelay = 5000;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BecomeSpectator();
        source.rules.lives = c.lives;
        mission->match.SetGameClock(c.clock);
        mission->roster.spectatorForced = c.forced;
        mission->match.SetMapChangeTime(c.intermission ? now + 30000 : 0);
        now += c.waited;

        // The click, as the player makes it.
        mission->MouseDown(0, 10, 10, false);
        EXPECT_EQ(mission->roster.spectating, !c.joins);
        if (c.shown)
            EXPECT_TRUE(Shown(c.shown));
        else
            EXPECT_TRUE(App()->GetNotices().empty());
        if (!c.joins)
            EXPECT_EQ(mission->roster.spectatorForced, c.forced);
        mission->match.SetMapChangeTime(0);
        mission->roster.spectating = false;
    }
}

// A spectator's team key asks the host for the next team of the cycle 0, 1 .. n after his own,
// naming no squad; with balancing, the next team as small as the smallest that the mode takes;
// and the team granted is the one his squad joins with when he asks to join.
TEST_F(SpectatorModeTest, ASpectatorsTeamKeyAsksForTheNextTeamAndHisSquadJoinsIt)
{
    // Two squads of team 1, none of team 2 or 3.
    for (int slot : {5, 6}) {
        SquadSetup setup;
        setup.members[0] = 0;
        setup.team = 1;
        ASSERT_NE(mission->squads.CreatePlayerSquad(false, setup, slot), nullptr);
    }
    BecomeSpectator();
    const struct {
        const char* name;
        int teams;
        bool balanced;
        int localTeam;
        std::vector<std::pair<int, int>> asked;
    } cases[] = {
        {"no teams", 0, false, 0, {}},
        {"from no team", 3, false, 0, {{1, -1}}},
        {"from team 2", 3, false, 2, {{3, -1}}},
        {"from the last team, around to none", 3, false, 3, {{0, -1}}},
        // Team 1 has two squads, the others none: from team 3 the cycle passes 0 (not a team the
        // deathmatch takes) and 1 (too many) to 2.
        {"balanced, the small team", 3, true, 3, {{2, -1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        network.sent.sent.clear();
        source.rules.teamCount = c.teams;
        source.rules.autobalanceTeams = c.balanced;
        mission->roster.localTeam = std::uint8_t(c.localTeam);
        mission->KeyDown('T');
        EXPECT_EQ(network.Asked(), c.asked);
    }

    // Granted team 3 while watching, he asks to join on it.
    source.rules.teamCount = 3;
    mission->squads.SetTeam(3, nullptr, true, kLocalSlot);
    now += 1000;
    EXPECT_TRUE(mission->TryLeaveSpectator());
    EXPECT_EQ(mission->roster.localSetup.team, 3);
}

// Free for all (no teams in the settings) is the same game everywhere a team is chosen: the
// spectator's team key and "/team" ask nothing of the host, and the game mode neither places a
// new player on a team nor lets one be joined; with teams all three do.
TEST_F(SpectatorModeTest, FreeForAllHasNoTeamToChangeToInTheKeyTheCommandOrTheMode)
{
    BecomeSpectator();
    const struct {
        const char* name;
        int teams;
        std::vector<std::pair<int, int>> askedByKey;
        std::vector<std::pair<int, int>> askedByCommand;
        const char* said;
        int chosen;
        bool joinable;
    } cases[] = {
        {"free for all", 0, {}, {}, "You cannot change teams in FFA mode", 0, false},
        {"two teams", 2, {{1, -1}}, {{2, -1}}, "", 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        source.rules.teamCount = c.teams;
        mission->roster.localTeam = 0;
        network.sent.sent.clear();
        App()->ClearMessages();
        mission->KeyDown('T');
        EXPECT_EQ(network.Asked(), c.askedByKey);
        network.sent.sent.clear();
        EXPECT_TRUE(mission->ExecuteCommand("team 2"));
        EXPECT_EQ(network.Asked(), c.askedByCommand);
        if (c.said[0])
            EXPECT_TRUE(Shown(c.said));
        EXPECT_EQ(mission->squads.ChooseTeam(), c.chosen);
        EXPECT_EQ(mission->squads.CanSelectTeam(1), c.joinable);
    }
}

// The dead player's fire after choosing another model: he comes back as a new squad in it, or,
// with lives counted, respawns as he was; without a change his squad's respawn is asked as ever.
// While a mate still fights neither happens: he is told so at once, and nothing waits to bring
// him back by itself later.
TEST_F(SpectatorModeTest, ANewModelChosenWhileDeadBringsThePlayerBackInIt)
{
    constexpr const char* mateAlive =
        "You cannot respawn until all members of your squad have died.  Change to another squadmember.";
    const struct {
        const char* name;
        const char* chosen;
        int lives;
        int members;
        bool reenters;
        bool respawnAsked;
        const char* shown;
    } cases[] = {
        {"same model", "us01", GameRules::UnlimitedLives, 1, false, true, "Respawning"},
        {"new model", "us02", GameRules::UnlimitedLives, 1, true, false, "Reentering game with new models"},
        {"new model, lives counted", "us02", 3, 1, false, true, "Lives are counted, cannot change current model."},
        {"same model, a mate alive", "us01", GameRules::UnlimitedLives, 2, false, false, mateAlive},
        {"new model, a mate alive", "us02", GameRules::UnlimitedLives, 2, false, false, mateAlive},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        mission->squads.RemovePlayerSquads(kLocalSlot);
        mission->roster.spectating = false;
        mission->roster.respawnRequests.clear();
        session.asked.clear();
        network.sent.sent.clear();
        App()->ClearMessages();
        source.rules.lives = c.lives;
        Squad* squad = AddLocalSquad(c.members, 1, "us01");
        ASSERT_NE(squad, nullptr);
        const auto squadId = std::uint16_t(squad->GetID());
        const auto leader = std::uint16_t(squad->GetMember(0)->GetID());
        Options::Instance()->SetModelName(c.chosen);

        mission->PerformAction(10, true);
        EXPECT_TRUE(Shown(c.shown));
        EXPECT_EQ(session.asked, c.respawnAsked ? std::vector<std::uint16_t>{squadId} : std::vector<std::uint16_t>{});
        if (c.reenters) {
            EXPECT_EQ(network.Removed(), std::vector<std::uint16_t>{leader});
            EXPECT_EQ(mission->roster.localSquad, nullptr);
            // Not a spectator: his client asks for the new squad, in the new model.
            EXPECT_FALSE(mission->roster.spectating);
            EXPECT_STREQ(mission->roster.localSetup.text, "us02");
        } else {
            EXPECT_TRUE(network.Removed().empty());
            EXPECT_EQ(mission->roster.localSquad, squad);
        }
        EXPECT_TRUE(mission->roster.respawnRequests.empty());
    }
}

// In the running level the spectator's camera hangs under the scene root and the held "Move
// Forward" key flies it where it looks at 60 units a second; the line tells him how to join.
TEST_F(SpectatorModeTest, TheRunningLevelFliesTheSpectatorsCameraWithTheMovementKeys)
{
    BecomeSpectator();
    injectedclock::Inject(mission, [] { return 1.0f / 30.0f; });
    Camera* camera = mission->level.camera;
    mission->Update(); // the pointer settles at the centre
    const Vector3 start = camera->position;
    const Vector3 ahead(camera->rotation(2, 0), camera->rotation(2, 1), camera->rotation(2, 2));
    // Held as the window procedure hands a key to the Application.
    App()->KeyDown('W');
    for (int frame = 0; frame < 30; ++frame)
        mission->Update();
    App()->KeyUp('W');
    EXPECT_EQ(camera->GetParent(), mission->level.root.get());
    const Vector3 flown = camera->position - start;
    EXPECT_NEAR((flown - ahead * 60.0f).Length(), 0.0f, 0.5f)
        << flown.x << " " << flown.y << " " << flown.z << " (one second at 1/30 s a frame)";
    EXPECT_TRUE(Shown("Spectating, press fire to join or press ESC for options."));

    // Asked to join, he sees that he waits.
    mission->roster.joinRequested = true;
    App()->ClearMessages();
    mission->Update();
    EXPECT_TRUE(Shown("Joining game, please wait."));
    mission->roster.joinRequested = false;

    // While the game waits for its players to load, the list of who has stands alone.
    mission->match.Start().waitingToStart = true;
    App()->ClearMessages();
    mission->Update();
    EXPECT_FALSE(Shown("Spectating, press fire to join or press ESC for options."));
    mission->match.Start().waitingToStart = false;
    injectedclock::Release(mission);
}

// The free camera: the mouse turns it as it turns a player's view, the turn keys by 2 radians a
// second, and the movement keys fly it along its own axes at 60 units a second, 140 running.
TEST(SpectatorCameraTest, MouseAndKeysTurnAndFlyTheCamera)
{
    using spectators::CameraInput;
    const struct {
        const char* name;
        CameraInput input;
        bool invert;
        float step;
        Vector3 position;    // from the origin, facing +z
        Vector3 forwardAxis; // the camera's z axis afterwards
    } cases[] = {
        {"forward", {.forward = true}, false, 0.5f, {0.0f, 0.0f, 30.0f}, {0.0f, 0.0f, 1.0f}},
        {"backward, running", {.backward = true, .run = true}, false, 0.5f, {0.0f, 0.0f, -70.0f}, {0.0f, 0.0f, 1.0f}},
        {"left and right cancel", {.left = true, .right = true}, false, 1.0f, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}},
        {"right", {.right = true}, false, 1.0f, {60.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}},
        // 2 rad/s for pi/4 s: a quarter turn, the z axis swung onto -x or +x.
        {"turn right a quarter", {.turnRight = true}, false, 0.7853982f, {}, {-1.0f, 0.0f, 0.0f}},
        {"turn left a quarter", {.turnLeft = true}, false, 0.7853982f, {}, {1.0f, 0.0f, 0.0f}},
        // Sensitivity 5 gives a factor 1: 100 pixels x field of view 1 x 0.003 = 0.3 rad.
        {"mouse right", {.dx = 100}, false, 0.0f, {}, {-std::sin(0.3f), 0.0f, std::cos(0.3f)}},
        {"mouse down", {.dy = 100}, false, 0.0f, {}, {0.0f, -std::sin(0.3f), std::cos(0.3f)}},
        {"mouse down, inverted", {.dy = 100}, true, 0.0f, {}, {0.0f, std::sin(0.3f), std::cos(0.3f)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SceneNode camera;
        spectators::CameraSettings settings;
        settings.invertY = c.invert;
        spectators::MoveCamera(camera, c.input, settings, c.step);
        EXPECT_NEAR(camera.position.x, c.position.x, 1e-3f);
        EXPECT_NEAR(camera.position.y, c.position.y, 1e-3f);
        EXPECT_NEAR(camera.position.z, c.position.z, 1e-3f);
        const Matrix3& r = camera.rotation;
        EXPECT_NEAR(std::fabs(r(2, 0)), std::fabs(c.forwardAxis.x), 1e-4f);
        EXPECT_NEAR(std::fabs(r(2, 1)), std::fabs(c.forwardAxis.y), 1e-4f);
        EXPECT_NEAR(r(2, 2), c.forwardAxis.z, 1e-4f);
    }

    // The turn keys and the mouse turn the same way for the same sign.
    SceneNode byKey, byMouse;
    spectators::MoveCamera(byKey, {.turnRight = true}, {}, 0.1f);
    spectators::MoveCamera(byMouse, {.dx = 50}, {}, 0.0f);
    EXPECT_GT(byKey.rotation(2, 0) * byMouse.rotation(2, 0), 0.0f);

    // Turned by the mouse, the camera flies where it looks and keeps its side axis level.
    SceneNode camera;
    spectators::MoveCamera(camera, {.dx = 200, .dy = -100}, {}, 0.0f);
    const Matrix3& r = camera.rotation;
    EXPECT_NEAR(r(0, 1), 0.0f, 1e-5f) << "the pitch rolled the camera";
    const Vector3 ahead(r(2, 0), r(2, 1), r(2, 2));
    spectators::MoveCamera(camera, {.forward = true}, {}, 1.0f);
    EXPECT_NEAR((camera.position - ahead * 60.0f).Length(), 0.0f, 1e-3f);
}

// The rule of the fire button alone, for what the mission cannot easily stand in: a player who
// has a character, and a game not networked.
TEST(SpectatorRulesTest, AFireButtonIsNoJoinRequestForAPlayerOrOutsideANetworkGame)
{
    spectators::LeaveState state;
    state.connected = state.spectating = state.waitOver = state.gameRuns = true;
    EXPECT_EQ(spectators::LeaveRule(state), spectators::LeaveVerdict::Join);
    const struct {
        const char* name;
        bool spectators::LeaveState::*field;
        bool value;
    } cases[] = {{"not networked", &spectators::LeaveState::connected, false},
                 {"not spectating", &spectators::LeaveState::spectating, false},
                 {"has a character", &spectators::LeaveState::hasPlayer, true}};
    for (const auto& c : cases) {
        spectators::LeaveState changed = state;
        changed.*c.field = c.value;
        EXPECT_EQ(spectators::LeaveRule(changed), spectators::LeaveVerdict::NotNow) << c.name;
    }
    EXPECT_FALSE(spectators::HasPlayerSetupChanged("", "us02")) << "a squad that recorded no model";
    EXPECT_FALSE(spectators::HasPlayerSetupChanged("us01", "us01"));
    EXPECT_TRUE(spectators::HasPlayerSetupChanged("us01", "us02"));
}

// With balancing the key walks the real teams from the spectator's own, taking the first as small
// as the smallest; "no team" only when none is.
TEST(SpectatorTeamChoiceTest, BalancedTeamKeyPrefersARealTeamOverNoTeam)
{
    struct Counts {
        int squads[4];
        bool takesNoTeam;
    };
    const struct {
        const char* name;
        int local;
        Counts counts;
        int expected;
    } cases[] = {
        {"after the last team, the smallest first team", 3, {{0, 0, 2, 2}, true}, 1},
        {"the next small team after his own", 1, {{0, 1, 2, 1}, true}, 3},
        {"none as small that the mode takes: no team", 1, {{0, 2, 2, 2}, true}, 0},
        {"not even no team", 1, {{0, 2, 2, 2}, false}, -1},
    };
    for (const auto& c : cases) {
        spectators::TeamChoice choice;
        choice.localTeam = c.local;
        choice.teamCount = 3;
        choice.balanced = true;
        choice.fewestTeam = c.expected > 0 ? c.expected : 1;
        choice.context = &c.counts;
        choice.squadsOf = [](const void* context, int team) { return static_cast<const Counts*>(context)->squads[team]; };
        choice.accepts = [](const void* context, int team) {
            const Counts& counts = *static_cast<const Counts*>(context);
            return team != 0 ? counts.squads[team] < 2 : counts.takesNoTeam;
        };
        EXPECT_EQ(spectators::NextTeam(choice), c.expected) << c.name;
    }
}
