// The chat line: what its keys type (the US shift map, the 499-character limit), where Enter sends
// a line (the network as client or host, a "/" line to the commands, the "/tell" prefill that
// stays open), how Escape and Pause close it, its colours by role and target, and the chat keys
// of the screens.
#include "tests/app/AppFixture.h"
#include "tests/mission/ScriptedInput.h"

#include "app/framework/Options.h"
#include "app/framework/OptionsTables.h"
#include "mission/MissionState.h"
#include "mission/input/ChatLine.h"
#include "tests/mission/QuietNetwork.h"
#include "protocol/SessionRecords.h"
#include "protocol/SquadRecords.h"
#include "platform/os/VirtualKeys.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace platform::os;

// A network that records the chat lines and typing markers sent through its session, the host's
// lines with the players they went to, and the lines shown here.
class ChatNetwork : public QuietNetwork {
public:
    // One sent or shown chat line: the text, the target as the record carried it, and the private
    // flag as a bool. fromServer is set only by ShowChat, the host's own line shown here, and
    // never by the Recorder.
    struct Line {
        std::string text;
        std::int16_t target;
        bool isPrivate;
        bool fromServer;
    };
    // Decodes each outgoing record and sorts it. Chat to the server becomes a line, chat to a
    // player with no sender adds that player's slot to delivered, and a typing marker to the
    // server is kept. Any other record or direction sets misdirected, which the send test expects
    // to stay false.
    class Recorder : public SentRecords {
    public:
        explicit Recorder(ChatNetwork& network) : network(network) {}
        void SendEncoded(const protocol::EncodedRecord& record, protocol::Direction direction) override
        {
            if (auto line = protocol::DecodeOutgoing<protocol::ChatRecord>(record)) {
                if (direction.way == protocol::Direction::ToServer)
                    network.lines.push_back({line->text.value, line->target, line->isPrivate != 0, false});
                else if (direction.way == protocol::Direction::ToPlayer && line->sender == protocol::NoPlayer)
                    network.delivered.push_back(direction.slot);
                else
                    network.misdirected = true;
            } else if (auto marker = protocol::DecodeOutgoing<protocol::TypingRecord>(record);
                       marker && direction.way == protocol::Direction::ToServer) {
                // The marker keeps its character and its flag as a bool.
                network.markers.push_back({marker->character, marker->flag != 0});
            } else {
                network.misdirected = true;
            }
        }
        ChatNetwork& network;
    };
    bool StartServer(std::uint16_t) override { return true; }
    // Both role answers come from fields that PlayAs sets, so the chat line sees whatever role the
    // test chose.
    bool IsServerActive() override { return hosting; }
    bool Connect(const char*) override { return true; }
    bool IsClientConnected() override { return connected; }
    // Time follows now, which the cursor test advances by hand; SetUp also routes the line's clock
    // to it.
    std::uint32_t Time() override { return now; }
    NetworkSession& Session() override { return session; }
    // Gives every host line the same audience, players 1 and 3 by default, and reports success;
    // the send test expects delivered to equal it in that order.
    bool ChatAudience(const protocol::ChatRecord&, std::vector<std::uint16_t>& players) override
    {
        players = audience;
        return true;
    }
    // The host's own line, shown here.
    void ShowChat(const protocol::ChatRecord& line) override
    {
        lines.push_back({line.text.value, line.target, line.isPrivate != 0, true});
    }

    bool hosting = false;
    bool connected = false;
    std::uint32_t now = 1000;
    std::vector<Line> lines;
    std::vector<std::pair<std::uint16_t, bool>> markers;
    std::vector<std::uint16_t> audience{1, 3};
    std::vector<std::uint16_t> delivered; // the players the host's lines went to
    bool misdirected = false;             // a record of another kind or direction
    // Session() returns this member, so every record the chat line sends passes through the
    // Recorder.
    Recorder session{*this};
};

class ChatLineTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        OpenDevice();
        mission = MissionState::Instance();
        mission->SetNetwork(&network);
        // Every command is recorded first; with no commandResult set it counts as not handled,
        // which, as the slash test shows, sends the line out as chat.
        line.executeCommand = [this](const char* command) {
            commands.push_back(command);
            return commandResult ? commandResult(command) : false;
        };
        line.clock = [this] { return network.now; };
        // ChatLine is one instance shared by every test, so text, target and held keys left by an
        // earlier test are cleared before this one starts.
        line.Clear();
        line.ResetTarget();
        scriptedinput::ReleaseAllKeys();
    }

    // Undoes SetUp: the callbacks capture this fixture, so they are cleared before it goes away,
    // and the mission drops this network and returns to single player.
    void TearDown() override
    {
        scriptedinput::ReleaseAllKeys();
        line.Clear();
        line.executeCommand = nullptr;
        line.clock = nullptr;
        mission->SetNetwork(nullptr);
        mission->session.SetRole(NetworkRole::SinglePlayer);
        AppTest::TearDown();
    }

    // Keeps the mission's role and the network's answers in step: a client and a host both report
    // a connected client, and only a host reports an active server. The colour test then overrides
    // connected to model a host whose own client is not connected.
    void PlayAs(NetworkRole role)
    {
        mission->session.SetRole(role);
        network.connected = role != NetworkRole::SinglePlayer;
        network.hosting = role == NetworkRole::Host;
    }

    // Presses each character as a key code on the open line and expects it taken; letters go in as
    // upper-case codes and come out lower case without Shift, so "AB C" types "ab c".
    void Type(const std::string& keys)
    {
        for (char key : keys)
            EXPECT_TRUE(line.KeyDown(key == ' ' ? ' ' : int(key)));
    }

    // Shift as the window procedure hands it to the Application (no screen is current here).
    static void HoldShift(bool held)
    {
        if (held)
            Application::Instance()->KeyDown(VK_SHIFT);
        else
            Application::Instance()->KeyUp(VK_SHIFT);
    }

    // A reference to the process-wide line, so any state set here outlives the test unless
    // TearDown clears it.
    ChatLine& line = ChatLine::Instance();
    MissionState* mission = nullptr;
    ChatNetwork network;
    std::vector<std::string> commands;
    // Decides per command whether it was handled; left empty, every command counts as unhandled.
    std::function<bool(const char*)> commandResult;
};

TEST_F(ChatLineTest, KeysTypeLowerCaseOrTheUsShiftedCharacterAndOthersTypeNothing)
{
    struct Case {
        int key;
        bool shift;
        const char* typed;
    } cases[] = {
        {'A', false, "a"},        {'A', true, "A"},         {'1', true, "!"},       {'2', true, "@"},
        {'5', true, "%"},         {'0', true, ")"},         {VK_OEM_7, false, "'"}, {VK_OEM_7, true, "\""},
        {VK_OEM_COMMA, true, "<"}, {VK_OEM_MINUS, true, "_"}, {VK_OEM_PERIOD, true, ">"}, {VK_OEM_2, true, "?"},
        {VK_OEM_1, true, ":"},    {VK_OEM_PLUS, true, "+"}, {VK_OEM_4, true, "{"},  {VK_OEM_5, true, "|"},
        {VK_OEM_6, true, "}"},    {VK_OEM_3, true, "~"},    {VK_OEM_3, false, "`"}, {0x70 /* F1 */, false, ""},
        {VK_SHIFT, true, ""},     {300 /* a joystick direction */, false, ""},
    };
    // Each case opens the line fresh and presses one key. A key that types nothing, such as F1,
    // Shift itself or the code 300, leaves the text empty, yet KeyDown still reports it as taken
    // while the line is open.
    for (const Case& c : cases) {
        line.BeginTyping();
        HoldShift(c.shift);
        EXPECT_TRUE(line.KeyDown(c.key)) << c.key;
        EXPECT_STREQ(line.GetText(), c.typed) << "key " << c.key << (c.shift ? " with Shift" : "");
        HoldShift(false);
        line.Clear();
    }
}

TEST_F(ChatLineTest, AClosedLineTakesNoKeyAndBackspaceAndSpaceEdit)
{
    // KeyDown returns false on a closed line, for a letter and for Enter alike.
    EXPECT_FALSE(line.KeyDown('A'));
    EXPECT_FALSE(line.KeyDown(VK_RETURN));
    line.BeginTyping();
    Type("AB C");
    EXPECT_STREQ(line.GetText(), "ab c");
    // Backspace removes only the last character, here the 'c', and leaves the trailing space.
    EXPECT_TRUE(line.KeyDown(VK_BACK));
    EXPECT_STREQ(line.GetText(), "ab ");
}

TEST_F(ChatLineTest, TheLineHoldsAtMost499CharactersFromKeysBlanksAndSetText)
{
    const std::string longText(700, 'x');
    // SetText opens the line, copies 499 of the 700 characters and returns a pointer to the
    // terminator at index 499; a null source returns null.
    char* end = line.SetText(longText.c_str());
    EXPECT_TRUE(line.IsOpen());
    ASSERT_EQ(std::strlen(line.GetText()), 499u);
    EXPECT_EQ(end, line.GetText() + 499);
    EXPECT_EQ(line.SetText(nullptr), nullptr);
    // At the limit typed characters are refused, yet KeyDown still returns true for them. After
    // one Backspace to 498, a single space fits, bringing the text back to 499 with the space at
    // index 498.
    Type("A ");
    EXPECT_EQ(std::strlen(line.GetText()), 499u) << "the 500th character is never typed";
    EXPECT_TRUE(line.KeyDown(VK_BACK));
    Type(" ");
    EXPECT_EQ(std::strlen(line.GetText()), 499u);
    EXPECT_EQ(line.GetText()[498], ' ');
}

TEST_F(ChatLineTest, EnterSendsChatThroughTheClientOrTheServerAndClosesTheLine)
{
    PlayAs(NetworkRole::Client);
    line.BeginTyping();
    Type("HI");
    // Enter sends the text as typed, lower case, to everybody (target -1), then empties and closes
    // the line.
    EXPECT_TRUE(line.KeyDown(VK_RETURN));
    ASSERT_EQ(network.lines.size(), 1u);
    EXPECT_EQ(network.lines[0].text, "hi");
    EXPECT_EQ(network.lines[0].target, -1);
    EXPECT_FALSE(network.lines[0].fromServer);
    EXPECT_FALSE(line.IsOpen());
    EXPECT_STREQ(line.GetText(), "");

    // A private target holds for the next line only: after sending, the target is -1 again and the
    // colour is the client's.
    line.SetPrivateTarget(5);
    line.SetText("psst");
    line.KeyDown(VK_RETURN);
    ASSERT_EQ(network.lines.size(), 2u);
    EXPECT_EQ(network.lines[1].target, 5);
    EXPECT_TRUE(network.lines[1].isPrivate);
    EXPECT_FALSE(line.IsPrivate()) << "the private target lasts one line";
    EXPECT_EQ(line.GetTarget(), -1);
    EXPECT_EQ(line.GetColour(), ChatLine::ClientColour);

    // As host the line goes out through the server: it is shown here through ShowChat with team 2
    // as its target, and delivered to each player ChatAudience named.
    PlayAs(NetworkRole::Host);
    mission->roster.localTeam = 2;
    line.SetOwnTeamTarget();
    line.SetText("team");
    line.KeyDown(VK_RETURN);
    ASSERT_EQ(network.lines.size(), 3u);
    EXPECT_TRUE(network.lines[2].fromServer);
    EXPECT_EQ(network.lines[2].target, 2);
    EXPECT_FALSE(network.lines[2].isPrivate);
    EXPECT_EQ(network.delivered, (std::vector<std::uint16_t>{1, 3})) << "the host's line goes to its audience";
    // The host plays through a connected client of his own: his line is a client's colour.
    EXPECT_EQ(line.GetColour(), ChatLine::ClientColour);

    // Alone nothing goes out; an empty line only closes.
    PlayAs(NetworkRole::SinglePlayer);
    // Single player sends nothing, whether the line holds text or is empty, yet Enter still closes
    // it; the count stays at 3.
    line.SetText("nobody");
    line.KeyDown(VK_RETURN);
    line.BeginTyping();
    line.KeyDown(VK_RETURN);
    EXPECT_FALSE(line.IsOpen());
    EXPECT_EQ(network.lines.size(), 3u);
    EXPECT_FALSE(network.misdirected);
}

TEST_F(ChatLineTest, SlashLinesGoToTheCommandsAndAnUnknownOneGoesOutAsChatSlashIncluded)
{
    PlayAs(NetworkRole::Client);
    commandResult = [](const char* command) { return std::string(command) == "help"; };
    // The command gets the text without its slash; a handled one sends nothing and closes the
    // line.
    line.SetText("/help");
    line.KeyDown(VK_RETURN);
    EXPECT_EQ(commands, std::vector<std::string>{"help"});
    EXPECT_TRUE(network.lines.empty());
    EXPECT_FALSE(line.IsOpen());
    EXPECT_STREQ(line.GetText(), "");

    // An unhandled command still reaches the command callback first, then goes out as chat with
    // its slash kept.
    line.SetText("/frobnicate now");
    line.KeyDown(VK_RETURN);
    ASSERT_EQ(network.lines.size(), 1u);
    EXPECT_EQ(network.lines[0].text, "/frobnicate now");
    EXPECT_EQ(commands.back(), "frobnicate now");
}

TEST_F(ChatLineTest, TellWithANameOnlyKeepsTheLineOpenWithThePrefillForTheMessage)
{
    PlayAs(NetworkRole::Client);
    // What "/tell" with a name alone does: the private target, the prefill, the hold-open flag.
    commandResult = [this](const char*) {
        line.SetPrivateTarget(3);
        line.SetText("/tell Bravo ");
        line.KeepOpenForTell();
        return true;
    };
    line.SetText("/tell Bravo");
    // After this Enter the line stays open with the prefill and its own colour, and HoldsOpen
    // already reads false.
    line.KeyDown(VK_RETURN);
    EXPECT_TRUE(line.IsOpen());
    EXPECT_STREQ(line.GetText(), "/tell Bravo ");
    EXPECT_FALSE(line.HoldsOpen());
    EXPECT_EQ(line.GetColour(), ChatLine::TellPrefillColour);
    EXPECT_TRUE(network.lines.empty());

    // The message typed after it is the command's too: it went out privately, the line empties.
    commandResult = [](const char*) { return true; };
    // The typed message joins the prefill, and the whole line, less its slash, reaches the command
    // as "tell Bravo hello". Handled, it closes and empties the line and sends no chat.
    Type("HELLO");
    line.KeyDown(VK_RETURN);
    EXPECT_FALSE(line.IsOpen());
    EXPECT_STREQ(line.GetText(), "");
    EXPECT_EQ(commands.back(), "tell Bravo hello");
}

TEST_F(ChatLineTest, EscapeAndPauseCloseTheLineAndForgetTheTeamTarget)
{
    PlayAs(NetworkRole::Client);
    // Each closing key starts from a fresh team target and text. Both keys drop the text, return
    // the target to -1, bring back the client colour and send nothing.
    for (int key : {VK_ESCAPE, VK_PAUSE}) {
        mission->roster.localTeam = 4;
        line.SetOwnTeamTarget();
        line.BeginTyping();
        Type("ABC");
        EXPECT_TRUE(line.KeyDown(key));
        EXPECT_FALSE(line.IsOpen()) << key;
        EXPECT_STREQ(line.GetText(), "") << key;
        EXPECT_EQ(line.GetTarget(), -1) << key;
        EXPECT_EQ(line.GetColour(), ChatLine::ClientColour) << key;
    }
    EXPECT_TRUE(network.lines.empty());
}

// A host plays through a client of its own: once it is connected, his line to everybody has a
// client's colour; the host's colour is for a host whose client is not connected.
TEST_F(ChatLineTest, ColoursFollowTheRoleAndTheTarget)
{
    struct Case {
        NetworkRole role;
        bool ownClient;
        void (*target)(ChatLine&);
        ChatLine::Colour colour;
        std::int16_t targetValue;
        bool isPrivate;
    } cases[] = {
        {NetworkRole::Client, true, [](ChatLine& l) { l.ResetTarget(); }, ChatLine::ClientColour, -1, false},
        {NetworkRole::Host, true, [](ChatLine& l) { l.ResetTarget(); }, ChatLine::ClientColour, -1, false},
        {NetworkRole::Host, false, [](ChatLine& l) { l.ResetTarget(); }, ChatLine::HostColour, -1, false},
        {NetworkRole::Client, true, [](ChatLine& l) { l.SetPrivateTarget(7); }, ChatLine::PrivateColour, 7, true},
        {NetworkRole::Host, true, [](ChatLine& l) { l.SetOwnTeamTarget(); }, ChatLine::TeamColour, 6, false},
        // A team line is never private, whatever came before.
        {NetworkRole::Client, true, [](ChatLine& l) { l.SetPrivateTarget(7), l.SetOwnTeamTarget(); }, ChatLine::TeamColour, 6, false},
        {NetworkRole::Client, true, [](ChatLine& l) { l.KeepOpenForTell(); }, ChatLine::TellPrefillColour, -1, false},
        // Everybody keeps the private flag as it was.
        {NetworkRole::Host, false, [](ChatLine& l) { l.SetPrivateTarget(2), l.SetAllTarget(); }, ChatLine::HostColour, -1, true},
    };
    // SetOwnTeamTarget reads this team, hence the 6 in the team rows.
    mission->roster.localTeam = 6;
    // Each case starts from ResetTarget, so only the case's own calls set target, privacy and
    // colour; ownClient then overrides the connected flag that PlayAs set.
    for (const Case& c : cases) {
        PlayAs(c.role);
        network.connected = c.ownClient;
        line.ResetTarget();
        c.target(line);
        EXPECT_EQ(line.GetColour(), c.colour) << int(c.role) << " " << c.targetValue;
        EXPECT_EQ(line.GetTarget(), c.targetValue);
        EXPECT_EQ(line.IsPrivate(), c.isPrivate);
    }

    // A line that still shows the host's colour takes the client's once a client is connected.
    PlayAs(NetworkRole::Host);
    network.connected = false;
    line.ResetTarget();
    // Update takes the colour from the connection: a host line showing the host's colour turns to
    // the client's once connected becomes true.
    line.Update();
    EXPECT_EQ(line.GetColour(), ChatLine::HostColour);
    network.connected = true;
    line.Update();
    EXPECT_EQ(line.GetColour(), ChatLine::ClientColour);
}

TEST_F(ChatLineTest, TheCursorBlinksByTheNetworkClockWhileTextIsTyped)
{
    line.Update();
    line.SetText("x");
    // The first Update and SetText run before start is read, so the later Updates measure only
    // from here.
    const float start = line.GetCursorClock();
    network.now += 100;
    line.Update();
    // The clock grows by the elapsed network time and wraps at 600 ms, so a start above 500 wraps
    // past zero.
    EXPECT_FLOAT_EQ(line.GetCursorClock(), std::fmod(start + 100.0f, 600.0f));
    // A long pause counts as 600 ms at most, one whole period.
    network.now += 5000;
    line.Update();
    // The 5000 ms pause is capped at 600, a whole period, so the clock ends where it stood after
    // the first 100 ms.
    EXPECT_FLOAT_EQ(line.GetCursorClock(), std::fmod(start + 100.0f, 600.0f));
}

TEST_F(ChatLineTest, TheScreensChatKeysOpenTheLineForEverybodyTheTeamOrWithTell)
{
    Options* options = Options::Instance();
    // Keys are reset to their defaults before the three chat actions are looked up; only the
    // global one is asserted to be bound.
    options->ResetKeys();
    const int global = options->GetKeyForAction(FindAction("Send Global Message"));
    const int team = options->GetKeyForAction(FindAction("Send Team Message"));
    const int personal = options->GetKeyForAction(FindAction("Send Personal Message"));
    ASSERT_GE(global, 0);
    mission->roster.localTeam = 3;

    // Each chat key opens the line its own way: everybody gives target -1, team gives the local
    // team 3, and personal gives the text "/tell ".
    EXPECT_TRUE(line.RunKeyBindings(global));
    EXPECT_TRUE(line.IsOpen());
    EXPECT_EQ(line.GetTarget(), -1);
    line.Clear();
    EXPECT_TRUE(line.RunKeyBindings(team));
    EXPECT_TRUE(line.IsOpen());
    EXPECT_EQ(line.GetTarget(), 3);
    line.Clear();
    EXPECT_TRUE(line.RunKeyBindings(personal));
    EXPECT_STREQ(line.GetText(), "/tell ");
    line.Clear();
    // 'W' and the code 600 are refused, and the line stays closed.
    EXPECT_FALSE(line.RunKeyBindings('W'));
    EXPECT_FALSE(line.RunKeyBindings(600));
    EXPECT_FALSE(line.IsOpen());
}

} // namespace
