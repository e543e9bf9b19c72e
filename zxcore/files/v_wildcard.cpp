#include "zxcore/files/v_wildcard.h"

#include "platform/os/os_fs.h"
#include "zxcore/system/alloc.h"

namespace zelvo {

namespace {

// Moves to the next listed name that matches; clears the flag after the last one.
void advance(v_wildcard_t* search)
{
    search->has_entry = false;
    if (!search->handle) return;
    while (const char* name = os_dir_next(search->handle)) {
        if (!os_fs_match(search->pattern.c_str(), name)) continue;
        if (!search->name.assign(string(name))) continue;  // no memory for the name
        search->has_entry = true;
        return;
    }
}

}  // namespace

void v_wildcard_start(const char* pattern, v_wildcard_t** search)
{
    if (!search) return;
    *search = zx_create<v_wildcard_t>();
    if (!*search) return;
    const string text(pattern);
    const char* slash = nullptr;
    for (const char* p = text.c_str(); *p; ++p)
        if (*p == '/') slash = p;
    string_dyn_t dir;
    if (!slash) {
        dir.assign(string("."));
        (*search)->pattern.assign(text);
    } else {
        const size_t cut = static_cast<size_t>(slash - text.c_str());
        if (cut == 0)
            dir.assign(string("/"));
        else
            dir.copy(text, 0, 0, cut);
        (*search)->pattern.assign(string(slash + 1));
    }
    // Searches treat "*.*" as every name, with or without a dot.
    if ((*search)->pattern == "*.*") (*search)->pattern.assign(string("*"));
    if ((*search)->pattern.is_empty()) return;  // a pattern ending in "/" names nothing
    (*search)->handle = os_dir_open(dir.c_str());
    advance(*search);
}

bool v_wildcard_file(char* output, unsigned size, v_wildcard_t** search)
{
    if (!search || !*search || !(*search)->has_entry) return false;
    if (output && size > 0) {
        const char* name = (*search)->name.c_str();
        unsigned i = 0;
        for (; i + 1 < size && name[i]; ++i) output[i] = name[i];
        output[i] = '\0';
    }
    advance(*search);
    return true;
}

void v_wildcard_end(v_wildcard_t** search)
{
    if (!search || !*search) return;
    os_dir_close((*search)->handle);
    zx_destroy(*search);
    *search = nullptr;
}

}  // namespace zelvo
