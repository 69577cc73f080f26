// The campaign's files and saved blocks that once broke a reader, read through the entry of the
// campaign's fuzzing target.
#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "tests/fuzz/ReaderEntries.h"

namespace fs = std::filesystem;

TEST(CampaignRegressions, EveryCampaignFileKeepsTheReadersPromises)
{
    const fs::path folder = fs::path(BEXAL_SOURCE_DIR) / "tests/fuzz/regressions/campaign";
    int count = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        EXPECT_EQ(readers::ReadCampaignFilesBytes(bytes.data(), bytes.size()), "") << entry.path().filename();
        ++count;
    }
    EXPECT_GT(count, 0);
}
