#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

// The console reporter that also keeps each benchmark's real time per iteration, so that a
// benchmark program can print ratios measured in the same run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && run.iterations > 0) {
                secondsPerFrame[run.benchmark_name()] = run.GetAdjustedRealTime();
                cpuPerFrame[run.benchmark_name()] = run.GetAdjustedCPUTime();
            }
        ConsoleReporter::ReportRuns(runs);
    }

    // Prints "<label> fps / empty frame fps" for two benchmarks timed per frame in real time, when
    // both ran.
    void PrintFrameRateRatio(const std::string& frame, const std::string& emptyFrame, const char* label) const
    {
        const auto measured = secondsPerFrame.find(frame + "/real_time");
        const auto empty = secondsPerFrame.find(emptyFrame + "/real_time");
        if (measured == secondsPerFrame.end() || empty == secondsPerFrame.end() || measured->second <= 0)
            return;
        std::printf("%s fps / empty frame fps = %.3f (%.1f / %.1f)\n", label, empty->second / measured->second,
                    1000.0 / measured->second, 1000.0 / empty->second);
    }

    // Prints "<label>: <ratio>x (CPU), <ratio>x (real)" of two benchmarks when both ran; the names
    // are as reported (with any "/min_time:..." suffix).
    void PrintRatio(const std::string& measured, const std::string& baseline, const char* label) const
    {
        const auto realA = secondsPerFrame.find(measured), realB = secondsPerFrame.find(baseline);
        const auto cpuA = cpuPerFrame.find(measured), cpuB = cpuPerFrame.find(baseline);
        if (realA == secondsPerFrame.end() || realB == secondsPerFrame.end() || realB->second <= 0 ||
            cpuB->second <= 0)
            return;
        std::printf("%s: %.2fx CPU, %.2fx real\n", label, cpuA->second / cpuB->second, realA->second / realB->second);
    }

    // Per iteration, in each benchmark's own unit.
    std::map<std::string, double> secondsPerFrame;
    std::map<std::string, double> cpuPerFrame;
};
