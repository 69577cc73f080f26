/*
 * Runs the join screen. Enter loads the client settings, builds the widgets and connects to the
 * master server. Each frame, ScreenUpdate refills the rows from the master client's list, parsed
 * as ListedHost and filtered, and ScreenDraw paints the selection bar, the typed address and the
 * info window's backdrop. The mouse and key handlers select a row, toggle the filters, edit the
 * address, open the rules window and start the join; Leave writes the address and filters back and
 * clears every widget pointer. `rows`, `shown` and `shownIndex` stay in step by row index, and
 * `selected` indexes all three.
 */
#include "menus/multiplayer/ServerList.h"

#include "app/framework/Application.h"
#include "app/framework/ImageButton.h"
#include "app/framework/ScrollBar.h"
#include "app/framework/TextLabel.h"
#include "engine/core/EngineLog.h"
#include "engine/font/BitmapFont.h"
#include "menus/common/TypedCharacter.h"
#include "menus/host/MasterListing.h"
#include "menus/multiplayer/AddressField.h"
#include "menus/multiplayer/EnterPassword.h"
#include "menus/multiplayer/Multiplayer.h"
#include "menus/multiplayer/ServerInfoDisplay.h"
#include "menus/multiplayer/WaitingForHost.h"
#include "mission/RunningMission.h"
#include "mission/session/MissionSession.h"
#include "mission/session/NetworkStart.h"
#include "multiplayer/NetworkClient.h"
#include "platform/net/MasterClient.h"
#include "platform/os/Clipboard.h"
#include "platform/os/VirtualKeys.h"
#include "renderer/Device.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr const char* folder = "GameData/Menus/ServerList/";
// Scale given to the three filter labels only; their colours are the two constants below, normal
// and under the pointer.
constexpr float FilterScale = 0.6470588f;
constexpr std::uint32_t Black = 0xFF000000;
constexpr std::uint32_t Red = 0xFFD42121;
// Top of the first list row, as an offset from the screen's top. Each further row sits one
// small-font line lower.
constexpr int RowTop = 129;
constexpr int HeadY = 97;
// The info window, its text under its title bar and its scroll bar. Shown, it covers the foot of
// the address line, which takes no click and no highlight while it is up.
constexpr int InfoX = 277, InfoY = 72;
constexpr int InfoTextX = 280, InfoTextY = 90;
constexpr int InfoBarX = 567, InfoBarY = 89, InfoBarLength = 385;
constexpr int AddressX = 283, AddressY = 62;
// The address field: the pointer highlights it strictly inside this box; a click on its edges
// counts as well.
constexpr int AddressRight = 453, AddressBottom = 79;
// Indexed by config.gameType whenever that is not ClientConfig::AllGameTypes; see
// UpdateFilterLabels.
constexpr const char* GameTypeNames[2] = {"Deathmatch", "Cooperative"};

// strnlen stops at MissionSession::ServerAddressSize, so a field with no terminator inside that
// size still gives at most that many characters.
std::string CopyOfAddress(const char* field)
{
    return std::string(field, strnlen(field, MissionSession::ServerAddressSize));
}

} // namespace

ServerList::ServerList(const ScreenContext& context) : MenuScreen(context) {}
ServerList::~ServerList() = default;

// `notes` keeps every text already logged until Enter clears it. A repeated finding makes insert
// return false and is not logged again.
void ServerList::Note(const std::string& text)
{
    // The rows are read every frame: each finding goes to the log once a visit.
    if (notes.insert(text).second)
        LogToEngine("Server list: %s", text.c_str());
}

// Each button is stored at its Button enum value, so buttons[Cancel] and the rest can be looked up
// by name later. The places table only has to list every button once; its order does not matter.
void ServerList::CreateWidgets()
{
    Application* application = &context.application;
    Device* device = application->GetDevice();
    const int ox = X0(), oy = Y0();
    const struct {
        Button button;
        const char* name;
        int x, y;
    } places[] = {{Cancel, "Cancel", 220, 561},
                  {Continue, "Continue", 502, 561},
                  // Each column's head stands over its column: where the rows' labels begin.
                  {NameHead, "Name", ServerInfoDisplay::ColumnX(ServerInfoDisplay::NameColumn), HeadY},
                  {MapHead, "Map", ServerInfoDisplay::ColumnX(ServerInfoDisplay::MapColumn), HeadY},
                  {TypeHead, "Type", ServerInfoDisplay::ColumnX(ServerInfoDisplay::TypeColumn), HeadY},
                  {PlayersHead, "Players", ServerInfoDisplay::ColumnX(ServerInfoDisplay::PlayersColumn), HeadY},
                  {PingHead, "Ping", ServerInfoDisplay::ColumnX(ServerInfoDisplay::PingColumn), HeadY},
                  {NewList, "NewList", 21, 143},
                  {Refresh, "Refresh", 21, 169},
                  {ServerInfo, "ServerInfo", 21, 195}};
    for (const auto& place : places)
        buttons[place.button] = AddButton(folder, place.name, ox + place.x, oy + place.y);
    buttons[NewList]->SetTooltip("Gets the server list from the Master Server");
    buttons[Refresh]->SetTooltip("Re-pings all of the servers on the list");
    buttons[ServerInfo]->SetTooltip("Brings up a window showing detailed information on the selected server");

    BitmapFont* font = application->GetFont(Application::CourierMedium);
    // Every filter label sits at x offset 10, and only its y differs.
    auto label = [&](int y) {
        auto made = std::make_unique<TextLabel>(ox + 10, oy + y, font, "");
        made->SetScale(FilterScale);
        made->normalColour = Black;
        made->hoverColour = Red;
        return AddWidget(std::move(made));
    };
    gameTypeLabel = label(330);
    showFullLabel = label(347);
    showEmptyLabel = label(364);
    UpdateFilterLabels();

    // The list bar's count is set each frame in FillRows, and its position chooses the first host
    // index that is shown.
    listBar = AddWidget(std::make_unique<ScrollBar>(ox + 773, oy + 132, device, 316, 0, false, "GameData/Menus/ServerList"));
    highlight = LoadBitmap("GameData/Menus/ServerList/serverSel.tga");
    infoBackdrop = LoadBitmap("GameData/Menus/ServerList/serverinfoBackdrop.tga");
    infoBar = AddWidget(std::make_unique<ScrollBar>(ox + InfoBarX, oy + InfoBarY, device, InfoBarLength, 0, false,
                                                    "GameData/Menus/HostGame"));
    auto text = std::make_unique<TextLabel>(ox + InfoTextX, oy + InfoTextY, application->GetFont(Application::ArialSmall), "");
    text->hoverColourOn = false;
    text->normalColour = Black;
    infoText = AddWidget(std::move(text));

    BitmapFont* small = application->GetFont(Application::ArialSmall);
    // Falls back to 12 pixels when the small font is missing. Example: row 3 with 12-pixel lines
    // lands at oy + 129 + 36 = oy + 165.
    const int lineHeight = small ? small->GetLineHeight() : 12;
    for (int row = 0; row < Rows; ++row) {
        rows[row] = std::make_unique<ServerInfoDisplay>(context.application);
        rows[row]->SetRow(oy + RowTop + row * lineHeight, ox);
        // Starts every row unselected, so the first ApplyHighlight in FillRows shows plain rows.
        rows[row]->ClearHighlight();
    }
}

int ServerList::Enter()
{
    LoadBackdrop("GameData/Menus/ServerList/backdrop.tga");
    // Resets to the defaults before loading, so settings from an earlier visit do not carry into
    // this one.
    config = ClientConfig();
    std::vector<std::string> read;
    LoadClientConfig(ConfigFile, config, read);
    for (const std::string& note : read)
        LogToEngine("%s", note.c_str());
    RunningMission* mission = &context.mission.running;
    // Put in place before the widgets exist, so the first draw already shows the saved address.
    mission->SetServerAddress(config.address.c_str());
    CreateWidgets();
    ShowInfo(false);
    selected = -1;
    selectedPassword = false;
    filledRows = 0;
    editingAddress = false;
    cursor = 0.5f;
    notes.clear();
    // Without a master client the screen still works for typed addresses; NewList and Refresh then
    // show NoMasterServer.
    if (master) {
        // The rule names must be set before connecting, because OpenInfo later reads these rules
        // by name for each host.
        master->SetRulesToFetch(masterlisting::RuleNames());
        std::vector<std::string> connecting;
        masterlisting::ConnectMaster(*master, connecting);
        for (const std::string& note : connecting)
            LogToEngine("Master server: %s", note.c_str());
    }
    return 0;
}

int ServerList::Leave()
{
    if (master)
        master->Disconnect();
    // The address is read back from the mission, where typing and row selection store it, and not
    // from any widget.
    config.address = CopyOfAddress(context.mission.running.ServerAddress());
    if (!SaveClientConfig(ConfigFile, config))
        LogToEngine("client.cfg cannot be written; the server list's choices are not kept.");
    // Rows are destroyed before ReleaseAll; their destructors unregister their own labels.
    for (auto& row : rows)
        row.reset();
    ReleaseAll();
    // The raw pointers are cleared so that the methods which test them for null
    // (UpdateFilterLabels, ShowInfo, FillRows, InfoTextBox) do nothing until CreateWidgets runs
    // again.
    for (ImageButton*& button : buttons)
        button = nullptr;
    gameTypeLabel = showFullLabel = showEmptyLabel = infoText = nullptr;
    listBar = infoBar = nullptr;
    highlight = infoBackdrop = nullptr;
    infoShown = false;
    context.application.ClearCenterMessage();
    return 0;
}

void ServerList::UpdateFilterLabels()
{
    // Each label is checked because Enter sets config before the widgets exist and Leave clears
    // them.
    if (gameTypeLabel) {
        const std::string type = config.gameType == ClientConfig::AllGameTypes
                                     ? std::string("Game Type: All")
                                     : std::string("Game Type: ") + GameTypeNames[config.gameType];
        gameTypeLabel->SetText(type.c_str());
        // A fixed width gives each filter label the same size whatever its text says.
        gameTypeLabel->width = 175;
    }
    if (showFullLabel) {
        showFullLabel->SetText(config.showFull ? "Show Full: Yes" : "Show Full: No");
        showFullLabel->width = 175;
    }
    if (showEmptyLabel) {
        showEmptyLabel->SetText(config.showEmpty ? "Show Empty: Yes" : "Show Empty: No");
        showEmptyLabel->width = 175;
    }
}

// Runs every frame. It does nothing without a connected master client, and then the rows keep what
// they last showed.
void ServerList::FillRows()
{
    if (!master || !master->IsConnected())
        return;
    const ServerFilter filter{config.gameType, config.showEmpty, config.showFull};
    const int first = listBar ? listBar->GetPosition() : 0;
    const std::size_t count = master->GetServerCount();
    // The bar counts every host in the client's list, not only those that pass the filter.
    if (listBar)
        listBar->SetCount(int(count));
    int filled = 0;
    for (std::size_t index = 0; index < count && filled < Rows; ++index) {
        std::string refusal;
        std::vector<std::string> cuts;
        const std::optional<ListedHost> host =
            listedhost::Read(master->GetServerRules(index), masterlisting::GameName, refusal, cuts);
        std::string ip;
        master->GetRuleText(index, "IP", ip);
        // The IP is cut to 20 characters so that a long rule value cannot make a long log line.
        for (const std::string& cut : cuts)
            Note("host " + ip.substr(0, 20) + ": " + cut);
        if (!host) {
            if (!refusal.empty())
                Note("host " + ip.substr(0, 20) + " left out: " + refusal);
            continue;
        }
        // The comparison uses the raw list index, so scrolling skips list entries and not filtered
        // rows. Example: with the bar at 5, hosts 0 to 4 never show, even those that pass the
        // filter.
        if (!filter.Passes(*host) || int(index) < first)
            continue;
        ServerInfoDisplay& row = *rows[filled];
        row.SetServer(host->name.c_str(), host->ping, host->players, host->maxPlayers, host->map.c_str(),
                      host->gameType, true, host->address.c_str(), host->password);
        row.ApplyHighlight();
        shown[filled] = *host;
        // Kept so that OpenInfo can read the same host's rules from the master client later.
        shownIndex[filled] = index;
        ++filled;
    }
    // Rows past the last filled one have their labels hidden and their host reset, so a stale host
    // cannot be selected or joined.
    for (int row = filled; row < Rows; ++row) {
        for (TextLabel* label : {&rows[row]->NameLabel(), &rows[row]->MapLabel(), &rows[row]->GameTypeLabel(),
                                 &rows[row]->PlayersLabel(), &rows[row]->PingLabel()})
            label->visible = false;
        shown[row] = ListedHost();
    }
    filledRows = filled;
    // A selection on a row that is no longer filled is dropped; its highlight flag stays until the
    // row is selected again.
    if (selected >= filled)
        selected = -1;
}

void ServerList::ScreenUpdate()
{
    // The rows are refilled first, so that the window's hiding is the last change to their labels
    // each frame.
    FillRows();
    if (infoShown)
        HideRowsUnderInfo();
    if (!infoShown || !infoText)
        return;
    // The window shows 30 lines from the scroll bar's line on.
    const int first = infoBar ? infoBar->GetPosition() : 0;
    const std::string text = ServerInfoDisplay::WindowText(infoCopy, first, InfoLines);
    infoText->SetText(text.c_str());
}

bool ServerList::OverAddressField(int x, int y) const
{
    // The box is strict on all four sides. Example: x exactly X0() + 283 lies on the edge, so the
    // pointer there gives no highlight.
    return !infoShown && x > X0() + AddressX && x < X0() + AddressRight && y > Y0() + AddressY &&
           y < Y0() + AddressBottom;
}

bool ServerList::InAddressField(int x, int y) const
{
    // Inclusive on the left and top edges, unlike OverAddressField. Example: a click at exactly
    // X0() + 283, Y0() + 62 toggles typing even though it shows no highlight.
    return !infoShown && x >= X0() + AddressX && x < X0() + AddressRight && y >= Y0() + AddressY &&
           y < Y0() + AddressBottom;
}

void ServerList::ScreenDraw()
{
    Application* application = &context.application;
    const Canvas canvas = GetCanvas();
    if (!canvas)
        return;
    if (highlight && selected >= 0 && rows[selected])
        highlight->CopyTo(X0() + 134, rows[selected]->NameLabel().y - 2, canvas.device->GetBackBuffer());
    if (canvas.font) {
        int mouseX = 0, mouseY = 0;
        application->GetCursorPos(&mouseX, &mouseY);
        BitmapFont& font = *canvas.font;
        if (OverAddressField(mouseX, mouseY)) {
            // The address line turns red under the pointer and black otherwise. The font is
            // shared, so its colour is restored below.
            font.red = 0.8333f;
            font.green = font.blue = 0.1333f;
        } else {
            font.red = font.green = font.blue = 0.0f;
        }
        const std::string address = CopyOfAddress(context.mission.running.ServerAddress());
        font.DrawText(canvas.device, X0() + AddressX, Y0() + AddressY, 1.0f, "IP:");
        if (editingAddress) {
            // cursor counts down from 0.5. The "_" shows while it is above zero and the count
            // restarts after passing -0.5, so the on and off phases are equal in length.
            cursor -= application->GetFrameTime();
            if (cursor > 0.0f)
                font.DrawText(canvas.device, X0() + 323 + font.GetTextWidth(address.c_str()), Y0() + AddressY, 1.0f, "_");
            if (cursor < -0.5f)
                cursor = 0.5f;
        }
        font.DrawText(canvas.device, X0() + 323, Y0() + AddressY, 1.0f, address.c_str());
        font.red = font.green = font.blue = 0.0f;
    }
    // Drawn after the address line, so the backdrop covers its foot.
    if (infoShown && infoBackdrop)
        infoBackdrop->CopyTo(X0() + InfoX, Y0() + InfoY, canvas.device->GetBackBuffer());
    if (canvas.font)
        canvas.font->red = canvas.font->green = canvas.font->blue = 1.0f;
}

ScreenBox ServerList::InfoWindowBox() const
{
    // An empty box until CreateWidgets has loaded the backdrop.
    if (!infoBackdrop)
        return {};
    return {X0() + InfoX, Y0() + InfoY, infoBackdrop->GetWidth(), infoBackdrop->GetHeight()};
}

ScreenBox ServerList::AddressBox() const
{
    BitmapFont* font = context.application.GetFont(Application::CourierMedium);
    if (!font)
        return {};
    // "IP:", then the widest address the field takes with the typing cursor after it.
    return {X0() + AddressX, Y0() + AddressY, 323 - AddressX + font->GetTextWidth("255.255.255.255_"),
            font->GetLineHeight()};
}

ScreenBox ServerList::InfoTextBox() const
{
    BitmapFont* font = infoText ? infoText->font : nullptr;
    if (!font)
        return {};
    // The text spans from its left edge to the scroll bar, 567 − 280 = 287 pixels wide, and 30
    // lines tall.
    return {X0() + InfoTextX, Y0() + InfoTextY, InfoBarX - InfoTextX, InfoLines * font->GetLineHeight()};
}

bool ServerList::UnderInfo(const Widget& widget) const
{
    if (!infoBackdrop)
        return false;
    const int left = X0() + InfoX, top = Y0() + InfoY;
    const int right = left + infoBackdrop->GetWidth(), bottom = top + infoBackdrop->GetHeight();
    // Overlap uses strict tests, so a widget that only touches the backdrop's edge is not under
    // it. Example: a widget ending exactly at the window's left edge stays visible.
    return widget.x < right && widget.x + widget.width > left && widget.y < bottom && widget.y + widget.height > top;
}

void ServerList::HideRowsUnderInfo()
{
    for (int row = 0; row < Rows; ++row) {
        if (!rows[row])
            continue;
        // When the window is closed, only filled rows are redrawn through ApplyHighlight; empty
        // rows stay hidden as FillRows left them.
        if (!infoShown) {
            if (row < filledRows)
                rows[row]->ApplyHighlight();
            continue;
        }
        // Only the labels that overlap the window are hidden; the parts of a row outside it stay
        // visible.
        for (TextLabel* label : {&rows[row]->NameLabel(), &rows[row]->MapLabel(), &rows[row]->GameTypeLabel(),
                                 &rows[row]->PlayersLabel(), &rows[row]->PingLabel()})
            if (UnderInfo(*label))
                label->visible = false;
    }
}

void ServerList::ShowInfo(bool show)
{
    infoShown = show;
    if (infoText)
        infoText->visible = show;
    if (infoBar)
        infoBar->visible = infoBar->enabled = show;
    // The window is drawn with the screen, under the widgets: the ones it covers (the column
    // heads) are taken away while it is up.
    for (ImageButton* button : buttons) {
        if (!button)
            continue;
        // While the window is up no button takes clicks, and only those under the window
        // disappear.
        button->enabled = !show;
        button->visible = !show || !UnderInfo(*button);
    }
    if (buttons[Cancel])
        buttons[Cancel]->enabled = buttons[Cancel]->visible = true;
    if (listBar)
        listBar->enabled = !show;
    HideRowsUnderInfo();
}

void ServerList::OpenInfo()
{
    // A selected row that is no longer filled, or a missing master client, opens nothing.
    if (selected < 0 || selected >= filledRows || !master)
        return;
    // The host the selected row shows, as the last frame found it in the client's list.
    const std::size_t index = shownIndex[selected];
    // Checked again because the client's list can shrink between the frame that filled the row and
    // this click.
    if (index >= master->GetServerCount())
        return;
    auto number = [&](const char* name) {
        // A rule the host does not list stays 9999, the value Rules treats as not said.
        std::int32_t value = 9999;
        return master->GetRuleInt(index, name, value) ? int(value) : 9999;
    };
    ServerInfoDisplay::Rules rules;
    rules.timeLimit = number("Time Limit");
    rules.scoreLimit = number("Frag Limit");
    rules.teamplay = number("Team Play");
    rules.respawnDelay = number("Respawn Rate");
    rules.itemDeletionDelay = number("Loose Item Delete Delay");
    rules.indiscriminateMines = number("Indiscriminate Mines");
    rules.difficulty = number("Difficulty");
    rules.damageRealism = number("Damage Realism");
    rules.noThirdPerson = number("No 3rd Person");
    rules.playerLives = number("Lives");
    rules.enemyLives = number("Enemy Lives");
    rules.friendlyFire = number("Friendly Fire");
    rules.friendlyFireAreaDamage = number("Friendly Fire Area Damage");
    rules.maxAI = number("Max AI Teammates");
    rules.intermission = number("Intermission Time");
    rules.gamesPerMap = number("Games Per Map");
    rules.teams = number("Num Teams");
    rules.teamBalancing = number("Auto Balance Teams");
    rules.noEnemies = number("No Enemies");
    rules.showNames = number("Show Names");
    rules.enemyArrows = number("Enemy Direction");
    // A host that lists no playlist has not said which maps it plays; an empty one plays none.
    if (!master->GetRuleText(index, "Map Playlist", rules.mapList))
        rules.mapList = ServerInfoDisplay::UnknownMapList;
    rows[selected]->SetRules(rules);
    // A copy is kept so that ScreenUpdate can cut its window from it each frame without the row.
    infoCopy = rows[selected]->GetRulesText();
    if (infoBar) {
        infoBar->SetCount(rows[selected]->GetLineCount());
        // Each opening starts at the top of the rules text.
        infoBar->SetPosition(0);
    }
    ShowInfo(true);
}

void ServerList::SelectRow(int row)
{
    // The old highlight is cleared first, so a click on the selected row leaves it unselected and
    // unhighlighted.
    if (selected >= 0 && rows[selected])
        rows[selected]->ClearHighlight();
    if (row == selected) {
        selected = -1;
        return;
    }
    selected = row;
    rows[row]->SetHighlight();
    selectedPassword = shown[row].password;
    RunningMission* mission = &context.mission.running;
    // Selecting a row replaces any typed address with the host's own, and passes its game port
    // through useGamePort when that is set.
    mission->SetServerAddress(shown[row].address.c_str());
    if (useGamePort)
        useGamePort(shown[row].gamePort);
}

void ServerList::ContinueJoin()
{
    Application* application = &context.application;
    RunningMission* mission = &context.mission.running;
    // An empty address cannot be joined, so nothing is requested.
    if (!mission->ServerAddress()[0])
        return;
    // The client request is made before the password branch, so it holds on either path.
    mission->RequestClient(true);
    // The password screen is used only when a row is selected and its host asks for a password.
    if (selected >= 0 && selectedPassword) {
        context.flow.GoTo(ScreenId::EnterPassword);
        return;
    }
    context.mission.network.ConnectToServer();
    // Moves on only if the connect succeeded and this screen is still the current state, so a
    // screen change during the connect is not overridden.
    if (NetworkClient::IsConnected() && application->GetState() == this)
        context.flow.GoTo(ScreenId::WaitingForHost);
}

void ServerList::MouseUp(int button, int x, int y, float secondsSincePress)
{
    Application* application = &context.application;
    Widget* widget = application->FindWidgetAt(x, y, 0);
    // Cancel is checked before the window test, so it works while the window is up.
    if (widget && widget == buttons[Cancel]) {
        KeyDown(platform::os::VK_ESCAPE);
        return;
    }
    if (infoShown) {
        // With the window up, a click anywhere but its text or its scroll bar acts like Escape,
        // which closes the window.
        if (widget != infoText && widget != infoBar)
            KeyDown(platform::os::VK_ESCAPE);
        return;
    }
    if (InAddressField(x, y)) {
        // Each click in the field turns typing on or off and restarts the cursor blink.
        editingAddress = !editingAddress;
        cursor = 0.5f;
        return;
    }
    if (!widget)
        return;
    // NewList asks for a fresh list and then pings. Refresh only pings the hosts already listed.
    if (widget == buttons[NewList] || widget == buttons[Refresh]) {
        const bool connected = master && master->IsConnected();
        if (connected && widget == buttons[NewList])
            master->RequestServerList();
        if (connected)
            master->PingServers();
        if (!connected)
            application->ShowCenterMessage(1.0f, 1.0f, 1.0f, NoMasterServer, 5000);
    } else if (widget == buttons[ServerInfo]) {
        OpenInfo();
    } else if (widget == buttons[Continue]) {
        ContinueJoin();
    } else if (widget == showEmptyLabel) {
        config.showEmpty = !config.showEmpty;
        UpdateFilterLabels();
    } else if (widget == showFullLabel) {
        config.showFull = !config.showFull;
        UpdateFilterLabels();
    } else if (widget == gameTypeLabel) {
        // Steps through three values: the first mouse button goes forward and any other goes back.
        // Example: from 0, button 0 gives 1 and another button gives 2.
        config.gameType = (config.gameType + (button == 0 ? 1 : 2)) % 3;
        UpdateFilterLabels();
    } else {
        // Only filled rows can be selected; a click on anything else goes to the base screen.
        for (int row = 0; row < filledRows; ++row) {
            ServerInfoDisplay& display = *rows[row];
            for (TextLabel* label : {&display.NameLabel(), &display.MapLabel(), &display.GameTypeLabel(),
                                     &display.PlayersLabel(), &display.PingLabel()})
                if (widget == label) {
                    SelectRow(row);
                    return;
                }
        }
        MenuScreen::MouseUp(button, x, y, secondsSincePress);
    }
}

void ServerList::TypeAddress(int code)
{
    using namespace platform::os;
    RunningMission* mission = &context.mission.running;
    // Each key edits a copy that is written back to the mission.
    std::string address = CopyOfAddress(mission->ServerAddress());
    Application* application = &context.application;
    const bool shift = application->GetKeyState(VK_SHIFT) != 0;
    const bool control = application->GetKeyState(VK_CONTROL) != 0;
    if (code == VK_BACK) {
        if (!address.empty())
            address.pop_back();
    } else if (code == VK_RETURN) {
        editingAddress = false;
    } else if (code == VK_ESCAPE) {
        // Escape cancels a pending connection wait first; typing ends only when there was no wait.
        if (!mission->CancelWait())
            editingAddress = false;
    } else if ((shift && code == VK_INSERT) || (control && code == 'V') || code == VK_F7) {
        // Pasted text goes through the typing rule, so it too can only make an IPv4 address.
        for (char character : platform::os::GetClipboardText())
            if (addressfield::Accepts(address, character))
                address += character;
    } else {
        const char character = TypedCharacter(code, false);
        if (character && addressfield::Accepts(address, character))
            address += character;
    }
    // Written back after every key, even keys that changed nothing. A typed address always uses
    // the game's own port.
    mission->SetServerAddress(address.c_str());
    if (useGamePort)
        useGamePort(masterlisting::GamePort);
}

bool ServerList::ScreenKeyDown(int code)
{
    using namespace platform::os;
    // While typing, every key goes to the address and none reaches the screen.
    if (editingAddress) {
        TypeAddress(code);
        return true;
    }
    if (code == VK_BACK || code == VK_ESCAPE) {
        // A pending connection wait takes the key first.
        if (context.mission.running.CancelWait())
            return true;
        if (infoShown)
            ShowInfo(false);
        else
            context.flow.GoTo(ScreenId::Multiplayer);
        return true;
    }
    // Any other key is left to the caller.
    return false;
}
