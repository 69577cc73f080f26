#pragma once

#include <cstdint>

// The shared Mersenne-Twister generator of the AI, the weapons and the weather (decisions, damage
// rolls, spread, the turn of a dropped item, the sound a blast, a stab or a hard bounce picks). A
// network game reseeds it before each draw that host and clients must make alike; draws of one
// machine alone (voices, other sounds, animation variety, menus) come from the C runtime's
// generator instead (LocalRandom.h). Tests seed it to replay a
// run. Unseeded it starts from the seed 4357.
void seedMT(std::uint32_t seed);
// The next 32-bit word.
std::uint32_t randomMT();
// A float in 0..1, from the low 15 bits of the next word.
float frandomMT();
