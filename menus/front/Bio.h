#pragma once

#include "menus/common/MenuScreen.h"
#include "menus/common/ScreenFlow.h"

#include <functional>
#include <string>
#include <vector>

class ScrollBar;

// The biography of one squad member: portrait, name, three short facts and a scrollable text
// read from "GameData/Bios/<number>.txt". No button opens it yet; it returns to the campaign.
class Bio : public MenuScreen {
public:
    static constexpr int MaxFileBytes = 4096;
    static constexpr int FactSize = 64;
    static constexpr int FactCount = 3;

    struct Text {
        std::string body;
        std::string facts[FactCount];
    };

    static constexpr ScreenId Id = ScreenId::Bio;
    explicit Bio(const ScreenContext& context);

    bool IsInGameMenu() const override { return true; }
    int Enter() override;
    int Leave() override;

    // Reads a bio file through the pack-file system; throws q3DError "Can't open <path>" or
    // "<path> is too long!  Max 4096 characters".
    static Text LoadText(const char* path);
    // Splits the last three lines off as the facts and turns characters above 127 into plain
    // ones (curly quotes into straight quotes, anything else into "X").
    static Text SplitText(std::string bytes);
    struct PlacedWord {
        int line;
        int pen; // pixels from the text's left edge
        std::string word;
    };
    // The text wrapped at width pixels: each word advances the pen by (blank + word) x 0.8, a pen
    // past the width starts a new line, and a line break inside a word ends the line.
    static std::vector<PlacedWord> Wrap(const std::string& text, int width, const std::function<int(const std::string&)>& measure);

    int number = 0; // 1-based; 0: none chosen
    const Text& GetText() const { return text; }

protected:
    void ScreenUpdate() override;
    void ScreenDraw() override;
    bool ScreenKeyDown(int code) override;

private:

    Text text;
    D3DBitmap* portrait = nullptr;
    ScrollBar* scrollBar = nullptr;
};
