#pragma once

#include "menus/common/ScreenFlow.h"

#include <array>
#include <memory>
#include <vector>

class Application;
class GameState;
class Options;

// The program's screens, one per identifier, each made on first use with the application, the
// options and this table as its flow, and owned here until the table goes.
class ScreenTable final : public ScreenFlow {
public:
    ScreenTable(Application& application, Options& options);
    ~ScreenTable();
    ScreenTable(const ScreenTable&) = delete;
    ScreenTable& operator=(const ScreenTable&) = delete;

    GameState* Screen(ScreenId id) override;
    int GoTo(ScreenId id) override;
    // The screen when it was made already, else null (nothing is made).
    GameState* Made(ScreenId id) const;
    // What every screen of this table is made with.
    ScreenContext Context() { return {application, options, *this}; }

private:
    std::unique_ptr<GameState> Make(ScreenId id);

    Application& application;
    Options& options;
    std::array<std::unique_ptr<GameState>, static_cast<int>(ScreenId::Count)> screens;
    std::vector<ScreenId> madeOrder;
};

// The table of the program's screens, made on first use. It goes with the program's other
// long-lived objects (DestroySingletons), before the Application its screens are registered with.
ScreenTable& ProgramScreens();
