#pragma once

class MissionNetwork;

// A dedicated server's notice, shown for the frame over its running level: hosting without a
// player of its own, it tells how many players are connected. Nothing without a network.
void ShowHostNotice(MissionNetwork* network);
