#pragma once

#include <string>

struct PackFile;

// The play rectangle of a campaign battle comes from the text file beside its mission: minimum x,
// minimum z, maximum x and maximum z, one a line. The squad leaves the battle over its edges. A
// level without such a file keeps these.
inline constexpr float DefaultPlayRectangle[4] = {-800.0f, -800.0f, 800.0f, 800.0f};

// The area file of a mission: its file name with the extension replaced by "txt" (added when it
// has none).
std::string AreaFilePath(const char* missionFile);

// Reads the four values of an open area file named path. A value that is missing or not a finite
// number, or a maximum that does not lie beyond its minimum, raises q3DError "Invalid data in %s.
// First parameter." (or "Second", "Third", "Fourth" for the value at fault); the rectangle is only
// changed when all four are good.
void ReadAreaFile(PackFile* file, const char* path, float (&rectangle)[4]);
