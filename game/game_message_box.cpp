/*
 * Maps the game's style word to a platform message box, behind a function pointer that can be
 * replaced.
 */
#include "game/game_message_box.h"

#include "platform/os/os_message_box.h"

namespace zelvo {

game_message_box_fn game_message_box = game_platform_message_box;

int game_platform_message_box(const char* text, const char* caption, unsigned style)
{
    // Keeps only the icon bits: 0x2030 gives 0x30, the exclamation; the modality bit is dropped.
    const unsigned icon = style & 0xF0u;
    const os_message_box_style_t platform_style = icon == GAME_MB_ICON_QUESTION      ? OS_MESSAGE_BOX_QUESTION
                                                  : icon == GAME_MB_ICON_EXCLAMATION ? OS_MESSAGE_BOX_EXCLAMATION
                                                                                     : OS_MESSAGE_BOX_ERROR;
    return os_message_box(text, caption, platform_style);
}

}  // namespace zelvo
