#include "engine/core/EngineLog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

class RecordingLog final : public EngineLogSink {
public:
    void WriteLogLine(const char* line) override { lines.emplace_back(line); }
    std::vector<std::string> lines;
};

} // namespace

TEST(EngineLog, EachLineGoesToTheNewestRouteThenBackToTheOneBefore)
{
    RecordingLog outer, inner;
    testing::internal::CaptureStderr();
    LogToEngine("before %d", 0);
    {
        EngineLogRoute outerRoute(outer);
        LogToEngine("outer %s", "one");
        {
            EngineLogRoute innerRoute(inner);
            LogToEngine("inner %d", 2);
        }
        LogToEngine("outer %s", "again");
    }
    LogToEngine("after");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "before 0\nafter\n");
    EXPECT_EQ(outer.lines, (std::vector<std::string>{"outer one", "outer again"}));
    EXPECT_EQ(inner.lines, (std::vector<std::string>{"inner 2"}));
}

TEST(EngineLog, ALongLineIsCutToTheLineBufferNeverLost)
{
    RecordingLog log;
    EngineLogRoute route(log);
    const std::string word(3000, 'w');
    LogToEngine("%s", word.c_str());
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0], word.substr(0, 2047));
}

// A thread of its own (the network's service thread) logs while the main thread makes and ends
// routes, as the program does when it shuts down: a route that ends waits for the line being
// written into its sink, and every line reaches one sink whole.
TEST(EngineLog, AnotherThreadsLinesNeverReachASinkThatHasGone)
{
    RecordingLog outer;
    EngineLogRoute outerRoute(outer);
    constexpr int kLines = 5000;
    std::atomic<bool> started{false}, done{false};
    std::thread writer([&] {
        started = true;
        for (int i = 0; i < kLines; ++i)
            LogToEngine("line %d", i);
        done = true;
    });
    while (!started)
        std::this_thread::yield();
    std::size_t inInner = 0;
    while (!done) {
        // On the heap, so that a line written into it after it has gone is a use after free.
        auto inner = std::make_unique<RecordingLog>();
        {
            EngineLogRoute innerRoute(*inner);
            std::this_thread::yield();
        }
        for (const std::string& line : inner->lines)
            inInner += line.rfind("line ", 0) == 0;
    }
    writer.join();
    EXPECT_EQ(outer.lines.size() + inInner, static_cast<std::size_t>(kLines));
}
