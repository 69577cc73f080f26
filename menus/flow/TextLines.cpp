/*
 * Breaks text into display lines in two ways, and finds or replaces bytes above 127. BreakLines
 * splits at line breaks and hands each non-empty paragraph to WrapText with the caller's measure.
 * BreakWords advances a scaled pen word by word instead. No state is kept between calls, and
 * measure is called again for every piece.
 */
#include "menus/flow/TextLines.h"

#include "app/framework/TextWrap.h"

std::vector<std::string> BreakLines(std::string_view text, int width, const std::function<int(std::string_view)>& measure)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        const bool last = end == std::string_view::npos;
        if (last)
            end = text.size();
        std::string_view paragraph = text.substr(start, end - start);
        if (!paragraph.empty() && paragraph.back() == '\r')
            paragraph.remove_suffix(1);
        // An empty paragraph before a break becomes an empty line, so "a\n\nb" gives "a", "" and
        // "b". The empty piece after a final break adds nothing.
        if (paragraph.empty()) {
            if (!last)
                lines.emplace_back();
        } else {
            for (std::string& line : WrapText(paragraph, width, measure))
                lines.push_back(std::move(line));
        }
        if (last)
            break;
        start = end + 1;
    }
    return lines;
}

std::vector<std::string> BreakWords(std::string_view text, float limit, float scale,
                                    const std::function<int(std::string_view)>& measure)
{
    // Starts with one empty line so place can always append to lines.back().
    std::vector<std::string> lines(1);
    const float blank = float(measure(" "));
    float pen = 0.0f;
    auto place = [&](std::string_view word) {
        // Every word pays for a blank, even the first on a line. With a blank of 5, a word of 20
        // and scale 0.5, the pen moves 12.5.
        const float advance = (blank + float(measure(word))) * scale;
        // A new line is only started when the pen is past 0, so a word wider than the limit still
        // lands alone on its own line.
        if (pen > 0.0f && pen + advance > limit) {
            lines.emplace_back();
            pen = 0.0f;
        }
        if (pen > 0.0f)
            lines.back() += ' ';
        lines.back() += word;
        pen += advance;
    };
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(' ', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view word = text.substr(start, end - start);
        // A line break inside the word ends the line after the part before it.
        for (std::size_t cut = word.find_first_of("\r\n"); cut != std::string_view::npos; cut = word.find_first_of("\r\n")) {
            place(word.substr(0, cut));
            // CR LF counts as one break; a lone CR or LF also counts as one.
            const std::size_t after = word.compare(cut, 2, "\r\n") == 0 ? cut + 2 : cut + 1;
            word.remove_prefix(after);
            lines.emplace_back();
            pen = 0.0f;
        }
        place(word);
        start = end + 1;
    }
    // Empty text leaves just the single empty starting line, which is turned into no lines at all.
    if (lines.size() == 1 && lines.back().empty())
        lines.clear();
    return lines;
}

int FindInvalidCharacter(std::string_view text)
{
    for (std::size_t i = 0; i < text.size(); ++i)
        if (static_cast<unsigned char>(text[i]) > 127)
            return int(i);
    return -1;
}

std::string ReplaceInvalidCharacters(std::string_view text)
{
    std::string clean(text);
    for (char& c : clean)
        if (static_cast<unsigned char>(c) > 127)
            c = 'X';
    return clean;
}
