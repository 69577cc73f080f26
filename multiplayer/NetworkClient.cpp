/*
 * Wraps the platform client with the game's ports, password and host-settings handling, and
 * registers the most recently constructed instance in a file-local pointer, so that the static
 * IsConnected can answer without a reference to it. Connect clears the acceptance flag, tries the
 * configured ports, then retries from any free local port when the fixed one fails.
 * GetServerSettings reads the host's static data over the defaults and logs a refused record once
 * per client.
 */
#include "multiplayer/NetworkClient.h"

#include "engine/core/EngineLog.h"
#include "multiplayer/ServerSettings.h"

namespace {

NetworkClient*& Current()
{
    // The constructor sets this and the destructor clears it only while it still names that
    // instance, so destroying an older instance leaves a newer one registered.
    static NetworkClient* current = nullptr;
    return current;
}

} // namespace

NetworkClient::NetworkClient(platform::net::PeerConfig config) : client(std::move(config))
{
    Current() = this;
}

NetworkClient::~NetworkClient()
{
    if (Current() == this)
        Current() = nullptr;
}

bool NetworkClient::IsConnected()
{
    return Current() && Current()->client.IsConnected();
}

void NetworkClient::SetPorts(std::uint16_t server, std::uint16_t own)
{
    serverPort = server;
    clientPort = own;
}

bool NetworkClient::Connect(const char* host, const std::function<void(std::uint16_t)>& bound)
{
    if (!host)
        return false;
    // Cleared before each attempt, so WasAccepted speaks of this attempt only.
    accepted = false;
    if (client.Connect(host, serverPort, clientPort, bound))
        return true;
    // With a client port of 0 the first try already took any free port, so a retry would change
    // nothing.
    if (clientPort == 0)
        return false;
    // Another copy of the program on this machine holds the game's client port (a host's own
    // client does): any free one serves.
    if (!client.Connect(host, serverPort, 0, bound))
        return false;
    LogToEngine("Network client: UDP port %u is taken; connecting from the free local port %u", unsigned(clientPort),
                unsigned(client.GetLocalPort()));
    return true;
}

void NetworkClient::Disconnect()
{
    client.Disconnect(150);
}

bool NetworkClient::Send(const void* data, std::size_t length, platform::net::PacketPriority priority,
                         platform::net::PacketReliability reliability, int channel)
{
    return client.Send(data, length, priority, reliability, channel);
}

bool NetworkClient::SendId(std::uint8_t id, platform::net::PacketPriority priority,
                           platform::net::PacketReliability reliability)
{
    return Send(&id, 1, priority, reliability);
}

void NetworkClient::GetServerSettings(ServerSettings* settings)
{
    if (!settings)
        return;
    // Defaults go in first, so an empty static record (nothing has arrived yet) leaves the
    // defaults in place.
    ServerSettings::SetDefaults(settings);
    const std::vector<std::uint8_t> record = client.GetStaticServerData();
    if (record.empty())
        return;
    std::string error;
    if (!settings->ReadRecord(record.data(), record.size(), error) && !refusedSettingsLogged) {
        refusedSettingsLogged = true;
        LogToEngine("Refused the host's %s; the defaults stand", error.c_str());
    }
}

void NetworkClient::SetPassword(const char* text)
{
    // A null text is treated as an empty password.
    password = text ? text : "";
    client.SetPassword(password);
}
