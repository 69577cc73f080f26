/*
 * The screen where a player fits out a soldier: a model (outside a campaign), the player name, and
 * the items dragged from a category grid onto the loadout slots, then accepted or cancelled. Enter
 * loads the campaign data and items, builds every widget and seeds the record's name and default
 * loadout; Leave frees them and nulls each cached pointer. Each draw refills the grid from the
 * item registry, filtered by category, loadout restriction and the played game's allowed items,
 * and draws icons, weight and skills. A mouse down on a grid cell starts a drag, and the mouse up
 * drops it on a slot or picks a tab, a model or the name. Keys go to the name editor while it is
 * open; Return accepts, and Esc accepts or cancels. Reached from the Esc menu over a network game,
 * the running game keeps updating and drawing under the screen.
 */
#include "menus/flow/PlayerConfig.h"

#include "app/framework/Application.h"
#include "app/framework/Buzzer.h"
#include "app/framework/GameState.h"
#include "app/framework/Options.h"
#include "app/framework/ScrollBar.h"
#include "app/framework/TextLabel.h"
#include "campaign/CampaignHolder.h"
#include "campaign/CampaignState.h"
#include "engine/font/BitmapFont.h"
#include "items/Item.h"
#include "items/ItemRegistry.h"
#include "menus/campaign/CampaignAccess.h"
#include "menus/campaign/SkillLabels.h"
#include "menus/common/NetworkMapEntry.h"
#include "menus/common/ScreenNetwork.h"
#include "menus/common/TrimSpaces.h"
#include "menus/common/TypedCharacter.h"
#include "menus/flow/Briefing.h"
#include "menus/front/MainMenu.h"
#include "menus/host/AllowedItems.h"
#include "mission/RunningMission.h"
#include "mission/loading/LevelSetup.h"
#include "mission/rules/SquadSetup.h"
#include "mission/session/SessionLife.h"
#include "multiplayer/NetworkClient.h"
#include "multiplayer/NetworkServer.h"
#include "multiplayer/ServerSettings.h"
#include "platform/os/VirtualKeys.h"
#include "renderer/Device.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr const char* folder = "GameData/Menus/PlayerConfig/";
constexpr const char* defaultName = "Player Config Default";
// The text scale shared by every label and by the weight and skill numbers drawn here.
constexpr float LabelScale = 12.0f / 17.0f;
// Grid cells are 71 x 22 hit areas placed every 81 pixels across and 32 down, which leaves a 10
// pixel gap between columns and between rows.
constexpr int CellWidth = 71, CellHeight = 22, CellPitchX = 81, CellPitchY = 32;
// Icons are fitted into the full pitch, 81 x 32, which is larger than the cell's hit area.
constexpr int IconCellWidth = 81, IconCellHeight = 32;

// snprintf truncates to size - 1 characters and always terminates; a null source gives an empty
// name.
void CopyName(char* to, std::size_t size, const char* from)
{
    std::snprintf(to, size, "%s", from ? from : "");
}

} // namespace

PlayerConfig::PlayerConfig(const ScreenContext& context) : MenuScreen(context, {.backdropFirst = false})
{
    record.Clear();
}

PlayerConfig::~PlayerConfig() = default;

void PlayerConfig::SetSoldier(const SoldierRecord& soldier)
{
    record = soldier;
    // An unnamed soldier gets the default name here, so Enter's random name never replaces it.
    if (!record.name[0])
        CopyName(record.name, sizeof record.name, defaultName);
}

namespace {

// The settings of the game this machine plays in: a host's own copy (it may have no client of
// its own yet), else its client's copy of its host's; false outside a network game.
bool PlayedGameSettings(ScreenNetwork& network, ServerSettings& settings)
{
    // A host reads its own settings, even before a client of its own has connected.
    if (NetworkServer::IsActive()) {
        NetworkServer::GetServerSettings(&settings);
        return true;
    }
    NetworkClient* client = network.Client();
    // A client that is missing or not connected counts as outside a network game, so every item is
    // then allowed.
    if (!client || !client->Interface().IsConnected())
        return false;
    client->GetServerSettings(&settings);
    return true;
}

} // namespace

bool PlayerConfig::IsItemAllowed(ScreenNetwork& network, const char* itemName)
{
    ServerSettings settings;
    // A null name, or no network game, allows the item.
    if (!itemName || !PlayedGameSettings(network, settings))
        return true;
    return AllowedItems::AllowedBy(settings, itemName);
}

bool PlayerConfig::IsLoadoutRestricted(ScreenNetwork& network, bool campaignMode)
{
    // A campaign is always restricted, whatever the network settings say.
    if (campaignMode)
        return true;
    // A cooperative network game is fitted out as a campaign's squad is.
    ServerSettings settings;
    return PlayedGameSettings(network, settings) && settings.gameType == ServerSettings::Cooperative;
}

// Which loadout slots an item kind may fill. For example, kind 2 dropped on slot 3 fits, while
// kind 2 on slot 1 is refused and buzzes.
bool PlayerConfig::FitsSlot(int kind, int loadoutSlot)
{
    switch (kind) {
    case 0:
        return loadoutSlot == 0;
    case 1:
        return loadoutSlot == 1;
    case 2:
        return loadoutSlot >= 2 && loadoutSlot <= 4;
    default:
        // Any other kind fits any slot from 0 to LoadoutSlots - 1.
        return loadoutSlot >= 0 && loadoutSlot < LoadoutSlots;
    }
}

std::string PlayerConfig::WeightText(float pounds)
{
    // The comparisons are strict: 45 lbs gives "Total: 45 lbs" with "(Accuracy Down)" below it,
    // while exactly 30 gives no note.
    const char* note = pounds > 60.0f ? "(Accuracy Down x2)" : pounds > 30.0f ? "(Accuracy Down)" : "";
    char text[96];
    std::snprintf(text, sizeof text, "Total: %.0f lbs\n%s", pounds, note);
    return text;
}

float PlayerConfig::CarriedWeight() const
{
    return LoadoutWeight(context.items, record);
}

// Fills the running mission's local items from the roster's defaults, blanking any the played game
// refuses; returns false and changes nothing when the local setup already names a first item.
bool PlayerConfig::TakeDefaultLoadout(const ScreenContext& context)
{
    RunningMission* mission = &context.mission.running;
    if (context.mission.setup.LocalSetup().itemNames[0][0][0])
        return false;
    context.campaign.Get().LoadCampaignData();
    const CampaignModel& campaign = CurrentCampaign(context);
    for (int slot = 0; slot < SoldierRecord::SlotCount; ++slot) {
        const char* item = campaign.Roster().GetDefaultLoadout(slot);
        // A slot with no default item (null) is set to an empty name.
        mission->SetLocalItemName(slot, item && IsItemAllowed(context.network, item) ? item : "");
    }
    return true;
}

int PlayerConfig::Enter()
{
    // Refused items and drops buzz: a missing sound fails entering the screen, not a drag later.
    context.buzzer.Load();
    Application* application = &context.application;
    Device* device = application->GetDevice();
    CampaignState& state = context.campaign.Get();
    CampaignModel& campaign = state.GetModel();
    // The soldier models, the default loadout and the items, which a player fitting out for a single
    // mission or a network game needs as a campaign's soldier does.
    state.LoadCampaignData();
    context.items.Load();
    campaignMode = campaign.IsActive();
    // True only when the screen was entered straight from the Esc menu, with a mission under it,
    // in a network game whose level is loaded. ScreenUpdate and ScreenDraw then keep that game
    // running under the screen.
    overRunningGame = escapeMenu && application->GetPreviousState() == escapeMenu && missionUnder &&
                      context.mission.running.IsNetworkGame() && context.mission.life.IsLevelLoaded();

    LoadBackdrop((std::string(folder) + "backdrop.tga").c_str(), {LoadFailure::Says::Path});
    overlay = LoadBitmap((std::string(folder) + "modelOverlay.tga").c_str(), {LoadFailure::Says::Path});
    const int ox = X0(), oy = Y0();
    BitmapFont* font = application->GetFont(Application::CourierMedium);

    // Once a level is loaded, or in a campaign, only OK shows and cancel stays null; otherwise
    // Recruit and Cancel both show.
    if (context.mission.life.IsLevelLoaded() || campaignMode) {
        accept = AddButton(folder, "OK-R", ox + 362, oy + 561);
        cancel = nullptr;
    } else {
        accept = AddButton(folder, "RecruitMember", ox + 501, oy + 561);
        cancel = AddButton(folder, "Cancel", ox + 220, oy + 561);
    }
    // The tab's index is the category value FillGrid filters by.
    categoryButtons[0] = AddButton(folder, "PrimaryWeapons", ox + 85, oy + 326);
    categoryButtons[1] = AddButton(folder, "SecondaryWeapons", ox + 206, oy + 325);
    categoryButtons[2] = AddButton(folder, "Items", ox + 344, oy + 325);

    for (TextLabel*& label : modelLabels)
        label = nullptr;
    modelBar = nullptr;
    if (!campaignMode && font) {
        int y = oy + 129;
        // Labels stop at ModelLabels or at the first missing model name; each one is placed below
        // the previous one by its own height.
        for (int i = 0; i < ModelLabels && campaign.Roster().GetModelName(i); ++i) {
            auto label = std::make_unique<TextLabel>(ox + 87, y, font, campaign.Roster().GetModelName(i));
            label->normalColour = 0xFF000000;
            label->hoverColour = 0xFFD42121;
            label->SetScale(LabelScale);
            y += label->height;
            modelLabels[i] = AddWidget(std::move(label));
        }
        // One position per model.
        modelBar = AddWidget(std::make_unique<ScrollBar>(ox + 232, oy + 129, device, 180, campaign.Roster().GetModelCount(),
                                                         false, "GameData/Menus/PlayerConfig"));
    }
    nameLabel = nullptr;
    if (font) {
        auto label = std::make_unique<TextLabel>(ox + 565, oy + 48, font, Options::Instance()->GetPlayerName());
        label->normalColour = label->hoverColour = 0xFFCCCCCC;
        label->SetScale(LabelScale);
        // The label is built in a campaign too but hidden, so nameLabel is set whenever a font
        // exists.
        label->visible = !campaignMode;
        nameLabel = AddWidget(std::move(label));
    }
    // The item bar starts with no positions; FillGrid sets its count on every draw.
    itemBar = AddWidget(std::make_unique<ScrollBar>(ox + 412, oy + 340, device, 104, 0, false, "GameData/Menus/PlayerConfig"));

    for (int row = 0; row < GridRows; ++row)
        for (int column = 0; column < GridColumns; ++column) {
            // Cells are numbered row by row: cell i is at column i % GridColumns and row i /
            // GridColumns, as ScreenDraw recomputes.
            const int i = row * GridColumns + column;
            gridCells[i] = AddWidget(std::make_unique<Widget>(ox + 85 + CellPitchX * column, oy + 333 + CellPitchY * row,
                                                              CellWidth, CellHeight));
            gridItems[i] = nullptr;
        }
    for (int slot = 0; slot < LoadoutSlots; ++slot)
        loadoutCells[slot] = AddWidget(std::make_unique<Widget>(ox + 252, oy + 127 + 32 * slot, 64, 64));

    for (TextLabel*& label : skillLabels)
        label = nullptr;
    if (campaignMode && font)
        AddSkillLabels(ox + 93, oy + 134, font,
                       [this](std::unique_ptr<TextLabel> label) { return AddWidget(std::move(label)); }, skillLabels);

    if (!record.name[0])
        CopyName(record.name, sizeof record.name, campaign.Roster().GetRandomName());
    if (!campaignMode) {
        const char* model = Options::Instance()->GetModelName();
        // Falls back to "us01" when the options name no model.
        chosenModel = campaign.Roster().FindModel(model && model[0] ? model : "us01");
        if (modelBar)
            modelBar->SetPosition(std::max(0, chosenModel - 5));
    }
    category = 0;
    dragged = nullptr;
    editingName = false;
    blink = 0.5f;
    // The -1 marks no preview as built, so RefreshPreview builds the model shown.
    previewModel = -1;
    RefreshPreview();

    // Only a record with fieldFlag 0 and an empty first item gets the defaults; a null default
    // passes IsItemAllowed and is copied as an empty name.
    if (record.fieldFlag == 0 && !record.itemNames[0][0])
        for (int slot = 0; slot < SoldierRecord::SlotCount; ++slot) {
            const char* item = campaign.Roster().GetDefaultLoadout(slot);
            CopyName(record.itemNames[slot], sizeof record.itemNames[slot],
                     IsItemAllowed(context.network, item) ? item : "");
        }
    return 0;
}

int PlayerConfig::Leave()
{
    // Every cached widget pointer is nulled after ReleaseAll frees the widgets, and any drag in
    // progress is dropped.
    ReleaseAll();
    icons.Release();
    accept = cancel = nullptr;
    for (Widget*& button : categoryButtons)
        button = nullptr;
    for (Widget*& cell : gridCells)
        cell = nullptr;
    for (Widget*& cell : loadoutCells)
        cell = nullptr;
    for (TextLabel*& label : modelLabels)
        label = nullptr;
    for (TextLabel*& label : skillLabels)
        label = nullptr;
    nameLabel = nullptr;
    modelBar = itemBar = nullptr;
    overlay = nullptr;
    dragged = nullptr;
    preview.Release();
    previewModel = -1;
    players.Forget();
    return 0;
}

int PlayerConfig::ShownModel() const
{
    // A campaign shows the record's own model; otherwise the model picked from the labels.
    return campaignMode ? record.modelIndex : chosenModel;
}

void PlayerConfig::RefreshPreview()
{
    const int shown = ShownModel();
    // The preview is rebuilt only when the shown model changes. A failed build still records
    // previewModel, so it is not retried every frame.
    if (shown == previewModel)
        return;
    previewModel = shown;
    const char* name = CurrentCampaign(context).Roster().GetModelName(shown);
    if (!name || !preview.Build(context.application.GetDevice(), name, Vector3(0.0f, 3.5f, -9.0f)))
        preview.Release();
}

void PlayerConfig::ScreenUpdate()
{
    // The other players play on meanwhile; the game may end or change its map under the screen.
    if (overRunningGame && context.mission.life.IsLevelLoaded()) {
        // The running game's update may switch the application's state (its end or a new map);
        // this screen then stops its own update.
        context.mission.screen.Update();
        if (context.application.GetState() != this)
            return;
    }
    RefreshPreview();
    preview.Update(context.application.GetFrameTime());
}

// The items of the chosen category that may be carried, four to a row; rows above the item bar's
// position are scrolled out of the grid.
void PlayerConfig::FillGrid()
{
    const ItemRegistry& items = context.items;
    const bool restricted = IsLoadoutRestricted(context.network, campaignMode);
    std::vector<const ItemDefinition*> shown;
    // Gathers at most one grid's worth of items, in registry order.
    for (int i = 0; i < items.Count() && shown.size() < std::size_t(GridColumns * GridRows); ++i) {
        const ItemDefinition* item = items.At(i);
        if (item && IsOfferedInLoadout(*item, category, restricted) && IsItemAllowed(context.network, item->name))
            shown.push_back(item);
    }
    // The bar gets one position per complete row: 10 items in 4 columns give 2.
    const int completeRows = int(shown.size()) / GridColumns;
    if (itemBar && itemBar->GetCount() != completeRows)
        itemBar->SetCount(completeRows);
    const int first = itemBar ? itemBar->GetPosition() : 0;
    for (int cell = 0; cell < GridColumns * GridRows; ++cell) {
        // The bar's position skips whole rows: at position 1 with 4 columns, cell 0 shows item 4.
        const int index = cell + first * GridColumns;
        gridItems[cell] = index < int(shown.size()) ? shown[std::size_t(index)] : nullptr;
        if (gridCells[cell]) {
            // An empty cell is given an empty tooltip, which clears the tooltip left by the item
            // it showed before.
            char tooltip[Widget::TooltipSize] = {};
            if (gridItems[cell])
                std::snprintf(tooltip, sizeof tooltip, "%s (%.1f lbs)", gridItems[cell]->displayText,
                              gridItems[cell]->totalWeight);
            gridCells[cell]->SetTooltip(tooltip);
        }
    }
}

void PlayerConfig::ScreenDraw()
{
    Application* application = &context.application;
    Device* device = application->GetDevice();
    if (!device)
        return;
    const ItemRegistry& items = context.items;
    const int ox = X0(), oy = Y0();
    // Around a layout that leaves room the running game shows.
    if (overRunningGame && context.mission.life.IsLevelLoaded() && device->GetTargetWidth() > 639)
        context.mission.screen.Draw();
    DrawBackdrop();
    if (!campaignMode && overlay)
        overlay->CopyTo(ox + 72, oy + 89, device->GetBackBuffer());
    // Only the depth is cleared: the soldier stands on the backdrop's own art.
    preview.Draw(device, ox + PreviewX, oy + PreviewY, PreviewWidth, PreviewHeight, 3.1415927f / 4.0f, false);
    BitmapFont* font = application->GetFont(Application::CourierMedium);

    for (int slot = 0; slot < LoadoutSlots; ++slot) {
        // Loadout slot N shows the record's item N + 1; the record's item 0 is not drawn here.
        // MouseUp uses the same offset.
        const ItemDefinition* item = items.Find(record.itemNames[slot + 1]);
        char tooltip[Widget::TooltipSize] = {};
        if (item) {
            DrawPictureInCell(device, icons.Get(item->iconPath), ox + 252, oy + 127 + 32 * slot, IconCellWidth,
                              IconCellHeight);
            std::snprintf(tooltip, sizeof tooltip, "%s (%.1f lbs)", item->displayText, item->totalWeight);
        }
        if (loadoutCells[slot])
            loadoutCells[slot]->SetTooltip(tooltip);
    }
    if (font) {
        const float pounds = CarriedWeight();
        // The weight turns full red over 60 lbs and half red over 30 lbs; otherwise it is black.
        font->red = pounds > 60.0f ? 1.0f : pounds > 30.0f ? 0.5f : 0.0f;
        font->green = font->blue = 0.0f;
        font->DrawText(device, ox + 252, oy + 292, LabelScale, WeightText(pounds).c_str());
        if (campaignMode) {
            font->red = 0.0f;
            if (BitmapFont* bold = application->GetFont(Application::CourierBold)) {
                bold->red = bold->green = bold->blue = 0.0f;
                char title[160];
                std::snprintf(title, sizeof title, "%s %s", record.rank, record.name);
                // The rank and name are centred on x 229, measured at the 0.8 scale they are drawn
                // at.
                const int width = int(float(bold->GetTextWidth(title)) * 0.8f);
                bold->DrawText(device, ox + 229 - width / 2, oy + 55, 0.8f, title);
                bold->red = bold->green = bold->blue = 1.0f;
            }
            const float line = float(font->GetLineHeight()) * LabelScale;
            for (int skill = 0; skill < SoldierRecord::SkillCount; ++skill) {
                const float effective = SoldierRecord::GetSkill(record, skill, true);
                const float recorded = record.skills[skill];
                if (effective != recorded) {
                    // A raised skill is tinted toward white: effective 0.7 against recorded 0.5
                    // gives warm 0.4, so red and green are 0.4 with blue 1. A lowered skill clamps
                    // warm to 0 and shows pure blue.
                    const float warm = std::min(2.0f * (effective - recorded), 1.0f);
                    font->red = font->green = std::max(warm, 0.0f);
                    font->blue = 1.0f;
                } else {
                    font->red = font->green = font->blue = 0.0f;
                }
                // The skill is shown as a whole percentage: 0.7 is drawn as 70.
                font->DrawTextScaledf(device, ox + 210, oy + 134 + int(float(skill) * line), LabelScale, "%i",
                                      int(effective * 100.0f));
            }
        }
        // The fonts are the application's own, so the colour is set back to white for other
        // drawing.
        font->red = font->green = font->blue = 1.0f;
    }

    // Refilled on each draw, so the grid follows the category, the bar and the allowed items
    // without any other refresh.
    FillGrid();
    for (int cell = 0; cell < GridColumns * GridRows; ++cell)
        if (gridItems[cell])
            DrawPictureInCell(device, icons.Get(gridItems[cell]->iconPath), ox + 85 + CellPitchX * (cell % GridColumns),
                              oy + 333 + CellPitchY * (cell / GridColumns), IconCellWidth, IconCellHeight);
    if (dragged)
        if (D3DBitmap* icon = icons.Get(dragged->iconPath); icon && icon->GetWidth() >= 64) {
            int cursorX = 0, cursorY = 0;
            application->GetCursorPos(&cursorX, &cursorY);
            const int step = icon->GetWidth() / 64;
            const int w = icon->GetWidth() / step, h = icon->GetHeight() / step;
            DrawPictureScaled(device, icon, cursorX - 32, cursorY - h / 2, w, h);
        }

    if (nameLabel && !campaignMode) {
        std::string shown = Options::Instance()->GetPlayerName();
        if (editingName) {
            shown = shownName;
            // blink counts down from 0.5 to -0.5 and then restarts; the underscore shows while it
            // is positive, which is the first half of each cycle.
            blink -= application->GetFrameTime();
            if (blink < -0.5f)
                blink = 0.5f;
            if (blink > 0.0f)
                shown += "_";
        }
        nameLabel->SetText(shown.c_str());
    }
    if (!campaignMode) {
        const int first = modelBar ? modelBar->GetPosition() : 0;
        for (int i = 0; i < ModelLabels; ++i) {
            if (!modelLabels[i])
                continue;
            const char* name = CurrentCampaign(context).Roster().GetModelName(first + i);
            modelLabels[i]->SetText(name ? name : "");
            // Forces the hover colour on the label of the chosen model.
            modelLabels[i]->forcedHoverColour = name && first + i == chosenModel;
        }
    }
    if (WaitingForHostToStart(context.mission.running))
        application->ShowMessageText(-1, "Waiting for the server to start the game.");
    players.Draw(NetworkClient::IsConnected());
}

void PlayerConfig::MouseDown(int button, int x, int y, bool)
{
    // A press on a tab starts no drag; the mouse up switches the category.
    for (Widget* tab : categoryButtons)
        if (tab && tab->HitTest(x, y))
            return;
    for (int cell = 0; cell < GridColumns * GridRows; ++cell)
        if (gridItems[cell] && gridCells[cell] && gridCells[cell]->HitTest(x, y)) {
            // A refused item buzzes and is not picked up.
            if (IsItemAllowed(context.network, gridItems[cell]->name))
                dragged = gridItems[cell];
            else
                context.buzzer.Play();
            return;
        }
}

void PlayerConfig::MouseUp(int button, int x, int y, float secondsSincePress)
{
    Application* application = &context.application;
    Widget* widget = application->FindWidgetAt(x, y, 0);
    // The drag ends on every mouse up, whatever lies under the cursor.
    const ItemDefinition* carried = dragged;
    dragged = nullptr;
    if (widget && widget == accept) {
        // OK and Cancel go through KeyDown, so they follow the same path as Return and Esc.
        KeyDown(platform::os::VK_RETURN);
        return;
    }
    if (widget && widget == cancel) {
        KeyDown(platform::os::VK_ESCAPE);
        return;
    }
    // The category tabs stand over the grid's first row: they take the click where both are.
    for (int c = 0; c < 3; ++c)
        if (categoryButtons[c] && categoryButtons[c]->HitTest(x, y)) {
            category = c;
            return;
        }
    // The newest widget wins where the loadout cells overlap: the higher slot.
    for (int slot = LoadoutSlots - 1; slot >= 0; --slot) {
        if (!loadoutCells[slot] || !loadoutCells[slot]->HitTest(x, y))
            continue;
        // Any button other than the first clears the slot. A first-button drop places the carried
        // item if its kind fits and buzzes if not; with nothing carried it does nothing.
        if (button != 0) {
            record.itemNames[slot + 1][0] = '\0';
        } else if (carried) {
            if (FitsSlot(carried->kind, slot))
                CopyName(record.itemNames[slot + 1], sizeof record.itemNames[slot + 1], carried->name);
            else
                context.buzzer.Play();
        }
        return;
    }
    if (!campaignMode) {
        const int first = modelBar ? modelBar->GetPosition() : 0;
        for (int i = 0; i < ModelLabels; ++i)
            if (widget && widget == modelLabels[i] && CurrentCampaign(context).Roster().GetModelName(first + i))
                chosenModel = first + i;
        // A click on the name starts editing from the saved name.
        if (widget && widget == nameLabel && !editingName) {
            editingName = true;
            shownName = Options::Instance()->GetPlayerName();
            blink = 0.5f;
        }
    }
}

bool PlayerConfig::EditNameKey(int code)
{
    using namespace platform::os;
    Application* application = &context.application;
    Options* options = Options::Instance();
    // Return trims spaces from the typed name (cut to 63 characters), stores it in the options and
    // saves the config.
    if (code == VK_RETURN) {
        editingName = false;
        char name[64];
        CopyName(name, sizeof name, shownName.c_str());
        TrimSpaces(name);
        options->SetPlayerName(name, true);
        options->SaveConfig();
        return true;
    }
    if (code == VK_BACK) {
        // The first Backspace on a name still unchanged clears it whole; later ones remove one
        // character each.
        if (shownName == options->GetPlayerName())
            shownName.clear();
        else if (!shownName.empty())
            shownName.pop_back();
        return true;
    }
    const bool shift = application->GetKeyState(VK_SHIFT) != 0;
    // Shift+5 types no name character: the key is the chat bindings'.
    if (shift && code == '5')
        return false;
    BitmapFont* font = application->GetFont(Application::CourierMedium);
    // Once the name reaches MaxNameLength characters, or is drawn wider than MaxNameWidth, further
    // characters are dropped but the key is still taken.
    if (int(shownName.size()) >= MaxNameLength || (font && font->GetTextWidth(shownName.c_str()) > MaxNameWidth))
        return true;
    const char character = TypedCharacter(code, shift);
    if (!character)
        return true;
    // No leading space and no two spaces in a row.
    if (character == ' ' && (shownName.empty() || shownName.back() == ' '))
        return true;
    shownName += character;
    return true;
}

void PlayerConfig::Accept()
{
    Application* application = &context.application;
    RunningMission* mission = &context.mission.running;
    CampaignState* campaign = &context.campaign.Get();
    GameState* previous = application->GetPreviousState();
    context.mission.setup.ResetPlayers();
    // In a campaign, both ammo counts of slots 1 and 2 are set to -1 before the soldier is placed.
    if (campaignMode)
        for (int slot = 1; slot <= 2; ++slot)
            record.ammoFirst[slot] = record.ammoSecond[slot] = -1;
    PlaceSoldier(context, record);
    for (int slot = 0; slot < SoldierRecord::SlotCount; ++slot)
        mission->SetLocalItemName(slot, record.itemNames[slot]);
    if (!campaignMode) {
        if (const char* model = CurrentCampaign(context).Roster().GetModelName(chosenModel))
            Options::Instance()->SetModelName(model);
        Options::Instance()->SaveConfig();
    }
    // Coming from the Esc menu, the screen returns to it, whatever kind of game is running.
    if (escapeMenu && previous == escapeMenu) {
        application->SetState(escapeMenu);
    } else if (mission->IsNetworkGame()) {
        // Until the host names its map a client stays here, with the notice drawn. The map starts
        // by day and without rain, whatever a game before asked for.
        if (!WaitingForHostToStart(context.mission.running)) {
            context.mission.setup.RequestStart([] { return false; }, [] { return 0; });
            EnterNetworkMap(context);
        }
    } else if (!campaignMode && mission->CommandLineMap()[0] && previous != campaign) {
        for (int place = 1; place < CampaignModel::SquadSize; ++place)
            CurrentCampaign(context).Roster().GetSoldier(place).status = SoldierRecord::Empty;
        campaign->StartMission(CampaignModel::ObjectiveMission, 0, false);
    } else {
        // Otherwise it goes back to the previous screen, or to the main menu when there is none or
        // it is this screen.
        application->SetState(previous && previous != this ? previous : context.flow.Get<MainMenu>());
    }
}

void PlayerConfig::Cancel()
{
    Application* application = &context.application;
    GameState* previous = application->GetPreviousState();
    // A network game's briefing is the session's: backing out of the fit-out returns to it.
    if (previous == context.flow.Get<Briefing>() && !context.mission.running.IsNetworkGame()) {
        context.flow.GoTo(ScreenId::MainMenu);
        return;
    }
    // Cancelling marks the record empty before leaving.
    record.status = SoldierRecord::Empty;
    application->SetState(previous && previous != this ? previous : context.flow.Get<MainMenu>());
}

bool PlayerConfig::ScreenKeyDown(int code)
{
    using namespace platform::os;
    // Esc leaves the name as it is typed: the screen goes back as Esc does.
    if (editingName && code != VK_ESCAPE)
        return EditNameKey(code);
    if (code == VK_RETURN) {
        Accept();
        return true;
    }
    if (code == VK_ESCAPE) {
        // Esc accepts when a level is loaded and no name is being typed, or in any campaign.
        // Otherwise it drops the typed name and cancels, even with a level loaded.
        if ((context.mission.life.IsLevelLoaded() && !editingName) || campaignMode) {
            Accept();
        } else {
            editingName = false;
            Cancel();
        }
        return true;
    }
    // Other keys are not taken and return false.
    return false;
}
