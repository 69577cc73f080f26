// Reading every ".gr2" file of the demo data set (the character models and animation sets a level
// load parses) into the engine's data, against reading the same files' bytes alone: the floor any
// reader stands on. Both run in turns in one run, three times each; the ratios of the fastest and
// of the median repetitions are printed at the end.
#include "bench/support/BenchmarkCommandLine.h"
#include "bench/support/RatioReporter.h"
#include "platform/skeleton/FileReader.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kRepetitions = 3;

// The demo's files, sorted so that every run reads them in one order.
const std::vector<std::string>& DemoFiles()
{
    static const std::vector<std::string> files = [] {
        std::vector<std::string> found;
        std::error_code error;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(BEXAL_DATA_DIR, error)) {
            std::string extension = entry.path().extension().string();
            std::transform(extension.begin(), extension.end(), extension.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            if (entry.is_regular_file() && extension == ".gr2")
                found.push_back(entry.path().string());
        }
        std::sort(found.begin(), found.end());
        return found;
    }();
    return files;
}

// The whole file in one read into a buffer of its size: the cheapest plain way to have the bytes.
std::vector<std::uint8_t> ReadBytes(const std::string& path)
{
    std::vector<std::uint8_t> bytes;
    if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
        if (std::fseek(file, 0, SEEK_END) == 0) {
            const long size = std::ftell(file);
            if (size > 0 && std::fseek(file, 0, SEEK_SET) == 0) {
                bytes.resize(static_cast<std::size_t>(size));
                bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
            }
        }
        std::fclose(file);
    }
    return bytes;
}

void BM_ReadDemoGr2Files(benchmark::State& state)
{
    const std::vector<std::string>& files = DemoFiles();
    if (files.empty()) {
        state.SkipWithError("no .gr2 file in the demo data");
        return;
    }
    for (auto _ : state) {
        for (const std::string& path : files) {
            const std::vector<std::uint8_t> bytes = ReadBytes(path);
            std::string error;
            const std::unique_ptr<platform::skeleton::File> file = platform::skeleton::ReadFile(bytes, error);
            if (!file) {
                state.SkipWithError((path + ": " + error).c_str());
                return;
            }
            benchmark::DoNotOptimize(file.get());
        }
    }
    state.counters["files"] = double(files.size());
}

// The baseline: the same files' bytes read into memory, nothing parsed.
void BM_ReadDemoGr2Bytes(benchmark::State& state)
{
    const std::vector<std::string>& files = DemoFiles();
    std::size_t bytes = 0;
    for (auto _ : state) {
        bytes = 0;
        for (const std::string& path : files) {
            const std::vector<std::uint8_t> contents = ReadBytes(path);
            bytes += contents.size();
            benchmark::DoNotOptimize(contents.data());
        }
    }
    state.SetLabel("floor: read, nothing parsed");
    state.counters["files"] = double(files.size());
    state.counters["bytes"] = double(bytes);
}

BENCHMARK(BM_ReadDemoGr2Files)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions);
BENCHMARK(BM_ReadDemoGr2Bytes)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions);

// Keeps each repetition's CPU time per iteration, so that the fastest and the median can be set
// side by side.
class RepetitionReporter : public RatioReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && run.iterations > 0 && !run.error_occurred)
                cpu[run.run_name.function_name].push_back(run.GetAdjustedCPUTime());
        RatioReporter::ReportRuns(runs);
    }

    void PrintRatios(const std::string& measured, const std::string& baseline) const
    {
        const auto a = cpu.find(measured), b = cpu.find(baseline);
        if (a == cpu.end() || b == cpu.end() || a->second.size() != b->second.size())
            return;
        std::vector<double> x = a->second, y = b->second;
        std::sort(x.begin(), x.end());
        std::sort(y.begin(), y.end());
        const std::size_t middle = x.size() / 2;
        std::printf("reading the .gr2 files / reading their bytes (CPU): fastest %.2fx (%.3f / %.3f ms), "
                    "median %.2fx (%.3f / %.3f ms)\n",
                    x[0] / y[0], x[0], y[0], x[middle] / y[middle], x[middle], y[middle]);
    }

private:
    std::map<std::string, std::vector<double>> cpu;
};

} // namespace

int main(int argc, char** argv)
{
    // Repetitions run in turns, so that a busy spell of the machine falls on both sides.
    BenchmarkCommandLine commandLine(argc, argv, {"--benchmark_enable_random_interleaving=true"});
    if (commandLine.ReportUnrecognized())
        return 1;
    RepetitionReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios("BM_ReadDemoGr2Files", "BM_ReadDemoGr2Bytes");
    benchmark::Shutdown();
    return 0;
}
