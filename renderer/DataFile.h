#pragma once

#include <cstdint>
#include <vector>

// Reads a whole data file through the program's file layer (plain file first, then archive
// member), as bytes. False when it cannot be opened.
bool ReadDataFile(const char* path, std::vector<std::uint8_t>& out);

// Whether a data file can be opened, found out without opening it.
bool DataFileExists(const char* path);
