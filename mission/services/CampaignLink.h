#pragma once

struct SaveStream;

// What the running level, its objectives and the saved games ask of the campaign, which sits
// above the mission: the campaign installs itself here when it is made. Without it every level
// is outside a campaign.
class CampaignLink {
public:
    virtual ~CampaignLink() = default;

    // A campaign is running (its clock is above 0).
    virtual bool IsActive() = 0;
    // The campaign folder's name ("Campaign1"); empty outside a campaign.
    virtual const char* GetCampaignName() = 0;

    // Squad member n's effective skill (morale included) and whether it holds a medal three times.
    virtual float GetSquadSkill(int n, int skill) = 0;
    virtual bool HasSkillMastery(int n, int medal) = 0;
    virtual void AddStat(int counter, float value) = 0;
    virtual void AddMorale(int n, float delta) = 0;
    virtual float GetMorale(int n) = 0;
    virtual void ClearBonusFlags() = 0;
    virtual void ClearSquadBonusFlag() = 0;
    virtual void CountMeleeKill(int n) = 0;
    virtual void CountExplosiveKill(int n) = 0;
    virtual int GetAirstrikesRemaining() = 0;
    virtual void UseAirstrike() = 0;
    virtual void SetAirstrikeAllowance(int allowance) = 0;
    // A new game's item names for one squad member (six names of 40 characters): the campaign's
    // default loadout, without its weapons in a network game.
    virtual void FillLoadoutTemplate(char (*names)[40]) = 0;

    // The planning and campaign blocks of a saved game. LoadBlocks replaces the campaign only
    // when the whole was read; q3DError otherwise, the campaign unchanged.
    virtual void SaveBlocks(SaveStream& stream) = 0;
    virtual void LoadBlocks(SaveStream& stream) = 0;
};
