/*
 * Passes data-file reads and existence checks to the library state's optional file service,
 * answering false when the path or service is missing.
 */
#include "renderer/DataFile.h"

#include "renderer/LibraryState.h"

bool ReadDataFile(const char* path, std::vector<std::uint8_t>& out)
{
    // Cleared first because the service appends, so a failed read or a missing service leaves out
    // empty.
    out.clear();
    const std::optional<DataFileService>& files = Library().files;
    return path && files && files->readAll(path, out);
}

bool DataFileExists(const char* path)
{
    const std::optional<DataFileService>& files = Library().files;
    return path && files && files->canOpen(path);
}
