/*
 * Shows a modal SDL box and returns the answer, or logs the text and takes the first button when
 * the video is headless or SDL fails. The button ids given to SDL are the answer values
 * themselves, so the id that comes back needs no translation. The log gets the texts as they came,
 * and SDL gets UTF-8 copies.
 */
#include "platform/os/os_message_box.h"

#include <SDL.h>

#include <string>

#include "platform/os/os_latin1.h"
#include "platform/os/os_log.h"
#include "platform/os/os_window.h"
#include "platform/os/os_window_backend.h"

namespace zelvo {

namespace {

int first_button(os_message_box_style_t style)
{
    return style == OS_MESSAGE_BOX_QUESTION ? OS_ANSWER_YES : OS_ANSWER_OK;
}

Uint32 flags_of(os_message_box_style_t style)
{
    switch (style) {
    case OS_MESSAGE_BOX_ERROR:
        return SDL_MESSAGEBOX_ERROR;
    case OS_MESSAGE_BOX_EXCLAMATION:
        return SDL_MESSAGEBOX_WARNING;
    default:
        return SDL_MESSAGEBOX_INFORMATION;
    }
}

bool show(const char* text, const char* caption, os_message_box_style_t style, int* answer)
{
    // These strings own the bytes that the box data points to, so they must outlive the SDL call.
    const std::string utf8_text = os_latin1_to_utf8(text);
    const std::string utf8_caption = os_latin1_to_utf8(caption);
    const SDL_MessageBoxButtonData ok[] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, OS_ANSWER_OK, "OK"}};
    const SDL_MessageBoxButtonData yes_no[] = {{SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, OS_ANSWER_YES, "Yes"},
                                               {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, OS_ANSWER_NO, "No"}};
    const bool is_question = style == OS_MESSAGE_BOX_QUESTION;
    const SDL_MessageBoxData box = {
        flags_of(style),           nullptr, utf8_caption.c_str(), utf8_text.c_str(), is_question ? 2 : 1,
        is_question ? yes_no : ok, nullptr};
    // Stays negative when no button was chosen; 0 or more is taken as an answer value.
    int button = -1;
    os_window_message_box_begin();
    const bool is_shown = SDL_ShowMessageBox(&box, &button) == 0;
    os_window_message_box_end();
    // Leaves only after the end call, so begin and end stay paired on failure too.
    if (!is_shown) return false;
    *answer = button >= 0 ? button : (is_question ? OS_ANSWER_NO : OS_ANSWER_OK);
    return true;
}

}  // namespace

int os_message_box(const char* text, const char* caption, os_message_box_style_t style)
{
    // Both texts reach a %s in the log call below, which needs a real string.
    if (!text) text = "";
    if (!caption) caption = "";
    const bool is_headless = os_video_is_headless();
    int answer = first_button(style);
    if (!is_headless && show(text, caption, style, &answer)) return answer;
    os_log(OS_LOG_MESSAGE, "[sys] message box '%s': %s", caption, text);
    if (!is_headless) os_log(OS_LOG_ERROR, "[sys] the message box could not be shown: %s", SDL_GetError());
    return first_button(style);
}

}  // namespace zelvo
