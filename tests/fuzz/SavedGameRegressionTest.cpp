// Saved games whole that once broke the reader, and the demo mission's own save, read into the
// running demo mission through the entry its fuzzing target uses, under whatever sanitizers the
// build has.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "tests/fuzz/ReaderEntries.h"

namespace {

namespace fs = std::filesystem;

// The demo mission runs once a process in a folder with the demo data linked, which it keeps to
// the process's end.
class SavedGameRegressions : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        folder = fs::current_path() / ("saved-games-" + std::to_string(getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        for (const fs::directory_entry& entry : fs::directory_iterator(BEXAL_DATA_DIR))
            if (entry.is_directory())
                fs::create_directory_symlink(entry.path(), folder / entry.path().filename());
        fs::current_path(folder);
    }
    static void TearDownTestSuite()
    {
        fs::current_path(folder.parent_path());
        fs::remove_all(folder);
    }
    static fs::path folder;
};

fs::path SavedGameRegressions::folder;

TEST_F(SavedGameRegressions, TheDemoSaveAndEverySavedGameFileKeepTheReadersPromises)
{
    const auto seeds = readers::MakeSavedGameSeeds();
    ASSERT_EQ(seeds.size(), 1u) << "the demo mission did not start";
    EXPECT_EQ(readers::ReadSavedGameBytes(seeds[0].data(), seeds[0].size()), "") << "the demo save";
    int files = 0;
    for (const auto& entry : fs::directory_iterator(fs::path(BEXAL_SOURCE_DIR) / "tests/fuzz/regressions/savegame")) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        EXPECT_EQ(readers::ReadSavedGameBytes(bytes.data(), bytes.size()), "") << entry.path().filename();
        ++files;
    }
    EXPECT_GT(files, 0);
}

} // namespace
