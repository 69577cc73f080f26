// The saved-game file of the in-game state: writing through a temporary file, reading from memory
// with the running level kept in memory to fall back on.
#include "mission/MissionState.h"
#include "mission/modes/GameMode.h"

#include "app/framework/Application.h"
#include "engine/core/EngineLog.h"
#include "engine/core/q3DError.h"
#include "engine/camera/Camera.h"
#include "engine/serial/SaveStream.h"
#include "media/SoundSystem.h"
#include "mission/save/NetworkSaves.h"
#include "mission/save/SaveGameLayout.h"
#include "mission/session/MissionNetwork.h"
#include "characters/level/NetworkSession.h"
#include "characters/player/Player.h"
#include "protocol/SessionRecords.h"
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
#include <utility>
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

// The file's bytes into the front of the buffer, which grows to hold them and keeps what it
// had beyond them; the file's length, or -1 when there is no file.
std::int64_t ReadWholeFile(const char* path, std::vector<std::uint8_t>& bytes)
{
    OwnedFile file(std::fopen(path, "rb"));
    if (!file)
        return -1;
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error || size > MaximumSaveBytes)
        throw q3DError("%s is not a saved game (%ju bytes)", path, error ? std::uintmax_t(0) : size);
    const std::size_t length = std::size_t(size);
    if (bytes.size() < length)
        bytes.resize(length);
    if (length > 0 && std::fread(bytes.data(), 1, length, file.get()) != length)
        throw q3DError("Can't read %s: %s", path, std::strerror(errno));
    return std::int64_t(length);
}

// A game's saved bytes above this are not kept for the next load.
constexpr std::size_t KeptLoadBytes = 4u << 20;

void ReleaseIfLarge(std::vector<std::uint8_t>& buffer)
{
    if (buffer.size() > KeptLoadBytes)
        buffer = {};
}

} // namespace

void MissionState::WriteSaveGame(SaveStream* stream, int stateKind)
{
    // A player who has gone is not kept in the game the host saves.
    if (IsHost(session.Role()))
        networkSaves.KickDisconnectedPlayers();
    SaveGameWriter(level, roster, hud, session, saves.fields, match, links.campaign, std::int64_t(std::time(nullptr)), match.SessionNow())
        .Write(*stream, stateKind);
}

std::size_t MissionState::SaveIntoBuffer(int stateKind, std::vector<std::uint8_t>& buffer)
{
    // Written in place into a buffer far larger than a level's save, which costs no growing of a
    // stream; a game that does not fit (or a failure) goes through the growing stream below,
    // which raises any error again, and leaves the buffer large enough for the next time.
    constexpr std::size_t InPlaceBytes = 1u << 20;
    if (buffer.size() < InPlaceBytes)
        buffer.resize(InPlaceBytes);
    if (buffer.size() <= MaximumSaveBytes) {
        SaveStream stream = SaveStream::OnMemory(buffer.data(), std::uint32_t(buffer.size()));
        try {
            WriteSaveGame(&stream, stateKind);
            return stream.position;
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
    try {
        WriteSaveGame(&stream, stateKind);
        CloseThrough(stream, file);
        if (buffer.size() < size)
            buffer.resize(size + size / 2);
    } catch (...) {
        file.reset();
        std::free(data);
        throw;
    }
    std::memcpy(buffer.data(), data, size);
    std::free(data);
    return size;
}

std::vector<std::uint8_t> MissionState::SaveToMemory(int stateKind)
{
    std::vector<std::uint8_t> buffer;
    const std::size_t length = SaveIntoBuffer(stateKind, buffer);
    return std::vector<std::uint8_t>(buffer.begin(), buffer.begin() + std::ptrdiff_t(length));
}

bool MissionState::Save(const char* path)
{
    const Application* application = Application::Instance();
    // While a level loads no screen is current yet: its start save is the mission's.
    int kind = application->GetStateKind();
    if (kind < SaveGameLayout::MenusKind || kind > SaveGameLayout::MissionKind)
        kind = SaveGameLayout::MissionKind;
    const bool hostedGame = IsHost(session.Role()) && session.IsNetworkGame() && links.network;
    // A hosted game's save is known by the moment it was made, which it keeps.
    if (hostedGame)
        saves.fields.StampSaveTime();
    WriteSaveFile(path, kind);
    // The host's players learn the saved game's identifier, each to keep his place in it for
    // the time the host loads it again.
    if (hostedGame) {
        // The saved game is known by the save time it keeps: its time record, seconds, then the
        // milliseconds with the time zone, then the daylight flag.
        const SaveGameFields::TimeRecord& time = saves.fields.saveTime;
        networkSaves.state.TakeQuickSaveId(time.seconds, time.milliseconds);
        // Each player keeps his own place: the record names his slot.
        for (std::uint16_t slot = 0; slot < protocol::PlayerSlots; ++slot)
            if (application->IsPlayerSlotInUse(slot))
                links.network->Session().Send(
                    protocol::QuickSaveInfoRecord{
                        .saveId = time.seconds,
                        .value = std::uint32_t(time.milliseconds) | std::uint32_t(std::uint16_t(time.zoneMinutes)) << 16,
                        .second = std::uint16_t(time.daylight),
                        .slot = slot},
                    protocol::Direction::Player(slot));
    }
    return true;
}

void MissionState::WriteSaveFile(const char* path, int kind)
{
    const std::filesystem::path target(path);
    std::error_code error;
    if (target.has_parent_path())
        std::filesystem::create_directories(target.parent_path(), error);
    // The game is laid out in memory and reaches the file in one write, where a stream on the
    // file wrote it field by field through the C library's small buffer.
    const std::size_t length = SaveIntoBuffer(kind, saves.buffers.saveBytes);
    // The host's settings go beside its save, for the load screen and a later hosting of it; a
    // save without them could not be hosted again as it was, so it fails.
    std::string reason;
    if (!networkSaves.SaveServerState(path, &reason))
        throw q3DError("Can't open %s in MissionState::Save: %s", NetworkSaves::CompanionPath(path).c_str(),
                       reason.c_str());
    // The previous save stays whole until the new one is complete.
    const std::string temporary = std::string(path) + ".tmp";
    OwnedFile file(std::fopen(temporary.c_str(), "wb"));
    if (!file)
        throw q3DError("Can't open %s in MissionState::Save", path);
    SaveStream stream = SaveStream::OnFile(file.get());
    try {
        if (std::fwrite(saves.buffers.saveBytes.data(), 1, length, file.get()) != length)
            throw q3DError("Can't write %s: %s", temporary.c_str(), std::strerror(errno));
        stream.position = std::uint32_t(length);
        CloseThrough(stream, file);
    } catch (...) {
        file.reset();
        std::remove(temporary.c_str());
        ReleaseIfLarge(saves.buffers.saveBytes);
        throw;
    }
    ReleaseIfLarge(saves.buffers.saveBytes);
    if (std::rename(temporary.c_str(), path) != 0) {
        const int cause = errno;
        std::remove(temporary.c_str());
        throw q3DError("Can't replace %s: %s", path, std::strerror(cause));
    }
}

int MissionState::LoadAfterMultiplayerCheck(SaveStream* stream, bool applySession)
{
    // Nothing of the game before it sounds on while the saved one is read: the music and every
    // sound stop and the sound stays muted until the game stands, as in a level's load.
    Application* application = Application::Instance();
    application->StopMusic();
    if (SoundSystem* sound = application->GetSoundSystem()) {
        sound->StopAll();
        sound->SetListenerPosition(100000.0f, 100000.0f, 100000.0f);
        sound->Mute();
    }
    struct Unmute {
        MissionState& mission;
        Application& application;
        ~Unmute()
        {
            if (SoundSystem* sound = application.GetSoundSystem()) {
                sound->Unmute();
                const Vector3 at = mission.level.camera ? mission.level.camera->position : Vector3();
                sound->SetListenerPosition(at.x, at.y, at.z);
            }
        }
    } unmute{*this, *application};
    return SaveGameReader(*this, level, roster, squads, hud, controls, session, saves.fields, match, match.SessionNow())
        .Read(*stream, applySession);
}

int MissionState::LoadSaveFromMemory(std::vector<std::uint8_t>& bytes, std::size_t length, bool applySession)
{
    SaveGameReader::CheckHeader(bytes.data(), length);
    SaveStream stream = SaveStream::OnMemory(bytes.data(), std::uint32_t(length));
    const int kind = LoadAfterMultiplayerCheck(&stream, applySession);
    if (gameMode)
        gameMode->OnGameLoaded();
    if (stream.position != length)
        throw q3DError("Saved game: %zu bytes follow the end of the game", length - stream.position);
    return kind;
}

int MissionState::LoadSavedGameFile(const char* path)
{
    Application* application = Application::Instance();
    std::size_t length = 0;
    std::size_t backupLength = 0;
    // Where the squad soldiers stand as the copy is taken: a load lifts them clear of the ground,
    // and the game put back after a refused load is the game as it was, no soldier dropping in.
    std::vector<std::pair<std::int16_t, Vector3>> footholds;
    const bool hadLevel = IsLevelLoaded() && application->GetStateKind() == SaveGameLayout::MissionKind;
    try {
        const std::int64_t read = ReadWholeFile(path, saves.buffers.loadBytes);
        if (read < 0)
            throw q3DError("%s not found", path);
        length = std::size_t(read);
        // A file of another version or kind is refused before anything of the game is touched.
        SaveGameReader::CheckHeader(saves.buffers.loadBytes.data(), length);
        if (hadLevel) {
            backupLength = SaveIntoBuffer(SaveGameLayout::MissionKind, saves.buffers.loadBackup);
            for (Character* character : level.characters)
                if (Player* soldier = AsPlayer(character); soldier && soldier->GetSquad())
                    footholds.emplace_back(soldier->GetID(), soldier->position);
        }
    } catch (const q3DError& error) {
        ReleaseIfLarge(saves.buffers.loadBytes);
        LogToEngine("Error Loading %s: %s", path, error.GetText());
        application->ShowMessage(8000, "Error Loading: %s", error.GetText());
        return -1;
    }

    int kind = -1;
    try {
        kind = LoadSaveFromMemory(saves.buffers.loadBytes, length, true);
    } catch (const q3DError& error) {
        LogToEngine("Error Loading %s: %s", path, error.GetText());
        application->ShowMessage(8000, "Error Loading: %s", error.GetText());
        ReleaseIfLarge(saves.buffers.loadBytes);
        if (!hadLevel)
            return -1;
        // The game as it was before the load, from the copy taken in memory.
        try {
            LoadSaveFromMemory(saves.buffers.loadBackup, backupLength, true);
            for (const auto& [id, at] : footholds)
                if (Player* soldier = AsPlayer(dynamic_cast<Character*>(GameObject::GetByID(id))))
                    soldier->position = at;
            // The load is over: a screen left now is left for the game as it was, not for a loaded
            // one that would pause for the players itself.
            loadingSavedGame = false;
            // A failed map load may have sent the program to the menus: the game goes on.
            if (application->GetState() != this)
                application->SetState(this);
        } catch (const q3DError& again) {
            LogToEngine("Error Loading: the level could not be restored either: %s", again.GetText());
            UnloadLevel();
            LeaveLevel();
        }
        ReleaseIfLarge(saves.buffers.loadBackup);
        return -1;
    }
    ReleaseIfLarge(saves.buffers.loadBytes);
    ReleaseIfLarge(saves.buffers.loadBackup);
    return kind;
}

int MissionState::LoadSavedGameInSession(const char* path)
{
    const bool connected = links.network && links.network->IsClientConnected();
    if (connected && !IsHost(session.Role())) {
        // The host has the game and sends it: this player only waits for it.
        LogToEngine("<Network/Client> A saved game is the host's to load: waiting for the game it sends");
        joining.ShowDownloadScreen();
        session.cancelFlag = false;
        return NothingLoaded;
    }
    if (connected)
        session.downloadFinished = true;
    return LoadSavedGameFile(path);
}

bool MissionState::LoadSavedGame(const char* path)
{
    Application* application = Application::Instance();
    loadingSavedGame = true;
    struct Loading {
        bool& flag;
        ~Loading() { flag = false; }
    } loading{loadingSavedGame};
    const int kind = LoadSavedGameInSession(path);
    if (kind == NothingLoaded)
        return true;
    if (kind < 0)
        return false;
    if (kind == SaveGameLayout::MissionKind) {
        if (application->GetState() != this)
            application->SetState(this);
        if (IsHost(session.Role()) && session.IsNetworkGame()) {
            // The players find their places in the loaded game under the save time it was
            // written with; the host's own save time stays his.
            const SaveGameFields::TimeRecord& written = saves.fields.loadedSaveTime;
            networkSaves.state.TakeQuickSaveId(written.seconds, written.milliseconds);
            // Each player's saved squad stays his, for him to take back when he has loaded.
            NetworkSaves::RestoreSquadOwners(roster);
            // The host takes up the loaded game from his team's spawn point, dropped in from
            // above so that he lands clear of whatever stands there.
            Vector3 spawn;
            if (Character* own = roster.controlledCharacter; own && squads.GetSpawnPoint(spawn, own->team))
                own->MoveTo(spawn.x, spawn.y + 6.0f, spawn.z);
            // The players load the game anew from the host; until they have, it stands paused.
            match.WaitForPlayersToLoad();
        }
    } else {
        if (IsLevelPresent())
            UnloadLevel();
        if (links.hooks.openCampaignScreen)
            links.hooks.openCampaignScreen(kind);
        else if (links.hooks.returnToMainMenu)
            links.hooks.returnToMainMenu();
    }
    return true;
}
