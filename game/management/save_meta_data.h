// The save index: the unit file "/home/save/~index~" that lists the saved games of the
// home tree, one row per game with the name the player gave it, the file that holds it, a
// time text and the map it was saved on.
//
// The save and load dialogs read the index, add rows and write it back; the saved game
// itself is written by the game controller (game_ctrl_unit.h). Both classes are nameless
// (unit_base_t); the rows are owned by the table and written inside it.
#pragma once

#include "zxcore/collections/arrays/arrays_dyn.h"
#include "zxcore/strings/mstring.h"
#include "zxcore/units/unit_declare.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

inline constexpr const char* SAVE_INDEX_PATH = "/home/save/~index~";

// Class "save_meta_data": one row of the index.
class save_meta_data_u : public unit_base_t {
    ZX_UNIT(save_meta_data_u, unit_base_t);

    string_dyn_t save_name;  // the name the player gave the saved game
    string_dyn_t file_name;  // the saved game's file inside "/home/save"
    string_dyn_t time;       // a time text given by the caller
    string_dyn_t map_name;   // the map file's base name: no folder, no extension
};

// Class "save_meta_data_table": the index, the single root of its file.
class save_meta_data_table_u : public unit_base_t {
    ZX_UNIT(save_meta_data_table_u, unit_base_t);

    // Appends a row made in the default unit system with the three texts and the base name
    // of map_path ("/map/europe.mbd" and "europe" both give "europe"). When the row cannot
    // be made or the array cannot grow, the table stays as it was and the answer is false.
    bool add(const string& save_name, const string& file_name, const string& time, const string& map_path);

    array_dyn_t<unit_base_t*> meta_data_table;  // owned save_meta_data_u, in the order added
};

}  // namespace zelvo

#pragma GCC visibility pop
