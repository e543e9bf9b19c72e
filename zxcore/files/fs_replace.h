// Writing a tree file whole or not at all.
//
// A file rewritten in place is lost when the write fails half way. The writers of the
// system's files (the variable file, definition files, enciphered files) therefore write
// the new content under a temporary name beside the file and hand the open file to
// fs_replace_file, which closes it and, only when every write, the flush and the close
// succeeded (a buffered write may fail only at the close), puts it in the place of the
// old one.
#pragma once

#include "zxcore/files/file.h"

namespace zelvo {

// out = the temporary path beside path: path followed by ".tmp". False when it did not
// fit out.
bool fs_replacement_path(const string& path, mstring_t* out);

// Creates (truncates) the file at the temporary path beside the tree path for writing;
// null when it cannot be created.
file_t* fs_create_replacement(const string& path);

// Closes (deletes) temporary, a file of the tree opened at the temporary path beside the
// tree path, and, when none of its writes, its flush and its close failed, puts it in the
// place of path: a rename inside a native directory, else a copy through the tree. False
// when something failed; the temporary file is then removed and nothing is logged (the
// caller names its file). A null temporary gives false.
bool fs_replace_file(file_t* temporary, const string& path);

// Closes (deletes) temporary, opened as for fs_replace_file, and removes it: the writer
// failed and the old file at path stays. A null temporary is ignored.
void fs_discard_replacement(file_t* temporary, const string& path);

}  // namespace zelvo
