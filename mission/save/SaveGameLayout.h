#pragma once

#include <cstdint>

// The fixed sizes and values of the saved-game file that its writer and its reader share.
namespace SaveGameLayout {

constexpr std::uint8_t FormatVersion = 16;
constexpr std::uint32_t TimeRecordBytes = 16;
constexpr std::uint32_t TeamBytes = 32;
constexpr std::uint32_t PathBytes = 256;
constexpr std::uint32_t ItemNameBytes = 40;
constexpr std::uint32_t MissionWordBytes = 4;
constexpr std::uint32_t SquadSetupBytes = 1316;
constexpr std::uint32_t DestroyableBytes = 68;
constexpr std::uint32_t DoorBytes = 71;
constexpr std::uint32_t AlarmBytes = 10;
constexpr std::uint32_t MovingObjectBytes = 13;
constexpr std::uint32_t TriggerBytes = 5;

// Bounds on the counts a file may give, far above any level's.
constexpr std::int32_t MaximumObjectives = 1024;
constexpr std::int32_t MaximumSquads = 64;
constexpr std::int32_t MaximumWorldItems = 4096;
constexpr std::int32_t MaximumCharacters = 4096;
constexpr std::int32_t MaximumVehicles = 256;
constexpr std::int32_t MaximumDestroyables = 4096;
constexpr std::int32_t MaximumScheduledEvents = 256;
constexpr std::int32_t MaximumProjectiles = 4096;

// The state kinds of item 4: the menus' screens, the campaign, a running mission.
enum StateKind : std::int32_t { MenusKind = 0, CampaignKind = 1, MissionKind = 2 };

const char* const VersionError = "Incorrect save game file version";
const char* const ControlledIndexError = "Player has invalid value! (MissionState::LoadAfterMultiplayerCheck";
const char* const TriggerCountError = "Number of triggers in save doesn't match number in map";
const char* const CharacterCountError = "Number of characters in save doesn't match number in map";

} // namespace SaveGameLayout
