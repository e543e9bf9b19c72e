// Opening web pages in the user's browser.
//
// A link is handed to the desktop's opener, "xdg-open", started directly (no shell) with
// the link as its only argument and its standard streams on /dev/null. Only plain web
// addresses are opened: "http://" or "https://" (either case) followed by at least one
// byte, with no blank and no control byte anywhere, so that a link can neither name a
// local file or a script nor reach the opener as anything but one address. Nothing is
// opened while the program is headless (os_window.h).
#pragma once

namespace zelvo {

// Starts the opener for the link. False, logged, when the link is refused, when the
// program is headless or when the opener cannot be started. The opener runs on its own;
// its end is collected by a later os_events_pump.
bool os_web_link_open(const char* url);

// Whether the link is one that os_web_link_open accepts.
bool os_web_link_is_acceptable(const char* url);

// Collects the openers that have ended; os_events_pump calls it.
void os_web_link_reap_children();

}  // namespace zelvo
