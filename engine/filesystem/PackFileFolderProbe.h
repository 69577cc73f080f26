#pragma once

#include <memory>
#include <string>

namespace platform::os {
class FolderListing;
}

// Whether files of one folder open, answered from the folder's listing taken once: a loader that
// asks of a run of numbered files in one folder looks on disk once instead of once per file. A
// name the listing does not hold is asked of the archives alone; a link or a folder of that name
// is asked of PackFileCanOpen.
class PackFileFolderProbe {
public:
    // folder: a data path without its file name ("Sound/AVoice1"); either slash, any case.
    explicit PackFileFolderProbe(const char* folder);
    ~PackFileFolderProbe();

    // As PackFileCanOpen(path) for a path in the folder ("Sound/AVoice1/Follow01.wav"), except
    // that a listed plain file counts as readable: one that is not fails at its read, loudly.
    bool CanOpen(const char* path) const;

private:
    std::string folder; // as given, '/' separators, no trailing '/'
    std::shared_ptr<const platform::os::FolderListing> listing;
};
