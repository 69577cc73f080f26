#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>
#include <utility>

#include <unistd.h>

namespace {

std::filesystem::path MakeTemporaryFolder()
{
    std::error_code error;
    std::string pattern = (std::filesystem::temp_directory_path(error) / "bexal-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        std::cerr << "tests: cannot make a temporary working folder from " << pattern << "\n";
        std::exit(1);
    }
    return pattern;
}

// Every test process works in a folder of its own under the system's temporary folder, removed
// when the process ends: a test that writes a relative path leaves nothing in the build or the
// checkout, and two test processes never see each other's files.
class TemporaryWorkingFolder {
public:
    TemporaryWorkingFolder()
        : folder(MakeTemporaryFolder())
    {
        std::error_code error;
        previous = std::filesystem::current_path(error);
        std::filesystem::current_path(folder);
    }
    ~TemporaryWorkingFolder()
    {
        std::error_code error;
        std::filesystem::current_path(previous, error);
        std::filesystem::remove_all(folder, error);
    }
    TemporaryWorkingFolder(const TemporaryWorkingFolder&) = delete;
    TemporaryWorkingFolder& operator=(const TemporaryWorkingFolder&) = delete;

private:
    std::filesystem::path previous;
    std::filesystem::path folder;
};

// Cases of one suite share a process (cmake/BexalTestGroups.cmake), but each still starts in an
// empty folder of its own, as if it ran alone: what one case wrote can neither help nor spoil the
// next. The folder is removed after the case, and the case's changes of the working folder end
// with it. A suite that set a working folder of its own for its cases (in its SetUpTestSuite)
// keeps it.
class FolderPerCase : public testing::EmptyTestEventListener {
public:
    explicit FolderPerCase(std::filesystem::path processFolder)
        : processFolder(std::move(processFolder))
    {
    }
    void OnTestStart(const testing::TestInfo&) override
    {
        std::error_code error;
        caseFolder.clear();
        if (std::filesystem::current_path(error) != processFolder)
            return;
        caseFolder = MakeTemporaryFolder();
        std::filesystem::current_path(caseFolder);
    }
    void OnTestEnd(const testing::TestInfo&) override
    {
        if (caseFolder.empty())
            return;
        std::error_code error;
        std::filesystem::current_path(processFolder, error);
        std::filesystem::remove_all(caseFolder, error);
    }

private:
    std::filesystem::path processFolder;
    std::filesystem::path caseFolder;
};

} // namespace

// Every test runs headless, whether started by ctest or by hand: OpenGL on Mesa through EGL with no
// display, and sound on OpenAL's null device. A value already set by the caller wins.
int main(int argc, char** argv)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("ALSOFT_DRIVERS", "null", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    testing::InitGoogleTest(&argc, argv);
    TemporaryWorkingFolder folder;
    testing::UnitTest::GetInstance()->listeners().Append(new FolderPerCase(std::filesystem::current_path()));
    return RUN_ALL_TESTS();
}
