// The reader of render-state texts: a recursive-descent parser over rs_scanner_t.
#include "rendbase/r_state.h"
#include "rendbase/r_state_scanner.h"
#include "zxcore/log/message.h"

namespace zelvo {

namespace {

// Parses with one token of lookahead. A rule starts with token_ on its first token and, when it
// succeeds, leaves token_ on the first token after it. The first mismatch logs once through fail()
// and travels up as false. Values go straight into the caller's state as they are read, so the
// settings before a failure stay written.
class rs_parser_t {
public:
    rs_parser_t(r_state_t* state, const char* text, size_t length) : state_(state), scanner_(text, length)
    {
        token_ = scanner_.next();
    }

    // text: zero or more blocks.
    bool parse_text()
    {
        // A bad character also arrives as RS_END. Between blocks it therefore ends the text with
        // success, while inside a block it matches no rule and the parse fails.
        while (token_.kind != RS_END)
            if (!parse_block()) return false;
        return true;
    }

private:
    bool parse_block()
    {
        const rs_token_kind_t block = token_.kind;
        if (block != RS_ALPHA && block != RS_BLEND && block != RS_COLOR && block != RS_CULL && block != RS_DEPTH)
            return fail();
        advance();
        if (!expect(RS_OPEN)) return false;
        unsigned settings = 0;
        // With no setting read yet, a "}" still goes to parse_setting, which refuses it: "blend {
        // }" is a syntax error.
        while (token_.kind != RS_CLOSE || settings == 0) {
            if (!parse_setting(block)) return false;
            ++settings;
        }
        advance();
        // The test is turned on only past the closing brace. A block that breaks off may have
        // changed its values but not its switch.
        switch (block) {
        case RS_ALPHA: state_->alpha_test = true; break;
        case RS_BLEND: state_->blend = true; break;
        case RS_CULL: state_->cull = true; break;
        case RS_DEPTH: state_->depth_test = true; break;
        default: break;  // color turns nothing on
        }
        return true;
    }

    // One "keyword : value" of the block.
    bool parse_setting(rs_token_kind_t block)
    {
        // The keyword is only looked at here; colon() consumes it. A keyword foreign to the block,
        // such as "src" in depth, is thus still the current token when fail() names it.
        const rs_token_kind_t key = token_.kind;
        switch (block) {
        case RS_BLEND:
            if (key == RS_SRC) return colon() && value(RS_OPERAND, &state_->blend_src);
            if (key == RS_DST) return colon() && value(RS_OPERAND, &state_->blend_dst);
            break;
        case RS_COLOR:
            if (key == RS_WRITE) return colon() && color_writes();
            break;
        case RS_ALPHA:
            if (key == RS_FUNC) return colon() && value(RS_COMPARE, &state_->alpha_func);
            if (key == RS_REF) return colon() && number(&state_->alpha_ref);
            break;
        case RS_DEPTH:
            if (key == RS_FUNC) return colon() && value(RS_COMPARE, &state_->depth_func);
            if (key == RS_WRITE) return colon() && flag(&state_->depth_write);
            if (key == RS_OFFSET) return colon() && depth_offset();
            break;
        case RS_CULL:
            if (key == RS_FACE) return colon() && value(RS_FACE_NAME, &state_->cull_face);
            break;
        default:
            break;
        }
        return fail();
    }

    // Takes the setting's keyword and the colon after it.
    bool colon()
    {
        advance();
        return expect(RS_COLON);
    }

    bool value(rs_token_kind_t kind, uint32_t* out)
    {
        // On another kind of token, out keeps its old value.
        if (token_.kind != kind) return fail();
        *out = token_.value;
        advance();
        return true;
    }

    bool flag(bool* out)
    {
        // Goes through a local because value() writes a uint32_t and the state's field is a bool.
        uint32_t value_read = 0;
        if (!value(RS_BOOLEAN, &value_read)) return false;
        *out = value_read != 0;
        return true;
    }

    bool number(float* out)
    {
        // A number without a point never gets here as RS_FLOAT: for "ref : 1" the scanner ends the
        // text at the "1", and the message shows that character as the token.
        if (token_.kind != RS_FLOAT) return fail();
        *out = token_.number;
        advance();
        return true;
    }

    bool color_writes()
    {
        // Four booleans in a row with nothing between them, as in "write : true true false true".
        // If the third is missing, the first two are already stored.
        for (bool& channel : state_->color_write)
            if (!flag(&channel)) return false;
        return true;
    }

    // A float turns the offset on exactly when it is not 0.
    bool depth_offset()
    {
        if (token_.kind == RS_BOOLEAN) return flag(&state_->depth_offset);
        float amount = 0.0f;
        if (!number(&amount)) return false;
        // "offset : 0.0" gives false, "offset : -1.0" gives true; the amount itself is not kept.
        state_->depth_offset = amount != 0.0f;
        return true;
    }

    bool expect(rs_token_kind_t kind)
    {
        if (token_.kind != kind) return fail();
        advance();
        return true;
    }

    void advance() { token_ = scanner_.next(); }

    bool fail()
    {
        // No token spans a newline, so the scanner's line is still that of the current token. The
        // precision bounds the print since the text is not terminated; at the plain end of the
        // text the brackets are empty.
        error("[state parse] %s at line %d - token [%.*s]", "syntax error", scanner_.line(), int(token_.length),
              token_.text);
        return false;
    }

    r_state_t* state_;
    rs_scanner_t scanner_;
    rs_token_t token_;
};

}  // namespace

bool r_state_parse_data(r_state_t* state, const char* text, size_t length)
{
    if (!text) return false;
    rs_parser_t parser(state, text, length);
    return parser.parse_text();
}

}  // namespace zelvo
