/*
 * Listens over ENet and keeps one listing per connected host, in the order they first listed,
 * answering each list request with every host's address, game port, estimated ping and the
 * requested rules. Service must be called regularly: it handles connections, records and
 * disconnects, and flushes the answers. When a host comes back on a new connection, whether from
 * the same address and port or from the same address with the same game port, the old connection
 * is reset and its listing is removed. Records that cannot be read are counted and the latest one
 * is described in `lastError`.
 */
#include "platform/net/MasterServer.h"

#include "platform/net/BitStream.h"
#include "platform/net/MasterRecords.h"

#include <enet/enet.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

namespace platform::net {

struct MasterServer::Impl {
    ENetHost* host = nullptr;
    std::uint16_t port = 0;
    // In the order the hosts first listed themselves, which is the order of the list.
    std::vector<std::pair<ENetPeer*, ListServerRecord>> listings;

    // Removes the peer's listing if it has one; otherwise nothing changes.
    void Erase(ENetPeer* peer)
    {
        std::erase_if(listings, [&](const auto& entry) { return entry.first == peer; });
    }

    // A host that ended without a word leaves its connection here until ENet gives up on it. The
    // same address and port connecting again, or another connection listing the same game
    // address, is that host back: the old connection is dropped with its listing at once, so that
    // the list never shows it twice or keeps the dead one in the new one's place.
    void DropStale(ENetPeer* fresh, const std::function<bool(ENetPeer*)>& same)
    {
        // Covers every peer slot of the host, skipping the new connection and slots already free.
        for (std::size_t i = 0; i < host->peerCount; ++i) {
            ENetPeer* other = &host->peers[i];
            if (other == fresh || other->state == ENET_PEER_STATE_DISCONNECTED || !same(other))
                continue;
            Erase(other);
            // Resetting raises no disconnect event, so the listing is erased first.
            enet_peer_reset(other);
        }
    }

    // Compares the IPv4 host only, not the port.
    static bool SameAddress(const ENetPeer* a, const ENetPeer* b) { return a->address.host == b->address.host; }
    // The number of records refused since the server started.
    std::size_t refused = 0;
    std::string lastError;

    void Refuse(ENetPeer* peer, const std::string& why)
    {
        ++refused;
        // Keeps "?" when the address cannot be turned into text.
        char ip[64] = "?";
        enet_address_get_host_ip(&peer->address, ip, sizeof ip);
        lastError = "Refused a record from " + std::string(ip) + ":" + std::to_string(peer->address.port) + ": " + why;
    }

    void Send(ENetPeer* peer, const BitStream& record)
    {
        ENetPacket* packet = enet_packet_create(record.GetData(), record.GetNumberOfBytesUsed(), ENET_PACKET_FLAG_RELIABLE);
        // A packet that ENet refused is freed here, since ENet did not take it.
        if (packet != nullptr && enet_peer_send(peer, 0, packet) != 0) {
            enet_packet_destroy(packet);
            lastError = "Could not send to a peer";
        }
    }

    void Handle(ENetPeer* peer, const std::uint8_t* data, std::size_t size)
    {
        // Refused before `data[0]` is read.
        if (size == 0)
            return Refuse(peer, "empty record");
        BitStream in(data, size, kMaxMasterRecordBytes);
        switch (data[0]) {
        case kMasterListServer: {
            ListServerRecord listing;
            // A listing is capped at kMaxListingBytes, which is below the general record limit.
            if (size > kMaxListingBytes || !listing.Read(in))
                return Refuse(peer, "malformed listing");
            const std::uint16_t gamePort = listing.gamePort;
            // The stale peers are collected before DropStale erases from `listings`, which this
            // loop walks.
            std::vector<ENetPeer*> stale;
            for (const auto& [other, held] : listings)
                if (other != peer && SameAddress(other, peer) && held.gamePort == gamePort)
                    stale.push_back(other);
            DropStale(peer, [&](ENetPeer* other) { return std::find(stale.begin(), stale.end(), other) != stale.end(); });
            // Listing again on the same connection updates the entry in place and keeps its
            // position in the list.
            auto held = std::find_if(listings.begin(), listings.end(), [&](const auto& entry) { return entry.first == peer; });
            if (held != listings.end())
                held->second = std::move(listing);
            else
                listings.emplace_back(peer, std::move(listing));
            BitStream answer;
            // The one-byte acknowledgement that the client checks for.
            answer.Write(std::uint8_t{kMasterListed});
            return Send(peer, answer);
        }
        case kMasterWithdraw:
            // A withdrawal is exactly one byte.
            if (size != 1)
                return Refuse(peer, "malformed withdrawal");
            // Only the listing goes; the connection stays open.
            Erase(peer);
            return;
        case kMasterRequestList: {
            RequestListRecord request;
            if (!request.Read(in))
                return Refuse(peer, "malformed list request");
            return SendList(peer, request);
        }
        default:
            // Unknown first bytes are counted as refused.
            return Refuse(peer, "unknown record " + std::to_string(data[0]));
        }
    }

    void SendList(ENetPeer* asker, const RequestListRecord& request)
    {
        ServerListRecord list;
        list.refresh = request.refresh;
        // Each host's one-host record is appended here in turn, so the stream's length is a
        // running total. The first host that takes it past kMaxMasterRecordBytes, and every host
        // after it, is left out.
        BitStream sizing;
        for (const auto& [peer, listing] : listings) {
            ListedServer server;
            // ENet keeps the address in network order, so its bytes are a, b, c, d.
            std::memcpy(server.address, &peer->address.host, 4);
            server.gamePort = listing.gamePort;
            // The asker's and the host's round trips to here stand for the way between them.
            server.ping = (asker->roundTripTime + peer->roundTripTime) / 2;
            for (const MasterRule& rule : listing.rules)
                if (request.ruleNames.empty()
                    || std::find(request.ruleNames.begin(), request.ruleNames.end(), rule.name) != request.ruleNames.end())
                    server.rules.push_back(rule);
            // The answer stays below the record limit; hosts past it are left out of this answer.
            ServerListRecord one;
            one.servers.push_back(server);
            one.Write(sizing);
            if (sizing.GetNumberOfBytesUsed() > kMaxMasterRecordBytes)
                break;
            list.servers.push_back(std::move(server));
        }
        BitStream answer(kMaxMasterRecordBytes);
        list.Write(answer);
        Send(asker, answer);
    }
};

MasterServer::MasterServer(const std::string& address, std::uint16_t port, std::size_t maxPeers)
    : impl(std::make_unique<Impl>())
{
    // Paired with deinitialisation in the destructor, even when opening fails.
    enet_initialize();
    ENetAddress bind{};
    bind.host = ENET_HOST_ANY;
    bind.port = port;
    // An empty address keeps ENET_HOST_ANY.
    if (!address.empty() && enet_address_set_host_ip(&bind, address.c_str()) != 0) {
        impl->lastError = "Not an address to listen on: " + address;
        return;
    }
    // At least one peer and at most 4095, ENet's peer-id limit; a request for 0 becomes 1.
    impl->host = enet_host_create(&bind, std::clamp<std::size_t>(maxPeers, 1, 4095), 1, 0, 0);
    if (impl->host == nullptr) {
        impl->lastError = "Could not listen on " + address + ":" + std::to_string(port);
        return;
    }
    impl->host->maximumPacketSize = kMaxMasterRecordBytes;
    ENetAddress bound{};
    // With port 0 the system picks one, and the socket's bound address reports it; the requested
    // port is the fallback.
    impl->port = enet_socket_get_address(impl->host->socket, &bound) == 0 ? bound.port : port;
}

MasterServer::~MasterServer()
{
    if (impl->host != nullptr)
        enet_host_destroy(impl->host);
    enet_deinitialize();
}

bool MasterServer::IsOpen() const
{
    return impl->host != nullptr;
}

std::uint16_t MasterServer::GetPort() const
{
    return impl->port;
}

void MasterServer::Service(std::uint32_t timeoutMs)
{
    if (impl->host == nullptr)
        return;
    ENetEvent event;
    std::uint32_t wait = timeoutMs;
    // The first service waits timeoutMs, and the rest drain what is already queued.
    while (enet_host_service(impl->host, &event, wait) > 0) {
        wait = 0;
        switch (event.type) {
        case ENET_EVENT_TYPE_CONNECT:
            // A connection from an address and port already connected is taken to be that host
            // returning.
            impl->DropStale(event.peer, [&](ENetPeer* other) {
                return Impl::SameAddress(other, event.peer) && other->address.port == event.peer->address.port;
            });
            break;
        case ENET_EVENT_TYPE_RECEIVE:
            impl->Handle(event.peer, event.packet->data, event.packet->dataLength);
            enet_packet_destroy(event.packet);
            break;
        case ENET_EVENT_TYPE_DISCONNECT:
            // Covers both a clean disconnect and an ENet timeout.
            impl->Erase(event.peer);
            break;
        default:
            break;
        }
    }
    enet_host_flush(impl->host);
}

std::size_t MasterServer::GetListedCount() const
{
    return impl->listings.size();
}

std::size_t MasterServer::GetRefusedRecords() const
{
    return impl->refused;
}

const std::string& MasterServer::GetLastError() const
{
    return impl->lastError;
}

} // namespace platform::net
