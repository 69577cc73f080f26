#pragma once

#include "menus/common/MenuScreen.h"
#include "menus/common/ScreenBox.h"
#include "menus/common/ScreenFlow.h"
#include "menus/multiplayer/ClientConfig.h"
#include "menus/multiplayer/ListedHost.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>

class ImageButton;
class ScrollBar;
class ServerInfoDisplay;
class TextLabel;
class Widget;
namespace platform::net {
class MasterClient;
}

// The join screen: the master server's list of this game's hosts, up to 20 rows with filters, a
// window with one host's rules, and the address typed by hand. "client.cfg" keeps the address and
// the filters. Continue connects, through the password screen for a host that asks for one.
class ServerList : public MenuScreen {
public:
    static constexpr int Rows = 20;
    static constexpr int InfoLines = 30;
    static constexpr const char* ConfigFile = "client.cfg";
    static constexpr const char* NoMasterServer = "Cannot connect to master server, please try again later";

    static constexpr ScreenId Id = ScreenId::ServerList;
    explicit ServerList(const ScreenContext& context);
    ~ServerList() override;

    int Enter() override;
    int Leave() override;
    void MouseUp(int button, int x, int y, float secondsSincePress) override;

    // The master-server client the program made; null while there is none.
    void SetMasterClient(platform::net::MasterClient* client) { master = client; }
    // Where the join connects: a listed host's own game port, the game's port for a typed address.
    std::function<void(std::uint16_t)> useGamePort;

    enum Button { Cancel, Continue, MapHead, NameHead, PingHead, PlayersHead, TypeHead, NewList, Refresh, ServerInfo,
                  ButtonCount };
    ImageButton* GetButton(Button button) const { return buttons[button]; }
    TextLabel* GetGameTypeLabel() const { return gameTypeLabel; }
    TextLabel* GetShowFullLabel() const { return showFullLabel; }
    TextLabel* GetShowEmptyLabel() const { return showEmptyLabel; }
    TextLabel* GetInfoText() const { return infoText; }
    ScrollBar* GetInfoScrollBar() const { return infoBar; }
    ServerInfoDisplay* GetRow(int row) const { return row >= 0 && row < Rows ? rows[row].get() : nullptr; }
    int GetFilledRows() const { return filledRows; }
    int GetSelectedRow() const { return selected; }
    bool IsInfoShown() const { return infoShown; }
    bool IsEditingAddress() const { return editingAddress; }
    const ClientConfig& GetConfig() const { return config; }
    // The address field's middle, where a click starts and ends typing.
    int AddressFieldX() const { return X0() + 368; }
    int AddressFieldY() const { return Y0() + 70; }
    // Where the screen lays out the server-info window (its backdrop), the room its 30 lines of
    // text take, and the address line with the widest address; empty before Enter.
    ScreenBox InfoWindowBox() const;
    ScreenBox InfoTextBox() const;
    ScreenBox AddressBox() const;
    ScrollBar* GetListScrollBar() const { return listBar; }
    // The rows' hosts as the last frame read them.
    const ListedHost& GetShownHost(int row) const { return shown[row]; }

protected:
    void ScreenUpdate() override;
    void ScreenDraw() override;
    bool ScreenKeyDown(int code) override;

private:

    void CreateWidgets();
    void FillRows();
    void UpdateFilterLabels();
    void ShowInfo(bool shown);
    // Whether the widget lies, even in part, under the server-info window.
    bool UnderInfo(const Widget& widget) const;
    // While the window is up, the list's labels under it are hidden, so that they do not show
    // through it; closed, the filled rows show again.
    void HideRowsUnderInfo();
    void OpenInfo();
    void SelectRow(int row);
    void ContinueJoin();
    void TypeAddress(int code);
    // Where the pointer highlights the address field, and where a click on it starts or ends typing.
    bool OverAddressField(int x, int y) const;
    bool InAddressField(int x, int y) const;
    void Note(const std::string& text);

    ClientConfig config;
    platform::net::MasterClient* master = nullptr;
    std::unique_ptr<ServerInfoDisplay> rows[Rows];
    ListedHost shown[Rows];
    std::size_t shownIndex[Rows] = {}; // each row's host in the master-server client's list
    int filledRows = 0;
    int selected = -1;
    bool selectedPassword = false;
    bool editingAddress = false;
    float cursor = 0.5f;
    bool infoShown = false;
    std::string infoCopy;
    std::set<std::string> notes;

    ImageButton* buttons[ButtonCount] = {};
    TextLabel* gameTypeLabel = nullptr;
    TextLabel* showFullLabel = nullptr;
    TextLabel* showEmptyLabel = nullptr;
    TextLabel* infoText = nullptr;
    ScrollBar* listBar = nullptr;
    ScrollBar* infoBar = nullptr;
    D3DBitmap* highlight = nullptr;
    D3DBitmap* infoBackdrop = nullptr;
};
