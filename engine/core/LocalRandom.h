#pragma once

#include <cstdint>
#include <cstdlib>

// The C runtime's generator, seeded once at start-up: the draws each machine makes for itself
// alone (voices, sounds, animation variety, menus). They never touch the shared Mersenne Twister,
// which network games keep in step for the AI and the weapons, so that an extra sound on one
// machine cannot shift a later weapon roll there. Every such draw goes through here.
inline void SeedLocalRandom(std::uint32_t seed) { std::srand(seed); }
inline std::uint32_t LocalRandom() { return std::uint32_t(std::rand()); }
// A float in 0..1, from the low 15 bits of a draw.
inline float LocalRandomFloat() { return float(LocalRandom() % 32768u) / 32767.0f; }
