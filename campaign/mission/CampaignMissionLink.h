#pragma once

#include "mission/services/CampaignLink.h"

#include <functional>

class CampaignModel;

// The campaign model's answers to the running level and the saved games.
class CampaignMissionLink final : public CampaignLink {
public:
    explicit CampaignMissionLink(CampaignModel& model) : model(model) {}

    bool IsActive() override;
    const char* GetCampaignName() override;
    float GetSquadSkill(int n, int skill) override;
    bool HasSkillMastery(int n, int medal) override;
    void AddStat(int counter, float value) override;
    void AddMorale(int n, float delta) override;
    float GetMorale(int n) override;
    void ClearBonusFlags() override;
    void ClearSquadBonusFlag() override;
    void CountMeleeKill(int n) override;
    void CountExplosiveKill(int n) override;
    int GetAirstrikesRemaining() override;
    void UseAirstrike() override;
    void SetAirstrikeAllowance(int allowance) override;
    void FillLoadoutTemplate(char (*names)[40]) override;
    void SaveBlocks(SaveStream& stream) override;
    void LoadBlocks(SaveStream& stream) override;

    // What the campaign does for FillLoadoutTemplate (it holds the item definitions); empty: the
    // names are left as they are.
    std::function<void(char (*names)[40])> fillLoadout;

private:
    CampaignModel& model;
};
