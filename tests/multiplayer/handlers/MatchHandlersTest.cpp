// The state of the host's game on both receive loops: the start countdown (130), the game clock
// (131), a running mission (151), the pause (159), the wait for the players to load (162) and who
// has (163/164), the end request (182, 186); what the host sends of it, to a joining player too,
// on the small stand-ins of the mission. On the demo mission of the real program started in this
// process: the countdown's end in the session's frame, the pause key, the host's wait for its
// players after loading a saved game and its saves' identifiers; and the corner clock of the HUD.
#include "tests/multiplayer/handlers/DemoMissionProgram.h"
#include "tests/multiplayer/handlers/FakeSessionTest.h"
#include "tests/multiplayer/handlers/HandlerSlots.h"
#include "tests/app/NamedPlayerSlots.h"
#include "tests/app/ProgramRun.h"
#include "tests/mission/InjectedFrameClock.h"
#include "tests/mission/QuietNetwork.h"

#include "app/framework/Application.h"
#include "app/program/Program.h"
#include "characters/player/Player.h"
#include "mission/MissionState.h"
#include "mission/drawing/HudClock.h"
#include "mission/drawing/ModeTexts.h"
#include "mission/modes/DeathmatchGameMode.h"
#include "mission/modes/GameMode.h"
#include "mission/rules/Squad.h"
#include "mission/save/NetworkSaves.h"
#include "mission/session/MatchStart.h"
#include "mission/session/MissionNetwork.h"
#include "mission/session/PlayerLoaded.h"
#include "multiplayer/senders/GameSession.h"
#include "tests/multiplayer/RecordingTransport.h"
#include "multiplayer/GameNetwork.h"
#include "multiplayer/handlers/HandlerSupport.h"
#include "multiplayer/handlers/MatchHandlers.h"
#include "multiplayer/handlers/SaveHandlers.h"
#include "protocol/SessionRecords.h"
#include "renderer/Device.h"
#include "platform/os/VirtualKeys.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using handlertest::Sent;
using handlertest::Shown;
using protocol::NoPlayer;
using protocol::Outcome;

using handlertest::kOtherSlot;
using handlertest::kOwnSlot;
using handlertest::kPlayerSlot;

constexpr std::uint32_t kMatchNow = 90000;

// The mission's network whose session sends through the game's session over a transport that
// keeps the bytes: a record to the players lands in `sent`, one to the host in `toServer`.
class SendsNetwork : public QuietNetwork {
public:
    SendsNetwork(const NetworkRoleSource& role, std::vector<handlertest::Sent>& sent, std::vector<std::vector<std::uint8_t>>& toServer)
        : transport(sent, toServer), session(transport, role)
    {
    }
    NetworkSession& Session() override { return session; }
    std::uint16_t OwnSlot() override { return ownSlot; }

    struct Transport : RecordingTransport {
        Transport(std::vector<handlertest::Sent>& sent, std::vector<std::vector<std::uint8_t>>& toServer)
            : toPlayers(sent), toHost(toServer)
        {
            now = kMatchNow;
        }
        bool SendToServer(const void* data, std::size_t length, platform::net::PacketPriority,
                          platform::net::PacketReliability, int) override
        {
            const auto* bytes = static_cast<const std::uint8_t*>(data);
            toHost.push_back({bytes, bytes + length});
            return true;
        }
        bool SendToClients(const void* data, std::size_t length, std::uint16_t except, platform::net::PacketPriority,
                           platform::net::PacketReliability, int) override
        {
            const auto* bytes = static_cast<const std::uint8_t*>(data);
            toPlayers.push_back({{bytes, bytes + length}, except, false});
            return true;
        }
        bool SendToPlayer(const void* data, std::size_t length, std::uint16_t slot, platform::net::PacketPriority,
                          platform::net::PacketReliability, int) override
        {
            const auto* bytes = static_cast<const std::uint8_t*>(data);
            toPlayers.push_back({{bytes, bytes + length}, slot, true});
            return true;
        }
        std::vector<handlertest::Sent>& toPlayers;
        std::vector<std::vector<std::uint8_t>>& toHost;
    };
    Transport transport;
    GameSession session;
    std::uint16_t ownSlot = kOwnSlot;
};

std::vector<std::uint8_t> Loaded(std::uint8_t member, std::int16_t previousSlot, std::uint16_t slot,
                                 std::uint8_t id = protocol::FinishedLoading)
{
    return protocol::Encode(protocol::FinishedLoadingRecord{.flag = member, .previousSlot = previousSlot, .slot = slot},
                            id);
}

// The match handlers of both loops on the stand-ins of the mission.
class MatchHandlersTest : public FakeSessionTest {
protected:
    MatchHandlersTest()
    {
        fake.match.now = kMatchNow;
        handlers::RegisterClientMatch(loops.client, loops.links, mission, shell);
        handlers::RegisterHostMatch(loops.host, loops.links, mission, shell);
    }

    MatchStart& match = fake.match.start;
    std::vector<Sent>& sent = loops.sent;
};

} // namespace

// The countdown's arithmetic: its end from the time left and the record's transit, what is left
// of it, and an end already past taken as none.
TEST(MatchStartTest, CountdownEndsAndWhatIsLeft)
{
    const struct {
        std::uint32_t now, remaining, transit, end;
    } ends[] = {{1000, 10000, 0, 11000}, {1000, 10000, 250, 10750}, {1000, 100, 100, 0}, {1000, 100, 400, 0},
                {1000, 0, 0, 0},         {0xFFFFFF00u, 0x100, 0, 1}}; // ending at the wrap is not "none"
    for (const auto& e : ends)
        EXPECT_EQ(MatchStart::EndAfter(e.now, e.remaining, e.transit), e.end) << e.now << " + " << e.remaining;

    MatchStart match;
    EXPECT_EQ(match.Remaining(5000), 0u);
    EXPECT_TRUE(match.Set(15000, 5000));
    EXPECT_TRUE(match.spectatorLock);
    EXPECT_EQ(match.Remaining(5000), 10000u);
    EXPECT_EQ(match.Remaining(15000), 0u);
    EXPECT_EQ(match.Remaining(20000), 0u);
    EXPECT_FALSE(match.Set(4000, 5000)); // already past: none
    EXPECT_EQ(match.countdownEnd, 0u);
    EXPECT_FALSE(match.spectatorLock);
    EXPECT_TRUE(match.Set(3, 0xFFFFFFF0u)); // across the clock's wrap
    EXPECT_EQ(match.Remaining(0xFFFFFFF0u), 19u);
}

// The HUD's corner: "PAUSED" first, the time of day without a limit or in the intermission, the
// time left at its fixed place, blinking red below 30 seconds, and "Time Expired" at the edge.
TEST(HudClockTest, CornerTextPlaceAndBlink)
{
    const auto width = [](const char* text) { return int(std::string(text).size()) * 10; };
    const struct {
        bool paused, intermission;
        int limit;
        float clock;
        std::string text;
        int x;
    } cases[] = {
        {true, false, 600, 10.0f, "PAUSED", 800 - 60 - 10},
        {false, false, 0, 10.0f, "03:07 PM", 800 - 80 - 10},
        {false, true, 600, 10.0f, "03:07 PM", 800 - 80 - 10},
        {false, false, 600, 474.5f, " 2:05", 800 - 42},
        {false, false, 600, 600.0f, "Time Expired", 800 - 120 - 5},
        {false, false, 600, 900.0f, "Time Expired", 800 - 120 - 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        HudClock clock;
        HudClock::State state{.paused = c.paused, .intermission = c.intermission, .timeLimitSeconds = c.limit,
                              .gameClockSeconds = c.clock, .hour = 15, .minute = 7, .width = 800, .height = 600};
        const HudClock::Corner corner = clock.Compose(state, 0.1f, width);
        EXPECT_EQ(corner.text, c.text);
        EXPECT_EQ(corner.x, c.x);
        EXPECT_EQ(corner.y, 600 - 18);
        EXPECT_FALSE(corner.red);
    }

    // 20 seconds left: the phase grows by 4 x the frame time, wraps above 1, red above 0.5.
    HudClock clock;
    HudClock::State state{.timeLimitSeconds = 600, .gameClockSeconds = 580.0f, .width = 800, .height = 600};
    std::vector<bool> reds;
    for (int frame = 0; frame < 7; ++frame)
        reds.push_back(clock.Compose(state, 0.0625f, width).red);
    EXPECT_EQ(reds, (std::vector<bool>{false, false, true, true, false, false, true}));
    // 40 seconds left: steady white.
    state.gameClockSeconds = 560.0f;
    for (int frame = 0; frame < 6; ++frame)
        EXPECT_FALSE(clock.Compose(state, 0.1f, width).red);
}

// Each record of the host's game state on a client: what it changes, what the client refuses,
// and that the host's own client leaves every one to its server.
TEST_F(MatchHandlersTest, AClientTakesTheHostsGameState)
{
    using protocol::Encode;
    const std::uint32_t now = kMatchNow;

    // 130: ends with the host's, shortened by the transit; too long a countdown is refused.
    EXPECT_EQ(loops.ToClient(Encode(protocol::StartCountdownRecord{.milliseconds = 10000}, protocol::StartCountdown, now - 250),
                             true),
              Outcome::Handled);
    EXPECT_TRUE(fake.match.countdownEnds.empty());
    EXPECT_EQ(loops.ToClient(Encode(protocol::StartCountdownRecord{.milliseconds = 10000}, protocol::StartCountdown, now - 250)),
              Outcome::Handled);
    EXPECT_EQ(fake.match.countdownEnds, std::vector<std::uint32_t>{kMatchNow + 9750});
    EXPECT_EQ(loops.ToClient(Encode(protocol::StartCountdownRecord{.milliseconds = 3600000}, protocol::StartCountdown, now)),
              Outcome::Refused);
    EXPECT_EQ(fake.match.countdownEnds.size(), 1u);
    EXPECT_EQ(loops.ToClient(Encode(protocol::StartCountdownRecord{.milliseconds = 0}, protocol::StartCountdown, now)),
              Outcome::Handled);
    EXPECT_EQ(fake.match.countdownEnds, (std::vector<std::uint32_t>{kMatchNow + 9750, 0}));

    // 131: the host's clock; a negative one is refused.
    fake.match.gameClock = 5.0f;
    EXPECT_EQ(loops.ToClient(Encode(protocol::GameClockValueRecord{.value = 42.5f}, protocol::GameClockValue), true),
              Outcome::Handled);
    EXPECT_FLOAT_EQ(fake.match.gameClock, 5.0f);
    EXPECT_EQ(loops.ToClient(Encode(protocol::GameClockValueRecord{.value = 42.5f}, protocol::GameClockValue)), Outcome::Handled);
    EXPECT_FLOAT_EQ(fake.match.gameClock, 42.5f);
    EXPECT_EQ(loops.ToClient(Encode(protocol::GameClockValueRecord{.value = -1.0f}, protocol::GameClockValue)), Outcome::Refused);
    EXPECT_FLOAT_EQ(fake.match.gameClock, 42.5f);

    // 151: a mission runs.
    EXPECT_EQ(loops.ToClient({protocol::MissionRunning}, true), Outcome::Handled);
    EXPECT_FALSE(fake.match.session.missionRunning);
    EXPECT_EQ(loops.ToClient({protocol::MissionRunning}), Outcome::Handled);
    EXPECT_TRUE(fake.match.session.missionRunning);

    // 159: paused and unpaused, each said, on the host too (whose pause is its own); a flag other
    // than 0 or 1 is refused.
    const struct {
        std::uint8_t flag;
        bool hosting;
        Outcome outcome;
        bool paused;
        const char* shown;
    } pauses[] = {{1, true, Outcome::Handled, false, "Game paused by server."},
                  {1, false, Outcome::Handled, true, "Game paused by server."},
                  {2, false, Outcome::Refused, true, nullptr},
                  {0, false, Outcome::Handled, false, "Game unpaused by server."}};
    for (const auto& p : pauses) {
        SCOPED_TRACE(int(p.flag));
        Application::Instance()->ClearMessages();
        EXPECT_EQ(loops.ToClient({protocol::Pause, p.flag}, p.hosting), p.outcome);
        EXPECT_EQ(fake.match.paused, p.paused);
        if (p.shown)
            EXPECT_TRUE(Shown(p.shown));
        else
            EXPECT_TRUE(Application::Instance()->GetNotices().empty());
    }

    // 162: the game waits for its players, then starts.
    EXPECT_EQ(loops.ToClient({protocol::UnpauseToStart, 1}, true), Outcome::Handled);
    EXPECT_FALSE(match.waitingToStart);
    EXPECT_EQ(loops.ToClient({protocol::UnpauseToStart, 1}), Outcome::Handled);
    EXPECT_TRUE(match.waitingToStart);
    EXPECT_EQ(loops.ToClient({protocol::UnpauseToStart, 0}), Outcome::Handled);
    EXPECT_FALSE(match.waitingToStart);
    EXPECT_EQ(loops.ToClient({protocol::UnpauseToStart, 7}), Outcome::Refused);

    // 182 and 186: the host's end request, set and cleared.
    EXPECT_EQ(loops.ToClient({protocol::SetFlag}, true), Outcome::Handled);
    EXPECT_FALSE(match.endRequested);
    EXPECT_EQ(loops.ToClient({protocol::SetFlag}), Outcome::Handled);
    EXPECT_TRUE(match.endRequested);
    // The client's game ends with the host's: a result, as the host's own (without the game's
    // rules to decide it, lost).
    EXPECT_EQ(fake.match.missionResult, MissionResult::Lost);
    fake.match.missionResult = MissionResult::Running;
    EXPECT_EQ(loops.ToClient({protocol::SetFlag, 0}), Outcome::Refused);
    EXPECT_EQ(loops.ToClient({protocol::ClearFlag}), Outcome::Handled);
    EXPECT_FALSE(match.endRequested);
    // Without a level there is no game to end: the request is kept, no result is given.
    fake.match.levelPresent = false;
    EXPECT_EQ(loops.ToClient({protocol::SetFlag}), Outcome::Handled);
    EXPECT_TRUE(match.endRequested);
    EXPECT_EQ(fake.match.missionResult, MissionResult::Running);
}

// A player who finished loading the host's game: on a client his slot takes over the squads of
// the slot he had and is marked loaded, said unless the game waits for everybody. The host takes
// it only for the sender's own slot and passes it on to the others as 164; its own client's 163
// is renamed and passed on, not applied again.
TEST_F(MatchHandlersTest, FinishedLoadingMovesTheSendersSquadsOnly)
{
    using Moved = fakesession::FakeRoster::Reassigned;
    std::vector<Moved>& moved = fake.roster.reassigned;

    slots->names[kOtherSlot] = "Bravo";
    EXPECT_EQ(loops.ToClient(Loaded(0, 5, kOtherSlot)), Outcome::Handled);
    EXPECT_EQ(moved, (std::vector<Moved>{{5, kOtherSlot, 0, false}}));
    EXPECT_TRUE(match.loaded[kOtherSlot]);
    EXPECT_TRUE(Shown("Bravo has finished loading."));
    Application::Instance()->ClearMessages();
    match.waitingToStart = true;
    EXPECT_EQ(loops.ToClient(Loaded(255, -1, 3)), Outcome::Handled);
    EXPECT_EQ(moved.size(), 1u) << "no slot before: nothing moves";
    EXPECT_TRUE(match.loaded[3]);
    EXPECT_FALSE(Shown("has finished loading."));
    EXPECT_EQ(loops.ToClient(Loaded(0, 5, 40)), Outcome::Refused);
    EXPECT_EQ(loops.ToClient(Loaded(0, 5, 6, protocol::FinishedLoadingHost)), Outcome::Refused);
    EXPECT_EQ(moved.size(), 1u);

    // The host: another player's slot is refused and nothing moves or goes on.
    match.Reset();
    moved.clear();
    std::vector<std::uint8_t> other = Loaded(0, 7, kOtherSlot);
    EXPECT_EQ(loops.ToHost(other, kPlayerSlot), Outcome::Refused);
    EXPECT_TRUE(moved.empty());
    EXPECT_FALSE(match.loaded[kOtherSlot]);
    EXPECT_TRUE(sent.empty());

    std::vector<std::uint8_t> own = Loaded(0, 7, kPlayerSlot);
    EXPECT_EQ(loops.ToHost(own, kPlayerSlot), Outcome::Handled);
    EXPECT_EQ(moved, (std::vector<Moved>{{7, kPlayerSlot, 0, false}}));
    EXPECT_TRUE(match.loaded[kPlayerSlot]);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].bytes, Loaded(0, 7, kPlayerSlot));
    EXPECT_EQ(sent[0].slot, kPlayerSlot);
    EXPECT_FALSE(sent[0].toOne);

    // The host's own client: renamed and passed on; applied by that client when it sent it.
    sent.clear();
    std::vector<std::uint8_t> ownClient = Loaded(0, kPlayerSlot, kOtherSlot, protocol::FinishedLoadingHost);
    EXPECT_EQ(loops.ToHost(ownClient, kOwnSlot), Outcome::Handled);
    EXPECT_EQ(moved.size(), 1u);
    EXPECT_FALSE(match.loaded[kOtherSlot]);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].bytes, Loaded(0, kPlayerSlot, kOtherSlot));
    // The host identifier from a remote player is refused.
    sent.clear();
    std::vector<std::uint8_t> forged = Loaded(0, kPlayerSlot, kOtherSlot, protocol::FinishedLoadingHost);
    EXPECT_EQ(loops.ToHost(forged, kOtherSlot), Outcome::Refused);
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(moved.size(), 1u);
}

// What the host sends: nothing unless it hosts; the pause, the wait for the players, the mission
// running and the clock as their records, the countdown behind the time stamp. A joining player
// hears that a mission runs before the others hear the pause and the wait, and the host shows
// the wait's notice.
TEST_F(MatchHandlersTest, TheHostTellsItsPlayersAndAJoiningOne)
{
    MissionSession& session = fake.match.session;
    std::vector<std::vector<std::uint8_t>> toServer;
    SendsNetwork network(session, sent, toServer);
    NetworkSession& sends = network.Session();
    const auto players = protocol::Direction::Clients();
    session.SetRole(NetworkRole::Client);
    sends.Send(protocol::PauseRecord{.flag = 1}, players);
    sends.Send(protocol::StartCountdownRecord{.milliseconds = 10000}, players);
    EXPECT_TRUE(sent.empty());

    session.SetRole(NetworkRole::Host);
    sends.Send(protocol::PauseRecord{.flag = 1}, players);
    sends.Send(protocol::UnpauseToStartRecord{.flag = 0}, players);
    sends.Send(protocol::IdOnlyRecord<protocol::MissionRunning>{}, players);
    sends.Send(protocol::GameClockValueRecord{.value = 12.5f}, players);
    sends.Send(protocol::StartCountdownRecord{.milliseconds = 10000}, players);
    const std::vector<std::vector<std::uint8_t>> expected = {
        {protocol::Pause, 1},
        {protocol::UnpauseToStart, 0},
        {protocol::MissionRunning},
        protocol::Encode(protocol::GameClockValueRecord{.value = 12.5f}, protocol::GameClockValue),
        protocol::Encode(protocol::StartCountdownRecord{.milliseconds = 10000}, protocol::StartCountdown, kMatchNow)};
    ASSERT_EQ(sent.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(sent[i].bytes, expected[i]) << i;
        EXPECT_EQ(sent[i].slot, NoPlayer) << i;
    }

    sent.clear();
    session.missionRunning = true;
    fake.match.paused = true;
    match.waitingToStart = true;
    handlers::GreetJoiningPlayer(loops.links, mission, shell, 3);
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].bytes, (std::vector<std::uint8_t>{protocol::MissionRunning}));
    EXPECT_TRUE(sent[0].toOne);
    EXPECT_EQ(sent[0].slot, 3);
    EXPECT_EQ(sent[1].bytes, (std::vector<std::uint8_t>{protocol::Pause, 1}));
    EXPECT_EQ(sent[2].bytes, (std::vector<std::uint8_t>{protocol::UnpauseToStart, 1}));
    EXPECT_FALSE(sent[2].toOne);
    EXPECT_TRUE(fake.match.paused);
    EXPECT_STREQ(Application::Instance()->GetCenterMessage(), "Unpause to start. Users not loaded will spectate.");

    // A player's finished loading goes to the host under the remote identifier, under the host one
    // from the host's own client; a slot outside the table is not sent.
    session.SetRole(NetworkRole::Client);
    network.ownSlot = 3;
    TellPlayerLoaded(network, match, 1, 4);
    network.ownSlot = 32;
    TellPlayerLoaded(network, match, 1, 4);
    session.SetRole(NetworkRole::Host);
    network.ownSlot = 0;
    TellPlayerLoaded(network, match, 255, -1);
    ASSERT_EQ(toServer.size(), 2u);
    EXPECT_EQ(toServer[0], Loaded(1, 4, 3));
    EXPECT_EQ(toServer[1], Loaded(255, -1, 0, protocol::FinishedLoadingHost));

    // A game that neither runs a mission nor waits tells a joining player nothing of it.
    sent.clear();
    session.missionRunning = false;
    fake.match.paused = false;
    match.waitingToStart = false;
    handlers::GreetJoiningPlayer(loops.links, mission, shell, 3);
    EXPECT_TRUE(sent.empty());
}

// A client that has loaded the host's running game tells the host so. While the game waits for its
// players (the host loaded a saved game), the player first takes back his place in it from the
// quick-save identifier file: the squads of the slot he had with the member he controlled, made
// his own, and his team; without a sound file he only hears that he enters when the game starts.
TEST_F(MatchHandlersTest, AClientThatLoadedTheRunningGameTellsTheHost)
{
    WorkingFolder folder;
    std::vector<std::vector<std::uint8_t>> toServer;
    SendsNetwork sends(fake.match.session, sent, toServer);
    constexpr std::int64_t kSaveId = 0x1122334455667788;
    constexpr std::uint16_t kNumber = 7;
    const std::string place = NetworkSaves::IdentifierFilePath(kSaveId, kNumber);
    fs::create_directories(fs::path(place).parent_path());
    const char* noPlace = "Server is loading a game, local save not found.  Wait until game starts to enter.";
    using Moved = fakesession::FakeRoster::Reassigned;

    const struct Case {
        const char* what;
        bool waiting;
        std::vector<std::uint8_t> file; // empty: none
        std::vector<Moved> moved;
        std::vector<std::vector<std::uint8_t>> sent;
    } cases[] = {
        {"no saved game: loaded", false, {}, {}, {Loaded(255, -1, kOwnSlot)}},
        {"waiting without the file", true, {}, {}, {}},
        // He asks for his team again too.
        {"waiting with his place", true, {5, 0, 1, 2}, {{5, kOwnSlot, 1, true}},
         {Loaded(1, 5, kOwnSlot),
          protocol::Encode(protocol::TeamChangeRecord{.team = 2, .character = 0xFFFF}, protocol::TeamChange)}},
        {"no member of his own", true, {5, 0, 255, 2}, {{5, kOwnSlot, -1, true}},
         {Loaded(255, 5, kOwnSlot),
          protocol::Encode(protocol::TeamChangeRecord{.team = 2, .character = 0xFFFF}, protocol::TeamChange)}},
        {"a slot beyond the table", true, {40, 0, 1, 2}, {}, {}},
        {"a negative slot", true, {0xFF, 0xFF, 1, 2}, {}, {}},
        {"a member beyond a squad", true, {5, 0, 9, 2}, {}, {}},
        {"a team beyond the eight", true, {5, 0, 1, 9}, {}, {}},
        {"a short file", true, {5, 0, 1}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fake.match.session.SetRole(NetworkRole::Client);
        match.Reset();
        match.waitingToStart = c.waiting;
        fake.match.paused = c.waiting;
        fake.roster.reassigned.clear();
        fs::remove(place);
        if (!c.file.empty()) {
            std::string reason;
            ASSERT_TRUE(NetworkSaves::WriteWholeFile(place, c.file.data(), c.file.size(), reason)) << reason;
        }
        toServer.clear();
        Application::Instance()->ClearMessages();

        handlers::FinishLoadingRunningGame(sends, mission, shell, kSaveId, kNumber);
        EXPECT_EQ(toServer, c.sent);
        const bool told = !c.sent.empty();
        EXPECT_EQ(match.loaded[kOwnSlot], told);
        EXPECT_TRUE(sent.empty());
        EXPECT_EQ(Shown(noPlace), c.waiting && !told);
        EXPECT_EQ(fake.roster.reassigned, c.moved);
        // The pause ends for the player who took his place; the others wait for the host.
        EXPECT_EQ(fake.match.paused, c.waiting && c.moved.empty());
    }
}

namespace {

// The mission's own side of the match on the real program: its clock, pause key, saves and waits.
class MatchOnDemoMissionTest : public DemoMissionProgram {
protected:
    MatchOnDemoMissionTest() : DemoMissionProgram(kMatchNow) {}

    void SetUpOnMission() override { Application::Instance()->ClearMessages(); }

    void TearDown() override
    {
        if (mission) {
            mission->match.Start().Reset();
            mission->match.SetPaused(false);
        }
        DemoMissionProgram::TearDown();
    }

    std::vector<Sent> sent;
};

} // namespace

// A player who takes back his place in a loaded game: the squads of the slot he had become his,
// their members his slot's, the member he controlled his character.
TEST_F(MatchOnDemoMissionTest, APlayerTakesBackHisPlaceInALoadedGame)
{
    Squad* squad = mission->roster.localSquad;
    ASSERT_GE(squad->GetMemberCount(), 2);
    squad->playerSlot = 5;
    mission->roster.controlledCharacter = squad->GetMember(0);
    mission->squads.ReassignPlayerSlot(5, kOwnSlot, 1, true);
    EXPECT_EQ(squad->playerSlot, kOwnSlot);
    // Each member answers to the new slot: flag points, lives and hostility go by it.
    for (int i = 0; i < squad->GetMemberCount(); ++i)
        EXPECT_EQ(squad->GetMember(i)->squadNumber, kOwnSlot) << i;
    EXPECT_EQ(mission->roster.localSquad, squad);
    EXPECT_EQ(mission->roster.controlledCharacter, squad->GetMember(1));
}

namespace {

// A mode whose rules bring nobody back.
class NoRespawnMode : public DeathmatchGameMode {
public:
    using DeathmatchGameMode::DeathmatchGameMode;
    bool CanRespawn() const override { return false; }
};

} // namespace

// A fallen squad with lives left is ready to come back only when the game's mode lets squads
// respawn: without a mode, or under a mode that brings nobody back, it stays down.
TEST_F(MatchOnDemoMissionTest, AFallenSquadIsReadyToRespawnOnlyWhenTheModeAllowsIt)
{
    Squad* squad = mission->roster.localSquad;
    ASSERT_NE(squad, nullptr);
    for (int i = 0; i < squad->GetMemberCount(); ++i) {
        squad->GetMember(i)->health = 0;
        squad->GetMember(i)->SetLives(2);
    }
    mission->session.SetRole(NetworkRole::Host);
    const struct {
        const char* name;
        std::function<std::unique_ptr<GameMode>()> make;
        bool ready;
    } cases[] = {
        {"no mode", [] { return std::unique_ptr<GameMode>(); }, false},
        {"deathmatch", [this] { return GameMode::Make(mission->ModeParts(), GameMode::DeathmatchType); }, true},
        {"a mode without respawns", [this] { return std::make_unique<NoRespawnMode>(mission->ModeParts()); }, false},
    };
    for (const auto& c : cases) {
        mission->gameMode = c.make();
        EXPECT_EQ(mission->squads.IsSquadReadyToRespawn(squad), c.ready) << c.name;
    }
    mission->gameMode.reset();
}

// The countdown in the session's frame: while it runs nobody may save or leave spectating and the
// HUD counts it down; when it has run out the match starts with the game clock at 0.
TEST_F(MatchOnDemoMissionTest, TheCountdownEndsInTheSessionsFrameAndStartsTheClock)
{
    mission->session.SetRole(NetworkRole::Host);
    mission->match.SetGameClock(50.0f);
    mission->match.SetStartCountdown(now + 9500);
    EXPECT_TRUE(mission->match.Start().spectatorLock);
    EXPECT_FALSE(mission->CanSave());
    {
        std::unique_ptr<GameMode> mode = GameMode::Make(mission->ModeParts(), GameMode::DeathmatchType);
        mode->clock = [this] { return now; };
        const std::vector<std::string> messages = mode->TimerMessages();
        ASSERT_FALSE(messages.empty());
        EXPECT_EQ(messages[0], "Starting in 9 seconds");
        // Shown for the frame that draws it: a notice of 0 ms would go before it is ever drawn.
        Application::Instance()->ClearMessages();
        ShowModeTexts(*Application::Instance(), *mode);
        bool shown = false;
        for (const Application::Notice& notice : Application::Instance()->GetNotices())
            shown = shown || (notice.text == "Starting in 9 seconds" && notice.time == -1);
        EXPECT_TRUE(shown);
    }

    mission->match.UpdateSession();
    EXPECT_FLOAT_EQ(mission->match.GameClock(), 50.0f);
    now += 9499;
    mission->match.UpdateSession();
    EXPECT_NE(mission->match.Start().countdownEnd, 0u);
    now += 2;
    mission->match.UpdateSession();
    EXPECT_EQ(mission->match.Start().countdownEnd, 0u);
    EXPECT_FALSE(mission->match.Start().spectatorLock);
    EXPECT_FLOAT_EQ(mission->match.GameClock(), 0.0f);
    EXPECT_TRUE(mission->CanSave());

    // A countdown whose end already passed starts nothing.
    mission->match.SetStartCountdown(now - 5);
    EXPECT_EQ(mission->match.Start().countdownEnd, 0u);
}

// The pause key: a client's game pauses only on its host's word; the host's pauses.
TEST_F(MatchOnDemoMissionTest, ThePauseKeyPausesTheHostNotAClient)
{
    const struct {
        NetworkRole role;
        bool paused;
    } cases[] = {{NetworkRole::Client, false}, {NetworkRole::Host, true}};
    for (const auto& c : cases) {
        mission->match.SetPaused(false);
        mission->session.SetRole(c.role);
        mission->KeyDown(platform::os::VK_PAUSE);
        EXPECT_EQ(mission->match.IsPaused(), c.paused) << int(c.role);
    }
}

namespace {

// A link to a host that stays connected and never sends its data files; its clock runs a second a
// turn. After 1000 turns it gives up on the wait itself (as Escape would), so that a wait without
// a bound ends the test rather than hanging it.
class SilentHost : public QuietNetwork {
public:
    explicit SilentHost(MissionState& mission) : mission(mission) {}
    bool StartServer(std::uint16_t) override { return false; }
    void StopServer() override {}
    bool IsServerActive() override { return false; }
    bool Connect(const char*) override { return true; }
    void Disconnect() override { connected = false; }
    bool IsClientConnected() override { return connected; }
    void ReceivePackets() override
    {
        if (++turns >= 1000)
            mission.session.cancelFlag = false;
    }
    std::uint32_t Time() override { return clock += 1000; }
    bool RequestFiles() override { return true; }

    MissionState& mission;
    bool connected = true;
    int turns = 0;
    std::uint32_t clock = 5000;
};

} // namespace

// The wait for the host's data files says "Timed out" when it fails: it ends by time while the
// host stays connected and silent, and the session ends with that text.
TEST_F(MatchOnDemoMissionTest, TheDownloadWaitTimesOutOnASilentHost)
{
    MissionNetwork* real = mission->GetNetwork();
    SilentHost silent(*mission);
    mission->SetNetwork(&silent);
    mission->session.SetRole(NetworkRole::Client);
    EXPECT_FALSE(mission->joining.ShowDownloadScreen());
    mission->SetNetwork(real);
    EXPECT_LT(silent.turns, 1000) << "the wait ended only when it was given up";
    EXPECT_GE(silent.clock - 5000, MissionSession::DownloadWaitMs);
    EXPECT_TRUE(Shown("Timed out while downloading file, cancelling client connection"));
    EXPECT_FALSE(silent.connected);
}

namespace {

// A host whose files all come in the first turn; it notes the clear colour the download screen
// draws with.
class QuickHost : public SilentHost {
public:
    QuickHost(MissionState& mission, Device* device) : SilentHost(mission), device(device) {}
    void ReceivePackets() override
    {
        SilentHost::ReceivePackets();
        if (device)
            device->GetClearColor(&clearDuringWait);
        mission.session.downloadFinished = true;
    }

    Device* device;
    std::uint32_t clearDuringWait = 0;
};

} // namespace

// Over a running level the download screen clears to black, not to the level's sky, and the
// level's colour is back once the files are in.
TEST_F(MatchOnDemoMissionTest, TheDownloadScreenClearsToBlackOverALevel)
{
    Device* device = Application::Instance()->GetDevice();
    ASSERT_NE(device, nullptr);
    ASSERT_TRUE(mission->IsLevelPresent());
    constexpr std::uint32_t sky = 0xFF336699u;
    device->SetClearColor(sky);
    MissionNetwork* real = mission->GetNetwork();
    QuickHost host(*mission, device);
    mission->SetNetwork(&host);
    mission->session.SetRole(NetworkRole::Client);
    EXPECT_TRUE(mission->joining.ShowDownloadScreen());
    mission->SetNetwork(real);
    EXPECT_GT(host.turns, 0);
    EXPECT_EQ(host.clearDuringWait, 0xFF000000u);
    std::uint32_t after = 0;
    device->GetClearColor(&after);
    EXPECT_EQ(after, sky);
}

// In a network game a player who does not host loads no saved game of his own: the file is not
// read, and he waits on the download screen for the game the host sends.
TEST_F(MatchOnDemoMissionTest, AClientAskedToLoadASavedGameWaitsForTheHostsGameInstead)
{
    MissionNetwork* real = mission->GetNetwork();
    SilentHost silent(*mission);
    mission->SetNetwork(&silent);
    mission->session.SetRole(NetworkRole::Client);
    EXPECT_EQ(mission->LoadSavedGameInSession("Saves/absent.sav"), MissionState::NothingLoaded);
    mission->SetNetwork(real);
    EXPECT_GT(silent.turns, 0) << "the download screen waited for the host";
    EXPECT_FALSE(mission->session.cancelFlag);
    EXPECT_FALSE(Shown("Error Loading: Saves/absent.sav not found"));
}

// The host's own player has loaded each level it loads; a saved game it loads in a network game
// makes the game wait: paused, every other player loading, and the players told to load it anew,
// the wait's notice shown. The pause key starts it, and the players hear that it no longer waits.
TEST_F(MatchOnDemoMissionTest, TheHostWaitsForItsPlayersAfterLoadingASavedGame)
{
    std::vector<std::vector<std::uint8_t>> toServer;
    SendsNetwork network(mission->session, sent, toServer);
    MissionNetwork* real = mission->GetNetwork();
    mission->SetNetwork(&network);
    mission->session.SetRole(NetworkRole::Host);

    mission->match.Start().loaded[kPlayerSlot] = true;
    mission->match.MarkLevelRunning();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].bytes, (std::vector<std::uint8_t>{protocol::MissionRunning}));
    ASSERT_EQ(toServer.size(), 1u);
    EXPECT_EQ(toServer[0], Loaded(255, -1, kOwnSlot, protocol::FinishedLoadingHost));
    EXPECT_TRUE(mission->match.Start().loaded[kOwnSlot]);
    EXPECT_FALSE(mission->match.Start().waitingToStart);

    sent.clear();
    toServer.clear();
    mission->match.WaitForPlayersToLoad();
    const std::vector<std::vector<std::uint8_t>> told = {
        {protocol::Pause, 1}, {protocol::UnpauseToStart, 1}, {protocol::NewGameLoaded}};
    ASSERT_EQ(sent.size(), told.size());
    for (std::size_t i = 0; i < told.size(); ++i) {
        EXPECT_EQ(sent[i].bytes, told[i]) << i;
        EXPECT_FALSE(sent[i].toOne) << i;
    }
    EXPECT_EQ(toServer, (std::vector<std::vector<std::uint8_t>>{Loaded(255, -1, kOwnSlot, protocol::FinishedLoadingHost)}));
    EXPECT_TRUE(mission->match.IsPaused());
    EXPECT_TRUE(mission->match.Start().waitingToStart);
    EXPECT_TRUE(mission->match.Start().loaded[kOwnSlot]);
    EXPECT_FALSE(mission->match.Start().loaded[kPlayerSlot]) << "the saved game is new to every player";
    EXPECT_STREQ(Application::Instance()->GetCenterMessage(), "Unpause to start. Users not loaded will spectate.");

    sent.clear();
    mission->KeyDown(platform::os::VK_PAUSE);
    EXPECT_FALSE(mission->match.IsPaused());
    EXPECT_FALSE(mission->match.Start().waitingToStart);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].bytes, (std::vector<std::uint8_t>{protocol::UnpauseToStart, 0}));
    EXPECT_EQ(sent[1].bytes, (std::vector<std::uint8_t>{protocol::Pause, 0}));

    // Without a server nothing waits.
    mission->session.SetRole(NetworkRole::Client);
    mission->match.WaitForPlayersToLoad();
    EXPECT_FALSE(mission->match.Start().waitingToStart);
    mission->SetNetwork(real);
}

namespace {

// The host's network as its save needs it: its settings for the companion file, and the test's sends.
class SavingHostNetwork : public SendsNetwork {
public:
    using SendsNetwork::SendsNetwork;
    bool IsServerActive() override { return true; }
    std::vector<std::uint8_t> ServerSettingsRecord() override { return std::vector<std::uint8_t>(2064, 0); }
    std::uint16_t AllowedPlayers() override { return 8; }
};

} // namespace

// Each save the host makes in a network game gets an identifier of its own, the moment it was
// made, and every player in a slot hears it with his slot, so as to keep his place; the host's
// automatic save is no such save. The saved game keeps its identifier: loaded again, by this host
// or by one started anew, it names the same places, the older save its own.
TEST_F(MatchOnDemoMissionTest, TheHostsSaveTellsEachPlayerItsIdentifier)
{
    auto slots = std::make_shared<NamedPlayerSlots>();
    slots->names[kOwnSlot] = "Host";
    slots->names[kPlayerSlot] = "Alpha";
    slots->names[5] = "Bravo";
    Application::Instance()->SetPlayerSlotTable(slots);
    std::vector<std::vector<std::uint8_t>> toServer;
    SavingHostNetwork network(mission->session, sent, toServer);
    MissionNetwork* real = mission->GetNetwork();
    mission->SetNetwork(&network);
    mission->session.SetRole(NetworkRole::Host);

    const char* paths[] = {"Saves/older.sav", "Saves/newer.sav"};
    std::int64_t ids[2] = {};
    std::uint16_t numbers[2] = {};
    for (int save = 0; save < 2; ++save) {
        SCOPED_TRACE(save);
        sent.clear();
        // Two saves within one millisecond are not made by a player.
        const SaveGameFields::TimeRecord before = mission->saves.fields.saveTime;
        while (mission->saves.fields.saveTime.seconds == before.seconds &&
               mission->saves.fields.saveTime.milliseconds == before.milliseconds)
            mission->saves.fields.StampSaveTime();
        ASSERT_TRUE(mission->Save(paths[save]));
        const SaveGameFields::TimeRecord& time = mission->saves.fields.saveTime;
        ids[save] = mission->networkSaves.state.quickSaveId;
        numbers[save] = mission->networkSaves.state.quickSaveNumber;
        EXPECT_EQ(ids[save], time.seconds);
        EXPECT_EQ(numbers[save], time.milliseconds);
        const std::uint16_t inUse[] = {kOwnSlot, kPlayerSlot, 5};
        ASSERT_EQ(sent.size(), std::size(inUse));
        for (std::size_t i = 0; i < sent.size(); ++i) {
            EXPECT_TRUE(sent[i].toOne);
            EXPECT_EQ(sent[i].slot, inUse[i]);
            EXPECT_EQ(sent[i].bytes,
                      protocol::Encode(protocol::QuickSaveInfoRecord{
                                           .saveId = time.seconds,
                                           .value = std::uint32_t(time.milliseconds) |
                                                    std::uint32_t(std::uint16_t(time.zoneMinutes)) << 16,
                                           .second = std::uint32_t(std::uint16_t(time.daylight)),
                                           .slot = inUse[i]},
                                       protocol::QuickSaveInfo));
        }
    }
    EXPECT_TRUE(ids[0] != ids[1] || numbers[0] != numbers[1]);
    // The older save loaded names its own places, and so does the newer one loaded by a host that
    // knows no save of this run.
    ASSERT_TRUE(mission->LoadSavedGame(paths[0]));
    EXPECT_EQ(mission->networkSaves.state.quickSaveId, ids[0]);
    EXPECT_EQ(mission->networkSaves.state.quickSaveNumber, numbers[0]);
    mission->networkSaves.state.TakeQuickSaveId(0, 0);
    mission->saves.fields.saveTime = {};
    ASSERT_TRUE(mission->LoadSavedGame(paths[1]));
    EXPECT_EQ(mission->networkSaves.state.quickSaveId, ids[1]);
    EXPECT_EQ(mission->networkSaves.state.quickSaveNumber, numbers[1]);
    // A running game sent to a joining player names the loaded save's places.
    const std::vector<std::uint8_t> download = handlers::QuickSaveDownloadBytes(
        {1, 2, 3}, "multiQuickSave.sav", mission->networkSaves.state.quickSaveId,
        mission->networkSaves.state.quickSaveNumber, kPlayerSlot);
    ASSERT_GT(download.size(), 283u);
    std::int64_t named = 0;
    std::memcpy(&named, download.data() + 265, 8);
    EXPECT_EQ(named, ids[1]);
    EXPECT_EQ(download[273] | download[274] << 8, numbers[1]);
    sent.clear();
    mission->networkSaves.WriteMultiplayerAutoSave();
    EXPECT_TRUE(sent.empty());

    mission->SetNetwork(real);
    Application::Instance()->SetPlayerSlotTable(
        std::shared_ptr<PlayerSlotTable>(std::shared_ptr<void>{}, &Program().network->Slots()));
}
