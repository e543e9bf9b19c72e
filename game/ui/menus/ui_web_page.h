// Opening a web page from the game's menus.
//
// The page opens in the user's browser while the game goes on running: the game's window is
// told that the application lost the focus (the messages a switch to another program
// brings), so that the game lets go of the input and of full-screen video as it does when
// the user switches away. Only plain web addresses are opened (os_web_link.h).
#pragma once

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

// Hands a link to the desktop's opener; false when it was not opened.
typedef bool (*game_web_link_fn)(const char* url);

// The platform's opener (os_web_link_open) unless a test replaced it.
extern game_web_link_fn game_web_link_open;

// Opens the page of an "http://" or "https://" link. When the link is opened, the host's
// rendering window (oswindow_get_window(3)) is posted OS_MSG_ACTIVATE and then
// OS_MSG_ACTIVATE_APP, both with a = 0. A link that is refused, or that cannot be opened,
// is logged as an error and posts nothing. Whether the page was opened.
bool open_web_page(const char* url);

}  // namespace zelvo

#pragma GCC visibility pop
