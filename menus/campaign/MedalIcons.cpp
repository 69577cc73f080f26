#include "menus/campaign/MedalIcons.h"

#include "app/framework/Application.h"
#include "campaign/roster/SoldierRecord.h"
#include "engine/core/q3DError.h"
#include "engine/font/BitmapFont.h"
#include "renderer/Device.h"

#include <cstdio>
#include <cstring>

namespace {

const char* const bitmaps[MedalIcons::MedalCount] = {
    "GameData/Campaign/Medals/Bronze.tga",     "GameData/Campaign/Medals/Silver.tga",
    "GameData/Campaign/Medals/Gold.tga",       "GameData/Campaign/Medals/WoundMedal.tga",
    "GameData/Campaign/Medals/Infiltrator.tga", "GameData/Campaign/Medals/Melee.tga",
    "GameData/Campaign/Medals/Tactician.tga",  "GameData/Campaign/Medals/Commander.tga",
    "GameData/Campaign/Medals/OldSoldier.tga", "GameData/Campaign/Medals/BornLeader.tga",
    "GameData/Campaign/Medals/Bad.tga",        "GameData/Campaign/Medals/Bar1.tga",
    "GameData/Campaign/Medals/Bar2.tga",       "GameData/Campaign/Medals/Star.tga"};

const MedalIcons::Texts texts[MedalIcons::MedalCount] = {
    {"Bronze", "Bronze", "Bronze", "Achieve a good campaign score", "All Stats +", ""},
    {"Silver", "Silver", "Silver", "Achieve a high campaign score", "All Stats +", ""},
    {"Gold", "Gold", "Gold", "Achieve an excellent campaign score", "All Stats +", ""},
    {"Wound Medal", "Wound Medal", "Wound Medal", "Become injured or disabled", "Toughness +", ""},
    {"Infiltrator", "Infiltrator", "Infiltrator", "Avoid many enemy patrols", "Infiltration +", ""},
    {"Blade\nSpecialist", "Blade\nMaster", "Master Assassin", "Kill an enemy with a melee weapon", "Blades +",
     "Melee weapons have longer reach"},
    {"Tactician", "Master\nTactician", "Master Tactician", "Kill an enemy with a mine or explosive", "Explosives +",
     "Double mine explosive radius"},
    {"Commander", "Master\nCommander", "Master Commander", "No squad members killed", "Medicine +",
     "First Aid Kits heal more"},
    {"Old Soldier", "Ancient\nSoldier", "Ancient Soldier", "Player doesn't get damaged", "Toughness +",
     "Training speed increased"},
    {"Born Leader", "Born Leader", "Born Leader", "No squad members get damaged", "Toughness +", ""},
    {"Medal Of\nMud", "Medal Of\nMud", "Medal Of Mud", "Less than zero campaign score", "Nothing +", ""},
    {"", "", "", "", "", ""},
    {"", "", "", "", "", ""},
    {"", "", "", "", "", ""}};

// (factor - 1) x 100 of a medal of the roster's table.
float Percent(int medal)
{
    return medal < SoldierRecord::MedalCount ? (GetMedalEffect(medal).factor - 1.0f) * 100.0f : 0.0f;
}

std::string MasterLine(int medal, int timesAwarded)
{
    const MedalIcons::Texts& medalTexts = MedalIcons::GetTexts(medal);
    if (timesAwarded < 3 || !medalTexts.masterBonus[0])
        return {};
    return std::string("\nMaster Bonus: ") + medalTexts.masterBonus;
}

} // namespace

const MedalIcons::Texts& MedalIcons::GetTexts(int medal)
{
    return texts[medal >= 0 && medal < MedalCount ? medal : MedalCount - 1];
}

const char* MedalIcons::CaptionFor(int medal, int timesAwarded)
{
    if (timesAwarded <= 0)
        return nullptr;
    const Texts& medalTexts = GetTexts(medal);
    return timesAwarded >= 3 ? medalTexts.masterCaption : medalTexts.caption;
}

std::string MedalIcons::DebriefingTooltip(int medal, int timesAwarded)
{
    const Texts& medalTexts = GetTexts(medal);
    const float percent = Percent(medal);
    char text[512];
    if (medal <= 2)
        std::snprintf(text, sizeof text, "To get: %s\nAffect: %s%.0f%%\nTimes Awarded: %d\nTotal Affect: %s%.0f%%",
                      medalTexts.toGet, medalTexts.affect, percent, timesAwarded, medalTexts.affect,
                      percent * float(timesAwarded));
    else
        std::snprintf(text, sizeof text,
                      "To get: %s\nAffect: %s%.0f%%\nTimes Awarded: %d (Max 3)\nTotal Affect: %s%.0f%%", medalTexts.toGet,
                      medalTexts.affect, percent, timesAwarded, medalTexts.affect, percent * float(timesAwarded));
    return text + MasterLine(medal, timesAwarded);
}

std::string MedalIcons::RosterTooltip(int medal, int timesAwarded)
{
    const Texts& medalTexts = GetTexts(medal);
    const float percent = Percent(medal);
    char text[512];
    std::snprintf(text, sizeof text, "Name: %s\nTo get: %s\nAffect: %s%.0f%%\nTimes Awarded: %d\nTotal Affect: %s%.0f%%",
                  timesAwarded >= 3 ? medalTexts.masterName : medalTexts.caption, medalTexts.toGet, medalTexts.affect,
                  percent, timesAwarded, medalTexts.affect, percent * float(timesAwarded));
    return text + MasterLine(medal, timesAwarded);
}

int MedalIcons::Draw(int x, int y, int medal, int timesAwarded, bool small)
{
    Application* application = Application::Instance();
    Device* device = application->GetDevice();
    if (!device || medal < 0 || medal >= MedalCount)
        return 0;
    std::string error;
    D3DBitmap* picture = pictures.Get(bitmaps[medal], &error);
    if (!picture) {
        if (!error.empty())
            throw q3DError("%s", error.c_str());
        return 0;
    }
    if (small)
        DrawPictureScaled(device, picture, x, y, SmallSize, SmallSize);
    else
        picture->CopyTo(x, y + 12, device->GetBackBuffer());
    const char* caption = CaptionFor(medal, timesAwarded);
    BitmapFont* font = application->GetFont(Application::CourierMedium);
    if (caption && caption[0] && !small && font) {
        font->red = font->green = font->blue = 0.0f;
        const int width = int(float(font->GetTextWidth(caption)) * 0.5f);
        int top = y + 12 + picture->GetHeight() + 2;
        if (std::strchr(caption, '\n'))
            top -= font->GetLineHeight() / 4;
        font->DrawText(device, x + (picture->GetWidth() - width) / 2, top, 0.5f, caption);
        font->red = font->green = font->blue = 1.0f;
    }
    return picture->GetWidth();
}
