/*
 * Reads tokens, lines, numbers, vectors, quoted strings and brace blocks from a text held in
 * memory by moving a single cursor. The public reads first store the cursor and line as the one
 * undo point, then work through shared helpers that do not touch it, so undo_read takes back a
 * whole read however many tokens it used. Token reads also skip the blanks and comments that
 * follow, which leaves the cursor on the next token or at the end.
 */
#include "zxcore/parser/text_parser.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace zelvo {

namespace {

// Numbers and vector brackets are read as tokens of at most this many characters.
constexpr unsigned NUMBER_TOKEN_MAX = 16;
// Tokens of a skipped block are read with at most this many characters.
constexpr unsigned BLOCK_TOKEN_MAX = 1023;

bool is_whitespace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// A "#" ends a token without a blank before it, so "a#b" gives "a" and a comment.
bool ends_token(char c)
{
    return is_whitespace(c) || c == '#';
}

}  // namespace

// Only pointers are kept, so the text must stay in place while the parser is used. It needs no
// terminator, because reads stop at end_. The undo point stays at the first byte, before the
// skipped blanks.
void text_parser_t::set_buffer(const char* text, unsigned length)
{
    if (!text) length = 0;
    length_ = length;
    start_ = text;
    cursor_ = text;
    undo_cursor_ = text;
    end_ = text ? text + length : text;
    line_ = 0;
    undo_line_ = 0;
    skip_whitespace();
}

// Leading blanks and comments are not skipped here, unlike in set_buffer, so the next read starts
// at the very first byte.
void text_parser_t::reset()
{
    cursor_ = start_;
    undo_cursor_ = start_;
    line_ = 0;
    undo_line_ = 0;
}

// There is one undo point, so a second call in a row changes nothing. The skip functions do not
// set one.
void text_parser_t::undo_read()
{
    cursor_ = undo_cursor_;
    line_ = undo_line_;
}

void text_parser_t::set_undo_point()
{
    undo_cursor_ = cursor_;
    undo_line_ = line_;
}

void text_parser_t::count_line_feed(char c)
{
    if (c == '\n') ++line_;
}

void text_parser_t::skip_spaces()
{
    while (cursor_ < end_ && (*cursor_ == ' ' || *cursor_ == '\t')) ++cursor_;
}

void text_parser_t::skip_line()
{
    while (cursor_ < end_ && *cursor_ != '\n') ++cursor_;
}

// A "#" starts a comment at the cursor or right after a blank. skip_line stops at the line feed,
// which the loop then counts like any other blank, so "#c1\n#c2\nb" ends on "b" with two lines
// counted.
void text_parser_t::skip_whitespace()
{
    if (cursor_ < end_ && *cursor_ == '#') skip_line();
    while (cursor_ < end_ && is_whitespace(*cursor_)) {
        count_line_feed(*cursor_);
        ++cursor_;
        if (cursor_ < end_ && *cursor_ == '#') skip_line();
    }
}

int text_parser_t::read_char()
{
    set_undo_point();
    if (cursor_ >= end_) return -1;
    // The cast keeps a byte such as 0xff at 255, distinct from the -1 for the end.
    return static_cast<unsigned char>(*cursor_++);
}

unsigned text_parser_t::read_one_line(char* buffer, unsigned size)
{
    set_undo_point();
    return copy_line(buffer, size);
}

// The buffer must hold size + 1 characters. A line of exactly size characters is complete: its
// line feed is passed as well.
unsigned text_parser_t::copy_line(char* buffer, unsigned size)
{
    unsigned n = 0;
    while (cursor_ < end_ && *cursor_ != '\n' && n < size) buffer[n++] = *cursor_++;
    buffer[n] = '\0';
    // Only a line feed is stepped over: the rest of an over-long line is the next read's.
    if (cursor_ < end_ && *cursor_ == '\n') {
        ++cursor_;
        ++line_;
    }
    return n;
}

unsigned text_parser_t::next_token(char* buffer, unsigned size, const char** token_end)
{
    skip_whitespace();
    unsigned n = 0;
    while (cursor_ < end_ && !ends_token(*cursor_) && n < size) buffer[n++] = *cursor_++;
    buffer[n] = '\0';
    // Noted before the blanks are skipped, so that callers can see whether the token was cut and
    // where it really ended.
    if (token_end) *token_end = cursor_;
    skip_whitespace();
    return n;
}

unsigned text_parser_t::read_token(char* buffer, unsigned size)
{
    set_undo_point();
    return next_token(buffer, size);
}

unsigned text_parser_t::read_line(char* buffer, unsigned size)
{
    set_undo_point();
    buffer[0] = '\0';
    if (size == 0) return 0;
    for (;;) {
        skip_spaces();
        // An unchanged line number after the copy shows that copy_line did not reach the line
        // feed.
        const int line_before = line_;
        unsigned n = copy_line(buffer, size);
        if (n == 0 && cursor_ >= end_) return 0;
        if (const void* hash = std::memchr(buffer, '#', n)) {
            n = static_cast<unsigned>(static_cast<const char*>(hash) - buffer);
            // The comment of an over-long line runs on past the copy.
            if (line_ == line_before) {
                skip_line();
                if (cursor_ < end_) count_line_feed(*cursor_++);
            }
        }
        while (cursor_ < end_ && (*cursor_ == '\r' || *cursor_ == '\n')) count_line_feed(*cursor_++);
        while (n > 0 && is_whitespace(buffer[n - 1])) --n;
        // The comment and the blanks before it are cut here: "value = 3  # note" becomes "value =
        // 3".
        buffer[n] = '\0';
        // A line of blanks and a carriage return is as empty as one without the return.
        if (n > 0) return n;
    }
}

// Reads the token of one number or bracket into buffer (NUMBER_TOKEN_MAX + 1 characters):
// its length, or -1 when there is none or it is longer than a number token may be.
int text_parser_t::next_number_token(char* buffer)
{
    const char* token_end = nullptr;
    const unsigned n = next_token(buffer, NUMBER_TOKEN_MAX, &token_end);
    if (n == 0) return -1;
    // A longer token is refused rather than read as two numbers.
    if (token_end < end_ && !ends_token(*token_end)) {
        cursor_ = token_end;
        return -1;
    }
    return static_cast<int>(n);
}

// Values read before a failure remain in out. With base 0 the prefix decides, so "0x1f" is 31 and
// "017" is 15.
int text_parser_t::read_int(int* out, int count, int base)
{
    set_undo_point();
    if (count < 1) return 0;
    char token[NUMBER_TOKEN_MAX + 1];
    for (int i = 0; i < count; ++i) {
        if (next_number_token(token) < 0) return -1;
        char* parsed_end = nullptr;
        const long value = std::strtol(token, &parsed_end, base);
        // The whole token must be a number: "12abc" stops at "a", and "-" has no digits at all.
        if (parsed_end == token || *parsed_end != '\0') return -1;
        out[i] = value < INT_MIN ? INT_MIN : value > INT_MAX ? INT_MAX : static_cast<int>(value);
    }
    return count;
}

int text_parser_t::read_float(float* out, int count)
{
    set_undo_point();
    if (count < 1) return count;
    char token[NUMBER_TOKEN_MAX + 1];
    for (int i = 0; i < count; ++i) {
        if (next_number_token(token) < 0) return -1;
        char* parsed_end = nullptr;
        const double value = std::strtod(token, &parsed_end);
        if (parsed_end == token || *parsed_end != '\0') return -1;
        out[i] = static_cast<float>(value);
    }
    return count;
}

int text_parser_t::read_vector(float* out, int minimum, int maximum)
{
    set_undo_point();
    char token[NUMBER_TOKEN_MAX + 1];
    if (next_number_token(token) < 0 || std::strcmp(token, "<") != 0) return -1;
    int count = 0;
    for (;;) {
        if (next_number_token(token) < 0) return -1;
        // The closing bracket is tested before the maximum, so a full vector can still end: with a
        // maximum of 4, "< 1 2 3 4 >" returns 4, while a fifth number fails before it is stored.
        if (std::strcmp(token, ">") == 0) break;
        if (count >= maximum) return -1;
        char* parsed_end = nullptr;
        const double value = std::strtod(token, &parsed_end);
        if (parsed_end == token || *parsed_end != '\0') return -1;
        out[count++] = static_cast<float>(value);
    }
    return count < minimum ? -1 : count;
}

// Here size includes the terminator, so a complete string returns at most size - 1 and the value
// size is free to mean that it was cut. Quote 0 looks at the text itself: an opening quote selects
// its partner, anything else is read as a bare word. Any other quote character means that the
// caller has already passed the opening one.
int text_parser_t::read_string(char* buffer, int size, char quote)
{
    set_undo_point();
    if (cursor_ >= end_ || size < 1) return -1;
    bool ends_at_space = false;
    char closing = quote;
    if (quote == 0) {
        skip_whitespace();
        if (cursor_ >= end_) return -1;
        if (*cursor_ == '\'' || *cursor_ == '"')
            closing = *cursor_++;
        else
            ends_at_space = true;
    } else if (quote == ' ') {
        if (std::isspace(static_cast<unsigned char>(*cursor_))) {
            skip_whitespace();
            buffer[0] = '\0';
            return 0;
        }
        ends_at_space = true;
    }
    const bool takes_escapes = ends_at_space || closing == '"';

    int n = 0;
    for (;;) {
        if (cursor_ >= end_) {
            buffer[n] = '\0';
            // The end of the text also ends the last word of a text.
            if (ends_at_space) break;
            return -1;
        }
        char c = *cursor_;
        // Tested before the room in the buffer, so that a string of exactly size - 1 characters is
        // complete and not reported as cut.
        if (ends_at_space ? std::isspace(static_cast<unsigned char>(c)) != 0 : c == closing) {
            count_line_feed(c);
            ++cursor_;
            break;
        }
        // The character at the cursor is not consumed, so the next read continues with it.
        if (n == size - 1) {
            buffer[n] = '\0';
            return size;
        }
        if (c == '\\' && takes_escapes) {
            if (cursor_ + 1 >= end_) {
                buffer[n] = '\0';
                return -1;
            }
            // The character after the backslash is taken as it is, so an escaped quote does not
            // close the string and "\n" gives the letter n.
            c = *++cursor_;
        }
        count_line_feed(c);
        buffer[n++] = c;
        ++cursor_;
    }
    buffer[n] = '\0';
    skip_whitespace();
    return n;
}

bool text_parser_t::skip_block()
{
    return skip_to_closing_brace(nullptr);
}

// The result runs from the cursor to just behind the closing brace. Even an empty block spans 1
// byte, so 0 is left to mean that it never closes.
unsigned text_parser_t::measure_block()
{
    const char* saved_cursor = cursor_;
    const int saved_line = line_;
    const char* closing_end = nullptr;
    const bool closed = skip_to_closing_brace(&closing_end);
    cursor_ = saved_cursor;
    line_ = saved_line;
    return closed ? static_cast<unsigned>(closing_end - saved_cursor) : 0;
}

bool text_parser_t::skip_to_closing_brace(const char** closing_end)
{
    char token[BLOCK_TOKEN_MAX + 1];
    // The opening brace has already been read by the caller, so the count starts at 1; " a { b }
    // }" goes to 2, back to 1 and then to 0.
    int depth = 1;
    while (depth > 0) {
        const char* token_end = nullptr;
        if (next_token(token, BLOCK_TOKEN_MAX, &token_end) == 0) return false;
        if (std::strcmp(token, "{") == 0)
            ++depth;
        else if (std::strcmp(token, "}") == 0)
            --depth;
        // Overwritten for each token, so it ends at the closing brace; cursor_ would be too far,
        // past the blanks behind it.
        if (closing_end) *closing_end = token_end;
    }
    return true;
}

}  // namespace zelvo
