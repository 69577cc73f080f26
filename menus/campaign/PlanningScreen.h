#pragma once

#include "app/framework/Application.h"
#include "campaign/route/CampaignPlan.h"
#include "menus/campaign/PlanningMapView.h"
#include "menus/common/MenuScreen.h"
#include "menus/common/ScreenFlow.h"

#include <memory>
#include <string>

class ScrollText;

// The campaign's planning screen: the player chooses the squad's origin LZ and draws a route of
// waypoints across the planning map that touches every objective and ends on an LZ, reads the
// mission briefing and the enemy intelligence, and confirms; the campaign screen then walks it.
class PlanningScreen : public MenuScreen {
public:
    static constexpr ScreenId Id = ScreenId::PlanningScreen;
    explicit PlanningScreen(const ScreenContext& context);
    ~PlanningScreen() override;

    int Enter() override;
    int Leave() override;
    void MouseDown(int button, int x, int y, bool doubleClick) override;
    void MouseUp(int button, int x, int y, float secondsSincePress) override;
    void MouseWheel(bool down, int x, int y) override;
    int GetSaveKind() const override { return Application::WaypointSelectionKind; }

    // Announces on the next Enter that the squad flew back to try the mission again.
    bool retry = false;

    // The hint under the map for the route as it stands.
    const char* RouteHint() const;
    // Confirms the route: the campaign screen with a valid route, else the buzzer.
    void Confirm();

    const PlanningMapView& GetView() const { return view; }
    Widget* GetConfirmButton() const { return confirmButton; }
    Widget* GetMainMenuButton() const { return mainMenuButton; }
    Widget* GetLoadButton() const { return loadButton; }
    Widget* GetMagnifyButton() const { return magnifyButton; }
    Widget* GetIntelligenceTab() const { return intelligenceTab; }
    int GetShownTab() const { return shownTab; }

protected:
    void ScreenUpdate() override;
    void ScreenDraw() override;
    bool ScreenKeyDown(int code) override;

private:
    // Where the map view shows a map point: a click takes the points within 15 screen pixels.
    CampaignPlan::ToScreen ShownAt() const
    {
        return [this](float mapX, float mapY) { return view.MapToScreen(mapX, mapY); };
    }

    void Fail(const char* text);
    void ReleaseAllParts();

    PlanningMapView view{context.application};
    std::unique_ptr<ScrollText> textBox;
    D3DBitmap* briefingPicture = nullptr;
    D3DBitmap* intelligencePicture = nullptr;
    Widget* saveButton = nullptr;
    Widget* mainMenuButton = nullptr;
    Widget* confirmButton = nullptr;
    Widget* loadButton = nullptr;
    Widget* briefingTab = nullptr;
    Widget* intelligenceTab = nullptr;
    Widget* magnifyButton = nullptr;
    Widget* compassButton = nullptr;
    int shownTab = 0;
    float blink = 0.0f;
    int dragging = -1;
    bool pressed = false;
    bool panning = false;
    bool moved = false;
    // The button held on the map (its release ends the drag or places the point), and the button
    // whose coming release a deletion swallows; -1 for none. Each release is matched to its own
    // button, so a right-click's deletion never takes a left click's place.
    int pressedButton = -1;
    int swallowButton = -1;
    int pressX = 0, pressY = 0;
    int lastX = 0, lastY = 0;
};
