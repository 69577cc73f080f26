#pragma once

#include <functional>
#include <string>
#include <vector>

// The item definitions ("*.idf") a host sent below the download folder's "GameData/Items/" that
// this machine has no definition of its own for: a joining client plays with the host's numbers
// but needs the item itself (its models, sounds and pictures) locally. The names come in the
// folder's order; hasLocal answers for a path such as "GameData/Items/rifle.idf".
std::vector<std::string> MissingItemDefinitions(const std::string& downloadFolder,
                                                const std::function<bool(const std::string&)>& hasLocal);

// Whether this machine can read the data file, loose or from an open archive.
bool HasLocalDataFile(const std::string& path);
