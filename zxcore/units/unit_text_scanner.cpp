/*
 * Reads unit text on demand: the caller asks for the kind of token it expects next, and the
 * matching scan method tests the characters at the current position. Each scan first passes
 * blanks, comments and includes through skip, then leaves its result in a member such as text_,
 * signed_ or vec_, where a later scan of that kind overwrites it. Included files form a stack of
 * frames with frame_ at the top, and skip drops a frame when its content ends. Failures are logged
 * with file and line and returned as false. scan_end belongs last, because messages carry no line
 * number after it.
 */
#include "zxcore/units/unit_text_scanner.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "zxcore/files/fs.h"
#include "zxcore/log/message.h"
#include "zxcore/text/path.h"

namespace zelvo {

namespace {

// The longest offending text quoted in a message.
constexpr uint32_t FOUND_MAX = 64;

// Plain ASCII ranges are compared instead of calling the C library's character tests, so the
// result depends neither on the locale nor on whether char is signed.
bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_hex(char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool is_word(char c) { return is_alpha(c) || is_digit(c) || c == '_'; }
bool is_name_char(char c) { return is_word(c) || c == '.'; }
// The carriage return counts as a blank, so CR LF and LF line ends scan alike. The line feed is
// left out because whoever passes one must also count a line.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }
bool is_punct(char c)
{
    return c == '{' || c == '}' || c == ':' || c == '(' || c == ')' || c == ',' || c == ';' || c == '[' ||
           c == ']' || c == '"';
}
char lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }
// Valid only for characters that is_hex accepts, which the callers test first. For example 'F' is
// lowered to 'f' and gives 5 + 10 = 15.
int hex_value(char c)
{
    if (is_digit(c)) return c - '0';
    return lower(c) - 'a' + 10;
}

// The characters of the current file from a position on.
struct cursor_t {
    const char* c;
    uint32_t n;
    uint32_t at;

    // Reading past the end gives NUL instead of touching memory, so the lexers can look ahead
    // without a bounds test. A NUL byte inside the content looks the same, and has tells the two
    // apart.
    char get(uint32_t i) const { return at + i < n ? c[at + i] : '\0'; }
    bool has(uint32_t i) const { return at + i < n; }
};

// The integer token of length characters as a C string for the C library's conversion,
// in buffer (size bytes). Leading zeros of the digits are left out, so that only a value
// beyond 64 bits is too long for the buffer: false then.
bool integer_text(const cursor_t& s, uint32_t length, char* buffer, size_t size)
{
    uint32_t at = 0;
    size_t out = 0;
    // The sign is copied first so that the zeros behind it can be dropped: "-007" becomes "-7".
    // The last digit is kept, so "000" becomes "0". In "0x1f" the zero is followed by no digit and
    // stays, which keeps the prefix whole.
    if (s.get(0) == '-' || s.get(0) == '+') buffer[out++] = s.get(at++);
    while (at + 1 < length && s.get(at) == '0' && is_digit(s.get(at + 1))) ++at;
    // Equality fails too, because one byte is needed for the terminator: a buffer of 40 takes at
    // most 39 characters.
    if (out + (length - at) >= size) return false;
    for (; at < length; ++at) buffer[out++] = s.get(at);
    buffer[out] = '\0';
    return true;
}

// Case-insensitive match of word (lower case) at i.
bool match_word(const cursor_t& s, uint32_t i, const char* word)
{
    // has is tested along with the character, so a word cut off by the end of the content does not
    // match.
    for (uint32_t k = 0; word[k]; ++k)
        if (!s.has(i + k) || lower(s.get(i + k)) != word[k]) return false;
    return true;
}

// [+-]? digits, or 0x and hexadecimal digits (at most max_hex; no limit for 0). Returns the
// length (0 for no match) and whether the hexadecimal form matched.
uint32_t lex_integer(const cursor_t& s, bool allow_minus, uint32_t max_hex, bool* hex, uint32_t* hex_digits)
{
    uint32_t i = 0;
    // When allow_minus is false, a "-" is not passed over and the digit test below then gives 0,
    // no match.
    if (s.get(0) == '+' || (allow_minus && s.get(0) == '-')) i = 1;
    if (!is_digit(s.get(i))) return 0;
    uint32_t decimal = i;
    while (is_digit(s.get(decimal))) ++decimal;
    *hex = false;
    *hex_digits = 0;
    // A hexadecimal digit must follow the "x", otherwise only the zero is taken: "0x1f" has length
    // 4, while "0xg" has length 1 and leaves "xg" unread.
    if (s.get(i) == '0' && (s.get(i + 1) == 'x' || s.get(i + 1) == 'X') && is_hex(s.get(i + 2))) {
        uint32_t k = i + 2;
        while (is_hex(s.get(k)) && (max_hex == 0 || k - (i + 2) < max_hex)) ++k;
        if (k > decimal) {
            *hex = true;
            *hex_digits = k - (i + 2);
            return k;
        }
    }
    return decimal;
}

// The decimal real form: [+-]? (digits ("." digits*)? | "." digits) exponent? and a final
// "f" or "F" when a point or an exponent is present.
uint32_t lex_decimal_real(const cursor_t& s)
{
    uint32_t i = 0;
    if (s.get(0) == '+' || s.get(0) == '-') i = 1;
    bool point = false;
    // A number may begin or end with its point, so "5." and ".5" both match, but a lone "." needs
    // a digit after it and gives 0.
    if (is_digit(s.get(i))) {
        while (is_digit(s.get(i))) ++i;
        if (s.get(i) == '.') {
            point = true;
            ++i;
            while (is_digit(s.get(i))) ++i;
        }
    } else if (s.get(i) == '.' && is_digit(s.get(i + 1))) {
        point = true;
        ++i;
        while (is_digit(s.get(i))) ++i;
    } else {
        return 0;
    }
    bool exponent = false;
    // The exponent is scanned with its own index and taken over only once it has a digit. "1e5"
    // has length 3, but "1e+" has length 1 and the rest stays unread.
    if (s.get(i) == 'e' || s.get(i) == 'E') {
        uint32_t k = i + 1;
        if (s.get(k) == '+' || s.get(k) == '-') ++k;
        if (is_digit(s.get(k))) {
            while (is_digit(s.get(k))) ++k;
            i = k;
            exponent = true;
        }
    }
    // The suffix belongs to the number only after a point or an exponent: "1.5f" has length 4,
    // "15f" has length 2.
    if ((point || exponent) && (s.get(i) == 'f' || s.get(i) == 'F')) ++i;
    return i;
}

// A quoted text with escapes: the length including both quotes, or 0 when unterminated.
uint32_t lex_quoted(const cursor_t& s)
{
    if (s.get(0) != '"') return 0;
    uint32_t i = 1;
    while (s.has(i)) {
        const char c = s.get(i);
        if (c == '"') return i + 1;
        // A backslash takes the next character with it, so an escaped quote does not end the text:
        // "a\"b" is 6 characters long with its outer quotes. Whether the escape is a known one is
        // decided later by take_quoted.
        i += (c == '\\' && s.has(i + 1)) ? 2 : 1;
    }
    return 0;
}

// A quoted run of characters of one class (no escapes): the length with quotes, or 0.
template <class Pred>
uint32_t lex_quoted_class(const cursor_t& s, Pred pred)
{
    if (s.get(0) != '"') return 0;
    uint32_t i = 1;
    while (s.has(i) && pred(s.get(i))) ++i;
    // The run must stop exactly at a closing quote; a character outside the class gives 0 even if
    // a quote comes later. An empty pair of quotes gives 2, so callers that need content have to
    // test for more.
    return s.get(i) == '"' && s.has(i) ? i + 1 : 0;
}

// Length of the run of characters that pred accepts, 0 when the first one is refused. Callers use
// that 0 to try another form of the token or to fail.
template <class Pred>
uint32_t lex_run(const cursor_t& s, Pred pred)
{
    uint32_t i = 0;
    while (s.has(i) && pred(s.get(i))) ++i;
    return i;
}

// Appends the bytes to out, control characters as "\xNN" so that the log stays readable.
void append_found(mstring_t* out, const char* bytes, uint32_t length)
{
    for (uint32_t i = 0; i < length; ++i) {
        // The unsigned copy matters: bytes from 128 up would be negative in a signed char, pass
        // the test for control characters and give a wrong index for the high digit.
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c < 32 || c == 127) {
            char escaped[5];
            static const char digits[] = "0123456789abcdef";
            escaped[0] = '\\';
            escaped[1] = 'x';
            escaped[2] = digits[c >> 4];
            escaped[3] = digits[c & 15];
            escaped[4] = '\0';
            out->append(string(escaped));
        } else {
            const char one[2] = {char(c), '\0'};
            out->append(string(one));
        }
    }
}

// The two forms that unit files are written in, converted without the C library: "&" and
// eight hexadecimal digits (the bit pattern), and whole numbers of at most nine digits, which
// a double holds exactly, so that rounding it to a float gives what strtod gives. False for
// every other token, which string_to_float converts.
bool quick_real(const char* p, uint32_t length, float* out)
{
    // The digits are not tested here, so the caller must have checked all eight. They are shifted
    // in from the highest: "&3f800000" becomes the bits 0x3f800000, which is 1.0.
    if (length == 9 && p[0] == '&') {
        uint32_t bits = 0;
        for (uint32_t i = 1; i < 9; ++i) bits = bits << 4 | uint32_t(hex_value(p[i]));
        std::memcpy(out, &bits, sizeof bits);
        return true;
    }
    const bool negative = p[0] == '-';
    const uint32_t first = (p[0] == '-' || p[0] == '+') ? 1 : 0;
    // Rejects a lone sign and more than nine digits; "-123456789" passes because the sign is not
    // counted.
    if (length <= first || length - first > 9) return false;
    int64_t whole = 0;
    for (uint32_t i = first; i < length; ++i) {
        if (!is_digit(p[i])) return false;
        whole = whole * 10 + (p[i] - '0');
    }
    // The double is negated, not the integer, since an integer has no negative zero: "-0" then
    // keeps its sign bit, as it does with strtod.
    const double value = static_cast<double>(whole);
    *out = static_cast<float>(negative ? -value : value);
    return true;
}

}  // namespace

// The content is not copied, so it must stay in place for as long as the scanner reads from it.
// The outermost frame is a member and frame_ points to it, while included frames come from the
// heap. Null content counts as size 0, so the first skip finds the end without reading anything.
unit_scanner_t::unit_scanner_t(const string& path, const string& location, fs_type_t fs_type,
                               const char* content, uint32_t size)
    : frame_(&main_), fs_type_(fs_type)
{
    main_.path.assign(path);
    main_.location.assign(location);
    main_.content = content;
    main_.size = content ? size : 0;
    bytes_read_ = main_.size;
}

// A scan that stopped inside an included file leaves frames open; they are freed here, innermost
// first.
unit_scanner_t::~unit_scanner_t()
{
    while (frame_ != &main_) pop_frame();
}

// Drops the innermost included frame and must not be called for main_, which is not a heap block.
// The parent's position already lies behind the include line, so scanning goes on there.
void unit_scanner_t::pop_frame()
{
    unit_scan_frame_t* inner = frame_;
    frame_ = inner->parent;
    // Content and parent are read before the destructor runs. The destructor is called by hand
    // because the frame was built with placement new in a block from zx_alloc, which zx_free only
    // returns.
    if (inner->owns_content) zx_free_vector(const_cast<char*>(inner->content));
    inner->~unit_scan_frame_t();
    zx_free(inner);
    --depth_;
}

// --- messages ---------------------------------------------------------------------------

void unit_scanner_t::report(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    vreport(format, args);
    va_end(args);
}

void unit_scanner_t::vreport(const char* format, va_list args)
{
    // After scan_end there is no meaningful current line, so only the outermost file is named.
    if (finished_) {
        error("[unit] File '%s':", main_.path.c_str());
    } else {
        error("[unit] File '%s', line %u:", frame_->path.c_str(), frame_->line);
        for (const unit_scan_frame_t* f = frame_; f->parent; f = f->parent)
            error("Included at '%s', line %u:", f->parent->path.c_str(), f->include_line);
    }
    verror(format, args);
}

// "Expecting what, found '...'" with the length bytes at the scan position.
bool unit_scanner_t::fail_found(const char* what, uint32_t length)
{
    // Each byte may grow to the four characters of "\xNN", hence four times the limit and one byte
    // for the terminator.
    string_fixed_t<FOUND_MAX * 4 + 1> found;
    // length may be more than what is left of the content, so it is cut to that first and then to
    // the limit of the message.
    const uint32_t available = frame_->size - frame_->pos;
    if (length > available) length = available;
    if (length > FOUND_MAX) length = FOUND_MAX;
    append_found(&found, frame_->content + frame_->pos, length);
    report("Expecting %s, found '%s'", what, found.c_str());
    return false;
}

// The same with the offending text at the scan position: a punctuation character alone,
// else the run up to the next blank, line end or punctuation.
bool unit_scanner_t::fail_found_here(const char* what)
{
    const cursor_t s{frame_->content, frame_->size, frame_->pos};
    uint32_t length = 0;
    if (s.has(0)) {
        if (is_punct(s.get(0))) {
            length = 1;
        } else {
            length = lex_run(s, [](char c) { return !is_blank(c) && c != '\n' && !is_punct(c); });
            // A blank or line end at the position gives an empty run; one character is quoted
            // anyway so that the message shows something.
            if (length == 0) length = 1;
        }
    }
    return fail_found(what, length);
}

// --- skipping and includes --------------------------------------------------------------

unit_scanner_t::skip_result_t unit_scanner_t::skip()
{
    for (;;) {
        // The frame is fetched anew on each pass, because pop_frame frees it and an include puts
        // another on top. After either of them the loop must continue without touching f again.
        unit_scan_frame_t& f = *frame_;
        if (f.pos >= f.size) {
            if (!f.parent) return SKIP_EOF;
            pop_frame();
            continue;
        }
        const char* c = f.content;
        // The comment state belongs to the scanner, not to a frame: a block comment still open at
        // the end of an included file goes on in the including one.
        if (!in_comment_) {
            // Runs of blanks and line ends between tokens, the common case, in one loop;
            // an "@" that begins a line is looked at below.
            uint32_t pos = f.pos;
            while (pos < f.size) {
                const char blank = c[pos];
                if (blank == '\n') {
                    ++f.line;
                } else if (!is_blank(blank)) {
                    break;
                }
                ++pos;
            }
            f.pos = pos;
            if (pos >= f.size) continue;
            // Only "@", "#" and "/" may begin something that is no token.
            const char first = c[pos];
            // Nearly all tokens leave here. The code below sees only these three characters, or
            // the inside of a block comment.
            if (first != '@' && first != '#' && first != '/') return SKIP_TOKEN;
        }
        const char ch = c[f.pos];
        if (in_comment_) {
            if (ch == '\n') {
                ++f.line;
                ++f.pos;
            } else if (ch == '*' && f.pos + 1 < f.size && c[f.pos + 1] == '/') {
                f.pos += 2;
                in_comment_ = false;
            } else {
                ++f.pos;
            }
            continue;
        }
        // A directive counts only in the first column, so an "@" after blanks is handed out as a
        // token. match_word ignores case, and the blank required after the word keeps longer words
        // from being taken for it.
        if (ch == '@' && (f.pos == 0 || c[f.pos - 1] == '\n')) {
            const cursor_t s{c, f.size, f.pos};
            if (match_word(s, 0, "@include") && s.has(8) && is_blank(s.get(8))) {
                const int result = include_directive();
                if (result < 0) return SKIP_ERROR;
                continue;
            }
        }
        if (is_blank(ch)) {
            ++f.pos;
            continue;
        }
        if (ch == '\n') {
            ++f.line;
            ++f.pos;
            continue;
        }
        const bool line_comment = ch == '#' || (ch == '/' && f.pos + 1 < f.size && c[f.pos + 1] == '/');
        if (line_comment) {
            const void* lf = std::memchr(c + f.pos, '\n', f.size - f.pos);
            if (!lf) return SKIP_TOKEN;  // a comment needs its line end; the token fails
            f.pos = static_cast<uint32_t>(static_cast<const char*>(lf) - c) + 1;
            ++f.line;
            continue;
        }
        if (ch == '/' && f.pos + 1 < f.size && c[f.pos + 1] == '*') {
            f.pos += 2;
            in_comment_ = true;
            continue;
        }
        return SKIP_TOKEN;
    }
}

// At "@include" and a blank at the start of a line. Returns 0 to go on scanning (the file
// included, or a malformed line skipped) and -1 when the expectation fails.
int unit_scanner_t::include_directive()
{
    static const char* const what = "include file name";
    unit_scan_frame_t& f = *frame_;
    // Passes the 8 characters of "@include"; the blank after it is handled by the loop.
    f.pos += 8;
    string_dyn_t name;
    bool have_name = false;
    for (;;) {
        if (f.pos >= f.size) {
            fail_found(what, 0);
            return -1;
        }
        const char ch = f.content[f.pos];
        if (is_blank(ch)) {
            ++f.pos;
            continue;
        }
        if (ch == '\n') break;
        const cursor_t s{f.content, f.size, f.pos};
        const uint32_t length = lex_quoted_class(s, [](char q) { return q != '"' && q != '\n'; });
        // A length of 2 is an empty pair of quotes and is refused. A second name is refused too
        // and ends in the error path, so the first one is not opened either. For "a.kvi" the
        // length is 7 and 5 characters are copied.
        if (length > 2 && !have_name) {
            if (!name.copy(string(f.content + f.pos + 1), 0, 0, length - 2)) {
                report("Expecting %s, found '%s'", what, "");
                return -1;
            }
            have_name = true;
            f.pos += length;
            continue;
        }
        // Anything else on the line: reported, the rest of the line skipped, nothing included.
        fail_found_here(what);
        const void* lf = std::memchr(f.content + f.pos, '\n', f.size - f.pos);
        if (!lf) {
            f.pos = f.size;
        } else {
            f.pos = static_cast<uint32_t>(static_cast<const char*>(lf) - f.content) + 1;
            ++f.line;
        }
        return 0;
    }
    if (!have_name) fail_found(what, 0);
    // The line end is the directive's; messages about the file name give the directive's
    // line, and the line is counted once the file is open.
    ++f.pos;
    // The line is passed by value since open_include advances the count of this frame, and the new
    // frame still needs the number of the directive itself.
    return open_include(name, f.line) ? 0 : -1;
}

// Opens the named file and makes it the current frame. The frame stack is changed only after the
// last step that can fail; until then each exit gives back what was acquired and leaves frame_ on
// the including file.
bool unit_scanner_t::open_include(const string& name, unsigned directive_line)
{
    string_dyn_t path(frame_->location);
    if (!v_change_filename(&path, name)) {
        report("Failed to open the file '%s'.", path.c_str());
        return false;
    }
    // Names stay below the including file's folder: no absolute names, no "..".
    bool leaves = name.c_str()[0] == '/' || name.c_str()[0] == '\\';
    // Walks the name part by part, with either slash as separator. Only a part that is exactly
    // ".." counts: "a/../b" is refused, while "..b" is an ordinary name.
    for (const char* p = name.c_str(); *p && !leaves;) {
        const char* end = p;
        while (*end && *end != '/' && *end != '\\') ++end;
        if (end - p == 2 && p[0] == '.' && p[1] == '.') leaves = true;
        p = *end ? end + 1 : end;
    }
    if (leaves) {
        report("Refused to include the file '%s' - the name leads out of the file tree.", path.c_str());
        return false;
    }
    // depth_ counts the included frames only, so at most UNIT_SCAN_MAX_INCLUDE_DEPTH of them are
    // open above the outermost file.
    if (depth_ >= UNIT_SCAN_MAX_INCLUDE_DEPTH) {
        report("Refused to include the file '%s' - includes are nested too deeply.", path.c_str());
        return false;
    }
    file_t* file = fs_open(path, fs_type_);
    if (!file) {
        report("Failed to open the file '%s'.", path.c_str());
        return false;
    }
    string_dyn_t location;
    if (!file->get_location(&location)) location.assign(path);
    // Compares with the open frames up to the outermost, which stops a file from including itself
    // directly or through others. A file that was read to its end has left the stack, so it can be
    // included again.
    for (const unit_scan_frame_t* open = frame_; open; open = open->parent) {
        if (open->location == location) {
            delete file;
            report("Refused to include the file '%s' - it is already being read.", path.c_str());
            return false;
        }
    }
    const uint32_t size = file->size();
    // The size is widened before the addition so that the sum is not formed in 32 bits. The two
    // extra bytes hold terminators, which are not part of the frame's size.
    char* content = static_cast<char*>(zx_alloc_vector(size_t(size) + 2));
    if (!content) {
        delete file;
        report("[unit] Out of memory while reading units from file '%s'.", path.c_str());
        return false;
    }
    const bool read = size == 0 || file->read(content, size);
    delete file;
    if (!read) {
        zx_free_vector(content);
        report("[unit] Error while reading units from file '%s'.", path.c_str());
        return false;
    }
    content[size] = '\0';
    content[size + 1] = '\0';
    void* block = zx_alloc(sizeof(unit_scan_frame_t));
    if (!block) {
        zx_free_vector(content);
        report("[unit] Out of memory while reading units from file '%s'.", path.c_str());
        return false;
    }
    // Counts the directive's line only now, when nothing can fail any more, so that the messages
    // above still give the line of the directive.
    ++frame_->line;
    unit_scan_frame_t* inner = new (block) unit_scan_frame_t;
    inner->parent = frame_;
    inner->include_line = directive_line;
    inner->path.assign(path);
    inner->location.assign(location);
    inner->content = content;
    inner->size = size;
    inner->owns_content = true;
    frame_ = inner;
    ++depth_;
    // A running total over the files: content that is included twice is counted twice.
    bytes_read_ += size;
    return true;
}

// Skips to the next token; false after "Unexpected end of file." or a failed include.
bool unit_scanner_t::skip_and_expect(const char* /*what*/)
{
    // A failed include has already logged its reason, so only the end of the content is reported
    // here.
    switch (skip()) {
    case SKIP_TOKEN: return true;
    case SKIP_EOF: report("Unexpected end of file."); return false;
    case SKIP_ERROR: return false;
    }
    return false;
}

// skip counts only the line ends between tokens; a token that spans lines must be counted
// separately or later messages would give too low a line.
void unit_scanner_t::count_lines(uint32_t start, uint32_t length)
{
    for (uint32_t i = 0; i < length; ++i)
        if (frame_->content[start + i] == '\n') ++frame_->line;
}

// Tokens taken as text hold no NUL byte: their bytes go over as they are.
bool unit_scanner_t::take_text(uint32_t start, uint32_t length)
{
    // The buffer is reused from token to token and grows only when the text and its terminator do
    // not fit. reserve is checked by asking for the capacity again. An empty text needs no memory
    // and succeeds even without a buffer.
    if (text_.get_capacity() <= length) {
        text_.truncate(0);
        if (length == 0) return true;
        text_.reserve(size_t(length) + 1);
        if (text_.get_capacity() <= length) return false;
    }
    char* out = text_.data();
    std::memcpy(out, frame_->content + start, length);
    out[length] = '\0';
    return true;
}

// Unescapes the quoted text (quotes included in length) into text_; false for an unknown
// escape.
bool unit_scanner_t::take_quoted(uint32_t start, uint32_t length)
{
    text_.truncate(0);
    const char* p = frame_->content + start + 1;
    const char* end = frame_->content + start + length - 1;
    // Enough for the whole result, since an escape is longer than the character it stands for and
    // nothing else changes length.
    text_.reserve(size_t(end - p) + 1);
    // Characters are gathered in pieces of 64 and a terminator, so that append runs once for each
    // piece instead of once for each character.
    char chunk[65];
    size_t used = 0;
    auto put = [&](char c) {
        if (used == sizeof chunk - 1) {
            chunk[used] = '\0';
            if (!text_.append(string(chunk))) return false;
            used = 0;
        }
        chunk[used++] = c;
        return true;
    };
    while (p < end) {
        char c = *p++;
        if (c == '\\') {
            if (p >= end) return false;
            const char e = *p++;
            switch (e) {
            case 'n': c = '\n'; break;
            case 'r': c = '\r'; break;
            case '"': c = '"'; break;
            case '\\': c = '\\'; break;
            case 'x':
                // Exactly two digits belong to the escape: "\x414" gives "A" followed by a plain
                // "4".
                if (end - p < 2 || !is_hex(p[0]) || !is_hex(p[1])) return false;
                c = char(hex_value(p[0]) * 16 + hex_value(p[1]));
                p += 2;
                break;
            default: return false;
            }
        }
        if (c == '\0') continue;  // the text ends at its terminator; a NUL byte cannot be kept
        if (!put(c)) return false;
    }
    chunk[used] = '\0';
    return text_.append(string(chunk));
}

// --- expectations -----------------------------------------------------------------------

bool unit_scanner_t::expect_char(char c, const char* what)
{
    // The character is consumed only when it matches, so on failure the position still points at
    // the offending text for the message.
    if (!skip_and_expect(what)) return false;
    if (frame_->content[frame_->pos] != c) return fail_found_here(what);
    ++frame_->pos;
    return true;
}

// The comparison ignores case, so "KviNunit" as the writer puts it matches the lower-case word.
// Blanks, comments and includes may come before it.
bool unit_scanner_t::scan_file_magic()
{
    static const char* const what = "file magic value";
    if (!skip_and_expect(what)) return false;
    const cursor_t s{frame_->content, frame_->size, frame_->pos};
    if (!match_word(s, 0, "kvinunit")) return fail_found_here(what);
    frame_->pos += 8;
    return true;
}

bool unit_scanner_t::scan_open() { return expect_char('{', "'{'"); }

bool unit_scanner_t::scan_colon() { return expect_char(':', "':'"); }

bool unit_scanner_t::scan_name_or_close()
{
    static const char* const what = "attribute name/unit type name or closing bracket";
    if (!skip_and_expect(what)) return false;
    const cursor_t s{frame_->content, frame_->size, frame_->pos};
    if (s.get(0) == '}') {
        // An empty text_ tells the caller that the bracket closed the unit. It cannot be mistaken
        // for a name, which has at least the letter required below.
        text_.truncate(0);
        ++frame_->pos;
        return true;
    }
    if (!is_alpha(s.get(0))) return fail_found_here(what);
    const uint32_t length = lex_run(s, is_word);
    if (!take_text(frame_->pos, length)) return fail_found(what, length);
    frame_->pos += length;
    return true;
}

// A unit name is a bare run of letters, digits, "_" and ".", or the same characters in quotes.
// Escapes are not known here, so a backslash makes the quoted form fail.
bool unit_scanner_t::scan_unit_name()
{
    static const char* const what = "unit name";
    if (!skip_and_expect(what)) return false;
    const cursor_t s{frame_->content, frame_->size, frame_->pos};
    uint32_t length = lex_run(s, is_name_char);
    bool ok;
    if (length > 0) {
        ok = take_text(frame_->pos, length);
    } else {
        length = lex_quoted_class(s, is_name_char);
        if (length == 0) return fail_found_here(what);
        // Takes what is between the quotes: for the 5 characters of "abc" it is 3 from the second
        // on. An empty pair of quotes gives an empty name.
        ok = take_text(frame_->pos + 1, length - 2);
    }
    if (!ok) return fail_found(what, length);
    frame_->pos += length;
    return true;
}

bool unit_scanner_t::scan_text()
{
    static const char* const what = "string value";
    if (!skip_and_expect(what)) return false;
    const cursor_t s{frame_->content, frame_->size, frame_->pos};
    // The bare form is tried first and goes over unchanged; unlike the writer, it also accepts
    // dots. Only the quoted form can hold escapes and line ends.
    uint32_t length = lex_run(s, is_name_char);
    if (length > 0) {
        if (!take_text(frame_->pos, length)) return fail_found(what, length);
        frame_->pos += length;
        return true;
    }
    length = lex_quoted(s);
    if (length == 0) return fail_found_here(what);
    if (!take_quoted(frame_->pos, length)) return fail_found(what, length);
    // Counted after the text was converted, so that a bad escape is reported at the line where the
    // text begins.
    count_lines(frame_->pos, length);
    frame_->pos += length;
    return true;
}

bool unit_scanner_t::scan_signed()
{
    if (!skip_and_expect("integral value")) return false;
    const cursor_t s{frame_->content, frame_->size, frame_->pos};
    bool hex = false;
    uint32_t hex_digits = 0;
    const uint32_t length = lex_integer(s, true, 0, &hex, &hex_digits);
    if (length == 0) return fail_found_here("integral value");
    // 16 digits make 64 bits. The limit is on digits, not on the value, so leading zeros count
    // too.
    if (hex && hex_digits > 16) return fail_found("integer number", length);
    // A value beyond 64 bits is malformed like any other number that does not convert.
    char buffer[40];
    if (!integer_text(s, length, buffer, sizeof buffer)) return fail_found("integer number", length);
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so an old value would look
    // like a failure. The base is given outright, which makes "010" ten and not octal eight.
    errno = 0;
    signed_ = std::strtoll(buffer, &end, hex ? 16 : 10);
    if (*end != '\0' || errno == ERANGE) return fail_found("integer number", length);
    frame_->pos += length;
    return true;
}

bool unit_scanner_t::scan_unsigned()
{
    if (!skip_and_expect("unsigned value")) return false;
    const cursor_t s{frame_->content, frame_->size, frame_->pos};
    bool hex = false;
    uint32_t hex_digits = 0;
    // The minus is refused here because strtoull would accept it and wrap, turning "-1" into the
    // largest value.
    const uint32_t length = lex_integer(s, false, 0, &hex, &hex_digits);
    if (length == 0) return fail_found_here("unsigned value");
    if (hex && hex_digits > 16) return fail_found("positive integer number", length);
    char buffer[40];
    if (!integer_text(s, length, buffer, sizeof buffer)) return fail_found("positive integer number", length);
    char* end = nullptr;
    errno = 0;
    unsigned_ = std::strtoull(buffer, &end, hex ? 16 : 10);
    if (*end != '\0' || errno == ERANGE) return fail_found("positive integer number", length);
    frame_->pos += length;
    return true;
}

bool unit_scanner_t::scan_bool()
{
    static const char* const what = "Boolean value";
    if (!skip_and_expect(what)) return false;
    const cursor_t s{frame_->content, frame_->size, frame_->pos};
    static const struct {
        const char* word;
        bool value;
    } words[] = {{"false", false}, {"true", true}, {"yes", true}, {"no", false}, {"0", false}, {"1", true}};
    // quote shifts the comparison by one behind an opening quote, and a quoted word needs its
    // closing quote right after it. The quotes are then consumed with the word: "yes" in quotes
    // moves the position by 3 + 2 = 5.
    const uint32_t quote = s.get(0) == '"' ? 1 : 0;
    for (const auto& w : words) {
        const uint32_t n = static_cast<uint32_t>(std::strlen(w.word));
        if (!match_word(s, quote, w.word)) continue;
        if (quote && !(s.has(n + 1) && s.get(n + 1) == '"')) continue;
        bool_ = w.value;
        frame_->pos += n + 2 * quote;
        return true;
    }
    return fail_found_here(what);
}

// One real number token; what names the expectation in messages.
bool unit_scanner_t::scan_real_part(float* out, const char* what)
{
    if (!skip_and_expect(what)) return false;
    const cursor_t s{frame_->content, frame_->size, frame_->pos};
    uint32_t length = 0;
    if (s.get(0) == '&') {
        // k ends at 9 only when eight digits follow the "&": "&3f80" stops at 5 and fails.
        uint32_t k = 1;
        while (k <= 8 && is_hex(s.get(k))) ++k;
        if (k != 9) return fail_found_here(what);
        length = 9;
    } else if (s.get(0) == '$') {
        // The digits after "$" are counted with a cursor one character on, so a length of 1 means
        // that none followed.
        length = 1 + lex_run(cursor_t{s.c, s.n, s.at + 1}, is_hex);
        if (length == 1) return fail_found_here(what);
    } else {
        length = lex_decimal_real(s);
        if (length == 0) return fail_found_here(what);
    }
    // Only a lower-case "f" may end the number.
    if (s.get(length - 1) == 'F') return fail_found(what, length);
    // Tried before the general conversion, which needs a terminated copy of the token.
    if (quick_real(s.c + s.at, length, out)) {
        frame_->pos += length;
        return true;
    }
    char buffer[128];
    float value = 0;
    // The terminator has to fit as well, so up to 127 characters use the stack buffer.
    if (length >= sizeof buffer) {
        // A very long decimal: converted from a heap copy.
        char* heap = static_cast<char*>(zx_alloc_vector(size_t(length) + 1));
        if (!heap) return fail_found(what, length);
        std::memcpy(heap, s.c + s.at, length);
        heap[length] = '\0';
        const bool ok = string_to_float(&value, string(heap));
        zx_free_vector(heap);
        if (!ok) return fail_found(what, length);
    } else {
        std::memcpy(buffer, s.c + s.at, length);
        buffer[length] = '\0';
        if (!string_to_float(&value, string(buffer))) return fail_found(what, length);
    }
    *out = value;
    frame_->pos += length;
    return true;
}

bool unit_scanner_t::scan_real() { return scan_real_part(&real_, "real number"); }

// Reads "(a, b, ...)" into the first components of vec_, which the three vector scans share.
// Components beyond the requested count keep their old values, and a failure halfway leaves the
// earlier ones overwritten. Blanks, line ends and comments may stand between the parts, as each
// part skips on its own.
bool unit_scanner_t::scan_tuple(unsigned components, const char* what)
{
    if (!expect_char('(', what)) return false;
    for (unsigned i = 0; i < components; ++i) {
        if (i > 0 && !expect_char(',', what)) return false;
        if (!scan_real_part(&vec_[i], what)) return false;
    }
    return expect_char(')', what);
}

bool unit_scanner_t::scan_vec2() { return scan_tuple(2, "2D vector"); }
bool unit_scanner_t::scan_vec3() { return scan_tuple(3, "3D vector"); }
bool unit_scanner_t::scan_vec4() { return scan_tuple(4, "4D vector"); }

bool unit_scanner_t::scan_quat()
{
    static const char* const what = "quaternion";
    // The parts are gathered in a local value, so quat_ changes only when the whole token was
    // read. The scalar comes first and is set off by a semicolon: "(1; 0, 0, 0)" gives w = 1.
    quat_t q;
    if (!expect_char('(', what) || !scan_real_part(&q.w, what) || !expect_char(';', what) ||
        !scan_real_part(&q.x, what) || !expect_char(',', what) || !scan_real_part(&q.y, what) ||
        !expect_char(',', what) || !scan_real_part(&q.z, what) || !expect_char(')', what))
        return false;
    quat_ = q;
    return true;
}

// Tells three forms apart before a value: no index, "[]" to append, and "[3]" for a given element.
// index_ is written only for the last form, so the caller must look at has_index_ and append_
// first.
bool unit_scanner_t::scan_index()
{
    static const char* const what = "index";
    if (!skip_and_expect(what)) return false;
    const cursor_t s{frame_->content, frame_->size, frame_->pos};
    if (s.get(0) == ':') {
        has_index_ = false;
        append_ = false;
        return true;  // left for the colon expectation
    }
    if (s.get(0) != '[') return fail_found_here(what);
    // Looks ahead for the closing bracket without moving, since digits may follow instead. For "[
    // ]" blanks is 2 and the position moves by 4.
    const uint32_t blanks = lex_run(cursor_t{s.c, s.n, s.at + 1}, is_blank);
    if (s.get(1 + blanks) == ']' && s.has(1 + blanks)) {
        frame_->pos += blanks + 2;
        has_index_ = true;
        append_ = true;
        return true;
    }
    ++frame_->pos;
    if (!skip_and_expect(what)) return false;
    const cursor_t d{frame_->content, frame_->size, frame_->pos};
    const uint32_t digits = lex_run(d, is_digit);
    if (digits == 0) return fail_found_here(what);
    uint64_t index = 0;
    for (uint32_t i = 0; i < digits; ++i) {
        const uint64_t digit = uint64_t(d.get(i) - '0');
        // A number too large for 64 bits stays at the maximum instead of wrapping to a small
        // index. 18446744073709551615 is still exact; with 6 as the last digit the test fires, and
        // further digits leave the maximum in place.
        index = index > (UINT64_MAX - digit) / 10 ? UINT64_MAX : index * 10 + digit;
    }
    frame_->pos += digits;
    // The results are stored only after the closing bracket was found, so a broken index leaves
    // the earlier ones as they were.
    if (!expect_char(']', what)) return false;
    has_index_ = true;
    append_ = false;
    index_ = index;
    return true;
}

bool unit_scanner_t::scan_enum()
{
    static const char* const what = "enum value";
    if (!skip_and_expect(what)) return false;
    const cursor_t s{frame_->content, frame_->size, frame_->pos};
    bool hex = false;
    uint32_t hex_digits = 0;
    const uint32_t number = lex_integer(s, true, 16, &hex, &hex_digits);
    // A number that runs on into word characters is a symbol: "3d" is taken as text, not as 3. A
    // signed one such as "-3d" fits neither form and fails.
    if (number > 0 && !is_word(s.get(number))) {
        char buffer[40];
        if (number >= sizeof buffer) {
            // Out of range values are clamped here, not refused as in scan_signed. strtoll below
            // does the same for tokens that fit the buffer.
            signed_ = s.get(0) == '-' ? INT64_MIN : INT64_MAX;
        } else {
            std::memcpy(buffer, s.c + s.at, number);
            buffer[number] = '\0';
            errno = 0;
            signed_ = std::strtoll(buffer, nullptr, hex ? 16 : 10);
        }
        enum_symbol_ = false;
        frame_->pos += number;
        return true;
    }
    uint32_t length = lex_run(s, is_word);
    bool ok;
    if (length > 0) {
        ok = take_text(frame_->pos, length);
    } else {
        length = lex_quoted_class(s, is_word);
        if (length == 0) return fail_found_here(what);
        ok = take_text(frame_->pos + 1, length - 2);
    }
    if (!ok) return fail_found(what, length);
    // Tells the caller where the result is: text_ for a symbol, signed_ for a number.
    enum_symbol_ = true;
    frame_->pos += length;
    return true;
}

bool unit_scanner_t::scan_end()
{
    const skip_result_t result = skip();
    bool ok = false;
    if (result == SKIP_EOF) {
        // The end of the content inside a block comment is an error, since the comment was never
        // closed. Any token still left also fails.
        ok = !in_comment_;
        if (!ok) report("Unexpected end of file.");
    } else if (result == SKIP_TOKEN) {
        fail_found_here("end of file");
    }
    // Set after the messages above so that they still carry their line; from here on vreport names
    // only the file.
    finished_ = true;
    return ok;
}

}  // namespace zelvo
