/*
 * Gives entities values and pins that are found by name and handled as text. Each lookup walks a
 * linked chain of rows from a virtual root, so code here also reaches the rows of derived classes;
 * a row tells where a value lies in the entity and which functions read, set, insert or remove its
 * elements. Single values and tables share these paths but differ in growth and clean-up. The name
 * and its hash must agree, so changes to the name end in set_name.
 */
#include "zxshared/entity/entity_base.h"

#include <cstdio>
#include <cstring>

#include "zxcore/text/c_string.h"
#include "zxshared/entity/member_editors.h"
#include "zxshared/host_api/host_api.h"
#include "zxshared/resource/c_item.h"

namespace zelvo {

namespace {

// The name row's set and restore keep the name's rules: at most 63 characters and a
// current hash.
bool name_set(void* object, const evalue_def_t*, unsigned, const char* text)
{
    static_cast<entity_base_t*>(object)->set_name(text);
    return true;
}

void name_brestore(void* object, const evalue_def_t* row, unsigned index, void* stream, me_read_fn read)
{
    // The string editor writes straight into the name and leaves the hash as it was. Passing the
    // name to set_name as its own source then brings the hash up to date.
    me_string_brestore(object, row, index, stream, read);
    entity_base_t* entity = static_cast<entity_base_t*>(object);
    entity->set_name(entity->name);
}

bool is_valid_index(const void* object, const evalue_def_t* row, long index)
{
    // The sign is tested before the cast, because a negative index would turn into a huge unsigned
    // one. A count of 3 accepts 0 to 2.
    return index >= 0 && static_cast<unsigned long>(index) < evalue_count(object, row);
}

}  // namespace

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
constinit evalue_def_t entity_base_t::evd_name =
    evalue_single<decltype(&entity_base_t::name)>("name", offsetof(entity_base_t, name), me_string)
        .flag_bits(8)
        .defaults("")
        .with_set(name_set)
        .with_brestore(name_brestore);
#pragma GCC diagnostic pop

entity_base_t::entity_base_t()
{
    name[0] = '\0';
    // Hashes the empty name, so that name and hash agree from the start.
    name_hash = v_strhash(name);
}

entity_base_t::~entity_base_t() = default;

evalue_def_t* entity_base_t::evalue_table()
{
    return &evd_name;
}

evalue_def_t* entity_base_t::get_evalue_root()
{
    return evalue_table();
}

pin_def_t* entity_base_t::get_pin_root()
{
    return nullptr;
}

// Must run before the destructor: once the derived part is gone, the virtual get_evalue_root would
// answer with the base's table and the derived tables would be missed.
void entity_base_t::pre_destructor()
{
    for (evalue_def_t* row = get_evalue_root(); row; row = row->next) {
        if (!row->is_single()) free_evalue_table(row);
    }
}

void entity_base_t::post_create()
{}

bool entity_base_t::edit_evalue_valid(evalue_def_t*)
{
    return true;
}

int entity_base_t::edit_draw(edit_draw_command_t*, vec_t<float, 3>*, edit_draw_state_t, const vec_t<float, 3>&)
{
    return 0;
}

void entity_base_t::edit_draw_3d(r_context_t*, edit_draw_state_t, const vec_t<float, 3>&, const vec_t<float, 3>&)
{}

bool entity_base_t::edit_draw_icon()
{
    return true;
}

void entity_base_t::edit_set_initial(evalue_def_t*, int)
{}

void entity_base_t::edit_init()
{}

void entity_base_t::edit_post_init(edit_placement_test_fn, edit_list_fn)
{}

bool entity_base_t::edit_val_changed(const char*, int, const char*, const char*, edit_placement_test_fn, edit_point_fn)
{
    return false;
}

void entity_base_t::edit_destroy()
{}

unsigned entity_base_t::edit_camera_ctrl()
{
    return 0;
}

bool entity_base_t::edit_get_camera(vec_t<float, 3>*, vec_t<float, 3>*, float*, float)
{
    return false;
}

bool entity_base_t::edit_check_me(char*, int)
{
    return false;
}

bool entity_base_t::edit_save(void*, const char*, int, vec_t<float, 3>*, edit_writer_fn)
{
    return false;
}

void entity_base_t::edit_post_save(void*, const char*, int, vec_t<float, 3>*, edit_writer_fn)
{}

void entity_base_t::edit_get_range(vec_t<float, 3>*, vec_t<float, 3>*)
{}

const char* entity_base_t::get_default_name()
{
    return "entity";
}

// This entity's table leads: a value that only other has is ignored, and one that other lacks
// keeps its present content. A null other changes nothing and still answers true.
bool entity_base_t::copy_from(entity_base_t* other)
{
    if (!other) return true;
    char text[COPY_TEXT_SIZE];
    for (evalue_def_t* row = get_evalue_root(); row; row = row->next) {
        if (row->type == EVALUE_TYPE_NOT_COPIED || !row->get || !row->set) continue;
        evalue_def_t* source = other->get_evalue_def(row->name);
        if (!source || !source->get) continue;
        const unsigned source_count = evalue_count(other, source);
        if (row->is_single()) {
            // The source may be an empty table under the same name; the single value then stays as
            // it is.
            if (source_count == 0) continue;
            source->get(other, source, 0, text, sizeof text);
            // The last byte is forced to zero, so a text is used up to 2047 characters whatever
            // the getter left there.
            text[sizeof text - 1] = '\0';
            row->set(this, row, 0, text);
            continue;
        }
        for (unsigned i = 0; i < source_count; ++i) {
            source->get(other, source, i, text, sizeof text);
            text[sizeof text - 1] = '\0';
            // The count is read anew for each element because appending raises it. With 2 elements
            // here and 4 in the source, 0 and 1 are set in place, then 2 and 3 are appended. A
            // failed append ends this row only, and the next rows are still copied.
            if (i == evalue_count(this, row)) {
                if (set_value_table(row->name, text) < 0) break;
            } else {
                row->set(this, row, i, text);
            }
        }
    }
    return true;
}

evalue_def_t* entity_base_t::get_evalue_def(const char* value_name)
{
    if (!value_name) return nullptr;
    const uint32_t hash = v_strhash(value_name);
    for (evalue_def_t* row = get_evalue_root(); row; row = row->next) {
        // Hashes are filled in on first use. The rows are shared by all entities of a class, so
        // later lookups find them ready.
        if (!(row->flags & EVALUE_HASH_VALID)) evaluedef_update(row);
        // The hash sorts out most rows cheaply, and the string comparison decides, since two names
        // can share a hash. The first match wins, so a derived row hides a base row of the same
        // name.
        if (row->hash == hash && std::strcmp(row->name, value_name) == 0) return row;
    }
    return nullptr;
}

unsigned entity_base_t::get_value(const char* value_name, unsigned index, char* buffer, unsigned size)
{
    evalue_def_t* row = get_evalue_def(value_name);
    if (!row || !row->get || !is_valid_index(this, row, index)) {
        if (buffer && size) buffer[0] = '\0';
        return 0;
    }
    return row->get(this, row, index, buffer, size);
}

bool entity_base_t::set_value(const char* value_name, const char* text)
{
    return set_value(value_name, 0, text);
}

bool entity_base_t::set_value(const char* value_name, int index, const char* text)
{
    evalue_def_t* row = get_evalue_def(value_name);
    if (!row || !row->set || !is_valid_index(this, row, index)) return false;
    return row->set(this, row, static_cast<unsigned>(index), text);
}

int entity_base_t::set_value_table(const char* value_name, const char* text)
{
    evalue_def_t* row = get_evalue_def(value_name);
    if (!row || !row->set) return -1;
    if (row->is_single()) return row->set(this, row, 0, text) ? 0 : -1;
    // The count is also the index of the new element: a table of 3 gets one inserted at 3, and 3
    // is returned.
    const unsigned index = evalue_count(this, row);
    if (!row->insert || !row->insert(this, row, index, 1)) return -1;
    if (!row->set(this, row, index, text)) {
        // Takes the new element out again, so a rejected text leaves the count unchanged.
        if (row->remove) row->remove(this, row, index, 1);
        return -1;
    }
    return static_cast<int>(index);
}

bool entity_base_t::set_value_size(evalue_def_t* row, ev_tabsize_t size)
{
    if (!row || row->is_single()) return false;
    const unsigned count = evalue_count(this, row);
    // Both directions work at the end of the table: going from 5 to 2 removes 3 elements from
    // index 2 on, and going from 2 to 5 inserts 3 at index 2.
    if (size.count < count) {
        if (row->remove) row->remove(this, row, size.count, count - size.count);
        return true;
    }
    if (size.count > count) return row->insert && row->insert(this, row, count, size.count - count);
    return true;
}

bool entity_base_t::set_value_size(const char* value_name, ev_tabsize_t size)
{
    return set_value_size(get_evalue_def(value_name), size);
}

void entity_base_t::free_evalue_table(evalue_def_t* row)
{
    if (!row || row->is_single()) return;
    // Elements go first, while the storage that holds them still exists.
    if (row->remove) row->remove(this, row, 0, evalue_count(this, row));
    // Only a dynamic table keeps a pointer to separate storage at its member offset, so the steps
    // below must not touch other tables.
    if (!row->is_dynamic()) return;
    void** storage = reinterpret_cast<void**>(reinterpret_cast<char*>(this) + row->member_offset);
    if (*storage && host_api::mem_sys_free) host_api::mem_sys_free(*storage);
    *storage = nullptr;
}

pin_def_t* entity_base_t::get_pin_def(const char* pin_name)
{
    if (!pin_name) return nullptr;
    for (pin_def_t* pin = get_pin_root(); pin; pin = pin->next) {
        if (std::strcmp(pin->name, pin_name) == 0) return pin;
    }
    return nullptr;
}

wire_t* entity_base_t::get_pin_wires(pin_def_t* pin)
{
    wire_t** head = pin_get_wires(this, pin);
    return head ? *head : nullptr;
}

bool entity_base_t::set_pin(const char* pin_name, entity_base_t* a, entity_base_t* b, const char* text)
{
    pin_def_t* pin = get_pin_def(pin_name);
    if (!pin || !pin->handler) return false;
    // A null text is passed on as the empty string, so handlers get a valid pointer for this kind.
    return pin->handler(this, pin, a, b, PIN_KIND_STRING, text ? text : "");
}

bool entity_base_t::parent_type(uint64_t mask) const
{
    // The cast drops the upper half of mask: with type bits 0x4, a mask of 0x100000004 matches and
    // 0x100000000 does not.
    return (parent_type_bits & static_cast<uint32_t>(mask)) != 0;
}

bool entity_base_t::match_type_user(uint32_t mask, int mode) const
{
    const uint32_t bits = user_type_bits;
    // With user bits 0x6, mode 0 accepts mask 0xE, mode 1 accepts 0x2, mode 2 accepts 0x4 and mode
    // 3 accepts 0x8. Bits of 0 fail modes 0 to 2 but pass mode 3 for any mask.
    switch (mode) {
    case 0:
        return bits != 0 && (bits & ~mask) == 0;
    case 1:
        return bits != 0 && (mask & ~bits) == 0;
    case 2:
        return (bits & mask) != 0;
    case 3:
        return (bits & mask) == 0;
    default:
        return false;
    }
}

void entity_base_t::set_name(const char* text)
{
    if (!text) text = "";
    // Stops looking after 63 characters, which leaves room for the terminator.
    const size_t length = strnlen(text, NAME_SIZE - 1);
    // The source may be the name itself, as in name_brestore, so the copy has to allow overlap.
    std::memmove(name, text, length);
    name[length] = '\0';
    name_hash = v_strhash(name);
}

void entity_base_t::set_namef(const char* format, ...)
{
    char text[NAME_SIZE];
    va_list args;
    va_start(args, format);
    // Formats into a separate buffer, so the arguments may include the current name. A result of
    // 70 characters keeps its first 63, and a formatting error gives the empty name.
    const int length = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    set_name(length < 0 ? "" : text);
}

void entity_base_t::add_child(c_item_t* child)
{
    // The request goes to the server of this entity's item; a null child is ignored, here and in
    // remove_child.
    if (own_item && child) own_item->server->add_child(own_item, child);
}

void entity_base_t::remove_child(c_item_t* child)
{
    if (own_item && child) own_item->server->remove_child(own_item, child);
}

}  // namespace zelvo
