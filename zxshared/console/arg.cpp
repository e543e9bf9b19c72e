/*
 * Turns one console line into null-terminated arguments packed one after another in the buffer of
 * an arg_t. separate clears the old result and hands the text to a splitter_t, whose run walks it
 * once as a small state machine and writes each kept character through put. The splitter keeps the
 * read position and the bytes used, so one splitter serves one split. quote goes the other way and
 * escapes a text to stand between double quotes.
 */
#include "zxshared/console/arg.h"

#include <cstring>

#include "zxshared/console/cvar.h"
#include "zxshared/host_api/host_api.h"

namespace zelvo {

namespace {

enum split_state_t {
    STATE_BETWEEN,   // between arguments
    STATE_WORD,      // inside an unquoted stretch of an argument
    STATE_DOUBLE,    // inside double quotes
    STATE_SINGLE,    // inside single quotes
};

bool is_name_char(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The characters of one split and where it writes.
class splitter_t {
public:
    splitter_t(arg_t& args, const char* text, const char* end, arg_lookup_fn lookup)
        : args_(args), at_(text), end_(end), lookup_(lookup)
    {
    }

    bool run(char separator, bool escapes, bool expand);

private:
    bool is_separator(char c, char separator) const { return c == separator || (separator == ' ' && c == '\t'); }
    // The arguments may take LIMIT bytes with their terminators.
    static constexpr unsigned LIMIT = arg_t::BUFFER_SIZE - 1;

    // Room for one more character and the terminator of the argument it belongs to.
    bool put(char c)
    {
        // LIMIT is 2047, so the last character is accepted with 2045 bytes used and lands at index
        // 2045, which leaves index 2046 for the terminator that end_argument writes unchecked.
        if (used_ + 2 > LIMIT) return fail();
        args_.buffer[used_++] = c;
        return true;
    }
    bool start_argument()
    {
        if (args_.argc >= static_cast<int>(arg_t::MAX_ARGS) || used_ + 1 > LIMIT)
            return fail();
        args_.argv[args_.argc++] = args_.buffer + used_;
        return true;
    }
    void end_argument() { args_.buffer[used_++] = '\0'; }
    bool fail()
    {
        // A failure inside an argument still terminates it, so the cut argument stays readable;
        // when the argument could not start, there is nothing to end.
        if (in_argument_) end_argument();
        args_.buffer[arg_t::BUFFER_SIZE - 1] = '\0';
        return false;
    }
    bool expand_variable();

    arg_t& args_;
    const char* at_;
    const char* end_;
    arg_lookup_fn lookup_;
    unsigned used_ = 0;
    bool in_argument_ = false;
};

// at_ is just past the dollar sign.
bool splitter_t::expand_variable()
{
    char name[arg_t::NAME_LIMIT + 1];
    unsigned length = 0;
    if (at_ < end_ && *at_ == '{') {
        ++at_;
        while (at_ < end_ && *at_ != '}') {
            // In braces the characters past the 31st are dropped, while a bare name stops at 31
            // and the rest stays in the argument as plain text.
            if (length < arg_t::NAME_LIMIT) name[length++] = *at_;
            ++at_;
        }
        if (at_ < end_) ++at_;
    } else {
        while (at_ < end_ && is_name_char(*at_) && length < arg_t::NAME_LIMIT) name[length++] = *at_++;
    }
    name[length] = '\0';
    args_.has_reference = true;
    if (length == 0 || !lookup_) return true;
    const cvar_t* v = lookup_(name);
    if (!v) return true;
    // The value goes straight to put and is not scanned again, so blanks, quotes or dollar signs
    // in it neither split nor expand.
    for (const char* c = v->get_string(); *c; ++c) {
        if (!put(*c)) return false;
    }
    return true;
}

bool splitter_t::run(char separator, bool escapes, bool expand)
{
    split_state_t state = STATE_BETWEEN;
    while (at_ < end_ && *at_) {
        const char c = *at_;
        if ((state == STATE_BETWEEN || state == STATE_WORD) && is_separator(c, separator)) {
            if (state == STATE_WORD) {
                end_argument();
                in_argument_ = false;
            }
            state = STATE_BETWEEN;
            ++at_;
            continue;
        }
        if (state == STATE_BETWEEN) {
            // The argument starts before its first character is judged, so "" or a lone reference
            // to an unknown variable still gives an empty argument.
            if (!start_argument()) return false;
            in_argument_ = true;
            state = STATE_WORD;
        }
        ++at_;
        if (state == STATE_SINGLE) {
            // A closing quote leads back into the word, not between arguments: 'a b'c is the
            // single argument a bc.
            if (c == '\'') state = STATE_WORD;
            else if (!put(c)) return false;
            continue;
        }
        if (state == STATE_WORD && (c == '"' || c == '\'')) {
            state = c == '"' ? STATE_DOUBLE : STATE_SINGLE;
            continue;
        }
        if (state == STATE_DOUBLE && c == '"') {
            state = STATE_WORD;
            continue;
        }
        if (escapes && c == '\\') {
            // A backslash at the very end has nothing to take and is dropped.
            if (at_ >= end_ || !*at_) break;
            if (!put(*at_++)) return false;
            continue;
        }
        if (expand && c == '$') {
            if (!expand_variable()) return false;
            continue;
        }
        if (!put(c)) return false;
    }
    if (in_argument_) end_argument();
    return true;
}

}  // namespace

bool arg_t::separate(const char* text, char separator, int length, bool escapes, bool expand,
                     arg_lookup_fn lookup)
{
    argc = 0;
    buffer[0] = '\0';
    has_reference = false;
    if (!text || length == 0 || length < -1) return true;
    const char* end = length < 0 ? text + std::strlen(text) : text + length;
    splitter_t splitter(*this, text, end, lookup ? lookup : host_api::cvar_get);
    return splitter.run(separator, escapes, expand);
}

bool arg_t::quote(mstring_t* out, const char* text)
{
    out->assign(string::EMPTY);
    char piece[3] = {};
    bool fitted = true;
    for (const char* c = text ? text : ""; *c; ++c) {
        unsigned n = 0;
        if (*c == '"' || *c == '\\' || *c == '$') piece[n++] = '\\';
        // The cast keeps bytes from 0x80 up out of the control range where char is signed.
        piece[n++] = (static_cast<unsigned char>(*c) < 0x20 && *c != '\t') ? ' ' : *c;
        piece[n] = '\0';
        fitted = out->append(piece) && fitted;
    }
    return fitted;
}

}  // namespace zelvo
