// The scanner of render-state texts (".rs").
//
// The scanner cuts a text into the tokens of the render-state language (r_state.h):
// keywords (case-sensitive, the longest that begins at the position, letters may follow),
// floats (an optional sign, digits, a point, optional digits), "{", "}" and ":". Blanks,
// tabs and carriage returns separate tokens, a newline counts a line, and "//" or "#"
// comments through the next newline, counting it. A character that begins no token (also
// the "/" or "#" of a comment that the text ends before its newline) is logged as
// "r_state_scan: incorrect symbol encountered: %s" and ends the text: from then on the
// scanner answers the end, with that character as the token's text.
#pragma once

#include <cstddef>

namespace zelvo {

enum rs_token_kind_t {
    RS_END,          // the end of the text
    RS_OPEN,         // "{"
    RS_CLOSE,        // "}"
    RS_COLON,        // ":"
    RS_FLOAT,        // number
    RS_ALPHA,        // block keywords
    RS_BLEND,
    RS_COLOR,
    RS_CULL,
    RS_DEPTH,
    RS_ENABLED,      // a keyword that no rule takes
    RS_SRC,          // setting keywords
    RS_DST,
    RS_REF,
    RS_OFFSET,
    RS_FUNC,
    RS_FACE,
    RS_WRITE,        // "write" and "mask"
    RS_COMPARE,      // value: r_compare_t
    RS_BOOLEAN,      // value: 1 true, 0 false
    RS_FACE_NAME,    // value: r_face_t
    RS_OPERAND,      // value: r_blend_t
};

struct rs_token_t {
    rs_token_kind_t kind = RS_END;
    unsigned value = 0;       // of the value keywords
    float number = 0.0f;      // of RS_FLOAT
    const char* text = "";    // the token's characters (not terminated)
    size_t length = 0;
};

// Scans one text of length bytes, which it does not own and which must outlive it.
class rs_scanner_t {
public:
    rs_scanner_t(const char* text, size_t length) : text_(text), end_(text + length) {}

    // The next token; the end once the text or a bad character was reached.
    rs_token_t next();
    // The line of the scan position, from 1.
    int line() const { return line_; }

private:
    bool skip_comment();
    bool scan_keyword(rs_token_t* token);
    bool scan_float(rs_token_t* token);

    const char* text_;
    const char* end_;
    int line_ = 1;
    bool is_ended_ = false;
    rs_token_t end_token_;
};

}  // namespace zelvo
