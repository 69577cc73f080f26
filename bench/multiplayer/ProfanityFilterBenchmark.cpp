// The chat filter on 10 000 chat lines against the plainest strong way to find the same words: each
// line lower-cased once, then std::string_view::find per listed word, every letter of each find
// masked. Two lists: the demo set's "GameData/prof.dat" (12 entries) and 200 invented entries, as
// long as a real list. Goal: the filter takes at most twice the baseline's time.
#include "bench/support/BenchmarkCommandLine.h"
#include "bench/support/RatioReporter.h"

#include "engine/core/RandomMT.h"
#include "multiplayer/ProfanityFilter.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Each benchmark filters this many lines per iteration, and lines_per_s counts from it.
constexpr int kLines = 10000;
// Indexed with randomMT() & 7, which is 0 to 7, so masking picks any of the eight symbols and
// never the terminating null.
constexpr char kSymbols[] = "!@#$%^&*";

// Reads the whole file byte for byte. The throw comes on the first call of DemoBench, that is,
// inside the first demo-list benchmark that runs.
std::string DemoList()
{
    std::ifstream file(std::string(BEXAL_DATA_DIR) + "/GameData/prof.dat", std::ios::binary);
    if (!file)
        throw std::runtime_error("the demo data set has no GameData/prof.dat");
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// 200 made-up words of 4 to 9 letters, half of them whole words only.
std::string LongList()
{
    // A fixed seed gives the same 200 entries in every run, so runs compare.
    std::mt19937 random(11);
    std::string list;
    for (int i = 0; i < 200; ++i) {
        std::string word;
        // The length is drawn once: n = 4 + r % 6 ranges from 4 to 9 letters.
        for (std::size_t n = 4 + random() % 6; word.size() < n;)
            word += char('a' + random() % 26);
        // Odd i gives the bare word, such as "abcd\r\n". Even i wraps it in blanks, such as " abcd
        // \r\n".
        list += i % 2 ? word + "\r\n" : " " + word + " \r\n";
    }
    return list;
}

// Lines of 3 to 16 words of chat, now and then one of the listed words (in any case), with
// punctuation.
std::vector<std::string> ChatLines(const ProfanityFilter& filter)
{
    const std::vector<std::string> common = {"the", "flag", "is", "at", "their", "base", "go", "left", "cover",
                                             "me", "i", "need", "ammo", "nice", "shot", "lol", "who", "has",
                                             "sniper", "rush", "them", "now", "wait", "for", "my", "squad", "ok"};
    // A fixed seed, so each list's lines are the same in every run and the filter and its baseline
    // see the same text.
    std::mt19937 random(1234);
    std::vector<std::string> lines;
    for (int i = 0; i < kLines; ++i) {
        std::string line;
        for (std::size_t words = 3 + random() % 14; words > 0; --words) {
            std::string word;
            // About one word in twenty is a listed entry with its blanks dropped, so the filter
            // has something to find.
            if (random() % 20 == 0) {
                const std::string& entry = filter.GetEntries()[random() % filter.GetEntries().size()];
                for (const char c : entry)
                    if (c != ' ')
                        word += c;
            } else {
                word = common[random() % common.size()];
            }
            if (random() % 4 == 0)
                word[0] = char(word[0] - 'a' + 'A');
            line += word;
            if (words > 1)
                line += random() % 8 == 0 ? ", " : " ";
        }
        // Each line ends with one of the three marks.
        line += "!?."[random() % 3];
        lines.push_back(line);
    }
    return lines;
}

struct Bench {
    // filter is declared before lines, so it is built first; ChatLines needs its entries.
    explicit Bench(const std::string& list) : filter(list, "the benchmark's list"), lines(ChatLines(filter))
    {
        // Blanks are stripped here, just as ChatLines does, so the baseline searches for exactly
        // the text the lines carry.
        for (const std::string& entry : filter.GetEntries()) {
            std::string word;
            for (const char c : entry)
                if (c != ' ')
                    word += c;
            if (!word.empty())
                words.push_back(word);
        }
        // Each buffer keeps the line's terminating null (size + 1), because Filter works on a C
        // string in place.
        for (const std::string& line : lines)
            buffers.emplace_back(line.c_str(), line.c_str() + line.size() + 1);
    }
    // Filtering overwrites letters, so each iteration copies the lines back first. Both runners
    // call this with the timing paused.
    void Reset()
    {
        for (std::size_t i = 0; i < lines.size(); ++i)
            std::copy(lines[i].c_str(), lines[i].c_str() + lines[i].size() + 1, buffers[i].begin());
    }

    ProfanityFilter filter;
    std::vector<std::string> lines;
    std::vector<std::string> words; // the entries without their blanks, lower case
    std::vector<std::vector<char>> buffers;
};

void RunFilter(benchmark::State& state, Bench& bench)
{
    // Both runners start the generator from the same seed.
    seedMT(1);
    for (auto _ : state) {
        state.PauseTiming();
        bench.Reset();
        state.ResumeTiming();
        for (std::vector<char>& line : bench.buffers)
            bench.filter.Filter(line.data());
        benchmark::ClobberMemory();
    }
    // The iteration-invariant rate multiplies 10 000 by the iterations and divides by the time,
    // which gives lines a second.
    state.counters["lines_per_s"] = benchmark::Counter(double(kLines), benchmark::Counter::kIsIterationInvariantRate);
}

void RunBaseline(benchmark::State& state, Bench& bench)
{
    seedMT(1);
    std::string lower;
    for (auto _ : state) {
        state.PauseTiming();
        bench.Reset();
        state.ResumeTiming();
        for (std::vector<char>& line : bench.buffers) {
            // Leaves out the null that the buffer carries.
            const std::size_t length = line.size() - 1;
            lower.assign(line.data(), length);
            for (char& c : lower)
                if (c >= 'A' && c <= 'Z')
                    c = char(c + ('a' - 'A'));
            const std::string_view text(lower);
            // Each search resumes after the end of the last hit, so overlapping hits are skipped.
            // For example, "aa" in "aaaa" is found at 0 and 2 only. Only letters of the original
            // line are masked; digits and punctuation stay. Searching the lower-case copy means
            // earlier masking never hides a later word.
            for (const std::string& word : bench.words)
                for (std::size_t at = text.find(word); at != std::string_view::npos;
                     at = text.find(word, at + word.size()))
                    for (std::size_t i = at; i < at + word.size(); ++i)
                        if (ProfanityFilter::IsLetter(static_cast<unsigned char>(line[i])))
                            line[i] = kSymbols[randomMT() & 7];
        }
        benchmark::ClobberMemory();
    }
    state.counters["lines_per_s"] = benchmark::Counter(double(kLines), benchmark::Counter::kIsIterationInvariantRate);
}

Bench& DemoBench()
{
    // Static, so the list and its lines are built once, on first use, and shared by the filter and
    // its baseline.
    static Bench bench(DemoList());
    return bench;
}

Bench& LongBench()
{
    static Bench bench(LongList());
    return bench;
}

void BM_FilterDemoList(benchmark::State& state) { RunFilter(state, DemoBench()); }
void BM_BaselineDemoList(benchmark::State& state) { RunBaseline(state, DemoBench()); }
void BM_FilterLongList(benchmark::State& state) { RunFilter(state, LongBench()); }
void BM_BaselineLongList(benchmark::State& state) { RunBaseline(state, LongBench()); }

BENCHMARK(BM_FilterDemoList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineDemoList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterLongList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineLongList)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    BenchmarkCommandLine commandLine(argc, argv);
    // An unknown flag ends the run before any benchmark.
    if (commandLine.ReportUnrecognized())
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Pairs each filter benchmark with its baseline by name and prints their ratio.
    reporter.PrintRatio("BM_FilterDemoList", "BM_BaselineDemoList",
                        "chat filter / lower-case and find per word, demo list (goal <= 2x)");
    reporter.PrintRatio("BM_FilterLongList", "BM_BaselineLongList",
                        "chat filter / lower-case and find per word, 200 entries (goal <= 2x)");
    benchmark::Shutdown();
    return 0;
}
