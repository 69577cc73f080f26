#include "menus/campaign/SkillLabels.h"

#include "app/framework/TextLabel.h"
#include "engine/font/BitmapFont.h"

namespace {

constexpr float LabelScale = 12.0f / 17.0f;

} // namespace

void AddSkillLabels(int x, int y, BitmapFont* font, const std::function<TextLabel*(std::unique_ptr<TextLabel>)>& add,
                    TextLabel* (&labels)[SoldierRecord::SkillCount])
{
    if (!font)
        return;
    int height = 0;
    for (int skill = 0; skill < SoldierRecord::SkillCount; ++skill) {
        const SkillInfo& info = GetSkillInfo(skill);
        auto label = std::make_unique<TextLabel>(x, y + int(float(height) * LabelScale), font, info.name);
        label->normalColour = 0xFF000000;
        label->hoverColour = 0xFF4C4C4C;
        label->SetScale(LabelScale);
        label->SetTooltip(info.description);
        // The rows stand a scaled line apart, counted from the first so that no rounding adds up.
        height += font->GetLineHeight();
        labels[skill] = add(std::move(label));
    }
}
