#include "engine/core/EngineLog.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "engine/core/FormatText.h"

namespace {

// The installed sink; the process has one log, so its route is process-wide.
EngineLogSink*& CurrentSink()
{
    static EngineLogSink* sink = nullptr;
    return sink;
}

// Held across a sink's write and a change of route: the network's service thread logs while the
// main thread may be ending the route, and a sink must not go while a line is still being written
// into it.
std::mutex& RouteMutex()
{
    static std::mutex mutex;
    return mutex;
}

} // namespace

EngineLogRoute::EngineLogRoute(EngineLogSink& sink)
{
    std::lock_guard lock(RouteMutex());
    previous = CurrentSink();
    CurrentSink() = &sink;
}

EngineLogRoute::~EngineLogRoute()
{
    std::lock_guard lock(RouteMutex());
    CurrentSink() = previous;
}

void LogToEngine(const char* format, ...)
{
    char text[2048];
    text[0] = '\0';
    std::va_list args;
    va_start(args, format);
    vFormatText(text, sizeof text, format, args);
    va_end(args);
    std::lock_guard lock(RouteMutex());
    if (EngineLogSink* sink = CurrentSink())
        sink->WriteLogLine(text);
    else
        std::fprintf(stderr, "%s\n", text);
}
