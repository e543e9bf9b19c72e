// The game's message boxes.
//
// The game asks for a box with a style word that combines a modality and an icon (the// designed values below); the platform shows it with the matching icon and one OK button
// (headless: caption and text to the log, OK answered). Tests put their own function in
// place of game_message_box to see what the game asked for.
#pragma once

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

inline constexpr unsigned GAME_MB_ICON_ERROR = 0x10;
inline constexpr unsigned GAME_MB_ICON_QUESTION = 0x20;
inline constexpr unsigned GAME_MB_ICON_EXCLAMATION = 0x30;
inline constexpr unsigned GAME_MB_TASK_MODAL = 0x2000;

// Shows a box with the text and caption in the style; returns the button that closed it
// (the platform's answer numbers: 1 OK, 6 Yes, 7 No).
typedef int (*game_message_box_fn)(const char* text, const char* caption, unsigned style);

// The platform's box (game_platform_message_box) unless a test replaced it.
extern game_message_box_fn game_message_box;

// Shows the box through the platform: the question icon asks Yes or No, the exclamation
// icon warns, every other style shows the error icon.
int game_platform_message_box(const char* text, const char* caption, unsigned style);

}  // namespace zelvo

#pragma GCC visibility pop
