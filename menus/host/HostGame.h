#pragma once

#include "menus/common/MenuScreen.h"
#include "menus/common/ScreenFlow.h"
#include "menus/host/HostConfig.h"
#include "menus/host/MapDialog.h"
#include "multiplayer/ServerSettings.h"

#include <cstddef>
#include <map>
#include <string>
#include <utility>
#include <vector>

class ImageButton;
class NetworkServer;
class ScrollBar;
class TextLabel;
namespace platform::net {
class MasterClient;
}

// The screen on which a player sets up and starts a hosted game: the server's name and message,
// the game type with its rules and playlist, and the master-server listing. The choices are kept
// in "host.cfg"; they fill the settings record the server publishes. During play the map cycle
// asks it for the game type and the playlist.
class HostGame : public MenuScreen {
public:
    static constexpr const char* ConfigFile = "host.cfg";
    static constexpr int PlaylistRows = 13;
    static constexpr int MaxNameLength = 28;
    static constexpr int MaxMessageLength = 48;
    static constexpr int MaxTextWidth = 619;
    static constexpr int AddressCount = 10;

    static constexpr ScreenId Id = ScreenId::HostGame;
    explicit HostGame(const ScreenContext& context);
    ~HostGame() override;

    int Enter() override;
    int Leave() override;
    void MouseUp(int button, int x, int y, float secondsSincePress) override;

    // The start-up's values: the server name and message given on the command line replace the
    // stored ones on every Enter; the player limit given there overrides the screen's.
    void SetCommandLineServerName(const char* name);
    void SetCommandLineMessage(const char* message);
    // A server started with a map on the command line: on every Enter the screen shows that map's
    // game type (-1: the stored one) and puts the map first on that type's playlist.
    void SetCommandLineMap(const char* path, int gameType);
    // The master-server client the program made; null while there is none.
    void SetMasterClient(platform::net::MasterClient* client) { master = client; }

    // Reads "host.cfg" unless the screen or an earlier call has read it (the map cycle of a host
    // started from the command line, which never shows the screen); whether it was read now.
    bool ReadConfigOnce();
    int GetGameType() const { return config.gameType; }
    int GetPlaylistCount() const { return int(config.playlists[config.gameType].size()); }
    // Copies entry i of the current game type's playlist; an empty text for an index outside it.
    void GetMapFile(int index, char* buffer, std::size_t size) const;
    void GetMapTitle(int index, char* buffer, std::size_t size) const;

    void SetDefaults();
    void UpdateLabels();
    void PublishSettings();

    // The listing switch: true connects the master-server client and registers the rules, false
    // withdraws the listing; either clears the listed flag first.
    void SetListedOnMasterServer(bool listed);
    bool IsListingRequested() const { return listingRequested; }
    // A started server's port when the listing announced another (the server was not listening
    // yet, or on another port): the listing is made again with it and the settings republished.
    void AnnounceGamePort();
    // What the game itself keeps current on a listed host: the title of the map a level loads
    // (its playlist title, else its file's name) and the number of connected players.
    void ListMapTitle(const std::string& mapPath);
    void ListConnectedPlayers();
    bool IsListedOnMasterServer() const { return listed; }

    const HostConfig& GetConfig() const { return config; }
    // The allowed items the weapon-selection screen edits.
    AllowedItems& AllowedItemsTable() { return config.items; }
    const ServerSettings& GetSettings() const { return settings; }
    const MapDialog& GetMapDialog() const { return dialog; }
    int GetSelectedRow() const { return selected; }
    // The screen's parts as a player sees them (tests aim the mouse with them).
    TextLabel* GetRuleLabel(HostRules::Rule rule) const { return ruleLabels[rule]; }
    TextLabel* GetGameTypeLabel() const { return gameTypeLabel; }
    TextLabel* GetMaxPlayersLabel() const { return maxPlayersLabel; }
    TextLabel* GetDedicatedLabel() const { return dedicatedLabel; }
    TextLabel* GetListingLabel() const { return listingLabel; }
    TextLabel* GetDuplicateNamesLabel() const { return duplicateNamesLabel; }
    TextLabel* GetNameLabel() const { return nameLabel; }
    TextLabel* GetMessageLabel() const { return messageLabel; }
    TextLabel* GetPlaylistRow(int row) const { return row >= 0 && row < PlaylistRows ? playlistRows[row] : nullptr; }
    TextLabel* GetDialogRow(int row) const
    {
        return row >= 0 && row < MapDialog::VisibleRows ? dialogRows[row] : nullptr;
    }
    enum Button {
        Add, Delete, Up, Down, Defaults, Cancel, Continue, SelectWeaponsButton, DialogCancel, DialogAdd,
        SelectPasswordButton, ButtonCount
    };
    ImageButton* GetButton(Button button) const { return buttons[button]; }
    bool IsEditingName() const { return editingName; }
    bool IsEditingMessage() const { return editingMessage; }
    // The help text under the point, or null.
    const char* HelpAt(int x, int y) const;
    // The screen's own widgets while the map dialog is closed.
    std::vector<const Widget*> ScreenWidgets() const;
    // Where the texts the screen draws itself lie as drawn: the server's name and message (with
    // the editing cursor), the local addresses, the room of the help texts and the line of the
    // connected players.
    struct TextBox {
        std::string what;
        int x, y, width, height;
    };
    std::vector<TextBox> TextBoxes() const;

protected:
    void ScreenUpdate() override;
    void ScreenDraw() override;
    bool ScreenKeyDown(int code) override;

private:
    // Both playlists emptied and "host.cfg" read, as on every Enter.
    void ReadConfigAgain();
    void TakeCommandLineMap();

    void CreateWidgets();
    TextLabel* AddLabel(int x, int y, const char* text, const char* help);
    void ReadConfig();
    void OpenMapDialog();
    void CloseMapDialog();
    void ShowDialog(bool open);
    void AddChosenMap();
    void SelectRow(int row);
    void DeleteSelected();
    void MoveSelected(bool up);
    void ClickLabel(Widget* widget, bool up);
    void TypeKey(int code);
    void StartGame();
    void LeaveScreen();
    void RegisterRules();
    std::vector<PlaylistEntry>& Playlist() { return config.playlists[config.gameType]; }
    // The texts the screen draws itself besides the help text, at their places.
    struct OwnText {
        const char* what;
        int x, y;
        float scale;
        std::string text;
    };
    std::vector<OwnText> OwnTexts(bool cursorOn) const;
    // The line of connected players on the backdrop's corner, where the strip above the panels
    // leaves room for it at any window size.
    std::pair<int, int> PlayersLinePlace() const { return {X0(), Y0()}; }

    HostConfig config;
    ServerSettings settings;
    bool configRead = false;
    bool listingRequested = false;
    bool listed = false;
    float listingTimer = 10.0f;
    int selected = -1;
    std::string commandLineName;
    std::string commandLineMessage;
    std::string commandLineMap;
    int commandLineGameType = -1;
    char addresses[AddressCount][32] = {};
    platform::net::MasterClient* master = nullptr;
    std::uint16_t announcedPort = 0; // the game port the master-server connection announces
    // The game server this screen hosts with, as the program hands it in.
    NetworkServer* Server() const;
    MapDialog dialog;
    bool editingName = false;
    bool editingMessage = false;
    float blink = 0.0f;

    TextLabel* ruleLabels[HostRules::RuleCount] = {};
    TextLabel* gameTypeLabel = nullptr;
    TextLabel* maxPlayersLabel = nullptr;
    TextLabel* dedicatedLabel = nullptr;
    TextLabel* listingLabel = nullptr;
    TextLabel* duplicateNamesLabel = nullptr;
    TextLabel* nameLabel = nullptr;
    TextLabel* messageLabel = nullptr;
    TextLabel* playlistRows[PlaylistRows] = {};
    TextLabel* dialogRows[MapDialog::VisibleRows] = {};
    ImageButton* buttons[ButtonCount] = {};
    ScrollBar* playlistBar = nullptr;
    ScrollBar* dialogBar = nullptr;
    D3DBitmap* highlight = nullptr;
    D3DBitmap* dialogBackdrop = nullptr;
    std::map<const Widget*, const char*> help;
};
