/*
 * Answers a file-list request from any peer. Each offered name is hashed from disk, and entries
 * whose name and SHA-1 match a file the client holds are marked unchanged. The list record is sent
 * first, then every other file as a deflate stream cut into pieces. Offer only records names, so
 * contents and sizes are taken when a request arrives. One BitStream carries the list and then
 * every piece. A file that cannot be summed is left out of the list, and its reason stays the last
 * error unless a later failure replaces it.
 */
#include "platform/net/FileListServer.h"

#include "platform/net/BitStream.h"
#include "platform/net/FileListRecords.h"
#include "platform/net/Sha1.h"

#include <zlib.h>

#include <algorithm>
#include <fstream>
#include <utility>

namespace platform::net {

FileListServer::FileListServer(PacketLink& link, std::filesystem::path root)
    : link(link)
    , root(std::move(root))
{
}

bool FileListServer::Offer(const std::string& name)
{
    if (!IsSafeRelativeName(name))
        return Fail("Refused to offer the file \"" + name + "\": not a relative name below the data folder");
    // A duplicate succeeds without a second entry. It is checked before the count, so re-offering
    // a name never fails for the limit.
    if (std::find(offered.begin(), offered.end(), name) != offered.end())
        return true;
    if (offered.size() >= kMaxOfferedFiles)
        return Fail("Refused to offer the file \"" + name + "\": too many files offered");
    offered.push_back(name);
    return true;
}

bool FileListServer::Fail(std::string text)
{
    lastError = std::move(text);
    return false;
}

bool FileListServer::SendRecord(PeerHandle peer, const BitStream& record)
{
    // An overflowed BitStream is not sent, so a truncated record never reaches the peer.
    if (record.HasOverflowed() || !link.Send(peer, record.GetData(), record.GetNumberOfBytesUsed()))
        return Fail("Could not send a file-transfer record to peer " + std::to_string(peer));
    return true;
}

namespace {

// A deflate stream, ended with its owner.
class Deflater {
public:
    // If init fails, ready stays false: Add then returns false and the destructor skips
    // deflateEnd.
    Deflater() { ready = deflateInit(&stream, Z_DEFAULT_COMPRESSION) == Z_OK; }
    ~Deflater()
    {
        if (ready)
            deflateEnd(&stream);
    }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    // Compresses the bytes (finish: the last of them) onto out.
    bool Add(const std::uint8_t* data, std::size_t size, bool finish, std::vector<std::uint8_t>& out)
    {
        if (!ready)
            return false;
        // The cast is needed only because next_in is not const; deflate only reads the input.
        stream.next_in = const_cast<Bytef*>(data);
        stream.avail_in = static_cast<uInt>(size);
        std::uint8_t chunk[16384];
        for (;;) {
            stream.next_out = chunk;
            stream.avail_out = sizeof chunk;
            const int result = deflate(&stream, finish ? Z_FINISH : Z_NO_FLUSH);
            if (result == Z_STREAM_ERROR)
                return false;
            out.insert(out.end(), chunk, chunk + (sizeof chunk - stream.avail_out));
            // With finish, deflate is called until it reports the stream end, however many chunks
            // the tail needs. Without finish, the call is done once all input was taken and
            // deflate left room in chunk, which means it had nothing more to give yet.
            if (finish ? result == Z_STREAM_END : (stream.avail_in == 0 && stream.avail_out != 0))
                return true;
        }
    }

private:
    z_stream stream{};
    bool ready = false;
};

constexpr std::size_t kReadChunk = 65536;

} // namespace

bool FileListServer::Sum(const std::string& name, FileListEntry& entry)
{
    const std::filesystem::path path = root / name;
    std::error_code error;
    const bool regular = std::filesystem::is_regular_file(path, error);
    // file_size is asked only for a regular file, so error then reflects either check.
    const std::uintmax_t bytes = regular ? std::filesystem::file_size(path, error) : 0;
    if (!regular || error)
        return Fail("Could not read the offered file \"" + name + "\"");
    if (bytes > kMaxOfferedFileBytes)
        return Fail("The offered file \"" + name + "\" is too large to send");
    std::ifstream file(path, std::ios::binary);
    Sha1 sum;
    std::vector<char> chunk(kReadChunk);
    std::uintmax_t read = 0;
    // The read is capped at the size taken above: a file that grows meanwhile is summed by its
    // first bytes, and one that shrinks leaves read short and fails.
    while (file && read < bytes) {
        file.read(chunk.data(), static_cast<std::streamsize>(std::min<std::uintmax_t>(chunk.size(), bytes - read)));
        sum.Update(chunk.data(), static_cast<std::size_t>(file.gcount()));
        read += static_cast<std::uintmax_t>(file.gcount());
    }
    if (read != bytes)
        return Fail("Could not read the offered file \"" + name + "\"");
    // summed is set for every entry this host lists, so the client expects compressed pieces and
    // checks the SHA-1; the caller decides unchanged.
    entry = {name, static_cast<std::uint32_t>(bytes), true, sum.Final(), false};
    return true;
}

bool FileListServer::HandlePacket(PeerHandle peer, const std::uint8_t* data, std::size_t size)
{
    BitStream in(data, size);
    FileListRequest request;
    // Only record 32 is answered; a list or piece sent to the host is refused.
    if (size == 0 || data == nullptr || data[0] != kFileListRequest || !request.Read(in))
        return Fail("Refused a file-transfer record from peer " + std::to_string(peer) + ": only a request is answered");

    // Each file is read twice, a piece at a time: for its sum now, and compressed as it is sent,
    // so the host never holds a whole file of its own.
    bool complete = true;
    FileListRecord list;
    // Entries keep the order of offered, minus files that failed to sum. Their positions in
    // list.files are the fileIndex values the pieces carry.
    for (const std::string& name : offered) {
        FileListEntry entry;
        if (!Sum(name, entry)) {
            complete = false;
            continue;
        }
        // Both name and SHA-1 must match, so a same-named file with other content is sent again.
        entry.unchanged = std::any_of(request.held.begin(), request.held.end(), [&entry](const HeldFile& held) {
            return held.name == entry.name && held.sha1 == entry.sha1;
        });
        list.files.push_back(std::move(entry));
    }

    BitStream record;
    list.Write(record);
    if (!SendRecord(peer, record))
        return false;
    // A failed send stops everything; unchanged entries get no piece.
    for (std::uint32_t index = 0; index < list.files.size(); ++index)
        if (!list.files[index].unchanged && !SendFile(peer, index, list.files[index], record, complete))
            return false;
    // True only when every offered file was summed and read whole, though the records for the rest
    // were still sent.
    return complete;
}

// Reads the file in 64 KiB chunks, deflates each one onto pending, and sends kFilePieceBytes
// pieces from its front while more remains. For example, a 130000-byte stream goes as 60000 (34),
// 60000 (34) and 10000 (36), and a stream of up to 60000 bytes goes as one record 35 at offset 0.
bool FileListServer::SendFile(PeerHandle peer, std::uint32_t index, const FileListEntry& entry, BitStream& record,
                              bool& complete)
{
    std::ifstream file(root / entry.name, std::ios::binary);
    Deflater deflater;
    FilePieceRecord piece;
    piece.fileIndex = index;
    std::vector<std::uint8_t> pending;
    std::vector<std::uint8_t> chunk(kReadChunk);
    std::uint32_t read = 0, offset = 0;
    bool finished = false;
    // Takes length bytes from the front of pending and stamps the current offset. The record is
    // reset so that it holds only this piece.
    const auto send = [&](std::size_t length, bool last) {
        piece.bytes.assign(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(length));
        pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(length));
        piece.offset = offset;
        piece.id = !last ? kFilePiece : offset == 0 ? kWholeFile : kLastFilePiece;
        offset += static_cast<std::uint32_t>(length);
        record.Reset();
        piece.Write(record);
        return SendRecord(peer, record);
    };
    while (!finished) {
        // want is 0 once the listed size is read. An empty file therefore finishes on the first
        // pass with got 0, and deflate still writes a complete empty stream.
        const std::uint32_t want = std::min<std::uint32_t>(static_cast<std::uint32_t>(chunk.size()), entry.size - read);
        std::size_t got = 0;
        if (want > 0 && file) {
            file.read(reinterpret_cast<char*>(chunk.data()), want);
            got = static_cast<std::size_t>(file.gcount());
        }
        read += static_cast<std::uint32_t>(got);
        // Shorter than listed now: the stream ends early and the client fails this one file.
        finished = read == entry.size || got < want;
        if (!deflater.Add(chunk.data(), got, finished, pending))
            return Fail("Could not compress the offered file \"" + entry.name + "\"");
        // A piece goes once more is known to follow it, so that the last one says it is the last.
        while (pending.size() > kFilePieceBytes)
            if (!send(kFilePieceBytes, false))
                return false;
    }
    if (read != entry.size)
        complete = Fail("The offered file \"" + entry.name + "\" could not be read whole");
    return send(pending.size(), true);
}

} // namespace platform::net
