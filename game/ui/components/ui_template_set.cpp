/*
 * Loads numbered templates from a definition file and expands their values with arguments. The
 * first attached instance loads the file and the last detached one releases it; in between, the
 * name table points into the name block, and an editor row may point at the table. Expansion
 * fetches a value from the pool and replaces one placeholder per pass, using two static buffers
 * shared by all sets, so a later expansion overwrites an earlier result.
 */
#include "game/ui/components/ui_template_set.h"

#include <cstdio>
#include <cstring>

#include "game/engine_api.h"
#include "zxcore/strings/string.h"
#include "zxshared/def/def_obj.h"
#include "zxshared/def/def_pool.h"
#include "zxshared/def/def_unit.h"
#include "zxshared/resource/c_item.h"
#include "zxshared/resource/c_item_lock.h"

namespace zelvo {

namespace {

// The result of the last expansion and the text being built from it.
char result_text[UI_TEMPLATE_TEXT_SIZE];
// Kept apart from result_text, which is still being read while the new text is built.
char build_text[UI_TEMPLATE_TEXT_SIZE];

// The names of a class without a loaded set.
const evalue_name_t NO_NAMES[] = {{nullptr, 0}};

// Copies at most size - 1 characters of source and the terminator.
void copy_cut(char* target, const char* source, unsigned size)
{
    // The size must be at least 1, since size - 1 would wrap around at 0.
    const size_t length = strnlen(source, size - 1);
    std::memcpy(target, source, length);
    target[length] = '\0';
}

// Fills build_text piece by piece; every piece is charged its length plus one against the
// buffer, so that many pieces cut the text somewhat before the buffer's end.
class piece_writer_t {
public:
    void put(const char* piece, size_t length)
    {
        // With 8188 charged, the room is 3, so a piece of 10 characters is cut to 3. The charge is
        // never less than what was written, which keeps the copy and the final zero inside the
        // buffer.
        if (charged_ < UI_TEMPLATE_TEXT_SIZE - 1) {
            const size_t room = UI_TEMPLATE_TEXT_SIZE - 1 - charged_;
            const size_t take = length < room ? length : room;
            std::memcpy(build_text + written_, piece, take);
            written_ += take;
        }
        // The full length is charged even for a cut piece, so nothing after it is written.
        charged_ += length + 1;
    }
    void finish() { build_text[written_] = '\0'; }

private:
    size_t written_ = 0;
    size_t charged_ = 0;
};

// Replaces every placeholder in result_text by part, left to right, searching on behind
// each replaced placeholder.
void replace_placeholder(const char* placeholder, const char* part, size_t part_length)
{
    const size_t placeholder_length = std::strlen(placeholder);
    piece_writer_t writer;
    const char* rest = result_text;
    while (const char* found = std::strstr(rest, placeholder)) {
        writer.put(rest, static_cast<size_t>(found - rest));
        writer.put(part, part_length);
        // Going on in the old text keeps a placeholder inside the inserted part from being
        // replaced in this pass, which could otherwise repeat forever.
        rest = found + placeholder_length;
    }
    writer.put(rest, std::strlen(rest));
    writer.finish();
    copy_cut(result_text, build_text, UI_TEMPLATE_TEXT_SIZE);
}

}  // namespace

const char* ui_template_substitute(const char* text, const char* arguments)
{
    copy_cut(result_text, text ? text : "", UI_TEMPLATE_TEXT_SIZE);
    if (!arguments) return result_text;
    const char* part = arguments;
    // Later passes do see inserted text: "%0" with "%1|x" becomes "%1", then "x". In "a||b" the
    // empty argument clears %1 and b goes to %2, but "a|" ends the loop before %1, which stays in
    // the text.
    for (unsigned i = 0; *part; ++i) {
        const char* end = std::strchr(part, '|');
        const size_t length = end ? static_cast<size_t>(end - part) : std::strlen(part);
        char placeholder[16];
        // Hexadecimal digits: the argument at index 10 replaces %A.
        std::snprintf(placeholder, sizeof placeholder, "%%%X", i);
        replace_placeholder(placeholder, part, length);
        part = end ? end + 1 : part + length;
    }
    return result_text;
}

ui_template_set_t::ui_template_set_t(const char* path, evalue_def_t* (*look_row)()) : path_(path), look_row_(look_row)
{}

ui_template_set_t::~ui_template_set_t()
{
    release();
}

void ui_template_set_t::attach()
{
    if (instances_++ == 0) load(path_);
}

void ui_template_set_t::detach()
{
    // A surplus detach is ignored, so the count cannot go negative.
    if (instances_ <= 0) return;
    if (--instances_ == 0) release();
}

void ui_template_set_t::point_look_row(const evalue_name_t* names)
{
    if (!look_row_) return;
    if (evalue_def_t* row = look_row_()) row->value_names = names;
}

void ui_template_set_t::load(const char* path)
{
    release();
    // Request 3: the item loaded now, null when the file cannot be had.
    c_item_t* found = engine_api_table._mm_obtain_resource(3, string(path ? path : ""), nullptr, 0);
    if (found) {
        found->add_ref();
        // The reference is taken before the lock. If the lock or the pool fails, item_ stays null
        // and the reference is given back below.
        if (c_item_lock(found)) {
            item_ = found;
            pool_ = def_u::pool_of(found);
            if (!pool_) {
                c_item_unlock(found);
                item_ = nullptr;
            }
        }
        if (!item_) found->release();
    }
    // Counting stops at the first gap: indices 0, 1 and 3 give a count of 2.
    count_ = 0;
    if (pool_) {
        while (pool_->find("template", count_)) ++count_;
    }
    // One entry more than the templates, for the null name that ends the table.
    name_table_ = static_cast<evalue_name_t*>(engine_api_table.mem_sys_alloc(sizeof(evalue_name_t) * (count_ + 1)));
    if (count_) name_block_ = static_cast<char*>(engine_api_table.mem_sys_alloc(UI_TEMPLATE_NAME_RECORD * count_));
    if (!name_table_ || (count_ && !name_block_)) {
        // Without memory for the table the set works as an empty one.
        engine_api_table.mem_sys_free(name_table_);
        name_table_ = nullptr;
        count_ = 0;
        point_look_row(NO_NAMES);
        return;
    }
    for (unsigned i = 0; i < count_; ++i) {
        char* record = name_block_ + UI_TEMPLATE_NAME_RECORD * i;
        std::memset(record, 0, UI_TEMPLATE_NAME_RECORD);
        copy_cut(record, pool_->find("template", i)->get_value("name"), UI_TEMPLATE_NAME_MAX + 1);
        // The name takes at most bytes 0 to 63 with its zero, so the index byte sits at 64. It
        // holds the low eight bits only: index 258 is stored as 2, while the table entry keeps the
        // whole number.
        record[UI_TEMPLATE_NAME_MAX + 1] = static_cast<char>(i & 0xFF);
        name_table_[i] = {record, static_cast<int>(i)};
    }
    name_table_[count_] = {nullptr, 0};
    point_look_row(name_table_);
}

void ui_template_set_t::release()
{
    if (item_) {
        // Undone in the reverse order of load: the lock first, then the reference.
        c_item_unlock(item_);
        item_->release();
    }
    if (name_block_) engine_api_table.mem_sys_free(name_block_);
    if (name_table_) {
        // The row must leave the table before the table is freed, or it would point at freed
        // memory.
        point_look_row(NO_NAMES);
        engine_api_table.mem_sys_free(name_table_);
    }
    // Cleared members make a repeated release do nothing, as when the destructor follows the last
    // detach.
    item_ = nullptr;
    pool_ = nullptr;
    name_block_ = nullptr;
    name_table_ = nullptr;
    count_ = 0;
}

const def_obj_t* ui_template_set_t::get(int look) const
{
    if (!pool_ || look < 0) return nullptr;
    // The index is not compared with count_, so one behind a gap is still looked up.
    return pool_->find("template", static_cast<unsigned>(look));
}

const char* ui_template_set_t::expand(int look, const char* key, const char* arguments) const
{
    const def_obj_t* found = get(look);
    if (!found) return nullptr;
    const char* value = found->get_dvalue(key, nullptr);
    if (!value) return nullptr;
    return ui_template_substitute(value, arguments);
}

}  // namespace zelvo
