/*
 * Cuts a text into tokens on demand, one per call of next(). Each call skips blanks, newlines and
 * comments, then tries the one-character marks, the keyword table and last the floats. Tokens
 * point into the caller's text instead of copying it. Once the end or a bad character is reached,
 * is_ended_ stays set and further calls answer the same end_token_.
 */
#include "rendbase/r_state_scanner.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "zxcore/log/message.h"
#include "zxcore/text/keyword_match.h"

namespace zelvo {

namespace {

// The meaning of value depends on kind; it is 0 where the kind alone says everything.
struct rs_keyword_t {
    const char* text;
    rs_token_kind_t kind;
    unsigned value;
};

// Some words begin with others ("one" and "one_minus_src_color", "src" and "src_alpha"), so the
// longest match has to win. "mask" shares the kind of "write", which spares the parser a second
// case. The parser stores the values of compares, faces and operands in the state unchanged.
const rs_keyword_t keywords[] = {
    {"alpha", RS_ALPHA, 0},
    {"blend", RS_BLEND, 0},
    {"color", RS_COLOR, 0},
    {"cull", RS_CULL, 0},
    {"depth", RS_DEPTH, 0},
    {"enabled", RS_ENABLED, 0},
    {"src", RS_SRC, 0},
    {"dst", RS_DST, 0},
    {"ref", RS_REF, 0},
    {"offset", RS_OFFSET, 0},
    {"func", RS_FUNC, 0},
    {"face", RS_FACE, 0},
    {"write", RS_WRITE, 0},
    {"mask", RS_WRITE, 0},
    {"always", RS_COMPARE, 0},
    {"less", RS_COMPARE, 1},
    {"lequal", RS_COMPARE, 2},
    {"equal", RS_COMPARE, 3},
    {"notequal", RS_COMPARE, 4},
    {"gequal", RS_COMPARE, 5},
    {"greater", RS_COMPARE, 6},
    {"never", RS_COMPARE, 7},
    {"true", RS_BOOLEAN, 1},
    {"false", RS_BOOLEAN, 0},
    {"front", RS_FACE_NAME, 0},
    {"back", RS_FACE_NAME, 1},
    {"zero", RS_OPERAND, 0},
    {"one", RS_OPERAND, 1},
    {"src_color", RS_OPERAND, 2},
    {"src_alpha", RS_OPERAND, 3},
    {"dst_color", RS_OPERAND, 4},
    {"dst_alpha", RS_OPERAND, 5},
    {"one_minus_src_color", RS_OPERAND, 6},
    {"one_minus_src_alpha", RS_OPERAND, 7},
    {"one_minus_dst_color", RS_OPERAND, 8},
    {"one_minus_dst_alpha", RS_OPERAND, 9},
    {"const_color", RS_OPERAND, 10},
    {"const_alpha", RS_OPERAND, 11},
    {"one_minus_const_color", RS_OPERAND, 12},
    {"one_minus_const_alpha", RS_OPERAND, 13},
};

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// A comment runs through its newline; without one it is no comment.
bool rs_scanner_t::skip_comment()
{
    const char* newline = static_cast<const char*>(std::memchr(text_, '\n', size_t(end_ - text_)));
    // Leaves position and line untouched, so next() goes on to treat the "#" or "/" as an ordinary
    // character and rejects it.
    if (!newline) return false;
    text_ = newline + 1;
    ++line_;
    return true;
}

bool rs_scanner_t::scan_keyword(rs_token_t* token)
{
    size_t length = 0;
    // The remaining length is passed along because the text need not be terminated.
    const rs_keyword_t* best = longest_keyword(text_, size_t(end_ - text_), keywords, &length);
    if (!best) return false;
    token->kind = best->kind;
    token->value = best->value;
    token->length = length;
    return true;
}

bool rs_scanner_t::scan_float(rs_token_t* token)
{
    const char* p = text_;
    if (p < end_ && (*p == '+' || *p == '-')) ++p;
    const char* digits = p;
    while (p < end_ && is_digit(*p)) ++p;
    // At least one digit must stand before the point, so ".5" and "12" are refused while "-5."
    // passes with length 3. A refusal changes neither the token nor the position.
    if (p == digits || p == end_ || *p != '.') return false;
    ++p;
    while (p < end_ && is_digit(*p)) ++p;
    token->kind = RS_FLOAT;
    token->length = size_t(p - text_);
    // strtof needs a terminated string, and the copy also limits it to the characters matched: of
    // "1.5e3" it reads 1.5, and the "e" is left for the next token.
    token->number = std::strtof(std::string(text_, token->length).c_str(), nullptr);
    return true;
}

rs_token_t rs_scanner_t::next()
{
    while (!is_ended_) {
        if (text_ == end_) {
            is_ended_ = true;
            end_token_.text = text_;
            break;
        }
        const char c = *text_;
        if (c == ' ' || c == '\t' || c == '\r') {
            ++text_;
            continue;
        }
        if (c == '\n') {
            ++text_;
            ++line_;
            continue;
        }
        // The length test keeps a "/" that is the last character from reading past the end. When
        // skip_comment() fails, control falls through to the token tests below.
        if ((c == '#' || (c == '/' && end_ - text_ > 1 && text_[1] == '/')) && skip_comment()) continue;

        rs_token_t token;
        token.text = text_;
        if (c == '{' || c == '}' || c == ':') {
            token.kind = c == '{' ? RS_OPEN : c == '}' ? RS_CLOSE : RS_COLON;
            token.length = 1;
        } else if (!scan_keyword(&token) && !scan_float(&token)) {
            error("r_state_scan: incorrect symbol encountered: %.1s", text_);
            is_ended_ = true;
            // The offending character becomes the text of the end token, which lets the parser's
            // message show it.
            end_token_.text = text_;
            end_token_.length = 1;
            break;
        }
        text_ += token.length;
        return token;
    }
    return end_token_;
}

}  // namespace zelvo
