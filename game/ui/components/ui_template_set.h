// Look templates of the common components.
//
// A window names a component's look by number instead of writing markup into its ".esc"
// file: the number picks a template of a definition file of "/def/ui/" and the component
// puts its texts into that template's markup. A template set is one such file as the
// objects template00, template01 ... up to the first missing index, with a table that pairs
// each template's "name" with its index for editors. Each common class holds one set,
// shared by all its instances: the first instance loads it, the last one releases it.
//
// Expanding a key of a template puts '|'-separated arguments into its placeholders %0 ...
// %F. The result lives in one module-wide buffer and stays valid until the next expansion,
// so a caller stores it (sets it into a member) at once.
#pragma once

#include <cstdint>

#include "zxshared/entity/evalue.h"

namespace zelvo {
class c_item_t;
class def_obj_t;
class def_pool_t;
}  // namespace zelvo

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

// The bytes of each of the two expansion buffers; a result holds one character less.
inline constexpr unsigned UI_TEMPLATE_TEXT_SIZE = 8192;
// The bytes of a template's name record (the name, its index byte, a zero byte).
inline constexpr unsigned UI_TEMPLATE_NAME_RECORD = 128;
// The longest template name kept in a record.
inline constexpr unsigned UI_TEMPLATE_NAME_MAX = 63;

// One common class's templates. A static object of the class's source file; the class's
// instances attach and detach it.
class ui_template_set_t {
public:
    // The file the set loads from, and the value row whose names are the set's name table
    // (null: none), pointed at the table while the set is loaded.
    ui_template_set_t(const char* path, evalue_def_t* (*look_row)());
    ~ui_template_set_t();

    // Counts an instance; the first loads the file.
    void attach();
    // Uncounts an instance; the last releases the set.
    void detach();

    // Releases what the set holds, then obtains the file's item loaded now (null path: ""),
    // referenced and locked. Without a pool (missing or unreadable file) the name table is
    // a single null entry; else one record and entry per template.
    void load(const char* path);
    // Drops the item's lock and reference and frees the blocks.
    void release();

    // The template of that index, or null (no pool, a negative index, no such template).
    const def_obj_t* get(int look) const;
    // The key's value of template look with the arguments put into its placeholders (see
    // the top of this file); null without the template or the key. At most 8191 characters,
    // valid until the next expansion.
    const char* expand(int look, const char* key, const char* arguments = nullptr) const;

    int instances() const { return instances_; }
    c_item_t* item() const { return item_; }
    def_pool_t* pool() const { return pool_; }
    unsigned template_count() const { return count_; }
    // Pairs each template's name with its index, ended by a null name; null when released.
    const evalue_name_t* name_table() const { return name_table_; }

    ui_template_set_t(const ui_template_set_t&) = delete;
    ui_template_set_t& operator=(const ui_template_set_t&) = delete;

private:
    void point_look_row(const evalue_name_t* names);

    const char* path_;
    evalue_def_t* (*look_row_)();
    int instances_ = 0;
    c_item_t* item_ = nullptr;
    def_pool_t* pool_ = nullptr;
    char* name_block_ = nullptr;
    evalue_name_t* name_table_ = nullptr;
    unsigned count_ = 0;
};

// The text after putting the '|'-separated arguments into the placeholders of text (see the
// top of this file), in the module-wide result buffer; text itself is copied first, so it
// may not be that buffer. Null arguments leave the copy as it is.
const char* ui_template_substitute(const char* text, const char* arguments);

}  // namespace zelvo

#pragma GCC visibility pop
