#include "multiplayer/handlers/PlayerSquads.h"

#include "characters/objects/CarriedItem.h"
#include "characters/player/Player.h"
#include "engine/core/EngineLog.h"
#include "mission/rules/MissionRoster.h"
#include "mission/rules/Squad.h"
#include "mission/save/NetworkSaves.h"
#include "mission/save/SaveGameReader.h"
#include "multiplayer/NetworkClient.h"
#include "multiplayer/NetworkServer.h"
#include "multiplayer/handlers/MapHandlers.h"
#include "multiplayer/handlers/Shell.h"
#include "protocol/Dispatcher.h"
#include "protocol/MovementRecords.h"
#include "protocol/SessionRecords.h"
#include "protocol/SquadRecords.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace handlers {

namespace {

using protocol::Message;

constexpr std::size_t SetupBytes = 1316;
static_assert(sizeof(SquadSetup) == SetupBytes, "the set-up travels as it lies");
constexpr std::size_t FixedBytes = 1 + 2 + SetupBytes + 1;

void PutU16(std::vector<std::uint8_t>& out, std::uint16_t value)
{
    out.push_back(std::uint8_t(value & 0xFF));
    out.push_back(std::uint8_t(value >> 8));
}

std::uint16_t GetU16(const std::uint8_t* at) { return std::uint16_t(at[0] | (at[1] << 8)); }

void TerminateTexts(SquadSetup& setup)
{
    for (auto& member : setup.itemNames)
        for (auto& name : member)
            name[SquadSetup::ItemNameSize - 1] = '\0';
    setup.text[SquadSetup::TextSize - 1] = '\0';
}

// The squad's record to one player (56, or 59 for its owner) or to every player but the owner.
void SendSquad(NetworkServer& server, const SquadData& data, std::uint8_t id, std::uint16_t to, bool allBut)
{
    const protocol::MessageRow* row = protocol::FindMessage(id);
    if (!row)
        return;
    const std::vector<std::uint8_t> bytes = EncodeSquadData(id, data);
    if (allBut)
        server.SendToAllExcept(bytes.data(), bytes.size(), to, row->sendToClients.priority,
                               row->sendToClients.reliability);
    else
        server.SendToPlayer(bytes.data(), bytes.size(), to, row->sendToClients.priority, row->sendToClients.reliability);
}

// What the host knows of a squad request it could not fill, for the log the player is pointed to:
// the request's fields one a line, then the failing condition. The record names each member's
// items, not item numbers, and carries no object identifiers: the host gives them to the squad it
// makes, so for one it could not make every identifier line reads -1.
void LogSquadFailure(const SquadSetup& setup, std::uint16_t slot)
{
    LogToEngine("**********************************************************************");
    LogToEngine("ServerReceiveNewAIGroupRequest: squad creation failed for player %u", unsigned(slot));
    LogToEngine("s.typeId=%i", int(setup.setupByte));
    for (int i = 0; i < SquadSetup::MemberCount; ++i)
        LogToEngine("guySel[%i]=%i", i, setup.members[i] == SquadSetup::EmptyMember ? -1 : int(setup.members[i]));
    for (int i = 0; i < SquadSetup::MemberCount; ++i) {
        std::string line;
        for (int k = 0; k < SquadSetup::ItemsPerMember; ++k) {
            const char* name = setup.itemNames[i][k];
            line += (k ? ", guyInv[" : "guyInv[") + std::to_string(i) + "][" + std::to_string(k) + "]=" +
                    std::string(name, strnlen(name, SquadSetup::ItemNameSize));
        }
        LogToEngine("%s", line.c_str());
    }
    LogToEngine("sideTabStatus=%i, squadNumber=%i", int(setup.team), int(slot));
    constexpr int NoIdentifier = -1;
    constexpr int IdentifiersPerMember = 8;
    for (int i = 0; i < SquadSetup::MemberCount; ++i)
        LogToEngine("selectedID[%i]=%i", i, NoIdentifier);
    for (int i = 0; i < SquadSetup::MemberCount; ++i) {
        std::string line;
        for (int k = 0; k < IdentifiersPerMember; ++k)
            line += (k ? ", guyInvID[" : "guyInvID[") + std::to_string(i) + "][" + std::to_string(k) + "]=" +
                    std::to_string(NoIdentifier);
        LogToEngine("%s", line.c_str());
    }
    // Made only while no soldier of another squad holds the player's slot: none was made at all.
    LogToEngine("squad->players[0]==0");
    LogToEngine("**********************************************************************");
}

// The host's answer to a squad request: the squad of the sender's slot, made here; the requester
// learns of every other player's squad first, then of its own, and the others of the new one.
void OnSquadRequest(NetworkServer& server, NetworkClient& ownClient, const SessionAccess& mission, Shell& shell,
                    Message& message, const protocol::SquadRequestRecord& record)
{
    SessionRoster& roster = mission.roster;
    const std::uint16_t slot = message.sender;
    if (slot >= protocol::PlayerSlots)
        return message.Refuse("its sender has no player slot");
    if (!mission.life.IsLevelRunning())
        return message.Refuse("no level runs");
    if (roster.IsForcedSpectator(slot)) {
        // His client may not know yet (a record lost with the old map): told again, he watches.
        const protocol::MessageRow* row = protocol::FindMessage(protocol::ForceSpectator);
        const std::vector<std::uint8_t> order =
            protocol::Encode(protocol::ForceSpectatorRecord{.slot = slot}, protocol::ForceSpectator);
        server.SendToPlayer(order.data(), order.size(), slot, row->sendToClients.priority,
                            row->sendToClients.reliability);
        LogToEngine("<Network/Server> Player slot %u spectates for the rest of the game: no squad", unsigned(slot));
        return message.Refuse("the player was forced to spectate for the rest of the game");
    }
    SquadSetup setup;
    std::memcpy(&setup, record.request.data(), SetupBytes);
    std::string reason;
    if (!CheckSquadSetup(setup, reason))
        return message.Refuse(reason);
    // The host chooses the side: the team asked for when the game mode lets the player take it,
    // else the one the mode gives a new player. Every copy learns it with the squad.
    if (setup.team == 0 || !roster.CanSelectTeam(setup.team))
        setup.team = decltype(setup.team)(roster.ChooseTeam());
    const bool own = slot == ownClient.GetPlayerIndex();
    // Each squad's places follow its record in the same order, so the soldiers exist when their
    // places come: the newcomer's soldiers stand where the host put them, clear of the squads it
    // placed in the same moments, and every copy sees each squad where it stands from the first
    // frame, not where its own spawn choice put it until the next movement record.
    const protocol::MessageRow* placeRow = protocol::FindMessage(protocol::OwnSquadAdded);
    const auto sendPlaces = [&](Squad& placed, bool allBut) {
        if (!placeRow || (own && !allBut))
            return;
        for (const std::vector<std::uint8_t>& place : EncodeSquadPlaces(placed))
            if (allBut)
                server.SendToAllExcept(place.data(), place.size(), slot, placeRow->sendToClients.priority,
                                       placeRow->sendToClients.reliability);
            else
                server.SendToPlayer(place.data(), place.size(), slot, placeRow->sendToClients.priority,
                                    placeRow->sendToClients.reliability);
    };
    // The requester learns of every other player's squad, then of its own.
    const auto answer = [&](Squad& requested) {
        for (const auto& other : roster.Roster().squads)
            if (other && other.get() != &requested && other->playerSlot >= 0 &&
                other->playerSlot < protocol::PlayerSlots) {
                SendSquad(server, DescribeSquad(*other), protocol::SquadAdded, slot, false);
                sendPlaces(*other, false);
            }
        SendSquad(server, DescribeSquad(requested), protocol::OwnSquadAdded, slot, false);
        sendPlaces(requested, false);
    };
    // A player whose squad is made already lost the answer (dropped while his next level loaded,
    // or gone with an older running game he loaded after it): he asks again and gets the squad
    // he has here, as it is, instead of playing on without one.
    for (const auto& known : roster.Roster().squads)
        if (known && known->playerSlot == slot) {
            answer(*known);
            LogToEngine("<Network/Server> Player %u asked again for his squad: sent it once more", unsigned(slot));
            return;
        }
    Squad* squad = roster.AddRemoteSquad(own, setup, slot, nullptr, 0);
    if (!squad) {
        LogSquadFailure(setup, slot);
        shell.ShowMessageText(5000, "Server can't create squad, see q3d.log for details.");
        return message.Refuse("a soldier of another squad holds the slot");
    }
    LogToEngine("<Network/Server> Squad of player %u made with %d members", unsigned(slot), squad->GetMemberCount());
    answer(*squad);
    SendSquad(server, DescribeSquad(*squad), protocol::SquadAdded, slot, true);
    sendPlaces(*squad, true);
}

// Whether an identifier of the squad's record names an object here other than that squad's own
// (its squad, members and their items, when this copy has a squad of the same owner and members).
bool NamesOtherObjects(SessionRoster& roster, const SquadData& data)
{
    std::vector<const GameObject*> own;
    for (const auto& known : roster.Roster().squads)
        if (known && known->playerSlot == data.slot && DescribeSquad(*known).ids == data.ids) {
            own.push_back(known.get());
            for (int i = 0; i < known->GetMemberCount(); ++i) {
                own.push_back(known->GetMember(i));
                for (CarriedItem* item : known->GetMember(i)->GetInventory())
                    own.push_back(item);
            }
        }
    std::vector<std::uint16_t> ids = data.ids;
    ids.push_back(data.squad);
    for (const std::vector<std::uint16_t>& carried : data.items)
        ids.insert(ids.end(), carried.begin(), carried.end());
    return std::any_of(ids.begin(), ids.end(), [&own](std::uint16_t id) {
        const GameObject* holder = GameObject::GetByID(std::int16_t(id));
        return holder && std::find(own.begin(), own.end(), holder) == own.end();
    });
}

// A squad the host made, on a client that does not host (the host made it already).
void OnSquadAdded(NetworkClient& client, const SessionAccess& mission, const MapChanges& changes, Message& message,
                  bool own)
{
    if (NetworkServer::IsActive())
        return;
    SessionRoster& roster = mission.roster;
    SquadData data;
    std::string reason;
    if (!DecodeSquadData(message.data, message.length, data, reason))
        return message.Refuse(reason);
    // Told after the host changed the map, before this copy did, a squad whose identifiers name
    // other objects of the match still here is of the next match: taking it would rename them.
    // The host tells every squad again when this player asks for his own in the next match.
    const NetworkSaveState& saves = mission.saves.SaveState();
    if ((!changes.pending.empty() || saves.autoSaveRestartPending || saves.autoSaveRestartRunning) &&
        NamesOtherObjects(roster, data))
        return message.Refuse("the squad is of the next match, which this copy has not started yet");
    // A squad this copy has already (the same owner and members): brought by the running game
    // from the host, or told again after a respawn made its items anew. Its objects take the
    // host's identifiers.
    for (const auto& known : roster.Roster().squads)
        if (known && !own && known->playerSlot == data.slot && DescribeSquad(*known).ids == data.ids) {
            NameSquadObjects(*known, data);
            LogToEngine("<Network/Client> Squad of player %u arrived with %d members (known already)",
                        unsigned(data.slot), known->GetMemberCount());
            return;
        }
    if (own != (data.slot == client.GetPlayerIndex()))
        return message.Refuse(own ? "its slot is another player's" : "its slot is this player's own");
    Squad* squad = roster.AddRemoteSquad(own, data.setup, data.slot, data.ids.data(), int(data.ids.size()));
    if (!squad)
        return message.Refuse("the slot has a squad already");
    NameSquadObjects(*squad, data);
    LogToEngine("<Network/Client> Squad of player %u arrived with %d members", unsigned(data.slot),
                squad->GetMemberCount());
}

} // namespace

std::vector<std::uint8_t> EncodeSquadData(std::uint8_t id, const SquadData& data)
{
    std::vector<std::uint8_t> out{id};
    PutU16(out, data.slot);
    const auto* setup = reinterpret_cast<const std::uint8_t*>(&data.setup);
    out.insert(out.end(), setup, setup + SetupBytes);
    const std::size_t count = std::min<std::size_t>(data.ids.size(), SquadSetup::MemberCount);
    out.push_back(std::uint8_t(count));
    for (std::size_t i = 0; i < count; ++i)
        PutU16(out, data.ids[i]);
    if (data.items.size() != count)
        return out;
    PutU16(out, data.squad);
    for (const std::vector<std::uint16_t>& carried : data.items) {
        const std::size_t items = std::min(carried.size(), SquadData::MostItems);
        out.push_back(std::uint8_t(items));
        for (std::size_t i = 0; i < items; ++i)
            PutU16(out, carried[i]);
    }
    return out;
}

bool DecodeSquadData(const std::uint8_t* bytes, std::size_t length, SquadData& data, std::string& reason)
{
    if (!bytes || length < FixedBytes) {
        reason = "squad data record: " + std::to_string(length) + " bytes, at least " + std::to_string(FixedBytes) + " expected";
        return false;
    }
    const std::size_t count = bytes[FixedBytes - 1];
    if (count > std::size_t(SquadSetup::MemberCount) || length < FixedBytes + 2 * count) {
        reason = "squad data record: " + std::to_string(count) + " members in " + std::to_string(length) + " bytes";
        return false;
    }
    // The squad's identifier and the members' items follow, or nothing does.
    std::vector<std::vector<std::uint16_t>> items;
    std::uint16_t squadId = 0xFFFF;
    std::size_t at = FixedBytes + 2 * count;
    if (at < length) {
        bool whole = at + 2 <= length;
        if (whole)
            squadId = GetU16(bytes + at);
        at += 2;
        for (std::size_t member = 0; whole && member < count; ++member) {
            const std::size_t carried = at < length ? bytes[at] : 0;
            whole = at < length && carried <= SquadData::MostItems && at + 1 + 2 * carried <= length;
            if (!whole)
                break;
            std::vector<std::uint16_t>& ids = items.emplace_back();
            for (std::size_t i = 0; i < carried; ++i)
                ids.push_back(GetU16(bytes + at + 1 + 2 * i));
            at += 1 + 2 * carried;
        }
        if (!whole || at != length) {
            reason = "squad data record: the items of " + std::to_string(count) + " members do not fill " +
                     std::to_string(length) + " bytes";
            return false;
        }
    }
    data.slot = GetU16(bytes + 1);
    if (data.slot >= protocol::PlayerSlots) {
        reason = "squad data record: player slot " + std::to_string(data.slot) + " out of range";
        return false;
    }
    std::memcpy(&data.setup, bytes + 3, SetupBytes);
    if (!CheckSquadSetup(data.setup, reason))
        return false;
    data.ids.clear();
    for (std::size_t i = 0; i < count; ++i)
        data.ids.push_back(GetU16(bytes + FixedBytes + 2 * i));
    data.squad = squadId;
    data.items = std::move(items);
    return true;
}

bool CheckSquadSetup(SquadSetup& setup, std::string& reason)
{
    TerminateTexts(setup);
    if (setup.MemberTotal() == 0) {
        reason = "squad set-up without members";
        return false;
    }
    if (setup.team > protocol::LastTeam) {
        reason = "squad set-up with team " + std::to_string(setup.team);
        return false;
    }
    if (setup.text[0] && !IsSafeRelativePath(setup.text)) {
        reason = "squad set-up with the model \"" + std::string(setup.text) + "\" outside the models' folder";
        return false;
    }
    return true;
}

SquadData DescribeSquad(Squad& squad)
{
    SquadData data;
    data.slot = std::uint16_t(squad.playerSlot);
    data.setup = squad.setup;
    data.squad = std::uint16_t(squad.GetID());
    for (int i = 0; i < squad.GetMemberCount() && i < SquadSetup::MemberCount; ++i) {
        Character* member = squad.GetMember(i);
        data.ids.push_back(std::uint16_t(member->GetID()));
        std::vector<std::uint16_t>& carried = data.items.emplace_back();
        for (CarriedItem* item : member->GetInventory())
            carried.push_back(std::uint16_t(item->GetID()));
    }
    return data;
}

void NameSquadObjects(Squad& squad, const SquadData& data)
{
    squad.SetID(data.squad);
    for (std::size_t i = 0; i < data.items.size() && int(i) < squad.GetMemberCount(); ++i) {
        Character* member = squad.GetMember(int(i));
        const std::vector<CarriedItem*>& inventory = member->GetInventory();
        if (inventory.size() != data.items[i].size()) {
            LogToEngine("<Network/Client> Member %d of player %u's squad carries %zu items, the host's %zu: they keep "
                        "no identifiers",
                        int(i), unsigned(data.slot), inventory.size(), data.items[i].size());
            continue;
        }
        for (std::size_t k = 0; k < inventory.size(); ++k)
            inventory[k]->SetID(data.items[i][k]);
    }
}

std::vector<std::vector<std::uint8_t>> EncodeSquadPlaces(Squad& squad)
{
    std::vector<std::vector<std::uint8_t>> places;
    for (int i = 0; i < squad.GetMemberCount(); ++i)
        if (Player* member = squad.GetMember(i); member && member->HasID())
            places.push_back(protocol::Encode(
                protocol::PositionAnswerRecord{.object = std::uint16_t(member->GetID()), .position = member->position},
                protocol::PositionAnswer));
    return places;
}

void RegisterHostSquads(protocol::Dispatcher& dispatcher, NetworkServer& server, NetworkClient& ownClient,
                        const SessionAccess& mission, Shell& shell)
{
    dispatcher.OnPair<protocol::SquadRequestRecord>([&server, &ownClient, mission, &shell](Message& message,
                                                                                           const auto& record) {
        OnSquadRequest(server, ownClient, mission, shell, message, record);
    });
}

void RegisterClientSquads(protocol::Dispatcher& dispatcher, NetworkClient& client, const MapChanges& changes,
                          const SessionAccess& mission)
{
    dispatcher.On(protocol::SquadAdded, [&client, &changes, mission](Message& message) {
        OnSquadAdded(client, mission, changes, message, false);
    });
    dispatcher.On(protocol::OwnSquadAdded, [&client, &changes, mission](Message& message) {
        OnSquadAdded(client, mission, changes, message, true);
    });
}

} // namespace handlers
