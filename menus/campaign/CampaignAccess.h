#pragma once

#include "campaign/model/CampaignModel.h"
#include "menus/common/ScreenFlow.h"

#include <string>

class ItemRegistry;

// How the campaign's screens reach the campaign they were handed (ScreenContext): its model, which
// they show and edit, and the few steps of its flow that the campaign state runs for them. Each
// makes the campaign when it is the first to ask.
CampaignModel& CurrentCampaign(const ScreenContext& context);

// Makes the named campaign current (empty: the first) and loads its file and planning map.
void ChooseCampaign(const ScreenContext& context, const char* name);
// Reloads the soldier files into the roster and restarts the campaign mission.
void ReloadRoster(const ScreenContext& context);
// A campaign whose file or planning map failed to load: the text is logged and shown for 10 s and
// the planning data are let go; the caller goes on to the main menu.
void TellCampaignLoadFailed(const ScreenContext& context, const char* text);
// Reloads the current campaign's file and map; false when that failed, told as above and with the
// main menu made current.
bool ReloadCampaign(const ScreenContext& context);
// Makes the next campaign current (true), or reloads the current one when there is none (false).
bool AdvanceCampaign(const ScreenContext& context);
// The squad back at the origin LZ, refilled, the clock restarted.
void RestartCampaignMission(const ScreenContext& context);
// When no squad member is available: the campaign mission restarted with a notice and, without
// reserves, the game-over picture (true: the screen was switched). Nothing while a member is
// available.
bool HandleSquadLost(const ScreenContext& context);
// A running campaign whose squad lost a member (killed or missing) in the mission just ended: its
// debriefing speaks of the losses.
bool SquadHadLosses(const ScreenContext& context);
// The game-over picture "GameData/Menus/GameOver/backdrop.tga" with "Sound/Music/taps.ogg", then
// the next screen.
void ShowGameOver(const ScreenContext& context, GameState* next);
// Starts the mission of the pending prompt or event through the campaign (objective, LZ, battle
// map, custom map); a map that cannot be found or read is shown for 10 seconds instead.
void BeginPendingEvent(const ScreenContext& context);
// "Maps/<campaign>/Menus/<screen>/<file>".
std::string CampaignMenuPath(const ScreenContext& context, const char* screen, const char* file);
// Saves the running campaign as "Saves/<campaign>-Quit.sav"; false (and a notice) on failure.
bool WriteQuitSave(const ScreenContext& context);
// Puts a fitted-out record into the selected squad place (place 0 when none is selected); an
// empty record dismisses that place's soldier.
void PlaceSoldier(const ScreenContext& context, const SoldierRecord& soldier);
// After a saved game was loaded: the campaign screen (state kind 1) or the route planning (0)
// while its campaign runs, else the main menu.
void OpenCampaignScreen(const ScreenContext& context, int kind);
// What a soldier carries, in pounds: 0.5 and the weights of the items in slots 1 to 5, as the
// program's item definitions give them.
float LoadoutWeight(const ItemRegistry& items, const SoldierRecord& soldier);
