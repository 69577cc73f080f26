/*
 * Loads a campaign's random-event table from its text definition and runs the countdown that
 * decides when an event is drawn. Load reads the file through ConfigText and passes the text to
 * Parse, which checks every field before the table is replaced. Update takes elapsed minutes off
 * the countdown; once it reaches zero it re-arms and asks PickEvent for a weighted draw among the
 * events of the squad's current situation. Only the countdown is saved, and LoadState reparses the
 * file from the kept path before restoring it.
 */
#include "campaign/events/RandomEvents.h"

#include <cstring>

#include "campaign/files/ConfigText.h"
#include "engine/core/q3DError.h"

namespace {

constexpr int MaxEvents = 1024;
constexpr long MaxMinutes = 10L * 365 * 24 * 60;
// With at most 1024 events and each weight capped at one million, a situation's weight sum is at
// most 1,024,000,000, so PickEvent's uint32 sum cannot wrap.
constexpr long MaxWeight = 1000000;

bool IsNone(const std::string& text)
{
    // Case-insensitive, so "none" or "NONE" also mean no file.
    return strcasecmp(text.c_str(), "None") == 0;
}

} // namespace

void RandomEvents::Load(const char* file, const CampaignRandom& random)
{
    // A copy: the path may be this table's own, which the parse replaces.
    const std::string source(file);
    std::string text;
    if (!ConfigText::Load(source.c_str(), text))
        throw q3DError("Can't open %s", source.c_str());
    Parse(text, random);
    path = source;
}

void RandomEvents::Parse(std::string_view text, const CampaignRandom& random)
{
    ConfigText lines{std::string(text)};
    std::string line;
    long value = 0;
    double real = 0.0;
    // Every field goes into this local table, which replaces *this only at the end, so a q3DError
    // partway through leaves the current events and countdown as they were.
    RandomEvents table;
    table.path = path;
    if (!lines.Next(line) || !ParseInt(line, value) || value < 0 || value > MaxMinutes)
        throw q3DError("Can't read minimumRandomEventTime in random events definition.");
    table.minimumTime = int(value);
    if (!lines.Next(line) || !ParseInt(line, value) || value < 0 || value > MaxMinutes)
        throw q3DError("Can't read maximumRandomEventTime in random events definition.");
    table.maximumTime = int(value);
    // The countdown draws in [minimum, maximum): an empty range has nothing to draw from.
    if (table.maximumTime <= table.minimumTime)
        throw q3DError("maximumRandomEventTime (%d) must be above minimumRandomEventTime (%d) in random events "
                       "definition.",
                       table.maximumTime, table.minimumTime);
    // One skip probability per situation, clamped to 0..1, so -0.2 is read as 0 and 1.5 as 1.
    for (float& probability : table.skip) {
        if (!lines.Next(line) || !ParseFloat(line, real))
            throw q3DError("Can't read probability skip in random events definition.");
        probability = float(real < 0.0 ? 0.0 : (real > 1.0 ? 1.0 : real));
    }
    // The event list runs to the end of the text or to the first blank line; nothing after a blank
    // line is read.
    while (lines.Next(line) && !line.empty()) {
        if (table.events.size() >= std::size_t(MaxEvents))
            throw q3DError("More than %d random events in random events definition.", MaxEvents);
        Event event;
        event.iconPath = IsNone(line) ? std::string() : line.substr(0, 255);
        if (!lines.Next(line))
            throw q3DError("Can't read associated event in random events definition.");
        event.soundPath = IsNone(line) ? std::string() : line.substr(0, 255);
        if (!lines.Next(line) || !ParseInt(line, value))
            throw q3DError("Can't read associated event in random events definition.");
        if (value < 0 || value > 9)
            throw q3DError("Unknown associated event %ld in random events definition.", value);
        event.type = int(value);
        if (event.type == 9) {
            // Only type 9 has this extra line: the custom map's file name, which must not be
            // blank.
            if (!lines.Next(line, 255) || line.empty())
                throw q3DError("Can't read filename associated with the load custom map random event.");
            event.customMap = line;
        }
        for (int& weight : event.weights) {
            if (!lines.Next(line) || !ParseInt(line, value))
                throw q3DError("Can't read event weight in random events definition.");
            // Weights are clamped rather than refused: -5 becomes 0, and 2,000,000 becomes
            // MaxWeight.
            weight = int(value < 0 ? 0 : (value > MaxWeight ? MaxWeight : value));
        }
        table.events.push_back(std::move(event));
    }
    // A freshly parsed table starts a new countdown drawn from its own time range.
    table.Rearm(random);
    *this = std::move(table);
}

void RandomEvents::Clear()
{
    events.clear();
}

void RandomEvents::Rearm(const CampaignRandom& random)
{
    const int range = maximumTime - minimumTime;
    // With minimumTime 60 and maximumTime 180, range is 120 and the countdown becomes 60 plus
    // random() % 120, so 60 to 179. A table that was never parsed has range 0 and arms at
    // minimumTime.
    countdown = float(minimumTime + (range > 0 ? int(random() % std::uint32_t(range)) : 0));
}

int RandomEvents::Update(float minutes, int situation, const CampaignRandom& random, int* chosenOut)
{
    if (chosenOut)
        *chosenOut = -1;
    countdown -= minutes;
    // Any countdown at or below zero fires; the overshoot is not carried into the next countdown,
    // which Rearm sets afresh.
    if (countdown > 0.0f)
        return 0;
    Rearm(random);
    const int chosen = PickEvent(situation, random);
    if (chosenOut)
        *chosenOut = chosen;
    // An event of type 0 also returns 0, but chosenOut still holds its index.
    return chosen >= 0 ? events[std::size_t(chosen)].type : 0;
}

int RandomEvents::PickEvent(int situation, const CampaignRandom& random) const
{
    if (situation < 0 || situation >= SituationCount)
        return -1;
    // The situation's skip chance is tested before any weight, so with skip 1 that situation never
    // draws.
    if (UniformRandom(random) < skip[situation])
        return -1;
    std::uint32_t sum = 0;
    for (const Event& event : events)
        sum += std::uint32_t(event.weights[situation]);
    if (sum == 0)
        return -1;
    // Cumulative walk: with weights 2, 0, 3 the sum is 5; a of 0 or 1 picks event 0, and a of 2 to
    // 4 falls past event 0 (a becomes 0 to 2), skips the zero-weight event 1 and picks event 2.
    std::uint32_t a = random() % sum;
    for (std::size_t i = 0; i < events.size(); ++i) {
        const auto weight = std::uint32_t(events[i].weights[situation]);
        if (a < weight)
            return int(i);
        a -= weight;
    }
    return -1;
}

void RandomEvents::SaveState(SaveStream& stream) const
{
    stream.WriteFloat(countdown);
}

void RandomEvents::LoadState(SaveStream& stream, const CampaignRandom& random)
{
    // Reparsing re-arms the countdown, so the saved value read next must come after it; with no
    // path the events stay as they are.
    if (!path.empty())
        Load(path.c_str(), random);
    const float saved = stream.ReadFloat("random-event countdown");
    // The saved countdown is clamped to 0..MaxMinutes; a saved 0 fires on the next Update.
    countdown = saved < 0.0f ? 0.0f : (saved > float(MaxMinutes) ? float(MaxMinutes) : saved);
}
