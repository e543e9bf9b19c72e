// Path splitting and composing.
//
// Paths here are plain text: nothing touches the native file system. The forms on
// `string` / `mstring_t` accept both "/" and "\" as separators and write their results with
// the mutable string operations, answering true when every result fitted (a result that
// does not fit is cut and stays terminated). An output may be the very string the input
// comes from. The forms on character buffers know only "/" (except v_remove_slash), write
// into buffers the caller makes large enough, and take null for an output they need not
// fill.
//
// A path's extension starts at the last "." after the last separator.
#pragma once

#include "zxcore/strings/mstring.h"
#include "zxcore/strings/string.h"

namespace zelvo {

// --- mutable-string forms ("/" and "\") ------------------------------------------------

// name = the text after the last separator (the whole path when there is none); dir = the
// text before it, empty when the separator is the first character or there is none.
// Either output may be null.
bool v_fnsplit(const string& path, mstring_t* dir, mstring_t* name);
// As above, with the name split further: ext = the text from the last "." of the name
// (dot included; empty when there is none), base = the name without it. Without any
// separator a dot in first place is no extension (".profile" is all base). Any output may
// be null.
bool v_fnsplit(const string& path, mstring_t* dir, mstring_t* base, mstring_t* ext);

// out = dir and name joined by a "/" unless dir already ends with "/" or "\"; an empty dir
// gives name alone.
bool v_fncompose(mstring_t* out, const string& dir, const string& name);
// The above, then, when ext is not empty, a "." unless ext starts with one, then ext.
bool v_fncompose(mstring_t* out, const string& dir, const string& name, const string& ext);

// out = the extension with its dot, or empty when there is none.
bool v_get_extension(const string& path, mstring_t* out);
// Whether path ends with ext (case-sensitive); false when path is shorter.
bool v_check_extension(const string& path, const string& ext);
// Replaces the extension (from its dot) by ext, or appends ext when there is none; ext
// carries its own dot.
bool v_change_extension(mstring_t* path, const string& ext);
// Replaces the text after the last separator (the whole path when there is none) by name.
bool v_change_filename(mstring_t* path, const string& name);
// out = name when it starts with a separator; else base up to and including its last
// separator (nothing when base has none), then name.
bool v_absolutize_filename(mstring_t* out, const string& name, const string& base);

// Cuts the path at its last separator (the separator and what follows go); a path without
// separator stays.
void v_remove_slash(mstring_t* path);
// out receives src with every "\" turned into "/"; an empty src leaves out unchanged.
// Returns out.
mstring_t* v_dos2unix(mstring_t* out, const string& src);
// In place: every "\" becomes "/", or every "/" becomes "\".
void v_dos2unix_path(mstring_t* path);
void v_unix2dos_path(mstring_t* path);

// --- character-buffer forms ("/" only) --------------------------------------------------

// Splits at the last "/": name = the text after it, dir = the text before it; without "/"
// name = path and dir is empty. Outputs must not overlap path.
void v_fnsplit(const char* path, char* dir, char* name);
// ext = the text after the last "." that follows the last "/" (without the dot; empty when
// none); base = the text between the "/" (or the start) and that dot (or the end);
// dir = the text before the last "/" (empty when none). Outputs must not overlap path.
void v_fnsplit(const char* path, char* dir, char* base, char* ext);
// Removes one trailing "/" or "\".
void v_remove_slash(char* path);
// Copies src with every "\" turned into "/", terminator included; an empty src or a null
// dst writes nothing. Returns dst.
char* v_dos2unix(char* dst, const char* src);
// In place: every "\" becomes "/", or every "/" becomes "\".
void v_dos2unix_path(char* path);
void v_unix2dos_path(char* path);

}  // namespace zelvo
