// The scanner and the recursive-descent reader of effect descriptions.
//
// The reader asks for the next token only when it needs to look at it, and a message names
// the token scanned last: a check made right after a closing brace reports that brace, a
// check made after a list reports the token that ended the list.
#include "zxshared/effect/rfx.h"

#include <cstring>

#include "zxcore/log/message.h"
#include "zxcore/text/keyword_match.h"
#include "zxshared/effect/digits_value.h"

namespace zelvo {

namespace {

enum rfx_token_kind_t {
    TK_END,  // the end of the text
    TK_EFFECT,
    TK_CLASS,
    TK_FLAGS,
    TK_RENDER,
    TK_TECHNIQUE_COUNT,
    TK_TECHNIQUE,
    TK_PREDICATE,
    TK_PATH,
    TK_PATH_ENUM,
    TK_PASS_COUNT,
    TK_PASS,
    TK_STATE_SETUP,
    TK_VERTEX_SETUP,
    TK_FRAGMENT_SETUP,
    TK_TEXTURE_SETUP,
    TK_STRING,
    TK_NUMBER,
    TK_COLON,
    TK_OPEN,
    TK_CLOSE,
};

struct keyword_t {
    const char* text;
    rfx_token_kind_t kind;
    uint32_t value;  // the path number of a path name
};

// In the order of the token table: at equal length the earlier row wins.
constexpr keyword_t KEYWORDS[] = {
    {"effect", TK_EFFECT, 0},
    {"class", TK_CLASS, 0},
    {"flags", TK_FLAGS, 0},
    {"render", TK_RENDER, 0},
    {"technique_count", TK_TECHNIQUE_COUNT, 0},
    {"technique", TK_TECHNIQUE, 0},
    {"predicate", TK_PREDICATE, 0},
    {"path", TK_PATH, 0},
    {"arb", TK_PATH_ENUM, RFX_PATH_ARB},
    {"arb1", TK_PATH_ENUM, RFX_PATH_ARB1},
    {"arb2", TK_PATH_ENUM, RFX_PATH_ARB2},
    {"nv1x", TK_PATH_ENUM, RFX_PATH_NV1X},
    {"nv2x", TK_PATH_ENUM, RFX_PATH_NV2X},
    {"nv3x", TK_PATH_ENUM, RFX_PATH_NV3X},
    {"nv4x", TK_PATH_ENUM, RFX_PATH_NV4X},
    {"r2xx", TK_PATH_ENUM, RFX_PATH_R2XX},
    {"pass_count", TK_PASS_COUNT, 0},
    {"pass", TK_PASS, 0},
    {"state_setup", TK_STATE_SETUP, 0},
    {"vertex_setup", TK_VERTEX_SETUP, 0},
    {"fragment_setup", TK_FRAGMENT_SETUP, 0},
    {"texture_setup", TK_TEXTURE_SETUP, 0},
};

constexpr size_t STRING_LIMIT = 255;  // characters a string keeps
// Counts in the file are hints for reserving room; a wrong count must not ask for more.
constexpr unsigned RESERVE_LIMIT = 256;

struct rfx_token_t {
    rfx_token_kind_t kind = TK_END;
    const char* text = "";  // the matched text, for messages
    size_t length = 0;
    uint32_t value = 0;  // a number's value or a path's number
};

class rfx_scanner_t {
public:
    rfx_scanner_t(const char* text, size_t size) : position_(text), end_(text + size) {}

    rfx_token_t next();
    unsigned get_line() const { return line_; }

private:
    bool scan_keyword(rfx_token_t* token);
    bool scan_string(rfx_token_t* token);

    const char* position_;
    const char* end_;
    unsigned line_ = 1;
    bool has_closing_quote_ = true;  // false once no double quote is left to close a string
};

rfx_token_t rfx_scanner_t::next()
{
    rfx_token_t token;
    while (position_ < end_) {
        const char c = *position_;
        token.text = position_;
        token.length = 1;
        if (c == '\n') {
            ++line_;
        } else if (c >= '0' && c <= '9') {
            const char* start = position_;
            while (position_ < end_ && *position_ >= '0' && *position_ <= '9') ++position_;
            token.kind = TK_NUMBER;
            token.length = size_t(position_ - start);
            token.value = digits_value(start, token.length);
            return token;
        } else if (c == ':' || c == '{' || c == '}') {
            ++position_;
            token.kind = c == ':' ? TK_COLON : c == '{' ? TK_OPEN : TK_CLOSE;
            return token;
        } else if (c == '"' && scan_string(&token)) {
            return token;
        } else if (c >= 'a' && c <= 'z' && scan_keyword(&token)) {
            return token;
        }
        ++position_;
    }
    token = rfx_token_t();
    return token;
}

bool rfx_scanner_t::scan_keyword(rfx_token_t* token)
{
    size_t length = 0;
    const keyword_t* best = longest_keyword(position_, size_t(end_ - position_), KEYWORDS, &length);
    if (!best) return false;
    token->kind = best->kind;
    token->value = best->value;
    token->length = length;
    position_ += length;
    return true;
}

bool rfx_scanner_t::scan_string(rfx_token_t* token)
{
    if (!has_closing_quote_) return false;
    const char* close = static_cast<const char*>(std::memchr(position_ + 1, '"', size_t(end_ - position_ - 1)));
    if (!close) {
        has_closing_quote_ = false;
        return false;
    }
    token->kind = TK_STRING;
    token->length = size_t(close - position_) + 1;
    position_ = close + 1;
    return true;
}

// The reader: one function per rule of the grammar, each false after logging an error.
class rfx_reader_t {
public:
    rfx_reader_t(const char* text, size_t size, rfx_t* out) : scanner_(text, size), out_(out) {}

    bool read_input();

private:
    bool read_render();
    bool read_class(string_dyn_t* class_name);
    bool read_number_line(rfx_token_kind_t keyword, uint32_t* value);
    bool read_technique();
    bool read_predicate(uint32_t* path);
    bool read_passes(array_dyn_t<rfx_pass_t>* passes);
    bool read_pass(array_dyn_t<rfx_pass_t>* passes);
    bool read_setup(rfx_token_kind_t keyword, string_dyn_t* name);

    // The token at hand, scanned when the reader first looks at it.
    const rfx_token_t& peek();
    void consume() { has_lookahead_ = false; }
    // Consumes the token at hand when it is of the kind; a syntax error otherwise.
    bool expect(rfx_token_kind_t kind, rfx_token_t* taken = nullptr);
    // The text of a string token, without its quotes and cut to the string limit.
    static void string_value(const rfx_token_t& token, string_dyn_t* out);
    // Logs the error with the line and the token scanned last; false.
    bool report(const char* reason);

    rfx_scanner_t scanner_;
    rfx_t* out_;
    rfx_token_t lookahead_;
    bool has_lookahead_ = false;
    uint32_t path_ = RFX_PATH_NONE;  // the path of the last path condition in the file
};

const rfx_token_t& rfx_reader_t::peek()
{
    if (!has_lookahead_) {
        lookahead_ = scanner_.next();
        has_lookahead_ = true;
    }
    return lookahead_;
}

bool rfx_reader_t::expect(rfx_token_kind_t kind, rfx_token_t* taken)
{
    if (peek().kind != kind) return report("syntax error");
    if (taken) *taken = lookahead_;
    consume();
    return true;
}

void rfx_reader_t::string_value(const rfx_token_t& token, string_dyn_t* out)
{
    size_t length = token.length - 2;
    if (length > STRING_LIMIT) length = STRING_LIMIT;
    char text[STRING_LIMIT + 1];
    std::memcpy(text, token.text + 1, length);
    text[length] = '\0';
    out->assign(string(text));
}

bool rfx_reader_t::report(const char* reason)
{
    error("[rfx parse] %s at line %d - token [%.*s]", reason, int(scanner_.get_line()), int(lookahead_.length),
          lookahead_.text);
    return false;
}

// input: effect; effect: "effect" string "{" render "}"
bool rfx_reader_t::read_input()
{
    return expect(TK_EFFECT) && expect(TK_STRING) && expect(TK_OPEN) && read_render() && expect(TK_CLOSE) &&
           expect(TK_END);
}

// render: "render" "{" class [flags] technique_count technique_list "}"
bool rfx_reader_t::read_render()
{
    string_dyn_t class_name;
    if (!expect(TK_RENDER) || !expect(TK_OPEN) || !read_class(&class_name)) return false;
    uint32_t flags = 0;
    if (peek().kind == TK_FLAGS && !read_number_line(TK_FLAGS, &flags)) return false;
    uint32_t technique_count = 0;
    if (!read_number_line(TK_TECHNIQUE_COUNT, &technique_count)) return false;
    out_->techniques.reserve(out_->techniques.count +
                             (technique_count < RESERVE_LIMIT ? technique_count : RESERVE_LIMIT));
    do {
        if (!read_technique()) return false;
    } while (peek().kind == TK_TECHNIQUE);
    if (!expect(TK_CLOSE)) return false;
    if (out_->techniques.count != technique_count)
        return report("actual number of techniques differs from technique_count");
    out_->effect_class.assign(class_name);
    out_->flags = flags;
    return true;
}

// class: "class" ":" string
bool rfx_reader_t::read_class(string_dyn_t* class_name)
{
    rfx_token_t name;
    if (!expect(TK_CLASS) || !expect(TK_COLON) || !expect(TK_STRING, &name)) return false;
    string_value(name, class_name);
    return true;
}

// flags, technique_count, pass_count: keyword ":" number
bool rfx_reader_t::read_number_line(rfx_token_kind_t keyword, uint32_t* value)
{
    rfx_token_t number;
    if (!expect(keyword) || !expect(TK_COLON) || !expect(TK_NUMBER, &number)) return false;
    *value = number.value;
    return true;
}

// technique: "technique" "{" predicate pass_list "}"
bool rfx_reader_t::read_technique()
{
    array_dyn_t<rfx_pass_t> passes;
    if (!expect(TK_TECHNIQUE) || !expect(TK_OPEN) || !read_predicate(&path_)) return false;
    if (peek().kind == TK_PASS_COUNT && !read_passes(&passes)) return false;
    if (!expect(TK_CLOSE)) return false;
    rfx_technique_t* technique = out_->techniques.append();
    if (!technique) return report("out of memory");
    technique->path = path_;
    technique->passes = passes;
    return true;
}

// predicate: "predicate" "{" condition_list "}"; condition: string | "path" ":" path name.
// A path condition sets the path of this technique and of the ones after it until the
// next path condition.
bool rfx_reader_t::read_predicate(uint32_t* path)
{
    if (!expect(TK_PREDICATE) || !expect(TK_OPEN)) return false;
    do {
        if (peek().kind == TK_STRING) {
            consume();
            continue;
        }
        rfx_token_t name;
        if (!expect(TK_PATH) || !expect(TK_COLON) || !expect(TK_PATH_ENUM, &name)) return false;
        *path = name.value;
    } while (peek().kind == TK_STRING || peek().kind == TK_PATH);
    return expect(TK_CLOSE);
}

// pass_list: pass_count passes; the passes must be as many as the count says.
bool rfx_reader_t::read_passes(array_dyn_t<rfx_pass_t>* passes)
{
    uint32_t pass_count = 0;
    if (!read_number_line(TK_PASS_COUNT, &pass_count)) return false;
    passes->reserve(pass_count < RESERVE_LIMIT ? pass_count : RESERVE_LIMIT);
    while (peek().kind == TK_PASS) {
        if (!read_pass(passes)) return false;
    }
    if (passes->count != pass_count) return report("actual number of passes is different from pass_count");
    return true;
}

// pass: "pass" "{" class s_setup t_setup v_setup f_setup "}"
bool rfx_reader_t::read_pass(array_dyn_t<rfx_pass_t>* passes)
{
    rfx_pass_t pass;
    if (!expect(TK_PASS) || !expect(TK_OPEN) || !read_class(&pass.class_name) ||
        !read_setup(TK_STATE_SETUP, &pass.state) || !read_setup(TK_TEXTURE_SETUP, &pass.texture) ||
        !read_setup(TK_VERTEX_SETUP, &pass.vertex) || !read_setup(TK_FRAGMENT_SETUP, &pass.fragment) ||
        !expect(TK_CLOSE))
        return false;
    if (!passes->append(pass)) return report("out of memory");
    return true;
}

// s_setup, t_setup, v_setup, f_setup: keyword ":" string
bool rfx_reader_t::read_setup(rfx_token_kind_t keyword, string_dyn_t* name)
{
    rfx_token_t value;
    if (!expect(keyword) || !expect(TK_COLON) || !expect(TK_STRING, &value)) return false;
    string_value(value, name);
    return true;
}

}  // namespace

void rfx_t::clear()
{
    effect_class.assign(string::EMPTY);
    flags = 0;
    techniques.clear();
}

bool rfx_parse(const char* text, size_t size, rfx_t* out)
{
    if (!out) return false;
    rfx_reader_t reader(text ? text : "", text ? size : 0, out);
    return reader.read_input();
}

}  // namespace zelvo
