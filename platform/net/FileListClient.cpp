/*
 * Runs the client half of the file transfer. RequestFiles clears earlier results, hashes the files
 * already below the download folder and sends record 32 to one host peer. HandlePacket takes
 * records only from that peer and passes them on: the list record goes to HandleList and pieces go
 * to HandlePiece. The list fills files with one Incoming per entry, and an entry's position there
 * is the fileIndex that later pieces name. Pieces are appended in order until the last one; a
 * summed file is then inflated and checked against its SHA-1, and the result is written through a
 * .part file.
 */
#include "platform/net/FileListClient.h"

#include "platform/net/BitStream.h"
#include "platform/net/FileListRecords.h"

#include <zlib.h>

#include <fstream>
#include <utility>

namespace platform::net {

FileListClient::FileListClient(PacketLink& link, std::filesystem::path downloadFolder)
    : link(link)
    , downloadFolder(std::move(downloadFolder))
{
}

bool FileListClient::Fail(std::string text)
{
    // Keeps only the latest reason and returns false, so callers can end with return Fail(...).
    lastError = std::move(text);
    return false;
}

// Lists at most kMaxOfferedFiles regular files, each no larger than kMaxOfferedFileBytes and with
// a name IsSafeRelativeName accepts, together with the SHA-1 of their contents. The host marks an
// entry unchanged when its name and SHA-1 match one of these. A missing folder gives an empty
// list, which turns the request into the bare identifier.
std::vector<HeldFile> FileListClient::HeldFiles() const
{
    std::vector<HeldFile> held;
    std::error_code error;
    if (!std::filesystem::is_directory(downloadFolder, error))
        return held;
    // An iteration error ends the walk instead of throwing, and the files found before it are
    // still offered.
    for (auto at = std::filesystem::recursive_directory_iterator(downloadFolder, error);
         !error && at != std::filesystem::recursive_directory_iterator() && held.size() < kMaxOfferedFiles; at.increment(error)) {
        // A file whose type or size cannot be read is skipped.
        if (!at->is_regular_file(error) || at->file_size(error) > kMaxOfferedFileBytes || error)
            continue;
        // The relative generic form separates parts with '/', the form that IsSafeRelativeName and
        // the host's names use.
        const std::string name = at->path().lexically_relative(downloadFolder).generic_string();
        if (!IsSafeRelativeName(name))
            continue;
        std::ifstream in(at->path(), std::ios::binary);
        Sha1 sum;
        char chunk[65536];
        // The final short read fails, but gcount still holds its bytes, so the loop runs once more
        // for them and stops when gcount is 0.
        while (in.read(chunk, sizeof chunk) || in.gcount() > 0)
            sum.Update(chunk, static_cast<std::size_t>(in.gcount()));
        held.push_back({name, sum.Final()});
    }
    return held;
}

bool FileListClient::RequestFiles(PeerHandle hostPeer)
{
    files.clear();
    downloaded.clear();
    upToDate.clear();
    refused.clear();
    failed.clear();
    host = hostPeer;
    BitStream request;
    FileListRequest{HeldFiles()}.Write(request);
    // Both flags stay false when the record overflowed or the link refused it, so HandlePacket
    // then refuses everything. requested stays true after the list arrives, so that pieces are
    // still taken.
    requested = awaitingList = !request.HasOverflowed() && link.Send(host, request.GetData(), request.GetNumberOfBytesUsed());
    return requested || Fail("Could not ask the host for its files");
}

bool FileListClient::DownloadsRemain() const
{
    // A refused entry is never accepted and an unchanged one is done at once, so only files that
    // still expect pieces keep this true.
    if (awaitingList)
        return true;
    for (const Incoming& file : files)
        if (file.accepted && !file.done)
            return true;
    return false;
}

bool FileListClient::HandlePacket(PeerHandle peer, const std::uint8_t* data, std::size_t size)
{
    // data[0] is read below, so an empty record has to be refused first.
    if (data == nullptr || size == 0)
        return Fail("Refused an empty file-transfer record");
    if (!requested || peer != host)
        return Fail("Refused a file-transfer record from peer " + std::to_string(peer) + " that was not asked");
    switch (data[0]) {
    case kFileList:
        return HandleList(data, size);
    case kFilePiece:
    case kWholeFile:
    case kLastFilePiece:
        return HandlePiece(data, size);
    default:
        return Fail("Refused a file-transfer record of type " + std::to_string(data[0]));
    }
}

bool FileListClient::HandleList(const std::uint8_t* data, std::size_t size)
{
    // A second list would rebuild files and shift the fileIndex of pieces already under way, so
    // only the first list after a request is taken.
    if (!awaitingList)
        return Fail("Refused a second file list");
    BitStream in(data, size);
    FileListRecord list;
    if (!list.Read(in))
        return Fail("Refused a malformed file list");
    // This is cleared only after a successful Read, so a malformed list leaves the client still
    // waiting for a good one.
    awaitingList = false;
    // Unsafe entries are still pushed, marked not accepted, so that positions in files keep
    // matching the host's fileIndex.
    for (FileListEntry& entry : list.files) {
        Incoming file;
        file.accepted = IsSafeRelativeName(entry.name);
        if (!file.accepted) {
            refused.push_back(entry.name);
            lastError = "Refused to download \"" + entry.name + "\": not a relative name below the download folder";
        }
        file.name = std::move(entry.name);
        file.size = entry.size;
        file.summed = entry.summed;
        file.sha1 = entry.sha1;
        if (file.accepted && entry.unchanged) {
            file.done = true;
            upToDate.push_back(file.name);
        }
        files.push_back(std::move(file));
    }
    // False when any entry was refused, while the accepted ones still download.
    return refused.empty();
}

bool FileListClient::FailFile(Incoming& file, const std::string& why)
{
    // Marking the file done stops DownloadsRemain from waiting on it and makes HandlePiece refuse
    // its later pieces.
    file.done = true;
    file.bytes.clear();
    failed.push_back(file.name);
    return Fail("Failed to download \"" + file.name + "\": " + why);
}

bool FileListClient::HandlePiece(const std::uint8_t* data, std::size_t size)
{
    BitStream in(data, size);
    FilePieceRecord piece;
    // Eight or more unread bits mean bytes beyond the piece; only the padding of the last byte may
    // remain.
    if (!piece.Read(in) || in.GetNumberOfUnreadBits() >= 8)
        return Fail("Refused a malformed file piece");
    if (piece.fileIndex >= files.size() || !files[piece.fileIndex].accepted || files[piece.fileIndex].done)
        return Fail("Refused a piece of a file that is not being downloaded");

    Incoming& file = files[piece.fileIndex];
    // Widened to 64 bits so that offset plus length cannot wrap. For example, offset 0xFFFFFFF0
    // with 0x20 bytes gives 0x100000010, which is above any limit.
    const std::uint64_t end = std::uint64_t{piece.offset} + piece.bytes.size();
    const bool last = piece.id != kFilePiece;
    // A summed file comes as a zlib stream, whose length only its end tells.
    const std::uint64_t limit = file.summed ? CompressedLimit(file.size) : file.size;
    // Pieces must arrive in order, so the offset has to equal the bytes already held: after two
    // pieces of 60000 bytes the next must start at 120000. A whole-file record must start at 0,
    // and for a raw file the last flag must coincide with reaching exactly the listed size.
    if (piece.offset != file.bytes.size() || end > limit || (piece.id == kWholeFile && piece.offset != 0)
        || (!file.summed && last != (end == file.size)))
        return FailFile(file, "a piece does not fit the file's size");
    file.bytes.insert(file.bytes.end(), piece.bytes.begin(), piece.bytes.end());
    // For a summed file the end is known only from the last flag.
    if (!last)
        return true;
    if (file.summed && !Unpack(file))
        return false;
    return WriteFile(file);
}

// uncompress2 returns in made the bytes it produced and in used the input it consumed. The
// received bytes must be exactly one stream that inflates to exactly the listed size. For a
// 1000-byte file the buffer holds 1001 bytes, so a stream that makes more leaves made different
// from 1000.
bool FileListClient::Unpack(Incoming& file)
{
    // One byte more than listed, so that a stream that makes more shows itself.
    std::vector<std::uint8_t> bytes(std::size_t{file.size} + 1);
    uLongf made = static_cast<uLongf>(bytes.size());
    uLong used = static_cast<uLong>(file.bytes.size());
    const int result = uncompress2(bytes.data(), &made, file.bytes.data(), &used);
    if (result != Z_OK || made != file.size || used != file.bytes.size())
        return FailFile(file, "its compressed data is damaged or of another size");
    bytes.resize(file.size);
    // The SHA-1 is taken over the inflated bytes, to match the host's sum over the file as it lies
    // on disk.
    if (Sha1::Of(bytes.data(), bytes.size()) != file.sha1)
        return FailFile(file, "its SHA-1 differs from the listed one");
    file.bytes = std::move(bytes);
    return true;
}

bool FileListClient::WriteFile(Incoming& file)
{
    const std::filesystem::path target = downloadFolder / file.name;
    std::filesystem::path partial = target;
    partial += ".part";
    std::error_code error;
    // Parent folders of a nested name are made first; if that fails, opening the .part file fails
    // and is reported below.
    std::filesystem::create_directories(target.parent_path(), error);
    {
        // trunc overwrites any .part file left over from an earlier attempt.
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(file.bytes.data()), static_cast<std::streamsize>(file.bytes.size()));
        out.close();
        // Checked after close, so that a failed final flush also counts as a failed write.
        if (!out) {
            std::filesystem::remove(partial, error);
            return FailFile(file, "could not write " + partial.string());
        }
    }
    // Renamed only when whole, so a broken download never leaves a short file under its name.
    std::filesystem::rename(partial, target, error);
    if (error) {
        std::filesystem::remove(partial, error);
        return FailFile(file, "could not write " + target.string());
    }
    file.done = true;
    // The buffer is released once the file is on disk, since each file may hold up to
    // kMaxOfferedFileBytes.
    file.bytes.clear();
    file.bytes.shrink_to_fit();
    downloaded.push_back(file.name);
    return true;
}

} // namespace platform::net
