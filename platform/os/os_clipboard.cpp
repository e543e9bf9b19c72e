/*
 * Moves text between the program's Latin-1 strings and a UTF-8 clipboard, converting on the way in
 * and out. Both directions ask whether the video is headless and then use either a string in this
 * process or SDL's clipboard.
 */
#include "platform/os/os_clipboard.h"

#include <SDL.h>

#include <cstring>
#include <string>

#include "platform/os/os_latin1.h"
#include "platform/os/os_log.h"
#include "platform/os/os_window.h"

namespace zelvo {

namespace {

std::string& own_clipboard()
{
    static std::string utf8;
    return utf8;
}

// The clipboard's UTF-8 text; false when it holds none.
bool read_utf8(std::string* utf8)
{
    if (os_video_is_headless()) {
        *utf8 = own_clipboard();
        return !utf8->empty();
    }
    if (!SDL_HasClipboardText()) return false;
    char* text = SDL_GetClipboardText();
    *utf8 = text ? text : "";
    // SDL allocates the returned text and the caller must free it, with SDL's own function.
    SDL_free(text);
    return !utf8->empty();
}

}  // namespace

bool os_clipboard_set_text(const char* text)
{
    const std::string utf8 = os_latin1_to_utf8(text);
    if (os_video_is_headless()) {
        own_clipboard() = utf8;
        return true;
    }
    if (SDL_SetClipboardText(utf8.c_str()) != 0) {
        os_log(OS_LOG_ERROR, "[sys] can not set the clipboard: %s", SDL_GetError());
        return false;
    }
    return true;
}

bool os_clipboard_get_text(char* buffer, size_t size)
{
    if (size > 0) buffer[0] = '\0';
    std::string utf8;
    if (!read_utf8(&utf8)) return false;
    if (size == 0) return true;
    const std::string latin1 = os_utf8_to_latin1(utf8.c_str(), '?');
    // One byte is kept for the terminator: size 4 and "hello" give "hel".
    const size_t length = latin1.size() < size - 1 ? latin1.size() : size - 1;
    std::memcpy(buffer, latin1.data(), length);
    buffer[length] = '\0';
    return true;
}

}  // namespace zelvo
