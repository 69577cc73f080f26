#pragma once

#include "menus/common/MenuScreen.h"
#include "menus/common/ScreenFlow.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

class TextLabel;

// The twenty best scores of each campaign, kept in "Saves/scores.dat", and the screen that shows
// one campaign's table at a time and can reset it. The tables are read once, when the screen is
// first asked for, and written after every change.
class HighScores : public MenuScreen {
public:
    static constexpr int MaxCampaigns = 256;
    static constexpr int NameSize = 256;
    static constexpr int EntryCount = 20;
    static constexpr int PlayerNameSize = 80;
    static constexpr int EntryBytes = 88;
    static constexpr int BlockBytes = NameSize + EntryCount * EntryBytes; // 2016
    static constexpr const char* ScoresPath = "Saves/scores.dat";
    // The least room between "Mission:" and the "<" arrow.
    static constexpr int ArrowGap = 20;

    struct Entry {
        std::string name; // at most 79 characters
        std::int32_t score = 0;
        std::int32_t time = 0; // seconds since 1970
    };
    using Table = std::array<Entry, EntryCount>;

    static constexpr ScreenId Id = ScreenId::HighScores;
    explicit HighScores(const ScreenContext& context);

    int Enter() override;
    int Leave() override;
    void MouseUp(int button, int x, int y, float secondsSincePress) override;

    // The campaign folders of "Maps/" (those with a "campaign.txt"), sorted.
    void BuildCampaignList();
    // Every campaign's table from the file; what the file lacks or holds damaged gets the
    // default table.
    void LoadScores(const char* path = ScoresPath);
    // False when the file cannot be written; the tables stay as they are.
    bool SaveScores(const char* path = ScoresPath) const;
    bool IsHighScore(const std::string& campaign, std::int32_t score) const;
    // Enters the score in its place (the last entry drops out) and saves; a score below all twenty
    // or an unknown campaign changes nothing. False when nothing was entered.
    bool AddScore(const std::string& campaign, const std::string& name, std::int32_t score);

    // One campaign block of the file: read (false when short or damaged) and written.
    static bool ReadBlock(std::FILE* file, std::string& campaign, Table* table);
    static void WriteBlock(std::FILE* file, const std::string& campaign, const Table& table);
    Table DefaultTable() const;

    const std::vector<std::string>& GetCampaigns() const { return campaigns; }
    // Null for an unknown campaign.
    const Table* FindTable(const std::string& campaign) const;
    void SetCampaigns(std::vector<std::string> names);
    int GetShown() const { return shownCampaign; }
    TextLabel* GetPreviousLabel() const { return previousLabel; }
    TextLabel* GetNextLabel() const { return nextLabel; }

    // Seconds since 1970 for new entries; tests set a fixed clock.
    std::function<std::int32_t()> clock;

protected:
    void ScreenUpdate() override;
    void ScreenDraw() override;
    bool ScreenKeyDown(int code) override;

private:

    std::vector<std::string> campaigns;
    std::vector<Table> tables;
    int shownCampaign = 0;
    int clearPending = 0;
    TextLabel* previousLabel = nullptr;
    TextLabel* nextLabel = nullptr;
    Widget* clearButton = nullptr;
};

// The name entry after a campaign ends with a score for the table.
class EnterHighScoreState : public MenuScreen {
public:
    static constexpr int MaxNameLength = 79;
    static constexpr int MaxNameWidth = 290;

    static constexpr ScreenId Id = ScreenId::EnterHighScoreState;
    explicit EnterHighScoreState(const ScreenContext& context);

    int Enter() override;
    int Leave() override;

    const std::string& GetTypedName() const { return typed; }

    // Set by the campaign's debriefing before it opens this screen.
    std::string campaign;
    std::int32_t score = 0;
    bool endingMovieNext = false;
    // The screen after the name is entered when the ending movie does not follow.
    GameState* nextState = nullptr;

protected:
    void ScreenDraw() override;
    bool ScreenKeyDown(int code) override;

private:

    std::string typed;
    float blink = 0.5f;
    TextLabel* nameLabel = nullptr;
};
