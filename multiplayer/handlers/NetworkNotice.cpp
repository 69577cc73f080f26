/*
 * Writes a network line to the multiplayer log and the engine log, and can show it on screen
 * without its prefix.
 */
#include "multiplayer/handlers/NetworkNotice.h"

#include "engine/core/EngineLog.h"
#include "multiplayer/handlers/Shell.h"

std::string WithoutNetworkPrefix(const std::string& line)
{
    for (const char* prefix : {"<Network/Client> ", "<Network/Server> "}) {
        const std::string text = prefix;
        if (line.compare(0, text.size(), text) == 0)
            return line.substr(text.size());
    }
    return line;
}

void NetworkNotice(handlers::Shell& shell, const std::string& line, int showMs)
{
    shell.WriteMultiplayerLog(true, line.c_str());
    LogToEngine("%s", line.c_str());
    // A showMs of 0 or less only logs.
    if (showMs > 0)
        shell.ShowMessageText(showMs, WithoutNetworkPrefix(line).c_str());
}
