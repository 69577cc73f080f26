/*
 * Lets the host allow or disallow each carried item for the hosted game, shown as text rows beside
 * a scroll bar. The table lives with the HostGame screen, so the choices outlast leaving this
 * screen, and Enter fills it from the item definitions only while it is empty. Enter builds the
 * widgets and ScreenUpdate writes the rows from the scroll position. MouseUp toggles the clicked
 * item. Leave releases the widgets and clears the pointers to them.
 */
#include "menus/host/SelectWeapons.h"

#include "app/framework/Application.h"
#include "app/framework/ScrollBar.h"
#include "app/framework/TextLabel.h"
#include "items/ItemDefinition.h"
#include "items/ItemRegistry.h"
#include "menus/host/HostGame.h"
#include "platform/os/VirtualKeys.h"

#include <cstring>

namespace {

constexpr const char* folder = "GameData/Menus/SelectWeapons/";
constexpr float RowScale = 0.8f;

} // namespace

SelectWeapons::SelectWeapons(const ScreenContext& context) : MenuScreen(context) {}

AllowedItems& SelectWeapons::Items() const
{
    // Fetched from the HostGame screen on each use; this screen keeps no copy.
    return context.flow.Get<HostGame>()->AllowedItemsTable();
}

void SelectWeapons::FillFromItemDefinitions(AllowedItems& items) const
{
    ItemRegistry& definitions = context.items;
    // The definitions are loaded before they are read, and each one accepted starts allowed.
    definitions.Load();
    for (int i = 0; i < definitions.Count(); ++i) {
        const ItemDefinition* definition = definitions.At(i);
        // A definition a running level made for its vehicles is no item a player carries.
        if (definition && definition->kind != -1 && definition->kind != 3 && definition->kind != ItemRegistry::kLevelKind)
            items.Add(std::string(definition->name, strnlen(definition->name, sizeof definition->name)), true);
    }
}

int SelectWeapons::Enter()
{
    Application* application = &context.application;
    LoadBackdrop("GameData/Menus/SelectWeapons/backdrop.tga");
    const int ox = X0(), oy = Y0();
    continueButton = AddButton(folder, "Continue", ox + 362, oy + 561);
    SetAcceptButton(continueButton);
    scrollBar = AddWidget(std::make_unique<ScrollBar>(ox + 585, oy + 115, application->GetDevice(), 410, 0, false,
                                                      "GameData/Menus/UserMissions"));
    // Filling only an empty table keeps the host's earlier choices on a return visit.
    if (Items().Count() == 0)
        FillFromItemDefinitions(Items());
    scrollBar->SetCount(int(Items().Count()));
    for (int k = 0; k < VisibleRows; ++k) {
        auto row = std::make_unique<TextLabel>(0, 0, nullptr, "");
        row->InitEmpty();
        row->SetFont(application->GetFont(Application::CourierMedium), RowScale);
        row->x = ox + 210;
        // Rows stand 17 pixels apart from the top of the list area.
        row->y = oy + 115 + 17 * k;
        row->hoverColour = 0xFFCC2121;
        rows[k] = AddWidget(std::move(row));
    }
    // Writes the rows' text once before the first frame.
    Update();
    return 0;
}

int SelectWeapons::Leave()
{
    ReleaseAll();
    for (TextLabel*& row : rows)
        row = nullptr;
    scrollBar = nullptr;
    continueButton = nullptr;
    return 0;
}

void SelectWeapons::ScreenUpdate()
{
    const auto& items = Items().Items();
    // Without a scroll bar the list starts at its first item.
    const int first = scrollBar ? scrollBar->GetPosition() : 0;
    for (int k = 0; k < VisibleRows; ++k) {
        if (!rows[k])
            continue;
        const std::size_t index = std::size_t(first + k);
        // Rows past the end of the table are hidden.
        rows[k]->visible = index < items.size();
        if (rows[k]->visible) {
            rows[k]->SetText((items[index].name + (items[index].allowed ? " - Allowed" : " - Disallowed")).c_str());
        }
    }
}

bool SelectWeapons::ScreenKeyDown(int code)
{
    using namespace platform::os;
    // The choices stay in the table either way; the host screen publishes them when it comes back.
    if (code == VK_RETURN || code == VK_BACK || code == VK_ESCAPE) {
        Application* application = &context.application;
        GameState* previous = application->GetPreviousState();
        // Goes back to the previous screen unless there is none or it is this one; in those cases
        // it goes to the host screen.
        application->SetState(previous && previous != this ? previous : context.flow.Get<HostGame>());
        return true;
    }
    return false;
}

void SelectWeapons::MouseUp(int button, int x, int y, float secondsSincePress)
{
    Widget* widget = context.application.FindWidgetAt(x, y, 0);
    const int first = scrollBar ? scrollBar->GetPosition() : 0;
    // Only a click on a row toggles an item; anything else goes to the base handler.
    for (int k = 0; k < VisibleRows; ++k)
        if (widget && widget == rows[k]) {
            const std::size_t index = std::size_t(first + k);
            // A click on a row past the end of the table changes nothing but still refreshes the
            // rows.
            if (index < Items().Count())
                Items().SetAllowed(index, !Items().Items()[index].allowed);
            Update();
            return;
        }
    MenuScreen::MouseUp(button, x, y, secondsSincePress);
}
