/*
 * Finds which of a host's downloaded item definitions this machine cannot read itself, by listing
 * the folder's files and checking each against the hasLocal test.
 */
#include "mission/session/ReceivedItems.h"

#include "engine/filesystem/PackFile.h"
#include "platform/os/Directory.h"

std::vector<std::string> MissingItemDefinitions(const std::string& downloadFolder,
                                                const std::function<bool(const std::string&)>& hasLocal)
{
    std::vector<std::string> missing;
    for (const platform::os::DirectoryEntry& entry : platform::os::ListDirectory(downloadFolder + "/GameData/Items/*.idf")) {
        if (entry.isDirectory)
            continue;
        // With no test given, every listed file counts as missing.
        if (!hasLocal || !hasLocal("GameData/Items/" + entry.name))
            missing.push_back(entry.name);
    }
    return missing;
}

bool HasLocalDataFile(const std::string& path)
{
    // The file only counts as readable if it can be opened.
    return PackFileHandle(PackFileOpen(path.c_str(), "rb")) != nullptr;
}
