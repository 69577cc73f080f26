// The training screen's note stands under its places, inside the menus' frame, at the menus' own
// size and in a larger window that centres them.
#include "app/program/ScreenTable.h"
#include "tests/menus/FrontEndFixture.h"

#include "engine/font/BitmapFont.h"
#include "menus/campaign/CampaignAccess.h"
#include "menus/campaign/RosterTraining.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A rectangle in window pixels, with x and y at its top left.
struct Box {
    int x, y, width, height;
};

// Edges are half-open, so boxes that only touch do not overlap: one ending at x 100 and one
// starting at 100, for example.
bool Overlap(const Box& a, const Box& b)
{
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

class TrainingLayout : public FrontEndTest {};

TEST_F(TrainingLayout, TheNoteLiesClearOfThePlacesAndButtonsInsideTheFrame)
{
    // Each placement gives a window size and the origin x0,y0 of the menus' 800×600 frame inside
    // it.
    for (const Placement& c : placements) {
        SCOPED_TRACE(c.width);
        Start(c.width, c.height);
        Campaign().GetModel().ClearRoster();
        RosterTraining* training = Screens().Get<RosterTraining>();
        training->ClearPlaces();
        application->SetState(training);
        ASSERT_EQ(application->GetState(), training);
        Turn();
        BitmapFont* font = application->GetFont(Application::CourierMedium);
        ASSERT_NE(font, nullptr);
        int widest = 0, lines = 0;
        std::istringstream text(RosterTraining::Note());
        // The note's box is measured from the font: its widest line and its number of lines.
        for (std::string line; std::getline(text, line); ++lines)
            widest = std::max(widest, font->GetTextWidth(line.c_str()));
        // The sizes are scaled by NoteScale and truncated, and one pixel is added so a partly
        // covered last pixel stays inside the box.
        const Box note{training->NoteX(), training->NoteY(), int(float(widest) * RosterTraining::NoteScale) + 1,
                       int(float(font->GetLineHeight() * lines) * RosterTraining::NoteScale) + 1};
        EXPECT_GE(note.x, c.x0);
        EXPECT_GE(note.y, c.y0);
        EXPECT_LE(note.x + note.width, c.x0 + 800);
        EXPECT_LE(note.y + note.height, c.y0 + 600);
        // The parts the note must stay clear of are the two buttons plus each place's cell and
        // both of its arrows.
        std::vector<const Widget*> parts = {training->GetAutotrainButton(), training->GetConfirmButton()};
        for (int place = 0; place < RosterTraining::PlaceCount; ++place)
            parts.insert(parts.end(), {training->GetPlaceCell(place), training->GetArrow(place, false),
                                       training->GetArrow(place, true)});
        for (const Widget* part : parts) {
            ASSERT_NE(part, nullptr);
            EXPECT_FALSE(Overlap(note, Box{part->x, part->y, part->width, part->height}))
                << "a part at " << part->x << "," << part->y << " under the note at " << note.x << "," << note.y;
        }
        // Each placement needs a fresh Start, so the fixture is torn down before the next pass.
        TearDown();
    }
}

} // namespace
