#pragma once

// The generated demo data set's files and pictures as the tests of its art read them back.

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// A file of the generated demo data set, whole; empty if it cannot be read.
inline std::vector<std::uint8_t> ReadData(const std::string& path)
{
    std::ifstream file(std::string(BEXAL_DATA_DIR) + "/" + path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// An uncompressed 32- or 24-bit TGA as 0xAARRGGBB words, rows from the top.
struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;

    std::uint32_t At(int x, int y) const { return pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
};

inline Picture ReadTga(const std::string& path)
{
    const std::vector<std::uint8_t> bytes = ReadData(path);
    Picture picture;
    if (bytes.size() < 18 || bytes[2] != 2)
        return picture;
    picture.width = bytes[12] | bytes[13] << 8;
    picture.height = bytes[14] | bytes[15] << 8;
    const int depth = bytes[16] / 8;
    if (depth != 3 && depth != 4)
        return Picture{};
    const bool topDown = (bytes[17] & 0x20) != 0;
    const std::size_t start = 18 + bytes[0];
    if (bytes.size() < start + std::size_t(picture.width * picture.height * depth))
        return Picture{};
    picture.pixels.resize(std::size_t(picture.width * picture.height));
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const std::uint8_t* p = &bytes[start + std::size_t((y * picture.width + x) * depth)];
            const std::uint32_t alpha = depth == 4 ? p[3] : 0xFFu;
            const int row = topDown ? y : picture.height - 1 - y;
            picture.pixels[std::size_t(row * picture.width + x)] =
                alpha << 24 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
        }
    return picture;
}

// Near-white and mostly opaque: the ink of the pictures' letters.
inline bool LightPixel(std::uint32_t pixel)
{
    return (pixel >> 24) > 0x80 && ((pixel >> 16) & 0xFF) > 0xC0 && ((pixel >> 8) & 0xFF) > 0xC0;
}
