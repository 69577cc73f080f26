/*
 * Keeps one connection over ENet to a master server, which lists this host for others and sends
 * back the list of hosts it holds. Connect opens a one-peer local host and starts connecting;
 * Update must then be called regularly, because it alone handles ENet's events, marks the
 * connection up or down, retries a dropped connection while a listing is wanted, and sends the
 * listing whenever the rules have changed. Rules set here go out as this host's listing, while
 * lists received from the master replace or renew `servers`. Each entry there is a vector of rules
 * to which IP, Game Port and Ping are added. Failures are kept as text in `lastError` rather than
 * thrown.
 */
#include "platform/net/MasterClient.h"

#include "platform/net/BitStream.h"

#include "engine/core/FormatText.h"

#include <enet/enet.h>

#include <algorithm>
#include <chrono>

namespace platform::net {

namespace {

// How long a host that asks to be listed waits before it tries the master server again.
constexpr std::uint32_t kMasterRetryMs = 10000;

// Returns the first rule with this name, or null; the pointer holds only until the vector changes.
const MasterRule* FindRule(const std::vector<MasterRule>& rules, const std::string& name)
{
    auto it = std::find_if(rules.begin(), rules.end(), [&](const MasterRule& r) { return r.name == name; });
    return it != rules.end() ? &*it : nullptr;
}

// Overwrites a rule of the same name where it stands, keeping its place, or appends it, so a
// vector built only through here holds each name once.
void PutRule(std::vector<MasterRule>& rules, MasterRule rule)
{
    for (MasterRule& held : rules)
        if (held.name == rule.name) {
            held = std::move(rule);
            return;
        }
    rules.push_back(std::move(rule));
}

} // namespace

struct MasterClient::Impl {
    ENetHost* host = nullptr;
    ENetPeer* peer = nullptr;
    bool connected = false;
    // The wish to be listed; `listed` below turns true only when the master acknowledges it.
    bool listRequested = false;
    bool listed = false;
    // Update sends a listing only while this is set, so each change is sent once.
    bool rulesChanged = false;
    std::uint16_t gamePort = 0;
    // Where the connection goes, for a new attempt after a failed or dropped one while this host
    // asks to be listed.
    ENetAddress master{};
    std::chrono::steady_clock::time_point retryAt{};
    bool retryPending = false;
    std::vector<MasterRule> rules;
    std::vector<std::string> rulesToFetch;
    std::vector<std::vector<MasterRule>> servers;
    const std::vector<MasterRule> noRules{};
    std::string lastError;

    // Records go reliably on channel 0 and are only queued; Connect and Update flush them. A
    // packet ENet refused is freed here because ENet did not take it.
    bool Send(const BitStream& record)
    {
        if (!connected)
            return false;
        ENetPacket* packet = enet_packet_create(record.GetData(), record.GetNumberOfBytesUsed(), ENET_PACKET_FLAG_RELIABLE);
        if (packet == nullptr || enet_peer_send(peer, 0, packet) != 0) {
            if (packet != nullptr)
                enet_packet_destroy(packet);
            lastError = "Could not send to the master server";
            return false;
        }
        return true;
    }

    void SendListing()
    {
        // The stream is capped at kMaxListingBytes, so a listing past the master's limit shows as
        // an overflow instead of being sent.
        BitStream record(kMaxListingBytes);
        ListServerRecord{gamePort, rules}.Write(record);
        if (record.HasOverflowed()) {
            lastError = "This host's rules are too long to list";
            return;
        }
        // Cleared only once queued, so a failed send is tried again on the next Update.
        if (Send(record))
            rulesChanged = false;
    }

    bool SendRequest(bool refresh)
    {
        BitStream record;
        // The master echoes the refresh flag in its answer, and Receive uses it to choose between
        // replacing and renewing the list.
        RequestListRecord{refresh, rulesToFetch}.Write(record);
        return Send(record);
    }

    void Receive(const std::uint8_t* data, std::size_t size)
    {
        // The one-byte acknowledgement sets `listed` only while a listing is still wanted, so an
        // acknowledgement that arrives after DelistServer leaves it false.
        if (size == 1 && data[0] == kMasterListed) {
            listed = listRequested;
            return;
        }
        BitStream in(data, size, kMaxMasterRecordBytes);
        ServerListRecord list;
        if (!list.Read(in)) {
            lastError = "Refused a malformed record from the master server";
            return;
        }
        std::vector<std::vector<MasterRule>> received;
        for (ListedServer& server : list.servers) {
            std::vector<MasterRule> entry = std::move(server.rules);
            char ip[16];
            FormatText(ip, "%u.%u.%u.%u", server.address[0], server.address[1], server.address[2], server.address[3]);
            // PutRule overwrites any IP, Game Port or Ping rule that the host sent itself, so
            // these three always come from the master.
            PutRule(entry, {"IP", true, ip, 0});
            PutRule(entry, {"Game Port", false, {}, server.gamePort});
            // Clamped to fit the signed rule value; 4294967295 becomes 2147483647 rather than a
            // negative number.
            PutRule(entry, {"Ping", false, {}, static_cast<std::int32_t>(std::min<std::uint32_t>(server.ping, 0x7FFFFFFF))});
            received.push_back(std::move(entry));
        }
        // A full list replaces whatever was held.
        if (!list.refresh) {
            servers = std::move(received);
            return;
        }
        // A refresh renews the hosts held, in their order, and drops the ones no longer listed.
        std::vector<std::vector<MasterRule>> renewed;
        for (const std::vector<MasterRule>& held : servers) {
            const MasterRule* heldIp = FindRule(held, "IP");
            const MasterRule* heldPort = FindRule(held, "Game Port");
            auto same = [&](const std::vector<MasterRule>& r) {
                const MasterRule* ip = FindRule(r, "IP");
                const MasterRule* port = FindRule(r, "Game Port");
                // An entry that lacks either rule never matches, so it is dropped on refresh.
                // Hosts that appear only in the refresh are not added.
                return ip && port && heldIp && heldPort && *ip == *heldIp && *port == *heldPort;
            };
            auto it = std::find_if(received.begin(), received.end(), same);
            if (it == received.end())
                continue;
            // Taken out, so that hosts sharing an address each find their own entry.
            renewed.push_back(std::move(*it));
            received.erase(it);
        }
        servers = std::move(renewed);
    }

    // A host that asks to be listed and has no connection tries again a while later.
    void ScheduleRetry()
    {
        // With no listing wanted, no retry is scheduled.
        retryPending = listRequested;
        retryAt = std::chrono::steady_clock::now() + std::chrono::milliseconds(kMasterRetryMs);
    }

    void Retry()
    {
        // `host` is null after Close, which stops retries of a closed client.
        if (!retryPending || host == nullptr || std::chrono::steady_clock::now() < retryAt)
            return;
        retryPending = false;
        // A new peer is made; the CONNECT event in Update sets `connected`.
        peer = enet_host_connect(host, &master, 1, 0);
        if (peer == nullptr)
            ScheduleRetry();
    }

    void Close()
    {
        if (host != nullptr)
            enet_host_destroy(host);
        host = nullptr;
        peer = nullptr;
        connected = listed = retryPending = false;
    }
};

MasterClient::MasterClient()
    : impl(std::make_unique<Impl>())
{
    // Paired with enet_deinitialize in the destructor.
    enet_initialize();
}

MasterClient::~MasterClient()
{
    // Withdraws the listing and closes the host before ENet is deinitialised.
    Disconnect();
    enet_deinitialize();
}

bool MasterClient::Connect(const std::string& address, std::uint16_t masterPort, std::uint16_t localPort, std::uint16_t gamePort)
{
    // Any earlier connection is closed first, so Connect always starts afresh.
    impl->Close();
    impl->gamePort = gamePort;
    ENetAddress master{};
    // Takes only a numeric IPv4 address; no name lookup is done.
    if (enet_address_set_host_ip(&master, address.c_str()) != 0) {
        impl->lastError = "Not a master-server address: " + address;
        return false;
    }
    master.port = masterPort;
    ENetAddress local{};
    local.host = ENET_HOST_ANY;
    local.port = localPort;
    // One peer, one channel, and no bandwidth limits.
    impl->host = enet_host_create(&local, 1, 1, 0, 0);
    if (impl->host == nullptr) {
        impl->lastError = "Could not open the local port " + std::to_string(localPort) + " for the master server";
        return false;
    }
    // ENet drops incoming packets larger than the master's record limit.
    impl->host->maximumPacketSize = kMaxMasterRecordBytes;
    // Kept so that Retry can connect to the same place again.
    impl->master = master;
    impl->peer = enet_host_connect(impl->host, &master, 1, 0);
    if (impl->peer == nullptr) {
        impl->lastError = "Could not start connecting to the master server";
        impl->Close();
        return false;
    }
    // Sends the connect command now instead of with the first Update.
    enet_host_flush(impl->host);
    return true;
}

void MasterClient::Disconnect(std::uint32_t blockMs)
{
    if (impl->host == nullptr)
        return;
    if (impl->connected) {
        // Queues the withdrawal ahead of the disconnect command.
        DelistServer();
        enet_peer_disconnect(impl->peer, 0);
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(blockMs);
        ENetEvent event;
        // Services the host in 10 ms steps until the master confirms or blockMs runs out; with 0
        // the loop never runs and Close resets at once.
        while (impl->connected && std::chrono::steady_clock::now() < end) {
            if (enet_host_service(impl->host, &event, 10) <= 0)
                continue;
            // Records arriving while closing are freed unread.
            if (event.type == ENET_EVENT_TYPE_RECEIVE)
                enet_packet_destroy(event.packet);
            else if (event.type == ENET_EVENT_TYPE_DISCONNECT)
                impl->connected = false;
        }
    }
    impl->Close();
}

bool MasterClient::IsConnected() const
{
    return impl->connected;
}

void MasterClient::SetRule(const std::string& name, const std::string& text)
{
    PutRule(impl->rules, {name, true, text, 0});
    impl->rulesChanged = true;
}

void MasterClient::SetRule(const std::string& name, std::int32_t value)
{
    PutRule(impl->rules, {name, false, {}, value});
    impl->rulesChanged = true;
}

void MasterClient::ListServer()
{
    impl->listRequested = true;
    // Ensures the listing goes out with the first Update after the connection is up.
    impl->rulesChanged = true;
    // A connection that failed before is tried again at once.
    if (impl->host != nullptr && impl->peer == nullptr && !impl->connected) {
        impl->retryPending = true;
        impl->retryAt = std::chrono::steady_clock::now();
    }
}

void MasterClient::DelistServer()
{
    impl->listRequested = false;
    // Stops any pending retry as well.
    impl->retryPending = false;
    // No withdrawal is sent for a listing that the master never acknowledged.
    if (!impl->listed)
        return;
    impl->listed = false;
    BitStream record;
    // A single byte, which is the only size the master accepts for a withdrawal.
    record.Write(std::uint8_t{kMasterWithdraw});
    impl->Send(record);
}

bool MasterClient::IsListed() const
{
    return impl->listed;
}

void MasterClient::SetRulesToFetch(std::vector<std::string> names)
{
    impl->rulesToFetch = std::move(names);
}

bool MasterClient::RequestServerList()
{
    // Cleared at once, so the count reads 0 until the answer arrives.
    impl->servers.clear();
    return impl->SendRequest(false);
}

bool MasterClient::PingServers()
{
    // The held list stays in place until the answer renews it.
    return impl->SendRequest(true);
}

void MasterClient::Update(std::uint32_t timeoutMs)
{
    if (impl->host == nullptr)
        return;
    ENetEvent event;
    // Only the first service waits timeoutMs; after an event, the wait drops to 0 so the rest of
    // the queue drains without blocking.
    std::uint32_t wait = timeoutMs;
    while (impl->host != nullptr && enet_host_service(impl->host, &event, wait) > 0) {
        wait = 0;
        switch (event.type) {
        case ENET_EVENT_TYPE_CONNECT:
            // `connected` becomes true only here.
            impl->connected = true;
            // A listing asked for before, or on a connection that dropped, goes (again) now.
            impl->rulesChanged = impl->rulesChanged || impl->listRequested;
            break;
        case ENET_EVENT_TYPE_RECEIVE:
            impl->Receive(event.packet->data, event.packet->dataLength);
            enet_packet_destroy(event.packet);
            break;
        case ENET_EVENT_TYPE_DISCONNECT:
            // `connected` tells a drop after success apart from an attempt that was never
            // answered.
            impl->lastError = impl->connected ? "The master server closed the connection"
                                              : "The master server did not answer";
            impl->connected = impl->listed = false;
            // A null peer is the condition that lets ListServer retry at once.
            impl->peer = nullptr;
            impl->ScheduleRetry();
            break;
        default:
            break;
        }
    }
    // Runs after the events, so a disconnect just seen waits kMasterRetryMs before the next
    // attempt.
    impl->Retry();
    // The listing is sent at most once per Update.
    if (impl->connected && impl->listRequested && impl->rulesChanged)
        impl->SendListing();
    enet_host_flush(impl->host);
}

std::size_t MasterClient::GetServerCount() const
{
    return impl->servers.size();
}

const std::vector<MasterRule>& MasterClient::GetServerRules(std::size_t server) const
{
    // An index out of range gives the empty `noRules`.
    return server < impl->servers.size() ? impl->servers[server] : impl->noRules;
}

bool MasterClient::GetRuleText(std::size_t server, const std::string& name, std::string& text) const
{
    const MasterRule* rule = FindRule(GetServerRules(server), name);
    // The text is emptied when the rule is missing or holds a number; the return value reports the
    // same test.
    text = rule != nullptr && rule->isText ? rule->text : std::string();
    return rule != nullptr && rule->isText;
}

bool MasterClient::GetRuleInt(std::size_t server, const std::string& name, std::int32_t& value) const
{
    const MasterRule* rule = FindRule(GetServerRules(server), name);
    // The value is set to 0 when the rule is missing or holds text.
    value = rule != nullptr && !rule->isText ? rule->value : 0;
    return rule != nullptr && !rule->isText;
}

const std::string& MasterClient::GetLastError() const
{
    return impl->lastError;
}

} // namespace platform::net
