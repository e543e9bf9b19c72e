/*
 * Turns structure text into live entities in one pass: the scanner hands out one token at a time,
 * and the parser keeps one token of lookahead in token_ and descends by rule. Entities are built
 * while their text is read, each placed where its side's image ends and its item hung below the
 * top of the context stack; values go to the entity made last. The first failure ends the parse
 * and leaves what was made in the build for the caller.
 */
#include "zxshared/entity/esc_parser.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "zxcore/log/message.h"
#include "zxshared/entity/eblock.h"
#include "zxshared/entity/entity_base.h"
#include "zxshared/entity/entity_reg.h"
#include "zxshared/entity/entity_unit.h"
#include "zxshared/resource/c_item.h"

namespace zelvo {

namespace {

enum token_t {
    TK_END,
    TK_ESTRUCT,
    TK_SERVER,
    TK_CLIENT,
    TK_ENTITIES,
    TK_ENTITY,
    TK_EVALUES,
    TK_PINS,
    TK_CONNECT,
    TK_STRING,
    TK_OPEN,             // '{'
    TK_CLOSE,            // '}'
    TK_COLON,            // ':'
    TK_UNKNOWN,          // a character of no token
    TK_STRING_TOO_LONG,  // a string beyond MAX_STRING characters
    TK_STRING_UNENDED,   // the text ends inside a string
};

constexpr size_t MAX_STRING = 1023;
constexpr size_t CONTEXT_DEPTH = 32;  // the block and 31 nested levels

struct keyword_t {
    const char* text;
    token_t token;
};

const keyword_t keywords[] = {
    {"estruct", TK_ESTRUCT}, {"server", TK_SERVER},   {"client", TK_CLIENT}, {"entities", TK_ENTITIES},
    {"entity", TK_ENTITY},   {"evalues", TK_EVALUES}, {"pins", TK_PINS},     {"connect", TK_CONNECT},
};

bool is_blank(char c)
{
    // The newline is left out because it must be counted; '\r' is in, so a CRLF line counts once.
    return c == ' ' || c == '\t' || c == '\r';
}

char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The scanner: one token at a time; text holds the current token's text (a string's value).
class scanner_t {
public:
    scanner_t(const char* text, size_t length) : at_(text), end_(text + length) {}

    token_t next();
    const std::string& text() const { return text_; }
    int line() const { return line_; }

private:
    void skip_blanks_and_comments();
    token_t scan_string();
    // The keyword of the longest match at the current position; TK_END for none.
    token_t match_keyword(size_t* length) const;

    const char* at_;
    const char* end_;
    int line_ = 1;
    std::string text_;
};

void scanner_t::skip_blanks_and_comments()
{
    while (at_ < end_) {
        const char c = *at_;
        if (is_blank(c)) {
            ++at_;
        } else if (c == '\n') {
            ++at_;
            ++line_;
        } else if (c == '#' || (c == '/' && at_ + 1 < end_ && at_[1] == '/')) {
            while (at_ < end_ && *at_ != '\n') ++at_;
            if (at_ < end_) {
                ++at_;
                ++line_;
            }
        } else {
            return;
        }
    }
}

token_t scanner_t::match_keyword(size_t* length) const
{
    // TK_END can stand for no match since next() handles the real end before calling here. A
    // keyword needs no blank after it: "entity{" and even "serverclient" split into their tokens.
    token_t best = TK_END;
    size_t best_length = 0;
    for (const keyword_t& keyword : keywords) {
        const size_t n = std::strlen(keyword.text);
        // A keyword no longer than the best so far cannot win; the length test keeps the
        // comparison inside the text, which need not be terminated.
        if (n <= best_length || static_cast<size_t>(end_ - at_) < n) continue;
        size_t i = 0;
        while (i < n && lower(at_[i]) == keyword.text[i]) ++i;
        if (i == n) {
            best = keyword.token;
            best_length = n;
        }
    }
    *length = best_length;
    return best;
}

token_t scanner_t::scan_string()
{
    ++at_;
    while (at_ < end_ && *at_ != '"') {
        // The backslash is dropped and the character behind it taken as it is, so \" adds a quote
        // instead of ending the string, and \n gives the letter n.
        if (*at_ == '\\' && at_ + 1 < end_) ++at_;
        // Tested before the append: 1,023 characters pass, one more fails.
        if (text_.size() == MAX_STRING) return TK_STRING_TOO_LONG;
        text_.push_back(*at_++);
    }
    if (at_ == end_) return TK_STRING_UNENDED;
    ++at_;
    return TK_STRING;
}

token_t scanner_t::next()
{
    text_.clear();
    skip_blanks_and_comments();
    if (at_ == end_) {
        line_ = 1;
        return TK_END;
    }
    const char c = *at_;
    if (c == '"') return scan_string();
    if (c == '{' || c == '}' || c == ':') {
        text_.assign(1, c);
        ++at_;
        return c == '{' ? TK_OPEN : c == '}' ? TK_CLOSE : TK_COLON;
    }
    size_t length = 0;
    const token_t keyword = match_keyword(&length);
    if (keyword != TK_END) {
        text_.assign(at_, length);
        at_ += length;
        return keyword;
    }
    text_.assign(1, c);
    ++at_;
    error("unknown token : '%s' at line %d", text_.c_str(), line_);
    return TK_UNKNOWN;
}

// The recursive-descent parser with the semantic actions. Every rule answers false once the
// parse has failed (the message is logged where it fails).
class parser_t {
public:
    parser_t(const char* text, size_t length, esc_build_t& build) : scanner_(text, length), build_(build) {}

    bool parse_input();

private:
    bool fail(const char* reason);
    bool advance();
    bool expect(token_t token);
    bool parse_estruct();
    bool parse_part(token_t side);
    bool parse_entity_tree();
    bool parse_entity_def();
    bool parse_evalues();
    bool parse_pins();
    bool start_entity(const char* class_name);
    void define_value(const std::string& name, const std::string& value);

    scanner_t scanner_;
    esc_build_t& build_;
    token_t token_ = TK_END;
    esc_side_t* side_ = nullptr;
    int is_server_ = 0;
    c_item_t* context_[CONTEXT_DEPTH] = {};
    size_t context_count_ = 0;
    entity_base_t* entity_ = nullptr;
};

bool parser_t::fail(const char* reason)
{
    const char* item_name = context_count_ ? context_[0]->get_name() : "(none)";
    error("[estruct parse] %s in (%s) at line %d - token [%s]", reason, item_name, scanner_.line(),
          scanner_.text().c_str());
    return false;
}

bool parser_t::advance()
{
    // End of text and unknown characters count as success here; the rule that meets them rejects
    // them.
    token_ = scanner_.next();
    if (token_ == TK_STRING_TOO_LONG) return fail("string too long");
    if (token_ == TK_STRING_UNENDED) return fail("syntax error");
    return true;
}

bool parser_t::expect(token_t token)
{
    if (token_ != token) return fail("syntax error");
    return advance();
}

bool parser_t::parse_input()
{
    if (!advance()) return false;
    while (token_ != TK_END) {
        if (!expect(TK_ESTRUCT) || !expect(TK_OPEN) || !parse_estruct() || !expect(TK_CLOSE)) return false;
    }
    return true;
}

bool parser_t::parse_estruct()
{
    if (token_ != TK_SERVER && token_ != TK_CLIENT) return fail("syntax error");
    const token_t first = token_;
    if (!parse_part(first)) return false;
    const token_t other = first == TK_SERVER ? TK_CLIENT : TK_SERVER;
    // The second part is optional and must be the other side; a repeated first side is left for
    // the caller's expect(TK_CLOSE) to refuse.
    return token_ != other || parse_part(other);
}

bool parser_t::parse_part(token_t side)
{
    if (!advance()) return false;
    if (token_ != TK_OPEN) return fail("syntax error");
    // Side and stack are set before the entities are read, since start_entity() takes image,
    // factory and parent from them. The image's size is not reset, so a later section adds behind
    // the earlier entities.
    is_server_ = side == TK_SERVER ? 1 : 0;
    side_ = is_server_ ? &build_.server : &build_.client;
    context_[0] = side_->block;
    context_count_ = 1;
    if (!advance() || !parse_entity_tree()) return false;
    if (token_ == TK_PINS) {
        if (!advance() || !expect(TK_OPEN) || !parse_pins() || !expect(TK_CLOSE)) return false;
    }
    return expect(TK_CLOSE);
}

bool parser_t::parse_entity_tree()
{
    if (!expect(TK_ENTITIES) || !expect(TK_OPEN)) return false;
    while (token_ == TK_ENTITY) {
        if (!parse_entity_def()) return false;
    }
    return expect(TK_CLOSE);
}

bool parser_t::parse_entity_def()
{
    if (!advance()) return false;
    if (token_ != TK_STRING) return fail("syntax error");
    // Copied because the next advance() clears the scanner's text.
    const std::string class_name = scanner_.text();
    if (!advance()) return false;
    if (token_ != TK_OPEN) return fail("syntax error");
    // The entity must exist before its evalues, which define_value() writes into entity_. Nested
    // entities replace entity_, which does no harm because they come after the evalues.
    if (!start_entity(class_name.c_str())) return false;
    if (!advance() || !expect(TK_EVALUES) || !expect(TK_OPEN) || !parse_evalues() || !expect(TK_CLOSE)) return false;
    if (token_ == TK_ENTITIES) {
        // Slot 0 holds the block, leaving 31 for enclosing entities; another push would run past
        // the array.
        if (context_count_ == CONTEXT_DEPTH) return fail("nesting too deep");
        context_[context_count_++] = entity_->own_item;
        if (!parse_entity_tree()) return false;
        --context_count_;
    }
    return expect(TK_CLOSE);
}

bool parser_t::parse_evalues()
{
    while (token_ == TK_STRING) {
        const std::string name = scanner_.text();
        if (!advance() || !expect(TK_COLON)) return false;
        if (token_ != TK_STRING) return fail("syntax error");
        // Must come before the advance, which would overwrite the value's text.
        define_value(name, scanner_.text());
        if (!advance()) return false;
    }
    return true;
}

bool parser_t::parse_pins()
{
    while (token_ == TK_CONNECT) {
        if (!advance() || !expect(TK_OPEN)) return false;
        for (int end = 0; end < 2; ++end) {
            if (!expect(TK_STRING) || !expect(TK_COLON) || !expect(TK_STRING)) return false;
        }
        if (!expect(TK_CLOSE)) return false;
    }
    return true;
}

// The offset of the new entity counts from the data of the item on top of the context stack:
// the image's end less the offsets of the items on the stack (the block item has none).
bool parser_t::start_entity(const char* class_name)
{
    const entity_reg_t* record = entity_get_struct(class_name);
    if (!record) {
        error("trying to create unknown entity [%s]", class_name);
        return fail("unable to continue");
    }
    const uint32_t size = is_server_ ? record->server_size : record->client_size;
    // Written as a subtraction so that a large size cannot wrap a sum; it relies on the used bytes
    // staying within the image, which this check preserves.
    if (size > EBLOCK_IMAGE_SIZE - side_->size) return fail("block too large");
    uint8_t* place = side_->image + side_->size;
    // A class missing on this side has size 0, so it passes the check above and is refused here by
    // the null result.
    entity_base_t* entity = entity_create(record, is_server_ != 0, place);
    if (!entity) return fail("unable to create entity");
    // Recorded before the item is asked for, so the caller can still destroy the entity if that
    // fails.
    build_.entities.push_back(entity);
    c_item_t* item = alloc_entity_item(record);
    if (!item) return fail("unable to create entity");
    // The item's data holds an offset from the parent here, not an address. Take A at image offset
    // 64 (96 bytes), B nested in it (40 bytes) and C nested in B: A keeps 64, B starts at 160 and
    // keeps 160 - 64 = 96, C starts at 200 and keeps 200 - 64 - 96 = 40.
    uintptr_t offset = side_->size;
    for (size_t i = 1; i < context_count_; ++i) offset -= reinterpret_cast<uintptr_t>(context_[i]->data);
    item->data = reinterpret_cast<void*>(offset);
    item->size = size;
    side_->size += size;
    entity->own_item = item;
    entity->server = is_server_;
    c_item_t* parent = context_[context_count_ - 1];
    parent->server->add_child(parent, item);
    entity_ = entity;
    return true;
}

// A rid is counted when it fits the 16-bit member it is stored in; one above it is said.
void parser_t::define_value(const std::string& name, const std::string& value)
{
    if (name == "rid") {
        errno = 0;
        // Base 0 takes prefixes: "0x10" counts as 16 and "010" as 8. Text without a number yields
        // 0 and counts as rid 0.
        const long rid = std::strtol(value.c_str(), nullptr, 0);
        // Rids 3, 7 and 5 leave max_rid at 7; a rid of -1 is passed over without a warning.
        if (errno == 0 && rid >= 0 && rid <= INT16_MAX && rid > build_.max_rid) build_.max_rid = static_cast<int>(rid);
        if (errno != 0 || rid > INT16_MAX)
            warning("[estruct parse] rid '%s' at line %d lies above 32767: the block's rid count leaves it out",
                    value.c_str(), scanner_.line());
    }
    // The entity is given the value whatever the rid count made of it; an unknown name only brings
    // a warning and parsing goes on.
    if (entity_->set_value_table(name.c_str(), value.c_str()) < 0)
        warning("trying to set unknown evalue [%s]", name.c_str());
}

}  // namespace

bool esc_parse(const char* text, size_t length, esc_build_t& build)
{
    parser_t parser(text, length, build);
    return parser.parse_input();
}

}  // namespace zelvo
