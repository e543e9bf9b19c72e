/*
 * Keeps a table of named substances, loaded from a text file and shared by counted users. The path
 * has to be set before the first request, which reads the whole file, cuts it in place into tokens
 * and enters them as index and name pairs. Lookups then work on the table directly, and the last
 * release empties it. Path, table and count are plain globals used without a lock.
 */
#include "zxcore/parser/substance_db.h"

#include <cstdint>
#include <cstdlib>
#include <new>

#include "zxcore/files/fs.h"
#include "zxcore/log/message.h"
#include "zxcore/strings/mstring.h"
#include "zxcore/system/alloc.h"

namespace zelvo {

namespace {

struct substance_slot_t {
    uint32_t hash = 0;
    string_dyn_t name;      // empty for an unused slot
    void* data = nullptr;   // the user's, never touched here
};

substance_slot_t table[SUBSTANCE_COUNT];
uint32_t reference_count = 0;
string_fixed_t<256> substance_file;

// Multiplies by 31 and wraps modulo 2^32; "ab" gives 97*31 + 98 = 3105. The cast keeps the result
// the same whether char is signed or not.
uint32_t substance_hash(const string& name)
{
    uint32_t h = 0;
    for (const char* c = name.c_str(); *c; ++c) h = h * 31 + static_cast<unsigned char>(*c);
    return h;
}

void clear_table()
{
    for (substance_slot_t& slot : table) {
        // A fresh string gives the old buffer back instead of keeping it for the next fill.
        slot.name.~string_dyn_t();
        ::new (&slot.name) string_dyn_t();
        slot.hash = 0;
        // The pointer is dropped, not freed: its owner must release the data before the last
        // reference goes.
        slot.data = nullptr;
    }
}

bool is_separator(char c)
{
    // A space does not separate, so "wet sand" stays one name.
    return c == ':' || c == '\r' || c == '\n' || c == '\t';
}

// The next token of the NUL-terminated text at *cursor, terminated in place; null when the
// text has no more.
char* next_token(char** cursor)
{
    char* p = *cursor;
    while (*p && is_separator(*p)) ++p;
    if (!*p) {
        *cursor = p;
        return nullptr;
    }
    char* token = p;
    while (*p && !is_separator(*p)) ++p;
    // Steps past the separator just overwritten. At the end of the text the cursor stays on the
    // NUL, so the next call returns null.
    if (*p) *p++ = '\0';
    *cursor = p;
    return token;
}

void enter_pairs(char* text)
{
    char* cursor = text;
    for (;;) {
        const char* index_token = next_token(&cursor);
        if (!index_token) return;
        const char* name = next_token(&cursor);
        if (!name) return;
        // Base 0 accepts prefixes: "0x10" is 16 and "010" is 8.
        const long index = std::strtol(index_token, nullptr, 0);
        if (index < 0 || index >= static_cast<long>(SUBSTANCE_COUNT)) {
            error("invalid index for substance %s in file %s", name, substance_file.c_str());
            // Both tokens of the pair are already consumed, so reading resumes at the next index.
            continue;
        }
        substance_slot_t& slot = table[index];
        // When an index occurs twice, the later name replaces the earlier one.
        slot.name.assign(string(name));
        slot.hash = substance_hash(slot.name);
    }
}

void read_substance_file()
{
    file_t* file = fs_open(substance_file, FS_TYPE_TREE);
    if (!file) {
        error("can't read substance file %s", substance_file.c_str());
        return;
    }
    const uint32_t size = file->size();
    char* text = static_cast<char*>(zx_alloc_vector(size_t(size) + 1));
    // A short read is a broken file, not a shorter table.
    if (!text || !file->read(text, size)) {
        error("can't read substance file %s", substance_file.c_str());
        zx_free_vector(text);
        delete file;
        return;
    }
    delete file;
    text[size] = '\0';
    enter_pairs(text);
    zx_free_vector(text);
}

}  // namespace

void set_substance_file(const string& path)
{
    // A path that does not fit also clears the previous one, so neither a truncated nor an
    // outdated path is opened.
    if (path.length() >= substance_file.get_capacity()) {
        error("[substance] substance file path is too long: %s", path.c_str());
        substance_file.assign(string::EMPTY);
        return;
    }
    substance_file.assign(path);
}

void substance_db_request()
{
    // Only the step from 0 to 1 loads. A failed load still counts as a reference, so it is not
    // retried until all users have released.
    if (reference_count++ > 0) return;
    clear_table();
    read_substance_file();
}

void substance_db_release()
{
    // Tested before the decrement, because an unsigned 0 would wrap to 4294967295.
    if (reference_count == 0) {
        v_abort_fail("[substance] substance_db_release without a request", __FILE__, __LINE__, __func__);
        return;
    }
    if (--reference_count == 0) clear_table();
}

const string& substance_idx2name(unsigned index)
{
    return index < SUBSTANCE_COUNT ? table[index].name : string::EMPTY;
}

unsigned substance_name2idx(const string& name)
{
    const uint32_t hash = substance_hash(name);
    // The hash spares most string comparisons, and the name check settles collisions. Of duplicate
    // names the lowest index wins.
    for (unsigned i = 0; i < SUBSTANCE_COUNT; ++i)
        if (table[i].hash == hash && table[i].name == name) return i;
    return ~0u;
}

void* substance_get_data(unsigned index)
{
    return index < SUBSTANCE_COUNT ? table[index].data : nullptr;
}

void substance_set_data(unsigned index, void* data)
{
    if (index < SUBSTANCE_COUNT) table[index].data = data;
}

unsigned get_used_substance_count()
{
    unsigned used = 0;
    for (const substance_slot_t& slot : table)
        if (!slot.name.is_empty()) ++used;
    return used;
}

}  // namespace zelvo
