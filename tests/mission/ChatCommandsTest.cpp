// The "/" commands of the chat line on the in-game state: each form of the host's, a player's and
// everybody's commands, the forms refused with their notices, and the cheat words, with the
// network's side recorded by a stand-in and the player slots named by the test.
#include "tests/mission/MissionFixture.h"

#include "app/framework/Application.h"
#include "app/framework/Options.h"
#include "tests/app/NamedPlayerSlots.h"
#include "mission/MissionState.h"
#include "mission/commands/CommandNetwork.h"
#include "tests/mission/QuietNetwork.h"
#include "mission/commands/Vote.h"
#include "protocol/SessionRecords.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace {

// Every call as a line of text.
class RecordingCommands : public CommandNetwork, public ChatLink {
public:
    // Calls are kept in the order made; Run clears the list before each line and compares only the
    // last entry, so earlier entries such as a decoded record before a command call are allowed.
    std::vector<std::string> calls;
    void Note(const std::string& call) { calls.push_back(call); }

    bool KickPlayer(int slot) override { return Note("kick " + std::to_string(slot)), true; }
    // Exact bans are noted as "ban <slot>" and inexact ones as "subnet ban <slot>"; the bansubnet
    // cases expect the second form.
    void BanPlayer(int slot, bool exact) override { Note((exact ? "ban " : "subnet ban ") + std::to_string(slot)); }
    void SetMessageOfTheDay(const char* text) override { Note(std::string("motd ") + text); }
    void SetServerName(const char* text) override { Note(std::string("server name ") + text); }
    void SetPrivateTarget(int slot) override { Note("private " + std::to_string(slot)); }
    // Records the text the chat line is left holding, for example "/tell Bob " after a tell with
    // no message.
    void KeepOpenForTell(const std::string& text) override { Note("keep open '" + text + "'"); }
    void SendPrivate(const char* text, int slot) override { Note("tell " + std::to_string(slot) + " '" + text + "'"); }
};

// Every record sent as a line of text in the same list, read back as a receiver reads it; the
// host's records go to every player, the requests to the host.
class NotingSession : public SentRecords {
public:
    // Holds a reference to the same RecordingCommands as the command calls, so records and calls
    // land in one list in the order they happen; the vote test relies on "result 1 3 passed"
    // coming before "ban 3".
    explicit NotingSession(RecordingCommands& notes) : notes(notes) {}
    // Tries the record types in a fixed order and notes the first one that decodes with the
    // expected direction; anything else is noted as "another record <id>", which then fails a case
    // that compares calls.
    void SendEncoded(const protocol::EncodedRecord& record, protocol::Direction direction) override
    {
        using namespace protocol;
        // Host records count only toward clients and requests only toward the server; a record of
        // a known type sent the other way falls through to "another record".
        const bool toPlayers = direction.way == Direction::ToClients;
        const bool toHost = direction.way == Direction::ToServer;
        if (auto r = DecodeOutgoing<ElapsedTimeRecord>(record); r && toPlayers)
            notes.Note("elapsed " + std::to_string(r->milliseconds));
        else if (auto r = DecodeOutgoing<ForceSpectatorRecord>(record); r && toPlayers)
            notes.Note("spectator " + std::to_string(r->slot));
        else if (auto r = DecodeOutgoing<LoadAutoSaveRecord>(record); r && toPlayers && r->flag == 1)
            notes.Note("restart");
        else if (DecodeOutgoing<IdOnlyRecord<SetFlag>>(record) && toPlayers)
            notes.Note("end");
        else if (auto r = DecodeOutgoing<VoteResultRecord>(record); r && toPlayers)
            notes.Note("result " + std::to_string(r->type) + " " + std::to_string(r->target) +
                       (r->result ? " passed" : " failed"));
        else if (auto r = DecodeOutgoing<TeamChangeRecord>(record); r && toHost)
            notes.Note("team " + std::to_string(r->team) + " " + std::to_string(std::int16_t(r->character)));
        else if (auto r = DecodeOutgoing<VoteRequestRecord>(record);
                 r && toHost && r->duration == std::int32_t(VoteBox::RequestDuration) &&
                 r->team == VoteRequestRecord::EveryTeam)
            notes.Note("vote request " + std::to_string(r->type) + " " + std::to_string(r->target));
        else if (auto r = DecodeOutgoing<VoteCastRecord>(record); r && toHost && r->voter == -1)
            notes.Note("vote " + std::to_string(r->type) + (r->choice ? " yes" : " no"));
        else
            notes.Note("another record " + std::to_string(record.id));
    }
    // A reference, so the RecordingCommands must outlive this session; the fixture declares it
    // first for that reason.
    RecordingCommands& notes;
};

class StandInNetwork : public QuietNetwork {
public:
    // The session is built from the constructor argument, not the member, so the member
    // initialisation order does not matter here.
    explicit StandInNetwork(RecordingCommands& commands) : commands(commands), players(commands) {}
    CommandNetwork* Commands() override { return &commands; }
    NetworkSession& Session() override { return players; }
    CommandNetwork& commands;
    NotingSession players;
};

class ChatCommandsTest : public MissionFixture {
protected:
    // The base SetUp and the demo data must come before MissionState::Instance() is read and the
    // network and chat are swapped in.
    void SetUp() override
    {
        MissionFixture::SetUp();
        UseDemoData();
        mission = MissionState::Instance();
        // Slots 3 and 5 share the name "Bob" so that the indexed name forms (kick2, tell2) are
        // exercised.
        slots->names[3] = "Bob";
        slots->names[5] = "Bob";
        // A name with a blank, to show that the name forms take the rest of the line.
        slots->names[7] = "Al Jones";
        // A name made only of a digit, so that "bansubnet 3" is tested as a name rather than an
        // id.
        slots->names[9] = "3";
        Application::Instance()->SetPlayerSlotTable(slots);
        // Kept so that TearDown can put the mission's own network back.
        previousNetwork = mission->GetNetwork();
        mission->SetNetwork(&network);
        mission->commands.chat = &recorded;
        // Vote timing reads `now`, so a test can advance the clock by assignment; the vote test
        // adds 60001 to end a 60000 vote.
        mission->commands.votes.world.now = [this] { return now; };
    }
    // Undoes SetUp and the role, cheat and vote state the tests change, so that nothing carries
    // into the next test.
    void TearDown() override
    {
        mission->commands.chat = nullptr;
        mission->commands.votes.ResetAll();
        mission->SetNetwork(previousNetwork);
        mission->session.SetRole(NetworkRole::SinglePlayer);
        mission->session.cheats = false;
        Application::Instance()->SetPlayerSlotTable(nullptr);
        MissionFixture::TearDown();
    }

    // Returns an empty string when there are no notices.
    std::string LastNotice() const
    {
        const auto& notices = Application::Instance()->GetNotices();
        return notices.empty() ? "" : notices.back().text;
    }
    // The time field of the newest notice, or 0 when there is none; the tests expect 8000 after
    // the motd and 2000 after a vote answer.
    int LastNoticeTime() const
    {
        const auto& notices = Application::Instance()->GetNotices();
        return notices.empty() ? 0 : notices.back().time;
    }

    // One chat line with its expectations: whether ExecuteCommand takes it, the notice it leaves
    // and the last call it makes.
    struct Case {
        const char* line;
        bool taken;
        const char* notice; // "" for none
        const char* call;   // "" for none
    };
    // The role is set once for the whole list, so mixing roles needs separate Run calls.
    void Run(NetworkRole role, std::initializer_list<Case> cases)
    {
        mission->session.SetRole(role);
        for (const Case& c : cases) {
            // Cleared per line so that a call left from an earlier line cannot satisfy or break
            // this one.
            recorded.calls.clear();
            // Posts a "-" marker notice first; a line that posts nothing leaves "-" as the last
            // notice, and that is how an empty expected notice is checked.
            Application::Instance()->ShowMessageText(1, "-");
            EXPECT_EQ(mission->ExecuteCommand(c.line), c.taken) << c.line;
            EXPECT_EQ(LastNotice(), c.notice[0] ? c.notice : "-") << c.line;
            // Only the last call is compared, so a line may also send records before its final
            // command call.
            if (c.call[0]) {
                ASSERT_FALSE(recorded.calls.empty()) << c.line;
                EXPECT_EQ(recorded.calls.back(), c.call) << c.line;
            } else {
                // gtest streams the message only on failure, so front() is read only when the list
                // is not empty.
                EXPECT_TRUE(recorded.calls.empty()) << c.line << ": " << recorded.calls.front();
            }
        }
    }

    MissionState* mission = nullptr;
    // Shared because the Application holds the same slot table until TearDown clears it.
    std::shared_ptr<NamedPlayerSlots> slots = std::make_shared<NamedPlayerSlots>();
    RecordingCommands recorded;
    // Declared after `recorded` so the recorder exists when the network takes its reference.
    StandInNetwork network{recorded};
    MissionNetwork* previousNetwork = nullptr;
    std::uint32_t now = 10000;
};

TEST_F(ChatCommandsTest, TheHostKicksAndBansByIdAndByName)
{
    Run(NetworkRole::Host,
        {
            {"kickid 3", true, "Kick of Bob successful.", "kick 3"},
            {"kickid 07", true, "Kick of Al Jones successful.", "kick 7"},
        });
    // Refusals still return true, so they are not sent as chat: slot 4 has no name, a three-digit
    // id is a bad format, and "kickid3" lacks the blank.
    Run(NetworkRole::Host,
        {
            {"kickid 33", true, "Cannot kick player with ID 33 - no such player.", ""},
            // Slots are 0 to 31: 32 names nobody.
            {"kickid 32", true, "Cannot kick player with ID 32 - no such player.", ""},
            {"kickid 4", true, "Cannot kick player with ID 4 - no such player.", ""},
            {"kickid 123", true,
             "Invalid command format.  Use /kickid <x> where x is the one or two digit ID of the player you want to kick.",
             ""},
            {"kickid3", true,
             "Invalid command format.  Use /kickid <x> where x is the one or two digit ID of the player you want to kick.",
             ""},
            {"kickid", true,
             "Invalid command format.  Use /kickid <x> where x is the one or two digit ID of the player you want to kick.",
             ""},
            // The kick word followed by a digit is the index of the name form: the second Bob.
            {"kick2 Bob", true, "Kick of Bob successful.", "kick 5"},
            {"kick Bob", true, "Kick of Bob successful.", "kick 3"},
            {"kick Al Jones", true, "Kick of Al Jones successful.", "kick 7"},
            {"kick Bobby", true, "Bobby not found.  Name must be entered with the same case, spelling, and spacing.", ""},
            {"kick bob", true, "bob not found.  Name must be entered with the same case, spelling, and spacing.", ""},
            {"kick3 Bob", true,
             "Bob not found or bad index value.  Name must be entered correctly and there must be at least 3 people with "
             "that name.",
             ""},
            {"kick ", false, "", ""}, // too short for a name: not this command, chat
            {"kickx Bob", false, "", ""},
            {"bansubnetid 3", true, "Kick/ISP Ban of Bob successful.  Edit Banned.txt to undo or modify.",
             "subnet ban 3"},
            {"bansubnetid 33", true, "Cannot subnet ban player with ID 33 - no such player.", ""},
            {"bansubnetid 3x", true,
             "Invalid command format.  Use /bansubnetid <x> where x is the one or two digit ID of the player you want to "
             "subnet ban.",
             ""},
            // The subnet-ban word, a blank and a digit: the player named "3".
            {"bansubnet 3", true, "Kick/ISP Ban of 3 successful.  Edit Banned.txt to undo or modify.", "subnet ban 9"},
            {"bansubnet2 Bob", true, "Kick/ISP Ban of Bob successful.  Edit Banned.txt to undo or modify.",
             "subnet ban 5"},
            {"banid 5", true, "Kick/Ban of Bob successful.  Edit Banned.txt to undo or modify.", "ban 5"},
            {"banid 40", true, "Cannot ban player with ID 40 - no such player.", ""},
            {"banid", true,
             "Invalid command format.  Use /banid <x> where x is the one or two digit ID of the player you want to ban.",
             ""},
            {"ban Al Jones", true, "Kick/Ban of Al Jones successful.  Edit Banned.txt to undo or modify.", "ban 7"},
        });
    // A client administers nothing: the same lines are a player's chat.
    Run(NetworkRole::Client, {{"kickid 3", false, "", ""}, {"banid 3", false, "", ""}, {"motd hi", false, "", ""}});
    // Outside a network game the host commands are not taken at all.
    Run(NetworkRole::SinglePlayer, {{"kick Bob", false, "", ""}});
}

TEST_F(ChatCommandsTest, TheHostSetsTheClockTheMessageOfTheDayAndTheServerName)
{
    Run(NetworkRole::Host,
        {
            {"setelapsedtime 12.5", true, "Elapsed mission time set to 12.5 seconds.", "elapsed 12500"},
            // A negative time sets the clock to its start.
            {"setelapsedtime -5", true, "Elapsed mission time set to 0.0 seconds.", "elapsed 0"},
            {"setelapsedtime abc", true,
             "Set elapsed time - invalid format.  Enter as /setelapsedtime <integer>{.<integer>}", ""},
            {"setelapsedtime", true,
             "Set elapsed time - invalid format.  Enter as /setelapsedtime <integer>{.<integer>}", ""},
            {"setelapsedtime 1e999", true,
             "Set elapsed time - invalid format.  Enter as /setelapsedtime <integer>{.<integer>}", ""},
            {"servername Night Raid", true, "Server name changed to Night Raid", "server name Night Raid"},
        });
    // The clock reads 0 because the last successful setting in the list was the negative one.
    EXPECT_FLOAT_EQ(mission->match.GameClock(), 0.0f);
    // The first 49 characters are the message of the day.
    const std::string line = "motd " + std::string(60, 'm');
    const std::string notice = "Message of the day changed to " + std::string(49, 'm');
    const std::string call = "motd " + std::string(49, 'm');
    Run(NetworkRole::Host, {{line.c_str(), true, notice.c_str(), call.c_str()}});
    EXPECT_EQ(LastNoticeTime(), 8000);
}

TEST_F(ChatCommandsTest, APlayerAsksForVotesAnswersThemAndChangesName)
{
    // The request type numbers follow the calls: kick is 0, ban 1, next map 2 with target 0; "07"
    // is sent as slot 7.
    Run(NetworkRole::Client,
        {
            {"votekick 3", true, "Requesting vote to kick 3.", "vote request 0 3"},
            {"voteban 07", true, "Requesting vote to ban 07.", "vote request 1 7"},
            {"votekick 33", true, "No active player with that index.", ""},
            {"votekick 32", true, "No active player with that index.", ""},
            {"voteban 123", true,
             "Invalid command format.  Use /voteban <x> where x is the one or two digit ID of the player you want to ban.",
             ""},
            {"votekick", true,
             "Invalid command format.  Use /votekick <x> where x is the one or two digit ID of the player you want to "
             "kick.",
             ""},
            {"votenextmap", true, "Requesting vote to go to the next map.", "vote request 2 0"},
            {"kickyes", true, "No kick vote currently in progress", ""},
            {"banno", true, "No kick/ban vote currently in progress", ""},
            {"nextmapyes", true, "No map change vote currently in progress", ""},
            {"team 2", true, "You cannot change teams in FFA mode", ""},
            {"team 9", true,
             "Invalid command format.  Use /team <x> where x is the one digit team number you want to join.", ""},
            {"team 12", true,
             "Invalid command format.  Use /team <x> where x is the one digit team number you want to join.", ""},
            {"cyanide", true, "You have grim thoughts.", ""},
            {"name ", false, "", ""},
        });
    // Target and vote type as in StartVote(3, 0, ...) for a kick of slot 3 (Bob) and (0, 2, ...)
    // for the map vote; 60000 matches the 60 seconds the status lines show.
    ASSERT_TRUE(mission->voting.StartVote(3, 0, 60000, 255));
    ASSERT_TRUE(mission->voting.StartVote(0, 2, 60000, 255));
    Run(NetworkRole::Client,
        {
            {"kickyes", true, "Voting yes to kick Bob.", "vote 0 yes"},
            {"kickno", true, "Voting no to kick Bob.", "vote 0 no"},
            {"nextmapno", true, "Voting no to switch maps", "vote 2 no"},
        });
    // Vote answers leave a notice time of 2000, not the 8000 of the motd.
    EXPECT_EQ(LastNoticeTime(), 2000);

    // 24 characters are a name; 25 are refused. One leading blank, the trailing ones and runs of
    // blanks go.
    const std::string name24(24, 'n');
    // One character over the 24-character limit.
    Run(NetworkRole::Client, {{("name " + name24 + "n").c_str(), true, "Name change refused: Name too long.", ""}});
    const std::string changed = "Name changed to " + name24 + ".";
    Run(NetworkRole::Client, {{("name " + name24).c_str(), true, changed.c_str(), ""}});
    EXPECT_STREQ(Options::Instance()->GetPlayerName(), name24.c_str());
    // Runs of blanks collapse to one and the trailing blanks are dropped: "Big   Al  " becomes
    // "Big Al".
    Run(NetworkRole::Client, {{"name Big   Al  ", true, "Name changed to Big Al.", ""}});
    EXPECT_STREQ(Options::Instance()->GetPlayerName(), "Big Al");
}

TEST_F(ChatCommandsTest, IgnoreAndTellPickPlayersByIdOrName)
{
    // Ignore toggles, so the second "ignore 3" undoes the first; without a message, tell keeps the
    // line open with the name, and with an unknown name the whole rest of the line is reported as
    // the name.
    Run(NetworkRole::Client,
        {
            {"ignore 3", true, "Ignoring Bob", ""},
            {"ignore 3", true, "Listening to Bob", ""},
            {"ignore Al Jones", true, "Ignoring Al Jones", ""},
            {"ignore 40", true, "40 is not an active player ID", ""},
            {"ignore Zed", true, "Zed not found.  Name must be entered with the same case, spelling, and spacing.", ""},
            {"tell Bob hello there", true, "", "tell 3 'hello there'"},
            {"tell Al Jones hi", true, "", "tell 7 'hi'"},
            {"tell2 Bob psst", true, "", "tell 5 'psst'"},
            {"tell 7 over here", true, "", "tell 7 'over here'"},
            {"tell Bob", true, "Enter private message to Bob:", "keep open '/tell Bob '"},
            {"tell Zed hi", true, "Zed hi not found.  Hit enter after the name, and then your message.", ""},
        });
    // Slot 7 stays ignored, while slot 3 was switched back by its second ignore.
    EXPECT_TRUE(mission->chatting.Audience().IsIgnored(7));
    EXPECT_FALSE(mission->chatting.Audience().IsIgnored(3));
    // The target is remembered from "tell Bob", the form that leaves the line open.
    EXPECT_EQ(mission->commands.tellTarget, "Bob");
    // Outside a network game there is nobody to tell.
    Run(NetworkRole::SinglePlayer, {{"tell Bob hi", false, "", ""}, {"ignore 3", false, "", ""}});
}

TEST_F(ChatCommandsTest, DisplaysToggleEverywhereAndCheatsNeedTheirFirstWord)
{
    // Set first so that the help can be seen to close it.
    mission->controls.scoreboardShown = true;
    // The first plumbquart turns cheats on, and a second one only returns true; cheat words are
    // case-insensitive, so "BrIsTlE" switches god mode back off.
    Run(NetworkRole::SinglePlayer,
        {
            {"help", true, "", ""},
            {"loc", true, "", ""},
            {"vorpa", true, "", ""},
            {"helpme", false, "", ""},
            {"bristle", false, "", ""}, // cheats are off
            {"plumbquart", true, "Cheats Enabled", ""},
            {"plumbquart", true, "", ""}, // once
            {"bristle", true, "God mode enabled", ""},
            {"BrIsTlE", true, "God mode disabled", ""},
            {"mezzo", true, "Invisible Mode On", ""},
            {"gantry", true, "Rendering waypoints", ""},
            {"hobnails", true, "Rendering Patrol Paths", ""},
            {"mungle", true, "Rendering cover nodes", ""},
            {"fennelcask", true, "showAIMessages enabled for all characters", ""},
            {"vix 2", true, "Changing time of day to: DAWN/DUSK", ""},
            {"vix 4", true, "Changing time of day to: NIGHT WEATHER", ""},
            // Only five times of day exist.
            {"vix 5", true, "Time of day must be 0 to 4", ""},
            {"vix", true, "Time of day must be 0 to 4", ""},
            {"vump No Such Gun", true, "No item with that name", ""},
            {"waxwing", true, "", ""},
            {"hello", false, "", ""},
        });
    EXPECT_TRUE(mission->controls.helpShown);
    EXPECT_FALSE(mission->controls.scoreboardShown) << "the help closes the scoreboard";
    EXPECT_TRUE(mission->hud.locationShown);
    EXPECT_TRUE(mission->hud.statisticsShown);
    // Entering the in-game screen (a mission begun, the escape menu left) takes the location away.
    mission->Enter();
    EXPECT_FALSE(mission->hud.locationShown);
    EXPECT_FALSE(mission->commands.cheats.godMode);
    EXPECT_TRUE(mission->commands.cheats.invisible);
    EXPECT_EQ(mission->commands.cheats.timeOfDay, 4);
    // A second help closes it again, and drizzlebank sets the mission result to Lost.
    Run(NetworkRole::SinglePlayer, {{"help", true, "", ""}, {"drizzlebank", true, "", ""}});
    EXPECT_FALSE(mission->controls.helpShown);
    EXPECT_EQ(mission->GetMissionResult(), MissionResult::Lost);
    // Restored so that the Lost result does not reach later tests.
    mission->SetMissionResult(MissionResult::Running);
}

TEST_F(ChatCommandsTest, TheHostCarriesOutVotesThatPassOrFail)
{
    mission->session.SetRole(NetworkRole::Host);
    // Four players: Bob twice, Al Jones and "3".
    ASSERT_TRUE(mission->voting.StartVote(3, 1, 60000, 255));
    // Refused while a ban vote on slot 3 is already running.
    EXPECT_FALSE(mission->voting.StartVote(5, 1, 60000, 255));
    ASSERT_TRUE(mission->voting.StartVote(7, 0, 60000, 255));
    ASSERT_TRUE(mission->voting.StartVote(0, 2, 60000, 255));
    // CastVote takes slot, vote type and choice: three yes votes on the ban of slot 3.
    for (int slot : {3, 5, 7})
        mission->voting.CastVote(slot, 1, 1); // 3 of 4 is the kick-and-ban share
    mission->voting.CastVote(3, 0, 0);
    mission->voting.CastVote(5, 0, 0);
    mission->voting.CastVote(7, 0, 0); // 2 undecided cannot carry the kick
    // Slot 40 holds no player, so the status lines show no answer on the map vote.
    mission->voting.CastVote(40, 2, 1);  // refused
    // Each running vote: its target by slot and by the name the slot holds, how to answer, the
    // answers against the yes votes needed, and the seconds left.
    EXPECT_EQ(mission->voting.VoteStatusLines(),
              (std::vector<std::string>{
                  "Voting to kick (7) Al Jones.\nUsage: kickyes or /kickno\nYes: 0 / 3. No: 3. Undecided: 1. Time left: 60",
                  "Voting to kick/ban (3) Bob.\nUsage: /banyes or /banno\nYes: 3 / 3. No: 0. Undecided: 1. Time left: 60",
                  "Voting to change maps.\nUsage: /nextmapyes or /nextmapno\nYes: 0 / 3. No: 0. Undecided: 4. Time "
                  "left: 60"}));
    // The ban has 3 of 3 yes votes, so it passes and sends its result and then the ban. The kick
    // has 0 yes, 3 no and 1 undecided, so it cannot reach 3; it ends without any record, and only
    // the map vote is still running.
    mission->voting.UpdateVotes();
    EXPECT_EQ(recorded.calls, (std::vector<std::string>{"result 1 3 passed", "ban 3"}));
    EXPECT_FALSE(mission->commands.votes.Get(0)->IsActive());
    EXPECT_FALSE(mission->commands.votes.Get(1)->IsActive());
    EXPECT_TRUE(mission->commands.votes.Get(2)->IsActive());
    recorded.calls.clear();
    // 60001 ms is one past the map vote's 60000, so the next update ends it as failed.
    now += 60001; // the map vote runs out
    mission->voting.UpdateVotes();
    EXPECT_EQ(recorded.calls, (std::vector<std::string>{"result 2 0 failed"}));
    EXPECT_EQ(LastNotice(), "Vote to change maps failed.");
    // With every vote ended, no status lines are left.
    EXPECT_TRUE(mission->voting.VoteStatusLines().empty());
}

} // namespace
