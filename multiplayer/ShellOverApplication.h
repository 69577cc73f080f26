/*
 * Adapts the Application and the player's Options to the handlers' Shell interface. Each override
 * forwards a single call with its arguments unchanged. Notices, chat, log, slot queries,
 * quit-on-leave and the exit message go to the application, and the player's own name and model
 * come from the options. Both are held by reference, so they must outlive this shell.
 */
#pragma once

#include "app/framework/Application.h"
#include "app/framework/Options.h"
#include "multiplayer/handlers/Shell.h"

// The handlers' shell as the program has it: the Application's notices, chat window, multiplayer
// log and player slot table, and the player's options. Made by the game's network, which
// registers the handlers.
class ShellOverApplication final : public handlers::Shell {
public:
    // A mismatch stops the build, so the cut length the handlers use cannot drift from the
    // application's.
    static_assert(TextSize == Application::TextSize, "the handlers cut their texts as the application does");

    ShellOverApplication(Application& application, const Options& options) : application(application), options(options)
    {
    }

    void ShowMessageText(int ms, const char* text) override { application.ShowMessageText(ms, text); }
    void ShowCenterMessage(float red, float green, float blue, const char* text, int ms) override
    {
        application.ShowCenterMessage(red, green, blue, text, ms);
    }
    void AddChatLine(float red, float green, float blue, const char* text) override
    {
        application.AddChatLine(red, green, blue, text);
    }
    void WriteMultiplayerLog(bool timeStamp, const char* text) override
    {
        application.WriteMultiplayerLog(timeStamp, text);
    }
    const char* GetPlayerName(int slot) const override { return application.GetPlayerName(slot); }
    bool IsPlayerSlotInUse(int slot) const override { return application.IsPlayerSlotInUse(slot); }
    // The own name comes from the options, not from the application's slot table.
    const char* GetOwnPlayerName() const override { return options.GetPlayerName(); }
    const char* GetOwnModelName() const override { return options.GetModelName(); }
    bool GetQuitOnLeave() const override { return application.GetQuitOnLeave(); }
    // The text goes in as the argument of a "%s" format, so a '%' in it is shown as written rather
    // than read as a directive.
    void SetExitMessage(const char* text) override { application.SetExitMessage("%s", text); }

private:
    Application& application;
    const Options& options;
};
