/*
 * Copies SDL's clipboard text into a std::string and frees SDL's buffer; empty when there is none.
 */
#include "platform/os/Clipboard.h"

#include <SDL2/SDL.h>

namespace platform::os {

std::string GetClipboardText()
{
    if (!SDL_HasClipboardText())
        return {};
    char* text = SDL_GetClipboardText();
    std::string copy = text ? text : "";
    SDL_free(text);
    return copy;
}

} // namespace platform::os
