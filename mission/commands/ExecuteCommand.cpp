#include "mission/MissionState.h"

#include "app/framework/Application.h"
#include "engine/font/BitmapFont.h"
#include "mission/commands/CommandNetwork.h"
#include "mission/session/MissionNetwork.h"
#include "renderer/Device.h"

#include <cstdio>
#include <string>

namespace {

CommandNetwork* Commands(MissionNetwork* network)
{
    return network ? network->Commands() : nullptr;
}

} // namespace

bool MissionState::ExecuteCommand(const char* text)
{
    return commands.Execute(*this, text);
}

bool MissionState::StartVote(int target, int type, std::uint32_t duration, int teamFilter)
{
    // The record's 255 (and any other value outside the teams) lets every player vote.
    const int filter = teamFilter >= 0 && teamFilter <= 8 ? teamFilter : Vote::EveryTeam;
    return commands.votes.Start(target, type, duration, filter, roster.teams);
}

bool MissionState::CastVote(int slot, int type, int vote)
{
    return commands.votes.Cast(slot, type, vote);
}

void MissionState::CancelVote(int type)
{
    commands.votes.Cancel(type);
}

void MissionState::UpdateVotes()
{
    if (!IsHost(session.Role()))
        return;
    VoteBox& votes = commands.votes;
    for (int type = VoteBox::Kick; type < VoteBox::TypeCount; ++type) {
        Vote* vote = votes.Get(type);
        if (!vote->IsActive())
            continue;
        const bool passed = vote->HasPassed();
        if (!passed && !vote->HasFailed())
            continue;
        const int target = votes.Target(type);
        if (type == VoteBox::Kick) {
            KickVoteResult(target, passed);
        } else if (type == VoteBox::KickBan) {
            if (CommandNetwork* network = Commands(GetNetwork()))
                network->ServerSendVoteResult(type, target, passed);
            KickBanVoteResult(target, passed);
        } else {
            if (CommandNetwork* network = Commands(GetNetwork()))
                network->ServerSendVoteResult(type, 0, passed);
            if (passed) {
                ExecuteCommand("nextmap");
                Application::Instance()->ShowMessageText(5000, "Going to next map");
            } else {
                Application::Instance()->ShowMessageText(5000, "Vote to change maps failed.");
            }
        }
    }
}

void MissionState::KickVoteResult(int slot, bool passed)
{
    const std::string name = session.PlayerName(slot);
    if (passed && IsHost(session.Role()))
        if (CommandNetwork* network = Commands(GetNetwork()))
            network->KickPlayer(slot);
    Application::Instance()->ShowMessage(5000, passed ? "%s: kicked." : "Vote to kick %s failed.", name.c_str());
}

void MissionState::KickBanVoteResult(int slot, bool passed)
{
    const std::string name = session.PlayerName(slot);
    if (passed && IsHost(session.Role()))
        if (CommandNetwork* network = Commands(GetNetwork()))
            network->BanPlayer(slot, true);
    Application::Instance()->ShowMessage(5000, passed ? "%s: kicked and banned." : "Vote to kick/ban %s failed.",
                                         name.c_str());
}

std::vector<std::string> MissionState::VoteStatusLines() const
{
    std::vector<std::string> lines;
    for (int type = VoteBox::Kick; type < VoteBox::TypeCount; ++type) {
        const Vote* vote = commands.votes.Get(type);
        const std::uint32_t left = vote->GetTimeLeft();
        if (!vote->IsActive() || left == 0)
            continue;
        int yes, no, undecided;
        vote->Count(yes, no, undecided);
        char line[256];
        if (type == VoteBox::NextMap)
            std::snprintf(line, sizeof line, "Vote to change maps: ");
        else
            std::snprintf(line, sizeof line, type == VoteBox::Kick ? "Vote to kick %s: " : "Vote to kick/ban %s: ",
                          session.PlayerName(commands.votes.Target(type)).c_str());
        std::string text = line;
        std::snprintf(line, sizeof line, "%u s left, %d yes, %d no, %d undecided, %d yes needed", unsigned(left / 1000),
                      yes, no, undecided, vote->RequiredYesVotes());
        lines.push_back(text + line);
    }
    return lines;
}

void MissionState::DrawVoteStatus()
{
    Application* application = Application::Instance();
    Device* device = application->GetDevice();
    BitmapFont* font = application->GetFont(Application::Courier);
    if (!device || !font)
        return;
    int y = device->GetTargetHeight() / 3;
    for (const std::string& line : VoteStatusLines()) {
        font->DrawText(device, 20, y, 1.0f, line.c_str());
        y += font->GetLineHeight();
    }
}
