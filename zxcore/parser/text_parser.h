// The text parser.
//
// `text_parser_t` is a cursor over a text in memory that reads the pieces simple text files
// are made of: whitespace-separated tokens, lines, integers and floats, vectors written as
// "< 1 2 3 >", quoted strings and brace blocks. A comment runs from "#" to the end of its
// line; whitespace is space, tab, carriage return and line feed. The parser counts the line
// feeds it passes, so a caller can name the line of a malformed value, and every read first
// remembers where it started so that undo_read can step back over it.
//
// The parser never allocates and never writes into the text; it reads nothing at or past
// the end it was given, whatever the bytes there. Buffers given with a size hold size + 1
// characters (size characters and the terminator), except read_string's, whose size
// includes the terminator.
#pragma once

#include <cstddef>

namespace zelvo {

// A cursor over a caller's text. It holds no resources and is valid while the text is; the
// caller owns both the parser and the text.
class text_parser_t {
public:
    // An empty text at line 0.
    text_parser_t() = default;

    // Starts reading length characters at text (null is an empty text), at line 0, and
    // skips leading whitespace and comments.
    void set_buffer(const char* text, unsigned length);
    // Goes back to the start of the text at line 0, skipping nothing.
    void reset();

    bool finished_reading() const { return cursor_ >= end_; }
    // The number of line feeds passed so far.
    int report_current_line() const { return line_; }
    const char* report_parse_ptr() const { return cursor_; }

    // Goes back to where the last read started (cursor and line).
    void undo_read();

    // Skips spaces and tabs; stops before a carriage return or line feed.
    void skip_spaces();
    // Moves to the next line feed (not past it), or to the end of the text.
    void skip_line();
    // Skips whitespace and comments, counting line feeds.
    void skip_whitespace();

    // The next byte (0..255) and one step on; -1 at the end. Lines are not counted.
    int read_char();
    // Copies up to the next line feed, at most size characters, into buffer and steps over
    // the line feed (counting it). The line feed is not copied; a carriage return before
    // it is. The rest of a line longer than size stays for the next read. The length copied.
    unsigned read_one_line(char* buffer, unsigned size);
    // Skips whitespace, copies the token (at most size characters) and skips the
    // whitespace after it. The token's length; 0 at the end of the text.
    unsigned read_token(char* buffer, unsigned size);
    // The next line that holds more than whitespace and comments, without its comment and
    // without whitespace at either end. Its length; 0 at the end of the text.
    unsigned read_line(char* buffer, unsigned size);

    // Reads count integers, one token each, with C strtol in base (values outside the range
    // of int are clamped to it). count on success, 0 for a count below 1, -1 for a missing
    // token or one that is not entirely a number (the cursor stays at the failure).
    int read_int(int* out, int count, int base);
    // The same for floats with C strtod; a count below 1 is returned as it is.
    int read_float(float* out, int count);
    // Reads "<", then floats up to ">". The number read; -1 when "<" is missing, a number
    // is bad, the text ends first, or fewer than minimum or more than maximum are given.
    int read_vector(float* out, int minimum, int maximum);
    // Reads a string into buffer (size includes the terminator). quote 0: a string in
    // single or double quotes, else one that ends at whitespace; quote ' ': ends at
    // whitespace, and a cursor on whitespace gives the empty string (0); any other quote:
    // the string ends at that character (its opening one already read). A backslash takes
    // the next character literally, except inside single quotes. The length read, size
    // when the string was cut at size - 1 characters, -1 at the end of the text or when it
    // ends before the closing quote.
    int read_string(char* buffer, int size, char quote);

    // Skips to the "}" that closes a block whose "{" was just read; false when the text
    // ends first. Nested blocks are skipped whole.
    bool skip_block();
    // The bytes from the cursor to the end of the closing "}" of the block whose "{" was
    // just read, the cursor staying where it is; 0 when the block does not close.
    unsigned measure_block();

private:
    // Line, token, number and block helpers that leave the undo point alone.
    unsigned copy_line(char* buffer, unsigned size);
    unsigned next_token(char* buffer, unsigned size, const char** token_end = nullptr);
    int next_number_token(char* buffer);
    bool skip_to_closing_brace(const char** closing_end);
    void set_undo_point();
    void count_line_feed(char c);

    unsigned length_ = 0;
    const char* start_ = nullptr;
    const char* cursor_ = nullptr;
    const char* end_ = nullptr;
    int line_ = 0;
    const char* undo_cursor_ = nullptr;
    int undo_line_ = 0;
};

}  // namespace zelvo
