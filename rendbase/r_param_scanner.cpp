/*
 * Splits a program text into the tokens the parameter parser asks for, one per call of next. It
 * works in two modes: outside a declaration it skips whole lines until one begins with "#var", and
 * inside one it yields single tokens until the newline switches it back. Words are classified
 * through two tables, one of whole keywords and one of prefixes followed by a number. Tokens point
 * into the scanned text instead of copying it, and the line count rises with each newline passed
 * in either mode.
 */
#include "rendbase/r_param_scanner.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "rendbase/r_param.h"

namespace zelvo {

namespace {

// A keyword that must match in full, with the token it gives. The value is a type code for type
// words and an attribute number for attributes.
struct r_word_t {
    const char* text;
    r_token_kind_t kind;
    long long value;
};

// Keywords that are whole words.
const r_word_t words[] = {
    {"float", R_TOKEN_TYPE, R_PARAM_FLOAT},
    {"half", R_TOKEN_TYPE, R_PARAM_FLOAT},
    {"float2", R_TOKEN_TYPE, R_PARAM_FLOAT2},
    {"half2", R_TOKEN_TYPE, R_PARAM_FLOAT2},
    {"float3", R_TOKEN_TYPE, R_PARAM_FLOAT3},
    {"half3", R_TOKEN_TYPE, R_PARAM_FLOAT3},
    {"float4", R_TOKEN_TYPE, R_PARAM_FLOAT4},
    {"half4", R_TOKEN_TYPE, R_PARAM_FLOAT4},
    {"float4x4", R_TOKEN_TYPE, R_PARAM_FLOAT4X4},
    {"half4x4", R_TOKEN_TYPE, R_PARAM_FLOAT4X4},
    {"sampler1D", R_TOKEN_TYPE, R_PARAM_SAMPLER1D},
    {"sampler2D", R_TOKEN_TYPE, R_PARAM_SAMPLER2D},
    {"sampler3D", R_TOKEN_TYPE, R_PARAM_SAMPLER3D},
    {"samplerCUBE", R_TOKEN_TYPE, R_PARAM_SAMPLERCUBE},
    {"samplerRECT", R_TOKEN_TYPE, R_PARAM_SAMPLERRECT},
    {"COMBINER_GLOBAL_CONST", R_TOKEN_GLOBAL_CONST, 0},
    {"COMBINER_STAGE_CONST", R_TOKEN_STAGE_CONST, 0},
    {"POSITION", R_TOKEN_ATTRIBUTE, 0},
    {"NORMAL", R_TOKEN_ATTRIBUTE, 1},
    {"HPOS", R_TOKEN_IGNORED, 0},
    {"FOGC", R_TOKEN_IGNORED, 0},
    {"COL", R_TOKEN_IGNORED, 0},
    {"DEPTH", R_TOKEN_IGNORED, 0},
    {"null", R_TOKEN_NULL, 0},
};

// Keywords made of a prefix and a number; R_TOKEN_END marks those that are skipped. The
// value is the number plus base.
struct r_numbered_word_t {
    // Counts only when the rest of the word is all digits.
    const char* prefix;
    r_token_kind_t kind;
    long long base;
};

// Some prefixes begin others, yet the order does not matter: "COLOR1" tried against "COL" leaves
// "OR1", which is not a number. "COLOR1" gives attribute 2 + 1 = 3, "TEXCOORD3" gives 4 + 3 = 7
// and "ATTR5" gives 12 + 5 = 17.
const r_numbered_word_t numbered_words[] = {
    {"COLOR", R_TOKEN_ATTRIBUTE, 2},
    {"TEXCOORD", R_TOKEN_ATTRIBUTE, 4},
    {"ATTR", R_TOKEN_ATTRIBUTE, 12},
    {"TEX", R_TOKEN_IGNORED, 0},
    {"COL", R_TOKEN_IGNORED, 0},
    {"C", R_TOKEN_END, 0},
    {"TEXUNIT", R_TOKEN_END, 0},
};

constexpr char NULL_ATOM[] = "<null atom>";
// The single space is part of the match; the number must follow it directly.
constexpr char TEXUNIT[] = "texunit ";
constexpr long long NUMBER_CAP = 0xFFFFFFFFll;  // larger numbers in keywords saturate here

// Plain range tests, which do not depend on the locale and accept negative char values.
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_word_char(char c) { return is_letter(c) || is_digit(c) || c == '_'; }

// The decimal number of count digits.
long long digits_value(const char* digits, size_t count)
{
    long long value = 0;
    for (size_t i = 0; i < count; ++i) {
        value = value * 10 + (digits[i] - '0');
        // Capping in every round keeps value * 10 + 9 far inside a long long, however many digits
        // there are.
        if (value > NUMBER_CAP) value = NUMBER_CAP;
    }
    return value;
}

// Whether all count characters are digits (and there is one at least).
bool all_digits(const char* text, size_t count)
{
    if (count == 0) return false;
    for (size_t i = 0; i < count; ++i)
        if (!is_digit(text[i])) return false;
    return true;
}

}  // namespace

r_token_t r_param_scanner_t::next() { return is_inside_ ? next_inside() : next_outside(); }

r_token_t r_param_scanner_t::next_outside()
{
    while (text_ < end_) {
        // The length test comes first, so the comparison stays within the text. The marker counts
        // only in a line's first column; an indented one is skipped with its line.
        if (is_line_start_ && end_ - text_ >= 4 && std::memcmp(text_, "#var", 4) == 0) {
            r_token_t token;
            token.kind = R_TOKEN_VAR;
            token.text = text_;
            token.length = 4;
            text_ += 4;
            is_inside_ = true;
            is_line_start_ = false;
            return token;
        }
        const char* newline = static_cast<const char*>(std::memchr(text_, '\n', size_t(end_ - text_)));
        if (!newline) {
            // The last line has no newline, so nothing can follow it.
            text_ = end_;
            break;
        }
        text_ = newline + 1;
        ++line_;
        is_line_start_ = true;
    }
    r_token_t token;
    token.text = text_;
    return token;
}

// A dot counts as part of the word here, so "a.b" is one identifier. The caller has already seen a
// letter or underscore, so the length is at least 1.
size_t r_param_scanner_t::identifier_length() const
{
    const char* p = text_;
    while (p < end_ && (is_word_char(*p) || *p == '.')) ++p;
    return size_t(p - text_);
}

// Classifies the identifier of word_length characters at the position; false for a word
// that is skipped.
bool r_param_scanner_t::match_word(r_token_t* token, size_t word_length)
{
    // These hold when neither table matches.
    token->kind = R_TOKEN_IDENTIFIER;
    token->length = word_length;
    for (const r_word_t& word : words) {
        // Lengths must be equal, or "float" would also match the start of "float4x4".
        if (std::strlen(word.text) == word_length && std::memcmp(text_, word.text, word_length) == 0) {
            token->kind = word.kind;
            token->value = word.value;
            return true;
        }
    }
    for (const r_numbered_word_t& word : numbered_words) {
        const size_t prefix_length = std::strlen(word.prefix);
        // A prefix without a number does not match here, so a bare "COLOR" stays an identifier.
        if (prefix_length >= word_length || std::memcmp(text_, word.prefix, prefix_length) != 0) continue;
        if (!all_digits(text_ + prefix_length, word_length - prefix_length)) continue;
        // Words such as "C0" or "TEXUNIT2" give no token; the caller steps over them.
        if (word.kind == R_TOKEN_END) return false;
        token->kind = word.kind;
        token->value = word.base + digits_value(text_ + prefix_length, word_length - prefix_length);
        return true;
    }
    return true;
}

// A case that recognises a token breaks out to the shared step at the end, which moves on by
// token.length. Input that gives no token uses continue instead, after moving text_ itself, so the
// loop goes forward each time.
r_token_t r_param_scanner_t::next_inside()
{
    while (text_ < end_) {
        const char c = *text_;
        const size_t left = size_t(end_ - text_);
        r_token_t token;
        token.text = text_;
        token.length = 1;
        switch (c) {
        case ' ':
        case '\t':
            ++text_;
            continue;
        // The newline is a token of its own, which lets the parser check that nothing is left over
        // on the line. The next call already looks for "#var" again.
        case '\n':
            ++text_;
            ++line_;
            is_inside_ = false;
            is_line_start_ = true;
            token.kind = R_TOKEN_EOL;
            return token;
        case ':': token.kind = R_TOKEN_COLON; break;
        case ',': token.kind = R_TOKEN_COMMA; break;
        case '[': token.kind = R_TOKEN_OPEN; break;
        case ']': token.kind = R_TOKEN_CLOSE; break;
        default: {
            // Tested before identifiers, which would take the "c" as a name. The length stays 1,
            // so the bracket comes as the next token.
            if (c == 'c' && left > 1 && text_[1] == '[') {
                token.kind = R_TOKEN_CREG;
                break;
            }
            // More than the keyword itself must be left, because the character after it is read
            // too. "texunit 3" becomes one token of 9 characters with value 3.
            if (left > sizeof TEXUNIT - 1 && std::memcmp(text_, TEXUNIT, sizeof TEXUNIT - 1) == 0 &&
                is_digit(text_[sizeof TEXUNIT - 1])) {
                const char* digits = text_ + sizeof TEXUNIT - 1;
                const char* p = digits;
                while (p < end_ && is_digit(*p)) ++p;
                token.kind = R_TOKEN_TEXUNIT;
                token.value = digits_value(digits, size_t(p - digits));
                token.length = size_t(p - text_);
                break;
            }
            if (c == '$') {
                const char* p = text_ + 1;
                const char* first = p;
                while (p < end_ && is_word_char(*p)) ++p;
                // Both words around the dot must be non-empty, as in "$vin.mvp". Otherwise only
                // the "$" is skipped and the rest is scanned again.
                if (p > first && p < end_ && *p == '.') {
                    const char* second = ++p;
                    while (p < end_ && is_word_char(*p)) ++p;
                    if (p > second) {
                        token.kind = R_TOKEN_SEMANTICS;
                        token.length = size_t(p - text_);
                        break;
                    }
                }
            } else if (c == '<' && left >= sizeof NULL_ATOM - 1 &&
                       std::memcmp(text_, NULL_ATOM, sizeof NULL_ATOM - 1) == 0) {
                token.kind = R_TOKEN_NULL_ATOM;
                token.length = sizeof NULL_ATOM - 1;
                break;
            } else if (is_digit(c) || ((c == '+' || c == '-') && left > 1 && is_digit(text_[1]))) {
                const char* p = text_ + 1;
                while (p < end_ && is_digit(*p)) ++p;
                token.kind = R_TOKEN_INTEGER;
                token.length = size_t(p - text_);
                // The copy ends the number where the token ends, as the text has no terminator
                // there. Base 0 reads a leading zero as octal, so "010" gives 8.
                token.value = std::strtoll(std::string(text_, token.length).c_str(), nullptr, 0);
                break;
            } else if (is_letter(c) || c == '_') {
                const size_t length = identifier_length();
                if (match_word(&token, length)) break;
                text_ += length;
                continue;
            }
            // Also reached by a "$" or "<" that begins no complete token.
            std::fputc(c, stdout);
            ++text_;
            continue;
        }
        }
        text_ += token.length;
        return token;
    }
    // The text ran out within a declaration. No end-of-line token is made up here, and further
    // calls give this same result.
    r_token_t token;
    token.text = text_;
    return token;
}

}  // namespace zelvo
