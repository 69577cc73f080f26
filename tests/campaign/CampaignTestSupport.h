#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "campaign/model/CampaignRandom.h"
#include "engine/core/q3DError.h"

// Runs in the demo data set's folder, as the program does, and comes back.
struct InDemoData {
    std::filesystem::path before = std::filesystem::current_path();
    InDemoData() { std::filesystem::current_path(BEXAL_DATA_DIR); }
    ~InDemoData() { std::filesystem::current_path(before); }
};

// A seeded generator for the campaign's draws, so every run draws alike.
inline CampaignRandom SeededRandom(std::uint32_t seed)
{
    auto engine = std::make_shared<std::mt19937>(seed);
    return [engine] { return std::uint32_t((*engine)()); };
}

// A generator that hands out the given words in turn (then zeros).
inline CampaignRandom FixedRandom(std::vector<std::uint32_t> words)
{
    auto state = std::make_shared<std::pair<std::vector<std::uint32_t>, std::size_t>>(std::move(words), 0);
    return [state] { return state->second < state->first.size() ? state->first[state->second++] : 0u; };
}

inline void WriteFile(const std::string& path, const std::string& text)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

inline void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// An uncompressed TGA header of the given size followed by black pixels.
inline std::vector<std::uint8_t> TgaImage(int width, int height)
{
    std::vector<std::uint8_t> bytes(18 + std::size_t(width) * std::size_t(height) * 3, 0);
    bytes[2] = 2;
    bytes[12] = std::uint8_t(width);
    bytes[13] = std::uint8_t(width >> 8);
    bytes[14] = std::uint8_t(height);
    bytes[15] = std::uint8_t(height >> 8);
    bytes[16] = 24;
    return bytes;
}

// The text of the q3DError the call raises, or "" when it raises none.
template <class Call>
std::string ErrorOf(Call&& call)
{
    try {
        call();
    } catch (const q3DError& error) {
        return error.GetText();
    }
    return "";
}
