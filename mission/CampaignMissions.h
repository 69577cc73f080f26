#pragma once

#include <functional>

class CampaignLink;
class GameState;
class Squad;
struct SquadSetup;
class World;

// What the campaign, which sits above the mission, does with the in-game state it runs its
// missions in: it installs its link, readies a mission with its squad and requests, starts it,
// and reads the squad and the result back when the mission is over. The mission implements it.
class CampaignMissions {
public:
    // The campaign's link, installed when the campaign is made; withdrawing a link that is no
    // longer the installed one leaves the installed one.
    virtual void InstallCampaign(CampaignLink* link) = 0;
    virtual void WithdrawCampaign(CampaignLink* link) = 0;

    // --- The local squad ---
    // The set-up the local squad is made from.
    virtual SquadSetup& LocalSetup() = 0;
    // Squad member n as the campaign's soldier: the name he shows (his name entry and the mission
    // definition's soldier name, a longer name cut to the fields), the model he is made of (the
    // definition's model name; empty keeps the mission's) and his voice set (counted from 1).
    virtual void SetSoldier(int member, const char* name, const char* model, int voice) = 0;
    // The local squad in the level (null: none).
    virtual const Squad* LocalSquad() const = 0;
    // This machine hosts a network game or is joined to one.
    virtual bool IsNetworkGame() const = 0;

    // --- Readying a mission ---
    // A new game, with no mission definition read.
    virtual void ResetForCampaignMission() = 0;
    // Reads the ".mis" file and applies its squad; throws the definition's q3DError.
    virtual bool LoadCampaignMission(const char* path) = 0;
    // A longer path is cut to the field's size.
    virtual void SetMissionFile(const char* path) = 0;
    // What the campaign asks of the mission it starts: its kind, its reinforcement state (the
    // encounter that led to it; 6 brings a battle map's "REINFORCE" characters), whether it rains,
    // and its time of day.
    virtual void TakeCampaignRequests(int kind, int reinforcementState, std::function<bool()> raining,
                                      std::function<int()> timeOfDay) = 0;

    // --- Running it ---
    // The in-game screen the application is to show.
    virtual GameState& MissionScreen() = 0;
    // Loads and begins the level of the mission file.
    virtual void BeginCampaignLevel() = 0;
    // The level's world (null: no level).
    virtual World* LevelWorld() const = 0;

    // --- After it ---
    virtual int CampaignMissionResult() const = 0;
    // The kind given with the requests.
    virtual int CampaignMissionKind() const = 0;

protected:
    CampaignMissions() = default;
    ~CampaignMissions() = default;
};
