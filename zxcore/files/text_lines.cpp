#include "zxcore/files/text_lines.h"

#include "zxcore/system/alloc.h"

namespace zelvo {

namespace {

// The array handed out by fs_read_text_file: its memory comes from the allocation hooks,
// and the virtual destructor of the arrays lets the caller delete it as an array_dyn_t.
class text_lines_t : public array_dyn_t<string_dyn_t>, public zx_object_t {
public:
    using zx_object_t::operator new;
    using zx_object_t::operator delete;
};

bool is_line_end(char c)
{
    return c == '\r' || c == '\n';
}

}  // namespace

array_dyn_t<string_dyn_t>* fs_read_text_file(file_t& file)
{
    const uint32_t size = file.size();
    char* text = static_cast<char*>(zx_alloc_vector(size_t(size) + 1));
    if (!text) return nullptr;
    if (!file.read(text, size)) {
        zx_free_vector(text);
        return nullptr;
    }
    text[size] = '\0';
    text_lines_t* lines = new text_lines_t;
    if (!lines) {
        zx_free_vector(text);
        return nullptr;
    }
    const char* p = text;
    while (*p) {
        while (is_line_end(*p)) ++p;
        const char* start = p;
        while (*p && !is_line_end(*p)) ++p;
        if (p == start) continue;
        string_dyn_t* line = lines->append();
        if (line) line->copy(string(start), 0, 0, size_t(p - start));
    }
    zx_free_vector(text);
    return lines;
}

void fs_write_text_file(file_t& file, const array_dyn_t<string_dyn_t>& lines)
{
    for (const string_dyn_t& line : lines) file.printf("%s\n", line.c_str());
}

}  // namespace zelvo
