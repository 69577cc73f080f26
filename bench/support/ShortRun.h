#pragma once

// The smoke run (scripts/bench-smoke.sh) only checks that every benchmark still runs, so it sets
// BEXAL_BENCH_SHORT=1: a program that keeps its own iteration count, minimum time or length of
// play then takes a short one instead. The figures of a short run mean nothing. Read from the
// environment, not the command line, because benchmarks are registered before main() runs.
#include <cstdlib>
#include <cstring>

inline bool ShortBenchmarkRun()
{
    const char* value = std::getenv("BEXAL_BENCH_SHORT");
    return value != nullptr && *value != '\0' && std::strcmp(value, "0") != 0;
}

// A benchmark's own minimum time, or a token one in a short run. A short run's benchmark names
// carry the token time, so the ratios a program prints by name are left out there.
inline double BenchmarkMinTime(double seconds)
{
    return ShortBenchmarkRun() ? 0.01 : seconds;
}
