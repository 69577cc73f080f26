#pragma once

class CampaignLink;
struct SaveStream;

// The campaign's part of a saved game: the planning block (version 2) and the campaign block.
// Without a campaign both are written empty (the version, then a 0 byte each), and only empty
// blocks can be read back; a campaign's blocks are its own to write and read.
void WriteCampaignBlocks(SaveStream& stream, CampaignLink* campaign);
void ReadCampaignBlocks(SaveStream& stream, CampaignLink* campaign);
