// The mission's side of what the screens and the start-up set of it: thin faces over its parts.
#include "mission/MissionState.h"

#include "app/framework/Options.h"

#include <cstdio>
#include <utility>

namespace {

// Copies text into a fixed char array and cuts it to fit. snprintf writes at most N-1 characters
// and always ends with a terminator, so with N = 4 "abcdef" becomes "abc". A null text leaves the
// field empty.
template <std::size_t N>
void CopyField(char (&field)[N], const char* text)
{
    std::snprintf(field, N, "%s", text ? text : "");
}

// The options a client's session takes from the host, in the order of the session's copies.
constexpr int keptOptions[4] = {Options::Difficulty, Options::DamageRealism, Options::ShowNamesOverHeads,
                                Options::ShowFiringEnemyDirection};

} // namespace

bool MissionState::IsNetworkGame() const { return session.IsNetworkGame(); }
NetworkRole MissionState::Role() const { return session.Role(); }
void MissionState::PlayAlone() { session.SetRole(NetworkRole::SinglePlayer); }
void MissionState::RequestServer(bool requested) { session.serverRequested = requested; }
void MissionState::RequestClient(bool requested) { session.clientRequested = requested; }
const char* MissionState::ServerAddress() const { return session.serverAddress; }
void MissionState::SetServerAddress(const char* address) { CopyField(session.serverAddress, address); }

bool MissionState::CancelWait()
{
    // The flag is read, then cleared, so each set cancel is reported once and a second call
    // returns false until something sets it again.
    const bool wasSet = session.cancelFlag;
    session.cancelFlag = false;
    return wasSet;
}

std::uint16_t MissionState::CommandLinePlayerLimit() const { return session.maxPlayers; }
bool MissionState::StartedAsServer() const { return session.server; }

void MissionState::TakeCommandLine(const CommandLine& commandLine)
{
    session.connect = commandLine.connect;
    session.server = commandLine.server;
    session.cheats = commandLine.cheats;
    roster.squad = commandLine.squad;
    // Both session flags start false for every command line taken, whatever they held before.
    session.sessionFlags[0] = session.sessionFlags[1] = false;
    CopyField(session.serverAddress, commandLine.address);
    session.maxPlayers = commandLine.playerLimit;
}

void MissionState::KeepOptionValues(const Options& options)
{
    // Slot i of optionCopies holds the option named by keptOptions[i]. If one order is changed
    // without the other, the copies are given back to the wrong options.
    for (int i = 0; i < 4; ++i)
        session.optionCopies[i] = options.GetOption(keptOptions[i]);
}

const char* MissionState::MissionFile() const { return session.missionFile; }
void MissionState::SetMissionFile(const char* path) { CopyField(session.missionFile, path); }
const char* MissionState::CommandLineMap() const { return session.commandLineMap; }

// Both fields get the same path, so MissionFile and CommandLineMap return equal text until
// SetMissionFile changes the first.
void MissionState::TakeStartingMap(const char* path)
{
    CopyField(session.missionFile, path);
    CopyField(session.commandLineMap, path);
}

void MissionState::ClearMissionFlags() { session.missionFlags[0] = session.missionFlags[1] = false; }
void MissionState::ForgetMissionDefinition() { level.definition.Reset(); }

void MissionState::TakeFirstMemberSlot(bool clearSetupByte)
{
    // Only member 0's entry and, on request, setupByte are zeroed. The other members and the item
    // names keep their values.
    roster.localSetup.members[0] = 0;
    if (clearSetupByte)
        roster.localSetup.setupByte = 0;
}

void MissionState::SetLocalItemName(int slot, const char* name)
{
    // Slots outside 0..ItemsPerMember-1 are ignored without notice, and only member 0's names are
    // ever written here.
    if (slot < 0 || slot >= SquadSetup::ItemsPerMember)
        return;
    CopyField(roster.localSetup.itemNames[0][slot], name);
}

bool MissionState::IsPaused() const { return match.IsPaused(); }
void MissionState::SetPaused(bool paused) { match.SetPaused(paused); }

Character* MissionState::ControlledCharacter() const { return roster.controlledCharacter; }
const Squad* MissionState::LocalSquad() const { return roster.localSquad; }
const std::vector<Character*>& MissionState::LevelCharacters() const { return level.characters; }
SceneNode* MissionState::SceneRoot() const { return level.root.get(); }
World* MissionState::LevelWorld() const { return level.world; }
bool MissionState::HasLevelCamera() const { return level.camera != nullptr; }

void MissionState::UpdateBy(float seconds)
{
    // The frame clock comes back however the update ends.
    struct Restore {
        // Members initialise in declaration order, so clock binds to links.frameClock before saved
        // takes its function by move. With the two members swapped, the reference would be bound
        // to an already moved-from clock.
        std::function<float()>& clock;
        std::function<float()> saved;
        ~Restore() { clock = std::move(saved); }
    } restore{links.frameClock, std::move(links.frameClock)};
    // For this one Update every read of the frame clock returns the given seconds. The previous
    // clock waits in restore.saved until the destructor moves it back.
    links.frameClock = [seconds] { return seconds; };
    Update();
}

void MissionState::TogglePathGraph() { hud.pathGraphShown = !hud.pathGraphShown; }

// Each function is moved out of screens. The menu, campaign and debriefing hooks go to
// links.hooks, while the playlist and map-title functions go to session. Every call replaces all
// eight, empty ones included.
void MissionState::InstallScreens(Screens screens)
{
    links.hooks.returnToMainMenu = std::move(screens.mainMenu);
    links.hooks.openEscapeMenu = std::move(screens.escapeMenu);
    links.hooks.isEscapeMenuCurrent = std::move(screens.escapeMenuCurrent);
    links.hooks.openCampaignScreen = std::move(screens.campaignScreen);
    links.hooks.openDebriefing = std::move(screens.debriefing);
    session.playlistCount = std::move(screens.playlistCount);
    session.playlistMap = std::move(screens.playlistMap);
    session.listMapTitle = std::move(screens.listMapTitle);
}

void MissionState::InstallPathEditorQuery(std::function<bool()> isCurrent) { links.isPathEditorCurrent = std::move(isCurrent); }

// The parameters come in a different order from the one they are stored in. Each is moved in and
// replaces any earlier one.
void MissionState::InstallCampaignServices(std::function<const ItemDefinition*(const char* name)> findItem,
                                           std::function<CampaignLink*()> makeCampaign, std::function<void()> freeItems)
{
    links.findItemDefinition = std::move(findItem);
    links.freeItemDefinitions = std::move(freeItems);
    links.createCampaign = std::move(makeCampaign);
}

void MissionState::InstallLevelDefinitions(std::function<const ItemDefinition*(const char* vehicleName)> vehicleDefinition,
                                           std::function<void()> removeLevelDefinitions)
{
    links.vehicleDefinition = std::move(vehicleDefinition);
    links.removeLevelDefinitions = std::move(removeLevelDefinitions);
}
