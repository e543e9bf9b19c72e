#include "zxshared/font/font_parse.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "zxcore/files/fs.h"
#include "zxcore/log/message.h"
#include "zxshared/font/font_batch.h"
#include "zxshared/font/font_data.h"
#include "zxshared/host_api/host_api.h"
#include "zxshared/render/material.h"
#include "zxshared/resource/c_item.h"
#include "zxshared/resource/c_item_lock.h"

namespace zelvo {

namespace {

// Token kinds; the order of the patterns in the table decides a tie of lengths.
enum token_kind_t {
    TK_END,
    TK_KERN,
    TK_VSPAN,
    TK_LSPACING,
    TK_IMAGE,
    TK_INT,
    TK_CHAR,
    TK_MATERIAL,
    TK_COMMA,
    TK_COLON,
};

constexpr unsigned TOKEN_TEXT_MAX = 255;  // a token's value and its text in messages
constexpr const char* NO_FILE = "NOT SET";

// The module-wide state of the one read at a time.
const char* current_file = NO_FILE;

struct token_t {
    token_kind_t kind = TK_END;
    long value = 0;
    char text[TOKEN_TEXT_MAX + 1] = "";
};

bool is_material_char(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '#' || c == '$' || c == '-' || c == '.' || c == '/' ||
           c == '_';
}

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

class font_scanner_t {
public:
    font_scanner_t(const char* text, size_t size) : text_(text), size_(size) {}

    int get_line() const { return line_; }

    // The next token, past blanks, comments and what is reported and skipped.
    void next(token_t* token)
    {
        for (;;) {
            if (pos_ >= size_) {
                set(token, TK_END, pos_, 0);
                return;
            }
            const char c = text_[pos_];
            if (c == ' ' || c == '\t' || c == '\r') {
                ++pos_;
                continue;
            }
            if (c == '\n') {
                ++pos_;
                ++line_;
                continue;
            }
            if (c == '#') {
                skip_comment();
                continue;
            }
            if (match(token)) return;
        }
    }

private:
    void skip_comment()
    {
        while (pos_ < size_ && text_[pos_] != '\n') ++pos_;
        if (pos_ < size_) ++pos_;
        ++line_;
    }

    size_t keyword_length(const char* word) const
    {
        const size_t length = std::strlen(word);
        if (size_ - pos_ < length) return 0;
        for (size_t i = 0; i < length; ++i)
            if (std::tolower(static_cast<unsigned char>(text_[pos_ + i])) != word[i]) return 0;
        return length;
    }

    size_t int_length() const
    {
        size_t i = pos_;
        if (i < size_ && (text_[i] == '+' || text_[i] == '-')) ++i;
        const size_t digits = i;
        while (i < size_ && is_digit(text_[i])) ++i;
        return i > digits ? i - pos_ : 0;
    }

    size_t char_length() const
    {
        if (text_[pos_] != '$') return 0;
        size_t i = pos_ + 1;
        while (i < size_ && is_digit(text_[i])) ++i;
        return i > pos_ + 1 ? i - pos_ : 0;
    }

    // The longest run of material characters from here that ends in ".mat".
    size_t material_length() const
    {
        size_t run = 0;
        while (pos_ + run < size_ && is_material_char(text_[pos_ + run])) ++run;
        for (size_t length = run; length >= 4; --length) {
            const char* tail = text_ + pos_ + length - 4;
            if (tail[0] == '.' && std::tolower(static_cast<unsigned char>(tail[1])) == 'm' &&
                std::tolower(static_cast<unsigned char>(tail[2])) == 'a' &&
                std::tolower(static_cast<unsigned char>(tail[3])) == 't')
                return length;
        }
        return 0;
    }

    // Takes the longest of the patterns at the position; false when the text there was
    // reported and skipped.
    bool match(token_t* token)
    {
        struct candidate_t {
            token_kind_t kind;
            size_t length;
        };
        const candidate_t candidates[] = {
            {TK_KERN, keyword_length("kern")},
            {TK_VSPAN, keyword_length("vert_span")},
            {TK_LSPACING, keyword_length("line_spacing")},
            {TK_IMAGE, keyword_length("image")},
            {TK_INT, int_length()},
            {TK_CHAR, char_length()},
            {TK_MATERIAL, material_length()},
            {TK_COMMA, text_[pos_] == ',' ? 1u : 0u},
            {TK_COLON, text_[pos_] == ':' ? 1u : 0u},
        };
        candidate_t best = {TK_END, 0};
        for (const candidate_t& candidate : candidates)
            if (candidate.length > best.length) best = candidate;

        if (best.length == 0) {
            const char unknown[2] = {text_[pos_], '\0'};
            error("[font scan] unknown token : '%s' at line %d", unknown, line_);
            ++pos_;
            return false;
        }
        set(token, best.kind, pos_, best.length);
        pos_ += best.length;
        if (best.kind == TK_INT) {
            token->value = std::strtol(token->text, nullptr, 0);
        } else if (best.kind == TK_CHAR) {
            long code = 0;
            for (size_t i = 1; i < best.length && code < 256; ++i) code = code * 10 + (token->text[i] - '0');
            if (code >= 256) {
                error("[font scan] bad character code : '%s' at line %d", token->text, line_);
                return false;
            }
            token->value = code;
        }
        return true;
    }

    void set(token_t* token, token_kind_t kind, size_t start, size_t length) const
    {
        const size_t kept = length < TOKEN_TEXT_MAX ? length : TOKEN_TEXT_MAX;
        std::memcpy(token->text, text_ + start, kept);
        token->text[kept] = '\0';
        token->kind = kind;
        token->value = 0;
    }

    const char* text_;
    size_t size_;
    size_t pos_ = 0;
    int line_ = 1;
};

// A recursive-descent reading of the grammar that counts the entries an LALR parser's
// stack would hold (its start state, the parameter list, each finished line of the list
// being read, and the tokens of the line at hand), so that it overflows where that stack
// does.
class font_parser_t {
public:
    font_parser_t(font_data_t* font, const char* text, size_t size) : font_(font), scanner_(text, size) {}

    bool parse()
    {
        depth_ = 1;                 // the start state
        if (!push()) return false;  // the empty parameter list
        advance();
        while (token_.kind == TK_VSPAN || token_.kind == TK_LSPACING || token_.kind == TK_IMAGE)
            if (!param_line()) return false;
        if (token_.kind != TK_CHAR) return syntax_error();
        const unsigned list_depth = depth_;
        while (token_.kind == TK_CHAR) {
            if (!char_line()) return false;
            ++depth_;  // the finished line waits on the stack for the rest of the list
        }
        if (token_.kind == TK_END) return true;
        if (token_.kind != TK_KERN) return syntax_error();
        depth_ = list_depth + 1;  // the character lines reduced to one list
        while (token_.kind == TK_KERN) {
            if (!kern_line()) return false;
            ++depth_;
        }
        return token_.kind == TK_END || syntax_error();
    }

private:
    void advance() { scanner_.next(&token_); }

    bool push()
    {
        if (depth_ >= FONT_PARSE_STACK_LIMIT) {
            report("parser stack overflow");
            return false;
        }
        ++depth_;
        return true;
    }

    // Shifts the current token when it is of the kind. A line's last token is taken with
    // expect alone: its line is reduced before the next token is read, so the line's action
    // reports the line of that token.
    bool expect(token_kind_t kind, long* value = nullptr)
    {
        if (token_.kind != kind) return syntax_error();
        if (!push()) return false;
        if (value) *value = token_.value;
        if (kind == TK_MATERIAL) material_.assign(token_.text);
        return true;
    }

    // Shifts the current token when it is of the kind, and reads the next one.
    bool shift(token_kind_t kind, long* value = nullptr)
    {
        if (!expect(kind, value)) return false;
        advance();
        return true;
    }

    bool param_line()
    {
        const unsigned start = depth_;
        const token_kind_t kind = token_.kind;
        long value = 0;
        if (!shift(kind) || !shift(TK_COLON)) return false;
        if (!expect(kind == TK_IMAGE ? TK_MATERIAL : TK_INT, &value)) return false;
        depth_ = start;
        if (kind == TK_VSPAN)
            font_->vert_span = static_cast<uint8_t>(value);
        else if (kind == TK_LSPACING)
            font_->line_spacing = static_cast<uint8_t>(value);
        else
            add_image();
        advance();
        return true;
    }

    bool char_line()
    {
        const unsigned start = depth_;
        long code = 0;
        long values[7] = {};
        if (!shift(TK_CHAR, &code)) return false;
        for (int i = 0; i < 7; ++i) {
            if (!shift(TK_COMMA)) return false;
            if (!(i < 6 ? shift(TK_INT, &values[i]) : expect(TK_INT, &values[i]))) return false;
        }
        depth_ = start;
        font_glyph_t& glyph = font_->glyphs[code];
        glyph.tex_left = static_cast<float>(values[0]);
        glyph.tex_top = static_cast<float>(values[1]);
        glyph.width = static_cast<uint16_t>(values[2]);
        glyph.height = static_cast<uint16_t>(values[3]);
        glyph.x_offset = static_cast<int16_t>(static_cast<uint16_t>(values[4]));
        glyph.y_offset = static_cast<int16_t>(static_cast<uint16_t>(values[5]));
        glyph.advance = static_cast<int16_t>(static_cast<uint16_t>(values[6]));
        advance();
        return true;
    }

    bool kern_line()
    {
        const unsigned start = depth_;
        long first = 0, second = 0, amount = 0;
        if (!shift(TK_KERN) || !shift(TK_COLON) || !shift(TK_CHAR, &first) || !shift(TK_COMMA) ||
            !shift(TK_CHAR, &second) || !shift(TK_COMMA) || !expect(TK_INT, &amount))
            return false;
        depth_ = start;
        add_pair(static_cast<unsigned>(first), static_cast<uint8_t>(second),
                 static_cast<int8_t>(static_cast<uint8_t>(amount)));
        advance();
        return true;
    }

    void add_image()
    {
        if (font_->material_count >= FONT_MATERIALS) {
            report("too many images (at most 16)");
            return;
        }
        c_item_t* material = host_api::_mm_obtain_resource
                                 ? host_api::_mm_obtain_resource(2, string(material_.c_str()), nullptr, 0)
                                 : nullptr;
        if (!material) {
            report("material cannot be had");
            return;
        }
        if (!is_material_item(material)) {
            report("names a file that is not a material");
            return;
        }
        material->add_ref();
        font_->materials[font_->material_count++] = material;
    }

    void add_pair(unsigned first, uint8_t second, int8_t amount)
    {
        if (font_->kern_count >= FONT_KERN_PAIRS) {
            report("kerning table too small");
            return;
        }
        font_glyph_t& glyph = font_->glyphs[first];
        font_kern_t* next = &font_->kerning[font_->kern_count];
        if (!glyph.kern_first) {
            glyph.kern_first = next;
        } else if (glyph.kern_last && glyph.kern_last != next - 1) {
            error("[font parse] line %d : kerning info in mixed order", scanner_.get_line());
            return;
        }
        next->second = second;
        next->amount = amount;
        glyph.kern_last = next;
        ++font_->kern_count;
    }

    bool syntax_error()
    {
        report("syntax error");
        return false;
    }

    void report(const char* reason) const
    {
        error("[font parse] '%s' %s - token [%s] at line %d", current_file, reason, token_.text, scanner_.get_line());
    }

    font_data_t* font_;
    font_scanner_t scanner_;
    token_t token_;
    std::string material_;
    unsigned depth_ = 0;
};

// Turns the glyphs' pixel rectangles into texture coordinates of the first material's size.
// The size is asked once: every glyph shares the image, and a material without a texture
// reports so once rather than for each of the 256 glyphs. Without a size the rectangles
// stay in pixels.
void apply_image_size(font_data_t* font)
{
    if (!is_material_item(font->materials[0])) return;
    c_item_lock_t access(font->materials[0]);
    const auto* material = static_cast<const material_t*>(access.get_data());
    unsigned width = 0, height = 0;
    if (!material || !material->get_size(&width, &height, nullptr) || width == 0 || height == 0) return;
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    for (font_glyph_t& glyph : font->glyphs) {
        glyph.tex_right = (glyph.tex_left + glyph.width) / w;
        glyph.tex_left = glyph.tex_left / w;
        glyph.tex_bottom = (glyph.tex_top + glyph.height) / h;
        glyph.tex_top = glyph.tex_top / h;
    }
}

}  // namespace

bool font_parse(font_data_t* font, const char* text, size_t size, const char* file_name)
{
    if (!font || (!text && size)) return false;
    current_file = file_name ? file_name : "";
    font_parser_t parser(font, text ? text : "", size);
    const bool is_parsed = parser.parse();
    current_file = NO_FILE;
    return is_parsed;
}

const char* font_parse_file_name()
{
    return current_file;
}

bool font_load_file(font_data_t* font, const char* path)
{
    if (!font || !path) return false;
    file_t* file = fs_open(string(path), FS_TYPE_TREE);
    if (!file) {
        error("[font parse] can't open %s", path);
        return false;
    }
    const uint32_t size = file->size();
    std::string text(size, '\0');
    if (size && !file->read(text.data(), size)) {
        error("[font parse] error reading %s", path);
        delete file;
        return false;
    }
    const bool is_parsed = font_parse(font, text.data(), text.size(), path);
    if (font->material_count > 0) {
        apply_image_size(font);
        font_select_material(font, nullptr, 0);
    }
    delete file;
    return is_parsed;
}

}  // namespace zelvo
