/*
 * Tests the case-insensitive file layer: resolving a path by matching each part against what
 * exists, whatever its case or slash style; opening files through it, with text mode dropping
 * carriage returns; whole-file reads; path splitting; wildcard matching; and folder listing. The
 * fixture makes a fresh temporary folder the working folder, so the relative paths in every case
 * land inside it. It puts the previous working folder back before deleting the tree. Write makes
 * any missing parent folders, so one call lays out a file deep in a tree, and ReadAll drains an
 * open stream.
 */
#include "platform/os/Directory.h"
#include "platform/os/File.h"
#include "platform/os/Path.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using platform::os::ResolvePath;

// A fresh folder per test, made the working folder, as the game runs inside its data folder.
class OsFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the trailing six X in place, so the pattern has to be a writable
        // buffer, which data() of a std::string is.
        std::string pattern = (fs::temp_directory_path() / "bexal-os-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root = pattern;
        // Saved before the change, so TearDown can go back to it.
        previous = fs::current_path();
        fs::current_path(root);
    }

    void TearDown() override
    {
        // Leaving the tree first means remove_all never deletes the folder the process is standing
        // in.
        fs::current_path(previous);
        fs::remove_all(root);
    }

    static void Write(const fs::path& path, std::string_view bytes)
    {
        // A bare name has an empty parent path, so "." stands in for it and create_directories has
        // a real path to make.
        fs::create_directories(fs::path(path).parent_path().empty() ? "." : fs::path(path).parent_path());
        std::ofstream out(path, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }

    static std::string ReadAll(std::FILE* file)
    {
        std::string text;
        char chunk[7]; // small, so reads cross many chunk edges
        std::size_t got;
        // fread returns 0 at end of file, which ends the loop, and a short last chunk is appended
        // with its real count.
        while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
            text.append(chunk, got);
        return text;
    }

    fs::path root;
    fs::path previous;
};

TEST_F(OsFileTest, ResolvesCaseAndSlashesToTheExistingPath)
{
    Write("GameData/Models/Box.Q3D", "box");
    Write("GameData/readme.TXT", "readme");
    Write("Saves/a.sav", "a");
    // Two folders whose names differ only in case: a name is looked for in the one spelled.
    Write("Data/x.txt", "x");
    Write("data/y.txt", "y");

    struct Case {
        const char* asked;
        const char* expected; // empty: nothing matches
    };
    // Each part resolves to one folder, with no trying of others. "data" exists exactly as
    // spelled, so "data/x.txt" looks only inside it and fails. "DATA" has no exact match and picks
    // "Data", where y.txt is absent. Separators come back as single slashes, while "." and ".."
    // pass through as given.
    const Case cases[] = {
        {"GameData/Models/Box.Q3D", "GameData/Models/Box.Q3D"},
        {"gamedata/models/box.q3d", "GameData/Models/Box.Q3D"},
        {"GAMEDATA\\MODELS\\BOX.Q3D", "GameData/Models/Box.Q3D"},
        {"GameData\\Models/box.q3d", "GameData/Models/Box.Q3D"},
        {"GameData//Models/box.q3d", "GameData/Models/Box.Q3D"},
        {"./gamedata/README.txt", "./GameData/readme.TXT"},
        {"gamedata/models/../README.txt", "GameData/Models/../readme.TXT"},
        {"gamedata/models", "GameData/Models"},
        {"gamedata/missing.txt", ""},
        {"missing/box.q3d", ""},
        {"GameData/Models/Box.Q3D/more", ""},
        {"saves/A.SAV", "Saves/a.sav"},
        {"data/x.txt", ""},
        {"DATA/x.txt", "Data/x.txt"},
        {"Data/y.txt", ""},
        {"DATA/y.txt", ""},
        {"data/Y.TXT", "data/y.txt"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        const auto resolved = ResolvePath(c.asked);
        // An empty expected string means no path may be returned.
        if (*c.expected == '\0') {
            EXPECT_FALSE(resolved.has_value());
        } else {
            // ASSERT, not EXPECT, so the dereference below never touches an empty optional.
            ASSERT_TRUE(resolved.has_value());
            EXPECT_EQ(*resolved, c.expected);
        }
    }
}

TEST_F(OsFileTest, ResolvesAbsolutePathsAndPrefersTheExactName)
{
    Write("Data/a.txt", "lower");
    Write("Data/A.txt", "upper");
    Write("Data/b.txt", "b");

    // Exact spellings win, even when another entry differs only in case.
    EXPECT_EQ(ResolvePath("Data/a.txt"), "Data/a.txt");
    EXPECT_EQ(ResolvePath("Data/A.txt"), "Data/A.txt");
    // Neither spelling asked for: the first in byte order, whatever order the folder lists.
    EXPECT_EQ(ResolvePath("data/A.TXT"), "Data/A.txt");

    // The root part comes back as given, while the parts below it take the spelling on disk.
    const std::string absolute = (root / "DATA" / "B.TXT").string();
    EXPECT_EQ(ResolvePath(absolute), (root / "Data" / "b.txt").string());
}

TEST_F(OsFileTest, WritesGoIntoTheExistingFolderUnderTheNameGiven)
{
    fs::create_directories("Saves");
    // Only the folder part must exist: "SAVES" becomes "Saves", and the new file keeps the name as
    // written.
    std::FILE* file = platform::os::OpenFile("SAVES\\New.sav", "wb");
    ASSERT_NE(file, nullptr);
    std::fputs("x", file);
    std::fclose(file);
    EXPECT_TRUE(fs::exists("Saves/New.sav"));
    // A missing folder is not created, so the open fails.
    EXPECT_EQ(platform::os::OpenFile("NoFolder/New.sav", "wb"), nullptr);

    // Writing to a file that exists in another case replaces that file.
    file = platform::os::OpenFile("saves/new.SAV", "wb");
    ASSERT_NE(file, nullptr);
    std::fputs("yz", file);
    std::fclose(file);
    EXPECT_EQ(fs::file_size("Saves/New.sav"), 2u);
    // No second file with the new spelling appears beside the old one.
    EXPECT_FALSE(fs::exists("Saves/new.SAV"));
}

TEST_F(OsFileTest, TextModeDropsTheCarriageReturnOfEachLineEnd)
{
    // Only a CR that comes right before an LF is dropped. The lone CR in "lone\rcr" stays. The 34
    // bytes on disk read as 30.
    const std::string crlf = "first\r\n\r\nthird line\r\nlone\rcr\r\nlast";
    Write("Data/Text.txt", crlf);

    std::FILE* text = platform::os::OpenFile("data/text.TXT", "rt");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(ReadAll(text), "first\n\nthird line\nlone\rcr\nlast");

    // The size and offsets are those of the text without the dropped bytes.
    ASSERT_EQ(std::fseek(text, 0, SEEK_END), 0);
    // 34 bytes less the 4 dropped CRs gives 30.
    EXPECT_EQ(std::ftell(text), 30);
    // Offset 7 is "first\n" (6) plus the empty line (1), the start of "third line". After fgets
    // the offset is 7 + 11 = 18.
    ASSERT_EQ(std::fseek(text, 7, SEEK_SET), 0);
    char line[64];
    ASSERT_NE(std::fgets(line, sizeof line, text), nullptr);
    EXPECT_STREQ(line, "third line\n");
    EXPECT_EQ(std::ftell(text), 18);
    std::fclose(text);

    // "r" is text mode as well; fgets sees the empty line.
    text = platform::os::OpenFile("Data/Text.txt", "r");
    ASSERT_NE(text, nullptr);
    std::vector<std::string> lines;
    while (std::fgets(line, sizeof line, text))
        lines.emplace_back(line);
    std::fclose(text);
    EXPECT_EQ(lines, (std::vector<std::string>{"first\n", "\n", "third line\n", "lone\rcr\n", "last"}));

    // Binary mode gives back every CR as written.
    std::FILE* binary = platform::os::OpenFile("Data/Text.txt", "rb");
    ASSERT_NE(binary, nullptr);
    EXPECT_EQ(ReadAll(binary), crlf);
    std::fclose(binary);
}

TEST_F(OsFileTest, OpenRefusesFoldersMissingFilesAndBadModes)
{
    Write("Data/x.txt", "x");
    // A folder is refused whether it is spelled exactly or in another case.
    EXPECT_EQ(platform::os::OpenFile("Data", "rb"), nullptr);
    EXPECT_EQ(platform::os::OpenFile("data", "rt"), nullptr);
    EXPECT_EQ(platform::os::OpenFile("Data/y.txt", "rb"), nullptr);
    // "q" is not an open mode, so the open fails even though the file exists.
    EXPECT_EQ(platform::os::OpenFile("Data/x.txt", "q"), nullptr);
    EXPECT_EQ(platform::os::OpenFile(nullptr, "rb"), nullptr);

    Write("Data/empty.txt", "");
    std::FILE* empty = platform::os::OpenFile("Data/EMPTY.txt", "rt");
    ASSERT_NE(empty, nullptr);
    char line[8];
    // An empty file in text mode gives no line and sets end-of-file at once.
    EXPECT_EQ(std::fgets(line, sizeof line, empty), nullptr);
    EXPECT_TRUE(std::feof(empty));
    std::fclose(empty);
}

// A whole-file read appends exactly the file's bytes, found as an open would find it; what
// refuses an open refuses the read too and leaves the bytes as they were.
TEST_F(OsFileTest, WholeFileReadsAppendTheFileOrLeaveTheBytesAlone)
{
    // The bytes differ from one to the next, and a zero byte is among them (at i = 0), so a read
    // that stops at a NUL or reorders chunks would show.
    std::string large(300000, '\0');
    for (std::size_t i = 0; i < large.size(); ++i)
        large[i] = char(i * 2654435761u >> 24);
    Write("Data/Large.bin", large);
    Write("Data/crlf.txt", "a\r\nb");
    Write("Data/empty.bin", "");

    const struct {
        const char* path;
        bool read;
        std::string bytes;
    } cases[] = {
        {"Data/Large.bin", true, large},
        {"data\\LARGE.BIN", true, large},
        {"Data/crlf.txt", true, "a\r\nb"}, // bytes as they are: no text mode
        {"Data/empty.bin", true, ""},
        {"Data/missing.bin", false, ""},
        {"Data", false, ""},
        {"", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // Every case starts from the same four bytes, so a read must append to them and a refusal
        // must leave exactly "kept".
        std::vector<std::uint8_t> bytes = {'k', 'e', 'p', 't'};
        EXPECT_EQ(platform::os::ReadWholeFile(c.path, bytes), c.read);
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "kept" + c.bytes);
    }
    std::vector<std::uint8_t> bytes;
    // A null path is refused, and the empty vector stays empty.
    EXPECT_FALSE(platform::os::ReadWholeFile(nullptr, bytes));
    EXPECT_TRUE(bytes.empty());

    // A file whose status tells no size still gives every byte it holds.
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    const std::string expected((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Guards against an empty expectation, which would let an empty read pass.
    ASSERT_FALSE(expected.empty());
    ASSERT_TRUE(platform::os::ReadWholeFile("/proc/self/cmdline", bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), expected);
}

TEST(OsPathSplit, SplitsLikeTheWindowsSplitter)
{
    struct Case {
        const char* path;
        const char* drive;
        const char* dir;
        const char* fname;
        const char* ext;
    };
    // The folder keeps its trailing separator. The extension runs from the last dot of the last
    // part and includes that dot, so the dot in "dir.v2" is not one. ".hidden" is all extension,
    // and a trailing "." is an extension of its own.
    const Case cases[] = {
        {"GameData/Models/box.q3d", "", "GameData/Models/", "box", ".q3d"},
        {"C:\\Game\\Maps\\map.tar.gz", "C:", "\\Game\\Maps\\", "map.tar", ".gz"},
        {"readme", "", "", "readme", ""},
        {"Saves/", "", "Saves/", "", ""},
        {"dir.v2/file", "", "dir.v2/", "file", ""},
        {".hidden", "", "", "", ".hidden"},
        {"mixed\\slash/name.", "", "mixed\\slash/", "name", "."},
        {"", "", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const platform::os::PathParts parts = platform::os::SplitPath(c.path);
        EXPECT_EQ(parts.drive, c.drive);
        EXPECT_EQ(parts.dir, c.dir);
        EXPECT_EQ(parts.fname, c.fname);
        EXPECT_EQ(parts.ext, c.ext);
    }
}

TEST(OsPathWildcard, MatchesWithoutRegardToCase)
{
    struct Case {
        const char* pattern;
        const char* name;
        bool matches;
    };
    // '*' matches any run, empty included, and '?' exactly one character. The whole name must
    // match. "*.*" matches a name that has no dot.
    const Case cases[] = {
        {"*.mis", "Demo.MIS", true},
        {"*.mis", "demo.mis.bak", false},
        {"*.mis", "mis", false},
        {"*", "anything", true},
        {"*.*", "noextension", true},
        {"save??.sav", "SAVE01.sav", true},
        {"save??.sav", "save1.sav", false},
        {"*_lod1.gr2", "Tank_LOD1.gr2", true},
        {"a*b*c", "aXbYbZc", true},
        {"a*b*c", "aXbYbZ", false},
        {"", "", true},
        {"", "x", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " / " + c.name);
        EXPECT_EQ(platform::os::MatchWildcard(c.pattern, c.name), c.matches);
    }
}

TEST_F(OsFileTest, ListsMatchingEntriesSortedByName)
{
    for (const char* name : {"b.sav", "A.SAV", "c.sav", "notes.txt", "a2.sav"})
        Write(fs::path("Saves") / name, "x");
    // A folder whose name fits the pattern is listed too, marked as a directory.
    fs::create_directories("Saves/Folder.sav");
    Write("first.mis", "m");
    Write("Second.MIS", "m");

    std::vector<std::string> names;
    for (const auto& entry : platform::os::ListDirectory("saves\\*.sav"))
        names.push_back(entry.name + (entry.isDirectory ? "/" : ""));
    // The order ignores case, so "A.SAV" comes before "a2.sav" and "Folder.sav" comes after
    // "c.sav". notes.txt does not fit the pattern.
    EXPECT_EQ(names, (std::vector<std::string>{"A.SAV", "a2.sav", "b.sav", "c.sav", "Folder.sav/"}));

    names.clear();
    for (const auto& entry : platform::os::ListDirectory("*.mis"))
        names.push_back(entry.name);
    EXPECT_EQ(names, (std::vector<std::string>{"first.mis", "Second.MIS"}));

    EXPECT_TRUE(platform::os::ListDirectory("Missing/*.sav").empty());
    // A pattern with no name part lists every entry: five files and one folder, with no "." or
    // "..".
    EXPECT_EQ(platform::os::ListDirectory("SAVES/").size(), 6u);
}

} // namespace
