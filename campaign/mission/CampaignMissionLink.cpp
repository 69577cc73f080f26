#include "campaign/mission/CampaignMissionLink.h"

#include "campaign/model/CampaignModel.h"

bool CampaignMissionLink::IsActive() { return model.IsActive(); }

const char* CampaignMissionLink::GetCampaignName()
{
    return model.IsActive() ? model.GetPlan().GetCampaignName() : "";
}

float CampaignMissionLink::GetSquadSkill(int n, int skill) { return model.Roster().GetSquadSkill(n, skill, true); }
bool CampaignMissionLink::HasSkillMastery(int n, int medal) { return model.Roster().HasSkillMastery(n, medal); }
void CampaignMissionLink::AddStat(int counter, float value) { model.Scoring().AddStat(counter, value); }
void CampaignMissionLink::AddMorale(int n, float delta) { model.Roster().AddMorale(n, delta); }
float CampaignMissionLink::GetMorale(int n) { return model.Roster().GetMorale(n); }
void CampaignMissionLink::ClearBonusFlags() { model.Scoring().ClearBonusFlags(); }
void CampaignMissionLink::ClearSquadBonusFlag() { model.Scoring().ClearSquadBonusFlag(); }
void CampaignMissionLink::CountMeleeKill(int n) { model.Scoring().CountMeleeKill(n); }
void CampaignMissionLink::CountExplosiveKill(int n) { model.Scoring().CountExplosiveKill(n); }
int CampaignMissionLink::GetAirstrikesRemaining() { return model.Scoring().GetAirstrikesRemaining(); }
void CampaignMissionLink::UseAirstrike() { model.Scoring().UseAirstrike(); }
void CampaignMissionLink::SetAirstrikeAllowance(int allowance) { model.Scoring().SetAirstrikeAllowance(allowance); }
void CampaignMissionLink::SaveBlocks(SaveStream& stream) { model.SaveBlocks(stream); }
void CampaignMissionLink::LoadBlocks(SaveStream& stream)
{
    model.LoadBlocks(stream);
    // A saved campaign may be the first the program meets in this run (loaded straight from the
    // main menu): its travel needs the battle maps' terrain types, its recruits the models and
    // the names. A single mission's game brings no campaign and reads none of them.
    if (model.IsActive())
        model.EnsureConstructionFilesKeepingRoster();
}

void CampaignMissionLink::FillLoadoutTemplate(char (*names)[40])
{
    if (fillLoadout)
        fillLoadout(names);
}
