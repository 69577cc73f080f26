#pragma once

class MissionState;
class ProgramParts;

// Connects the framework to the game above it: the Application's network and command-line hooks,
// what the options record does beyond the framework when it is applied, and the in-game state's
// way to the program's item definitions and campaign. The program calls it once at start-up,
// before the options are loaded; tests of whole screens call it too. The parts take back what
// reaches them when they go. The mission is the one the parts were made with.
void InstallGameHooks(ProgramParts& parts, MissionState& mission);
