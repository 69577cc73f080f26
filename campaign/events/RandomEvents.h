#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "campaign/model/CampaignRandom.h"
#include "engine/serial/SaveStream.h"

// The random-event table of a campaign ("Maps/%s/RandomEvents.txt"): after a countdown in
// campaign minutes an event is drawn by the weights of the situation the squad is in. The model
// keeps each event's icon and sound as paths; the screen loads and shows them.
class RandomEvents {
public:
    static constexpr int SituationCount = 5;
    enum Situation { TravellingByDay = 0, TravellingByNight, StoppedByDay, StoppedByNight, OnRoad };

    struct Event {
        std::string iconPath;  // empty for "None"
        std::string soundPath; // empty for "None"
        int type = 0;          // the associated event type, 0 to 9
        int weights[SituationCount] = {};
        std::string customMap; // type 9 only
    };

    // Reads the file through the pack-file layer, replacing the events; q3DError on a missing
    // file or a malformed definition. The path is kept for a saved game's reload.
    void Load(const char* path, const CampaignRandom& random);
    // The same from the text of a definition.
    void Parse(std::string_view text, const CampaignRandom& random);
    void Clear();

    // Counts down by minutes; at 0 re-arms and draws. The associated type of the event drawn
    // (its index in chosenOut), or 0 (chosenOut -1).
    int Update(float minutes, int situation, const CampaignRandom& random, int* chosenOut = nullptr);
    // The draw itself: the index of the event chosen, or -1.
    int PickEvent(int situation, const CampaignRandom& random) const;

    // The countdown (4 bytes).
    void SaveState(SaveStream& stream) const;
    // Reloads the file by the path it was loaded from (the campaign folder's), then the countdown.
    void LoadState(SaveStream& stream, const CampaignRandom& random);

    const std::vector<Event>& GetEvents() const { return events; }
    const std::string& GetPath() const { return path; }
    float GetCountdown() const { return countdown; }
    void SetPath(std::string newPath) { path = std::move(newPath); }

private:
    void Rearm(const CampaignRandom& random);

    float countdown = 0.0f;
    std::string path;
    int minimumTime = 0;
    int maximumTime = 0;
    float skip[SituationCount] = {};
    std::vector<Event> events;
};
