// The saved-game file of the in-game state: writing through a temporary file, reading from memory
// with the running level kept in memory to fall back on.
#include "mission/MissionState.h"

#include "app/framework/Application.h"
#include "engine/core/EngineLog.h"
#include "engine/core/q3DError.h"
#include "engine/serial/SaveStream.h"
#include "mission/save/SaveGameLayout.h"
#include "mission/save/SaveGameReader.h"
#include "mission/save/SaveGameWriter.h"
#include "platform/os/Clock.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr std::uint64_t MaximumSaveBytes = 256u << 20;

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using OwnedFile = std::unique_ptr<std::FILE, FileCloser>;

// The file's stream closes it once; a close that fails (the last bytes not written) throws.
void CloseThrough(SaveStream& stream, OwnedFile& file)
{
    stream.file = file.release();
    StreamClose(&stream);
}

bool ReadWholeFile(const char* path, std::vector<std::uint8_t>& bytes)
{
    OwnedFile file(std::fopen(path, "rb"));
    if (!file)
        return false;
    std::error_code error;
    const std::uintmax_t length = std::filesystem::file_size(path, error);
    if (error || length > MaximumSaveBytes)
        throw q3DError("%s is not a saved game (%ju bytes)", path, error ? std::uintmax_t(0) : length);
    bytes.resize(std::size_t(length));
    if (length > 0 && std::fread(bytes.data(), 1, bytes.size(), file.get()) != bytes.size())
        throw q3DError("Can't read %s: %s", path, std::strerror(errno));
    return true;
}

} // namespace

std::uint32_t MissionState::SaveClockMs() const
{
    return loadingClock ? loadingClock() : platform::os::Milliseconds();
}

void MissionState::WriteSaveGame(SaveStream* stream, int stateKind)
{
    SaveGameWriter(*this, std::int64_t(std::time(nullptr)), SaveClockMs()).Write(*stream, stateKind);
}

std::vector<std::uint8_t> MissionState::SaveToMemory(int stateKind)
{
    // Written in place into a block far larger than a level's save, which costs no growing of a
    // stream; a game that does not fit (or a failure) goes through the growing stream below,
    // which raises any error again.
    constexpr std::uint32_t InPlaceBytes = 4u << 20;
    {
        const auto block = std::make_unique_for_overwrite<std::uint8_t[]>(InPlaceBytes);
        SaveStream stream = SaveStream::OnMemory(block.get(), InPlaceBytes);
        try {
            WriteSaveGame(&stream, stateKind);
            return std::vector<std::uint8_t>(block.get(), block.get() + stream.position);
        } catch (const q3DError&) {
        }
    }
    char* data = nullptr;
    std::size_t size = 0;
    std::FILE* memory = open_memstream(&data, &size);
    if (!memory)
        throw q3DError("Can't make a saved game in memory: %s", std::strerror(errno));
    OwnedFile file(memory);
    SaveStream stream = SaveStream::OnFile(file.get());
    std::vector<std::uint8_t> bytes;
    try {
        WriteSaveGame(&stream, stateKind);
        CloseThrough(stream, file);
    } catch (...) {
        file.reset();
        std::free(data);
        throw;
    }
    bytes.assign(data, data + size);
    std::free(data);
    return bytes;
}

bool MissionState::Save(const char* path)
{
    // While a level loads no screen is current yet: its start save is the mission's.
    int kind = Application::Instance()->GetStateKind();
    if (kind < SaveGameLayout::MenusKind || kind > SaveGameLayout::MissionKind)
        kind = SaveGameLayout::MissionKind;
    const std::filesystem::path target(path);
    std::error_code error;
    if (target.has_parent_path())
        std::filesystem::create_directories(target.parent_path(), error);
    // The previous save stays whole until the new one is complete.
    const std::string temporary = std::string(path) + ".tmp";
    OwnedFile file(std::fopen(temporary.c_str(), "wb"));
    if (!file)
        throw q3DError("Can't open %s in MissionState::Save", path);
    SaveStream stream = SaveStream::OnFile(file.get());
    try {
        WriteSaveGame(&stream, kind);
        CloseThrough(stream, file);
    } catch (...) {
        file.reset();
        std::remove(temporary.c_str());
        throw;
    }
    if (std::rename(temporary.c_str(), path) != 0) {
        const int cause = errno;
        std::remove(temporary.c_str());
        throw q3DError("Can't replace %s: %s", path, std::strerror(cause));
    }
    return true;
}

int MissionState::LoadAfterMultiplayerCheck(SaveStream* stream, bool applySession)
{
    return SaveGameReader(*this, SaveClockMs()).Read(*stream, applySession);
}

int MissionState::LoadSaveFromMemory(std::vector<std::uint8_t>& bytes, bool applySession)
{
    SaveGameReader::CheckHeader(bytes.data(), bytes.size());
    SaveStream stream = SaveStream::OnMemory(bytes.data(), std::uint32_t(bytes.size()));
    const int kind = LoadAfterMultiplayerCheck(&stream, applySession);
    if (stream.position != bytes.size())
        throw q3DError("Saved game: %zu bytes follow the end of the game", bytes.size() - stream.position);
    return kind;
}

bool MissionState::LoadSavedGame(const char* path)
{
    Application* application = Application::Instance();
    std::vector<std::uint8_t> bytes;
    std::vector<std::uint8_t> backup;
    const bool hadLevel = IsLevelLoaded() && application->GetStateKind() == SaveGameLayout::MissionKind;
    try {
        if (!ReadWholeFile(path, bytes))
            throw q3DError("%s not found", path);
        // A file of another version or kind is refused before anything of the game is touched.
        SaveGameReader::CheckHeader(bytes.data(), bytes.size());
        if (hadLevel)
            backup = SaveToMemory(SaveGameLayout::MissionKind);
    } catch (const q3DError& error) {
        LogToEngine("Error Loading %s: %s", path, error.GetText());
        application->ShowMessage(8000, "Error Loading: %s", error.GetText());
        return false;
    }

    int kind = -1;
    try {
        kind = LoadSaveFromMemory(bytes, true);
    } catch (const q3DError& error) {
        LogToEngine("Error Loading %s: %s", path, error.GetText());
        application->ShowMessage(8000, "Error Loading: %s", error.GetText());
        if (!hadLevel)
            return false;
        // The game as it was before the load, from the copy taken in memory.
        try {
            LoadSaveFromMemory(backup, true);
        } catch (const q3DError& again) {
            LogToEngine("Error Loading: the level could not be restored either: %s", again.GetText());
            UnloadLevel();
            LeaveLevel();
        }
        return false;
    }
    if (kind == SaveGameLayout::MissionKind) {
        if (application->GetState() != this)
            application->SetState(this);
    } else if (returnToMainMenu) {
        if (IsLevelPresent())
            UnloadLevel();
        returnToMainMenu();
    }
    return true;
}
