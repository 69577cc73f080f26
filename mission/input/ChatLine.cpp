/*
 * Keeps the local player's one chat line. KeyDown edits a bounded text buffer, and Enter either
 * hands a slash command to the command runner or sends the text as chat. Draw shows the open line
 * over a half-transparent strip at the foot of the screen. The line works only on the mission
 * given to Attach: without one no network is found, nothing goes out and the team target is 0. A
 * remote client sends lines to the server, a host sends them straight to each listener, and
 * SendTyping reports each change of the typing marker once. Update must run each frame for the
 * cursor blink and for the colour that follows the session's role.
 */
#include "mission/input/ChatLine.h"

#include "app/framework/Application.h"
#include "app/framework/Options.h"
#include "app/framework/OptionsTables.h"
#include "app/framework/TypedCharacter.h"
#include "characters/body/Character.h"
#include "engine/core/EngineLog.h"
#include "engine/core/q3DError.h"
#include "engine/font/BitmapFont.h"
#include "engine/sprite/Sprite.h"
#include "characters/level/NetworkSession.h"
#include "mission/rules/MissionRoster.h"
#include "mission/session/MissionMatch.h"
#include "mission/session/MissionNetwork.h"
#include "mission/session/MissionSession.h"
#include "mission/session/SessionLife.h"
#include "protocol/SessionRecords.h"
#include "protocol/SquadRecords.h"
#include "platform/os/VirtualKeys.h"
#include "renderer/Device.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

namespace {

constexpr const char* BackgroundPath = "GameData/Interface/commandLine.tga";
constexpr float BackgroundAlpha = 0.4f;
constexpr int CursorShownMs = 300;
constexpr int TextMargin = 32; // the text keeps its end visible within the screen less this

} // namespace

// There is one line per program, built on first use; ReleaseTexture reaches the background through
// it.
ChatLine& ChatLine::Instance()
{
    static ChatLine chatLine;
    return chatLine;
}

ChatLine::ChatLine() = default;
ChatLine::~ChatLine() = default;

void ChatLine::Attach(ChatLineMission served) { mission.emplace(std::move(served)); }
void ChatLine::Detach() { mission.reset(); }

// Null while detached or while the mission life has no network; each role test below checks both
// before anything is sent.
MissionNetwork* ChatLine::Network() const { return mission ? mission->life.GetNetwork() : nullptr; }

bool ChatLine::ConnectedClient() const
{
    MissionNetwork* network = Network();
    return mission && IsRemoteClient(mission->session.Role()) && network && network->IsClientConnected();
}

bool ChatLine::OwnClientConnected() const
{
    // A host plays through a client of its own too: its typing and its line's colour are a
    // connected client's.
    MissionNetwork* network = Network();
    return mission && (IsRemoteClient(mission->session.Role()) || IsHost(mission->session.Role())) && network &&
           network->IsClientConnected();
}

// True only for the host role with its server running; a host whose server is down neither sends
// nor shows its own lines.
bool ChatLine::Hosting() const
{
    MissionNetwork* network = Network();
    return mission && IsHost(mission->session.Role()) && network && network->IsServerActive();
}

void ChatLine::CreateBackground()
{
    Device* device = Application::Instance()->GetDevice();
    if (!device || background)
        return;
    // A texture that fails to load is logged and leaves background null, so Draw tries again on
    // its next call and draws the text without the strip meanwhile.
    try {
        background = std::make_unique<Sprite>(device, BackgroundPath);
    } catch (const q3DError& error) {
        LogToEngine("%s", error.GetText());
        return;
    }
    background->height = BackgroundHeight;
    background->alpha = BackgroundAlpha;
    background->x = 1;
    background->y = device->GetTargetHeight() - BottomOffset;
}

void ChatLine::ReleaseTexture()
{
    Instance().background.reset();
}

int ChatLine::GetTop() const
{
    return background ? background->y : -1;
}

// The client colour wins over the host colour because a host also holds a connected client of its
// own; with neither, the given colour is kept.
ChatLine::Colour ChatLine::RoleColour(Colour fallback) const
{
    if (OwnClientConnected())
        return ClientColour;
    if (Hosting())
        return HostColour;
    return fallback;
}

void ChatLine::SetPrivateTarget(int slot)
{
    privateTarget = true;
    target = std::int16_t(slot);
    colour = PrivateColour;
}

// Unlike SetAllTarget, this also drops the private flag, so the next line goes to everyone.
void ChatLine::ResetTarget()
{
    privateTarget = false;
    target = -1;
    colour = RoleColour(colour);
}

// Leaves privateTarget as it was; only ResetTarget clears it.
void ChatLine::SetAllTarget()
{
    target = -1;
    colour = RoleColour(colour);
}

void ChatLine::SetOwnTeamTarget()
{
    // A team line is never private: the team number is no player slot.
    privateTarget = false;
    target = mission ? mission->roster.localTeam : 0;
    colour = TeamColour;
}

void ChatLine::KeepOpenForTell()
{
    holdOpen = true;
    colour = TellPrefillColour;
}

void ChatLine::Clear()
{
    text[0] = '\0';
    open = false;
    SetAllTarget();
}

void ChatLine::SendTyping(bool typing)
{
    Character* player = mission ? mission->roster.controlledCharacter : nullptr;
    if (!mission || !mission->life.IsCurrentScreen() || !player || !OwnClientConnected())
        return;
    // Only changes go out, so a second true while the marker is on sends nothing. The marker is
    // recorded only after the checks above pass, so a change made while unconnected is sent by a
    // later call.
    if (typing == typingMarked)
        return;
    typingMarked = typing;
    Network()->Session().Send(
        protocol::TypingRecord{.character = std::uint16_t(player->GetID()), .flag = std::uint8_t(typing ? 1 : 0)},
        protocol::Direction::Server());
}

void ChatLine::BeginTyping()
{
    open = true;
    SendTyping(true);
}

// Opens the line if it is closed and copies at most MaxTyped characters; memmove lets newText lie
// inside text. Returns the terminator's position so a caller can keep writing; a null input
// changes nothing.
char* ChatLine::SetText(const char* newText)
{
    if (!newText)
        return nullptr;
    if (!open)
        BeginTyping();
    const std::size_t length = std::min(std::strlen(newText), std::size_t(MaxTyped));
    std::memmove(text, newText, length);
    text[length] = '\0';
    return text + length;
}

void ChatLine::CommonEnd()
{
    SendTyping(false);
    text[0] = '\0';
    open = false;
    SetAllTarget();
}

// A set executeCommand is used before the mission's; with neither, every command counts as unknown
// and goes out as chat.
bool ChatLine::RunCommand(const char* command)
{
    if (executeCommand)
        return executeCommand(command);
    return mission && mission->executeCommand && mission->executeCommand(command);
}

void ChatLine::Send()
{
    MissionNetwork* network = Network();
    // When the player is neither a connected remote client nor an active host, nothing is sent,
    // yet the target is still reset below.
    const protocol::ChatRecord line = protocol::ChatRecord::Line(text, target, privateTarget);
    if (ConnectedClient()) {
        network->Session().Send(line, protocol::Direction::Server());
        SetAllTarget();
    } else if (Hosting()) {
        // The host's own line goes as the server's to its audience, and shows here as it does
        // there.
        std::vector<std::uint16_t> players;
        // Nothing is sent or shown when ChatAudience reports false; otherwise one copy goes to
        // each listed slot.
        if (network->ChatAudience(line, players)) {
            for (std::uint16_t slot : players)
                network->Session().Send(line, protocol::Direction::Player(slot));
            network->ShowChat(line);
        }
    }
    ResetTarget();
}

// With holdOpen set, KeyDown reopens the line after Enter with this prefill in it, cut to the
// buffer's size.
void ChatLine::TellLink::KeepOpenForTell(const std::string& prefill)
{
    line.KeepOpenForTell();
    std::snprintf(line.text, sizeof line.text, "%s", prefill.c_str());
}

void ChatLine::TellLink::SendPrivate(const char* message, int slot)
{
    line.SetPrivateTarget(slot);
    std::snprintf(line.text, sizeof line.text, "%s", message ? message : "");
    line.Send();
}

// Keys reach the line only while it is open, and every key then returns true so no other binding
// sees it. This includes characters dropped at the MaxTyped limit or not mapped by TypedCharacter.
bool ChatLine::KeyDown(int code)
{
    using namespace platform::os;
    if (!open)
        return false;
    std::size_t length = std::strlen(text);
    if (code == VK_BACK) {
        if (length > 0)
            text[length - 1] = '\0';
        return true;
    }
    // Space is added here rather than through TypedCharacter, and is dropped at the MaxTyped limit
    // like any other character.
    if (code == ' ') {
        if (length < std::size_t(MaxTyped)) {
            text[length] = ' ';
            text[length + 1] = '\0';
        }
        return true;
    }
    if (code == VK_RETURN) {
        if (text[0] == '\0') {
            CommonEnd();
            return true;
        }
        // Closed before the command runs; only the holdOpen branch opens it again.
        open = false;
        if (text[0] == '/') {
            // The command may write the line itself (the "/tell" prefill): it works on a copy.
            const std::string command(text + 1);
            if (RunCommand(command.c_str())) {
                if (holdOpen) {
                    holdOpen = false;
                    open = true;
                    return true;
                }
                if (privateTarget) {
                    // The private line went out with the command; the marker goes with the line.
                    SendTyping(false);
                    text[0] = '\0';
                    return true;
                }
                CommonEnd();
                return true;
            }
        }
        // An unknown command goes out as ordinary chat, slash included.
        Send();
        CommonEnd();
        return true;
    }
    if (code == VK_ESCAPE || code == VK_PAUSE) {
        CommonEnd();
        return true;
    }
    // With a full buffer the key is swallowed without any change.
    if (length >= std::size_t(MaxTyped))
        return true;
    const bool shift = Application::Instance()->GetKeyState(VK_SHIFT) != 0;
    if (const char character = TypedCharacter(code, shift)) {
        text[length] = character;
        text[length + 1] = '\0';
    }
    return true;
}

std::uint32_t ChatLine::Now() const
{
    // A set clock takes the place of the network's time; with neither, the time stays 0 and the
    // cursor phase stands still.
    if (clock)
        return clock();
    MissionNetwork* network = Network();
    return network ? network->Time() : 0;
}

void ChatLine::Update()
{
    const std::uint32_t now = Now();
    // The first call only takes the current time and picks the role colour. Later calls switch the
    // host colour to the client colour once the host's own client connects.
    if (!updated) {
        updated = true;
        lastUpdate = now;
        if (OwnClientConnected())
            colour = ClientColour;
        else if (Hosting())
            colour = HostColour;
    } else if (OwnClientConnected() && colour == HostColour) {
        colour = ClientColour;
    }
    // Unsigned subtraction survives the clock wrapping (4294967290 to 10 gives 16), and the cap
    // keeps a long pause from jumping the blink.
    const std::uint32_t step = std::min<std::uint32_t>(now - lastUpdate, MaxUpdateStepMs);
    lastUpdate = now;
    // The cursor phase moves only while there is text and wraps every CursorPeriodMs; Draw shows
    // the underscore during the first 300 ms of each period.
    if (text[0] != '\0')
        cursorClock = std::fmod(cursorClock + float(step), float(CursorPeriodMs));
    if (background)
        if (Device* device = Application::Instance()->GetDevice())
            background->y = device->GetTargetHeight() - BottomOffset;
}

void ChatLine::Draw()
{
    if (!open)
        return;
    Application* application = Application::Instance();
    Device* device = application->GetDevice();
    if (!device)
        return;
    if (!background)
        CreateBackground();
    const int width = device->GetTargetWidth();
    const int top = device->GetTargetHeight() - BottomOffset;
    if (background) {
        background->width = width - 2;
        background->y = top;
        background->Draw(device);
    }
    BitmapFont* font = application->GetFont(Application::Courier);
    if (!font)
        return;
    // The end of a long line stays in view: its beginning goes first.
    const char* shown = text;
    while (*shown && font->GetTextWidth(shown) > width - TextMargin)
        ++shown;
    std::string line(shown);
    if (cursorClock <= float(CursorShownMs))
        line += '_';
    font->red = colour.red;
    font->green = colour.green;
    font->blue = colour.blue;
    font->DrawText(device, 2, top, 1.0f, line.c_str());
    // The font is shared, so its colour goes back to white for other text.
    font->red = font->green = font->blue = 1.0f;
}

bool ChatLine::RunKeyBindings(int code)
{
    // Codes outside the options' key table, and keys with no bound action, are left to other
    // handlers.
    if (code < 0 || code >= Options::KeyCount)
        return false;
    const int action = Options::Instance()->GetActionForKey(code);
    if (action < 0)
        return false;
    // Looked up once, on the first call that reaches a bound key.
    static const int globalMessage = FindAction("Send Global Message");
    static const int teamMessage = FindAction("Send Team Message");
    static const int personalMessage = FindAction("Send Personal Message");
    if (action == globalMessage) {
        BeginTyping();
    } else if (action == teamMessage) {
        SetOwnTeamTarget();
        BeginTyping();
    } else if (action == personalMessage) {
        // Opens the line with "/tell " already typed, so Enter passes the text to RunCommand.
        SetText("/tell ");
    } else {
        return false;
    }
    return true;
}
