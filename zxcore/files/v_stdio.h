// Stdio helpers over native paths.
//
// Thin pass-throughs to the C runtime's streams (so that every module uses the core
// library's runtime), whole-file copies, directory helpers and the whole-file reader. All
// of them work on native paths and never touch the unified tree; none of them logs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace zelvo {

FILE* v_fopen(const char* path, const char* mode);
int v_fclose(FILE* stream);
size_t v_fread(void* buffer, size_t item_size, size_t count, FILE* stream);
size_t v_fwrite(const void* buffer, size_t item_size, size_t count, FILE* stream);
int v_fputs(const char* text, FILE* stream);
// The length in bytes of the stream's file (buffered writes flushed first), or -1.
long v_filesize(FILE* stream);

// Copies from the source's current position to its end; false when either stream is null
// or a read or write failed (bytes still buffered in the destination are its owner's to
// flush and check).
bool v_file_copy(FILE* destination, FILE* source);
// Copies the source file into a new or truncated destination; false when either cannot
// be opened or a write or the closing of the destination failed (a full disk), and then a
// destination that is a regular file is removed, so that no partial copy is left.
bool v_file_copy(const char* destination_path, const char* source_path);
// Appends the source file to the destination; false when either cannot be opened or a
// write or the closing failed, and then the destination is cut back to what it held.
bool v_file_append(const char* destination_path, const char* source_path);

// Deletes a file; true when deleted.
bool v_remove(const char* path);
// Creates one directory; always true, also when it exists or cannot be made.
bool v_mkdir(const char* path);
// Removes one empty directory; true when removed.
bool v_rmdir(const char* path);
// Creates every directory on the way to the file named by path (the text before each
// "/"), ignoring failures; the last component is not created. Always true.
bool v_filedir(const char* path);
// Deletes the file, then removes its directory and each parent up the path, deepest
// first; directories that are not empty stay. Always true.
bool v_removedir(const char* path);

// The whole file in a new buffer of the vector allocation hook (not NUL-terminated), or
// null when it cannot be opened or the buffer cannot be had. size (may be null) receives
// the bytes read. Free the buffer with v_freefile.
void* v_readfile(const char* path, unsigned* size);
void v_freefile(void* buffer);

// Copies text into output up to the first delimiter or the end and terminates output
// (output must hold the whole token). Returns where copying stopped, one further when
// that character is a blank; null for an empty text.
const char* v_get_token(const char* text, char* output, char delimiter);
// The bounded form: at most size - 1 characters are stored (size at least 1); the result
// is that of the unbounded form.
const char* v_get_token(const char* text, char* output, size_t size, char delimiter);

}  // namespace zelvo
