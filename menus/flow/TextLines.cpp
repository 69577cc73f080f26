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
