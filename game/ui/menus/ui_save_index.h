// The save index as the load-game and save-game menus read and write it.
//
// The index "/home/save/~index~" (save_meta_data.h) comes from the user's own folder, so
// everything taken from it is checked before it reaches a console line or a file path: a
// save file's name must be "save" with one to nine decimal digits and ".kvi", a map name
// only letters, digits, "_" and "-". A typed save name becomes list markup, so it may not
// hold "|", "<", ">" or "%".
//
// An index that exists but does not read (a read error, no single root) is damaged: the
// menus treat it as empty, and before it is written again its bytes are kept in
// "/home/save/~index~.bak". An index whose root is of another class is reported as a bad
// type, counts as no index and is kept the same way. The index is written whole or not at
// all (fs_replace.h): a failed write leaves the old one.
#pragma once

#include <cstdint>

#include "zxcore/collections/owner_ptr.h"
#include "zxcore/strings/mstring.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

class save_meta_data_table_u;
class save_meta_data_u;

inline constexpr const char* SAVE_FOLDER = "/home/save/";
inline constexpr const char* SAVE_INDEX_BACKUP_PATH = "/home/save/~index~.bak";

enum save_index_state_t {
    SAVE_INDEX_MISSING,   // no file, or it cannot be opened
    SAVE_INDEX_READ,      // the table is there
    SAVE_INDEX_BAD_TYPE,  // the root is of another class (logged)
    SAVE_INDEX_DAMAGED,   // the file does not read (logged)
};

// Reads the index from the default unit system; *out holds the table only for
// SAVE_INDEX_READ.
save_index_state_t save_index_read(owner_ptr_t<save_meta_data_table_u>* out);

// Writes the table (its rows with it) as the whole new index. With keep_old the present
// index is first copied to SAVE_INDEX_BACKUP_PATH, and nothing is written when that copy
// fails. False, logged, when the index was not replaced; the old one then stays.
bool save_index_write(save_meta_data_table_u* table, bool keep_old);

// Whether the state is one whose file must be kept before it is written over.
inline bool save_index_needs_backup(save_index_state_t state)
{
    return state == SAVE_INDEX_BAD_TYPE || state == SAVE_INDEX_DAMAGED;
}

// The row at index i of the table, or null.
save_meta_data_u* save_index_row(const save_meta_data_table_u* table, unsigned i);

// The first two pieces of text split at "|": a run of separators counts as one, and
// separators at the start are skipped. A missing piece is empty.
void save_split_pair(const char* text, string_dyn_t* first, string_dyn_t* second);

// The number of a save file name "save<1 to 9 digits>.kvi", read in base 10; false for
// every other name.
bool save_file_number(const char* name, uint32_t* number);

// Whether the name is a non-empty map name of letters, digits, "_" and "-".
bool save_map_name_is_safe(const char* name);

// Whether a typed save name may hold this text: none of "|", "<", ">" and "%".
bool save_name_is_allowed(const char* text);

}  // namespace zelvo

#pragma GCC visibility pop
