// A soak of the real program: a host (in this process, so that its frames are counted and timed
// exactly) and 8 headless clients (child processes, each in its own folder) on loopback play
// deathmatch for a while; the host's player walks back and forth, the clients stand and send what
// standing players send. Each client talks to the host through a counting relay (CountingRelay).
// Reported: the host's resident memory at the start, after the first tenth, at the end and its
// highest, the host's wall time per frame (with its update and drawing parts) and CPU per frame
// (the relay's CPU taken off), the bytes each client receives and sends per second, the clients
// dropped and the lines where a client's view of the game differs from the host's when it ends. A
// dropped client or a differing view is the benchmark's error.
//
// The soak lasts 600 s; --soak_seconds=N asks for another length. Given the smoke run's short
// --benchmark_min_time (below one second) and no length, it lasts 5 s with 2 clients (unless
// --soak_clients says otherwise): the smoke run checks that it runs, and eight copies joining one
// after another cost it half a minute of CPU. --soak_dedicated makes the
// host a dedicated server: its own client leaves before the clients join, as the host screen's
// does, so that it plays no player and its frames are the server's work alone.
//
// Scenarios beyond the plain soak, for hunting faults (under the sanitizers, say):
//   --soak_clients=N     N clients (1 to 8) instead of 8
//   --soak_map=PATH      another map than the arena
//   --soak_cycletime=M   rounds of M minutes: the host's time limit ends the round, the
//                        intermission passes and the map cycle restarts the match
//   --soak_rejoin=S      every S seconds one client after another leaves and a fresh copy joins
//                        in its folder (straight to the host: its bytes are no longer counted)
//   --soak_kills=S       every S seconds the host kills one client's soldier after another (the
//                        death goes to every copy as a reported death does) and brings him back
//                        a second later with new items
//   --soak_logs=DIR      the host's and every client's log (and error output) are kept in DIR
//   --soak_loss=P, --soak_duplicate=P, --soak_reorder=P
//                        the relays lose, duplicate or reorder each datagram with chance P (0 to
//                        0.5), both ways; a copy joined again by --soak_rejoin bypasses them
//   --soak_burst         the clients start all at once instead of one after another
//   --soak_abrupt        a leaving copy of --soak_rejoin is killed (it sends no word of its going):
//                        its fresh copy starts once the host has dropped it
//   --soak_overlap       a leaving copy's fresh copy starts at once, in a new folder, while the
//                        leaver is still going: one player quits and another joins in the same frames
//   --soak_rejoin_before_change=S
//                        besides --soak_rejoin's, a client leaves and a fresh copy joins S seconds
//                        before every map change (with --soak_cycletime), so that it is still
//                        downloading or loading as the host changes the map
//   --soak_flags         capture the flag: two teams on the flags map (unless --soak_map names
//                        another); a client about to leave (--soak_rejoin, with --soak_abrupt or
//                        --soak_overlap as given) first takes the enemy flag when it lies free, as
//                        his own pick-up would, on the host's word to every copy, and holds it a
//                        second, so that he leaves carrying it
// With rounds or rejoins a client is dropped only when its copy ends by itself; the views are
// compared once the last round is under way with every player in it.
#include "bench/soak/CountingRelay.h"
#include "bench/support/BenchmarkCommandLine.h"
#include "bench/support/ShortRun.h"
#include "tests/app/HeadlessEnvironment.h"
#include "tests/mission/ScriptedInput.h"

#include "app/framework/Application.h"
#include "app/program/Program.h"
#include "characters/level/NetworkSession.h"
#include "characters/objects/CarriedItem.h"
#include "characters/player/Player.h"
#include "mission/MissionState.h"
#include "mission/modes/CaptureFlag.h"
#include "mission/modes/CaptureFlagGameMode.h"
#include "mission/rules/Squad.h"
#include "mission/session/MissionNetwork.h"
#include "mission/views/MissionView.h"
#include "multiplayer/GameNetwork.h"
#include "protocol/CombatRecords.h"
#include "protocol/WorldRecords.h"
#include "platform/net/NetClock.h"
#include "platform/os/Messages.h"
#include "platform/os/Window.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kClients = 8; // the most clients, and the plain soak's
constexpr double kFullSeconds = 600.0;
constexpr double kShortSeconds = 5.0;
constexpr int kShortClients = 2;
// Only a copy that hangs reaches it: a join on a loaded machine takes seconds.
constexpr std::chrono::seconds kWaitLimit{120};
// Places agree within a stride: a standing player sends where he is at least every 750 ms.
constexpr float kPlaceTolerance = 1.5f;
constexpr double kStandingSeconds = 3.0;

double soakSeconds = kFullSeconds;
bool dedicatedHost = false;
int clientCount = kClients;
int cycleMinutes = 0;
double rejoinSeconds = 0.0;
double killSeconds = 0.0;
std::string soakMap = "Maps/Multiplayer/arena.mpb";
bool mapGiven = false;
bool flagPlay = false;
std::string logsFolder;
RelayFaults relayFaults;
bool burstJoins = false;
bool abruptLeaves = false;
bool overlappingRejoins = false;
double rejoinBeforeChange = -1.0; // seconds; negative: off

std::string ReadFile(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// A working folder with the demo data linked in, removed at the end.
struct Folder {
    Folder()
    {
        std::string pattern = (fs::temp_directory_path() / "bexal-soak-XXXXXX").string();
        path = mkdtemp(pattern.data());
        for (const fs::directory_entry& entry : fs::directory_iterator(BEXAL_DATA_DIR))
            if (entry.is_directory())
                fs::create_directory_symlink(entry.path(), path / entry.path().filename());
    }
    ~Folder()
    {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    fs::path path;
};

// A client: the real program as a child process in its own folder, headless and without sound.
class ClientCopy {
public:
    ClientCopy(const fs::path& folder, std::vector<std::string> switches) : folder(folder)
    {
        // The harness's players take their squads at each start of a match, as the soak plays on.
        std::vector<std::string> argv = {std::string(BEXAL_BIN_DIR) + "/bexal", "-joinatonce", "-win", "-w", "320",
                                         "-h", "240", "-nosound", "-nodinput"};
        argv.insert(argv.end(), switches.begin(), switches.end());
        std::vector<char*> pointers;
        for (std::string& argument : argv)
            pointers.push_back(argument.data());
        pointers.push_back(nullptr);
        const std::string errorPath = (folder / "stderr.txt").string();
        const programrun::HeadlessEnvironment environment;
        const pid_t parent = getpid();
        pid = fork();
        if (pid == 0) {
            // A soak stopped from outside takes its clients with it.
            if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent || chdir(folder.c_str()) != 0)
                _exit(126);
            const int error = open(errorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (error >= 0)
                dup2(error, 2);
            execve(pointers[0], pointers.data(), environment.Get());
            _exit(127);
        }
    }
    ~ClientCopy()
    {
        if (pid > 0 && !ended) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    ClientCopy(const ClientCopy&) = delete;
    ClientCopy& operator=(const ClientCopy&) = delete;

    bool Running()
    {
        if (!ended && waitpid(pid, &status, WNOHANG) == pid)
            ended = true;
        return !ended;
    }
    std::string Log() const { return ReadFile(folder / "q3D.log"); }
    bool Logged(const std::string& text) const { return Log().find(text) != std::string::npos; }
    // Asks the copy to end (it writes its view as it ends) and waits for it; false when it had to
    // be killed or ended on its own before.
    bool End(Clock::time_point deadline)
    {
        if (!Running())
            return false;
        kill(pid, SIGTERM);
        while (Running()) {
            if (Clock::now() > deadline) {
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
                ended = true;
                return false;
            }
            usleep(20000);
        }
        return WIFEXITED(status);
    }
    // Asks the copy to end without waiting for it; abruptly, it is killed and says nothing.
    void Stop(bool abruptly = false)
    {
        if (Running())
            kill(pid, abruptly ? SIGKILL : SIGTERM);
    }
    std::string View() const { return ReadFile(folder / "view.txt"); }
    std::string ErrorOutput() const { return ReadFile(folder / "stderr.txt"); }
    // Keeps the copy's log and error output in `keep` under `name`.
    void KeepLogs(const fs::path& keep, const std::string& name) const
    {
        std::error_code ignored;
        fs::copy_file(folder / "q3D.log", keep / (name + ".log"), fs::copy_options::overwrite_existing, ignored);
        fs::copy_file(folder / "stderr.txt", keep / (name + ".stderr.txt"), fs::copy_options::overwrite_existing, ignored);
    }
    // The player slot the host gave this copy; -1 before it was accepted.
    int Slot() const
    {
        const std::string log = Log(), mark = " as player ";
        const std::size_t at = log.find(mark, log.find("connection request accepted"));
        return at == std::string::npos ? -1 : std::atoi(log.c_str() + at + mark.size());
    }

private:
    fs::path folder;
    pid_t pid = -1;
    int status = 0;
    bool ended = false;
};

// The wall time of a frame's update (the network, the game) and of its drawing, added up.
struct FrameParts {
    double update = 0.0, draw = 0.0;
};

void TurnMainLoop(FrameParts* parts = nullptr)
{
    platform::os::Message message;
    while (platform::os::TakeMessage(message))
        platform::os::DispatchMessage(message);
    const auto start = Clock::now();
    Application::Instance()->Update();
    const auto updated = Clock::now();
    Application::Instance()->Draw();
    if (parts) {
        parts->update += std::chrono::duration<double>(updated - start).count();
        parts->draw += std::chrono::duration<double>(Clock::now() - updated).count();
    }
}

bool TurnMainLoopUntil(const std::function<bool()>& done)
{
    const auto deadline = Clock::now() + kWaitLimit;
    while (!done()) {
        if (Clock::now() > deadline)
            return false;
        TurnMainLoop();
    }
    return true;
}

// A second of frames, and at least a few, so that every copy has what the host just sent.
void TurnMainLoopASecond()
{
    const auto until = Clock::now() + std::chrono::seconds(1);
    int turns = 0;
    TurnMainLoopUntil([&] { return ++turns > 5 && Clock::now() > until; });
}

// The leader of the squad of a player slot; null when the slot has none.
Character* SlotLeader(int slot)
{
    for (const auto& squad : MissionState::Instance()->roster.squads)
        if (squad && squad->playerSlot == slot)
            return squad->GetLeader();
    return nullptr;
}

// The soldier takes up the enemy flag as the host takes a client's pick-up and passes it on to
// every copy; false when he is down or carries one, or no enemy flag lies free.
bool TakeEnemyFlag(MissionState& mission, Character* soldier)
{
    const auto* mode = dynamic_cast<const CaptureFlagGameMode*>(mission.gameMode.get());
    NetworkSession* session = mission.GetNetworkSession();
    if (!mode || !session || !soldier || soldier->health <= 0 || soldier->FindFlag())
        return false;
    for (const auto& flag : mode->Flags()) {
        CarriedItem* item = flag->Item();
        if (flag->Team() == soldier->team || flag->Carrier() || !item || item->owner)
            continue;
        const std::uint16_t id = std::uint16_t(item->GetID());
        if (!mission.squads.PickUpFlag(item, soldier, false))
            return false;
        session->Send(protocol::PickUpFlagRecord{.character = std::uint16_t(soldier->GetID()), .flag = id},
                      protocol::Direction::Clients());
        return true;
    }
    return false;
}

int PlayerSquads()
{
    int count = 0;
    for (const auto& squad : MissionState::Instance()->roster.squads)
        count += squad && squad->playerSlot >= 0;
    return count;
}

double ResidentMegabytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atof(line.c_str() + 6) / 1024.0;
    return 0.0;
}

double ProcessCpuSeconds()
{
    timespec used{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &used);
    return double(used.tv_sec) + double(used.tv_nsec) * 1e-9;
}

// The lines of a view by their key (the words before " at "): what must match exactly, and the
// place, when the line has one.
struct ViewLine {
    std::string rest;
    bool placed = false;
    float place[3] = {};
};

std::map<std::string, ViewLine> ReadView(const std::string& text)
{
    std::map<std::string, ViewLine> lines;
    std::istringstream input(text);
    std::string line;
    while (std::getline(input, line)) {
        const std::size_t at = line.find(" at ");
        ViewLine entry;
        if (at != std::string::npos) {
            entry.placed = true;
            std::istringstream values(line.substr(at + 4));
            values >> entry.place[0] >> entry.place[1] >> entry.place[2];
            std::getline(values, entry.rest);
        }
        lines[at == std::string::npos ? line : line.substr(0, at)] = entry;
    }
    return lines;
}

std::string Describe(const ViewLine& line)
{
    char place[96] = "";
    if (line.placed)
        std::snprintf(place, sizeof place, " at %.2f %.2f %.2f", double(line.place[0]), double(line.place[1]),
                      double(line.place[2]));
    return place + line.rest;
}

// Whether a view's line belongs to a player slot: his squad, its soldiers or his score.
bool OfSlot(const std::string& key, int slot)
{
    const std::string number = std::to_string(slot);
    for (const char* prefix : {"squad ", "soldier ", "score "})
        if (key.rfind(prefix + number, 0) == 0) {
            const char after = key.size() > std::strlen(prefix) + number.size() ? key[std::strlen(prefix) + number.size()] : ' ';
            if (after == ' ' || after == '.')
                return true;
        }
    return false;
}

// The differences of a client's view from the host's, one line each. The players in `gone` left
// before this client wrote its view, and a client removes a leaver's squad and score as he goes.
std::vector<std::string> Differences(const std::string& hostView, const std::string& view, const std::vector<int>& gone)
{
    std::vector<std::string> found;
    const auto expected = ReadView(hostView), seen = ReadView(view);
    for (const auto& [key, line] : expected) {
        // A plain reference for the lambda: clang 14 cannot capture a structured binding.
        const std::string& name = key;
        if (std::any_of(gone.begin(), gone.end(), [&name](int slot) { return OfSlot(name, slot); }))
            continue;
        const auto other = seen.find(key);
        if (other == seen.end()) {
            found.push_back("missing \"" + key + "\"");
            continue;
        }
        bool near = true;
        for (int axis = 0; axis < 3; ++axis)
            near = near && std::fabs(other->second.place[axis] - line.place[axis]) <= kPlaceTolerance;
        if (other->second.rest != line.rest || !near)
            found.push_back("\"" + key + "\" differs: host" + Describe(line) + ", client" + Describe(other->second));
    }
    for (const auto& [key, line] : seen)
        if (!expected.count(key))
            found.push_back("extra \"" + key + "\"");
    return found;
}

void BM_SoakHostAndEightClients(benchmark::State& state)
{
    for (auto _ : state) {
        Folder hostFolder;
        std::vector<std::unique_ptr<Folder>> clientFolders;
        for (int i = 0; i < clientCount; ++i)
            clientFolders.push_back(std::make_unique<Folder>());
        const fs::path previous = fs::current_path();
        fs::current_path(hostFolder.path);
        const std::string switches = "-joinatonce -win -w 320 -h 240 -nosound -nodinput -s " + std::to_string(clientCount + 1) +
                                     " -port 0 -name Host -cycletime " + std::to_string(cycleMinutes) + " -skipmenu -straightin -map " + soakMap +
                                     (flagPlay ? " -numteams 2" : "");
        if (StartProgram(switches.c_str()) != ProgramStarted) {
            fs::current_path(previous);
            state.SkipWithError("the host did not start");
            return;
        }
        MissionState* mission = MissionState::Instance();
        std::string error;
        std::vector<std::unique_ptr<ClientCopy>> clients;
        std::unique_ptr<CountingRelay> relay;
        if (!TurnMainLoopUntil([&] { return mission->roster.controlledCharacter != nullptr; }))
            error = "the host's player did not arrive";
        else
            relay = std::make_unique<CountingRelay>(clientCount, Program().network->Server().GetPort(), relayFaults);
        // A dedicated host's own client leaves before anyone joins, as the host screen's does; its
        // squad goes with it.
        if (error.empty() && dedicatedHost) {
            if (MissionNetwork* network = mission->GetNetwork())
                network->Disconnect();
            if (!TurnMainLoopUntil([&] { return PlayerSquads() == 0 && !mission->roster.controlledCharacter; }))
                error = "the dedicated host's own squad did not leave";
        }
        // The squads that play while the soak is measured: without the host's own when dedicated.
        const int playing = dedicatedHost ? clientCount : clientCount + 1;
        // The clients connect one after another, as players do (the host lets only a few
        // connections from one address wait for their greeting), and load the map together; or,
        // with --soak_burst, all at once.
        for (int i = 0; error.empty() && i < clientCount; ++i) {
            clients.push_back(std::make_unique<ClientCopy>(
                clientFolders[std::size_t(i)]->path,
                std::vector<std::string>{"-c", "127.0.0.1", "-port", std::to_string(relay->Port(i)), "-name",
                                         "Client" + std::to_string(i + 1), "-skipmenu", "-straightin", "-viewfile", "view.txt"}));
            if (burstJoins)
                continue;
            ClientCopy& client = *clients.back();
            if (!TurnMainLoopUntil([&] { return client.Logged("connection request accepted") || !client.Running(); }) ||
                !client.Running())
                error = "client " + std::to_string(i + 1) + " did not connect";
        }
        for (int i = 0; error.empty() && burstJoins && i < clientCount; ++i) {
            ClientCopy& client = *clients[std::size_t(i)];
            if (!TurnMainLoopUntil([&] { return client.Logged("connection request accepted") || !client.Running(); }) ||
                !client.Running())
                error = "client " + std::to_string(i + 1) + " did not connect";
        }
        if (error.empty() && !TurnMainLoopUntil([&] { return PlayerSquads() == playing; }))
            error = "only " + std::to_string(PlayerSquads() - (playing - clientCount)) + " clients joined";
        // Every client has every squad before the measure.
        std::vector<int> squadSlots;
        for (const auto& squad : mission->roster.squads)
            if (squad && squad->playerSlot >= 0)
                squadSlots.push_back(squad->playerSlot);
        if (error.empty() && !TurnMainLoopUntil([&] {
                for (const auto& client : clients) {
                    const std::string log = client->Log();
                    for (int slot : squadSlots)
                        if (log.find("Squad of player " + std::to_string(slot) + " arrived") == std::string::npos)
                            return false;
                }
                return true;
            }))
            error = "the clients did not learn of every squad";

        double rssStart = 0, rssWarm = 0, rssEnd = 0, rssHighest = 0, frameWallHighest = 0, seconds = 0, cpu = 0;
        FrameParts parts;
        double downTotal = 0, downHighest = 0, upTotal = 0;
        long frames = 0;
        long respawned = 0; // soldiers of --soak_kills that fell and came back
        int rejoins = 0;    // copies of --soak_rejoin that left and came back
        int flagsLeft = 0; // leavers of --soak_flags who carried the enemy flag
        int dropped = 0;
        // Copies that left while a fresh copy took their place (--soak_overlap) and their folders,
        // kept until the end: a leaver ends by itself, writing into its own folder as it goes.
        std::vector<std::unique_ptr<Folder>> leftFolders;
        std::vector<std::pair<std::unique_ptr<ClientCopy>, std::string>> leftCopies;
        // One client after another leaves and a fresh copy joins in its place; false, with the
        // error set, when a copy did not leave or join.
        const auto rejoin = [&]() -> bool {
            const std::size_t i = std::size_t(rejoins % clientCount);
            ++rejoins;
            ClientCopy& leaving = *clients[i];
            const int leavingSlot = leaving.Slot();
            if (flagPlay && TakeEnemyFlag(*mission, SlotLeader(leavingSlot))) {
                ++flagsLeft;
                TurnMainLoopASecond();
            }
            leaving.Stop(abruptLeaves);
            if (overlappingRejoins) {
                leftCopies.emplace_back(std::move(clients[i]), "client" + std::to_string(i + 1) + "-run" + std::to_string(rejoins));
                leftFolders.push_back(std::move(clientFolders[i]));
                clientFolders[i] = std::make_unique<Folder>();
            } else {
                if (!TurnMainLoopUntil([&] { return !leaving.Running(); })) {
                    error = "client " + std::to_string(i + 1) + " did not leave";
                    return false;
                }
                if (!logsFolder.empty())
                    leaving.KeepLogs(logsFolder, "client" + std::to_string(i + 1) + "-run" + std::to_string(rejoins));
            }
            // A copy that left without a word holds its place until the host drops it.
            if (abruptLeaves && leavingSlot >= 0 &&
                !TurnMainLoopUntil([&] { return Program().network->Server().IsPlayerSlotFree(std::uint16_t(leavingSlot)); })) {
                error = "the host did not drop client " + std::to_string(i + 1);
                return false;
            }
            clients[i] = std::make_unique<ClientCopy>(
                clientFolders[i]->path,
                std::vector<std::string>{"-c", "127.0.0.1", "-port", std::to_string(Program().network->Server().GetPort()),
                                         "-name", "Client" + std::to_string(i + 1), "-skipmenu", "-straightin", "-viewfile", "view.txt"});
            ClientCopy& joining = *clients[i];
            if (!TurnMainLoopUntil([&] { return joining.Logged("connection request accepted") || !joining.Running(); }) ||
                !joining.Running()) {
                error = "client " + std::to_string(i + 1) + " did not join again";
                return false;
            }
            return true;
        };
        std::vector<std::uint64_t> downStart(clientCount), upStart(clientCount);
        if (error.empty()) {
            for (int i = 0; i < clientCount; ++i) {
                downStart[std::size_t(i)] = relay->ToClient(i);
                upStart[std::size_t(i)] = relay->ToHost(i);
            }
            SDL_Window* window = Program().window->GetSdlWindow();
            rssStart = rssHighest = ResidentMegabytes();
            const double cpuStart = ProcessCpuSeconds() - relay->CpuSeconds();
            const auto start = Clock::now();
            auto nextCheck = start;
            // Rounds and rejoins: a client is dropped only when its copy ends by itself.
            const bool churning = cycleMinutes > 0 || rejoinSeconds > 0.0 || killSeconds > 0.0 || rejoinBeforeChange >= 0.0;
            double nextRejoin = rejoinSeconds, nextKill = killSeconds, respawnAt = 0.0;
            bool rejoinedBeforeChange = false; // in this intermission
            int kills = 0, fallenSlot = -1;
            bool forward = true, walking = !dedicatedHost;
            if (walking)
                scriptedinput::PushKey(window, SDL_SCANCODE_W, true);
            while (seconds < soakSeconds) {
                // The host's player walks three seconds one way, three back, and stands for the
                // last seconds, so that the views at the end see him where he stopped.
                if (walking && seconds > soakSeconds - kStandingSeconds) {
                    scriptedinput::ReleaseAllKeys();
                    scriptedinput::PushKey(window, forward ? SDL_SCANCODE_W : SDL_SCANCODE_S, false);
                    walking = false;
                }
                if (walking && frames > 0 && frames % 180 == 0) {
                    scriptedinput::PushKey(window, forward ? SDL_SCANCODE_W : SDL_SCANCODE_S, false);
                    forward = !forward;
                    scriptedinput::PushKey(window, forward ? SDL_SCANCODE_W : SDL_SCANCODE_S, true);
                }
                if (rejoinSeconds > 0.0 && seconds >= nextRejoin) {
                    nextRejoin += rejoinSeconds;
                    if (!rejoin()) {
                        dropped = 1;
                        break;
                    }
                }
                // The host's own change time of the map, once the intermission has set it.
                const std::uint32_t changeAt = mission->match.MapChangeTime();
                if (!mission->match.IsIntermission())
                    rejoinedBeforeChange = false;
                else if (rejoinBeforeChange >= 0.0 && !rejoinedBeforeChange && changeAt != 0 &&
                         platform::net::TimeDifference(changeAt, mission->match.SessionNow()) <= int(rejoinBeforeChange * 1000.0)) {
                    rejoinedBeforeChange = true;
                    if (!rejoin()) {
                        dropped = 1;
                        break;
                    }
                }
                if (killSeconds > 0.0 && seconds >= nextKill && fallenSlot < 0 && !mission->match.IsIntermission()) {
                    nextKill += killSeconds;
                    // Looked up by slot each time: a round change or a rejoin replaces the soldiers.
                    const int slot = clients[std::size_t(kills % clientCount)]->Slot();
                    ++kills;
                    if (Character* victim = SlotLeader(slot); victim && victim->health > 0) {
                        // A kill as it goes in play: the soldier's own machine reports his death and
                        // the host passes it to every copy, its own included, which applies it. A
                        // notifying Die here would only wait for a report no client sends.
                        protocol::DeathRecord death;
                        death.victim = std::uint16_t(victim->GetID());
                        death.killer = std::uint16_t(GameObject::NoID);
                        if (NetworkSession* session = mission->GetNetworkSession())
                            session->Send(death, protocol::Direction::Clients());
                        fallenSlot = slot;
                        respawnAt = seconds + 1.0;
                    }
                }
                if (fallenSlot >= 0 && seconds >= respawnAt) {
                    if (Character* fallen = SlotLeader(fallenSlot); fallen && fallen->health <= 0 && !mission->match.IsIntermission())
                        respawned += mission->squads.RespawnCharacter(fallen, true, true) ? 1 : 0;
                    fallenSlot = -1;
                }
                const auto frameStart = Clock::now();
                TurnMainLoop(&parts);
                const auto now = Clock::now();
                frameWallHighest = std::max(frameWallHighest, std::chrono::duration<double>(now - frameStart).count());
                ++frames;
                seconds = std::chrono::duration<double>(now - start).count();
                if (now >= nextCheck) {
                    nextCheck = now + std::chrono::seconds(1);
                    const double rss = ResidentMegabytes();
                    rssHighest = std::max(rssHighest, rss);
                    // After the first tenth, what the first frames of every kind fill in is there:
                    // growth from here on is growth.
                    if (rssWarm == 0.0 && seconds >= soakSeconds * 0.1)
                        rssWarm = rss;
                    dropped = 0;
                    for (const auto& client : clients)
                        dropped += !client->Running();
                    if (!churning)
                        dropped = std::max(dropped, playing - PlayerSquads());
                    if (dropped > 0)
                        break;
                }
            }
            scriptedinput::ReleaseAllKeys();
            cpu = ProcessCpuSeconds() - relay->CpuSeconds() - cpuStart;
            for (int i = 0; i < clientCount; ++i) {
                const double down = double(relay->ToClient(i) - downStart[std::size_t(i)]) / std::max(seconds, 1e-3);
                downTotal += down;
                downHighest = std::max(downHighest, down);
                upTotal += double(relay->ToHost(i) - upStart[std::size_t(i)]) / std::max(seconds, 1e-3);
            }
            rssEnd = ResidentMegabytes();
            rssHighest = std::max(rssHighest, rssEnd);
            if (dropped > 0 && error.empty())
                error = std::to_string(dropped) + " clients dropped";
            // The views are compared in a round with every player in it, each copy past its load.
            if (error.empty() && churning &&
                !TurnMainLoopUntil([&] { return !mission->match.IsIntermission() && PlayerSquads() == playing; }))
                error = "the last round did not get under way with every player";
            // Five seconds and a hundred frames, so that a host slowed to seconds a frame (the
            // sanitizers on a busy machine) still sends and reads the standing records.
            if (error.empty() && churning) {
                const auto settled = Clock::now() + std::chrono::seconds(5);
                int turns = 0;
                TurnMainLoopUntil([&] { return ++turns > 100 && Clock::now() > settled; });
            }
        }

        // The host's view, then each client's as it ends, one after another: the players who
        // ended before a client are gone from its view.
        const std::string hostView = mission->IsLevelLoaded() ? DescribeMissionView({mission->roster, mission->gameMode}) : std::string();
        const auto deadline = Clock::now() + kWaitLimit;
        int differing = 0;
        std::vector<int> gone;
        for (std::size_t i = 0; i < clients.size(); ++i) {
            const bool ended = clients[i]->End(deadline);
            if (!error.empty())
                continue;
            std::vector<std::string> found =
                ended ? Differences(hostView, clients[i]->View(), gone) : std::vector<std::string>{"did not end"};
            gone.push_back(clients[i]->Slot());
            differing += int(found.size());
            for (const std::string& line : found)
                std::fprintf(stderr, "Client%zu: %s\n", i + 1, line.c_str());
        }
        if (error.empty() && differing > 0)
            error = std::to_string(differing) + " lines of the clients' views differ from the host's";
        for (auto& [left, name] : leftCopies) {
            left->End(deadline);
            if (!logsFolder.empty())
                left->KeepLogs(logsFolder, name);
        }
        if (!logsFolder.empty()) {
            std::error_code ignored;
            fs::copy_file(hostFolder.path / "q3D.log", fs::path(logsFolder) / "host.log", fs::copy_options::overwrite_existing,
                          ignored);
            for (std::size_t i = 0; i < clients.size(); ++i)
                clients[i]->KeepLogs(logsFolder, "client" + std::to_string(i + 1));
        }
        relay.reset();
        clients.clear();
        ShutDownProgram(0);
        fs::current_path(previous);
        if (!error.empty()) {
            state.SkipWithError(error.c_str());
            return;
        }

        state.counters["seconds"] = seconds;
        state.counters["host_plays"] = dedicatedHost ? 0.0 : 1.0;
        state.counters["host_frames"] = double(frames);
        state.counters["host_frame_ms"] = seconds * 1e3 / double(std::max(frames, 1L));
        state.counters["host_frame_max_ms"] = frameWallHighest * 1e3;
        state.counters["host_cpu_ms_per_frame"] = cpu * 1e3 / double(std::max(frames, 1L));
        state.counters["host_rss_start_mb"] = rssStart;
        state.counters["host_rss_warm_mb"] = rssWarm;
        state.counters["host_update_ms"] = parts.update * 1e3 / double(std::max(frames, 1L));
        state.counters["host_draw_ms"] = parts.draw * 1e3 / double(std::max(frames, 1L));
        state.counters["host_rss_end_mb"] = rssEnd;
        state.counters["host_rss_max_mb"] = rssHighest;
        state.counters["client_down_bytes_per_s"] = downTotal / clientCount;
        state.counters["client_down_max_bytes_per_s"] = downHighest;
        state.counters["client_up_bytes_per_s"] = upTotal / clientCount;
        if (killSeconds > 0.0)
            state.counters["kills_respawned"] = double(respawned);
        if (rejoinSeconds > 0.0)
            state.counters["rejoins"] = double(rejoins);
        if (flagPlay)
            state.counters["flag_carriers_left"] = double(flagsLeft);
    }
}

} // namespace

int main(int argc, char** argv)
{
    // The soak's own switch, and the smoke run's short mode.
    std::vector<char*> rest;
    bool lengthGiven = false, clientsGiven = false, shortMode = ShortBenchmarkRun();
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--soak_dedicated") == 0) {
            dedicatedHost = true;
            continue;
        }
        if (std::strncmp(argv[i], "--soak_clients=", 15) == 0) {
            clientCount = std::clamp(std::atoi(argv[i] + 15), 1, kClients);
            clientsGiven = true;
            continue;
        }
        if (std::strncmp(argv[i], "--soak_cycletime=", 17) == 0) {
            cycleMinutes = std::clamp(std::atoi(argv[i] + 17), 0, 60);
            continue;
        }
        if (std::strncmp(argv[i], "--soak_rejoin=", 14) == 0) {
            rejoinSeconds = std::max(0.0, std::atof(argv[i] + 14));
            continue;
        }
        if (std::strncmp(argv[i], "--soak_kills=", 13) == 0) {
            killSeconds = std::max(0.0, std::atof(argv[i] + 13));
            continue;
        }
        if (std::strncmp(argv[i], "--soak_loss=", 12) == 0) {
            relayFaults.loss = std::clamp(std::atof(argv[i] + 12), 0.0, 0.5);
            continue;
        }
        if (std::strncmp(argv[i], "--soak_duplicate=", 17) == 0) {
            relayFaults.duplicate = std::clamp(std::atof(argv[i] + 17), 0.0, 0.5);
            continue;
        }
        if (std::strncmp(argv[i], "--soak_reorder=", 15) == 0) {
            relayFaults.reorder = std::clamp(std::atof(argv[i] + 15), 0.0, 0.5);
            continue;
        }
        if (std::strcmp(argv[i], "--soak_burst") == 0) {
            burstJoins = true;
            continue;
        }
        if (std::strcmp(argv[i], "--soak_abrupt") == 0) {
            abruptLeaves = true;
            continue;
        }
        if (std::strcmp(argv[i], "--soak_overlap") == 0) {
            overlappingRejoins = true;
            continue;
        }
        if (std::strncmp(argv[i], "--soak_rejoin_before_change=", 28) == 0) {
            rejoinBeforeChange = std::max(0.0, std::atof(argv[i] + 28));
            continue;
        }
        if (std::strncmp(argv[i], "--soak_map=", 11) == 0) {
            soakMap = argv[i] + 11;
            mapGiven = true;
            continue;
        }
        if (std::strcmp(argv[i], "--soak_flags") == 0) {
            flagPlay = true;
            continue;
        }
        if (std::strncmp(argv[i], "--soak_logs=", 12) == 0) {
            logsFolder = fs::absolute(argv[i] + 12).string();
            fs::create_directories(logsFolder);
            continue;
        }
        if (std::strncmp(argv[i], "--soak_seconds=", 15) == 0) {
            soakSeconds = std::atof(argv[i] + 15);
            lengthGiven = soakSeconds > 0.0;
            continue;
        }
        if (std::strncmp(argv[i], "--benchmark_min_time=", 21) == 0 && std::atof(argv[i] + 21) < 1.0)
            shortMode = true;
        rest.push_back(argv[i]);
    }
    if (!lengthGiven)
        soakSeconds = shortMode ? kShortSeconds : kFullSeconds;
    if (shortMode && !clientsGiven)
        clientCount = kShortClients;
    if (flagPlay && !mapGiven)
        soakMap = "Maps/Multiplayer/flags.mpb";
    // One soak, no warm-up: a second run of the program in one process is not possible.
    BenchmarkCommandLine commandLine(int(rest.size()), rest.data(), {"--benchmark_min_warmup_time=0"});
    if (commandLine.ReportUnrecognized())
        return 1;
    benchmark::RegisterBenchmark(dedicatedHost ? "SoakDedicatedHostAndEightClients" : "SoakHostAndEightClients",
                                 BM_SoakHostAndEightClients)
        ->Iterations(1)
        ->Unit(benchmark::kSecond)
        ->UseRealTime();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
