#pragma once

#include <string>

class CampaignLink;
class Item;

// What reading a saved game asks of the mission whose level it changes, beyond the data its parts
// hold: the level loaded again (with its weather and squad), the mission's result, its item
// factory, and the campaign a save carries.
class SaveGameHost {
public:
    virtual bool IsLevelLoaded() const = 0;
    virtual bool IsLevelRunning() const = 0;
    virtual void LoadLevel() = 0;
    virtual void LoadWeather() = 0;
    virtual void ApplyMissionSquad() = 0;
    // The map's ambient loops started anew: a load on the running map has stopped every sound.
    virtual void StartAmbientSounds() = 0;
    // The map's path without its extension: the base of the files beside it.
    virtual std::string MapBase() const = 0;
    virtual void SetMissionResult(int code) = 0;
    // Null for an empty name, a name without definition or a type keyword without class.
    virtual Item* CreateItem(const char* name) = 0;
    // The campaign, brought into being when none is installed yet; null when none can be.
    virtual CampaignLink* RequireCampaign() = 0;

    // The level's loading display over the saved game's own steps: shown anew (backdrop, bar, a
    // new factoid), each step's progress and caption, and released with the bar's scale back at
    // 1 and its offset at 0. The bar shows progress x scale + offset, so a load that loads the
    // map first fills its first part with the map's load and the rest with the saved game's.
    virtual void ShowLoadingDisplay() = 0;
    virtual void ShowLoadingStep(int progress, const char* caption) = 0;
    virtual void ScaleLoadingBar(float scale, float offset) = 0;
    virtual void ReleaseLoadingDisplay() = 0;

protected:
    ~SaveGameHost() = default;
};
