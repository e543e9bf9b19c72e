/*
 * Loads and stores the table of saved games and checks the names and texts that go with it. A
 * caller keeps the state save_index_read returns, since save_index_needs_backup turns it into the
 * keep_old argument of save_index_write. The remaining functions hold no state: they pick a row,
 * split paired text and test names.
 */
#include "game/ui/menus/ui_save_index.h"

#include "game/management/save_meta_data.h"
#include "zxcore/files/file.h"
#include "zxcore/files/fs.h"
#include "zxcore/files/fs_replace.h"
#include "zxcore/files/ufs.h"
#include "zxcore/log/message.h"
#include "zxcore/units/unit_system.h"
#include "zxcore/units/unit_text_load.h"
#include "zxcore/units/unit_text_save.h"

namespace zelvo {

namespace {

// Plain ASCII ranges, so the result does not depend on the locale and accented letters are refused
// by the name checks.
bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

bool is_letter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

}  // namespace

save_index_state_t save_index_read(owner_ptr_t<save_meta_data_table_u>* out)
{
    out->reset();
    unit_system_t* system = unit_system_t::get_default();
    const string path(SAVE_INDEX_PATH);
    if (!system || !ufs_file_exists(path)) return SAVE_INDEX_MISSING;
    file_t* file = fs_open(path, FS_TYPE_TREE);
    if (!file) return SAVE_INDEX_MISSING;
    save_index_state_t state = SAVE_INDEX_READ;
    {
        // The reader works on the open file, so this block ends its life before the file is closed
        // and deleted below. A root that is not handed to out is released here as well.
        unit_load_t reader(*file, *system);
        owner_ptr_t<unit_base_t> root(reader.load_tree_generic());
        if (!root || !root->is_alive()) {
            warning("[save] The save index %s does not read; it counts as empty and is kept as %s when saving.",
                    SAVE_INDEX_PATH, SAVE_INDEX_BACKUP_PATH);
            state = SAVE_INDEX_DAMAGED;
        } else if (!unit_system_t::inherits_from(root->get_descriptor(), &save_meta_data_table_u::unit_descriptor)) {
            reader.report_bad_type(root.get(), &save_meta_data_table_u::unit_descriptor);
            state = SAVE_INDEX_BAD_TYPE;
        } else {
            *out = static_cast<save_meta_data_table_u*>(root.release_ptr());
        }
    }
    file->close();
    delete file;
    return state;
}

bool save_index_write(save_meta_data_table_u* table, bool keep_old)
{
    const string path(SAVE_INDEX_PATH);
    if (!table) return false;
    // The backup path is the destination and comes first. Without an existing index there is
    // nothing to keep, and writing goes on.
    if (keep_old && ufs_file_exists(path) && !ufs_copy(string(SAVE_INDEX_BACKUP_PATH), path)) {
        error("[save] The save index %s could not be kept as %s; it is not written over.", SAVE_INDEX_PATH,
              SAVE_INDEX_BACKUP_PATH);
        return false;
    }
    file_t* file = fs_create_replacement(path);
    if (!file) {
        error("[save] The save index %s cannot be written.", SAVE_INDEX_PATH);
        return false;
    }
    bool is_written;
    {
        unit_save_t writer(*file, UNIT_TRAVERSE_OWNED_LINKED_ANY);
        writer.add(table);
        is_written = writer.save(UNIT_PAYLOAD_TEXT);
        // The writer lets go before the file is either discarded or put in place of the old index.
        writer.reset();
    }
    if (!is_written) {
        fs_discard_replacement(file, path);
    } else if (fs_replace_file(file, path)) {
        return true;
    }
    error("[save] The save index %s could not be written; the one before is kept.", SAVE_INDEX_PATH);
    return false;
}

save_meta_data_u* save_index_row(const save_meta_data_table_u* table, unsigned i)
{
    if (!table || i >= table->meta_data_table.get_count()) return nullptr;
    return static_cast<save_meta_data_u*>(table->meta_data_table[i]);
}

// "||a|b|c" gives "a" and "b", and the rest is ignored; "a" alone gives "a" and an empty second
// piece.
void save_split_pair(const char* text, string_dyn_t* first, string_dyn_t* second)
{
    first->assign(string::EMPTY);
    second->assign(string::EMPTY);
    const string whole(text);
    const char* p = whole.c_str();
    string_dyn_t* pieces[2] = {first, second};
    for (string_dyn_t* piece : pieces) {
        while (*p == '|') ++p;
        const char* start = p;
        while (*p && *p != '|') ++p;
        piece->copy(whole, 0, static_cast<size_t>(start - whole.c_str()), static_cast<size_t>(p - start));
    }
}

bool save_file_number(const char* name, uint32_t* number)
{
    // The tests run left to right and stop at the first mismatch, so a name shorter than four
    // characters is not read past its end.
    if (!name || name[0] != 's' || name[1] != 'a' || name[2] != 'v' || name[3] != 'e') return false;
    uint32_t value = 0;
    unsigned digits = 0;
    const char* p = name + 4;
    for (; is_digit(*p); ++p) {
        // Nine digits reach at most 999999999, which fits 32 bits, so value cannot overflow.
        // Leading zeros count as digits: "save007.kvi" gives 7, the same number as "save7.kvi".
        if (++digits > 9) return false;
        value = value * 10 + static_cast<uint32_t>(*p - '0');
    }
    if (digits == 0 || p[0] != '.' || p[1] != 'k' || p[2] != 'v' || p[3] != 'i' || p[4] != '\0') return false;
    *number = value;
    return true;
}

bool save_map_name_is_safe(const char* name)
{
    if (!name || !*name) return false;
    for (const char* p = name; *p; ++p)
        if (!is_letter(*p) && !is_digit(*p) && *p != '_' && *p != '-') return false;
    return true;
}

// Null and empty texts pass, unlike in save_map_name_is_safe, so a caller that needs a name must
// test for that itself.
bool save_name_is_allowed(const char* text)
{
    for (const char* p = text ? text : ""; *p; ++p)
        if (*p == '|' || *p == '<' || *p == '>' || *p == '%') return false;
    return true;
}

}  // namespace zelvo
