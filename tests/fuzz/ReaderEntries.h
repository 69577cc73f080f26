#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// One entry a reader family: the bytes are read as that family's file, and what the reader
// promises of everything it accepts is checked. The fuzzing targets and the regression tests call
// the same entries. Each returns the first broken promise, or an empty text.
namespace readers {

// A map description file (".mpb"), read through the reader's file callbacks from memory.
std::string ReadMapDescriptionBytes(const std::uint8_t* data, std::size_t size);

// An item definition file (".idf"): its common lines and its weapon block.
std::string ReadItemDefinitionBytes(const std::uint8_t* data, std::size_t size);

// One property text of a map object's library entry: its words and every prop kind's numbers.
std::string ReadPropertyLineBytes(const std::uint8_t* data, std::size_t size);

// The class lines of the weapon and tool items that follow their definition's fixed lines: the
// launcher's seven, the scoped rifle's three, the zoom and heal lines of the plain items.
std::string ReadWeaponClassLinesBytes(const std::uint8_t* data, std::size_t size);

// A record of the game's network: read by both receive loops and by its record type, as the
// host's settings, as the player-slot table and as one player slot.
std::string ReadNetworkRecordBytes(const std::uint8_t* data, std::size_t size);

// The campaign's files and saved blocks, chosen by the first byte: a campaign file, a random-event
// file, the terrain types, a soldier file, a saved soldier record, the saved campaign blocks.
std::string ReadCampaignFilesBytes(const std::uint8_t* data, std::size_t size);

// A formation file (".for"): its slot count and the five numbers of every slot.
std::string ReadFormationBytes(const std::uint8_t* data, std::size_t size);

// A map's patrol path file (".pth"), read through the pack-file layer.
std::string ReadPatrolPathBytes(const std::uint8_t* data, std::size_t size);

// The AI's text files, one text read as both: a sensor file (".sns") and a statistics table.
std::string ReadAITextBytes(const std::uint8_t* data, std::size_t size);

// The map's binary AI files, one input read as each: a waypoint graph (".wps") with a route
// search over it, cover points (".cvr") and a saved steering image.
std::string ReadAIFilesBytes(const std::uint8_t* data, std::size_t size);

// An animated model or animation file (".gr2", a binary glTF container): what the reader accepts
// is checked against its promises, before and after the turn to the engine's basis.
std::string ReadSkeletonFileBytes(const std::uint8_t* data, std::size_t size);

// A mission file (".mis"): its header of any version and its objective records.
std::string ReadMissionDefinitionBytes(const std::uint8_t* data, std::size_t size);

// The whole numbers of the mission's property lines (trigger, stationary, inactive, skills,
// flag spawn, multistart) from one line, and the same bytes as a "TileProperties.txt".
std::string ReadMissionNumbersBytes(const std::uint8_t* data, std::size_t size);

// A saved block: the first byte picks the object (a soldier with an automatic rifle and a rifle
// with a grenade launcher to carry, either weapon alone, a grenade, a bullet), the rest is read
// by its Load; what a Load takes must save and load again.
std::string ReadSavedBlockBytes(const std::uint8_t* data, std::size_t size);
// One input of each object, as the object's own Save writes it.
std::vector<std::vector<std::uint8_t>> MakeSavedBlockSeeds();

// A saved object's block: the first byte picks the object (a neutral, a dog, a car, a tank, an
// anti-personnel mine, a remote and a timed charge, a mine field, the four explosive blocks, an
// air strike with its type tag, a projectile with its type code), the rest is read by its Load;
// what a Load takes must save, load into a fresh object and save the same bytes again.
std::string ReadSavedObjectBytes(const std::uint8_t* data, std::size_t size);
std::vector<std::vector<std::uint8_t>> MakeSavedObjectSeeds();

// A vehicle file (".txt" beside the vehicle models): made as a car and as a tank on flat ground,
// each refused with a reason, or made with a name, a body and a physics step, and left standing
// for two seconds with its numbers finite.
std::string ReadVehicleFileBytes(const std::uint8_t* data, std::size_t size);

// A saved game whole, loaded into the demo mission running in the working folder (its data
// linked there): a refused file leaves the game as it was; a file taken saves, loads and saves
// the same bytes again, and the game plays and draws a frame on it.
std::string ReadSavedGameBytes(const std::uint8_t* data, std::size_t size);
// The demo mission's own save.
std::vector<std::vector<std::uint8_t>> MakeSavedGameSeeds();

} // namespace readers
