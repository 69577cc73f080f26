// The handlers show and read through the shell they are handed at registration: a recording shell
// gets every notice, centred message, chat line, log line and exit message in its text, time and
// colour, with the player names it gives, and the application shows nothing beside it.

#include "tests/multiplayer/handlers/FakeSessionTest.h"

#include "multiplayer/NetworkClient.h"
#include "multiplayer/PlayerSlot.h"
#include "multiplayer/handlers/ChatHandlers.h"
#include "multiplayer/handlers/ConnectionHandlers.h"
#include "multiplayer/handlers/Shell.h"
#include "platform/net/NetTypes.h"
#include "protocol/SessionRecords.h"

#include <array>
#include <cstdio>
#include <string>
#include <vector>

namespace {

class RecordingShell final : public handlers::Shell {
public:
    struct Shown {
        int ms;
        std::string text;
        bool operator==(const Shown&) const = default;
    };
    struct Coloured {
        float red, green, blue;
        std::string text;
        int ms;
        bool operator==(const Coloured&) const = default;
    };

    std::array<std::string, 32> names;
    bool quitOnLeave = false;
    std::vector<Shown> notices;
    std::vector<Coloured> centred;
    std::vector<Coloured> chatLines; // ms unused
    std::vector<std::string> logLines;
    std::string exitMessage;

    void ShowMessageText(int ms, const char* text) override { notices.push_back({ms, text}); }
    void ShowCenterMessage(float red, float green, float blue, const char* text, int ms) override
    {
        centred.push_back({red, green, blue, text, ms});
    }
    void AddChatLine(float red, float green, float blue, const char* text) override
    {
        chatLines.push_back({red, green, blue, text, 0});
    }
    void WriteMultiplayerLog(bool timeStamp, const char* text) override
    {
        logLines.push_back(std::string(timeStamp ? "[stamped] " : "") + text);
    }
    const char* GetPlayerName(int slot) const override
    {
        return slot >= 0 && slot < 32 && !names[std::size_t(slot)].empty() ? names[std::size_t(slot)].c_str()
                                                                            : "Nobody";
    }
    bool IsPlayerSlotInUse(int slot) const override { return slot >= 0 && slot < 32 && !names[std::size_t(slot)].empty(); }
    const char* GetOwnPlayerName() const override { return "Alpha"; }
    const char* GetOwnModelName() const override { return "Ranger"; }
    bool GetQuitOnLeave() const override { return quitOnLeave; }
    void SetExitMessage(const char* text) override { exitMessage = text; }
};

class HandlerShellTest : public FakeSessionTest {
protected:
    HandlerShellTest()
    {
        recorded.names[2] = "Bravo";
        Application::Instance()->ClearMessages();
        Application::Instance()->ClearChatLines();
    }

    // Nothing went around the shell to the application.
    void ExpectApplicationUntouched()
    {
        EXPECT_TRUE(Application::Instance()->GetNotices().empty());
        EXPECT_TRUE(Application::Instance()->GetChatLines().empty());
    }

    RecordingShell recorded;
    NetworkClient networkClient;
    PlayerSlots playerSlots;
};

} // namespace

TEST_F(HandlerShellTest, AJoinAndARefusalAreShownAndLoggedThroughTheShell)
{
    // The joining slot has its name in the table already: the arrival is shown at once, named by
    // the shell.
    std::snprintf(playerSlots.Get(2)->name, sizeof playerSlots.Get(2)->name, "%s", "Bravo");
    platform::net::Packet packet;
    packet.playerIndex = 2;
    handlers::ClientSessionEnd end;
    EXPECT_TRUE(handlers::OnClientEvent(networkClient, playerSlots, packet,
                                        platform::net::event::kRemoteNewIncomingConnection, end, mission, recorded));
    EXPECT_EQ(recorded.notices, (std::vector<RecordingShell::Shown>{{6000, "Bravo has connected."}}));
    EXPECT_EQ(recorded.logLines, std::vector<std::string>{"[stamped] <Network/Client> Bravo has connected."});

    // A ban is logged but not shown as a notice; the session's end shows it centred in white and,
    // for a game joined from the command line, leaves it as the closing message.
    EXPECT_TRUE(handlers::OnClientEvent(networkClient, playerSlots, packet, platform::net::event::kConnectionBanned,
                                        end, mission, recorded));
    EXPECT_EQ(recorded.notices.size(), 1u);
    EXPECT_EQ(recorded.logLines.back(), "[stamped] <Network/Client> You have been banned from this server.");
    ASSERT_TRUE(end.requested);
    recorded.quitOnLeave = true;
    handlers::EndClientSession(end, fake.match, recorded);
    EXPECT_EQ(recorded.centred, (std::vector<RecordingShell::Coloured>{
                                    {1.0f, 1.0f, 1.0f, "You have been banned from this server", 5000}}));
    EXPECT_EQ(recorded.exitMessage, "You have been banned from this server");
    ExpectApplicationUntouched();
}

TEST_F(HandlerShellTest, AChatLineIsAddedInItsColourUnderTheShellsNameOfItsSender)
{
    protocol::ChatRecord everybody;
    everybody.sender = 2;
    everybody.text.value = "hello";
    EXPECT_EQ(handlers::ShowChat(fake.chat, recorded, everybody), "");
    protocol::ChatRecord fromServer;
    fromServer.text.value = "welcome";
    EXPECT_EQ(handlers::ShowChat(fake.chat, recorded, fromServer), "");
    EXPECT_EQ(recorded.chatLines, (std::vector<RecordingShell::Coloured>{{0.8f, 0.8f, 1.0f, "Bravo: hello", 0},
                                                                         {1.0f, 0.3f, 0.3f, "Server: welcome", 0}}));
    ExpectApplicationUntouched();
}
