#pragma once

// A stand-in for the game's network in tests of the mission alone: it connects nothing, answers
// every request as refused, and keeps what is sent through its session (`sent`) instead of
// sending it. A test's own stand-in derives from it and overrides what its test watches; a service
// added to the network must be answered here too.
#include "mission/session/MissionNetwork.h"
#include "tests/mission/SentRecords.h"

#include <cstdint>
#include <vector>

class QuietNetwork : public MissionNetwork {
public:
    SentRecords sent;

    bool StartServer(std::uint16_t) override { return false; }
    void StopServer() override {}
    bool IsServerActive() override { return false; }
    bool Connect(const char*) override { return false; }
    void Disconnect() override {}
    bool IsClientConnected() override { return false; }
    bool IsClientAttemptOpen() override { return true; }
    void ReceivePackets() override {}
    std::uint32_t Time() override { return 0; }
    void PublishMap(const char*) override {}
    void PublishLevelSeed(std::uint32_t) override {}
    std::uint32_t HostLevelSeed() override { return 0; }
    bool RequestFiles() override { return false; }
    CommandNetwork* Commands() override { return nullptr; }
    NetworkSession& Session() override { return sent; }
    std::uint16_t OwnSlot() override { return 0xFFFF; }
    bool ChatAudience(const protocol::ChatRecord&, std::vector<std::uint16_t>&) override { return false; }
    void ShowChat(const protocol::ChatRecord&) override {}
    bool IsPlayerConnected(int) override { return false; }
    int PlayerPing(int) override { return 0; }
    void KickSlot(int) override {}
    std::vector<std::uint8_t> ServerSettingsRecord() override { return {}; }
    std::uint16_t AllowedPlayers() override { return 0; }
};
