// The host's built-in console commands.
//
//   exec file...   runs each file of the mounted tree as a block of lines, in order; a
//                  file that cannot be opened ends the command, one that cannot be read
//                  is skipped
//   echo text      logs its first argument
//   set ...        does nothing
//   uset name value  sets the variable, or creates a dynamic one whose default is value
//
// Each runs at once (no queue) and answers CMD_DONE.
#pragma once

namespace zelvo {

// Registers exec, echo, set and uset.
void cmd_register_builtin();

}  // namespace zelvo
