// The scanner of shader parameter declarations ("#var" lines).
//
// Outside a declaration the scanner skips everything, counting lines; "#var" at the start
// of a line begins one, which its next newline ends (counted as a line). Inside, blanks
// and tabs separate the tokens below, matched longest first against identifiers (letters,
// digits, "_" and ".", not beginning with a digit), keywords winning a tie:
//   type keywords                       R_TOKEN_TYPE (r_param_type_t)
//   "c" before "["                       R_TOKEN_CREG
//   COMBINER_GLOBAL_CONST, COMBINER_STAGE_CONST
//   "texunit", one blank, digits         R_TOKEN_TEXUNIT (the unit)
//   POSITION, NORMAL, COLORn, TEXCOORDn, ATTRn   R_TOKEN_ATTRIBUTE (0, 1, 2 + n, 4 + n, 12 + n)
//   HPOS, TEXn, COLn, FOGC, COL, DEPTH   R_TOKEN_IGNORED (varyings and outputs)
//   null, "<null atom>"
//   Cn, TEXUNITn                         skipped
//   "$" word "." word                    R_TOKEN_SEMANTICS
//   optional sign and digits             R_TOKEN_INTEGER (base detection: "010" is 8)
//   ":", ",", "[", "]"
// Any other character is written unchanged to the standard output and skipped.
#pragma once

#include <cstddef>

namespace zelvo {

enum r_token_kind_t {
    R_TOKEN_END,        // the end of the text
    R_TOKEN_VAR,        // "#var" at the start of a line
    R_TOKEN_EOL,        // the newline that ends a declaration
    R_TOKEN_TYPE,
    R_TOKEN_CREG,
    R_TOKEN_GLOBAL_CONST,
    R_TOKEN_STAGE_CONST,
    R_TOKEN_TEXUNIT,
    R_TOKEN_ATTRIBUTE,
    R_TOKEN_IGNORED,
    R_TOKEN_NULL,
    R_TOKEN_NULL_ATOM,
    R_TOKEN_SEMANTICS,
    R_TOKEN_INTEGER,
    R_TOKEN_IDENTIFIER,
    R_TOKEN_COLON,
    R_TOKEN_COMMA,
    R_TOKEN_OPEN,       // "["
    R_TOKEN_CLOSE,      // "]"
};

struct r_token_t {
    r_token_kind_t kind = R_TOKEN_END;
    long long value = 0;    // of types, units, attributes and integers
    const char* text = "";  // the token's characters (not terminated)
    size_t length = 0;
};

// Scans one text of length bytes, which it does not own and which must outlive it.
class r_param_scanner_t {
public:
    r_param_scanner_t(const char* text, size_t length) : text_(text), end_(text + length) {}

    r_token_t next();
    // The line of the scan position, from 1.
    int line() const { return line_; }

private:
    r_token_t next_outside();
    r_token_t next_inside();
    size_t identifier_length() const;
    bool match_word(r_token_t* token, size_t word_length);

    const char* text_;
    const char* end_;
    int line_ = 1;
    bool is_inside_ = false;
    bool is_line_start_ = true;
};

}  // namespace zelvo
