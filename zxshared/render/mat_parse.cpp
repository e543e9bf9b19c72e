/*
 * Turns the text of one material into a material_t in a single pass. The scanner hands out one
 * token at a time and keeps the value of the last string or number; the parser holds that token as
 * its lookahead, picks a rule by it and writes straight into the caller's material. Effects and
 * textures are fetched through hooks as their names are read, and the material takes a reference
 * to each one it stores. Fields are filled along the way, so a failed parse leaves a partly filled
 * material whose references material_release_refs drops.
 */
#include "zxshared/render/mat_parse.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "zxcore/log/message.h"
#include "zxcore/parser/substance_db.h"
#include "zxcore/text/keyword_match.h"
#include "zxshared/effect/effect.h"
#include "zxshared/effect/effect_registry.h"
#include "zxshared/host_api/host_api.h"
#include "zxshared/render/material.h"
#include "zxshared/render/texobj.h"
#include "zxshared/resource/c_item.h"

namespace zelvo {

namespace {

constexpr size_t MAX_STRING = 255;     // characters of a string
constexpr size_t MAX_PATH = 255;       // characters of a texture's full name
constexpr unsigned REQUEST_CACHED = 2;  // loaded now, kept even when the load fails

// T_END has two uses: the end of the text, and the answer of scan_number and scan_keyword when
// nothing of their kind starts at the scan position. next() rules out the real end before it calls
// them, so the two do not mix.
enum token_t {
    T_END,
    T_MATERIAL,
    T_TEXTURE,
    T_NORMALMAP,
    T_SPECULARMAP,
    T_DIFFUSE,
    T_AMBIENT,
    T_SPECULAR,
    T_EMISSION,
    T_SHININESS,
    T_TINT,
    T_ENV_FACTOR,
    T_QUEUE_BIAS,
    T_SUBSTANCE,
    T_MATTER,
    T_COLOR,
    T_AUX,
    T_NOTFOUND,
    T_INTEGER,
    T_FLOAT,
    T_STRING,
    T_COLON,
    T_COMMA,
    T_OPEN_BRACKET,
    T_CLOSE_BRACKET,
    T_OPEN_BRACE,
    T_CLOSE_BRACE,
    T_EQUALS,      // a token no rule accepts
    T_UNKNOWN,     // reported by the scanner; no rule accepts it
    T_BAD_STRING,  // a string over MAX_STRING characters; no rule accepts it
};

// Order does not matter, since the longest match wins: "specularmap" is not taken for "specular".
// Entries must be in lower case, because scan_keyword folds only the scanned text.
const struct {
    const char* text;
    token_t token;
} KEYWORDS[] = {
    {"material", T_MATERIAL},     {"texture", T_TEXTURE},       {"normalmap", T_NORMALMAP},
    {"specularmap", T_SPECULARMAP}, {"diffuse", T_DIFFUSE},     {"ambient", T_AMBIENT},
    {"specular", T_SPECULAR},     {"emission", T_EMISSION},     {"shininess", T_SHININESS},
    {"tint", T_TINT},             {"env_factor", T_ENV_FACTOR}, {"queue_bias", T_QUEUE_BIAS},
    {"substance", T_SUBSTANCE},   {"matter", T_MATTER},         {"color", T_COLOR},
    {"aux", T_AUX},               {"notfound", T_NOTFOUND},     {"normalize", T_NOTFOUND},
};

// Bytes looked at for a keyword: more than the longest one has.
constexpr size_t KEYWORD_WINDOW = 16;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Splits the text into tokens, one ahead.
class scanner_t {
public:
    scanner_t(const char* text, size_t size) : at_(text), end_(text ? text + size : text)
    {
        const void* nul = size ? std::memchr(text, '\0', size) : nullptr;
        if (nul) end_ = static_cast<const char*>(nul);
    }

    // A character that starts no token is reported, skipped and returned as T_UNKNOWN, so each
    // call before the end moves forward by at least one character.
    token_t next()
    {
        skip_blanks();
        if (at_ >= end_) return T_END;
        const char c = *at_;
        switch (c) {
        case ':': ++at_; return T_COLON;
        case ',': ++at_; return T_COMMA;
        case '[': ++at_; return T_OPEN_BRACKET;
        case ']': ++at_; return T_CLOSE_BRACKET;
        case '{': ++at_; return T_OPEN_BRACE;
        case '}': ++at_; return T_CLOSE_BRACE;
        case '=': ++at_; return T_EQUALS;
        case '"': return scan_string();
        default: break;
        }
        if (token_t number = scan_number(); number != T_END) return number;
        if (token_t keyword = scan_keyword(); keyword != T_END) return keyword;
        const char text[2] = {c, '\0'};
        error("unknown token : '%s' at line %d", text, line_);
        ++at_;
        return T_UNKNOWN;
    }

    // These values belong to the last string or number scanned. The next such token overwrites
    // them, so a rule reads them before it calls advance().
    const std::string& text() const { return text_; }
    double number() const { return number_; }
    int32_t integer() const { return integer_; }

private:
    void skip_blanks()
    {
        while (at_ < end_) {
            const char c = *at_;
            if (c == ' ' || c == '\t' || c == '\r') {
                ++at_;
            } else if (c == '\n') {
                ++line_;
                ++at_;
            } else if (c == '#' || (c == '/' && at_ + 1 < end_ && at_[1] == '/')) {
                while (at_ < end_ && *at_ != '\n') ++at_;
            } else {
                return;
            }
        }
    }

    token_t scan_string()
    {
        const char* p = at_ + 1;
        text_.clear();
        // Line ends are added to line_ only once the closing quote is found. Without one, scanning
        // resumes right after the opening quote, and skip_blanks would count them a second time.
        int lines = 0;
        while (p < end_ && *p != '"') {
            // A backslash at the very end has nothing to escape and is kept, so p does not step
            // past end_.
            if (*p == '\\' && p + 1 < end_) ++p;
            if (*p == '\n') ++lines;
            text_.push_back(*p);
            ++p;
        }
        if (p >= end_) {
            // No closing quote: the quote is a character no rule knows.
            error("unknown token : '%s' at line %d", "\"", line_);
            ++at_;
            return T_UNKNOWN;
        }
        at_ = p + 1;
        line_ += lines;
        // The limit counts characters without the escaping backslashes: 255 pass, 256 do not. The
        // string is consumed either way.
        return text_.size() > MAX_STRING ? T_BAD_STRING : T_STRING;
    }

    // An integer or a float, longest match; T_END when none starts here.
    token_t scan_number()
    {
        // at_ moves only when a number is found. "-.5" and "7." are floats and "12" is an integer;
        // a lone sign or point is no number, and "1.5.2" splits into 1.5 and .2.
        const char* p = at_;
        if (p < end_ && (*p == '+' || *p == '-')) ++p;
        const char* digits = p;
        while (p < end_ && is_digit(*p)) ++p;
        const bool has_digits = p > digits;
        bool is_float = false;
        if (p < end_ && *p == '.') {
            const char* fraction = p + 1;
            while (fraction < end_ && is_digit(*fraction)) ++fraction;
            if (has_digits || fraction > p + 1) {
                is_float = true;
                p = fraction;
            }
        }
        if (!has_digits && !is_float) return T_END;
        text_.assign(at_, p);
        at_ = p;
        number_ = std::strtod(text_.c_str(), nullptr);
        if (is_float) return T_FLOAT;
        const long long value = std::strtoll(text_.c_str(), nullptr, 10);
        // strtoll stops at the limits of long long, and this clamp brings the value into 32 bits:
        // 3000000000 becomes 2147483647 instead of wrapping to a negative number.
        integer_ = static_cast<int32_t>(value < INT32_MIN ? INT32_MIN : value > INT32_MAX ? INT32_MAX : value);
        return T_INTEGER;
    }

    // The longest keyword at the scan position, in any letter case.
    token_t scan_keyword()
    {
        char lower[KEYWORD_WINDOW];
        const size_t available = std::min(size_t(end_ - at_), sizeof lower);
        for (size_t i = 0; i < available; ++i) {
            const char c = at_[i];
            lower[i] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        }
        size_t length = 0;
        const auto* keyword = longest_keyword(lower, available, KEYWORDS, &length);
        if (!keyword) return T_END;
        at_ += length;
        return keyword->token;
    }

    const char* at_;
    const char* end_;
    int line_ = 1;
    std::string text_;
    double number_ = 0.0;
    int32_t integer_ = 0;
};

effect_u* registry_effect(const string& name) { return r_effect_get(name); }

c_item_t* manager_texture(const string& name)
{
    if (!host_api::_mm_obtain_resource) {
        error("[material] The texture '%s' can not be had: the host has no _mm_obtain_resource.", name.c_str());
        return nullptr;
    }
    c_item_t* item = host_api::_mm_obtain_resource(REQUEST_CACHED, name, nullptr, 0);
    if (item && !is_texobj_item(item)) {
        // Its bytes are no texture object: the slot stays empty, as for a texture not found.
        error("[material] The texture '%s' is not a texture object; it is left out.", name.c_str());
        return nullptr;
    }
    return item;
}

void hold_item(c_item_t** slot, c_item_t* item)
{
    // The new reference is taken before the old one is dropped, so storing the item that is
    // already in the slot cannot release its last reference in between.
    if (item) item->add_ref();
    c_item_t* old = *slot;
    *slot = item;
    if (old) old->release();
}

// Reads one material; every rule reports its syntax error through fail().
class parser_t {
public:
    // file_name and material are kept as plain pointers and must outlive the parser; file_name
    // must not be null, since set_texture searches it. Null hooks get their defaults here, so the
    // rules call them untested.
    parser_t(const char* text, size_t size, const char* file_name, material_t* material,
             const mat_parse_hooks_t& hooks)
        : scanner_(text, size), file_name_(file_name), material_(material), hooks_(hooks)
    {
        if (!hooks_.get_effect) hooks_.get_effect = registry_effect;
        if (!hooks_.get_texture) hooks_.get_texture = manager_texture;
        token_ = scanner_.next();
    }

    bool parse_file()
    {
        // The string is tested but not accepted: accept() would scan on before set_effect has read
        // the name.
        if (!accept(T_MATERIAL) || !accept(T_COLON) || token_ != T_STRING) return fail();
        set_effect(scanner_.text());
        advance();
        if (!accept(T_OPEN_BRACE)) return fail();
        // An empty block is fine. The end of the text is neither a closing brace nor a line
        // keyword, so parse_line refuses it and an unclosed block cannot loop forever.
        while (token_ != T_CLOSE_BRACE) {
            if (!parse_line()) return fail();
        }
        advance();
        // One material a file: nothing may follow.
        return token_ == T_END || fail();
    }

private:
    void advance() { token_ = scanner_.next(); }

    // Moves on only on a match; a refusal consumes nothing, which lets parse_index and
    // parse_vector use it for optional parts.
    bool accept(token_t token)
    {
        if (token_ != token) return false;
        advance();
        return true;
    }

    bool fail()
    {
        if (!is_failed_) error("material parse error");
        is_failed_ = true;
        return false;
    }

    // The keyword is taken off first, so each case starts at the token after it and must leave the
    // lookahead behind its last token. Line ends are not tokens, so several entries may share a
    // line.
    bool parse_line()
    {
        const token_t keyword = token_;
        advance();
        switch (keyword) {
        case T_TEXTURE:
        case T_NORMALMAP: {
            unsigned index = 0;
            const unsigned slots = keyword == T_TEXTURE ? MATERIAL_TEXTURE_SLOTS : MATERIAL_NORMALMAP_SLOTS;
            if (!parse_index(slots, &index) || !accept(T_COLON) || token_ != T_STRING) return false;
            c_item_t** slot = keyword == T_TEXTURE ? &material_->textures[index] : &material_->normal_maps[index];
            set_texture(slot);
            advance();
            return true;
        }
        case T_SPECULARMAP:
            if (!accept(T_COLON) || token_ != T_STRING) return false;
            set_texture(&material_->specular_map);
            advance();
            return true;
        case T_DIFFUSE: return accept(T_COLON) && parse_vector(&material_->diffuse);
        case T_AMBIENT: return accept(T_COLON) && parse_vector(&material_->ambient);
        case T_SPECULAR: return accept(T_COLON) && parse_vector(&material_->specular);
        case T_EMISSION: return accept(T_COLON) && parse_vector(&material_->emission);
        case T_TINT:
        case T_ENV_FACTOR: return accept(T_COLON) && parse_vector(&material_->colors[0]);
        case T_SHININESS: {
            float value = 0.0f;
            if (!accept(T_COLON) || !parse_number(&value)) return false;
            material_->shininess = value;
            return true;
        }
        case T_COLOR:
        case T_AUX: {
            unsigned index = 0;
            const unsigned slots = keyword == T_COLOR ? MATERIAL_COLOR_COUNT : MATERIAL_AUX_COUNT;
            if (!parse_index(slots, &index) || !accept(T_COLON)) return false;
            return parse_vector(keyword == T_COLOR ? &material_->colors[index] : &material_->aux[index]);
        }
        case T_QUEUE_BIAS:
            if (!accept(T_COLON) || token_ != T_INTEGER) return false;
            material_->queue_bias = scanner_.integer();
            advance();
            return true;
        case T_NOTFOUND:
            material_->is_not_found = true;
            return true;
        case T_SUBSTANCE:
        case T_MATTER:
            if (!accept(T_COLON) || token_ != T_STRING) return false;
            set_substance(scanner_.text());
            advance();
            return true;
        default:
            return false;
        }
    }

    // An optional "[integer]"; an index past the slots is a syntax error.
    bool parse_index(unsigned slots, unsigned* index)
    {
        *index = 0;
        if (!accept(T_OPEN_BRACKET)) return true;
        if (token_ != T_INTEGER) return false;
        const int32_t value = scanner_.integer();
        // The sign is tested before the cast. With 8 slots, 7 passes while 8 and -1 fail.
        if (value < 0 || unsigned(value) >= slots) return false;
        *index = unsigned(value);
        advance();
        return accept(T_CLOSE_BRACKET);
    }

    bool parse_number(float* value)
    {
        if (token_ != T_INTEGER && token_ != T_FLOAT) return false;
        *value = token_ == T_INTEGER ? float(scanner_.integer()) : float(scanner_.number());
        advance();
        return true;
    }

    // "{ n [, n [, n [, n]]] }"; the missing components are 0.
    bool parse_vector(vec4_t* out)
    {
        if (!accept(T_OPEN_BRACE)) return false;
        // Components left out become 0, not the field's default: "diffuse : { 1, 0.5, 0.5 }" sets
        // the fourth to 0 although material_t starts it at 1.
        float values[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        unsigned count = 0;
        do {
            // The count is tested first, so a fifth number is refused instead of being written
            // behind the array. "{ }" and "{ 1, }" fail too, for want of a number.
            if (count == 4 || !parse_number(&values[count])) return false;
            ++count;
        } while (accept(T_COMMA));
        // The field is written only after the closing brace, so a broken vector leaves it as it
        // was.
        if (!accept(T_CLOSE_BRACE)) return false;
        *out = vec4_t{values[0], values[1], values[2], values[3]};
        return true;
    }

    void set_effect(const std::string& name)
    {
        effect_u* effect = hooks_.get_effect(string(name.c_str()));
        // An effect that is found but no longer alive counts as missing.
        if (!effect || !effect->is_alive()) {
            error("[%s] can't create effect '%s'", file_name_, name.c_str());
            effect = nullptr;
        }
        if (effect) effect->add_ref();
        effect_u* old = material_->effect;
        material_->effect = effect;
        unit_base_t::release_link(old);
    }

    // The texture the current string names, relative names taken from the file's folder.
    void set_texture(c_item_t** slot)
    {
        std::string name = scanner_.text();
        if (name.empty() || name[0] != '/') {
            const char* slash = std::strrchr(file_name_, '/');
            // The part up to and including the last slash goes in front: "wood.tobj" in
            // "/models/box.mat" becomes "/models/wood.tobj". A file name without a slash adds
            // nothing.
            std::string path(file_name_, slash ? size_t(slash - file_name_ + 1) : 0);
            name = path + name;
            // Only joined names need this cut; a name that starts with a slash comes from one
            // string token and has at most 255 characters already.
            if (name.size() > MAX_PATH) name.resize(MAX_PATH);
        }
        hold_item(slot, hooks_.get_texture(string(name.c_str())));
    }

    void set_substance(const std::string& name)
    {
        substance_db_request();
        const unsigned index = substance_name2idx(string(name.c_str()));
        substance_db_release();
        if (index >= SUBSTANCE_COUNT) {
            error("[%s] unknown substance '%s'", file_name_, name.c_str());
            // Unlike an index past its slots, an unknown name does not fail the parse; the
            // material falls back to entry 0.
            material_->substance = 0;
            return;
        }
        material_->substance = index;
    }

    scanner_t scanner_;
    const char* file_name_;
    material_t* material_;
    mat_parse_hooks_t hooks_;
    token_t token_ = T_END;
    bool is_failed_ = false;
};

}  // namespace

// The material must be constructed already: setting an effect or texture releases the one stored
// before, so uninitialised fields would be taken for live pointers.
bool mat_parse(const char* text, size_t size, const char* file_name, material_t* material,
               const mat_parse_hooks_t& hooks)
{
    parser_t parser(text, size, file_name, material, hooks);
    return parser.parse_file();
}

// Every pointer is null afterwards, so a second call finds nothing to release. Colours, numbers
// and flags keep their values.
void material_release_refs(material_t* material)
{
    for (c_item_t*& slot : material->textures) hold_item(&slot, nullptr);
    for (c_item_t*& slot : material->normal_maps) hold_item(&slot, nullptr);
    hold_item(&material->specular_map, nullptr);
    effect_u* effect = material->effect;
    material->effect = nullptr;
    unit_base_t::release_link(effect);
}

}  // namespace zelvo
