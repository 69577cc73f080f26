// A client that joins a match the host is just starting asks for the running game, and the host's
// restart of the match on the same map (a change to the same map, or the restart record) may come
// before the answer. The running game that answers holds the match as the host plays it since the
// restart: the restarts ordered before it are not run after it, where they would take away the
// squad the host made for the player. A restart ordered after it, or before an answer that is not
// loaded, still runs.
#include "tests/multiplayer/handlers/FakeSessionTest.h"

#include "mission/save/NetworkSaves.h"
#include "multiplayer/handlers/MapHandlers.h"
#include "multiplayer/handlers/SaveHandlers.h"
#include "protocol/SessionRecords.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr const char* Map = "Maps/Multiplayer/arena.mpb";

class RunningGameRestartTest : public FakeSessionTest {
protected:
    RunningGameRestartTest()
    {
        std::snprintf(fake.match.session.missionFile, sizeof fake.match.session.missionFile, "%s", Map);
        handlers::RegisterClientMaps(loops.client, changes);
        handlers::RegisterClientSaves(loops.client, networkClient, downloads, mission, changes);
    }

    std::vector<std::uint8_t> ChangeMap(const char* map)
    {
        protocol::ChangeMapRecord record;
        std::snprintf(record.map.value, sizeof record.map.value, "%s", map);
        return protocol::Encode(record, protocol::ChangeMap, ++time);
    }

    static std::vector<std::uint8_t> Restart()
    {
        return protocol::Encode(protocol::LoadAutoSaveRecord{.value = 0, .flag = 1}, protocol::LoadAutoSave);
    }

    static std::vector<std::uint8_t> RunningGame()
    {
        return handlers::QuickSaveDownloadBytes({16, 0, 0}, "multiQuickSave.sav", 7, 1, 1);
    }

    // Whether any restart of the match is still to run.
    bool RestartLeft() const
    {
        return !changes.pending.empty() || downloads.restartPending || saves.autoSaveRestartPending;
    }

    WorkingFolder folder;
    NetworkClient networkClient;
    handlers::SaveDownloads downloads;
    handlers::MapChanges changes;
    NetworkSaveState& saves = fake.saves.state;
    std::uint32_t time = 100;
};

} // namespace

TEST_F(RunningGameRestartTest, ARunningGameThatAnswersAfterARestartOrderSupersedesIt)
{
    // The change to the same map still waits for the loop's end.
    ASSERT_EQ(loops.ToClient(ChangeMap(Map)), protocol::Outcome::Handled);
    ASSERT_EQ(changes.pending, Map);
    ASSERT_EQ(loops.ToClient(RunningGame()), protocol::Outcome::Handled);
    EXPECT_TRUE(downloads.gamePending);
    EXPECT_FALSE(RestartLeft());
    EXPECT_EQ(log.Count("it is loaded instead of the automatic save"), 1) << log.All();

    // The change was taken already (its restart waits for the next frame), and the restart
    // record came too.
    downloads = {};
    saves.autoSaveRestartPending = true;
    ASSERT_EQ(loops.ToClient(Restart()), protocol::Outcome::Handled);
    ASSERT_TRUE(downloads.restartPending);
    ASSERT_EQ(loops.ToClient(RunningGame()), protocol::Outcome::Handled);
    EXPECT_TRUE(downloads.gamePending);
    EXPECT_FALSE(RestartLeft());
}

TEST_F(RunningGameRestartTest, ARestartAfterTheRunningGameOrBeforeAnAnswerNotLoadedStillRuns)
{
    // Ordered after the answer came: the host restarted the game it sent.
    ASSERT_EQ(loops.ToClient(RunningGame()), protocol::Outcome::Handled);
    ASSERT_EQ(loops.ToClient(ChangeMap(Map)), protocol::Outcome::Handled);
    ASSERT_EQ(loops.ToClient(Restart()), protocol::Outcome::Handled);
    EXPECT_EQ(changes.pending, Map);
    EXPECT_TRUE(downloads.restartPending);

    // A second answer once the first is loaded is not loaded: it supersedes nothing.
    downloads = {};
    changes.pending.clear();
    saves.runningGameLoaded = true;
    saves.autoSaveRestartPending = true;
    ASSERT_EQ(loops.ToClient(Restart()), protocol::Outcome::Handled);
    ASSERT_EQ(loops.ToClient(ChangeMap(Map)), protocol::Outcome::Handled);
    ASSERT_EQ(loops.ToClient(RunningGame()), protocol::Outcome::Handled);
    EXPECT_EQ(changes.pending, Map);
    EXPECT_TRUE(downloads.restartPending);
    EXPECT_TRUE(saves.autoSaveRestartPending);

    // Nor one that waits behind an answer still pending.
    downloads = {};
    changes.pending.clear();
    saves = {};
    ASSERT_EQ(loops.ToClient(RunningGame()), protocol::Outcome::Handled);
    ASSERT_EQ(loops.ToClient(ChangeMap(Map)), protocol::Outcome::Handled);
    ASSERT_EQ(loops.ToClient(RunningGame()), protocol::Outcome::Handled);
    EXPECT_EQ(changes.pending, Map);
    EXPECT_EQ(downloads.waiting.size(), 1u);
}

// Only a restart on the same map is superseded: a change to another map, or to a mission file
// (which goes through its debriefing), still happens after the running game.
TEST_F(RunningGameRestartTest, AChangeToAnotherMapOrAMissionStaysPending)
{
    for (const char* map : {"Maps/Multiplayer/flags.mpb", "Maps/MPCoop/mission.mis"}) {
        downloads = {};
        changes.pending.clear();
        ASSERT_EQ(loops.ToClient(ChangeMap(map)), protocol::Outcome::Handled) << map;
        ASSERT_EQ(loops.ToClient(RunningGame()), protocol::Outcome::Handled) << map;
        EXPECT_EQ(changes.pending, map);
    }
}
