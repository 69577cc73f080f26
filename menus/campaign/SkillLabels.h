#pragma once

#include "campaign/roster/SoldierRecord.h"

#include <functional>
#include <memory>

class BitmapFont;
class TextLabel;

// The ten skill names that head a soldier's skill values, one under another from (x, y) at the
// labels' scale (12/17), black turning grey under the cursor, each with its description as its
// tooltip. add registers a label with the screen and gives it back; the labels land in labels.
// Without a font no label is made.
void AddSkillLabels(int x, int y, BitmapFont* font, const std::function<TextLabel*(std::unique_ptr<TextLabel>)>& add,
                    TextLabel* (&labels)[SoldierRecord::SkillCount]);
