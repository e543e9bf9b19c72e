// The scanner of definition text (".def").
//
// Tokens, longest match first and the earlier kind on ties:
//   def, extdefs       the keywords, lower case only ("DEF" and "def2" are names)
//   name               name characters (A-Z a-z 0-9 _ ( ) -) in groups joined by single
//                      dots: "a.b" is one name, "a..b" the name a, two stray dots and b
//   root name          "/" and a name; "/a/b" is two root names
//   string             a double quote, any characters, the next double quote; no
//                      escapes, line feeds inside do not count lines
//   { } :              punctuation
//   .                  a stray dot (no rule of the grammar takes it)
// Names and root names are cut to DEF_NAME_MAX characters, strings to
// DEF_STRING_MAX ("[def scan] %s:%d string length exceeds buffer size (%zu bytes)").
// Space, tab and carriage return separate tokens; "//" and "#" start comments to the end
// of the line; any other character is reported ("[def scan] %s:%d unknown token : '%s'")
// and skipped. An end of the text inside a string ends the input ("[def scan] %s:%d
// unterminated string constant").
//
// "@include" and a quoted file name (shorter than DEF_NAME_SIZE characters) replace the
// directive by the named file of the tree; a relative name is resolved against the
// read's directory. A file that cannot be opened is reported ("[def scan] %s:%d can't
// load : %s") and skipped; the DEF_INCLUDE_MAX + 1st nested include ends the input
// ("[def scan] %s:%d include nested too deeply"). Every message is an error naming the
// current file and line.
#pragma once

#include <cstddef>

#include "zxcore/strings/mstring.h"
#include "zxshared/def/def_name.h"

namespace zelvo {

class def_arena_t;

// The longest string token.
inline constexpr size_t DEF_STRING_MAX = 8191;
// The most files on the include stack.
inline constexpr unsigned DEF_INCLUDE_MAX = 32;

enum def_token_t {
    DEF_TOKEN_END,      // the end of the text
    DEF_TOKEN_DEF,      // keyword def
    DEF_TOKEN_EXTDEFS,  // keyword extdefs
    DEF_TOKEN_NAME,
    DEF_TOKEN_ROOT_NAME,
    DEF_TOKEN_STRING,
    DEF_TOKEN_OPEN,   // {
    DEF_TOKEN_CLOSE,  // }
    DEF_TOKEN_COLON,  // :
    DEF_TOKEN_DOT,    // a stray dot
};

// One file of a scan: the text read or an included file.
struct def_scan_input_t {
    const char* text = nullptr;
    size_t size = 0;
    size_t position = 0;
    unsigned line = 1;
    char* owned = nullptr;   // the content of an included file (C runtime)
    string_dyn_t file_name;  // names the file in messages
};

// Scans one read. The text is not owned and must outlive the scanner; string texts are
// stored in the arena, which the caller gives back after the read.
class def_scanner_t {
public:
    def_scanner_t(const char* text, size_t length, const string& directory, const string& file_name,
                  def_arena_t& arena);
    // Closes every included file.
    ~def_scanner_t();

    // The next token; DEF_TOKEN_END from the end of the text on.
    def_token_t next();
    // The text of the last token: a name or root name (cut), a string's characters, the
    // punctuation or keyword, "" for the end.
    const char* get_text() const { return text_; }
    // The current file and line, as messages name them.
    const char* get_file_name() const { return inputs_[depth_].file_name.c_str(); }
    unsigned get_line() const { return inputs_[depth_].line; }

    // Reports an error in the scanner's form ("[def scan] file:line " and the message).
    void report(const char* format, ...) __attribute__((format(printf, 2, 3)));

    def_scanner_t(const def_scanner_t&) = delete;
    def_scanner_t& operator=(const def_scanner_t&) = delete;

private:
    def_token_t set_token(def_token_t token, const char* text);
    def_token_t scan_name(size_t start, bool root);
    def_token_t scan_string();
    void skip_comment();
    void include_directive();
    bool scan_include_name(char* name);
    void open_include(const char* name);
    void pop_input();
    void end_input();

    def_scan_input_t inputs_[DEF_INCLUDE_MAX + 1];
    unsigned depth_ = 0;  // included files open
    bool ended_ = false;
    string_dyn_t directory_;
    def_arena_t& arena_;
    const char* text_ = "";
    char name_[DEF_NAME_SIZE] = {};
};

}  // namespace zelvo
