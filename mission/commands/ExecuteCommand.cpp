#include "mission/MissionState.h"

#include "app/framework/Application.h"
#include "engine/font/BitmapFont.h"
#include "mission/commands/CommandNetwork.h"
#include "mission/session/MissionNetwork.h"
#include "renderer/Device.h"

#include <algorithm>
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
        const int target = commands.votes.Target(type);
        const std::string name = session.PlayerName(target);
        const int needed = vote->RequiredYesVotes(), seconds = int(left / 1000);
        char text[320];
        switch (type) {
        case VoteBox::Kick:
            std::snprintf(text, sizeof text,
                          "Voting to kick (%i) %s.\nUsage: /kickyes or /kickno\nYes: %i / %i. No: %i. Undecided: %i. "
                          "Time left: %i",
                          target, name.c_str(), yes, needed, no, undecided, seconds);
            break;
        case VoteBox::KickBan:
            std::snprintf(text, sizeof text,
                          "Voting to kick/ban (%i) %s.\nUsage: /banyes or /banno\nYes: %i / %i. No: %i. Undecided: "
                          "%i. Time left: %i",
                          target, name.c_str(), yes, needed, no, undecided, seconds);
            break;
        default:
            std::snprintf(text, sizeof text,
                          "Voting to change maps.\nUsage: /nextmapyes or /nextmapno\nYes: %i / %i. No: %i. "
                          "Undecided: %i. Time left: %i",
                          yes, needed, no, undecided, seconds);
            break;
        }
        lines.push_back(text);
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
    for (const std::string& status : VoteStatusLines()) {
        font->DrawText(device, 20, y, 1.0f, status.c_str());
        y += font->GetLineHeight() * int(1 + std::count(status.begin(), status.end(), '\n'));
    }
}
