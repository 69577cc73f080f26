/*
 * Exercises the pack-file layer, which opens a path either as a plain file on disk or as a member
 * of an archive named after one of the path's folders, so GameData.qa serves paths under GameData.
 * Each test builds archives with ZipWriter in the fixture's folder. It then opens, reads, seeks
 * and line-reads through the PackFile calls and compares the results with the bytes written.
 * Handles live in Handle, so PackFileClose runs on every exit from a test, including a failed
 * ASSERT. Several tests depend on state kept between calls: archives stay open once indexed,
 * PackFileExists sees only those, and the archive extension and missing-archive scopes change
 * later lookups.
 */
#include "tests/engine/filesystem/PackFileFixture.h"

#include "platform/os/File.h"
#include "platform/os/FolderListing.h"
#include "tests/support/OpenCounts.h"

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

using Method = ZipWriter::Method;

// Lets unique_ptr release a handle through PackFileClose instead of delete, so a test leaving
// early still closes it.
struct HandleCloser {
    void operator()(PackFile* file) const { PackFileClose(file); }
};
using Handle = std::unique_ptr<PackFile, HandleCloser>;

// Returns text concatenated times times, or an empty string for zero or fewer. It builds paths of
// exact lengths: "X/../" is 5 characters, so 47 repeats give 235.
std::string Repeat(std::string_view text, int times)
{
    std::string repeated;
    for (int i = 0; i < times; ++i)
        repeated += text;
    return repeated;
}

// A clock far past every folder's last change while it lives, so every folder listing read is
// kept and only the file layer's own checks keep lookups true.
struct KeepEveryListing {
    // The clock is installed on construction and reset to an empty function on destruction, so the
    // kept-listing behaviour never reaches another test.
    KeepEveryListing() { platform::os::SetFolderListingClock([] { return std::int64_t(1) << 62; }); }
    ~KeepEveryListing() { platform::os::SetFolderListingClock({}); }
    // Copying is deleted so only one object restores the clock.
    KeepEveryListing(const KeepEveryListing&) = delete;
    KeepEveryListing& operator=(const KeepEveryListing&) = delete;
};

// A failed open gives an empty Handle, which tests check with ASSERT_TRUE or EXPECT_FALSE; the
// mode defaults to binary reading.
Handle Open(const char* path, const char* mode = "rb")
{
    return Handle(PackFileOpen(path, mode));
}

// GameData.qa with members in nested folders, stored and deflated.
void WriteGameDataArchive(const std::string& models, const std::string& readme)
{
    ZipWriter zip;
    zip.Add("Models/a.q3d", models, Method::Deflated);
    zip.Add("Text/readme.txt", readme, Method::Stored);
    // A member three folders deep shows that lookups inside an archive are not limited to one
    // level.
    zip.Add("Deep/Er/Still/x.bin", std::string("deep member"), Method::Deflated);
    // Called through the fixture's class because this helper runs outside a fixture instance.
    PackFileTest::WriteBytes("GameData.qa", zip.Finish());
}

// The table pins down the name hash. It starts at 0, multiplies by 31 and adds each byte, folding
// only 'A' to 'Z' to lower case and taking every other byte as a signed char. So "ab" is 97 * 31 +
// 98 = 3105, and the byte 0xC4 adds -60, which wraps to 0xFFFFFFC4.
TEST(PackFileHash, FoldsAsciiLettersOnlyAndTakesOtherBytesSigned)
{
    struct Case {
        const char* name;
        std::uint32_t hash;
    };
    const Case cases[] = {
        {"", 0u},
        {"a", 97u},
        {"A", 97u},
        {"ab", 97u * 31u + 98u},
        {"[", 91u},                 // just after 'Z': not folded
        {"@", 64u},                 // just before 'A'
        {"\xC4", 0xFFFFFFC4u},      // 0xC4 is -60 as a signed byte
        {"a\xFF", 97u * 31u - 1u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PackFileHashName(c.name), c.hash);
    }
    // Case folding puts both spellings of an archive name on the same hash.
    EXPECT_EQ(PackFileHashName("GameData.qa"), PackFileHashName("gamedata.QA"));
    // 32-bit wrap: a long name must not depend on wider arithmetic.
    std::uint32_t expected = 0;
    const std::string longName(100, 'z');
    // 'z' is 122 whether char is signed or not, so this reference is exact. One hundred steps of *
    // 31 overflow 32 bits many times, and unsigned arithmetic wraps modulo 2^32 as the hash must.
    for (char c : longName)
        expected = expected * 31u + static_cast<std::uint32_t>(c);
    EXPECT_EQ(PackFileHashName(longName.c_str()), expected);
}

// PackFileNextPathPart walks like strtok. The first call takes the buffer, and later calls pass
// nullptr and continue from saved state, writing a terminator over each '/' or '\\' it passes.
TEST(PackFilePathParts, WalksFoldersAndNameOverEitherSlash)
{
    char path[] = "GameData\\Models/Tank/t.q3d";
    std::vector<std::string> parts;
    // Collects every part until the walk returns null.
    for (char* part = PackFileNextPathPart(path); part; part = PackFileNextPathPart(nullptr))
        parts.emplace_back(part);
    EXPECT_EQ(parts, (std::vector<std::string>{"GameData", "Models", "Tank", "t.q3d"}));
    EXPECT_STREQ(path, "GameData"); // the separators were cut
    // After the last part, a further call keeps returning null.
    EXPECT_EQ(PackFileNextPathPart(nullptr), nullptr);

    char empty[] = "";
    // An empty string yields no part at all.
    EXPECT_EQ(PackFileNextPathPart(empty), nullptr);

    // A part longer than 255 characters ends the walk instead of overrunning the part buffer.
    std::string tooLong = "Folder/" + std::string(300, 'x') + "/name";
    EXPECT_STREQ(PackFileNextPathPart(tooLong.data()), "Folder");
    EXPECT_EQ(PackFileNextPathPart(nullptr), nullptr);
    // A second call after the stop still returns null, so the walk never resumes past the long
    // part to hand out "name".
    EXPECT_EQ(PackFileNextPathPart(nullptr), nullptr);
}

// Each row opens a member through GameData.qa. The first folder names the archive, and the rest
// names the member in any case and with either slash. "Models/.." is removed before the lookup, so
// it reaches Text/readme.txt.
TEST_F(PackFileTest, OpensStoredAndDeflatedMembersInAnyCaseWithEitherSlash)
{
    const std::string models = SampleText(200000, 1);
    const std::string readme = "Readme text";
    WriteGameDataArchive(models, readme);

    struct Case {
        const char* path;
        const std::string* expected;
    };
    const std::string deep = "deep member";
    const Case cases[] = {
        {"GameData/Models/a.q3d", &models},
        {"gamedata\\MODELS\\A.Q3D", &models},
        {"GAMEDATA/text\\README.TXT", &readme},
        {"GameData/Deep/Er/Still/x.bin", &deep},
        {"GameData/Models/../Text/readme.txt", &readme},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        Handle file = Open(c.path);
        ASSERT_TRUE(file);
        // The handle's uncompressedSize must equal the number of bytes added for that member.
        EXPECT_EQ(file->uncompressedSize, c.expected->size());
        EXPECT_EQ(ReadWhole(c.path), *c.expected);
    }
    // These all fail: a member name absent from the index, a folder inside the archive, and a
    // first folder that has no archive.
    EXPECT_FALSE(Open("GameData/Models/b.q3d"));
    EXPECT_FALSE(Open("GameData/Models"));
    EXPECT_FALSE(Open("Other/Models/a.q3d"));
}

TEST_F(PackFileTest, APlainFileShadowsTheMemberOfTheSamePath)
{
    WriteGameDataArchive("archived model", "archived readme");
    // Written in lower case while the lookups use mixed case, so the plain file is matched without
    // regard to case.
    WriteText("gamedata/models/A.q3d", "plain model");

    EXPECT_EQ(ReadWhole("GameData/Models/a.q3d"), "plain model");
    Handle file = Open("GameData/Models/a.q3d");
    ASSERT_TRUE(file);
    // plainFile marks a handle on the disk file rather than on the member; 11 is the length of
    // "plain model".
    EXPECT_TRUE(file->plainFile);
    EXPECT_EQ(file->uncompressedSize, 11u);
    // Only the shadowed member is replaced; the archive's other members are still served from it.
    EXPECT_EQ(ReadWhole("GameData/Text/readme.txt"), "archived readme");
}

// Plain files the program writes, renames and removes beside an archive take over its members and
// give them back at once, in whatever case they are named, however long folder listings are kept.
TEST_F(PackFileTest, PlainFilesTheProgramChangesShadowMembersAtOnce)
{
    WriteGameDataArchive("archived model", "archived readme");
    // The folder must exist so that files can be written into it beside the archive.
    std::filesystem::create_directories("GameData/Models");
    // From here every folder listing counts as current. The results below therefore rely on the
    // layer noticing the program's own write, rename and remove.
    const KeepEveryListing keep;

    // Reading first takes the folder listing while Temp.q3d does not yet exist, so the later read
    // of Temp.q3d succeeds only if that listing was updated.
    EXPECT_EQ(ReadWhole("gamedata/models/a.q3d"), "archived model");
    // The file is opened through platform::os::OpenFile in upper case with backslashes. It must be
    // matched to the same folder as the lower-case paths below.
    std::FILE* plain = platform::os::OpenFile("GAMEDATA\\MODELS\\Temp.q3d", "wb");
    ASSERT_NE(plain, nullptr);
    std::fputs("plain model", plain);
    std::fclose(plain);
    EXPECT_EQ(ReadWhole("gamedata/models/temp.Q3D"), "plain model");
    EXPECT_EQ(ReadWhole("gamedata/models/a.q3d"), "archived model");

    // Renaming onto A.Q3D makes the plain file shadow the archived a.q3d, and the temp name
    // disappears from the listing.
    ASSERT_EQ(platform::os::RenameFile("gamedata/models/temp.q3d", "GameData/Models/A.Q3D"), 0);
    EXPECT_EQ(ReadWhole("gamedata/models/temp.q3d"), "<not found>");
    EXPECT_EQ(ReadWhole("gamedata/models/a.q3d"), "plain model");
    // Text mode gives the same bytes because "plain model" contains no carriage return.
    EXPECT_EQ(ReadWhole("GameData\\Models\\A.q3d", "rt"), "plain model");

    // Removing the plain file must give the archived member back at once.
    ASSERT_EQ(platform::os::RemoveFile("gamedata/MODELS/a.q3d"), 0);
    EXPECT_EQ(ReadWhole("gamedata/models/a.q3d"), "archived model");
    Handle file = Open("GameData/Models/A.q3d");
    ASSERT_TRUE(file);
    // The handle is now on the member, not on a plain file.
    EXPECT_FALSE(file->plainFile);
}

TEST_F(PackFileTest, TheShallowestArchiveServesAPath)
{
    ZipWriter shallow;
    shallow.Add("Models/a.q3d", std::string("from GameData.qa"), Method::Stored);
    WriteBytes("GameData.qa", shallow.Finish());
    ZipWriter deeper;
    deeper.Add("a.q3d", std::string("from Models.qa"), Method::Stored);
    deeper.Add("only.q3d", std::string("only in Models.qa"), Method::Stored);
    // On its own, GameData/Models.qa would serve GameData/Models/..., as the next test shows.
    WriteBytes("GameData/Models.qa", deeper.Finish());

    // Both on disk, neither open: the shallowest is opened.
    EXPECT_EQ(ReadWhole("GameData/Models/a.q3d"), "from GameData.qa");
    // GameData.qa is open now, so GameData\Models.qa is never consulted for these paths.
    EXPECT_EQ(ReadWhole("GameData/Models/only.q3d"), "<not found>");
    // PackFileExists agrees: only.q3d is in no archive used for this path.
    EXPECT_FALSE(PackFileExists("GameData/Models/only.q3d"));
}

// With no GameData.qa present, GameData/Models.qa serves that folder, and member names are
// relative to it. So Sub/b.q3d inside it answers GameData/Models/Sub/b.q3d.
TEST_F(PackFileTest, ADeeperArchiveServesItsFolderWhenNoShallowerOneExists)
{
    ZipWriter deeper;
    deeper.Add("a.q3d", std::string("from Models.qa"), Method::Deflated);
    deeper.Add("Sub/b.q3d", std::string("nested in Models.qa"), Method::Stored);
    WriteBytes("GameData/Models.qa", deeper.Finish());

    EXPECT_EQ(ReadWhole("GameData/Models/a.q3d"), "from Models.qa");
    EXPECT_EQ(ReadWhole("gamedata\\models\\SUB\\b.q3d"), "nested in Models.qa");
    // Exists finds the member only because the reads above already opened Models.qa.
    EXPECT_TRUE(PackFileExists("GAMEDATA/Models/sub/B.q3d"));
}

// Archives named .qa and loose.qa both hold loose.txt, yet a path with no folder part is not found
// in either.
TEST_F(PackFileTest, APathWithoutAFolderIsOnlyEverAPlainFile)
{
    ZipWriter zip;
    zip.Add("loose.txt", std::string("member"), Method::Stored);
    WriteBytes(".qa", zip.Finish());
    WriteBytes("loose.qa", zip.Finish());

    EXPECT_FALSE(Open("loose.txt"));
    // Once a plain file exists, any case of its name opens it.
    WriteText("LOOSE.TXT", "plain");
    EXPECT_EQ(ReadWhole("loose.txt"), "plain");
}

// A full path inside the fixture's root still finds GameData.qa beside the GameData folder, so the
// archive search is not limited to relative paths.
TEST_F(PackFileTest, ArchivesWithAbsolutePathsAreFoundBesideTheirFolder)
{
    ZipWriter zip;
    zip.Add("Models/a.q3d", std::string("absolute"), Method::Deflated);
    WriteBytes("GameData.qa", zip.Finish());
    const std::string path = (root / "GameData" / "Models" / "a.q3d").string();
    EXPECT_EQ(ReadWhole(path.c_str()), "absolute");
}

TEST_F(PackFileTest, ReadsInPiecesGiveTheSameBytesAsOneRead)
{
    const std::string data = MixedBytes(300000, 7); // several 64 KiB input blocks when deflated
    ZipWriter zip;
    zip.Add("Data/stored.bin", data, Method::Stored);
    zip.Add("Data/deflated.bin", data, Method::Deflated);
    WriteBytes("Pack.qa", zip.Finish());
    // Entries()[1] is the deflated member. Requiring more than two 65535-byte blocks of compressed
    // data makes the reads below cross block boundaries.
    ASSERT_GT(zip.Entries()[1].compressedSize, 2u * 65535u);

    for (const char* path : {"Pack/Data/stored.bin", "Pack/Data/deflated.bin"}) {
        // The piece sizes straddle 65535 and 65536, so reads end just before a block boundary,
        // exactly on it, and across it.
        for (std::size_t piece : {std::size_t{1}, std::size_t{1000}, std::size_t{65535}, std::size_t{65536},
                                  std::size_t{100000}}) {
            SCOPED_TRACE(std::string(path) + " in pieces of " + std::to_string(piece));
            Handle file = Open(path);
            ASSERT_TRUE(file);
            std::string got;
            std::string chunk(piece, '\0');
            std::size_t n;
            // The loop stops at the first read that returns zero items.
            while ((n = PackFileRead(chunk.data(), 1, piece, file.get())) > 0)
                got.append(chunk, 0, n);
            EXPECT_EQ(got.size(), data.size());
            EXPECT_TRUE(got == data);
            // After everything is read, Eof reports 1 and Tell reports the full size.
            EXPECT_EQ(PackFileEof(file.get()), 1);
            EXPECT_EQ(PackFileTell(file.get()), static_cast<long>(data.size()));
        }
    }
}

TEST_F(PackFileTest, AReadPastTheEndReturnsOnlyTheWholeItemsDelivered)
{
    ZipWriter zip;
    zip.Add("Data/ten.bin", std::string("0123456789"), Method::Stored);
    zip.Add("Data/ten.z", std::string("0123456789"), Method::Deflated);
    WriteBytes("Pack.qa", zip.Finish());

    for (const char* path : {"Pack/Data/ten.bin", "Pack/Data/ten.z"}) {
        SCOPED_TRACE(path);
        Handle file = Open(path);
        ASSERT_TRUE(file);
        char buffer[32] = {};
        // The last two bytes are still copied, as the string check shows, and the position moves
        // to 10.
        EXPECT_EQ(PackFileRead(buffer, 4, 8, file.get()), 2u); // 10 bytes: two whole items
        EXPECT_STREQ(buffer, "0123456789");
        EXPECT_EQ(PackFileTell(file.get()), 10);
        EXPECT_EQ(PackFileEof(file.get()), 1);
        EXPECT_EQ(PackFileRead(buffer, 1, 1, file.get()), 0u);
        // An item size of zero returns 0 items, whatever the count.
        EXPECT_EQ(PackFileRead(buffer, 0, 5, file.get()), 0u);
    }
}

TEST_F(PackFileTest, SeeksWithinStoredAndDeflatedMembers)
{
    const std::string data = SampleText(150000, 3);
    ZipWriter zip;
    zip.Add("Data/s.bin", data, Method::Stored);
    zip.Add("Data/d.bin", data, Method::Deflated);
    WriteBytes("Pack.qa", zip.Finish());

    struct Step {
        long offset;
        int origin;
        int result;   // 0 success
        long tell;    // where the handle stands afterwards
    };
    const long size = static_cast<long>(data.size());
    // Each step seeks and checks the position. It then reads up to 8 bytes, compares them with
    // data at that offset, and seeks back, so the next step starts from this step's position.
    const Step steps[] = {
        {1000, SEEK_SET, 0, 1000},
        {0, SEEK_CUR, 0, 1000},        // to the current position: nothing happens
        {-500, SEEK_CUR, 0, 500},      // backwards: restarts the member
        {-10, SEEK_END, 0, size - 10},
        {120000, SEEK_SET, 0, 120000},
        {-1, SEEK_SET, 1, 120000},     // before the start: refused, unmoved
        {1, SEEK_END, 1, 120000},      // past the end: refused, unmoved
        {0, 7, 1, 120000},             // no such origin
        {0, SEEK_END, 0, size},
        {0, SEEK_SET, 0, 0},
    };
    for (const char* path : {"Pack/Data/s.bin", "Pack/Data/d.bin"}) {
        Handle file = Open(path);
        ASSERT_TRUE(file);
        for (const Step& step : steps) {
            SCOPED_TRACE(std::string(path) + " seek " + std::to_string(step.offset) + "/" + std::to_string(step.origin));
            EXPECT_EQ(PackFileSeek(file.get(), step.offset, step.origin) != 0, step.result != 0);
            EXPECT_EQ(PackFileTell(file.get()), step.tell);
            char bytes[8] = {};
            const std::size_t got = PackFileRead(bytes, 1, sizeof bytes, file.get());
            // Near the end fewer bytes remain: at size - 10 all 8 are read, and at size none are.
            const std::size_t expected = std::min<std::size_t>(sizeof bytes, data.size() - step.tell);
            ASSERT_EQ(got, expected);
            EXPECT_EQ(std::string(bytes, got), data.substr(step.tell, got));
            // Seeking back to step.tell undoes the read, so each SEEK_CUR row counts from the
            // previous row's position: -500 from 1000 gives 500.
            ASSERT_EQ(PackFileSeek(file.get(), step.tell, SEEK_SET), 0);
        }
    }
}

TEST_F(PackFileTest, SeekingBackInADeflatedMemberReadsTheSameBytesAgain)
{
    const std::string data = SampleText(200000, 11);
    ZipWriter zip;
    zip.Add("Data/d.bin", data, Method::Deflated);
    WriteBytes("Pack.qa", zip.Finish());

    Handle file = Open("Pack/Data/d.bin");
    ASSERT_TRUE(file);
    std::string first(data.size(), '\0');
    ASSERT_EQ(PackFileRead(first.data(), 1, first.size(), file.get()), data.size());
    // After the full read the handle stands at the end. Seeking back to 70000 must rebuild the
    // inflated state from the member's start.
    ASSERT_EQ(PackFileSeek(file.get(), 70000, SEEK_SET), 0);
    std::string again(data.size() - 70000, '\0');
    ASSERT_EQ(PackFileRead(again.data(), 1, again.size(), file.get()), again.size());
    // Checking the first read as well shows the seek did not disturb bytes already delivered.
    EXPECT_TRUE(first == data);
    EXPECT_TRUE(again == data.substr(70000));
}

// With a null handle or path each call returns its failure value: 0 items, a null line, 1 for seek
// and end of file, -1 for close, and a null or false answer for open and exists.
TEST(PackFileNullHandle, EveryOperationAnswersWithoutTouchingIt)
{
    char buffer[4];
    EXPECT_EQ(PackFileRead(buffer, 1, 4, nullptr), 0u);
    EXPECT_EQ(PackFileGets(buffer, 4, nullptr), nullptr);
    EXPECT_EQ(PackFileSeek(nullptr, 0, SEEK_SET), 1);
    EXPECT_EQ(PackFileEof(nullptr), 1);
    EXPECT_EQ(PackFileClose(nullptr), -1);
    EXPECT_EQ(PackFileOpen(nullptr, "rb"), nullptr);
    // A null mode refuses even when a path is given.
    EXPECT_EQ(PackFileOpen("GameData/x", nullptr), nullptr);
    EXPECT_FALSE(PackFileExists(nullptr));
}

TEST_F(PackFileTest, LinesOfArchivedTextKeepEmptyLinesAndLoseTheirLineEnds)
{
    const std::string text = "first\r\n\r\nthird\r\nlone\rcr\r\n\r\nlast";
    ZipWriter zip;
    zip.Add("Text/stored.txt", text, Method::Stored);
    zip.Add("Text/deflated.txt", text, Method::Deflated);
    WriteBytes("Pack.qa", zip.Finish());
    WriteText("Pack/Text/plain.txt", text);

    // Collects every line PackFileGets returns with an n-byte buffer. A path that does not open
    // gives an empty list, which fails the comparisons.
    const auto lines = [](const char* path, const char* mode, int n) {
        std::vector<std::string> result;
        Handle file = Open(path, mode);
        if (!file)
            return result;
        std::vector<char> buffer(n);
        while (PackFileGets(buffer.data(), n, file.get()))
            result.emplace_back(buffer.data());
        return result;
    };
    // In text mode an archived member's lines lose their "\r\n", while a lone '\r' inside a line
    // stays, as in "lone\rcr".
    const std::vector<std::string> textLines{"first", "", "third", "lone\rcr", "", "last"};
    // With n = 3 each call returns at most two characters. A piece that ends right before a line
    // end, like "t" after "rs", still consumes that end, so the empty second line arrives as its
    // own "".
    for (const char* path : {"Pack/Text/stored.txt", "Pack/Text/deflated.txt"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(lines(path, "rt", 64), textLines);
        // Mode "r" without 't' reads as text too.
        EXPECT_EQ(lines(path, "r", 64), textLines);
        // Binary mode keeps the carriage returns.
        EXPECT_EQ(lines(path, "rb", 64),
                  (std::vector<std::string>{"first\r", "\r", "third\r", "lone\rcr\r", "\r", "last"}));
        // A line longer than n - 1 comes in pieces.
        EXPECT_EQ(lines(path, "rt", 3), (std::vector<std::string>{"fi", "rs", "t", "", "th", "ir", "d", "lo", "ne",
                                                                   "\rc", "r", "", "la", "st"}));
    }
    // A plain file in text mode goes through fgets, which keeps the newline.
    EXPECT_EQ(lines("Pack/Text/plain.txt", "rt", 64),
              (std::vector<std::string>{"first\n", "\n", "third\n", "lone\rcr\n", "\n", "last"}));
}

TEST_F(PackFileTest, TextModeReadsDropTheCarriageReturnOfCrlfWhereverReadsSplit)
{
    std::string text;
    // Rows cycle through "line\r\n", a bare "\r\n" and "cr\ralone\r". The last '\r' of that third
    // row is followed by the next row's 'l', so it must stay.
    for (int i = 0; i < 2000; ++i)
        text += (i % 3 == 0) ? "line\r\n" : (i % 3 == 1 ? "\r\n" : "cr\ralone\r");
    text += "\r"; // a carriage return at the very end stays
    std::string expected;
    // expected drops only the '\r' of each "\r\n" pair and keeps every other byte, including the
    // final lone '\r'.
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
            expected += text[i];
    }
    ZipWriter zip;
    zip.Add("Text/s.txt", text, Method::Stored);
    zip.Add("Text/d.txt", text, Method::Deflated);
    WriteBytes("Pack.qa", zip.Finish());
    WriteText("Pack/Text/plain.txt", text);

    for (const char* path : {"Pack/Text/s.txt", "Pack/Text/d.txt", "Pack/Text/plain.txt"}) {
        // Pieces of 1, 2, 5 and 6 bytes end reads between '\r' and '\n' at many points, so whether
        // to drop a '\r' must be decided across calls.
        for (std::size_t piece : {std::size_t{1}, std::size_t{2}, std::size_t{5}, std::size_t{6}, std::size_t{4096}}) {
            SCOPED_TRACE(std::string(path) + " in pieces of " + std::to_string(piece));
            Handle file = Open(path, "rt");
            ASSERT_TRUE(file);
            std::string got;
            std::string chunk(piece, '\0');
            std::size_t n;
            while ((n = PackFileRead(chunk.data(), 1, piece, file.get())) > 0)
                got.append(chunk, 0, n);
            EXPECT_TRUE(got == expected);
            EXPECT_NE(PackFileEof(file.get()), 0);
        }
    }
    // Binary mode returns the deflated text byte for byte.
    EXPECT_TRUE(ReadWhole("Pack/Text/d.txt", "rb") == text);
}

TEST_F(PackFileTest, MembersWhoseNamesShareAHashAreToldApartByName)
{
    // "a~" and "b_" hash alike: 97 * 31 + 126 == 98 * 31 + 95.
    ASSERT_EQ(PackFileHashName("Text/a~.txt"), PackFileHashName("Text/b_.txt"));
    ZipWriter zip;
    zip.Add("Text/a~.txt", std::string("first of two"), Method::Deflated);
    zip.Add("Text/b_.txt", std::string("second of two"), Method::Stored);
    WriteBytes("Pack.qa", zip.Finish());

    // Both members share one hash, so the lookup must compare the folded names; the upper-case
    // "A~.TXT" still finds a~.txt.
    EXPECT_EQ(ReadWhole("Pack/Text/b_.txt"), "second of two");
    EXPECT_EQ(ReadWhole("Pack/Text/A~.TXT"), "first of two");
    EXPECT_TRUE(PackFileExists("Pack/Text/a~.txt"));
    // Same hash again, different name: not a member.
    ASSERT_EQ(PackFileHashName("Text/c@.txt"), PackFileHashName("Text/a~.txt"));
    // "c@" collides too: 99 * 31 + 64 = 3133, the same as 97 * 31 + 126. A hash match alone must
    // open nothing.
    EXPECT_FALSE(Open("Pack/Text/c@.txt"));
    EXPECT_FALSE(PackFileExists("Pack/Text/c@.txt"));
}

TEST_F(PackFileTest, MemberNamesStoredWithBackslashesAreFound)
{
    ZipWriter zip;
    // The member name is stored with backslashes, yet lookups with either slash and any case find
    // it.
    zip.Add("Models\\Tank\\t.q3d", std::string("tank"), Method::Deflated);
    WriteBytes("Pack.qa", zip.Finish());
    EXPECT_EQ(ReadWhole("Pack/models/tank/T.q3d"), "tank");
    EXPECT_EQ(ReadWhole("Pack\\Models\\Tank\\t.q3d"), "tank");
}

TEST_F(PackFileTest, ParentFolderPartsResolveOrRefuseThePath)
{
    ZipWriter zip;
    zip.Add("Text/readme.txt", std::string("readme"), Method::Stored);
    zip.Add("Text/odd..name.txt", std::string("odd"), Method::Stored);
    WriteBytes("GameData.qa", zip.Finish());

    struct Case {
        std::string path;
        bool opens;
    };
    // Each ".." removes the part before it. A ".." with nothing to remove, ".." inside a name, or
    // a path that ends on a folder is refused. "GameData/Text/readme.txt" is 24 characters, so 47
    // repeats make 259 and open, while 48 make 264 and are refused, even though the ".." parts
    // would collapse.
    const Case cases[] = {
        {"GameData/Text/readme.txt", true},
        {"GameData/Models/../Text/readme.txt", true},
        {"A/B/../../GameData/Text/readme.txt", true},
        {"GameData\\X\\Y\\..\\..\\Text\\readme.txt", true},
        {"../GameData/Text/readme.txt", false},         // no folder before the ".."
        {"GameData/../../GameData/Text/readme.txt", false},
        {"GameData/Text/odd..name.txt", false},          // ".." inside a name
        {"GameData/a..b/../Text/readme.txt", false},
        {"GameData/Text/..", false},                     // names a folder
        {Repeat("X/../", 47) + "GameData/Text/readme.txt", true},  // 259 characters
        {Repeat("X/../", 48) + "GameData/Text/readme.txt", false}, // 264: too long, refused
        {Repeat("X/../", 400) + "GameData/Text/readme.txt", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        Handle file = Open(c.path.c_str());
        EXPECT_EQ(static_cast<bool>(file), c.opens);
        if (file) {
            // ReadWhole opens the path again by itself, and the content shows the path resolved to
            // readme.txt.
            EXPECT_EQ(ReadWhole(c.path.c_str()), "readme");
        }
    }
}

TEST_F(PackFileTest, ExistsConsultsOnlyArchivesAlreadyOpen)
{
    ZipWriter zip;
    zip.Add("Models/a.q3d", std::string("a"), Method::Stored);
    WriteBytes("GameData.qa", zip.Finish());
    WriteText("GameData/Models/plain.q3d", "plain");

    EXPECT_FALSE(PackFileExists("GameData/Models/a.q3d")); // GameData.qa is not open yet
    EXPECT_FALSE(Open("GameData/Models/missing.q3d"));      // opens and indexes GameData.qa
    EXPECT_TRUE(PackFileExists("GameData/Models/a.q3d"));   // the archive stayed open
    EXPECT_TRUE(PackFileExists("gamedata\\MODELS\\A.Q3D"));
    EXPECT_FALSE(PackFileExists("GameData/Models/plain.q3d")); // plain files are not consulted
    EXPECT_FALSE(PackFileExists("a.q3d"));
}

// The existence test answers as an open would, from the folder listings and the archives'
// indexes, without opening a plain file or a member.
TEST_F(PackFileTest, CanOpenAnswersAsAnOpenWouldWithoutOpeningTheFile)
{
    ZipWriter zip;
    zip.Add("Broken/b.bin", std::string("broken"), Method::Stored); // its local header is damaged below
    zip.Add("Models/a.q3d", SampleText(5000, 3), Method::Deflated);
    zip.Add("Text/readme.txt", std::string("readme"), Method::Stored);
    std::vector<std::uint8_t> bytes = zip.Finish();
    // Flipping the first byte damages the start of the archive, where Broken/b.bin's local header
    // lies, while the index still lists it. CanOpen must still give the same answer the open does.
    bytes[0] ^= 0xFF;
    WriteBytes("GameData.qa", bytes);
    WriteText("GameData/Plain/Notes.txt", "notes");
    // A folder named like a file must answer as opening a folder does.
    std::filesystem::create_directories("GameData/Folder.q3d");
    WriteText("loose.txt", "loose");

    const char* const paths[] = {
        "GameData/Models/a.q3d",    "gamedata\\models\\A.Q3D",  "GameData/Text/readme.txt",
        "GameData/Plain/Notes.txt", "GAMEDATA/plain/notes.TXT", "loose.txt",
        "LOOSE.TXT",                "GameData/Broken/b.bin",    "GameData/Models/missing.q3d",
        "GameData/Folder.q3d",      "GameData/Plain",           "Other/Models/a.q3d",
        "GameData/Models/../Text/readme.txt", "../GameData/Text/readme.txt", "",
    };
    EXPECT_FALSE(Open("GameData/Models/missing.q3d")); // indexes GameData.qa before the count
    for (const char* path : paths) {
        SCOPED_TRACE(path);
        bool answer = false;
        // OpenCountsDuring records the files opened while the lambda runs; an empty map shows
        // CanOpen opened nothing.
        const std::map<std::string, int> opens = OpenCountsDuring([&] { answer = PackFileCanOpen(path); });
        // On failure the first opened path is printed to show what was touched.
        EXPECT_TRUE(opens.empty()) << opens.begin()->first;
        EXPECT_EQ(answer, Open(path) != nullptr);
    }
    EXPECT_FALSE(PackFileCanOpen(nullptr));
}

TEST_F(PackFileTest, HandlesOnOneArchiveReadInTurnWithoutDisturbingEachOther)
{
    const std::string one = SampleText(180000, 21);
    const std::string two = SampleText(90000, 22);
    const std::string three = SampleText(70000, 23);
    ZipWriter zip;
    zip.Add("Data/one.bin", one, Method::Deflated);
    zip.Add("Data/two.bin", two, Method::Stored);
    zip.Add("Data/three.bin", three, Method::Deflated);
    WriteBytes("Pack.qa", zip.Finish());

    Handle handles[] = {Open("Pack/Data/one.bin"), Open("Pack/Data/two.bin"), Open("Pack/Data/three.bin")};
    const std::string* expected[] = {&one, &two, &three};
    std::string got[3];
    bool progress = true;
    // Piece sizes follow piece * 3 % 20011 + 1 from 777, giving 777, 2332, 6997, 982 and so on, so
    // the three handles' reads interleave at changing lengths. The loop ends once a round gets no
    // bytes from any handle.
    for (std::size_t piece = 777; progress; piece = piece * 3 % 20011 + 1) {
        progress = false;
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(handles[i]);
            std::string chunk(piece, '\0');
            const std::size_t n = PackFileRead(chunk.data(), 1, piece, handles[i].get());
            got[i].append(chunk, 0, n);
            progress = progress || n > 0;
        }
    }
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(got[i] == *expected[i]) << "member " << i;
}

// The default extension is only observable in a fresh process, since setting ".qa" can never be
// undone; the death-test runner starts one.
TEST(PackFileExtension, StartsAsZipAndOnlyEverShortens)
{
    // The threadsafe style starts the child by running the test binary again rather than forking.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The death-test child runs this body again in a new process, so it makes and removes a
    // folder of its own.
    std::string folder = (std::filesystem::temp_directory_path() / "bexal-pack-ext-XXXXXX").string();
    // mkdtemp replaces the trailing XXXXXX in place and creates the folder; it returns null on
    // failure.
    ASSERT_NE(::mkdtemp(folder.data()), nullptr);
    ZipWriter zip;
    zip.Add("x.txt", std::string("zip member"), Method::Stored);
    PackFileTest::WriteBytes(folder + "/Data.zip", zip.Finish());
    PackFileTest::WriteBytes(folder + "/Data.qa", zip.Finish());
    // Three copies of one archive, so the open succeeds under whichever of these extensions is in
    // force.
    PackFileTest::WriteBytes(folder + "/Data.q", zip.Finish());
    const std::string path = folder + "/Data/x.txt";

    // True only when the path opens and then closes without error; closing a null handle returns
    // -1.
    const auto opens = [&path] { return PackFileClose(PackFileOpen(path.c_str(), "rb")) == 0; };
    // An extension is accepted only if it is no longer than the one in force. After ".qa", ".zip"
    // is refused and ".pk" is taken; after ".q", ".qa" is refused; a null extension returns 0.
    // Archives are closed between groups so the next open searches again under the extension then
    // set.
    EXPECT_EXIT(
        {
            bool ok = opens(); // found in Data.zip
            PackFileCloseArchives();
            ok = ok && PackFileSetArchiveExtension(".zip") == 1;
            ok = ok && PackFileSetArchiveExtension(".qa") == 1;
            ok = ok && PackFileSetArchiveExtension(".zip") == 0; // longer than ".qa": refused
            ok = ok && PackFileSetArchiveExtension(".pk") == 1;  // as long: taken
            ok = ok && PackFileSetArchiveExtension(".qa") == 1;
            ok = ok && opens();
            PackFileCloseArchives();
            ok = ok && PackFileSetArchiveExtension(".q") == 1;
            ok = ok && PackFileSetArchiveExtension(".qa") == 0;
            ok = ok && opens(); // Data.q
            ok = ok && PackFileSetArchiveExtension(nullptr) == 0;
            PackFileCloseArchives();
            std::filesystem::remove_all(folder);
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    // The parent removes the folder it made; the child removed its own before exiting.
    std::filesystem::remove_all(folder);
}

TEST_F(PackFileTest, AnEmptyFileAndAnEmptyMemberOpenAtTheirEnd)
{
    ZipWriter zip;
    zip.Add("Data/empty.s", std::string(), Method::Stored);
    zip.Add("Data/empty.d", std::string(), Method::Deflated);
    WriteBytes("Pack.qa", zip.Finish());
    // An empty plain file is checked alongside the two empty members.
    WriteText("Pack/Data/empty.plain", "");

    for (const char* path : {"Pack/Data/empty.s", "Pack/Data/empty.d", "Pack/Data/empty.plain"}) {
        SCOPED_TRACE(path);
        Handle file = Open(path, "rt");
        ASSERT_TRUE(file);
        char buffer[8];
        // A read and a line read both give nothing at once, and end of file is already reported.
        EXPECT_EQ(PackFileRead(buffer, 1, sizeof buffer, file.get()), 0u);
        EXPECT_EQ(PackFileGets(buffer, sizeof buffer, file.get()), nullptr);
        EXPECT_NE(PackFileEof(file.get()), 0);
    }
}

} // namespace

TEST_F(PackFileTest, ReadAllAppendsEveryByteOfPlainFilesAndMembersOfAnySize)
{
    // Sizes around the old 64 KiB read step, and a file larger than several of them.
    const std::size_t sizes[] = {0, 1, 65535, 65536, 65537, 300000};
    ZipWriter zip;
    for (std::size_t size : sizes) {
        // The seed is the size, so the second loop regenerates the same data to compare against.
        const std::string data = MixedBytes(size, std::uint32_t(size));
        WriteBytes("Plain/f" + std::to_string(size) + ".bin", Bytes(data));
        zip.Add("Data/s" + std::to_string(size) + ".bin", data, Method::Stored);
        zip.Add("Data/d" + std::to_string(size) + ".bin", data, Method::Deflated);
    }
    WriteBytes("Pack.qa", zip.Finish());
    for (std::size_t size : sizes) {
        const std::string data = MixedBytes(size, std::uint32_t(size));
        for (const std::string& path : {"Plain/f" + std::to_string(size) + ".bin", "Pack/Data/s" + std::to_string(size) + ".bin",
                                        "Pack/Data/d" + std::to_string(size) + ".bin"}) {
            SCOPED_TRACE(path);
            // Starting with "kept" shows that PackFileReadAll appends to the vector rather than
            // replacing its contents.
            std::vector<std::uint8_t> bytes = {'k', 'e', 'p', 't'};
            ASSERT_TRUE(PackFileReadAll(path.c_str(), bytes));
            EXPECT_TRUE(std::string(bytes.begin(), bytes.end()) == "kept" + data);
        }
    }
}

// Within a scope an archive that was missing is not looked for again, however the path is asked
// for; nested scopes keep the names until the outermost ends, and then a new archive is found.
TEST_F(PackFileTest, MissingArchivesAreRememberedOnlyWhileAScopeLives)
{
    ZipWriter zip;
    zip.Add("Models/a.q3d", std::string("member"), Method::Stored);
    const std::vector<std::uint8_t> archive = zip.Finish();

    // No archive exists yet, so the read fails.
    EXPECT_EQ(ReadWhole("GameData/Models/a.q3d"), "<not found>");
    WriteBytes("GameData.qa", archive);
    EXPECT_EQ(ReadWhole("GameData/Models/a.q3d"), "member") << "without a scope nothing is remembered";
    // Closing the archives and deleting the file puts GameData.qa back out of reach before the
    // scopes begin.
    PackFileCloseArchives();
    std::filesystem::remove("GameData.qa");
    {
        const PackFileMissingArchiveScope outer;
        {
            const PackFileMissingArchiveScope inner;
            // Inside the scopes this failed lookup records GameData.qa as missing, so writing the
            // archive next changes nothing while a scope lives.
            EXPECT_EQ(ReadWhole("GameData/Models/a.q3d"), "<not found>");
            WriteBytes("GameData.qa", archive);
            EXPECT_EQ(ReadWhole("GameData/Models/a.q3d"), "<not found>");
        }
        // The inner scope has ended, but the outer one keeps the record, and CanOpen consults it
        // too.
        EXPECT_FALSE(PackFileCanOpen("GameData/Models/a.q3d"));
        EXPECT_EQ(ReadWhole("gamedata\\models\\a.q3d"), "<not found>") << "the name as built is remembered in any case";
    }
    // The end of the outer scope clears the record, and the archive written earlier is found.
    EXPECT_EQ(ReadWhole("GameData/Models/a.q3d"), "member");
    EXPECT_TRUE(PackFileCanOpen("GameData/Models/a.q3d"));
}

// A folder whose archives were all missing is answered without its candidates, but only for paths
// of the same candidates: a deeper folder's own archive is still found.
TEST_F(PackFileTest, AFolderFreeOfArchivesHidesNoDeeperArchive)
{
    ZipWriter zip;
    zip.Add("a.q3d", std::string("deeper"), Method::Stored);
    WriteBytes("GameData/Models/Sub.qa", zip.Finish());
    ZipWriter other;
    other.Add("x.q3d", std::string("other"), Method::Stored);
    // Models.pk uses an extension other than the one in force, so it is ignored until ".pk" is set
    // below.
    WriteBytes("GameData/Models.pk", other.Finish());
    const PackFileMissingArchiveScope scope;
    // None of these names a file or member: the first two are absent, and the last two end on a
    // folder.
    for (const char* path : {"GameData/Models/x.q3d", "gamedata/MODELS/y.q3d", "GameData/Models/", "GameData/Models/Sub/"}) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(PackFileCanOpen(path));
        EXPECT_EQ(ReadWhole(path), "<not found>");
    }
    // Sub.qa is looked for under the deeper folder and found, even though the archives of its
    // parent folders were recorded missing.
    EXPECT_TRUE(PackFileCanOpen("GameData/Models/Sub/a.q3d"));
    EXPECT_EQ(ReadWhole("gamedata/models/sub/a.q3d"), "deeper");

    // Set again to the one in force, the extension keeps what was learnt; another one is looked
    // for in the same folders.
    ASSERT_EQ(PackFileSetArchiveExtension(".qa"), 1);
    EXPECT_FALSE(PackFileCanOpen("GameData/Models/x.q3d"));
    ASSERT_EQ(PackFileSetArchiveExtension(".pk"), 1);
    // Under ".pk" the folder's Models.pk is looked for, and it serves x.q3d inside the same scope.
    EXPECT_EQ(ReadWhole("GameData/Models/x.q3d"), "other");
    // Restores ".qa", which is as long as ".pk" and therefore accepted.
    ASSERT_EQ(PackFileSetArchiveExtension(".qa"), 1);
}
