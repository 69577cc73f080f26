#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The mission texts as the briefing, debriefing and art screens lay them out.

// Lines that fit the width: a line break ends a line (a CR before it is dropped, an empty line
// stays), a line too wide is cut back to its last blank (at least one character a line).
std::vector<std::string> BreakLines(std::string_view text, int width, const std::function<int(std::string_view)>& measure);

// Lines as a pen lays the text out word by word at the scale: the text splits at blanks, each word
// moves the pen on by the width of a blank and of the word; a word that would take the pen past
// the limit starts the next line (unless it is the line's first), and a line break inside a word
// ends the line after the part before it (CR LF is one break).
std::vector<std::string> BreakWords(std::string_view text, float limit, float scale,
                                    const std::function<int(std::string_view)>& measure);

// The position of the first byte above 127, or -1. The fonts hold only ASCII.
int FindInvalidCharacter(std::string_view text);
// The text with every byte above 127 drawn as "X".
std::string ReplaceInvalidCharacters(std::string_view text);
