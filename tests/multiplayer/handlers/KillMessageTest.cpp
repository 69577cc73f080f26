// The kill line of a multiplayer death and the chat filter as the program sets them up: the real
// program in this process on the demo mission, the line built for its soldiers and its item
// definitions and shown as a notice, and the filter switched on by the command line with the demo
// set's word list.
#include "tests/app/ProgramRun.h"
#include "tests/mission/InjectedFrameClock.h"

#include "app/framework/Application.h"
#include "app/program/Program.h"
#include "characters/player/Player.h"
#include "mission/MissionState.h"
#include "mission/rules/Squad.h"
#include "multiplayer/GameNetwork.h"
#include "multiplayer/PlayerSlot.h"
#include "multiplayer/ProfanityFilter.h"
#include "multiplayer/handlers/KillMessage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

constexpr int kSlot = 1;

class KillLineProgramTest : public testing::Test {
protected:
    void SetUp() override
    {
        previous = fs::current_path();
        fs::current_path(folder.path);
        ASSERT_EQ(StartProgram("-win -w 400 -h 300 -nosound -skipmenu -straightin -profanityfilter -map Maps/Demo/Demo.mis"),
                  ProgramStarted)
            << programrun::ReadFile("q3D.log");
        mission = Program().mission;
        injectedclock::Inject(mission, [] { return 1.0f / 30.0f; });
        for (int i = 0; i < 46; ++i) {
            Application::Instance()->Update();
            Application::Instance()->Draw();
        }
        ASSERT_EQ(Application::Instance()->GetState(), mission) << programrun::ReadFile("q3D.log");
        Squad* squad = mission->roster.localSquad;
        ASSERT_NE(squad, nullptr);
        ASSERT_GE(squad->GetMemberCount(), 2);
        squad->playerSlot = kSlot;
        leader = squad->GetLeader();
        member = squad->GetMember(1);
        for (Character* character : mission->level.characters)
            if (character->kind == Character::EnemyKind && !enemy)
                enemy = character;
        ASSERT_NE(enemy, nullptr);
        // Player 1 is in the game under his name.
        PlayerSlot* slot = Program().network->Slots().Get(kSlot);
        slot->id = {0x0100007Fu, 2000};
        slot->index = kSlot;
        std::strcpy(slot->name, "Ann");
    }

    void TearDown() override
    {
        if (mission)
            injectedclock::Release(mission);
        EXPECT_EQ(ShutDownProgram(0), 0);
        fs::current_path(previous);
    }

    programrun::RunFolder folder{true};
    fs::path previous;
    MissionState* mission = nullptr;
    Player* leader = nullptr;
    Player* member = nullptr;
    Character* enemy = nullptr;
};

TEST_F(KillLineProgramTest, TheLineNamesPlayersTheirComputerSoldiersAndEnemies)
{
    ASSERT_NE(leader->GetController(), Player::kComputer);
    ASSERT_EQ(member->GetController(), Player::kComputer);
    struct Case {
        Character* victim;
        Character* killer;
        const char* weapon;
        bool byVehicle, teamKill;
        const char* line;
    };
    const Case cases[] = {
        {enemy, leader, "", false, false, "Enemy soldier killed by Ann"},
        {member, enemy, "", false, false, "Ann (AI) killed by Enemy soldier"},
        {enemy, nullptr, "", false, false, "Enemy soldier killed by an unknown player."},
        {leader, leader, "", false, true, "Ann killed himself."},
        {member, leader, "", false, true, "Ann (AI) TEAMKILLED by Ann"},
        {enemy, leader, "NoSuchWeapon", false, false, "Enemy soldier killed by Ann"},
        // The weapon's own lines, '@' the killer and '#' the victim.
        {enemy, member, "Pistol", false, false, "Ann (AI) killed Enemy soldier with the Pistol"},
        {member, leader, "Pistol", false, true, "Ann killed teammate Ann (AI) with the Pistol"},
        {leader, leader, "Pistol", false, true, "Ann killed himself with the Pistol"},
        {enemy, nullptr, "Pistol", false, false, "some unknown player killed Enemy soldier with the Pistol"},
        // A vehicle without a definition: the line names its driver, an unknown one too.
        {enemy, leader, "", true, false, "Ann killed Enemy soldier with a vehicle"},
        {enemy, nullptr, "", true, false, "some unknown player killed Enemy soldier with a vehicle"},
        // The level's vehicles go by the definitions it made for them: their own three lines.
        {enemy, leader, "Demo Car", true, false, "Enemy soldier was killed with a Demo Car by Ann."},
        {member, leader, "Demo Car", true, true, "Ann (AI) was TEAMKILLED with a Demo Car by Ann"},
        {leader, leader, "Demo Car", true, true, "Ann killed himself with a Demo Car."},
        {enemy, nullptr, "Demo Tank", true, false, "Enemy soldier was killed with a Demo Tank by some unknown player."},
    };
    Application* application = Application::Instance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        application->ClearMessages();
        handlers::ShowKillMessage(Program().network->Shell(), mission->levelQueries, c.victim, c.killer, c.weapon, c.byVehicle, c.teamKill);
        ASSERT_EQ(application->GetNotices().size(), 1u);
        EXPECT_EQ(application->GetNotices().back().text, c.line);
        EXPECT_EQ(application->GetNotices().back().time, 5000);
    }
}

// The command line's switch turns the program's filter on, and its list is the one of the data
// set the program runs on.
TEST_F(KillLineProgramTest, TheProgramFiltersChatWithTheDataSetsList)
{
    EXPECT_TRUE(ProfanityFilter::IsEnabled());
    const std::string original = "Flark you quonked the drazzle";
    std::string line = original;
    ProfanityFilter::Instance().Filter(line.data());
    ASSERT_EQ(line.size(), original.size());
    for (std::size_t i = 0; i < line.size(); ++i)
        if (line[i] != original[i])
            line[i] = '_';
    EXPECT_EQ(line, "_____ you _____ed the _______");
    ProfanityFilter::Disable();
    char untouched[] = "flark";
    ProfanityFilter::Instance().Filter(untouched);
    EXPECT_STREQ(untouched, "flark");
}

} // namespace
