/*
 * Turns definition text into tokens, one for each call of next(). The inputs form a stack: an
 * include directive pushes the named file over the text that holds it, and at that file's end
 * next() pops it and goes on behind the directive, so the caller sees one stream. The scan helpers
 * move the position of the top input and leave the token's text in text_. Names share one buffer
 * that the next name overwrites, while strings stay in the arena. Failures that stop the scan go
 * through end_input(), after which next() returns the end token on every call.
 */
#include "zxshared/def/def_scanner.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "zxcore/files/fs.h"
#include "zxcore/log/message.h"
#include "zxshared/def/def_arena.h"

namespace zelvo {

namespace {

const char INCLUDE_DIRECTIVE[] = "@include";
constexpr size_t INCLUDE_DIRECTIVE_LENGTH = sizeof INCLUDE_DIRECTIVE - 1;

bool is_name_char(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '(' ||
           c == ')' || c == '-';
}

// The position after the name that starts at start: groups of name characters joined by
// single dots.
size_t name_end(const char* text, size_t size, size_t start)
{
    size_t i = start;
    while (i < size && is_name_char(text[i])) ++i;
    // A dot is taken only when a name character follows it, so a trailing dot is left to become
    // its own token: for "ab.c." the result is 4, the index of the last dot.
    while (i + 1 < size && text[i] == '.' && is_name_char(text[i + 1])) {
        i += 2;
        while (i < size && is_name_char(text[i])) ++i;
    }
    return i;
}

// The position of the next double quote from start on, or size.
size_t quote_end(const char* text, size_t size, size_t start)
{
    // start equals size when the opening quote is the last character; the test then skips the
    // search and reports no quote.
    const void* quote = start < size ? std::memchr(text + start, '"', size - start) : nullptr;
    return quote ? static_cast<size_t>(static_cast<const char*>(quote) - text) : size;
}

}  // namespace

def_scanner_t::def_scanner_t(const char* text, size_t length, const string& directory, const string& file_name,
                             def_arena_t& arena)
    : directory_(directory), arena_(arena)
{
    inputs_[0].text = text;
    // A null text counts as empty, whatever length was passed, so the first next() gives the end
    // token.
    inputs_[0].size = text ? length : 0;
    inputs_[0].file_name.assign(file_name);
}

// A parser that stops at an error can leave included files open; their contents are freed here.
def_scanner_t::~def_scanner_t()
{
    while (depth_ > 0) pop_input();
}

void def_scanner_t::report(const char* format, ...)
{
    string_dyn_t text;
    text.printf("[def scan] %s:%u ", get_file_name(), get_line());
    string_dyn_t detail;
    va_list args;
    va_start(args, format);
    // The detail is formatted on its own and printed through "%s" below, so a percent sign from
    // the scanned text or a path is never taken as a format.
    detail.vprintf(format, args);
    va_end(args);
    text.append(detail);
    error("%s", text.c_str());
}

def_token_t def_scanner_t::set_token(def_token_t token, const char* text)
{
    text_ = text;
    return token;
}

def_token_t def_scanner_t::next()
{
    for (;;) {
        if (ended_) return set_token(DEF_TOKEN_END, "");
        def_scan_input_t& in = inputs_[depth_];
        if (in.position >= in.size) {
            // The outermost input is not popped, since messages still need its file name and line
            // at the end.
            if (depth_ == 0) {
                ended_ = true;
            } else {
                pop_input();
            }
            continue;
        }
        const size_t at = in.position;
        const char c = in.text[at];
        const char after = at + 1 < in.size ? in.text[at + 1] : '\0';
        switch (c) {
        case ' ':
        case '\t':
        case '\r':
            ++in.position;
            continue;
        case '\n':
            ++in.position;
            ++in.line;
            continue;
        case '#':
            skip_comment();
            continue;
        case '/':
            // Comments are tested before root names. A slash followed by neither a slash nor a
            // name character falls through to the unknown token report.
            if (after == '/') {
                skip_comment();
                continue;
            }
            if (at + 1 < in.size && is_name_char(after)) return scan_name(at, true);
            break;
        case '@':
            // The size test comes first so that the comparison cannot read past the end of the
            // text.
            if (in.size - at >= INCLUDE_DIRECTIVE_LENGTH &&
                std::memcmp(in.text + at, INCLUDE_DIRECTIVE, INCLUDE_DIRECTIVE_LENGTH) == 0) {
                in.position += INCLUDE_DIRECTIVE_LENGTH;
                include_directive();
                continue;
            }
            break;
        case '"':
            return scan_string();
        case '{':
            ++in.position;
            return set_token(DEF_TOKEN_OPEN, "{");
        case '}':
            ++in.position;
            return set_token(DEF_TOKEN_CLOSE, "}");
        case ':':
            ++in.position;
            return set_token(DEF_TOKEN_COLON, ":");
        case '.':
            ++in.position;
            return set_token(DEF_TOKEN_DOT, ".");
        default:
            if (is_name_char(c)) return scan_name(at, false);
            break;
        }
        const char unknown[2] = {c, '\0'};
        report("unknown token : '%s'", unknown);
        // Stepping over the unknown character keeps the loop moving forward.
        ++in.position;
    }
}

def_token_t def_scanner_t::scan_name(size_t start, bool root)
{
    def_scan_input_t& in = inputs_[depth_];
    const size_t end = name_end(in.text, in.size, root ? start + 1 : start);
    const size_t length = end - start;
    // The position passes the whole name even when the copy below is cut, so the rest of a long
    // name does not come back as another token.
    in.position = end;
    const size_t kept = length < DEF_NAME_MAX ? length : DEF_NAME_MAX;
    std::memcpy(name_, in.text + start, kept);
    name_[kept] = '\0';
    if (root) return set_token(DEF_TOKEN_ROOT_NAME, name_);
    // Keywords are matched on the full length, so "def.x", with length 5, stays a name; root names
    // have returned already, which makes "/def" a root name.
    if (length == 3 && std::memcmp(name_, "def", 3) == 0) return set_token(DEF_TOKEN_DEF, "def");
    if (length == 7 && std::memcmp(name_, "extdefs", 7) == 0) return set_token(DEF_TOKEN_EXTDEFS, "extdefs");
    return set_token(DEF_TOKEN_NAME, name_);
}

// Called with the position on the opening quote. For a quote at 10 followed by ab, start is 11,
// end is 13, length is 2 and scanning resumes at 14. An overlong string loses its tail, but
// scanning still resumes behind its closing quote.
def_token_t def_scanner_t::scan_string()
{
    def_scan_input_t& in = inputs_[depth_];
    const size_t start = in.position + 1;
    const size_t end = quote_end(in.text, in.size, start);
    size_t length = end - start;
    if (length > DEF_STRING_MAX) {
        report("string length exceeds buffer size (%zu bytes)", DEF_STRING_MAX + 1);
        length = DEF_STRING_MAX;
    }
    if (end >= in.size) {
        report("unterminated string constant");
        // This ends the whole scan, including the files around an included one, so the parser gets
        // the end token and not the outer file's text.
        end_input();
        return set_token(DEF_TOKEN_END, "");
    }
    in.position = end + 1;
    const char* text = arena_.store(in.text + start, length);
    if (!text) {
        report("no memory for a string of %zu characters", length);
        end_input();
        return set_token(DEF_TOKEN_END, "");
    }
    return set_token(DEF_TOKEN_STRING, text);
}

void def_scanner_t::skip_comment()
{
    def_scan_input_t& in = inputs_[depth_];
    const void* line_end = std::memchr(in.text + in.position, '\n', in.size - in.position);
    if (!line_end) {
        in.position = in.size;
        return;
    }
    // The line feed is consumed together with the comment, so it has to be counted here; next()
    // will not see it.
    in.position = static_cast<size_t>(static_cast<const char*>(line_end) - in.text) + 1;
    ++in.line;
}

void def_scanner_t::include_directive()
{
    char name[DEF_NAME_SIZE];
    if (scan_include_name(name)) open_include(name);
}

// Skips to the opening quote (reporting what is neither blank nor quote) and reads the
// name up to the closing one. False when the directive is dropped.
bool def_scanner_t::scan_include_name(char* name)
{
    def_scan_input_t& in = inputs_[depth_];
    for (;;) {
        if (in.position >= in.size) return false;
        const char c = in.text[in.position++];
        if (c == '"') break;
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
        const char unknown[2] = {c, '\0'};
        report("unknown token : '%s'", unknown);
    }
    const size_t start = in.position;
    const size_t end = quote_end(in.text, in.size, start);
    const size_t length = end - start;
    if (length >= DEF_NAME_SIZE) report("string length exceeds buffer size (%zu bytes)", size_t(DEF_NAME_SIZE));
    if (end >= in.size) {
        report("unterminated string constant");
        end_input();
        return false;
    }
    in.position = end + 1;
    // An overlong name is dropped, not cut, as a cut name could open a different file. The
    // position is already behind the closing quote, so scanning goes on after the directive.
    if (length >= DEF_NAME_SIZE) return false;
    std::memcpy(name, in.text + start, length);
    name[length] = '\0';
    return true;
}

void def_scanner_t::open_include(const char* name)
{
    // Slot 0 holds the text itself and the includes use slots 1 to DEF_INCLUDE_MAX, so one more
    // would overrun inputs_. This also stops a file that includes itself.
    if (depth_ == DEF_INCLUDE_MAX) {
        report("include nested too deeply");
        end_input();
        return;
    }
    string_dyn_t path;
    if (name[0] != '/') {
        path.assign(directory_);
        path.append("/");
    }
    path.append(name);
    if (path.length() > DEF_NAME_MAX) {
        error("[def] the path '%s' is longer than %u characters", path.c_str(), DEF_NAME_MAX);
        report("can't load : %s", path.c_str());
        return;
    }
    file_t* file = fs_open(path, FS_TYPE_TREE);
    const uint32_t size = file ? file->size() : 0;
    // At least one byte is requested, so that a null content means a failure and not an empty
    // file.
    char* content = file ? static_cast<char*>(std::malloc(size ? size : 1)) : nullptr;
    const bool is_read = content && file->read(content, size);
    delete file;
    if (!is_read) {
        std::free(content);
        report("can't load : %s", path.c_str());
        return;
    }
    def_scan_input_t& in = inputs_[++depth_];
    in.text = content;
    in.size = size;
    in.position = 0;
    in.line = 1;
    // The input now owns the content, and pop_input() frees it.
    in.owned = content;
    in.file_name.assign(path);
}

// Needs depth_ above 0. Pointers into the popped file's text are invalid afterwards, which is why
// tokens point to name_, the arena or literals instead.
void def_scanner_t::pop_input()
{
    def_scan_input_t& in = inputs_[depth_];
    std::free(in.owned);
    in.owned = nullptr;
    in.text = nullptr;
    in.size = 0;
    --depth_;
}

void def_scanner_t::end_input()
{
    while (depth_ > 0) pop_input();
    // The outermost input may still have unread text; this flag is what keeps next() from scanning
    // it.
    ended_ = true;
}

}  // namespace zelvo
