/*
 * Reads texture state text in one forward pass and hands each finished line to a sink.
 * ts_scanner_t cuts the text into tokens, ts_reader_t checks their order with a single token of
 * lookahead, and token_value_t copies names out for the sink. An incorrect symbol becomes an end
 * token, so between two lines it merely stops the reading, while inside a line it is a syntax
 * error. Nothing is undone on failure: the sink keeps the lines it has already received.
 */
#include "zxshared/effect/t_state_parse.h"

#include <cstring>

#include "zxcore/log/message.h"
#include "zxshared/effect/digits_value.h"

namespace zelvo {

namespace {

enum ts_token_kind_t {
    TK_END,  // the end of the text, or an incorrect symbol
    TK_MATERIAL_TEXTURE,
    TK_MATERIAL_NORMALMAP,
    TK_IDENTIFIER,
    TK_UNSIGNED_NUMBER,
    TK_STRING,
    TK_COLON,
    TK_OPEN_BRACKET,
    TK_CLOSE_BRACKET,
};

constexpr size_t VALUE_LIMIT = 63;  // characters an identifier or a string keeps

// A token does not own its text: text points into the caller's buffer (or at a literal for the
// empty end token) and is not terminated, so it has to be used together with length, and the
// buffer must stay in place for the whole parse.
struct ts_token_t {
    ts_token_kind_t kind = TK_END;
    const char* text = "";  // the matched text, for messages
    size_t length = 0;
    uint32_t value = 0;  // a number's value
};

bool is_letter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

bool is_identifier_char(char c)
{
    return is_letter(c) || is_digit(c) || c == '_' || c == '$' || c == '.' || c == '[' || c == ']';
}

class ts_scanner_t {
public:
    ts_scanner_t(const char* text, size_t size) : position_(text), end_(text + size) {}

    ts_token_t next();
    unsigned get_line() const { return line_; }

private:
    // The length of a comment at the position (up to and including its line feed), or 0.
    size_t comment_length() const;
    // The length of the keyword with its bracket part at the position, or 0.
    size_t keyword_length(const char* keyword) const;
    bool scan_word(ts_token_t* token);
    bool scan_string(ts_token_t* token);
    // Logs the incorrect symbol and ends the input; the end token carries its text.
    ts_token_t refuse(const ts_token_t& symbol);

    const char* position_;
    const char* end_;
    unsigned line_ = 1;
    // Once set, next() returns end_token_ on every call and no longer moves, which makes the end
    // of input permanent even when characters remain after an incorrect symbol.
    bool has_ended_ = false;
    ts_token_t end_token_;
};

ts_token_t ts_scanner_t::next()
{
    if (has_ended_) return end_token_;
    while (position_ < end_) {
        const char c = *position_;
        ts_token_t token;
        token.text = position_;
        token.length = 1;
        if (c == ' ' || c == '\t' || c == '\r') {
            ++position_;
        } else if (c == '\n') {
            ++line_;
            ++position_;
        } else if (size_t length = comment_length()) {
            // A comment's length includes its line feed, which the branch above then never sees,
            // so the line is counted here.
            ++line_;
            position_ += length;
        } else if (is_digit(c)) {
            while (position_ < end_ && is_digit(*position_)) ++position_;
            token.kind = TK_UNSIGNED_NUMBER;
            token.length = size_t(position_ - token.text);
            token.value = digits_value(token.text, token.length);
            return token;
        } else if (c == ':' || c == '[' || c == ']') {
            ++position_;
            token.kind = c == ':' ? TK_COLON : c == '[' ? TK_OPEN_BRACKET : TK_CLOSE_BRACKET;
            return token;
        } else if ((is_letter(c) || c == '$') && scan_word(&token)) {
            return token;
        } else if (c == '"' && scan_string(&token)) {
            return token;
        } else {
            return refuse(token);
        }
    }
    has_ended_ = true;
    return end_token_;
}

size_t ts_scanner_t::comment_length() const
{
    const size_t available = size_t(end_ - position_);
    if (position_[0] != '#' && !(available >= 2 && position_[0] == '/' && position_[1] == '/')) return 0;
    const char* line_feed = static_cast<const char*>(std::memchr(position_, '\n', available));
    // Without a line feed the result is 0, which next() takes as no comment; the "#" or "/" then
    // matches no other branch and is refused.
    return line_feed ? size_t(line_feed - position_) + 1 : 0;
}

size_t ts_scanner_t::keyword_length(const char* keyword) const
{
    const size_t length = std::strlen(keyword);
    const size_t available = size_t(end_ - position_);
    // The 3 is the shortest bracket part, such as "[0]". This test also keeps memcmp and the look
    // at position_[length] within the text.
    if (available < length + 3 || std::memcmp(position_, keyword, length) != 0 || position_[length] != '[') return 0;
    size_t i = length + 1;
    while (i < available && is_digit(position_[i])) ++i;
    // Turns down "[]" (no digit read), text that ends within the digits, and anything but "]"
    // after them.
    if (i == length + 1 || i == available || position_[i] != ']') return 0;
    return i + 1;
}

bool ts_scanner_t::scan_word(ts_token_t* token)
{
    const size_t available = size_t(end_ - position_);
    size_t identifier = 1;
    while (identifier < available && is_identifier_char(position_[identifier])) ++identifier;
    // A single character is no identifier, so a lone "x" makes scan_word fail and is refused as an
    // incorrect symbol.
    if (identifier < 2) identifier = 0;
    const size_t texture = keyword_length("material.texture");
    const size_t normalmap = keyword_length("material.normalmap");
    // For "material.texture[0]" both lengths are 19, since brackets and digits are identifier
    // characters too, and the tie goes to the keyword. With an "x" appended the identifier has 20
    // and wins.
    if (texture && texture >= identifier) {
        token->kind = TK_MATERIAL_TEXTURE;
        // Only the 16 characters of the word are consumed, not the 19 that were matched, so the
        // bracket and the number come back as tokens of their own for read_line.
        token->length = std::strlen("material.texture");
    } else if (normalmap && normalmap >= identifier) {
        token->kind = TK_MATERIAL_NORMALMAP;
        token->length = std::strlen("material.normalmap");
    } else if (identifier) {
        token->kind = TK_IDENTIFIER;
        token->length = identifier;
    } else {
        return false;
    }
    position_ += token->length;
    return true;
}

bool ts_scanner_t::scan_string(ts_token_t* token)
{
    // The search starts behind the opening quote, as it would otherwise find that one. An unclosed
    // string fails, and its opening quote is refused.
    const char* close = static_cast<const char*>(std::memchr(position_ + 1, '"', size_t(end_ - position_ - 1)));
    if (!close) return false;
    token->kind = TK_STRING;
    token->length = size_t(close - position_) + 1;
    position_ = close + 1;
    return true;
}

ts_token_t ts_scanner_t::refuse(const ts_token_t& symbol)
{
    error("t_state_scan: incorrect symbol encountered: %.*s", int(symbol.length), symbol.text);
    has_ended_ = true;
    // Only text and length change; the kind stays TK_END, so the reader sees an end that can still
    // name the symbol in its message.
    end_token_.text = symbol.text;
    end_token_.length = symbol.length;
    return end_token_;
}

// The value of an identifier or a string token (without its quotes), cut to the limit.
class token_value_t {
public:
    token_value_t(const ts_token_t& token, bool is_quoted)
    {
        // A string token counts both quotes: "a.tobj" in quotes has length 8, of which 6
        // characters are copied from offset 1. The cut to 63 leaves room for the terminator in the
        // 64-byte buffer.
        size_t length = is_quoted ? token.length - 2 : token.length;
        if (length > VALUE_LIMIT) length = VALUE_LIMIT;
        std::memcpy(text_, token.text + (is_quoted ? 1 : 0), length);
        text_[length] = '\0';
    }
    string get() const { return string(text_); }

private:
    char text_[VALUE_LIMIT + 1];
};

class ts_reader_t {
public:
    ts_reader_t(const char* text, size_t size, t_state_parse_sink_t& sink) : scanner_(text, size), sink_(sink) {}

    // input: texture_state; texture_state: (empty) | texture_state texture_state_line
    bool read_input()
    {
        while (peek().kind != TK_END) {
            if (!read_line()) return false;
        }
        return true;
    }

private:
    bool read_line();
    const ts_token_t& peek();
    void consume() { has_lookahead_ = false; }
    bool expect(ts_token_kind_t kind, ts_token_t* taken = nullptr);
    bool report(const char* reason);

    ts_scanner_t scanner_;
    t_state_parse_sink_t& sink_;
    ts_token_t lookahead_;
    bool has_lookahead_ = false;
};

// Scans only when no token is pending, so repeated calls return the same token until consume().
// The reference is to lookahead_, which the next scan overwrites.
const ts_token_t& ts_reader_t::peek()
{
    if (!has_lookahead_) {
        lookahead_ = scanner_.next();
        has_lookahead_ = true;
    }
    return lookahead_;
}

bool ts_reader_t::expect(ts_token_kind_t kind, ts_token_t* taken)
{
    // On a mismatch the token stays pending, and report() prints it as the token at hand.
    if (peek().kind != kind) return report("syntax error");
    if (taken) *taken = lookahead_;
    consume();
    return true;
}

bool ts_reader_t::report(const char* reason)
{
    error("[.ts parse] %s at line %d - token [%.*s]", reason, int(scanner_.get_line()), int(lookahead_.length),
          lookahead_.text);
    return false;
}

// texture_state_line: identifier ":" keyword index | identifier ":" string;
// index: "[" number "]"
bool ts_reader_t::read_line()
{
    ts_token_t sampler;
    if (!expect(TK_IDENTIFIER, &sampler) || !expect(TK_COLON)) return false;
    const ts_token_kind_t kind = peek().kind;
    if (kind == TK_STRING) {
        // Copied because lookahead_ is reused by the next peek().
        const ts_token_t texture = lookahead_;
        consume();
        sink_.add_texture_line(token_value_t(sampler, false).get(), token_value_t(texture, true).get());
        return true;
    }
    if (kind != TK_MATERIAL_TEXTURE && kind != TK_MATERIAL_NORMALMAP) return report("syntax error");
    consume();
    ts_token_t slot;
    if (!expect(TK_OPEN_BRACKET) || !expect(TK_UNSIGNED_NUMBER, &slot) || !expect(TK_CLOSE_BRACKET)) return false;
    sink_.add_material_line(token_value_t(sampler, false).get(),
                            kind == TK_MATERIAL_TEXTURE ? T_STATE_MATERIAL_TEXTURE : T_STATE_MATERIAL_NORMALMAP,
                            slot.value);
    return true;
}

}  // namespace

// A null text is read as an empty one whatever its size, and so returns true without calling the
// sink.
bool t_state_parse(const char* text, size_t size, t_state_parse_sink_t& sink)
{
    ts_reader_t reader(text ? text : "", text ? size : 0, sink);
    return reader.read_input();
}

}  // namespace zelvo
