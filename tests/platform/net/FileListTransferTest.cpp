/*
 * Tests the file-list transfer between FileListServer and FileListClient without sockets. Each
 * side sends through a QueueLink that stores its records, and the fixture hands them across by
 * hand, so each record's effect can be checked in turn. RequestFiles on the client emits one
 * request. The server answers with a list record of the offered files, then sends each file that
 * differs from the client's copy, either whole or in pieces, checked against a SHA-1 sum. The
 * client writes files below its download folder and sorts names into downloaded, up to date,
 * refused and failed. Other tests cover name safety, malformed records and closed links.
 */
#include "platform/net/BitStream.h"
#include "platform/net/FileListClient.h"
#include "platform/net/FileListRecords.h"
#include "platform/net/FileListServer.h"
#include "platform/net/Sha1.h"
#include "platform/net/StringCompressor.h"
#include "tests/platform/net/TransferFolders.h"
#include "tests/platform/net/StreamBytes.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <random>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace platform::net;
using Bytes = std::vector<std::uint8_t>;

// Any two distinct handles work here; DeliverToClient checks that every host record is addressed
// to kClient and hands it on as coming from kHost.
constexpr PeerHandle kHost = 0;
constexpr PeerHandle kClient = 5;

// One side of an in-memory connection: what it sends waits in a queue until the test delivers it.
class QueueLink : public PacketLink {
public:
    // A closed link refuses and stores nothing. Otherwise the bytes are copied into the queue, and
    // afterSend runs once the record is stored, which lets a test change a file between two sends.
    bool Send(PeerHandle peer, const std::uint8_t* data, std::size_t size) override
    {
        if (!open)
            return false;
        sent.push_back({peer, Bytes(data, data + size)});
        if (afterSend)
            afterSend();
        return true;
    }

    struct Record {
        PeerHandle peer;
        Bytes bytes;
    };
    // Records in the order they were sent; tests drain it from the front.
    std::deque<Record> sent;
    bool open = true;
    std::function<void()> afterSend;
};

using streambytes::Content;

// Encodes a list the way the host would, so client tests can feed records without a server.
Bytes ListRecord(const std::vector<FileListEntry>& files)
{
    BitStream s;
    FileListRecord{files}.Write(s);
    return Content(s);
}

// id picks whole file, piece or last piece; index is the file's place in the list and offset is
// the byte where the piece starts.
Bytes PieceRecord(std::uint8_t id, std::uint32_t index, std::uint32_t offset, const std::string& text)
{
    BitStream s;
    FilePieceRecord{id, index, offset, Bytes(text.begin(), text.end())}.Write(s);
    return Content(s);
}

class FileListTransferTest : public ::testing::Test {
protected:
    void Put(const std::string& name, const Bytes& bytes) { folders.Put(name, bytes); }
    Bytes Downloaded(const std::string& name) const { return folders.Downloaded(name); }

    // Hands each of the host's records to the client, noting after each whether downloads remain.
    std::vector<bool> DeliverToClient()
    {
        std::vector<bool> remain;
        while (!hostLink.sent.empty()) {
            // Copied rather than referenced, because pop_front destroys the front element.
            const QueueLink::Record r = hostLink.sent.front();
            hostLink.sent.pop_front();
            EXPECT_EQ(r.peer, kClient);
            client.HandlePacket(kHost, r.bytes.data(), r.bytes.size());
            // One entry per record, so the vector's length also counts the records the host sent.
            remain.push_back(client.DownloadsRemain());
        }
        return remain;
    }

    // Takes the client's single request off its queue and hands it to the server, which answers
    // synchronously: after Request the host's whole reply waits in hostLink.sent.
    void Request()
    {
        ASSERT_TRUE(client.RequestFiles(kHost));
        ASSERT_EQ(clientLink.sent.size(), 1u);
        const Bytes request = clientLink.sent.front().bytes;
        clientLink.sent.clear();
        server.HandlePacket(kClient, request.data(), request.size());
    }

    // Declaration order matters: root comes from folders, and server and client are built from
    // root and the links, so these must stay above them.
    const nettest::TransferFolders folders;
    const fs::path root = folders.Root();
    QueueLink hostLink, clientLink;
    FileListServer server{hostLink, root / "host"};
    FileListClient client{clientLink, root / "MultiTXT"};
};

TEST(FileListNames, OnlyRelativeNamesBelowTheFolderAreSafe)
{
    const struct {
        const char* name;
        bool safe;
    } cases[] = {
        {"GameData/Items/defloadout.txt", true},
        {"movespeeds.txt", true},
        {"GameData/AI/stats .ai", true},
        {"", false},
        {"/etc/passwd", false},
        {"../outside.txt", false},
        {"GameData/../../outside.txt", false},
        {"GameData/..", false},
        {"GameData\\Items\\a.idf", false},
        {"C:/game/a.txt", false},
        {"C:a.txt", false},
        {"GameData//a.txt", false},
        {"GameData/./a.txt", false},
        {"GameData/", false},
        {"line\nbreak", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsSafeRelativeName(c.name), c.safe) << c.name;
    // A name of exactly kMaxFileNameLength characters is already too long.
    EXPECT_FALSE(IsSafeRelativeName(std::string(kMaxFileNameLength, 'a')));
}

// Bytes that zlib cannot make shorter.
Bytes RandomBytes(std::size_t size, std::uint32_t seed)
{
    // The fixed seed gives the same bytes on each run.
    std::mt19937 random(seed);
    Bytes bytes(size);
    for (std::uint8_t& byte : bytes)
        byte = static_cast<std::uint8_t>(random());
    return bytes;
}

TEST_F(FileListTransferTest, OfferedFilesArriveBelowTheDownloadFolder)
{
    const Bytes small = {'r', 'u', 'n', ' ', '3'};
    // 2 * kFilePieceBytes + 17 bytes take three pieces: two full ones and one of 17 bytes.
    const Bytes large = RandomBytes(2 * kFilePieceBytes + 17, 5);
    Put("GameData/Models/movespeeds.txt", small);
    Put("GameData/AI/big.ai", large);
    Put("GameData/Items/empty.idf", {});
    // big.ai is offered twice; the second Offer still succeeds but adds nothing, so three files
    // are offered.
    for (const char* name : {"GameData/Models/movespeeds.txt", "GameData/AI/big.ai", "GameData/Items/empty.idf",
             "GameData/AI/big.ai"})
        EXPECT_TRUE(server.Offer(name)) << name;
    EXPECT_EQ(server.GetOffered().size(), 3u);

    EXPECT_FALSE(client.DownloadsRemain());
    Request();
    EXPECT_TRUE(client.DownloadsRemain());
    // List, the small file whole, the large one in three pieces, the empty one whole.
    EXPECT_EQ(DeliverToClient(), (std::vector<bool>{true, true, true, true, true, false}));
    EXPECT_EQ(client.GetDownloaded().size(), 3u);
    EXPECT_TRUE(client.GetRefused().empty());
    EXPECT_TRUE(client.GetFailed().empty());
    EXPECT_EQ(Downloaded("GameData/Models/movespeeds.txt"), small);
    EXPECT_EQ(Downloaded("GameData/AI/big.ai"), large);
    EXPECT_TRUE(fs::exists(root / "MultiTXT/GameData/Items/empty.idf"));
    // No partial file is left behind once the last piece is written.
    EXPECT_FALSE(fs::exists(root / "MultiTXT/GameData/AI/big.ai.part"));

    // A second request names the files the client holds now: the list alone comes back.
    Request();
    // Every offered file matches the client's copy, so the host sends the list alone.
    EXPECT_EQ(hostLink.sent.size(), 1u);
    EXPECT_EQ(DeliverToClient(), std::vector<bool>{false});
    EXPECT_TRUE(client.GetDownloaded().empty());
    EXPECT_EQ(client.GetUpToDate().size(), 3u);
    EXPECT_FALSE(client.DownloadsRemain());
}

// Files go compressed with zlib and are listed with their SHA-1: a client is sent only those that
// differ from its own, and each arrives checked against its sum.
TEST_F(FileListTransferTest, OnlyFilesThatDifferAreSentAndThoseCompressed)
{
    Bytes text;
    // 4000 lines of 23 bytes make 92000 bytes, so all records together must stay under 9200 bytes.
    for (int line = 0; line < 4000; ++line)
        for (char c : std::string("Rifle 7.62 30 600 0.12\n"))
            text.push_back(static_cast<std::uint8_t>(c));
    Put("GameData/Items/weapons.txt", text);
    Put("GameData/AI/stats.ai", {'s', '1'});
    Put("GameData/AI/mates.ai", {'m', '1'});
    for (const char* name : {"GameData/Items/weapons.txt", "GameData/AI/stats.ai", "GameData/AI/mates.ai"})
        ASSERT_TRUE(server.Offer(name));
    // The client holds one of them already, and another in an older state.
    fs::create_directories(root / "MultiTXT/GameData/AI");
    std::ofstream(root / "MultiTXT/GameData/AI/stats.ai", std::ios::binary) << "s1";
    // stats.ai matches the host's "s1" and is not sent; mates.ai holds "m0" against the host's
    // "m1", so it is sent.
    std::ofstream(root / "MultiTXT/GameData/AI/mates.ai", std::ios::binary) << "m0";

    Request();
    std::size_t sentBytes = 0;
    for (const QueueLink::Record& r : hostLink.sent)
        sentBytes += r.bytes.size();
    EXPECT_LT(sentBytes, text.size() / 10) << "the text goes compressed";
    // The list, the text whole, the older file whole.
    EXPECT_EQ(DeliverToClient(), (std::vector<bool>{true, true, false}));
    EXPECT_EQ(client.GetDownloaded(), (std::vector<std::string>{"GameData/Items/weapons.txt", "GameData/AI/mates.ai"}));
    EXPECT_EQ(client.GetUpToDate(), std::vector<std::string>{"GameData/AI/stats.ai"});
    EXPECT_EQ(Downloaded("GameData/Items/weapons.txt"), text);
    EXPECT_EQ(Downloaded("GameData/AI/mates.ai"), (Bytes{'m', '1'}));

    // Nothing differs now; then only the file the host changed is sent.
    Request();
    EXPECT_EQ(DeliverToClient(), std::vector<bool>{false});
    EXPECT_EQ(client.GetUpToDate().size(), 3u);
    // Changing the file after Offer is enough: the next request lists its new sum and sends it.
    Put("GameData/AI/stats.ai", {'s', '2'});
    Request();
    EXPECT_EQ(DeliverToClient(), (std::vector<bool>{true, false}));
    EXPECT_EQ(client.GetDownloaded(), std::vector<std::string>{"GameData/AI/stats.ai"});
    EXPECT_EQ(Downloaded("GameData/AI/stats.ai"), (Bytes{'s', '2'}));
}

// A compressed file is written only when its stream unpacks to the listed size and sum.
TEST_F(FileListTransferTest, TheClientChecksACompressedFileAgainstItsSizeAndSum)
{
    const auto compressed = [](const std::string& text) {
        // compressBound gives room for the worst case, and compress shrinks size to the number of
        // bytes it wrote.
        Bytes out(compressBound(static_cast<uLong>(text.size())));
        uLongf size = static_cast<uLongf>(out.size());
        compress(out.data(), &size, reinterpret_cast<const Bytef*>(text.data()), static_cast<uLong>(text.size()));
        out.resize(size);
        return std::string(out.begin(), out.end());
    };
    const std::string abcd = "abcd";
    // Lists four.txt with size 4, the SHA-1 of "abcd", and unchanged set to false.
    FileListEntry entry{"four.txt", 4, true, Sha1::Of(abcd.data(), abcd.size()), false};
    const struct {
        const char* name;
        std::string piece;
        bool written;
    } cases[] = {
        {"the right stream", compressed("abcd"), true},
        {"another text of the size", compressed("abce"), false},
        {"a longer text", compressed("abcde"), false},
        {"a shorter text", compressed("abc"), false},
        {"no zlib stream", "abcd", false},
        {"a stream cut short", compressed("abcd").substr(0, 6), false},
        {"bytes after the stream", compressed("abcd") + "x", false},
    };
    // Each case starts a new download in an empty folder. The piece is the file's only record, so
    // the download ends whether or not the file is written, and a failure lands in GetFailed.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(root / "MultiTXT");
        ASSERT_TRUE(client.RequestFiles(kHost));
        const Bytes list = ListRecord({entry});
        ASSERT_TRUE(client.HandlePacket(kHost, list.data(), list.size()));
        const Bytes piece = PieceRecord(kWholeFile, 0, 0, c.piece);
        // HandlePacket returns true only when the file was written; the wrong text, the wrong
        // length, a missing or cut stream, and trailing bytes must all be refused.
        EXPECT_EQ(client.HandlePacket(kHost, piece.data(), piece.size()), c.written);
        EXPECT_FALSE(client.DownloadsRemain());
        EXPECT_EQ(Downloaded("four.txt"), c.written ? (Bytes{'a', 'b', 'c', 'd'}) : Bytes());
        // The failed count is 0 or 1 in every case, so each RequestFiles drops the previous case's
        // failures.
        EXPECT_EQ(client.GetFailed().size(), c.written ? 0u : 1u);
    }
    // A file listed as unchanged takes no piece.
    ASSERT_TRUE(client.RequestFiles(kHost));
    // An unchanged entry counts as up to date at once and ends the download before any piece
    // arrives.
    entry.unchanged = true;
    const Bytes list = ListRecord({entry});
    ASSERT_TRUE(client.HandlePacket(kHost, list.data(), list.size()));
    EXPECT_FALSE(client.DownloadsRemain());
    EXPECT_EQ(client.GetUpToDate(), std::vector<std::string>{"four.txt"});
    const Bytes piece = PieceRecord(kWholeFile, 0, 0, compressed("abcd"));
    // A piece for an up-to-date file is refused.
    EXPECT_FALSE(client.HandlePacket(kHost, piece.data(), piece.size()));
}

TEST_F(FileListTransferTest, AnEmptyListEndsTheDownloadAtOnce)
{
    Request();
    // Only the list is sent, and it already leaves nothing to download.
    EXPECT_EQ(DeliverToClient(), (std::vector<bool>{false}));
    EXPECT_TRUE(client.GetDownloaded().empty());
}

TEST_F(FileListTransferTest, TheHostOffersOnlySafeNamesAndLeavesOutWhatItCannotRead)
{
    for (const char* name : {"../secret.txt", "/etc/passwd", "a\\b.txt", "D:x.txt"}) {
        EXPECT_FALSE(server.Offer(name)) << name;
        // Each refusal sets the last error to a message that names the file.
        EXPECT_NE(server.GetLastError().find(name), std::string::npos) << name;
    }
    Put("present.txt", {'x'});
    fs::create_directories(root / "host/folder");
    EXPECT_TRUE(server.Offer("present.txt"));
    // The missing file and the directory are accepted by Offer; they are left out only when the
    // host reads them for the list.
    EXPECT_TRUE(server.Offer("missing.txt"));
    EXPECT_TRUE(server.Offer("folder"));
    Request();
    // The last error names the directory.
    EXPECT_NE(server.GetLastError().find("folder"), std::string::npos);
    // The reply is the list plus present.txt: two records.
    EXPECT_EQ(DeliverToClient(), (std::vector<bool>{true, false}));
    EXPECT_EQ(client.GetDownloaded(), std::vector<std::string>{"present.txt"});
}

// The host reads a file as it sends it: one that shrinks after the list went out ends with a
// short last piece, so the client fails that file alone and the download still ends.
TEST_F(FileListTransferTest, AFileThatShrinksWhileSentFailsOnlyThatFile)
{
    Put("a.txt", {'a'});
    Put("shrinks.ai", nettest::PatternBytes(2 * kFilePieceBytes + 17));
    Put("z.txt", {'z'});
    for (const char* name : {"a.txt", "shrinks.ai", "z.txt"})
        ASSERT_TRUE(server.Offer(name));
    // Fires after the first send, which is the list, and clears itself first so it runs only once;
    // shrinks.ai is 10 bytes by the time the host reads it.
    hostLink.afterSend = [this] {
        hostLink.afterSend = nullptr;
        fs::resize_file(root / "host/shrinks.ai", 10);
    };
    Request();
    // The host reports the shortfall while it answers.
    EXPECT_NE(server.GetLastError().find("shrinks.ai"), std::string::npos);
    // The list, a.txt whole, the short last piece of shrinks.ai, z.txt whole.
    EXPECT_EQ(DeliverToClient(), (std::vector<bool>{true, true, true, false}));
    EXPECT_EQ(client.GetDownloaded(), (std::vector<std::string>{"a.txt", "z.txt"}));
    EXPECT_EQ(client.GetFailed(), std::vector<std::string>{"shrinks.ai"});
    EXPECT_FALSE(fs::exists(root / "MultiTXT/shrinks.ai"));
}

// What a hostile or confused client can send the host: only a bare request is answered.
TEST_F(FileListTransferTest, TheHostAnswersNothingButARequest)
{
    Put("present.txt", {'x'});
    server.Offer("present.txt");
    BitStream badName;
    badName.Write(std::uint8_t{kFileListRequest});
    badName.Write(std::uint8_t{1});
    // A request record that carries a count above kMaxOfferedFiles and no names.
    badName.WriteCompressed(std::uint32_t{kMaxOfferedFiles + 1});
    // Only a request made of its type byte alone is answered; extra bytes, a name list, records
    // meant for the client and unknown types are all refused.
    const Bytes cases[] = {
        {},
        {kFileListRequest, 0},
        {kFileListRequest, 2},
        Content(badName),
        {kFileList, 0},
        PieceRecord(kWholeFile, 0, 0, "x"),
        {kLastFilePiece},
        {99},
    };
    for (const Bytes& record : cases) {
        EXPECT_FALSE(server.HandlePacket(kClient, record.data(), record.size()));
        // Nothing is sent for any case, so no refused record leaves a partial reply queued.
        EXPECT_TRUE(hostLink.sent.empty());
    }
}

TEST_F(FileListTransferTest, TheClientRefusesNamesThatLeaveTheFolder)
{
    ASSERT_TRUE(client.RequestFiles(kHost));
    const std::string absolute = (root / "absolute.txt").string();
    // good.txt is index 4, and its listed size of 2 matches "ok".
    const std::vector<FileListEntry> list = {
        {"../escape.txt", 1}, {absolute, 1}, {"GameData\\back.txt", 1}, {"C:drive.txt", 1}, {"good.txt", 2}};
    const Bytes listRecord = ListRecord(list);
    // The list returns false because it held refused names, yet good.txt stays pending.
    EXPECT_FALSE(client.HandlePacket(kHost, listRecord.data(), listRecord.size()));
    EXPECT_EQ(client.GetRefused().size(), 4u);
    EXPECT_TRUE(client.DownloadsRemain());
    for (std::uint32_t index = 0; index < 4; ++index) {
        const Bytes piece = PieceRecord(kWholeFile, index, 0, "!");
        // Pieces for the refused indices are refused and write nothing.
        EXPECT_FALSE(client.HandlePacket(kHost, piece.data(), piece.size())) << index;
    }
    const Bytes good = PieceRecord(kWholeFile, 4, 0, "ok");
    EXPECT_TRUE(client.HandlePacket(kHost, good.data(), good.size()));
    EXPECT_FALSE(client.DownloadsRemain());
    EXPECT_EQ(client.GetDownloaded(), std::vector<std::string>{"good.txt"});
    EXPECT_FALSE(fs::exists(root / "escape.txt"));
    EXPECT_FALSE(fs::exists(absolute));
    std::size_t written = 0;
    // Counts regular files anywhere below the download folder; good.txt must be the only one.
    for (const auto& entry : fs::recursive_directory_iterator(root / "MultiTXT"))
        written += entry.is_regular_file();
    EXPECT_EQ(written, 1u);
}

// Records that do not fit the download: each is refused; a bad piece of a listed file fails that file
// (so the download still ends), anything else leaves the download as it was.
TEST_F(FileListTransferTest, TheClientRefusesMalformedAndUnaskedRecords)
{
    struct Case {
        const char* name;
        PeerHandle from;
        Bytes record;
        bool failsTheFile;
    };
    // Hand-built records that the helpers cannot make: a list that counts more files than allowed,
    // a list whose one file is over kMaxOfferedFileBytes, and a whole-file piece that claims 4
    // bytes but carries 2.
    BitStream tooMany;
    tooMany.Write(std::uint8_t{kFileList});
    tooMany.WriteCompressed(std::uint32_t{kMaxOfferedFiles + 1});
    BitStream hugeFile;
    hugeFile.Write(std::uint8_t{kFileList});
    hugeFile.WriteCompressed(std::uint32_t{1});
    StringCompressor::EncodeString("big.txt", kMaxFileNameLength, hugeFile);
    hugeFile.WriteCompressed(kMaxOfferedFileBytes + 1);
    BitStream shortPiece;
    shortPiece.Write(std::uint8_t{kWholeFile});
    shortPiece.WriteCompressed(std::uint32_t{0});
    shortPiece.WriteCompressed(std::uint32_t{0});
    shortPiece.WriteCompressed(std::uint32_t{4});
    shortPiece.WriteBytes("ab", 2);

    // failsTheFile marks the records that name the listed file but break its size or piece order;
    // the others are refused while the file stays pending.
    const std::vector<Case> cases = {
        {"empty", kHost, {}, false},
        {"another peer", kClient, PieceRecord(kWholeFile, 0, 0, "abcd"), false},
        {"unknown type", kHost, {37}, false},
        {"a request", kHost, {kFileListRequest}, false},
        {"too many files", kHost, Content(tooMany), false},
        {"file above the size limit", kHost, Content(hugeFile), false},
        {"second list", kHost, ListRecord({{"other.txt", 1}}), false},
        {"index past the list", kHost, PieceRecord(kWholeFile, 1, 0, "abcd"), false},
        {"piece shorter than it says", kHost, Content(shortPiece), false},
        {"trailing bytes", kHost, [] { Bytes b = PieceRecord(kWholeFile, 0, 0, "abcd"); b.push_back(0); return b; }(), false},
        {"whole file of the wrong size", kHost, PieceRecord(kWholeFile, 0, 0, "abc"), true},
        {"piece past the end", kHost, PieceRecord(kFilePiece, 0, 0, "abcde"), true},
        {"last piece that does not end the file", kHost, PieceRecord(kLastFilePiece, 0, 0, "ab"), true},
        {"gap before a piece", kHost, PieceRecord(kFilePiece, 0, 1, "ab"), true},
        {"piece that ends the file without saying so", kHost, PieceRecord(kFilePiece, 0, 0, "abcd"), true},
    };
    const Bytes list = ListRecord({{"four.txt", 4}});
    for (const Case& c : cases) {
        ASSERT_TRUE(client.RequestFiles(kHost));
        const std::string name = c.name;
        // The two oversized lists take the place of the list, so the client sees them straight
        // after the request.
        if (name != "too many files" && name != "file above the size limit") {
            ASSERT_TRUE(client.HandlePacket(kHost, list.data(), list.size())) << c.name;
        }
        EXPECT_FALSE(client.HandlePacket(c.from, c.record.data(), c.record.size())) << c.name;
        EXPECT_FALSE(client.GetLastError().empty()) << c.name;
        // The failed file was the only one listed, so the download ends; otherwise four.txt is
        // still waiting.
        EXPECT_EQ(client.DownloadsRemain(), !c.failsTheFile) << c.name;
        EXPECT_EQ(client.GetFailed().size(), c.failsTheFile ? 1u : 0u) << c.name;
        EXPECT_FALSE(fs::exists(root / "MultiTXT/four.txt")) << c.name;
    }

    // Nothing is taken before a request.
    FileListClient fresh(clientLink, root / "MultiTXT");
    // A client that never made a request refuses even a well-formed list.
    EXPECT_FALSE(fresh.HandlePacket(kHost, list.data(), list.size()));
    EXPECT_FALSE(fresh.DownloadsRemain());
}

TEST_F(FileListTransferTest, AClosedLinkIsReported)
{
    // With its link closed, RequestFiles fails and leaves no download pending.
    clientLink.open = false;
    EXPECT_FALSE(client.RequestFiles(kHost));
    EXPECT_FALSE(client.DownloadsRemain());
    hostLink.open = false;
    const std::uint8_t request = kFileListRequest;
    // The host's reply cannot be sent, so HandlePacket returns false and sets an error.
    EXPECT_FALSE(server.HandlePacket(kClient, &request, 1));
    EXPECT_FALSE(server.GetLastError().empty());
}

} // namespace
