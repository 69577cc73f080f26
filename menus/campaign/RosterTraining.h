#pragma once

#include "campaign/roster/SoldierRecord.h"
#include "menus/campaign/PictureCache.h"
#include "menus/common/MenuScreen.h"
#include "menus/common/ScreenFlow.h"

// Between campaigns up to six soldiers of the roster are sent to training, each in one skill.
// Confirming raises each trainee's skill by a gain that depends on morale and the present skill,
// costs it some morale, sends everybody else on leave and goes on to the next briefing.
class RosterTraining : public MenuScreen {
public:
    static constexpr int PlaceCount = 6;

    struct Place {
        SoldierRecord* soldier = nullptr;
        int skill = 0;
    };

    static constexpr ScreenId Id = ScreenId::RosterTraining;
    explicit RosterTraining(const ScreenContext& context);

    int Enter() override;
    int Leave() override;
    void MouseUp(int button, int x, int y, float secondsSincePress) override;

    void ClearPlaces();
    // Puts the soldier into the place with its best skill not yet mastered and marks it training.
    void AssignPlace(SoldierRecord* soldier, int place);
    // The skill after training: a gain of 0.23 (morale 7 or more), 0.17 (3 or less) or 0.2 times
    // what is left to 1, at least 0.03 (0.02 at low morale), 1.5 times for a campaign's master of
    // the Old Soldier medal, at most 1.
    static float TrainedSkill(const SoldierRecord& soldier, int skill, bool campaignRunning);
    // The morale a trainee keeps: a quarter is lost, at least 1 and at most all of it.
    static float MoraleAfterTraining(float morale);

    const Place& GetPlace(int place) const { return places[place]; }
    Widget* GetPlaceCell(int place) const { return cells[place]; }
    Widget* GetArrow(int place, bool right) const { return right ? rightArrows[place] : leftArrows[place]; }
    Widget* GetAutotrainButton() const { return autotrain; }
    Widget* GetConfirmButton() const { return confirm; }
    int PlaceX(int place) const { return X0() + (place % 2 == 0 ? 143 : 416); }
    int PlaceY(int place) const { return Y0() + 100 + 110 * (place / 2); }
    // Where a place's skill name begins: after its left arrow.
    int SkillTextX(int place) const;
    // The note on training under the places, its first line's corner and its scale.
    static const char* Note();
    int NoteX() const { return X0() + 119; }
    int NoteY() const { return Y0() + 420; }
    static constexpr float NoteScale = 0.6f;

protected:
    void ScreenDraw() override;
    bool ScreenKeyDown(int code) override;

private:

    Place places[PlaceCount];
    int waitingPlace = -1;
    D3DBitmap* emptySlot = nullptr;
    Widget* cells[PlaceCount] = {};
    Widget* leftArrows[PlaceCount] = {};
    Widget* rightArrows[PlaceCount] = {};
    Widget* skillTips[PlaceCount] = {};
    Widget* autotrain = nullptr;
    Widget* confirm = nullptr;
    PictureCache portraits{context.application};
};
