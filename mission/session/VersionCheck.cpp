// A join's version check: the host answers the question (170) with the version it plays, and only
// a host of this very version is joined.
#include "mission/MissionState.h"

#include "app/framework/Application.h"
#include "engine/core/EngineLog.h"
#include "characters/level/NetworkSession.h"
#include "mission/session/MissionNetwork.h"
#include "protocol/SessionRecords.h"
#include "platform/net/NetClock.h"

#include <cmath>

namespace {

constexpr float OwnVersion = MissionSession::GameVersion;
constexpr std::uint32_t FirstAskMs = 100;
constexpr std::uint32_t AskAgainMs = 3000;

} // namespace

bool MissionJoin::CheckServerVersion()
{
    if (!mission.network)
        return false;
    MissionNetwork& net = *mission.network;
    Application* application = Application::Instance();
    mission.session.downloadFinished = false;
    mission.session.serverVersion = 0.0f;
    mission.session.cancelFlag = true;
    const std::uint32_t start = net.Time();
    std::uint32_t asked = 0;
    bool turned = true;
    while (turned && mission.session.cancelFlag && net.IsClientConnected() && mission.session.serverVersion <= 0.0001f) {
        const std::uint32_t now = net.Time();
        const bool due = asked == 0 ? platform::net::TimeDifference(now, start) >= std::int32_t(FirstAskMs)
                                    : platform::net::TimeDifference(now, asked) >= std::int32_t(AskAgainMs);
        if (due) {
            net.Session().Send(protocol::IdOnlyRecord<protocol::Hello>{}, protocol::Direction::Server());
            asked = now != 0 ? now : 1;
        }
        turned = WaitForNetworkTurn();
    }
    const bool cancelled = !mission.session.cancelFlag;
    mission.session.cancelFlag = false;
    const char* failure = nullptr;
    if (mission.session.serverVersion > 0.0001f) {
        if (std::fabs(mission.session.serverVersion - OwnVersion) < 0.00001f)
            return true;
        LogToEngine("Connection failed: Different game versions.  Your version: %.2f, Server version: %.2f.",
                    double(OwnVersion), double(mission.session.serverVersion));
        application->ShowMessage(10000,
                                 "Connection failed: Different game versions.  Your version: %.2f, Server version: %.2f.",
                                 double(OwnVersion), double(mission.session.serverVersion));
        if (mission.hooks.returnToMainMenu)
            mission.hooks.returnToMainMenu();
        return false;
    }
    if (!turned && !cancelled && net.IsClientConnected()) {
        // The program is closing: no failure to report.
        LogToEngine("The wait for the host's game version ended: the program is closing.");
        return false;
    }
    if (cancelled)
        failure = "Fatal error: User cancelled while waiting for the version number.";
    else if (!net.IsClientConnected())
        failure = "Fatal error: Connection lost while while waiting for the version number.";
    else
        failure = "Fatal error: Failed to get game version from server.";
    LogToEngine("%s", failure);
    application->ShowMessage(12000, "%s", failure);
    if (mission.hooks.returnToMainMenu)
        mission.hooks.returnToMainMenu();
    return false;
}
