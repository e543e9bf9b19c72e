// The reader of "#var" declarations: a recursive-descent parser over r_param_scanner_t.
#include <algorithm>
#include <cstring>

#include "rendbase/r_param.h"
#include "rendbase/r_param_scanner.h"
#include "zxcore/log/message.h"

namespace zelvo {

namespace {

// What one declaration's binding column says.
struct r_binding_read_t {
    bool is_ignored = false;  // a varying or an output: the declaration adds nothing
    // These defaults serve bindings that give only part of the data: an element name alone stays a
    // constant at index 0 with size 0.
    unsigned kind = R_PARAM_CONSTANT;
    unsigned index = 0;
    unsigned size = 0;
    string_fixed_t<R_PARAM_ELEMENT_MAX + 1> element;
};

// Keeps one token of lookahead in token_: a method looks at it and moves on once it is accepted. A
// mismatch is reported by fail(), and its false is passed straight up through the callers, so the
// first syntax error gives one message and ends the parse.
class r_param_parser_t {
public:
    r_param_parser_t(const char* item_name, const char* text, size_t length, r_param_info_t* info)
        : item_name_(item_name ? item_name : ""), scanner_(text, length), info_(info)
    {
        // Loads the first token, because parse_text looks at token_ before it advances.
        advance();
    }

    // text: declarations among lines that are skipped.
    bool parse_text()
    {
        // After a declaration's end of line the scanner is back to skipping lines, so the token
        // here is the next "#var" or the end of the text.
        while (token_.kind == R_TOKEN_VAR)
            if (!parse_declaration()) return false;
        return true;
    }

private:
    // "#var" type name ":" columns, up to the end of its line.
    bool parse_declaration()
    {
        advance();
        if (token_.kind != R_TOKEN_TYPE) return fail();
        const unsigned type = unsigned(token_.value);
        advance();
        string_fixed_t<R_PARAM_NAME_MAX + 1> name;
        if (!parse_name(&name) || !expect(R_TOKEN_COLON)) return false;

        r_binding_read_t binding;
        // Stays 1 when the short form stops after its binding, so such a parameter is added.
        long long used = 1;
        // The name's colon is already taken. Another colon here means an empty semantics column,
        // and one more means the binding is empty too, as in "#var float x : : : -1 : 1".
        if (token_.kind == R_TOKEN_COLON) {
            advance();
            if (token_.kind == R_TOKEN_COLON) {
                advance();
                if (!parse_index_and_used(&used) || !expect(R_TOKEN_EOL)) return false;
                warning("[r_param_parse] unused binding (%s)", name.c_str());
                return true;
            }
            if (!parse_binding(&binding) || !expect(R_TOKEN_COLON) || !parse_index_and_used(&used)) return false;
        } else if (token_.kind == R_TOKEN_SEMANTICS) {
            // The semantics text is not stored; it only has to stand in its place.
            advance();
            if (!expect(R_TOKEN_COLON) || !parse_binding(&binding) || !expect(R_TOKEN_COLON) ||
                !parse_index_and_used(&used))
                return false;
        } else {
            // In the short form the structure index and the used number may be left out, but only
            // both together.
            if (!parse_binding(&binding)) return false;
            if (token_.kind != R_TOKEN_EOL && (!expect(R_TOKEN_COLON) || !parse_index_and_used(&used))) return false;
        }
        if (!expect(R_TOKEN_EOL)) return false;
        // The table is touched only after the whole line has been accepted, so a line with a
        // syntax error adds nothing. A used number of 0 drops the declaration without a message.
        if (used != 0 && !binding.is_ignored) add(type, name, binding);
        return true;
    }

    // identifier, identifier "[" n "]", or identifier "[" n "]" "<null atom>" "[" m "]".
    bool parse_name(mstring_t* name)
    {
        if (token_.kind != R_TOKEN_IDENTIFIER) return fail();
        string_fixed_t<R_PARAM_NAME_MAX + 1> identifier;
        token_text(&identifier);
        advance();
        if (token_.kind != R_TOKEN_OPEN) {
            name->assign(identifier);
            return true;
        }
        long long first = 0;
        if (!parse_subscript(&first)) return false;
        // The marker joins two subscripts: "tex[1]<null atom>[2]" becomes the name "tex[1][2]",
        // while "tex[1]" alone keeps one.
        if (token_.kind != R_TOKEN_NULL_ATOM) {
            name->printf("%s[%d]", identifier.c_str(), int(first));
            return true;
        }
        advance();
        long long second = 0;
        if (!parse_subscript(&second)) return false;
        name->printf("%s[%d][%d]", identifier.c_str(), int(first), int(second));
        return true;
    }

    bool parse_subscript(long long* value)
    {
        // The && chain stops at the first mismatch, so only that token is reported.
        return expect(R_TOKEN_OPEN) && integer(value) && expect(R_TOKEN_CLOSE);
    }

    // structure index ":" used.
    bool parse_index_and_used(long long* used)
    {
        // Read to get past its column and then dropped. A value of -1 is fine, since integer
        // tokens may carry a sign.
        long long structure_index = 0;
        return integer(&structure_index) && expect(R_TOKEN_COLON) && integer(used);
    }

    // Reads one binding column and leaves token_ on whatever follows it. Fields that a case does
    // not set keep the defaults of r_binding_read_t.
    bool parse_binding(r_binding_read_t* binding)
    {
        long long first = 0;
        long long second = 0;
        switch (token_.kind) {
        case R_TOKEN_TEXUNIT:
            return set(binding, R_PARAM_TEXTURE_UNIT, token_.value, 1);
        case R_TOKEN_ATTRIBUTE:
            return set(binding, R_PARAM_ATTRIBUTE, token_.value, 1);
        case R_TOKEN_NULL:
            return set(binding, R_PARAM_CONSTANT, R_PARAM_NO_INDEX, 0);
        case R_TOKEN_IGNORED:
            // The caller still parses the remaining columns, so an ignored declaration must be
            // well formed too.
            binding->is_ignored = true;
            advance();
            return true;
        case R_TOKEN_CREG:
            // The scanner's token covers only the "c", so the bracket is read as an ordinary
            // subscript. "c[4], 2" gives index 4 and size 2; "c[4]" gives size 1.
            advance();
            if (!parse_subscript(&first)) return false;
            binding->kind = R_PARAM_CONSTANT;
            binding->index = unsigned(first);
            binding->size = 1;
            return token_.kind != R_TOKEN_COMMA || parse_size(binding);
        case R_TOKEN_GLOBAL_CONST:
            advance();
            if (!integer(&first)) return false;
            binding->index = unsigned(first);
            binding->size = 1;
            return true;
        case R_TOKEN_STAGE_CONST:
            advance();
            if (!integer(&first) || !parse_subscript(&second)) return false;
            // An integer of 1 with a subscript of 3 gives 1 + 2 * 3 + 2 = 9.
            binding->index = unsigned(first) + 2u * unsigned(second) + 2u;  // 32-bit, as registers are
            binding->size = 1;
            return true;
        case R_TOKEN_IDENTIFIER:
            // Only a name is given, so the index stays 0, and the size stays 0 too unless a comma
            // and a number follow.
            token_text(&binding->element);
            advance();
            return token_.kind != R_TOKEN_COMMA || parse_size(binding);
        case R_TOKEN_COMMA:
            // A size with nothing before it: ", 4" leaves index 0 and sets size 4.
            return parse_size(binding);
        default:
            return fail();
        }
    }

    // "," size.
    bool parse_size(r_binding_read_t* binding)
    {
        advance();
        long long size = 0;
        if (!integer(&size)) return false;
        binding->size = unsigned(size);
        return true;
    }

    // Takes a one-token binding.
    bool set(r_binding_read_t* binding, unsigned kind, long long index, unsigned size)
    {
        binding->kind = kind;
        binding->index = unsigned(index);
        binding->size = size;
        advance();
        return true;
    }

    // Merges declarations by name: a new name gets an entry of its own, and a known one gains a
    // further binding.
    void add(unsigned type, const string& name, const r_binding_read_t& binding)
    {
        r_param_binding_t record;
        record.index = binding.index;
        record.element.assign(binding.element);
        record.element_length = unsigned(binding.element.length());

        const unsigned address = info_->get_address(name);
        if (address != R_PARAM_NO_INDEX) {
            r_param_entry_t& entry = (*info_)[address];
            // Type and size must both agree with the first declaration. If "c[0], 4" is followed
            // by "c[4]" for the same name, 4 is compared with 1, and the second line is dropped
            // with a warning while parsing goes on.
            if (entry.type != type || entry.size != binding.size) {
                warning("[param parse] %s : %s with ambiguous types!", item_name_, name.c_str());
                return;
            }
            entry.bindings.append(record);
            return;
        }
        r_param_entry_t* entry = info_->append();
        // When no entry can be had, the parameter is left out but the parse does not fail.
        if (!entry) return;
        entry->type = type;
        entry->size = binding.size;
        entry->name.assign(name);
        entry->kind = binding.kind;
        entry->bindings.append(record);
    }

    // Writes value only on success; on a mismatch the caller's initial value stays.
    bool integer(long long* value)
    {
        if (token_.kind != R_TOKEN_INTEGER) return fail();
        *value = token_.value;
        advance();
        return true;
    }

    bool expect(r_token_kind_t kind)
    {
        if (token_.kind != kind) return fail();
        advance();
        return true;
    }

    // The token's text, cut to what out holds (at most R_PARAM_NAME_MAX characters).
    void token_text(mstring_t* out) const
    {
        char text[R_PARAM_NAME_MAX + 1];
        const size_t length = std::min(token_.length, size_t(R_PARAM_NAME_MAX));
        // The token points into the program text and has no terminator of its own, so it is copied
        // and terminated before it becomes a string.
        std::memcpy(text, token_.text, length);
        text[length] = '\0';
        out->assign(string(text));
    }

    void advance() { token_ = scanner_.next(); }

    bool fail()
    {
        // The token is printed by its length because no terminator follows it in the text.
        error("[param parse] %s in (%s) at line %d - token [%.*s]", "syntax error", item_name_, scanner_.line(),
              int(token_.length), token_.text);
        return false;
    }

    // Kept as a pointer, so the caller's name must outlive the parser.
    const char* item_name_;
    r_param_scanner_t scanner_;
    r_param_info_t* info_;
    r_token_t token_;
};

}  // namespace

// A text without "#var" lines, even an empty one, succeeds and adds nothing.
bool r_param_parse_text(const char* item_name, const char* text, size_t length, r_param_info_t* info)
{
    if (!text) return false;
    r_param_parser_t parser(item_name, text, length, info);
    return parser.parse_text();
}

}  // namespace zelvo
