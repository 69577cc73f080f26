#pragma once

// What the games of the match's steps share: the host in this process, its joins as child
// processes; the other player's slot and soldier as the host has them, a one-map playlist, and the
// end of a join.
#include "tests/app/ProgramRun.h"
#include "tests/multiplayer/program/ProgramCopies.h"

#include "characters/player/Player.h"
#include "menus/host/HostConfig.h"
#include "mission/MissionState.h"
#include "mission/rules/Squad.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <memory>
#include <string>

namespace matchsteps {

class MatchStepsTest : public testing::Test, protected programrun::ProgramCopies {
protected:
    void TearDown() override { EndCopyHere(); }

    // The leader of the squad the player slot owns here; null for none.
    static Player* LeaderOf(int slot)
    {
        for (const auto& squad : Program().mission->roster.squads)
            if (squad && squad->playerSlot == slot)
                return squad->GetLeader();
        return nullptr;
    }

    // The host here on the map, without a time limit, and one join, "Client1", playing there.
    void HostWithOneJoin(const programrun::RunFolder& hostFolder, const programrun::RunFolder& joinFolder,
                         const std::string& map, std::unique_ptr<programrun::ProgramRun>& join)
    {
        ASSERT_NO_FATAL_FAILURE(HostHere(hostFolder, "-s 2 -port 0 -name Host -cycletime 0 -skipmenu -straightin -map " + map));
        ASSERT_NO_FATAL_FAILURE(JoinHere(join, joinFolder, "Client1", 2));
    }

    // The slot of the first player whose squad is not this copy's own; -1 for none.
    static int OtherSlot()
    {
        for (const auto& squad : Program().mission->roster.squads)
            if (squad && squad->playerSlot >= 0 && squad.get() != Program().mission->roster.localSquad)
                return squad->playerSlot;
        return -1;
    }

    // The host screen's playlist of the game type, one entry, as "host.cfg" keeps it.
    static void WriteOneMapPlaylist(const programrun::RunFolder& folder, int gameType, const char* map)
    {
        HostConfig config;
        config.gameType = gameType;
        config.playlists[gameType] = {{map, "Only map"}};
        std::ofstream(folder.path / "host.cfg", std::ios::binary) << WriteHostConfig(config);
    }

    static void EndJoin(std::unique_ptr<programrun::ProgramRun>& join)
    {
        join->Signal(SIGTERM);
        const programrun::RunResult result = join->Finish();
        EXPECT_TRUE(result.exited) << result.log << result.errorOutput;
    }
};

} // namespace matchsteps
