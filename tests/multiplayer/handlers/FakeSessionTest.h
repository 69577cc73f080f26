#pragma once

// The fixture of a handler test on the small stand-ins of the mission: both receive loops over the
// fake session, the application shell for what the handlers show (notices, chat lines, player
// names from a table the test fills; handed to them as `shell`) and the engine log's lines. No
// program, level or mission.

#include "tests/app/NamedPlayerSlots.h"
#include "tests/app/ProgramRun.h"
#include "tests/multiplayer/HandlerRecords.h"
#include "tests/multiplayer/LogLines.h"
#include "tests/multiplayer/handlers/FakeSession.h"

#include "app/framework/Application.h"
#include "app/framework/Singletons.h"
#include "multiplayer/ShellOverApplication.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

// A temporary working folder for a test that writes files, the previous one back at its end.
class WorkingFolder {
public:
    WorkingFolder() { std::filesystem::current_path(folder.path); }
    ~WorkingFolder() { std::filesystem::current_path(previous); }
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;

private:
    const std::filesystem::path previous = std::filesystem::current_path();
    programrun::RunFolder folder{false};
};

class FakeSessionTest : public testing::Test {
protected:
    static constexpr std::uint16_t OwnSlot = 0; // the host's own client

    FakeSessionTest() { Application::Instance()->SetPlayerSlotTable(slots); }
    ~FakeSessionTest() override
    {
        Application::Instance()->SetPlayerSlotTable(nullptr);
        DestroySingletons();
    }

    fakesession::FakeSession fake;
    SessionAccess mission = fake.Access();
    std::shared_ptr<NamedPlayerSlots> slots = std::make_shared<NamedPlayerSlots>();
    ShellOverApplication shell{*Application::Instance(), *Options::Instance()};
    handlertest::RecordLoops loops{fake.match.session, OwnSlot, [this] { return fake.match.now; }};
    multiplayertest::LogLines log;
};
