#pragma once

#include "mission/views/ScreenHooks.h"

#include <functional>

class CampaignLink;
class Character;
class MapObject;
class MissionNetwork;
class NetworkSession;
struct ItemDefinition;

// What the program and the screens above the mission hand it, which the mission itself cannot
// make (they sit in later layers): the game's network, the campaign and its item registry, the
// path editor's and the vehicles' questions, the frame clock, the screens' hooks, and what the
// starter of a level asks of its weather and light. Each is empty (null) until handed in; the
// mission then does without it.
struct MissionLinks {
    // The game's network, handed down by the program at start-up; null until then (tests of the
    // mission alone), which hosts and joins nothing.
    MissionNetwork* network = nullptr;
    // What the running level's objects reach of the game's network (the records they send, the
    // clock, the host's settings, the synchronised generator), handed down with the network.
    NetworkSession* networkSession = nullptr;

    // The campaign, installed by it when it is made (it sits above the mission); null: no level
    // is in a campaign.
    CampaignLink* campaign = nullptr;
    // Made by the program: brings the campaign into being when a saved game carries one.
    std::function<CampaignLink*()> createCampaign;
    // The campaign's item registry (the campaign sits above the mission); empty: no definitions.
    std::function<const ItemDefinition*(const char* name)> findItemDefinition;
    // Frees that registry's definitions, so that the next game reads its own set (a client's
    // definitions are the server's); empty: nothing to free.
    std::function<void()> freeItemDefinitions;
    // The definition a level's vehicle goes by, found or made by the name its file gives; empty:
    // the vehicle keeps that name.
    std::function<const ItemDefinition*(const char* vehicleName)> vehicleDefinition;
    // Deletes the definitions the level made for its vehicles, as the level goes; empty: none made.
    std::function<void()> removeLevelDefinitions;

    // Whether the path editor is the current screen (it sees every random character); empty: no.
    std::function<bool()> isPathEditorCurrent;
    // The vehicle a character rides in (its model), null when none; the mission answers it from its
    // vehicles.
    std::function<MapObject*(Character* rider)> ridingVehicleObject;

    // The frame's duration in seconds for the update and the drawing; empty: the application's
    // frame time. Fixed, it makes a run step alike on every machine.
    std::function<float()> frameClock;

    // What the screens above the mission do for it: the way back to the main menu, the escape
    // menu, the debriefing, the campaign's screens.
    ScreenHooks hooks;

    // Whether the level rains or snows (the campaign's or the mission screen's choice); without it
    // (a hosted game, a start from the command line) the level is dry whatever files its map has.
    std::function<bool()> weatherRequested;
    // The map's light set the level starts in (the time chosen on the menus); without it the
    // map's first. It is set before the level's start save, which a restart loads.
    std::function<int()> timeOfDayRequested;
};
