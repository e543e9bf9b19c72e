// The variable file.
//
// process_store_cfg writes every listed variable that is marked for storing and was not
// created at run time as one uset line, newest first, under a header line; running the
// file as commands (exec) sets the values back. The file is written beside its old
// version under a temporary name and only replaces it once complete, so a failed write
// keeps the previous configuration.
#pragma once

#include "zxcore/strings/string.h"

namespace zelvo {

class file_t;

extern "C" {

// Writes the variable file at the tree path ("/home/config.cfg"). Nothing happens, and
// nothing is logged, when the file cannot be created; "unable to open cvar file for
// append" when it cannot then be written; "[cvar] writing the variable file '%s' failed"
// when a write or the replacement fails, the old file kept.
void process_store_cfg(const string& path);

}  // extern "C"

// Writes the header and the lines of the stored variables to the file; false when a write
// failed.
bool cvar_write_stored(file_t& file);

}  // namespace zelvo
