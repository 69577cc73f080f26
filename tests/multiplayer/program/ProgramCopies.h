#pragma once

// What the tests that run several copies of the real program share: one copy in the test's
// process, in its own folder, and the others as child processes, each in a small window without
// sound; a host here whose session clock a test runs ahead, and joins to it; the count of player
// squads the copy here knows.
#include "tests/app/ProgramRun.h"
#include "tests/mission/InjectedFrameClock.h"
#include "tests/mission/ScriptedInput.h"
#include "tests/multiplayer/program/MainLoopTurns.h"

#include "app/program/Program.h"
#include "app/program/ProgramParts.h"
#include "mission/MissionState.h"
#include "mission/rules/Squad.h"
#include "multiplayer/GameNetwork.h"
#include "platform/net/NetClock.h"
#include "protocol/SessionRecords.h"
#include "platform/os/Window.h"

#include <SDL.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

namespace programrun {

class ProgramCopies {
protected:
    // Ends the copy here and goes back to the folder the test began in. The clocks a test gave
    // the copy go first, so that none outlives what it reads.
    void EndCopyHere()
    {
        scriptedinput::ReleaseAllKeys();
        if (started) {
            Program().mission->session.clock = nullptr;
            injectedclock::Release(Program().mission);
            EXPECT_EQ(ShutDownProgram(0), 0);
        }
        started = false;
        if (!previous.empty())
            std::filesystem::current_path(previous);
    }

    // The table of screens of the copy here, once started.
    static ScreenTable& Screens() { return Program().parts->screens; }

    // This process's copy, in its own folder. Its player asks for his squad at each start of a
    // match; `watching` leaves him watching until he presses fire, as a player does.
    void StartHere(const RunFolder& folder, const std::string& switches, bool watching = false)
    {
        previous = std::filesystem::current_path();
        std::filesystem::current_path(folder.path);
        const std::string join = watching ? "" : "-joinatonce ";
        ASSERT_EQ(StartProgram((join + "-win -w 400 -h 300 -nosound -nodinput " + switches).c_str()), ProgramStarted)
            << ReadFile("q3D.log");
        started = true;
    }

    // This process's copy as the host the switches make it, once its own player is made. Its
    // session clock runs `sessionAhead` milliseconds ahead of the real one: a test that adds to it
    // passes an intermission's half minute without waiting for it.
    void HostHere(const RunFolder& folder, const std::string& switches)
    {
        ASSERT_NO_FATAL_FAILURE(StartHere(folder, switches));
        MissionState* mission = Program().mission;
        mission->session.clock = [this] { return platform::net::GetTime() + sessionAhead; };
        ASSERT_TRUE(TurnMainLoopUntil([&] { return mission->roster.controlledCharacter != nullptr; }))
            << ReadFile("q3D.log");
    }

    // A copy as a child process that joins the host here under the name (its menus skipped), once
    // the copy here and the join know `players` player squads and `also` holds; the test fails
    // with the logs of both otherwise, at once when the join has ended (it gave up its connection).
    // The join logs the records it drops.
    static void JoinHere(std::unique_ptr<ProgramRun>& join, const RunFolder& folder, const std::string& name, int players,
                         const std::function<bool()>& also = {})
    {
        join = StartCopy(folder, {"-c", "127.0.0.1", "-port", HostPortHere(), "-name", name, "-skipmenu", "-straightin",
                                  "-logdrops"});
        const auto joined = [&] { return PlayerSquads() == players && SquadsArrived(*join, players) && (!also || also()); };
        ASSERT_TRUE(TurnMainLoopUntil([&] { return joined() || Ended(*join); }) && joined())
            << (Ended(*join) ? name + " ended before it played" : name + " did not play within the wait's limit")
            << "\nhost:\n" << ReadFile("q3D.log") << "\n" << name << ":\n" << join->Log();
    }

    // Child copies that join the host here one after another, as players do, named "Client1",
    // "Client2"...: each once the host has accepted it, all once every player's squad stands here
    // and has arrived on every join; the test fails with the logs otherwise. The joins log the
    // records they drop; `more` switches follow the others.
    static void ClientsJoinHere(std::vector<std::unique_ptr<ProgramRun>>& clients,
                                const std::vector<std::unique_ptr<RunFolder>>& folders,
                                const std::vector<std::string>& more = {})
    {
        const std::string port = HostPortHere();
        for (std::size_t i = 0; i < folders.size(); ++i) {
            const std::string name = "Client" + std::to_string(i + 1);
            std::vector<std::string> switches = {"-c", "127.0.0.1", "-port", port, "-name", name, "-skipmenu", "-straightin", "-logdrops"};
            switches.insert(switches.end(), more.begin(), more.end());
            clients.push_back(StartCopy(*folders[i], switches));
            ProgramRun& client = *clients.back();
            ASSERT_TRUE(TurnMainLoopUntil([&] { return client.CountInLog("connection request accepted") > 0; }))
                << name << ":\n" << client.Log();
        }
        ASSERT_TRUE(TurnMainLoopUntil([&] { return EverySquadEverywhere(clients); })) << ReadFile("q3D.log");
    }

    // The port the host here listens on.
    static std::string HostPortHere() { return std::to_string(Program().network->Server().GetPort()); }

    // Whether every player's squad, the host's and each join's, stands here and has arrived on
    // every join.
    static bool EverySquadEverywhere(const std::vector<std::unique_ptr<ProgramRun>>& clients)
    {
        const int players = int(clients.size()) + 1;
        if (PlayerSquads() != players)
            return false;
        for (const auto& client : clients)
            if (!SquadsArrived(*client, players))
                return false;
        return true;
    }

    // Whether the copy's program has closed its log: it ended, and waits on it would wait for nothing.
    static bool Ended(const ProgramRun& run) { return run.CountInLog("q3D log closing") > 0; }

    // How often the copy here logged the text.
    static int CountInLogHere(const std::string& text)
    {
        const std::string log = ReadFile("q3D.log");
        int found = 0;
        for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + text.size()))
            ++found;
        return found;
    }

    // A copy as a child process, in its own folder.
    static std::unique_ptr<ProgramRun> StartCopy(const RunFolder& folder, std::vector<std::string> switches)
    {
        std::vector<std::string> arguments = {"-win", "-w", "400", "-h", "300", "-nosound", "-nodinput"};
        arguments.insert(arguments.end(), switches.begin(), switches.end());
        return std::make_unique<ProgramRun>(folder.path, arguments);
    }

    // A host as a child process on a port of its own choosing, on the map (with the extra
    // switches), once its own player's squad is made; the port it listens on, or an empty text (with the test failed and the
    // host's log shown) when it does not come that far.
    static std::string StartHostCopy(const RunFolder& folder, const std::string& map, std::unique_ptr<ProgramRun>& host,
                                     const std::vector<std::string>& extra = {})
    {
        std::vector<std::string> switches = {"-s", "8", "-port", "0", "-name", "Host", "-skipmenu", "-straightin", "-map", map};
        switches.insert(switches.end(), extra.begin(), extra.end());
        host = StartCopy(folder, switches);
        if (!host->WaitForLog("Network server: listening on UDP port ")) {
            ADD_FAILURE() << host->Log();
            return {};
        }
        std::smatch port;
        const std::string log = host->Log();
        if (!std::regex_search(log, port, std::regex("listening on UDP port ([0-9]+)")) ||
            !host->WaitForLog("<Network/Server> Squad of player")) {
            ADD_FAILURE() << host->Log();
            return {};
        }
        return port[1];
    }

    // Holds the fire button of the copy here down for a while (a few frames at least), then lets
    // it go.
    static void HoldFireButton(std::chrono::milliseconds held)
    {
        SDL_Window* window = Program().window->GetSdlWindow();
        scriptedinput::PushButton(window, SDL_BUTTON_LEFT, true, 200, 150);
        const auto until = std::chrono::steady_clock::now() + held;
        for (int turns = 0; turns < 3 || std::chrono::steady_clock::now() < until; ++turns)
            TurnMainLoop();
        scriptedinput::PushButton(window, SDL_BUTTON_LEFT, false, 200, 150);
        for (int i = 0; i < 5; ++i)
            TurnMainLoop();
    }

    // The host's one-minute time limit run out here at a quarter second a frame, until the
    // intermission has begun here and the join has heard that the map ended.
    static void RunTimeLimitOutHere(const ProgramRun& join)
    {
        MissionState* mission = Program().mission;
        injectedclock::Inject(mission, [] { return 0.25f; });
        ASSERT_TRUE(TurnMainLoopUntil([&] { return mission->match.IsIntermission(); })) << ReadFile("q3D.log");
        injectedclock::Inject(mission, [] { return 1.0f / 30.0f; });
        ASSERT_TRUE(TurnMainLoopUntil([&] { return join.CountInLog("<Network> The map has ended") == 1; })) << join.Log();
    }

    // A hello from the client here to its host, answered: the host handles a client's records in
    // the order they were sent and answers the hello on the same ordered channel, so by then it has
    // handled every record this copy sent before, and what they made it send back has arrived
    // here. Ends a wait for records in flight on their arrival instead of after a while. False
    // (with the log) when no answer comes.
    static bool HelloAnsweredHere()
    {
        MissionState* mission = Program().mission;
        mission->session.serverVersion = 0.0f;
        Program().network->Session().Send(protocol::IdOnlyRecord<protocol::Hello>{}, protocol::Direction::Server());
        return TurnMainLoopUntil([&] { return mission->session.serverVersion > 0.0f; });
    }

    static int PlayerSquads()
    {
        int count = 0;
        for (const auto& squad : Program().mission->roster.squads)
            count += squad && squad->playerSlot >= 0;
        return count;
    }

    std::filesystem::path previous;
    bool started = false;
    std::uint32_t sessionAhead = 0;
};

} // namespace programrun
