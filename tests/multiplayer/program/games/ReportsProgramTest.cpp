// Hits, deaths and healing between the host's player and a client's on the arena: the machine that
// reports a hit or a death takes it at once, the host passes a player's report on to the others
// only, and nobody applies one twice; a player heals another player's soldier on every copy.
#include "tests/multiplayer/program/MainLoopTurns.h"
#include "tests/multiplayer/program/ProgramMaps.h"
#include "tests/multiplayer/program/games/MatchSteps.h"

#include "characters/objects/CarriedItem.h"
#include "multiplayer/GameNetwork.h"
#include "protocol/MessageId.h"

#include <regex>
#include <string>

using namespace programrun;

namespace {

class ReportsProgramTest : public matchsteps::MatchStepsTest {};

TEST_F(ReportsProgramTest, AHitTakesHoldAtOnceOnItsReporterAndTheDeathItCausesOnceEverywhere)
{
    RunFolder hostFolder{true}, joinFolder{true};
    std::unique_ptr<ProgramRun> join;
    ASSERT_NO_FATAL_FAILURE(HostWithOneJoin(hostFolder, joinFolder, ArenaMap, join));
    MissionState* mission = Program().mission;
    auto* shooter = dynamic_cast<Player*>(mission->roster.controlledCharacter);
    const int hostSlot = Program().network->OwnSlot();
    const int joinSlot = OtherSlot();
    Player* victim = LeaderOf(joinSlot);
    ASSERT_TRUE(shooter && victim && shooter->GetHeldItem());
    victim->SetProtectionTime(0.0f);
    const int kills = mission->roster.GetKills(hostSlot);

    // The host's player hits the client's soldier hard: his own machine reports it and takes the
    // hit at once; the death waits for the word of the soldier's own machine.
    victim->TakeDamage(500, victim->position, Vector3(0.0f, 0.0f, 1.0f), nullptr, shooter->GetHeldItem()->GetID(),
                       shooter->GetID(), false);
    EXPECT_EQ(victim->health, 1);

    // The client takes the hit, falls and reports his death, which the host takes.
    ASSERT_TRUE(TurnMainLoopUntil([&] { return victim->health <= 0 && mission->roster.GetDeaths(joinSlot) == 1; }))
        << "host:\n" << ReadFile("q3D.log") << "\njoin:\n" << join->Log();
    for (int i = 0; i < 60; ++i)
        TurnMainLoop();
    EXPECT_EQ(mission->roster.GetKills(hostSlot), kills + 1);
    EXPECT_EQ(mission->roster.GetDeaths(joinSlot), 1);
    // Neither the hit nor the death came back to the machine that sent it.
    for (protocol::MessageId id : {protocol::DamageReport, protocol::Death})
        EXPECT_EQ(join->CountInLog("dropped record " + std::to_string(int(id))), 0) << join->Log();
    EXPECT_EQ(Program().network->ClientDispatcher().Refusals(protocol::DamageReport), 0u);
    EXPECT_EQ(Program().network->ClientDispatcher().Refusals(protocol::Death), 0u);
    EndJoin(join);
}

TEST_F(ReportsProgramTest, AClientHealsTheHostsWoundedSoldierOnTheHostToo)
{
    RunFolder hostFolder{true}, joinFolder{true};
    std::unique_ptr<ProgramRun> host;
    const std::string port = StartHostCopy(hostFolder, ArenaMap, host, {"-viewfile", "view.txt"});
    ASSERT_FALSE(port.empty());
    StartHere(joinFolder, "-c 127.0.0.1 -port " + port + " -name Medic -skipmenu -straightin");
    MissionState* mission = Program().mission;
    ASSERT_TRUE(TurnMainLoopUntil([&] { return mission->roster.controlledCharacter != nullptr && PlayerSquads() == 2; }))
        << ReadFile("q3D.log") << "\nhost:\n" << host->Log();
    auto* medic = dynamic_cast<Player*>(mission->roster.controlledCharacter);
    const int hostSlot = OtherSlot();
    Player* patient = LeaderOf(hostSlot);
    ASSERT_TRUE(medic && patient && medic->GetHeldItem());

    // The medic's shot wounds him first, here at once and on the host as the report arrives; then
    // the medic heals him.
    patient->SetProtectionTime(0.0f);
    patient->TakeDamage(40, patient->position, Vector3(0.0f, 0.0f, 1.0f), nullptr, medic->GetHeldItem()->GetID(),
                        medic->GetID(), false);
    const int wounded = patient->health;
    ASSERT_TRUE(wounded > 0 && wounded < 100) << wounded;
    patient->AddHealth(25);
    const int healed = patient->health;
    ASSERT_GT(healed, wounded);
    for (int i = 0; i < 60; ++i)
        TurnMainLoop();
    EXPECT_EQ(patient->health, healed);

    host->Signal(SIGTERM);
    const RunResult result = host->Finish();
    EXPECT_TRUE(result.exited) << result.log << result.errorOutput;
    const std::string view = ReadFile(hostFolder.path / "view.txt");
    std::smatch line;
    ASSERT_TRUE(std::regex_search(view, line, std::regex("soldier " + std::to_string(hostSlot) + "\\.0 at [-0-9. ]+ health (-?[0-9]+)")))
        << view << result.log;
    EXPECT_EQ(std::stoi(line[1]), healed) << view;
}

} // namespace
