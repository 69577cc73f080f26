/*
 * Keeps each line written to this engine log sink, in order, so a test can count matching lines or
 * print them all.
 */
#pragma once

// The engine log's lines as a test reads them.
#include "engine/core/EngineLog.h"

#include <string>
#include <vector>

namespace multiplayertest {

class LogLines final : public EngineLogSink {
public:
    void WriteLogLine(const char* line) override { lines.emplace_back(line); }
    // Counts lines, not occurrences: a line holding the text twice adds only one.
    int Count(const std::string& text) const
    {
        int count = 0;
        for (const std::string& line : lines)
            count += line.find(text) != std::string::npos;
        return count;
    }
    std::string All() const
    {
        std::string all;
        for (const std::string& line : lines)
            all += line + "\n";
        return all;
    }

    std::vector<std::string> lines;

private:
    // Declared after lines, so lines already exists when the route is built and is destroyed after
    // it.
    EngineLogRoute route{*this};
};

} // namespace multiplayertest
