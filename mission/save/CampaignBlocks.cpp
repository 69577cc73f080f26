/*
 * Writes and reads the campaign's share of a saved game. When a campaign exists, both directions
 * are handed to it. Otherwise a fixed empty form is kept: the planning version, then two zero
 * bytes, which a read insists on.
 */
#include "mission/save/CampaignBlocks.h"

#include "engine/core/q3DError.h"
#include "engine/serial/SaveStream.h"
#include "mission/services/CampaignLink.h"

namespace {

constexpr std::int32_t PlanningBlockVersion = 2;

} // namespace

void WriteCampaignBlocks(SaveStream& stream, CampaignLink* campaign)
{
    if (campaign) {
        campaign->SaveBlocks(stream);
        return;
    }
    stream.WriteInt32(PlanningBlockVersion);
    stream.WriteUInt8(0);
    stream.WriteUInt8(0);
}

void ReadCampaignBlocks(SaveStream& stream, CampaignLink* campaign)
{
    if (campaign) {
        campaign->LoadBlocks(stream);
        return;
    }
    if (stream.ReadInt32() != PlanningBlockVersion)
        throw q3DError("Wrong save version in WaypointSelectionState");
    // Either byte being nonzero marks campaign data that nothing here can take.
    if (stream.ReadUInt8() != 0 || stream.ReadUInt8() != 0)
        throw q3DError("Saved game: it holds a campaign, and this program has none to load it into");
}
