// A join's version check: the host answers the question (170) with the version it plays, and only
// a host of this very version is joined.
#include "mission/session/MissionJoin.h"

#include "engine/core/EngineLog.h"
#include "characters/level/NetworkSession.h"
#include "mission/session/LevelLife.h"
#include "mission/session/MissionNetwork.h"
#include "mission/session/MissionSession.h"
#include "protocol/SessionRecords.h"
#include "platform/net/NetClock.h"

#include <cmath>
#include <cstdio>

namespace {

// The version this build plays; the host's answer counts as the same version only when it lies
// within 0.00001 of it.
constexpr float OwnVersion = MissionSession::GameVersion;
// The first question goes out 100 ms after the wait starts, and then every 3000 ms until an answer
// comes, e.g. at 100, 3100 and 6100 ms.
constexpr std::uint32_t FirstAskMs = 100;
constexpr std::uint32_t AskAgainMs = 3000;

} // namespace

bool MissionJoin::CheckServerVersion()
{
    if (!life.GetNetwork())
        return false;
    MissionNetwork& net = *life.GetNetwork();
    // The answer is cleared first, so a version from an earlier attempt cannot end this wait. The
    // loop runs only while cancelFlag stays set, so clearing it during the wait ends the wait as a
    // cancel.
    session.downloadFinished = false;
    session.serverVersion = 0.0f;
    session.cancelFlag = true;
    const std::uint32_t start = net.Time();
    std::uint32_t asked = 0;
    bool turned = true;
    while (turned && session.cancelFlag && net.IsClientConnected() && session.serverVersion <= 0.0001f) {
        const std::uint32_t now = net.Time();
        // TimeDifference gives a signed difference, so the test keeps working when the network
        // clock wraps around.
        const bool due = asked == 0 ? platform::net::TimeDifference(now, start) >= std::int32_t(FirstAskMs)
                                    : platform::net::TimeDifference(now, asked) >= std::int32_t(AskAgainMs);
        if (due) {
            net.Session().Send(protocol::IdOnlyRecord<protocol::Hello>{}, protocol::Direction::Server());
            // Zero in asked means nothing has been sent yet, so a clock reading of exactly 0 is
            // stored as 1.
            asked = now != 0 ? now : 1;
        }
        // A false turn ends the loop. When it was not a cancel and the connection still stands,
        // this is taken as the program closing.
        turned = WaitForNetworkTurn();
    }
    const bool cancelled = !session.cancelFlag;
    session.cancelFlag = false;
    const char* failure = nullptr;
    // Any answer above the threshold ends the check. A matching version joins, and any other
    // version is shown with both numbers to two decimals before the return to the main menu.
    if (session.serverVersion > 0.0001f) {
        if (std::fabs(session.serverVersion - OwnVersion) < 0.00001f)
            return true;
        char text[160];
        std::snprintf(text, sizeof text,
                      "Connection failed: Different game versions.  Your version: %.2f, Server version: %.2f.",
                      double(OwnVersion), double(session.serverVersion));
        LogToEngine("%s", text);
        ShowFailure(text, 10000);
        life.ReturnToMainMenu();
        return false;
    }
    if (!turned && !cancelled && net.IsClientConnected()) {
        // The program is closing: no failure to report.
        LogToEngine("The wait for the host's game version ended: the program is closing.");
        return false;
    }
    // The cancel is tested first, so a cancel that also lost the connection is reported as a
    // cancel.
    if (cancelled)
        failure = "Fatal error: User cancelled while waiting for the version number.";
    else if (!net.IsClientConnected())
        failure = "Fatal error: Connection lost while while waiting for the version number.";
    else
        failure = "Fatal error: Failed to get game version from server.";
    LogToEngine("%s", failure);
    ShowFailure(failure);
    life.ReturnToMainMenu();
    return false;
}
