// The host's log: the optional log file and the message history.
//
// For its whole run the host keeps two message handlers: a file logger that writes every
// message but verbose ones to the log file named by "-log" (no file without the option),
// and a message history that keeps the last 256 messages of every type for the console's
// log view, which reads them through the two exports below. The log is opened as the
// first step of the engine's start-up and closed as its last, so both see every message
// of the run, the shutdown included. While it is open, the messages of the
// operating-system layer (platform/os/os_log.h) go to it too.
#pragma once

#include "zxcore/log/message.h"
#include "zxcore/strings/mstring.h"

namespace zelvo {

// One kept message: its whole text and its type. Owned by the history.
struct message_history_entry_t {
    string_dyn_t text;
    message_t::type_t type = message_t::TYPE_MESSAGE;
};

constexpr unsigned MESSAGE_HISTORY_SIZE = 256;  // messages kept

extern "C" {

// The number of kept messages, 0 to MESSAGE_HISTORY_SIZE (0 while no log is open).
int message_history_count();

// The message i places back from the newest (0 the newest, count - 1 the oldest kept),
// owned by the history and valid until the next message or log_close. An i at or past the
// count gives an entry of the ring that is empty or no longer counted; null while no log
// is open.
const message_history_entry_t* message_history_get(int i);

}  // extern "C"

// Builds a new log object for the native file name (empty: no log file, the history all
// the same), then destroys the previous one. False, with the previous log kept, when
// there is no memory for the new one.
bool log_open(const string& file_name);

// Destroys the log object, if any: the history, then the file logger, closing the file.
void log_close();

}  // namespace zelvo
