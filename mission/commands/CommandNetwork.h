#pragma once

#include <cstdint>
#include <string>

// What the chat commands and the votes send through the game's network, which sits above the
// mission: the game's network gives one (MissionNetwork::Commands); without it commands that need
// the network do nothing but their notices.
class CommandNetwork {
public:
    virtual ~CommandNetwork() = default;

    // The host's administration: true when the player was kicked; a ban kicks too.
    virtual bool KickPlayer(int slot) = 0;
    virtual void BanPlayer(int slot, bool exactAddress) = 0;
    // The host's records to every player: the game clock (173), a forced spectator (169), the
    // restart from the game's autosave (133), the end of the game (182), a vote's result (157).
    virtual void ServerSendElapsedTime(std::uint32_t milliseconds) = 0;
    virtual void ServerSendForceSpectator(int slot) = 0;
    virtual void ServerSendRestartGame(std::uint16_t mapCounter) = 0;
    virtual void ServerSendEndGame() = 0;
    virtual void ServerSendVoteResult(int type, int target, bool passed) = 0;
    // The published settings' message of the day and server name.
    virtual void SetMessageOfTheDay(const char* text) = 0;
    virtual void SetServerName(const char* text) = 0;
    // A client's requests to the host (141, 155, 156).
    virtual void ClientRequestTeamChange(int team, std::int16_t squad) = 0;
    virtual void ClientSendVoteRequest(int type, int target) = 0;
    virtual void ClientSendVote(int type, bool yes) = 0;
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
