#pragma once

#include "campaign/roster/SoldierRecord.h"
#include "menus/campaign/PictureCache.h"
#include "menus/common/ConnectedPlayers.h"
#include "menus/common/MenuScreen.h"
#include "menus/common/ModelPreview.h"
#include "menus/common/ScreenFlow.h"

#include <string>

class ScreenNetwork;
class ScrollBar;
class TextLabel;
struct ItemDefinition;

// The fit-out of one soldier before a mission: five loadout slots filled by dragging items from a
// grid of the chosen category, the carried weight with its accuracy note. In a running campaign
// the soldier is a roster record (rank, name and skills shown, model and name fixed); otherwise
// it is the player, whose name and model are chosen here and kept in the options. Opened from the
// escape menu of a network game it fits out over the running game, which goes on behind it, and
// goes back to that menu.
class PlayerConfig : public MenuScreen {
public:
    static constexpr int GridColumns = 4;
    static constexpr int GridRows = 4;
    static constexpr int LoadoutSlots = 5;
    static constexpr int MaxNameLength = 23;
    static constexpr int MaxNameWidth = 300;
    static constexpr int ModelLabels = 10;

    static constexpr ScreenId Id = ScreenId::PlayerConfig;
    explicit PlayerConfig(const ScreenContext& context);
    ~PlayerConfig() override;

    bool IsInGameMenu() const override { return true; }
    int Enter() override;
    int Leave() override;
    void MouseDown(int button, int x, int y, bool doubleClick) override;
    void MouseUp(int button, int x, int y, float secondsSincePress) override;

    // What the program hands in: the escape menu, which opens this screen during a network game
    // and is where it goes back to, and whether the mission runs on behind it then.
    void SetEscapeMenu(GameState* menu) { escapeMenu = menu; }
    void SetMissionUnder(bool under) { missionUnder = under; }
    // Whether the running game goes on behind the screen (opened from the escape menu during a
    // network game).
    bool IsOverRunningGame() const { return overRunningGame; }
    // The connected-players line as drawn last; empty outside a network game.
    const std::string& GetConnectedPlayersShown() const { return players.Line(); }

    // The record fitted out from the next Enter on; an empty name becomes "Player Config Default".
    void SetSoldier(const SoldierRecord& soldier);
    const SoldierRecord& GetSoldier() const { return record; }
    // Whether the server of the network game this machine plays in allows the item: always
    // outside a network game.
    static bool IsItemAllowed(ScreenNetwork& network, const char* itemName);
    // Whether the grid offers only the items of the restricted loadout: in a campaign, and in a
    // cooperative network game.
    static bool IsLoadoutRestricted(ScreenNetwork& network, bool campaignMode);
    // A player who skips the fit-out (the command line's "-skipmenu") carries what it would have
    // given him: when the local soldier's knife slot is empty, the default loadout, each item
    // the server allows, from the campaign's files and the in-game state of the context. Whether
    // the loadout was taken.
    static bool TakeDefaultLoadout(const ScreenContext& context);
    // Whether an item of the kind fits the loadout slot (0 to 4): kind 0 only slot 0, kind 1 only
    // slot 1, kind 2 only slots 2 to 4, other kinds anywhere.
    static bool FitsSlot(int kind, int loadoutSlot);
    // "Total: %.0f lbs\n%s" with the note of the weight ("(Accuracy Down)" above 30 lbs,
    // "(Accuracy Down x2)" above 60).
    static std::string WeightText(float pounds);
    // 0.5 lbs and the weights of the items in record slots 1 to 5.
    float CarriedWeight() const;

    // The screen's parts as a player sees them (tests aim the mouse with them).
    Widget* GetGridCell(int column, int row) const { return gridCells[row * GridColumns + column]; }
    const ItemDefinition* GetGridItem(int column, int row) const { return gridItems[row * GridColumns + column]; }
    Widget* GetLoadoutCell(int slot) const { return slot >= 0 && slot < LoadoutSlots ? loadoutCells[slot] : nullptr; }
    Widget* GetAcceptButton() const { return accept; }
    Widget* GetCategoryButton(int category) const { return category >= 0 && category < 3 ? categoryButtons[category] : nullptr; }
    int GetCategory() const { return category; }
    bool IsCampaignMode() const { return campaignMode; }
    TextLabel* GetNameLabel() const { return nameLabel; }
    TextLabel* GetModelLabel(int i) const { return i >= 0 && i < ModelLabels ? modelLabels[i] : nullptr; }
    int GetChosenModel() const { return chosenModel; }
    bool IsEditingName() const { return editingName; }
    ScrollBar* GetModelBar() const { return modelBar; }
    // The soldier's model as the preview box shows it (the model index it was built for, -1:
    // none).
    const ModelPreview& GetPreview() const { return preview; }
    int GetPreviewModel() const { return previewModel; }
    // The preview box on the target.
    static constexpr int PreviewX = 534, PreviewY = 27, PreviewWidth = 250, PreviewHeight = 370;

private:
    void ScreenUpdate() override;
    void ScreenDraw() override;
    bool ScreenKeyDown(int code) override;

    void FillGrid();
    void Accept();
    void Cancel();
    // A key while the name is typed; false for a key the name does not take (the chat bindings get it).
    bool EditNameKey(int code);
    // The model shown: the record's in campaign mode, the chosen one in player mode.
    int ShownModel() const;
    // Builds the preview again when the model shown changed.
    void RefreshPreview();

    SoldierRecord record;
    bool campaignMode = false;
    int category = 0;
    const ItemDefinition* dragged = nullptr;
    int chosenModel = 0;
    bool editingName = false;
    float blink = 0.5f;
    std::string shownName;

    Widget* accept = nullptr;
    Widget* cancel = nullptr;
    Widget* categoryButtons[3] = {};
    ScrollBar* modelBar = nullptr;
    ScrollBar* itemBar = nullptr;
    TextLabel* modelLabels[ModelLabels] = {};
    TextLabel* nameLabel = nullptr;
    TextLabel* skillLabels[SoldierRecord::SkillCount] = {};
    Widget* gridCells[GridColumns * GridRows] = {};
    const ItemDefinition* gridItems[GridColumns * GridRows] = {};
    Widget* loadoutCells[LoadoutSlots] = {};
    D3DBitmap* overlay = nullptr;
    PictureCache icons{context.application};
    ModelPreview preview;
    int previewModel = -1;
    ConnectedPlayersShown players{context.application};
    GameState* escapeMenu = nullptr;
    bool missionUnder = false;
    bool overRunningGame = false;
};
