// The scanner of unit text files (".kvi").
//
// The unit text reader never looks at characters: it asks the scanner for the next thing
// of a given kind (an expectation: a class name, a unit name, a real number, a 3D vector,
// a colon, ...) and gets the value or a logged "Expecting %s, found '%s'" message. The
// scanner skips blanks, line ends and comments between tokens, replaces include
// directives ("@include" at the start of a line and a quoted file name) by the content of
// the named file, keeps the stack of included files and counts lines for messages.
//
// Tokens are matched longest first and never span two files; an included file may end
// anywhere, even inside a value, and scanning goes on in the including file. Includes are
// resolved beside the including file and opened with the main file's kind of path; a name
// that leads out of the file tree (an absolute name or a ".." component), a file that is
// already being read and nesting deeper than UNIT_SCAN_MAX_INCLUDE_DEPTH are refused.
//
// Every message goes to the log as an error, preceded by the location prefix: "[unit] File
// '%s', line %u:" and an "Included at '%s', line %u:" line for each including file while
// scanning, "[unit] File '%s':" (the main file) once the scan has finished.
//
// The scanner holds its whole state in itself, so loads may nest (a post-load hook that
// loads another file).
#pragma once

#include <cstdarg>
#include <cstdint>

#include "zxcore/files/fs_types.h"
#include "zxcore/math/quat.h"
#include "zxcore/math/vec.h"
#include "zxcore/strings/mstring.h"
#include "zxcore/system/alloc.h"

namespace zelvo {

// The deepest nesting of included files (the main file not counted).
constexpr unsigned UNIT_SCAN_MAX_INCLUDE_DEPTH = 32;

// One open file of a scan: the main file or an included one, innermost first. Owned by the
// scanner; an included file's content is owned by its frame.
struct unit_scan_frame_t {
    unit_scan_frame_t* parent = nullptr;  // the including file; null for the main file
    unsigned line = 1;                    // current line, from 1
    unsigned include_line = 0;            // line of the directive in parent
    string_dyn_t path;                    // the path as opened (messages)
    string_dyn_t location;                // the file's place in the tree (resolving includes)
    const char* content = nullptr;        // size bytes and two NUL bytes
    uint32_t size = 0;
    uint32_t pos = 0;                     // scan position in content
    bool owns_content = false;
};

// The scanner of one unit text file. Created by the reader for one scan from the start of
// the main file's content and deleted when the reading ends.
class unit_scanner_t : public zx_object_t {
public:
    // content holds size bytes of the main file followed by two NUL bytes; it is not owned
    // and must outlive the scanner. path names the file in messages, location is its place
    // in the tree (includes are resolved beside it), fs_type the kind of path with which
    // includes are opened.
    unit_scanner_t(const string& path, const string& location, fs_type_t fs_type, const char* content,
                   uint32_t size);
    ~unit_scanner_t();

    // --- expectations: true with the result, or false after logging a message ---

    // "KviNunit" in any letter case.
    bool scan_file_magic();
    // "{".
    bool scan_open();
    // ":".
    bool scan_colon();
    // A class or attribute name into get_text(), or "}" (get_text() empty).
    bool scan_name_or_close();
    // A unit name, bare or quoted (no escapes), into get_text().
    bool scan_unit_name();
    // A text value, bare or quoted (unescaped), into get_text().
    bool scan_text();
    // A signed integer (decimal, or hexadecimal after "0x") into get_signed(); a value
    // beyond 64 bits is refused ("integer number"), with its line like every error.
    bool scan_signed();
    // An unsigned integer into get_unsigned(); beyond 64 bits: "positive integer number".
    bool scan_unsigned();
    // A Boolean ("0", "1", "false", "true", "no", "yes", any case, bare or quoted).
    bool scan_bool();
    // A real number into get_real().
    bool scan_real();
    // "(" reals separated by "," ")" with exactly 2, 3 or 4 components into get_vec().
    bool scan_vec2();
    bool scan_vec3();
    bool scan_vec4();
    // "(" w ";" x "," y "," z ")" into get_quat().
    bool scan_quat();
    // An array index part: ":" (left unread: has_index() false), "[" blanks "]" (append)
    // or "[" decimal "]".
    bool scan_index();
    // An enumeration value: a signed integer not followed by a letter, digit or "_"
    // (get_signed()), or a symbol, bare or quoted (get_text()); is_enum_symbol() tells which.
    bool scan_enum();
    // Nothing but blanks, comments and includes up to the end of the main file. Ends the
    // scan: later messages carry the main file's prefix only.
    bool scan_end();

    // --- results of the last expectation ---

    const mstring_t& get_text() const { return text_; }
    int64_t get_signed() const { return signed_; }
    uint64_t get_unsigned() const { return unsigned_; }
    bool get_bool() const { return bool_; }
    float get_real() const { return real_; }
    // Components x, y, z, w of the last vector.
    const float* get_vec() const { return vec_; }
    vec2_t get_vec2() const { return vec2_t(vec_[0], vec_[1]); }
    vec3_t get_vec3() const { return vec3_t(vec_[0], vec_[1], vec_[2]); }
    vec4_t get_vec4() const { return vec4_t(vec_[0], vec_[1], vec_[2], vec_[3]); }
    const quat_t& get_quat() const { return quat_; }
    bool has_index() const { return has_index_; }
    bool is_append() const { return append_; }
    // The index read; meaningful when has_index() and not is_append().
    uint64_t get_index() const { return index_; }
    bool is_enum_symbol() const { return enum_symbol_; }

    // --- messages ---

    // Logs the location prefix, then the formatted message, all as errors.
    void report(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void vreport(const char* format, va_list args) __attribute__((format(printf, 2, 0)));
    // Whether scan_end has run.
    bool is_finished() const { return finished_; }
    // The main file's path.
    const string& get_path() const { return main_.path; }
    // The innermost file's current line.
    unsigned get_line() const { return frame_->line; }
    // The number of bytes of every file read so far (the main file and the included ones).
    uint64_t get_bytes_read() const { return bytes_read_; }

    unit_scanner_t(const unit_scanner_t&) = delete;
    unit_scanner_t& operator=(const unit_scanner_t&) = delete;

private:
    enum skip_result_t { SKIP_TOKEN, SKIP_EOF, SKIP_ERROR };

    skip_result_t skip();
    int include_directive();
    bool open_include(const string& name, unsigned directive_line);
    void pop_frame();
    bool skip_and_expect(const char* what);
    bool fail_found(const char* what, uint32_t length);
    bool fail_found_here(const char* what);
    bool expect_char(char c, const char* what);
    bool scan_tuple(unsigned components, const char* what);
    bool scan_real_part(float* out, const char* what);
    bool take_text(uint32_t start, uint32_t length);
    bool take_quoted(uint32_t start, uint32_t length);
    void count_lines(uint32_t start, uint32_t length);

    unit_scan_frame_t main_;
    unit_scan_frame_t* frame_;
    fs_type_t fs_type_;
    unsigned depth_ = 0;          // included files open
    bool in_comment_ = false;     // inside "/*" ... "*/"
    bool finished_ = false;
    uint64_t bytes_read_ = 0;

    string_dyn_t text_;
    int64_t signed_ = 0;
    uint64_t unsigned_ = 0;
    bool bool_ = false;
    float real_ = 0;
    float vec_[4] = {};
    quat_t quat_{};
    bool has_index_ = false;
    bool append_ = false;
    uint64_t index_ = 0;
    bool enum_symbol_ = false;
};

}  // namespace zelvo
