/*
 * Checks, shows and forwards chat lines and typing markers. A client checks each chat record's
 * target and shows the line in a colour chosen by its sender and audience. The host stamps a
 * received line with its true sender and sends the encoded bytes to each player slot it reaches.
 * The host also shows everybody-lines itself when it has no client of its own. Typing records set
 * a character's marker: on a client only when this machine does not host, and on the host with the
 * actor's rights checked.
 */
#include "multiplayer/handlers/ChatHandlers.h"

#include "characters/body/Character.h"
#include "engine/core/EngineLog.h"
#include "mission/input/ChatAudience.h"
#include "multiplayer/ProfanityFilter.h"
#include "multiplayer/handlers/HandlerSupport.h"
#include "multiplayer/handlers/Shell.h"
#include "protocol/Dispatcher.h"
#include "protocol/SessionRecords.h"
#include "protocol/SquadRecords.h"

#include <cstring>

namespace handlers {

namespace {

using protocol::ChatRecord;
using protocol::Message;
using protocol::NoPlayer;

constexpr int LastTeam = protocol::LastTeam;

// Red, green and blue shares from 0 to 1, as AddChatLine takes them.
struct ChatColour {
    float red, green, blue;
};
constexpr ChatColour ServerColour{1.0f, 0.3f, 0.3f};
constexpr ChatColour ServerPrivateColour{1.0f, 0.3f, 1.0f};
constexpr ChatColour PrivateColour{0.5f, 1.0f, 0.5f};
constexpr ChatColour EverybodyColour{0.8f, 0.8f, 1.0f};
constexpr ChatColour TeamColour{1.0f, 1.0f, 0.0f};

void Show(SessionChat& chat, Shell& shell, const ChatColour& colour, const std::string& line)
{
    shell.AddChatLine(colour.red, colour.green, colour.blue, line.c_str());
    // The line is only ever an argument, never a format.
    LogToEngine("<Network> Chat: %s", line.c_str());
    // Every line shown is heard too; a program without the sound goes on silently.
    chat.PlayChatBeep();
}

protocol::SendParameters ChatParameters()
{
    // The chat message's registered send parameters, so every delivered line goes out the same
    // way.
    return protocol::FindMessage(protocol::Chat)->send;
}

// Sends the record to each recipient.
void Deliver(const ChatLinks& links, const ChatRecord& record, std::uint16_t except)
{
    // With no way to send, nothing is delivered.
    if (!links.toPlayer)
        return;
    // Encoded once; every recipient gets the same bytes.
    const std::vector<std::uint8_t> bytes = protocol::Encode(record, protocol::Chat);
    for (std::uint16_t slot : ChatRecipients(links, record, except))
        links.toPlayer(bytes.data(), bytes.size(), slot, ChatParameters());
}

// The typing marker of a character: set or cleared for the others to see.
Refusal ApplyTyping(SessionChat& audience, const protocol::TypingRecord& record, std::uint16_t actor)
{
    if (record.flag > 1)
        return "typing flag " + std::to_string(record.flag) + " out of range";
    Character* character = Resolve<Character>(record.character);
    if (!character)
        return "character " + std::to_string(record.character) + " is missing";
    if (!MayAct(character, actor))
        return "character " + std::to_string(record.character) + " is not player " + std::to_string(actor) + "'s";
    ChatAudience& chat = audience.Audience();
    // Logged only when the marker actually changes, but it is set either way.
    if (chat.IsTyping(record.character) != (record.flag != 0))
        LogToEngine("<Network> Character %u %s typing", unsigned(record.character),
                    record.flag ? "starts" : "stops");
    chat.SetTyping(record.character, record.flag != 0);
    return {};
}

} // namespace

std::string CheckChatTarget(const ChatRecord& record)
{
    // A private line needs a slot from 0 to PlayerSlots - 1; a team line only has an upper bound,
    // and a negative target means everybody.
    if (record.isPrivate && (record.target < 0 || record.target >= protocol::PlayerSlots))
        return "a private line without a recipient (target " + std::to_string(record.target) + ")";
    if (!record.isPrivate && record.target > LastTeam)
        return "a team line for team " + std::to_string(record.target) + " out of 0-8";
    return {};
}

std::vector<std::uint16_t> ChatRecipients(const ChatLinks& links, const ChatRecord& record, std::uint16_t except)
{
    std::vector<std::uint16_t> recipients;
    if (!CheckChatTarget(record).empty())
        return recipients;
    for (int slot = 0; slot < protocol::PlayerSlots; ++slot) {
        // Without a slot-in-use test no slot is in use, so the list comes back empty.
        if (slot == except || !links.slotInUse || !links.slotInUse(slot))
            continue;
        bool reaches = true;
        if (record.isPrivate)
            reaches = slot == record.target;
        else if (record.target >= 0)
            reaches = links.slotTeam && links.slotTeam(slot) == record.target;
        if (reaches)
            recipients.push_back(std::uint16_t(slot));
    }
    return recipients;
}

// Masks the listed words when the player has the filter on; the masks keep the line's length.
void FilterChat(std::string& text)
{
    ProfanityFilter::Instance().Filter(text.data());
}

std::string ShowChat(SessionChat& chat, Shell& shell, const ChatRecord& record)
{
    std::string text = record.text.value;
    FilterChat(text);
    if (record.sender == NoPlayer) {
        // A server line with any target other than -1 is shown as private.
        if (record.target != -1)
            Show(chat, shell, ServerPrivateColour, "<Private> Server: " + text);
        else
            Show(chat, shell, ServerColour, "Server: " + text);
        return {};
    }
    if (record.sender >= protocol::PlayerSlots)
        return "sender " + std::to_string(record.sender) + " out of 0-31";
    // A line from an ignored player is dropped, with the reason returned.
    if (chat.Audience().IsIgnored(record.sender))
        return "player " + std::to_string(record.sender) + " is ignored";
    const std::string name = shell.GetPlayerName(record.sender);
    if (record.isPrivate) {
        Show(chat, shell, PrivateColour, "<Private> " + name + ": " + text);
        // A later reply goes to the sender of the last private line shown.
        chat.Audience().replyTarget = name;
    } else if (record.target == -1) {
        Show(chat, shell, EverybodyColour, name + ": " + text);
    } else if (record.target == chat.LocalTeam()) {
        Show(chat, shell, TeamColour, "<Team> " + name + ": " + text);
    } else {
        return "a line for team " + std::to_string(record.target) + ", not this player's";
    }
    return {};
}

void RegisterClientChat(protocol::Dispatcher& client, const SessionAccess& mission, Shell& shell)
{
    // Chat is shown on every machine, the host's own client too: the host sends each line only to
    // the players it is meant for.
    client.OnRecord<ChatRecord>(protocol::Chat, [mission, &shell](Message& message, const ChatRecord& record) {
        // A bad target refuses the message, but a line ShowChat turns down is only logged.
        if (std::string why = CheckChatTarget(record); !why.empty())
            return message.Refuse(std::move(why));
        if (std::string why = ShowChat(mission.chat, shell, record); !why.empty())
            LogToEngine("<Network> Chat line dropped: %s", why.c_str());
    });
    client.OnRecord<protocol::TypingRecord>(
        protocol::Typing, ClientOnly<protocol::TypingRecord>(mission, [mission](Message&, const protocol::TypingRecord& record) {
            return ApplyTyping(mission.chat, record, NoPlayer);
        }));
}

void RegisterHostChat(protocol::Dispatcher& host, const ChatLinks& chatLinks, const HandlerLinks& links,
                      const SessionAccess& mission)
{
    host.OnRecord<ChatRecord>(protocol::Chat, [chatLinks](Message& message, const ChatRecord& received) {
        // A sender outside the slots is refused before anything goes out.
        if (message.sender >= protocol::PlayerSlots)
            return message.Refuse("a chat line from no player");
        if (std::string why = CheckChatTarget(received); !why.empty())
            return message.Refuse(std::move(why));
        // The line goes out under its true sender: nobody speaks as another player or the server.
        ChatRecord record = received;
        // The sender slot written here overwrites whatever the received record claimed.
        record.sender = message.sender;
        // NoPlayer as except skips no slot, so a line that reaches its sender goes back to him
        // too.
        Deliver(chatLinks, record, NoPlayer);
        // A host that has no client of its own yet (on the host screen) or none at all
        // (dedicated) still reads what is said to everybody.
        const bool ownClient = chatLinks.ownSlot && chatLinks.ownSlot() != NoPlayer;
        // Only lines for everybody are shown here; private and team lines are not.
        if (!ownClient && chatLinks.showHere && !record.isPrivate && record.target == -1)
            chatLinks.showHere(record);
    });
    host.OnPair<protocol::TypingRecord>(HostPair<protocol::TypingRecord>(
        links, [mission](Message&, const protocol::TypingRecord& record, std::uint16_t actor) {
            // The actor comes from HostPair, so MayAct limits each player to his own characters.
            return ApplyTyping(mission.chat, record, actor);
        }));
}

} // namespace handlers
