#include "campaign/mission/CampaignMissionLink.h"

#include "campaign/model/CampaignModel.h"

bool CampaignMissionLink::IsActive() { return model.IsActive(); }

const char* CampaignMissionLink::GetCampaignName()
{
    return model.IsActive() ? model.GetPlan().GetCampaignName() : "";
}

float CampaignMissionLink::GetSquadSkill(int n, int skill) { return model.GetSquadSkill(n, skill, true); }
bool CampaignMissionLink::HasSkillMastery(int n, int medal) { return model.HasSkillMastery(n, medal); }
void CampaignMissionLink::AddStat(int counter, float value) { model.AddStat(counter, value); }
void CampaignMissionLink::AddMorale(int n, float delta) { model.AddMorale(n, delta); }
void CampaignMissionLink::ClearBonusFlags() { model.ClearBonusFlags(); }
void CampaignMissionLink::ClearSquadBonusFlag() { model.ClearSquadBonusFlag(); }
void CampaignMissionLink::CountMeleeKill(int n) { model.CountMeleeKill(n); }
void CampaignMissionLink::CountExplosiveKill(int n) { model.CountExplosiveKill(n); }
int CampaignMissionLink::GetAirstrikesRemaining() { return model.GetAirstrikesRemaining(); }
void CampaignMissionLink::UseAirstrike() { model.UseAirstrike(); }
void CampaignMissionLink::SetAirstrikeAllowance(int allowance) { model.SetAirstrikeAllowance(allowance); }
void CampaignMissionLink::SaveBlocks(SaveStream& stream) { model.SaveBlocks(stream); }
void CampaignMissionLink::LoadBlocks(SaveStream& stream) { model.LoadBlocks(stream); }
