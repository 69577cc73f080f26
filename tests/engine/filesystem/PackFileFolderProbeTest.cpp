#include "tests/engine/filesystem/PackFileFixture.h"

#include "engine/filesystem/PackFileFolderProbe.h"

namespace {

using Method = ZipWriter::Method;

} // namespace

// A probe of one folder answers as PackFileCanOpen does for every path, whether the name is in
// its listing, in another letter case, in an archive only, missing, a folder, or in another folder.
TEST_F(PackFileTest, FolderProbeAnswersAsCanOpenWould)
{
    ZipWriter zip;
    zip.Add("Voices/Kill03.wav", std::string("archived"), Method::Stored);
    WriteBytes("Sound.qa", zip.Finish());
    WriteText("Sound/Voices/Kill01.wav", "one");
    WriteText("Sound/Voices/kill02.WAV", "two");
    std::filesystem::create_directories("Sound/Voices/Kill04.wav");
    WriteText("Sound/Other/Kill05.wav", "elsewhere");
    WriteText("Top01.wav", "top");

    struct Case {
        const char* folder;
        const char* path;
        bool opens;
    };
    const Case cases[] = {
        {"Sound/Voices", "Sound/Voices/Kill01.wav", true},     // listed
        {"sound\\voices\\", "sound\\voices\\KILL01.wav", true}, // either slash, any case
        {"Sound/Voices", "Sound/Voices/Kill02.wav", true},     // listed in another case
        {"Sound/Voices", "Sound/Voices/Kill03.wav", true},     // an archive member only
        {"Sound/Voices", "Sound/Voices/Kill04.wav", false},    // a folder
        {"Sound/Voices", "Sound/Voices/Kill06.wav", false},    // missing
        {"Sound/Voices", "Sound/Other/Kill05.wav", true},      // not the probe's folder
        {"Sound/Missing", "Sound/Missing/Kill01.wav", false},  // no such folder
        {"Sound/Missing", "Sound/Voices/Kill03.wav", true},    // no such folder, still archived
        {"", "Top01.wav", true},                               // the working folder
        {"Sound/Voices/..", "Sound/Voices/../Voices/Kill01.wav", true},
        {"Sound/Voices", nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.folder) + " | " + (c.path ? c.path : "(null)"));
        const PackFileFolderProbe probe(c.folder);
        EXPECT_EQ(probe.CanOpen(c.path), c.opens);
        EXPECT_EQ(PackFileCanOpen(c.path), c.opens);
    }
}
