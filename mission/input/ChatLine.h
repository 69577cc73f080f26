#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "mission/commands/CommandNetwork.h"

class MissionMatch;
class MissionNetwork;
class MissionRoster;
class MissionSession;
class SessionLife;
class Sprite;

// What the chat line reads of the mission it serves: the session's role, the local team and the
// controlled character, and through the match the network and whether the mission is the
// current screen; and the mission's "/" commands.
struct ChatLineMission {
    const MissionSession& session;
    const MissionRoster& roster;
    const MissionMatch& match;
    const SessionLife& life;
    std::function<bool(const char* command)> executeCommand;
};

// The one-line text entry at the bottom of the screen, in the game and on the menus: chat to
// everybody, to the own team or to one player, and "/" commands. One instance serves the whole
// program. Enter hands a "/" line to the mission's commands and sends anything else through the
// network; while it is open in a network game the other players see the local player typing.
class ChatLine {
public:
    static constexpr int TextSize = 500;          // 499 typed characters and the terminator
    static constexpr int MaxTyped = TextSize - 1;
    static constexpr int BackgroundHeight = 21;
    static constexpr int BottomOffset = 90;       // the line's top edge above the screen's bottom
    static constexpr int CursorPeriodMs = 600;    // the cursor shows for the first half
    static constexpr int MaxUpdateStepMs = 600;

    struct Colour {
        float red, green, blue;
        bool operator==(const Colour&) const = default;
    };
    static constexpr Colour ClientColour{0.8f, 0.8f, 1.0f};
    static constexpr Colour HostColour{1.0f, 0.3f, 0.3f};
    static constexpr Colour PrivateColour{0.5f, 1.0f, 0.5f};
    static constexpr Colour TeamColour{1.0f, 1.0f, 0.0f};
    static constexpr Colour TellPrefillColour{1.0f, 0.3f, 1.0f};

    static ChatLine& Instance();
    ~ChatLine();
    // The mission registers itself when it is made and withdraws when it ends; without one the
    // line plays alone: no network, no team, no commands.
    void Attach(ChatLineMission mission);
    void Detach();
    ChatLine(const ChatLine&) = delete;
    ChatLine& operator=(const ChatLine&) = delete;

    // The background sprite: made at start-up (or by the first draw), freed at exit.
    void CreateBackground();
    bool HasBackground() const { return background != nullptr; }
    static void ReleaseTexture();
    // The line's top y, where the chat lines above it end; -1 before its background exists.
    int GetTop() const;

    // Targets: with the private flag the target is a player slot, without it -1 is everybody and
    // 0 or more a team.
    void SetPrivateTarget(int slot);
    void ResetTarget();
    void SetAllTarget();
    void SetOwnTeamTarget();
    // "/tell" with a name only: the next command keeps the line open with its text.
    void KeepOpenForTell();
    void Clear();
    void BeginTyping();
    // Opens the line when closed and copies at most 499 characters into it; the position just past
    // the copied text, null for a null text.
    char* SetText(const char* text);
    // True when the key was used (never while the line is closed).
    bool KeyDown(int code);
    void Update();
    void Draw();

    // The chat keys of every screen: the key's bound action opens the line for everybody, for the
    // own team, or holding "/tell ". True when the key is bound to one of them.
    bool RunKeyBindings(int code);

    const char* GetText() const { return text; }
    bool IsOpen() const { return open; }
    bool IsPrivate() const { return privateTarget; }
    std::int16_t GetTarget() const { return target; }
    bool HoldsOpen() const { return holdOpen; }
    bool IsTypingMarked() const { return typingMarked; }
    Colour GetColour() const { return colour; }
    float GetCursorClock() const { return cursorClock; }

    // What "/tell" does with the line: its private target, its prefill and a line sent at once.
    ChatLink& CommandLink() { return commandLink; }

    // The mission's commands; empty: the attached mission's.
    std::function<bool(const char* command)> executeCommand;
    // The networking clock in milliseconds; empty: the mission's network clock.
    std::function<std::uint32_t()> clock;

private:
    class TellLink : public ChatLink {
    public:
        explicit TellLink(ChatLine& line) : line(line) {}
        void SetPrivateTarget(int slot) override { line.SetPrivateTarget(slot); }
        void KeepOpenForTell(const std::string& text) override;
        void SendPrivate(const char* text, int slot) override;

    private:
        ChatLine& line;
    };

    ChatLine();
    // The colour of a line to everybody in this machine's role; `fallback` when it plays alone.
    Colour RoleColour(Colour fallback) const;
    // Whether this machine plays through a connected client of its own (a host's client
    // included); whether it plays a client of another machine's server, connected; whether it
    // hosts with its server up.
    bool OwnClientConnected() const;
    bool ConnectedClient() const;
    bool Hosting() const;
    MissionNetwork* Network() const;
    void CommonEnd();
    void SendTyping(bool typing);
    void Send();
    bool RunCommand(const char* command);
    std::uint32_t Now() const;

    float cursorClock = 0.0f;
    Colour colour = ClientColour;
    char text[TextSize] = {};
    std::unique_ptr<Sprite> background;
    bool open = false;
    std::uint32_t lastUpdate = 0;
    bool updated = false;
    bool privateTarget = false;
    std::int16_t target = -1;
    bool holdOpen = false;
    bool typingMarked = false; // the local player's "is typing" marker went out
    TellLink commandLink{*this};
    std::optional<ChatLineMission> mission;
};
