#pragma once

#include "platform/net/BitStream.h"
#include "platform/net/Sha1.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform::net {

// Record ids of the file transfer, in byte 0 beside the game's own records.
enum FileListId : std::uint8_t {
    kFileListRequest = 32, // client -> host: send me the offered files (that differ from mine)
    kFileList = 33,        // host -> client: names, sizes and sums of the offered files
    kFilePiece = 34,       // host -> client: part of a file, more to come
    kWholeFile = 35,       // host -> client: a file in one record
    kLastFilePiece = 36,   // host -> client: the part that completes a file
};

constexpr std::size_t kMaxOfferedFiles = 4096;
constexpr std::size_t kMaxFileNameLength = 256; // buffer size, terminator included
constexpr std::uint32_t kMaxOfferedFileBytes = 64u * 1024u * 1024u;
constexpr std::uint32_t kFilePieceBytes = 60000;

// A name below the download folder: relative, '/' separated, without "..", ".", empty parts,
// backslashes, drive letters (no ':' at all) or control characters.
bool IsSafeRelativeName(std::string_view name);

struct FileListEntry {
    std::string name;
    std::uint32_t size = 0;
    // A host that sums its files sets summed and the file's SHA-1; the pieces of such a file carry
    // its bytes compressed with zlib. Without it the pieces carry the bytes as they are.
    bool summed = false;
    Sha1Digest sha1{};
    // The client holds this file already (same name and SHA-1): no piece follows for it.
    bool unchanged = false;
};

// Record 33: per file its name, size, a flags byte (bit 0: summed and compressed, the SHA-1
// follows; bit 1: unchanged) and the SHA-1. Read refuses counts, sizes, names and flags out of
// bounds; unsafe names are left to the client to refuse one by one.
struct FileListRecord {
    std::vector<FileListEntry> files;

    void Write(BitStream& out) const;
    bool Read(BitStream& in);
};

// A file the client holds, by name and SHA-1.
struct HeldFile {
    std::string name;
    Sha1Digest sha1{};
};

// Record 32: the bare identifier (the client holds nothing), or the identifier, the version byte 1
// and the files the client holds, so that the host leaves those out.
struct FileListRequest {
    std::vector<HeldFile> held;

    void Write(BitStream& out) const;
    bool Read(BitStream& in);
};

// Records 34, 35 and 36: for a summed file the bytes are of its zlib stream, at most
// CompressedLimit(size) of them.
struct FilePieceRecord {
    std::uint8_t id = kWholeFile;
    std::uint32_t fileIndex = 0;
    std::uint32_t offset = 0;
    std::vector<std::uint8_t> bytes;

    void Write(BitStream& out) const;
    bool Read(BitStream& in);
};

// The most bytes a zlib stream of a file of that size may take.
std::uint64_t CompressedLimit(std::uint32_t size);

} // namespace platform::net
