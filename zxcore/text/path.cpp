/*
 * Splits, joins and rewrites paths by finding the last separator and, after it, the last dot. The
 * splitting, composing and replacing functions on mutable strings first wrap their inputs in
 * stable_text_t, because writing one output could otherwise destroy text still to be read. They
 * then write each part and combine the results into one answer. The character-buffer functions at
 * the end have no such protection and no size check, so their callers answer for room and overlap.
 */
#include "zxcore/text/path.h"

#include <cstring>

namespace zelvo {

namespace {

constexpr size_t npos = ~size_t(0);

bool is_separator(char c)
{
    return c == '/' || c == '\\';
}

size_t last_separator(const char* text, size_t length)
{
    for (size_t i = length; i-- > 0;) {
        if (is_separator(text[i])) return i;
    }
    return npos;
}

// The index of the extension's dot at or after from, or npos.
size_t last_dot_from(const char* text, size_t length, size_t from)
{
    // Still tests the position from itself. Passing the start of the name keeps a dot in a folder,
    // as in "a.b/c", from counting.
    for (size_t i = length; i-- > from;) {
        if (text[i] == '.') return i;
    }
    return npos;
}

bool lies_in(const mstring_t* out, const string& text)
{
    if (!out || out->get_capacity() == 0) return false;
    const char* begin = out->c_str();
    // Tests the whole capacity rather than the present length, so a text that begins anywhere
    // inside the output's buffer counts, not just one at its start.
    return text.c_str() >= begin && text.c_str() < begin + out->get_capacity();
}

// An input text that stays readable while outputs are written: a private copy when the
// text lives in one of the outputs.
class stable_text_t {
public:
    // Must be built before any output is written. copy_ stays unused unless the text overlaps one
    // of up to three outputs, so the usual call makes no private copy.
    stable_text_t(const string& text, const mstring_t* a, const mstring_t* b = nullptr, const mstring_t* c = nullptr)
        : text_(text)
    {
        if (lies_in(a, text) || lies_in(b, text) || lies_in(c, text)) {
            copy_.assign(text);
            text_ = copy_;
        }
    }
    const char* c_str() const { return text_.c_str(); }
    const string& get() const { return text_; }

private:
    string_dyn_t copy_;
    string text_;
};

// out = length characters of text from start; true when they fitted. Null out: nothing.
bool write_part(mstring_t* out, const char* text, size_t start, size_t length)
{
    if (!out) return true;
    return out->copy(string(text), 0, start, length);
}

}  // namespace

bool v_fnsplit(const string& path, mstring_t* dir, mstring_t* name)
{
    const stable_text_t source(path, dir, name);
    const char* text = source.c_str();
    const size_t length = std::strlen(text);
    const size_t separator = last_separator(text, length);
    bool fitted = true;
    if (separator == npos) {
        // The &= does not short-circuit, so dir is still written after name was cut.
        fitted &= write_part(name, text, 0, length);
        fitted &= write_part(dir, text, 0, 0);
    } else {
        fitted &= write_part(name, text, separator + 1, length - separator - 1);
        fitted &= write_part(dir, text, 0, separator);
    }
    return fitted;
}

bool v_fnsplit(const string& path, mstring_t* dir, mstring_t* base, mstring_t* ext)
{
    const stable_text_t source(path, dir, base, ext);
    const char* text = source.c_str();
    const size_t length = std::strlen(text);
    const size_t separator = last_separator(text, length);
    const size_t name_start = separator == npos ? 0 : separator + 1;
    size_t dot = last_dot_from(text, length, name_start);
    // Only a bare name is exempt: ".profile" is all base, but "home/.profile" has an empty base
    // and the extension ".profile".
    if (separator == npos && dot == 0) dot = npos;
    const size_t base_end = dot == npos ? length : dot;
    bool fitted = true;
    // For "maps/a.b.tga" the separator is 4, name_start 5 and dot 8: ext is ".tga", base "a.b" and
    // dir "maps".
    fitted &= write_part(ext, text, base_end, length - base_end);
    fitted &= write_part(base, text, name_start, base_end - name_start);
    fitted &= write_part(dir, text, 0, separator == npos ? 0 : separator);
    return fitted;
}

bool v_fncompose(mstring_t* out, const string& dir, const string& name)
{
    if (!out) return false;
    const stable_text_t stable_dir(dir, out);
    const stable_text_t stable_name(name, out);
    const size_t dir_length = stable_dir.get().length();
    bool fitted = out->assign(stable_dir.get());
    // dir_length is tested first, since an empty dir has no last character. The look goes to
    // stable_dir because out may hold a cut text.
    if (dir_length && !is_separator(stable_dir.c_str()[dir_length - 1])) fitted &= out->append("/");
    fitted &= out->append(stable_name.get());
    return fitted;
}

bool v_fncompose(mstring_t* out, const string& dir, const string& name, const string& ext)
{
    if (!out) return false;
    // ext needs its guard here, before the inner call overwrites out; that call guards dir and
    // name itself.
    const stable_text_t stable_ext(ext, out);
    bool fitted = v_fncompose(out, dir, name);
    if (!stable_ext.get().is_empty()) {
        if (stable_ext.c_str()[0] != '.') fitted &= out->append(".");
        fitted &= out->append(stable_ext.get());
    }
    return fitted;
}

bool v_get_extension(const string& path, mstring_t* out)
{
    if (!out) return false;
    const stable_text_t source(path, out);
    const char* text = source.c_str();
    const size_t length = std::strlen(text);
    const size_t separator = last_separator(text, length);
    // A leading dot counts here even in a bare name, unlike in the split with ext: ".profile" is
    // returned whole.
    const size_t dot = last_dot_from(text, length, separator == npos ? 0 : separator + 1);
    if (dot == npos) return write_part(out, text, 0, 0);
    return write_part(out, text, dot, length - dot);
}

bool v_check_extension(const string& path, const string& ext)
{
    const size_t path_length = path.length();
    const size_t ext_length = ext.length();
    if (path_length < ext_length) return false;
    // Compares the tail only and asks for no dot: "tga" matches "a.tga" and "atga" alike, and an
    // empty ext matches every path.
    return std::memcmp(path.c_str() + path_length - ext_length, ext.c_str(), ext_length) == 0;
}

bool v_change_extension(mstring_t* path, const string& ext)
{
    if (!path) return false;
    const stable_text_t stable_ext(ext, path);
    const char* text = path->c_str();
    const size_t length = std::strlen(text);
    const size_t separator = last_separator(text, length);
    const size_t dot = last_dot_from(text, length, separator == npos ? 0 : separator + 1);
    if (dot != npos) path->truncate(dot);
    return path->append(stable_ext.get());
}

bool v_change_filename(mstring_t* path, const string& name)
{
    if (!path) return false;
    const stable_text_t stable_name(name, path);
    const char* text = path->c_str();
    const size_t separator = last_separator(text, std::strlen(text));
    path->truncate(separator == npos ? 0 : separator + 1);
    return path->append(stable_name.get());
}

bool v_absolutize_filename(mstring_t* out, const string& name, const string& base)
{
    if (!out) return false;
    const stable_text_t stable_name(name, out);
    const stable_text_t stable_base(base, out);
    // An empty name has its terminator here, so it falls through and gives the folder part of
    // base.
    if (is_separator(stable_name.c_str()[0])) return out->assign(stable_name.get());
    const char* base_text = stable_base.c_str();
    const size_t separator = last_separator(base_text, std::strlen(base_text));
    bool fitted = write_part(out, base_text, 0, separator == npos ? 0 : separator + 1);
    fitted &= out->append(stable_name.get());
    return fitted;
}

void v_remove_slash(mstring_t* path)
{
    if (!path) return;
    const size_t separator = last_separator(path->c_str(), path->length());
    // A separator at the end is the last one, so "a/b/" becomes "a/b", while "a/b" becomes "a".
    if (separator != npos) path->truncate(separator);
}

mstring_t* v_dos2unix(mstring_t* out, const string& src)
{
    if (!out || src.is_empty()) return out;
    // When src is out's own text, the change is made in place instead of reading and writing one
    // buffer through the copying form.
    if (src.c_str() == out->c_str()) out->replace('\\', '/');
    else out->replace(src, '\\', '/');
    return out;
}

void v_dos2unix_path(mstring_t* path)
{
    if (path) path->replace('\\', '/');
}

void v_unix2dos_path(mstring_t* path)
{
    if (path) path->replace('/', '\\');
}

// --- character-buffer forms -------------------------------------------------------------

namespace {

void write_buffer(char* out, const char* text, size_t length)
{
    if (!out) return;
    // memmove allows the ranges to overlap, and a length of 0 leaves just the terminator, which is
    // how callers write an empty part.
    std::memmove(out, text, length);
    out[length] = '\0';
}

}  // namespace

void v_fnsplit(const char* path, char* dir, char* name)
{
    if (!path) path = "";
    const char* slash = std::strrchr(path, '/');
    if (!slash) {
        write_buffer(name, path, std::strlen(path));
        write_buffer(dir, path, 0);
        return;
    }
    write_buffer(name, slash + 1, std::strlen(slash + 1));
    write_buffer(dir, path, size_t(slash - path));
}

void v_fnsplit(const char* path, char* dir, char* base, char* ext)
{
    if (!path) path = "";
    const char* slash = std::strrchr(path, '/');
    const char* name = slash ? slash + 1 : path;
    const char* dot = std::strrchr(name, '.');
    const size_t name_length = std::strlen(name);
    // dot + 1 leaves the dot out, unlike the mutable-string form. A dot in first place does count:
    // ".profile" gives an empty base and the extension "profile".
    if (dot) write_buffer(ext, dot + 1, std::strlen(dot + 1));
    else write_buffer(ext, name, 0);
    write_buffer(base, name, dot ? size_t(dot - name) : name_length);
    write_buffer(dir, path, slash ? size_t(slash - path) : 0);
}

void v_remove_slash(char* path)
{
    if (!path) return;
    const size_t length = std::strlen(path);
    // Unlike the mutable-string form, only a separator in last place goes: "a/b" stays as it is.
    if (length && is_separator(path[length - 1])) path[length - 1] = '\0';
}

char* v_dos2unix(char* dst, const char* src)
{
    if (!dst || !src || !src[0]) return dst;
    size_t i = 0;
    // Each character is read before its place is written, so dst may equal src.
    for (; src[i]; ++i) dst[i] = src[i] == '\\' ? '/' : src[i];
    dst[i] = '\0';
    return dst;
}

void v_dos2unix_path(char* path)
{
    if (!path) return;
    for (; *path; ++path) {
        if (*path == '\\') *path = '/';
    }
}

void v_unix2dos_path(char* path)
{
    if (!path) return;
    for (; *path; ++path) {
        if (*path == '/') *path = '\\';
    }
}

}  // namespace zelvo
