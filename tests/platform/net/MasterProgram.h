#pragma once

// The built master-server program "bexal-master" as a child of the test, on loopback, with a time
// limit of its own in case the test cannot stop it.
#include "tests/platform/net/MasterPatience.h"

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace nettest {

// Started on the port given, 0 for a free one.
class MasterProgram {
public:
    using Clock = std::chrono::steady_clock;

    explicit MasterProgram(const char* port = "0")
    {
        errorPath = std::filesystem::temp_directory_path() / ("bexal-master-" + std::to_string(getpid()) + ".txt");
        int out[2];
        if (pipe(out) != 0)
            return;
        const std::string program = std::filesystem::path(BEXAL_BIN_DIR) / "bexal-master";
        const pid_t parent = getpid();
        pid = fork();
        if (pid == 0) {
            if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent)
                _exit(126);
            dup2(out[1], 1);
            if (std::freopen(errorPath.c_str(), "w", stderr) == nullptr)
                _exit(126);
            execl(program.c_str(), program.c_str(), "--address", "127.0.0.1", "--port", port, "--seconds", "600",
                static_cast<char*>(nullptr));
            _exit(127);
        }
        close(out[1]);
        output = out[0];
    }

    ~MasterProgram()
    {
        if (pid > 0 && !reaped) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (output >= 0)
            close(output);
        std::filesystem::remove(errorPath);
    }

    // The first line the program prints names its port; 0 when none came in time.
    std::uint16_t WaitForPort()
    {
        std::string line;
        const auto end = Clock::now() + kPatience;
        while (line.find('\n') == std::string::npos && Clock::now() < end) {
            pollfd ready{output, POLLIN, 0};
            if (poll(&ready, 1, 100) <= 0)
                continue;
            char buffer[256];
            const ssize_t n = read(output, buffer, sizeof buffer);
            if (n <= 0)
                break;
            line.append(buffer, static_cast<std::size_t>(n));
        }
        const std::size_t colon = line.rfind(':');
        return colon == std::string::npos ? 0 : static_cast<std::uint16_t>(std::atoi(line.c_str() + colon + 1));
    }

    // Asks the program to stop and returns its exit status (-1 when it did not exit by itself).
    int Stop()
    {
        kill(pid, SIGTERM);
        int status = 0;
        const auto end = Clock::now() + kPatience;
        while (Clock::now() < end) {
            if (waitpid(pid, &status, WNOHANG) == pid) {
                reaped = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            poll(nullptr, 0, 10);
        }
        return -1;
    }

    std::string ErrorOutput() const
    {
        std::ifstream file(errorPath);
        std::ostringstream text;
        text << file.rdbuf();
        return text.str();
    }

private:
    pid_t pid = -1;
    int output = -1;
    bool reaped = false;
    std::filesystem::path errorPath;
};

} // namespace nettest
