// The memory manager's console commands.
//
//   mm_dump [letters...]  writes a dump of the active manager: each argument's letters in
//                         order, "b" blocks, "i" items (the default), "m" the LRU list, "c"
//                         children on or off; "?" prints the help, any other letter the
//                         usage, and neither then writes a dump
//   mm_flush [hw-type]    unloads every hardware copy and the data that may go, then removes
//                         the unreferenced items, of that hardware type (-1 when absent)
//   mm_check              checks the integrity of every pool
//   mm_defrag             unloads what may go, removes the unreferenced items and compacts
//   mm_sys                prints the system heap's usage count
//
// Each runs at once (no queue) and answers CMD_DONE; without an active manager the first
// four say so.
#pragma once

namespace zelvo {

// Registers the five commands in the order above.
void mm_commands_register();
// Unregisters them.
void mm_commands_unregister();

}  // namespace zelvo
