/*
 * Encodes and decodes the file-transfer records on a BitStream, and holds the name check that both
 * sides share. Each Write puts the record id first, writes counts and sizes in the BitStream's
 * compressed form, and writes names through StringCompressor. Each Read checks the id and every
 * bound as it goes, and clears its output on failure so a caller never sees a half-read list. A
 * Read expects exactly the field order its Write produces.
 */
#include "platform/net/FileListRecords.h"

#include "platform/net/StringCompressor.h"

#include <zlib.h>

namespace platform::net {

bool IsSafeRelativeName(std::string_view name)
{
    // The length limit counts the terminator, so 255 characters is the longest accepted name.
    if (name.empty() || name.size() >= kMaxFileNameLength || name.front() == '/')
        return false;
    for (char c : name)
        if (c == '\\' || c == ':' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return false;
    // Splits the name on '/' and checks each part; after the last part, start moves past
    // name.size() and the loop ends. A trailing '/' leaves an empty last part: "a/" yields "a" and
    // then "", so it is refused, as are "a//b" and "./a".
    std::size_t start = 0;
    while (start <= name.size()) {
        const std::size_t end = std::min(name.find('/', start), name.size());
        const std::string_view part = name.substr(start, end - start);
        if (part.empty() || part == "." || part == "..")
            return false;
        start = end + 1;
    }
    return true;
}

namespace {

// Bits of the flags byte in record 33.
constexpr std::uint8_t kSummed = 1;
constexpr std::uint8_t kUnchanged = 2;
// Version byte written after the id of a non-empty record 32.
constexpr std::uint8_t kRequestVersion = 1;

} // namespace

// compressBound is zlib's worst-case output size for size input bytes; the client uses it as the
// ceiling on the stream bytes it accepts for a summed file.
std::uint64_t CompressedLimit(std::uint32_t size) { return compressBound(size); }

void FileListRecord::Write(BitStream& out) const
{
    out.Write(std::uint8_t{kFileList});
    out.WriteCompressed(static_cast<std::uint32_t>(files.size()));
    for (const FileListEntry& file : files) {
        StringCompressor::EncodeString(file.name, kMaxFileNameLength, out);
        out.WriteCompressed(file.size);
        out.Write(static_cast<std::uint8_t>((file.summed ? kSummed : 0) | (file.unchanged ? kUnchanged : 0)));
        if (file.summed)
            out.WriteBytes(file.sha1.data(), file.sha1.size());
    }
}

void FileListRequest::Write(BitStream& out) const
{
    out.Write(std::uint8_t{kFileListRequest});
    // A client holding nothing sends the single id byte, which Read takes as an empty list with no
    // version.
    if (held.empty())
        return;
    out.Write(kRequestVersion);
    out.WriteCompressed(static_cast<std::uint32_t>(held.size()));
    for (const HeldFile& file : held) {
        StringCompressor::EncodeString(file.name, kMaxFileNameLength, out);
        out.WriteBytes(file.sha1.data(), file.sha1.size());
    }
}

bool FileListRequest::Read(BitStream& in)
{
    held.clear();
    std::uint8_t id = 0, version = 0;
    std::uint32_t count = 0;
    if (!in.Read(id) || id != kFileListRequest)
        return false;
    // No bits after the id means the bare form.
    if (in.GetNumberOfUnreadBits() == 0)
        return true;
    if (!in.Read(version) || version != kRequestVersion || !in.ReadCompressed(count) || count > kMaxOfferedFiles)
        return false;
    for (std::uint32_t i = 0; i < count; ++i) {
        HeldFile file;
        if (!StringCompressor::DecodeString(file.name, kMaxFileNameLength, in) ||
            !in.ReadBytes(file.sha1.data(), file.sha1.size())) {
            held.clear();
            return false;
        }
        held.push_back(std::move(file));
    }
    // Only the padding of the last byte may follow.
    return in.GetNumberOfUnreadBits() < 8;
}

bool FileListRecord::Read(BitStream& in)
{
    files.clear();
    std::uint8_t id = 0;
    std::uint32_t count = 0;
    if (!in.Read(id) || id != kFileList || !in.ReadCompressed(count) || count > kMaxOfferedFiles)
        return false;
    for (std::uint32_t i = 0; i < count; ++i) {
        FileListEntry file;
        std::uint8_t flags = 0;
        // Unknown flag bits are refused. Unchanged without summed is refused too, because only
        // summed entries carry the SHA-1 that unchanged was matched by.
        if (!StringCompressor::DecodeString(file.name, kMaxFileNameLength, in) || !in.ReadCompressed(file.size)
            || file.size > kMaxOfferedFileBytes || !in.Read(flags) || (flags & ~(kSummed | kUnchanged)) != 0
            || ((flags & kUnchanged) && !(flags & kSummed))
            || ((flags & kSummed) && !in.ReadBytes(file.sha1.data(), file.sha1.size()))) {
            files.clear();
            return false;
        }
        file.summed = (flags & kSummed) != 0;
        file.unchanged = (flags & kUnchanged) != 0;
        files.push_back(std::move(file));
    }
    return true;
}

void FilePieceRecord::Write(BitStream& out) const
{
    out.Write(id);
    out.WriteCompressed(fileIndex);
    out.WriteCompressed(offset);
    out.WriteCompressed(static_cast<std::uint32_t>(bytes.size()));
    out.WriteBytes(bytes.data(), bytes.size());
}

bool FilePieceRecord::Read(BitStream& in)
{
    bytes.clear();
    std::uint32_t length = 0;
    // length is checked against kFilePieceBytes and against the bytes still unread before the
    // resize. This way a 100-byte record cannot make the reader allocate 50000 bytes.
    const bool ok = in.Read(id) && (id == kFilePiece || id == kWholeFile || id == kLastFilePiece)
        && in.ReadCompressed(fileIndex) && fileIndex < kMaxOfferedFiles && in.ReadCompressed(offset)
        && in.ReadCompressed(length) && length <= kFilePieceBytes && length <= in.GetNumberOfUnreadBits() / 8;
    if (!ok)
        return false;
    bytes.resize(length);
    return in.ReadBytes(bytes.data(), length);
}

} // namespace platform::net
