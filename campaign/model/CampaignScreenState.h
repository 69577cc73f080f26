#pragma once

#include <cstdint>
#include <string>

// The kinds the campaign's parts and screens share: how the squad travels, which mission a
// campaign starts, which prompt the map shows and what the squad panel shows of each member.
struct CampaignModes {
    enum TravelMode { Sleeping = 0, Fast = 1, Normal = 2, Slow = 3, Resting = 4, Stopped = 5 };
    enum MissionKind { ObjectiveMission = 0, BattleMap = 1, LZMap = 2, FlareCallLanding = 3 };
    enum PromptKind { NoPromptKind = 0, AtLZPrompt = 1, AtObjectivePrompt = 2, FlareCallPrompt = 4, RestPrompt = 5, NoPrompt = 6 };
    enum SquadSubView { EquipmentView = 0, MedalsView = 1 };
};

// The screen's state that the saved block carries with the model's.
struct CampaignScreenState {
    std::int32_t routeDisplay[2] = {};
    std::uint8_t routeDisplayByte = 0;
    std::int32_t travelMode = CampaignModes::Stopped;
    // The minutes (360 to 899) drawn at the campaign mission's last restart; 0 before any.
    std::int32_t restartMinutes = 0;
    std::int32_t shownTab = 0;
    std::int32_t squadSubView = 0;
    std::int32_t selectedPlace = -1;
    std::int32_t selectedSlot = 0;
    std::int32_t screenInt2 = 0;
    std::uint8_t screenByte = 0;
    // The prompt shown over the map (not saved): its kind, picture path and the pending
    // mission file.
    int promptKind = CampaignModes::NoPrompt;
    bool promptShown = false;
    std::string promptImage;
    std::string pendingMission;
    bool returnedToDuty = false;
    bool failedAtObjective = false;
};

// What one step of campaign time did, for the screen to show.
struct CampaignTimeStep {
    float minutes = 0.0f;
    bool restPrompt = false;   // the rest-overnight question came up
    bool wokeUp = false;
    bool weatherChanged = false;
    int eventType = 0;         // a random event that took place (0 none)
    int eventIndex = -1;       // its entry in the random-event table
    bool evaded = false;       // an enemy contact evaded through infiltration
    bool arrived = false;      // a route point was reached
    int arrivedEvent = -1;     // the waypoint event standing there, or -1
};
