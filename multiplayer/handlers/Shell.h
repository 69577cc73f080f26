#pragma once

// What the handlers show this machine's player and read of the players, handed to them when
// they are registered: the program gives its application shell (ShellOverApplication), tests may
// record what is shown. Every operation is pure, so a shell that lacks one does not compile.
namespace handlers {

class Shell {
public:
    static constexpr int TextSize = 2048; // a text shown is cut to this, terminator included

    virtual ~Shell() = default;

    // A notice at the top of the screen for `ms` milliseconds; an empty text shows nothing.
    virtual void ShowMessageText(int ms, const char* text) = 0;
    // The message in the middle of the screen, in its colour, for `ms` milliseconds.
    virtual void ShowCenterMessage(float red, float green, float blue, const char* text, int ms) = 0;
    // A line of the chat window in its colour; it goes to the multiplayer log too.
    virtual void AddChatLine(float red, float green, float blue, const char* text) = 0;
    // A line of the multiplayer log, with its time stamp when `timeStamp`.
    virtual void WriteMultiplayerLog(bool timeStamp, const char* text) = 0;

    // The name of the player in the slot; never null (the default name for a slot without one).
    virtual const char* GetPlayerName(int slot) const = 0;
    virtual bool IsPlayerSlotInUse(int slot) const = 0;

    // What this machine's player chose in his options: the name he plays under, and his soldiers'
    // model.
    virtual const char* GetOwnPlayerName() const = 0;
    virtual const char* GetOwnModelName() const = 0;

    // A game joined from the command line ends the program when it is back at the menus.
    virtual bool GetQuitOnLeave() const = 0;
    // The text the program shows as it closes.
    virtual void SetExitMessage(const char* text) = 0;
};

} // namespace handlers
