// Round changes through the real program on loopback with a player who joined during the round
// and items that moved in it: the host runs in this process (its frame clock and its intermission
// clock injected), two joins run as child processes, the second joining the running round and
// loading it as the host has it. The host's player carries what lay about when the round ends; the
// next round starts on the same map from the host's automatic save, or on the playlist's next map
// and back. After every change each copy names every object as the host does: none gives an
// identifier to a second object.
#include "tests/app/ProgramRun.h"
#include "tests/mission/InjectedFrameClock.h"
#include "tests/multiplayer/program/MainLoopTurns.h"
#include "tests/multiplayer/program/ProgramCopies.h"

#include "app/program/Program.h"
#include "characters/body/Character.h"
#include "characters/objects/CarriedItem.h"
#include "characters/player/Player.h"
#include "menus/host/HostConfig.h"
#include "mission/MissionState.h"
#include "mission/rules/Squad.h"
#include "mission/session/MissionNetwork.h"
#include "multiplayer/GameNetwork.h"
#include "protocol/WorldRecords.h"
#include "characters/level/NetworkSession.h"
#include "platform/net/NetClock.h"

#include <fstream>
#include <string>
#include <vector>

using namespace programrun;

namespace {

struct ItemRoundCase {
    const char* name;
    std::vector<const char*> playlist; // the first is played first
    const char* switches;
    bool itemsLying; // whether the first map has items lying about at its start
};

class ItemRoundProgramTest : public testing::TestWithParam<ItemRoundCase>, public ProgramCopies {
protected:
    void TearDown() override { EndCopyHere(); }

    // The host's own soldier takes up what lies on the ground (the enemy flag of a capture the
    // flag game), as a use of it would: every copy moves it into his hands.
    static int TakeLooseItems()
    {
        MissionState* mission = MissionState::Instance();
        Character* taker = mission->roster.controlledCharacter;
        int taken = 0;
        for (CarriedItem* item : std::vector<CarriedItem*>(mission->level.looseItems)) {
            if (!taker || !item || item->owner || item->category == CarriedItem::Vehicle)
                continue;
            const std::int16_t id = item->GetID();
            taker->position = item->position;
            if (mission->squads.PickUpFlag(item, taker, false)) {
                mission->GetNetwork()->Session().Send(
                    protocol::PickUpFlagRecord{.character = std::uint16_t(taker->GetID()), .flag = std::uint16_t(id)},
                    protocol::Direction::Server());
                ++taken;
            }
            for (int i = 0; i < 5; ++i)
                TurnMainLoop();
        }
        return taken;
    }
};

TEST_P(ItemRoundProgramTest, AfterEachRoundChangeEveryCopyNamesEveryObjectAsTheHostDoes)
{
    const ItemRoundCase& round = GetParam();
    RunFolder hostFolder{true}, joinFolder{true}, otherFolder{true};
    HostConfig config;
    for (const char* map : round.playlist)
        config.playlists[0].push_back({map, "Map"});
    std::ofstream(hostFolder.path / "host.cfg", std::ios::binary) << WriteHostConfig(config);
    ASSERT_NO_FATAL_FAILURE(HostHere(hostFolder, std::string("-s 8 -port 0 -name Host -cycletime 1 -skipmenu -straightin ") +
                                                     round.switches + " -map " + round.playlist[0]));
    MissionState* mission = MissionState::Instance();
    std::unique_ptr<ProgramRun> join, other;
    ASSERT_NO_FATAL_FAILURE(JoinHere(join, joinFolder, "Alpha", 2));
    // The host's player takes up what lies about (he holds it when the round ends).
    const int taken = TakeLooseItems();
    EXPECT_EQ(taken > 0, round.itemsLying) << ReadFile("q3D.log");

    // Bravo joins the running round and loads it as the host has it.
    ASSERT_NO_FATAL_FAILURE(JoinHere(other, otherFolder, "Bravo", 3, [&] { return SquadsArrived(*join, 3); }));

    // Round after round along the playlist and back to its first map.
    for (std::size_t next = 1; next <= round.playlist.size(); ++next) {
        const std::string map = round.playlist[next % round.playlist.size()];
        const std::string order = "The server changes the map to " + map;
        const int joinOrders = join->CountInLog(order), otherOrders = other->CountInLog(order);
        const int bravoSeen = join->CountInLog("Squad of player 2 arrived");
        const int alphaSeen = other->CountInLog("Squad of player 1 arrived");
        // A quarter second a frame: the host's minute runs out in some 240 frames.
        injectedclock::Inject(mission, [] { return 0.25f; });
        ASSERT_TRUE(TurnMainLoopUntil([&] { return mission->match.IsIntermission(); })) << ReadFile("q3D.log");
        injectedclock::Inject(mission, [] { return 1.0f / 30.0f; });
        // The intermission's half minute passes.
        sessionAhead += 31000;
        ASSERT_TRUE(TurnMainLoopUntil([&] { return !mission->match.IsIntermission() && mission->IsLevelRunning(); }))
            << ReadFile("q3D.log");
        EXPECT_EQ(std::string(mission->session.missionFile), map);
        // Every copy plays the new round with every player's squad, named by the host.
        const auto playing = [&] {
            return PlayerSquads() == 3 && join->CountInLog(order) > joinOrders &&
                   other->CountInLog(order) > otherOrders && SquadsArrived(*join, 3) && SquadsArrived(*other, 3) &&
                   join->CountInLog("Squad of player 2 arrived") > bravoSeen &&
                   other->CountInLog("Squad of player 1 arrived") > alphaSeen;
        };
        ASSERT_TRUE(TurnMainLoopUntil([&] { return playing() || Ended(*join) || Ended(*other); }) && playing())
            << "round to " << map << ": " << PlayerSquads() << " player squads on the host"
            << (Ended(*join) || Ended(*other) ? ", a join ended" : "") << "\nhost:\n" << ReadFile("q3D.log")
            << "\nAlpha:\n" << join->Log() << "\nBravo:\n" << other->Log();
        for (int i = 0; i < 60; ++i)
            TurnMainLoop();
        for (ProgramRun* run : {join.get(), other.get()})
            EXPECT_EQ(run->CountInLog("which has an existing node"), 0) << run->Log();
        EXPECT_EQ(CountInLogHere("which has an existing node"), 0) << ReadFile("q3D.log");
        // The host's player holds what lies about in this round too.
        TakeLooseItems();
    }

    for (ProgramRun* run : {join.get(), other.get()}) {
        run->Signal(SIGTERM);
        const RunResult result = run->Finish();
        EXPECT_TRUE(result.exited) << result.log << result.errorOutput;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rounds, ItemRoundProgramTest,
    testing::Values(ItemRoundCase{"CaptureTheFlagSameMap", {"Maps/Multiplayer/flags.mpb"}, "-numteams 2", true},
                    ItemRoundCase{"DeathmatchToTeamsAndBack",
                                  {"Maps/Multiplayer/arena.mpb", "Maps/Multiplayer/teams.mpb"}, "", false}),
    [](const testing::TestParamInfo<ItemRoundCase>& info) { return std::string(info.param.name); });

} // namespace
