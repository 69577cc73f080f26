#pragma once

// The campaign's buzzer ("Sound/buzzer.wav"): a refused action.
void PlayBuzzer();
