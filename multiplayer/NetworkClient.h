#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/net/Client.h"
#include "platform/net/FileListClient.h"
#include "platform/net/PeerPacketLink.h"

struct ServerSettings;

// The game's one network client: a joining machine connects it to a host, and a host connects it
// to its own server on 127.0.0.1, so that the host plays through the same path as everybody. The
// program makes it at start-up and ends it at exit; while it lives, the static queries answer for
// it (and answer "not connected" before and after).
class NetworkClient {
public:
    explicit NetworkClient(platform::net::PeerConfig config = {});
    ~NetworkClient();
    NetworkClient(const NetworkClient&) = delete;
    NetworkClient& operator=(const NetworkClient&) = delete;

    // Whether the program's client, if one lives, is connected.
    static bool IsConnected();

    // The server's port to reach and this client's own (0: any free one).
    void SetPorts(std::uint16_t serverPort, std::uint16_t clientPort);
    // bound, when given, learns the local port of each attempt before its request leaves.
    bool Connect(const char* host, const std::function<void(std::uint16_t)>& bound = {});
    // Waits up to 150 ms for the server to learn of it.
    void Disconnect();

    // A record on its ordering channel (0 unless its row gives another).
    bool Send(const void* data, std::size_t length, platform::net::PacketPriority priority,
              platform::net::PacketReliability reliability, int channel = 0);
    bool SendId(std::uint8_t id, platform::net::PacketPriority priority, platform::net::PacketReliability reliability);
    platform::net::Packet* Receive() { return client.Receive(); }
    void DeallocatePacket(platform::net::Packet* packet) { client.DeallocatePacket(packet); }
    void PushBackPacket(platform::net::Packet* packet) { client.PushBackPacket(packet); }

    int GetAveragePing() const { return client.GetAveragePing(); }
    int GetPlayerPing(std::uint16_t slot) const { return client.GetPlayerPing(slot); }
    std::uint32_t GetSynchronizedRandomInteger() const { return client.GetSynchronizedRandomInteger(); }
    std::uint32_t GetTime() const { return client.GetTime(); }
    std::uint16_t GetPlayerIndex() const { return client.GetPlayerIndex(); }

    // The host's settings as they arrived; the defaults before any arrived or in place of a record
    // that cannot be read (which is logged once).
    void GetServerSettings(ServerSettings* settings);

    // Whether the server accepted this client since it last started connecting: a refusal or a
    // loss before that ends only the attempt, not a session.
    bool WasAccepted() const { return accepted; }
    void MarkAccepted() { accepted = true; }

    // The host's data files, downloaded below "MultiTXT".
    platform::net::FileListClient& Files() { return files; }
    bool RequestFiles() { return files.RequestFiles(platform::net::kHostPeer); }

    void SetPassword(const char* password);
    const char* GetPassword() const { return password.c_str(); }

    platform::net::Client& Interface() { return client; }
    const platform::net::Client& Interface() const { return client; }

private:
    platform::net::Client client;
    platform::net::PeerPacketLink fileLink{client};
    platform::net::FileListClient files{fileLink, "MultiTXT"};
    std::uint16_t serverPort = platform::net::kDefaultServerPort;
    std::uint16_t clientPort = platform::net::kDefaultClientPort;
    std::string password;
    bool refusedSettingsLogged = false;
    bool accepted = false;
};
