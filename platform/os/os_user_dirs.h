// The user's folders: documents and temporary files.
//
// The documents folder is where a program keeps what belongs to the user (saves,
// settings, screenshots): $XDG_DOCUMENTS_DIR when set, else $HOME/Documents. The
// temporary folder is $TMPDIR when set, else /tmp; because it is shared by every user and
// program, a program keeps its temporary files in a folder of its own inside it. Paths
// are written without a trailing "/".
#pragma once

#include <cstddef>

namespace zelvo {

// Writes the documents folder into buffer (size characters, terminator included) and
// creates it (with its parents) when it is missing. False, with buffer emptied when size
// is not 0, when neither variable gives a folder, the path does not fit, or it is not a
// directory afterwards.
bool os_documents_dir(char* buffer, size_t size);

// Writes the system's temporary folder into buffer. False, with buffer emptied, when the
// path does not fit.
bool os_temp_dir(char* buffer, size_t size);

// Writes the program's own temporary folder, "<temporary folder>/<name>-<user id>", into
// buffer, creating it readable and writable by the user only. name is the program's file
// name when null or empty; a name with "/", and "." or "..", are refused. False, with
// buffer emptied, when the path does not fit, the folder cannot be made, or what is there
// is not a directory of this user (a symbolic link is refused).
bool os_program_temp_dir(char* buffer, size_t size, const char* name);

}  // namespace zelvo
