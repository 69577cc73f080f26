#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The mission texts as the briefing, debriefing and art screens lay them out.

// Lines that fit the width: a line break ends a line (a CR before it is dropped, an empty line
// stays), a line too wide is cut back to its last blank (at least one character a line).
std::vector<std::string> BreakLines(std::string_view text, int width, const std::function<int(std::string_view)>& measure);

// The position of the first byte above 127, or -1. The fonts hold only ASCII.
int FindInvalidCharacter(std::string_view text);
// The text with every byte above 127 drawn as "X".
std::string ReplaceInvalidCharacters(std::string_view text);
