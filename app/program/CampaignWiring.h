#pragma once

// Installs how the program makes its campaign on first use: handed the in-game state and the
// Application, its buzzer loaded first.
void InstallCampaign();
