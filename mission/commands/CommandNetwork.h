#pragma once

#include <cstdint>
#include <string>

// The host's administration that the chat commands and the votes use, through the game's network,
// which sits above the mission: the game's network gives one (MissionNetwork::Commands); without it
// commands that need it do nothing but their notices. Their records go through the network's
// session (MissionNetwork::Session).
class CommandNetwork {
public:
    virtual ~CommandNetwork() = default;

    // The host's administration: true when the player was kicked; a ban kicks too.
    virtual bool KickPlayer(int slot) = 0;
    virtual void BanPlayer(int slot, bool exactAddress) = 0;
    // The published settings' message of the day and server name.
    virtual void SetMessageOfTheDay(const char* text) = 0;
    virtual void SetServerName(const char* text) = 0;
};

// What the "/tell" command does with the chat line, which sits beside the commands: the lead's
// chat line gives one (MissionCommands::chat); without it "/tell" only shows its notices.
class ChatLink {
public:
    virtual ~ChatLink() = default;
    // The next lines go privately to the slot.
    virtual void SetPrivateTarget(int slot) = 0;
    // The line stays open after this command, holding the text, ready for the message.
    virtual void KeepOpenForTell(const std::string& text) = 0;
    // Sends a private line to the slot now.
    virtual void SendPrivate(const char* text, int slot) = 0;
};
