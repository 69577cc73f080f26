#pragma once

#include <string>
#include <vector>

#include "campaign/events/RandomEvents.h"
#include "campaign/model/CampaignRandom.h"

class CampaignPlan;
class CampaignRoster;
class CampaignScoring;
class CampaignTravel;
class SaveStream;
struct CampaignScreenState;
struct CampaignTimeStep;

// What happens to the squad on the way: the campaign's random-event table, the event pending
// (its type 0 to 9 and its entry in the table) and what an event does when it takes place: an
// injury, the rain stopping, a resupply, an enemy contact (met, avoided or evaded) or a custom
// map, each shown as the prompt over the map.
class CampaignEvents {
public:
    // The parts of the campaign an event acts on.
    struct Scene {
        CampaignRoster& roster;
        CampaignTravel& travel;
        CampaignScoring& scoring;
        const CampaignPlan& plan;
        CampaignScreenState& screen;
        // The item name of the "First Aid Kit" definition a resupply puts into empty slots.
        std::string firstAidName;
    };

    explicit CampaignEvents(CampaignRandom random) : random(std::move(random)) {}
    void SetRandom(CampaignRandom source) { random = std::move(source); }

    RandomEvents& GetTable() { return table; }
    const RandomEvents& GetTable() const { return table; }
    // Loads "Maps/<campaign>/RandomEvents.txt".
    void Load(const char* campaignName);
    // Counts the table down by minutes in the situation; the type of the event drawn (its entry
    // in chosenOut), or 0.
    int Update(float minutes, int situation, int* chosenOut);

    int GetPendingEventType() const { return pendingEventType; }
    int GetPendingEventIndex() const { return pendingEventIndex; }
    void ClearPendingEvent();
    // Applies a random or waypoint event; whether it took place.
    bool Trigger(int type, int eventIndex, Scene scene, CampaignTimeStep* step = nullptr);

    // The pieces of the saved block: the table's countdown (the table itself is read again from
    // the campaign's folder) and the pending event's type.
    void SaveTable(SaveStream& stream) const;
    void LoadTable(SaveStream& stream, const char* campaignName);
    void SavePending(SaveStream& stream) const;
    void LoadPending(SaveStream& stream);

private:
    // An enemy contact of type 6 to 8: whether the squad meets it (rain may turn it into type 6);
    // one avoided by chance is counted.
    bool EncounterTest(int& type, const Scene& scene);

    CampaignRandom random;
    RandomEvents table;
    int pendingEventType = 0;
    int pendingEventIndex = -1;
};
