#pragma once

#include <string>

// The name the objectives' automatic saves ("Saves/<name>Obj<objective>-Auto.sav") start with:
// the campaign's while one runs (campaign not null), else the mission's own, so that no mission's
// saves overwrite another's: its file's name, or its folder's for the common "mission.mis" of the
// user missions' folders.
std::string ObjectiveSaveName(const char* campaign, const char* missionFile);
