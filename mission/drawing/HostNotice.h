#pragma once

class MissionState;

// A dedicated server's notice, shown for the frame over its running level: hosting without a
// player of its own, it tells how many players are connected.
void ShowHostNotice(MissionState& mission);
