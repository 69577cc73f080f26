#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

namespace platform::os {

struct FileCloser {
    void operator()(std::FILE* file) const
    {
        if (file)
            std::fclose(file);
    }
};

// An open C stream closed by its owner.
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// fopen for data paths: the path resolves as ResolvePath does (ResolvePathForWrite for modes
// that create). Modes take the C letters plus 't'. A read-only text mode ("r" or "rt", no 'b')
// gives a stream of the file's bytes with the '\r' of every CRLF dropped, so fgets, fread, fseek
// and ftell see "\n" line ends and offsets count the bytes without those '\r'. Folders do not
// open. Null (errno set) on failure. The path as given is tried first.
std::FILE* OpenFile(const char* path, const char* mode);
// As above, also giving in *size the bytes the stream holds when it opens for reading (a text
// stream's without the dropped '\r'), known from the open's own look at the file; 0 otherwise.
std::FILE* OpenFile(const char* path, const char* mode, std::uint64_t* size);

// Appends the whole of the plain file OpenFile(path, "rb") would open to bytes, read by the system
// straight into them: no stream, no stream buffer and no copy between. False (errno set) when no
// such file opens or a read fails; bytes are as they were then.
bool ReadWholeFile(const char* path, std::vector<std::uint8_t>& bytes);

// Whether OpenFile(path, "rb") would give a stream, found out without opening the file: the path
// resolves as for OpenFile, names no folder and may be read. While a FolderListingTrustScope
// lives, a regular file its trusted listing holds is taken as readable without asking the system.
bool CanOpenForReading(const char* path);

// remove and rename for data paths: the existing file resolves as ResolvePath does, a rename's
// target as ResolvePathForWrite does. 0 on success, -1 (errno set) on failure. Listings and
// lookups through this layer see the change at once.
int RemoveFile(const char* path);
int RenameFile(const char* from, const char* to);

} // namespace platform::os
