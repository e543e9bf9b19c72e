// The field rules of the world definition files, one entry at a time.
//
// Every entry of a world definition file is a text value. A value with several fields is
// split at the file's separator with backslash escapes on and no "$" expansion (quotes
// group; two separators in a row make no empty field). Trimmed fields lose the blanks of
// string::WHITESPACE at both ends; numbers are read as by strtod and strtol with base 0
// after leading blanks (text that is not a number reads 0); a flag is true when the
// trimmed field is exactly "true"; a field a value does not have reads empty. A path that
// is empty gives a null tie without a lookup.
//
// The parsers fill one record from one value. Resources are obtained through the links,
// so that the rules can be run without a memory manager (the tests and the fuzz target
// record the paths instead).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "game/management/world_def_records.h"

namespace zelvo {
class file_t;
}  // namespace zelvo

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

// How the parsers obtain what a path names. Each function is called only with a path
// that is not empty.
class world_def_links_t {
public:
    virtual ~world_def_links_t() = default;
    virtual material_tie_t material(const char* path) = 0;
    virtual model_tie_t model(const char* path) = 0;
    virtual anim_tie_t animation(const char* path) = 0;
    virtual coll_tie_t collision(const char* path) = 0;
    virtual prefab_tie_t prefab_descriptor(const char* path) = 0;
    // Whether the tree has a file at the path (a sign's collision is asked only then).
    virtual bool file_exists(const char* path) = 0;
    // The sixth 32-bit word of a loaded descriptor's header; 0 when it cannot be read.
    virtual uint32_t model_header_word(model_desc_u* model) = 0;
};

// The value split at the separator by the rules above; at most 128 fields.
std::vector<std::string> world_def_split(const char* value, char separator);
// The text without the blanks of string::WHITESPACE at both ends.
std::string world_def_trim(const std::string& text);
// Numbers after leading blanks, 0 for text that is not one.
float world_def_decimal(const std::string& text);
int32_t world_def_integer(const std::string& text);
// True when the trimmed field is exactly "true".
bool world_def_flag(const std::string& text);
// The path with its extension (after the last "." of the last path part) replaced; a path
// without one gets the extension appended.
std::string world_def_replace_extension(const std::string& path, const char* extension);

// "/def/world/road.def"
// "material%d": two trimmed paths separated by "|".
void road_material_parse(const char* value, world_def_links_t& links, material_tie_t* first, material_tie_t* second);
// "road_look_data%d": eleven fields separated by ";".
void road_look_parse(const char* value, road_look_t* look);
// "decal%d": four decimals and a path, separated by ";".
void road_decal_parse(const char* value, world_def_links_t& links, road_decal_t* decal);

// "/def/world/terrain.def": a list of decimals separated by ";" into 64 values: value k
// is field k when there is one, else value k - 1; no field at all gives 64 zeros.
void terrain_profile_list_parse(const char* value, float (&values)[TERRAIN_PROFILE_VALUES]);

// "/def/world/building.def"
// "model%d": fields separated by ":"; field 0 a path and an optional variant split at "-".
void building_model_parse(const char* value, world_def_links_t& links, building_model_t* model);
// "scheme%d": a name and a list of indices separated by "-"; an index outside 0 to
// model_count - 1 is left out with "wrong building index (scheme%d) points to invalid
// building model".
void building_scheme_parse(const char* value, unsigned number, int32_t model_count, building_scheme_t* scheme);

// "/def/world/model.def" "model%d": a flag, a path and, with exactly three fields, a value.
void model_def_parse(const char* value, world_def_links_t& links, model_def_t* model);
// "/def/world/prefab.def" "prefab%d": a path used as written, the model's, and the same
// path with the extension ".pdd" the prefab descriptor's; empty leaves the record empty.
void prefab_def_parse(const char* value, world_def_links_t& links, prefab_def_t* prefab);

// "/def/world/sign.def"
// "sign%d": seven fields separated by "|".
void sign_def_parse(const char* value, world_def_links_t& links, sign_def_t* sign);
// "random_signs": trimmed integers separated by "-", appended in order.
void random_signs_parse(const char* value, array_dyn_t<int32_t>* signs);

// "/def/world/tr_light.def" "tr_light%d": a name, a flag and three paths separated by "-".
void tr_light_parse(const char* value, world_def_links_t& links, tr_light_def_t* light);

// "/def/world/vegetation.def" "scheme%d": nine fields separated by "|".
void vegetation_scheme_parse(const char* value, vegetation_scheme_t* scheme);

// "/def/world/stamp.def" "stamp%d": a trimmed name and the trimmed path of its stamp file.
void stamp_entry_parse(const char* value, stamp_t* stamp, std::string* path);
// Reads a stamp file: a width byte, a height byte, then one byte a cell, each cell kept
// as a uint32 in a block of width x height from allocate (null: the stamp stays 0 x 0);
// cells the file does not have read 0. A null file leaves the stamp 0 x 0.
void stamp_read(file_t* file, stamp_t* stamp, void* (*allocate)(size_t size));

// "/def/world/mover.def" "mover%d": a model path, an animation path or "-", a text or "-".
void mover_parse(const char* value, world_def_links_t& links, mover_def_t* mover);

}  // namespace zelvo

#pragma GCC visibility pop
