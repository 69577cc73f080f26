// The test programs' own harness (tests/support/TestMain.cpp): the cases of a suite run in one
// process, yet each starts in an empty working folder of its own, so that what one case leaves
// there can neither help nor spoil the next. Each case below checks that it starts alone and then
// leaves a file behind; run together, whichever runs second sees the first's file if folders are
// shared.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace {

std::set<std::string>& FoldersSeen()
{
    static std::set<std::string> folders;
    return folders;
}

void StartsInAFreshFolderAndLeavesAFile()
{
    const std::filesystem::path here = std::filesystem::current_path();
    EXPECT_TRUE(std::filesystem::is_empty(here)) << here << " holds what an earlier case left";
    EXPECT_TRUE(FoldersSeen().insert(here.string()).second) << here << " was an earlier case's folder";
    std::ofstream("left-behind.txt") << "from an earlier case\n";
    std::filesystem::current_path(std::filesystem::temp_directory_path());
}

TEST(CaseFolderTest, TheFirstCaseStartsInAnEmptyFolderOfItsOwn) { StartsInAFreshFolderAndLeavesAFile(); }

TEST(CaseFolderTest, TheSecondCaseStartsInAnEmptyFolderOfItsOwn) { StartsInAFreshFolderAndLeavesAFile(); }

TEST(CaseFolderTest, TheThirdCaseStartsInAnEmptyFolderOfItsOwn) { StartsInAFreshFolderAndLeavesAFile(); }

} // namespace
