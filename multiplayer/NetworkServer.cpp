/*
 * Wraps the platform server with the listen port, the password, the published settings record and
 * the downloadable data files. Like the client, the most recently constructed instance registers
 * in a file-local pointer for the static queries. Published settings are both kept here (for
 * GetServerSettings and Published) and written as the server's static data, and Start publishes
 * the defaults when nothing has been published yet. OfferDataFiles rebuilds the file offers from
 * fixed files, the mission file, three folder listings and the kept mission offer, logging each
 * file the file server refuses.
 */
#include "multiplayer/NetworkServer.h"

#include "engine/core/EngineLog.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace {

NetworkServer*& Current()
{
    static NetworkServer* current = nullptr;
    return current;
}

} // namespace

NetworkServer::NetworkServer(platform::net::PeerConfig config) : server(std::move(config))
{
    Current() = this;
}

NetworkServer::~NetworkServer()
{
    if (Current() == this)
        Current() = nullptr;
}

NetworkServer* NetworkServer::Instance()
{
    return Current();
}

bool NetworkServer::IsActive()
{
    return Current() && Current()->server.IsActive();
}

void NetworkServer::GetServerSettings(ServerSettings* settings)
{
    if (!settings)
        return;
    // Static: with no live server, or one that has published nothing yet, the caller gets the
    // defaults.
    if (Current() && Current()->settingsPublished)
        *settings = Current()->published;
    else
        ServerSettings::SetDefaults(settings);
}

bool NetworkServer::Start(std::uint16_t allowedPlayers)
{
    // Publishing before the platform server starts means the static data is set before any client
    // connects; settings published for an earlier run are kept, not reset to the defaults.
    if (!settingsPublished) {
        ServerSettings defaults;
        SetServerSettings(&defaults);
    }
    return server.Start(allowedPlayers, listenPort);
}

void NetworkServer::Stop()
{
    server.Disconnect(200);
}

void NetworkServer::SetServerSettings(const ServerSettings* settings)
{
    if (!settings)
        return;
    // The settings are copied here and written into the static data; later changes to the caller's
    // object reach nobody until this is called again.
    published = *settings;
    settingsPublished = true;
    server.SetStaticServerData(published.WriteRecord());
}

bool NetworkServer::SendToAllExcept(const void* data, std::size_t length, std::uint16_t slot,
                                    platform::net::PacketPriority priority, platform::net::PacketReliability reliability,
                                    int channel)
{
    return server.SendToAllExcept(data, length, slot, priority, reliability, channel);
}

bool NetworkServer::SendToPlayer(const void* data, std::size_t length, std::uint16_t slot,
                                 platform::net::PacketPriority priority, platform::net::PacketReliability reliability,
                                 int channel)
{
    return server.SendToPlayer(data, length, slot, priority, reliability, channel);
}

void NetworkServer::SetPassword(const char* text)
{
    password = text ? text : "";
    server.SetPassword(password);
}

namespace {

// The names of the folder's files (not its folders), sorted, or none for a missing folder.
std::vector<std::string> FilesIn(const char* folder, const char* extension)
{
    std::vector<std::string> names;
    // The error_code overloads make a folder that cannot be opened yield no names instead of
    // throwing, and an entry whose type cannot be read is skipped.
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (!entry.is_regular_file(error))
            continue;
        const std::string name = entry.path().filename().string();
        // extension() includes the dot, so ".idf" matches "x.idf"; a null extension accepts every
        // regular file.
        if (!extension || entry.path().extension() == extension)
            names.push_back(name);
    }
    // Sorted, so the order of the offers does not depend on the directory's listing order.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

void NetworkServer::OfferDataFiles(const char* missionFile)
{
    // Dropping the previous offers first means files that have left the folders, or an older
    // mission file, stop being offered.
    files.ClearOffers();
    std::vector<std::string> names = {"GameData/Models/movespeeds.txt", "GameData/Items/defloadout.txt"};
    if (missionFile && missionFile[0])
        names.emplace_back(missionFile);
    for (const std::string& name : FilesIn("GameData/Items", ".idf"))
        names.push_back("GameData/Items/" + name);
    for (const std::string& name : FilesIn("GameData/AI", nullptr))
        names.push_back("GameData/AI/" + name);
    // A joined client reads the map's vehicles from its received copies, as it reads the items:
    // without them it makes no vehicle and no driver, and its map would not match the host's.
    for (const std::string& name : FilesIn("GameData/Vehicles", ".txt"))
        names.push_back("GameData/Vehicles/" + name);
    // missionOffer survives between calls, so the file named by the last OfferMissionFile is
    // offered again with each rebuild.
    if (!missionOffer.empty())
        names.push_back(missionOffer);
    // A refused file is logged with the file server's last error, and the rest are still offered.
    for (const std::string& name : names)
        if (!files.Offer(name))
            LogToEngine("<Network/Server> Not offered: %s (%s)", name.c_str(), files.GetLastError().c_str());
}

void NetworkServer::OfferMissionFile(const char* path)
{
    // A null or empty path drops the kept offer, so later rebuilds add nothing for it and nothing
    // is offered now.
    missionOffer = path ? path : "";
    if (!missionOffer.empty() && !files.Offer(missionOffer))
        LogToEngine("<Network/Server> Not offered: %s (%s)", missionOffer.c_str(), files.GetLastError().c_str());
}
