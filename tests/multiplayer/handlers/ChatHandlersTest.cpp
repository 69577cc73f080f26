// Chat lines and typing markers: whom the host passes a line to (everybody, one team, one player)
// and under which sender, the malformed lines both loops refuse with a log line, how a client
// shows what reaches it and when it beeps, on the small stand-ins of the mission; the typing
// markers a record sets and the chat sound, on the demo mission of the real program, whose
// characters and sound they need.
#include "tests/multiplayer/handlers/FakeSessionTest.h"
#include "tests/multiplayer/handlers/HandlerSlots.h"
#include "tests/app/ProgramRun.h"
#include "tests/mission/InjectedFrameClock.h"

#include "app/framework/Application.h"
#include "app/program/Program.h"
#include "characters/player/Player.h"
#include "media/Sound2D.h"
#include "mission/MissionState.h"
#include "mission/rules/Squad.h"
#include "multiplayer/PlayerSlot.h"
#include "multiplayer/handlers/ChatHandlers.h"
#include "multiplayer/handlers/HandlerSupport.h"
#include "protocol/SessionRecords.h"
#include "protocol/SquadRecords.h"
#include "platform/net/BitStream.h"
#include "platform/net/StringCompressor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using protocol::ChatRecord;
using protocol::NoPlayer;
using protocol::Outcome;

using handlertest::kOwnSlot;             // the host's own client, team 2
constexpr std::uint16_t kAlpha = 1;      // team 1
constexpr std::uint16_t kBravo = 2;      // team 2
constexpr std::uint16_t kCharlie = 3;    // team 1

std::vector<std::uint8_t> Chat(std::uint8_t isPrivate, std::int16_t target, std::uint16_t sender, const std::string& text)
{
    ChatRecord record;
    record.isPrivate = isPrivate;
    record.target = target;
    record.sender = sender;
    record.text.value = text;
    return protocol::Encode(record, protocol::Chat);
}

// A line of any length, as a peer that does not keep the limit would write it.
std::vector<std::uint8_t> LongChat(const std::string& text)
{
    platform::net::BitStream out;
    out.Write(std::uint8_t(protocol::Chat));
    out.Write(std::uint8_t(0));
    out.Write(std::int16_t(-1));
    out.Write(std::uint16_t(kAlpha));
    platform::net::StringCompressor::EncodeString(text, text.size() + 1, out);
    return std::vector<std::uint8_t>(out.GetData(), out.GetData() + out.GetNumberOfBytesUsed());
}

// The newest chat line on screen and its colour.
const Application::ChatLine* Newest()
{
    const auto& chatLines = Application::Instance()->GetChatLines();
    return chatLines.empty() ? nullptr : &chatLines.front();
}

class ChatHandlersTest : public FakeSessionTest {
protected:
    ChatHandlersTest()
    {
        slots->names = {"Host", "Alpha", "Bravo", "Charlie"};
        chatLinks.toPlayer = [this](const std::uint8_t* data, std::size_t length, std::uint16_t slot,
                                    const protocol::SendParameters& parameters) {
            EXPECT_EQ(parameters.channel, 3);
            delivered.push_back({slot, handlertest::Decoded<ChatRecord>({data, data + length})});
        };
        chatLinks.slotInUse = [](int slot) { return slot <= kCharlie; };
        chatLinks.slotTeam = [](int slot) { return slot == kBravo ? 2 : slot == kOwnSlot ? 2 : 1; };
        chatLinks.ownSlot = [] { return kOwnSlot; };
        Register();
    }

    void Register()
    {
        handlers::RegisterClientChat(loops.client, mission, shell);
        handlers::RegisterHostChat(loops.host, chatLinks, loops.links, mission);
    }

    std::vector<std::uint16_t> Slots() const
    {
        std::vector<std::uint16_t> slots;
        for (const auto& d : delivered)
            slots.push_back(d.first);
        return slots;
    }

    handlers::ChatLinks chatLinks;
    std::vector<std::pair<std::uint16_t, ChatRecord>> delivered;
};

} // namespace

TEST_F(ChatHandlersTest, TheHostPassesALineToEverybodyTheTeamOrOnePlayerUnderItsTrueSender)
{
    struct Case {
        const char* what;
        std::uint8_t isPrivate;
        std::int16_t target;
        std::vector<std::uint16_t> slots;
    } cases[] = {
        {"everybody", 0, -1, {kOwnSlot, kAlpha, kBravo, kCharlie}},
        {"team 1", 0, 1, {kAlpha, kCharlie}},
        {"team 2", 0, 2, {kOwnSlot, kBravo}},
        {"team 5, nobody's", 0, 5, {}},
        {"private to Bravo", 1, kBravo, {kBravo}},
        {"private to a free slot", 1, 20, {}},
    };
    for (const Case& c : cases) {
        delivered.clear();
        // The record claims to come from the server: the host puts the sender's slot in.
        EXPECT_EQ(loops.ToHost(Chat(c.isPrivate, c.target, NoPlayer, "hello"), kAlpha), Outcome::Handled) << c.what;
        EXPECT_EQ(Slots(), c.slots) << c.what;
        for (const auto& [slot, record] : delivered) {
            EXPECT_EQ(record.sender, kAlpha) << c.what;
            EXPECT_EQ(record.text.value, "hello") << c.what;
            EXPECT_EQ(record.target, c.target) << c.what;
            EXPECT_EQ(record.isPrivate, c.isPrivate) << c.what;
        }
    }
    EXPECT_TRUE(loops.sent.empty()) << "chat is not passed on by the pair rule";
    EXPECT_EQ(Newest(), nullptr) << "the host's loop shows nothing: its own client does";
}

TEST_F(ChatHandlersTest, MalformedAndOverlongLinesAreRefusedWithALogLine)
{
    struct Case {
        const char* what;
        std::vector<std::uint8_t> record;
        const char* logged;
    } cases[] = {
        {"499 characters and one more", LongChat(std::string(500, 'x')), "longer than 499"},
        {"a private line to everybody", Chat(1, -1, kAlpha, "hi"), "private line without a recipient"},
        {"a team beyond the eighth", Chat(0, 9, kAlpha, "hi"), "team 9"},
        {"player slot 32", Chat(1, 32, kAlpha, "hi"), "out of 0-31"},
        {"a sender of slot 32", Chat(0, -1, 32, "hi"), "out of 0-31"},
        {"a private flag of 2", Chat(2, 3, kAlpha, "hi"), "out of 0-1"},
    };
    for (const Case& c : cases) {
        for (bool onHost : {true, false}) {
            loops.lines.clear();
            delivered.clear();
            Application::Instance()->ClearChatLines();
            loops.Fresh();
            Register();
            const Outcome outcome = onHost ? loops.ToHost(c.record, kAlpha).outcome : loops.ToClient(c.record).outcome;
            EXPECT_EQ(outcome, Outcome::Refused) << c.what << (onHost ? " on the host" : " on a client");
            ASSERT_EQ(loops.lines.size(), 1u) << c.what;
            EXPECT_NE(loops.lines[0].find(c.logged), std::string::npos) << loops.lines[0];
            EXPECT_TRUE(delivered.empty()) << c.what;
            EXPECT_EQ(Newest(), nullptr) << c.what;
            EXPECT_EQ(fake.chat.beeps, 0) << c.what;
        }
    }
    // The line of no player (a record without a sender slot) is the host's to refuse too.
    EXPECT_EQ(loops.ToHost(Chat(0, -1, kAlpha, "hi"), NoPlayer), Outcome::Refused);
}

// Each line shown in its colour and heard; another team's line and an ignored player's dropped
// without a sound.
TEST_F(ChatHandlersTest, AClientShowsEachLineInItsColourAndDropsIgnoredAndOtherTeamsLines)
{
    fake.chat.localTeam = 1;
    struct Case {
        std::vector<std::uint8_t> record;
        const char* shown; // null: dropped
        float red, green, blue;
    } cases[] = {
        {Chat(0, -1, kBravo, "hi all"), "Bravo: hi all", 0.8f, 0.8f, 1.0f},
        {Chat(0, 1, kCharlie, "flank"), "<Team> Charlie: flank", 1.0f, 1.0f, 0.0f},
        {Chat(0, 2, kBravo, "their plan"), nullptr, 0, 0, 0},
        {Chat(1, kAlpha, kBravo, "psst"), "<Private> Bravo: psst", 0.5f, 1.0f, 0.5f},
        {Chat(0, -1, NoPlayer, "restart soon"), "Server: restart soon", 1.0f, 0.3f, 0.3f},
        {Chat(1, kAlpha, NoPlayer, "you only"), "<Private> Server: you only", 1.0f, 0.3f, 1.0f},
        // A line is only ever shown, never a format.
        {Chat(0, -1, kBravo, "%s%n%x"), "Bravo: %s%n%x", 0.8f, 0.8f, 1.0f},
        // Nor a command: a slash line from another player is plain chat.
        {Chat(0, -1, kBravo, "/endgame"), "Bravo: /endgame", 0.8f, 0.8f, 1.0f},
    };
    for (const Case& c : cases) {
        Application::Instance()->ClearChatLines();
        const int beeps = fake.chat.beeps;
        EXPECT_EQ(loops.ToClient(c.record), Outcome::Handled);
        const Application::ChatLine* shown = Newest();
        if (!c.shown) {
            EXPECT_EQ(shown, nullptr) << shown->text;
            EXPECT_EQ(fake.chat.beeps, beeps);
            continue;
        }
        ASSERT_NE(shown, nullptr) << c.shown;
        EXPECT_EQ(shown->text, c.shown);
        EXPECT_FLOAT_EQ(shown->red, c.red) << c.shown;
        EXPECT_FLOAT_EQ(shown->green, c.green) << c.shown;
        EXPECT_FLOAT_EQ(shown->blue, c.blue) << c.shown;
        EXPECT_EQ(fake.chat.beeps, beeps + 1) << c.shown;
    }
    EXPECT_EQ(fake.chat.audience.replyTarget, "Bravo") << "the private sender is the one to answer";
    EXPECT_EQ(fake.match.missionResult, MissionResult::Running);
    EXPECT_EQ(fake.match.session.Role(), NetworkRole::Client);

    // Bravo ignored: his lines drop, everybody else's still show; the host's own client shows too.
    fake.chat.audience.SetIgnored(kBravo, true);
    Application::Instance()->ClearChatLines();
    const int beeps = fake.chat.beeps;
    loops.ToClient(Chat(0, -1, kBravo, "still here"), NetworkRole::Host);
    EXPECT_EQ(Newest(), nullptr);
    EXPECT_EQ(fake.chat.beeps, beeps);
    loops.ToClient(Chat(0, -1, kCharlie, "me too"), NetworkRole::Host);
    ASSERT_NE(Newest(), nullptr);
    EXPECT_EQ(Newest()->text, "Charlie: me too");
    EXPECT_EQ(log.Count("<Network> Chat: Charlie: me too"), 1) << log.All();
}

// The host's own line: the server's, to the recipients its target names but the host's own
// client, which shows it here; its text cut to what the record carries.
TEST_F(ChatHandlersTest, TheHostsOwnLineGoesToItsRecipientsAndShowsHere)
{
    const protocol::ChatRecord team = protocol::ChatRecord::Line("hold the bridge", 1, false);
    EXPECT_EQ(team.sender, NoPlayer);
    EXPECT_EQ(handlers::ChatRecipients(chatLinks, team, chatLinks.ownSlot()),
              (std::vector<std::uint16_t>{kAlpha, kCharlie}));
    EXPECT_EQ(handlers::ShowChat(fake.chat, shell, team), "");
    ASSERT_NE(Newest(), nullptr);
    EXPECT_EQ(Newest()->text, "<Private> Server: hold the bridge");

    const protocol::ChatRecord all = protocol::ChatRecord::Line(std::string(700, 'y').c_str(), -1, false);
    EXPECT_EQ(handlers::ChatRecipients(chatLinks, all, chatLinks.ownSlot()),
              (std::vector<std::uint16_t>{kAlpha, kBravo, kCharlie}));
    EXPECT_EQ(all.text.value.size(), 499u);
    // A private line without a recipient names no audience.
    EXPECT_FALSE(handlers::CheckChatTarget(protocol::ChatRecord::Line("psst", -1, true)).empty());
}

namespace {

// The typing markers belong to the characters of a level and the chat sound to the program's
// sound: these run on the demo mission of the real program.
class ChatOnDemoMissionTest : public testing::Test {
protected:
    void SetUp() override
    {
        previous = fs::current_path();
        fs::current_path(folder.path);
        ASSERT_EQ(StartProgram(commandLine), ProgramStarted) << programrun::ReadFile("q3D.log");
        mission = MissionState::Instance();
        injectedclock::Inject(mission, [] { return 1.0f / 30.0f; });
        for (int i = 0; i < 40; ++i) {
            Application::Instance()->Update();
            Application::Instance()->Draw();
        }
        squad = mission->roster.localSquad;
        ASSERT_NE(squad, nullptr);
        squad->playerSlot = kAlpha;
        auto* slots = dynamic_cast<PlayerSlots*>(Application::Instance()->GetPlayerSlotTable());
        ASSERT_NE(slots, nullptr);
        const char* names[] = {"Host", "Alpha", "Bravo", "Charlie"};
        for (int slot = 0; slot < 4; ++slot) {
            slots->Get(slot)->id = {0x0100007Fu, std::uint16_t(60100 + slot)};
            std::snprintf(slots->Get(slot)->name, PlayerSlot::NameSize, "%s", names[slot]);
        }
        mission->chatting.Audience().Reset();
        Application::Instance()->ClearChatLines();
        handlers::RegisterClientChat(loops.client, mission->SessionParts(), Program().network->Shell());
        handlers::RegisterHostChat(loops.host, {}, loops.links, mission->SessionParts());
    }

    void TearDown() override
    {
        if (mission) {
            mission->session.SetRole(NetworkRole::SinglePlayer);
            mission->chatting.Audience().Reset();
            mission->roster.localTeam = 0;
            injectedclock::Release(mission);
        }
        EXPECT_EQ(ShutDownProgram(0), 0);
        fs::current_path(previous);
    }

    // A derived fixture may start the program otherwise (with its sound) in its constructor.
    const char* commandLine = "-win -w 400 -h 300 -nosound -skipmenu -straightin -map Maps/Demo/Demo.mis";
    programrun::RunFolder folder{true};
    fs::path previous;
    MissionState* mission = nullptr;
    Squad* squad = nullptr;
    handlertest::RecordLoops loops{[this](NetworkRole role) { mission->session.SetRole(role); }, kOwnSlot,
                                   [] { return 50000u; }};
};

} // namespace

TEST_F(ChatOnDemoMissionTest, TypingRecordsSetAndClearTheMarkersOfTheirCharactersOnly)
{
    Player* leader = squad->GetLeader();
    const std::uint16_t id = std::uint16_t(leader->GetID());
    const auto typing = [](std::uint16_t character, std::uint8_t flag, std::uint8_t recordId) {
        protocol::TypingRecord record;
        record.character = character;
        record.flag = flag;
        return protocol::Encode(record, recordId);
    };

    EXPECT_EQ(loops.ToClient(typing(id, 1, protocol::Typing)), Outcome::Handled);
    EXPECT_TRUE(mission->chatting.Audience().IsTyping(id));
    loops.ToClient(typing(id, 0, protocol::Typing));
    EXPECT_FALSE(mission->chatting.Audience().IsTyping(id));

    // On the host: Alpha's own character is his to mark, and the mark goes on with reliability 2.
    EXPECT_EQ(loops.ToHost(typing(id, 1, protocol::Typing), kAlpha), Outcome::Handled);
    EXPECT_TRUE(mission->chatting.Audience().IsTyping(id));
    ASSERT_EQ(loops.sent.size(), 1u);
    EXPECT_EQ(loops.sent[0].slot, kAlpha);
    EXPECT_FALSE(loops.sent[0].toOne);
    EXPECT_EQ(int(loops.sent[0].parameters.reliability), 2);
    // Bravo cannot mark Alpha's character, nor is a flag of 2 taken.
    EXPECT_EQ(loops.ToHost(typing(id, 0, protocol::Typing), kBravo), Outcome::Refused);
    EXPECT_TRUE(mission->chatting.Audience().IsTyping(id));
    EXPECT_EQ(loops.ToClient(typing(id, 2, protocol::Typing)), Outcome::Refused);
    EXPECT_EQ(loops.ToClient(typing(0x7FFF, 1, protocol::Typing)), Outcome::Refused);
}

namespace {

// The program with its sound on: every line shown is heard.
class ChatSoundTest : public ChatOnDemoMissionTest {
protected:
    ChatSoundTest() { commandLine = "-win -w 400 -h 300 -skipmenu -straightin -map Maps/Demo/Demo.mis"; }
};

} // namespace

TEST_F(ChatSoundTest, EveryLineShownPlaysTheChatSoundAndADroppedLineNone)
{
    ASSERT_NE(mission->audio.beep, nullptr) << programrun::ReadFile("q3D.log");
    mission->roster.localTeam = 1;
    mission->chatting.Audience().SetIgnored(kCharlie, true);
    const struct {
        const char* what;
        std::vector<std::uint8_t> record;
        bool heard;
    } cases[] = {
        {"to everybody", Chat(0, -1, kAlpha, "hello"), true},
        {"to the own team", Chat(0, 1, kAlpha, "left"), true},
        {"private", Chat(1, 0, kBravo, "psst"), true},
        {"from the server", Chat(0, -1, NoPlayer, "restart soon"), true},
        {"to another team", Chat(0, 2, kBravo, "right"), false},
        {"from an ignored player", Chat(0, -1, kCharlie, "spam"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        mission->audio.beepHandle = -1;
        EXPECT_EQ(loops.ToClient(c.record), Outcome::Handled);
        if (c.heard) {
            ASSERT_GE(mission->audio.beepHandle, 0);
            EXPECT_TRUE(mission->audio.beep->IsPlaying(mission->audio.beepHandle));
            mission->audio.beep->Stop(mission->audio.beepHandle);
        } else {
            EXPECT_EQ(mission->audio.beepHandle, -1);
        }
    }
}
