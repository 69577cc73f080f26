#pragma once

#include "campaign/model/CampaignModel.h"
#include "menus/common/ScreenFlow.h"

#include <string>

// How the campaign's screens reach the campaign: its model, which they show and edit, and the few
// steps of its flow that the campaign state runs for them.
CampaignModel& CurrentCampaign();

// Makes the named campaign current (empty: the first) and loads its file and planning map.
void ChooseCampaign(const char* name);
// Reloads the soldier files into the roster and restarts the campaign mission.
void ReloadRoster();
// Reloads the current campaign's file and map.
void ReloadCampaign();
// Makes the next campaign current (true), or reloads the current one when there is none (false).
bool AdvanceCampaign();
// The squad back at the origin LZ, refilled, the clock restarted.
void RestartCampaignMission();
// When no squad member is available: the campaign mission restarted with a notice and, without
// reserves, the game-over picture (true: the screen was switched). Nothing while a member is
// available.
bool HandleSquadLost(ScreenFlow& flow);
// Starts the mission of the pending prompt or event (objective, LZ, battle map, custom map).
void BeginPendingEvent();
// "Maps/<campaign>/Menus/<screen>/<file>".
std::string CampaignMenuPath(const char* screen, const char* file);
// Saves the running campaign as "Saves/<campaign>-Quit.sav"; false (and a notice) on failure.
bool WriteQuitSave();
// Puts a fitted-out record into the selected squad place (place 0 when none is selected); an
// empty record dismisses that place's soldier.
void PlaceSoldier(const SoldierRecord& soldier);
// After a saved game was loaded: the campaign screen (state kind 1) or the route planning (0)
// while its campaign runs, else the main menu.
void OpenCampaignScreen(ScreenFlow& flow, int kind);
// What a soldier carries, in pounds: 0.5 and the weights of the items in slots 1 to 5.
float LoadoutWeight(const SoldierRecord& soldier);
