// The console command "ui": inserts, shows, hides, toggles and removes windows and lists
// the UI's windows, for users, key bindings and script files.
//
//   ui command[[:flags] [name[:class] ["parameters"]]]
//
// The command is i(nsert), r(emove), s(how), h(ide), t(oggle) or c(ommand), case ignored;
// "ui ?" prints the help and "ui !ls" the window list. Flag letters after the command's
// ':' give window flags at insertion and show flags at showing: b bottommost, c centred,
// e event filter, f no focus, l no input lock, m modal, t topmost, v pointer hidden over
// the window. The parameters of s, t and i are "script [left bottom]": a window that does
// not exist is inserted from the script, and with left and bottom its bottom-left corner is
// put there before it is shown.
//
// The UI process registers it for its life as an immediate command; every text goes to
// the log as the process's messages and errors ("[__ui_proc] " in front).
#pragma once

#include "zxshared/console/cmd_record.h"

namespace zelvo {

// The handler of "ui"; answers CMD_DONE in every case.
int ui_command(cmd_fn_param_t* call);

}  // namespace zelvo
