// Value tables of entities.
//
// An entity class describes the members that can be read and written by name as a table
// of value rows (evalue_def_t). A row names one member, says where it lies in the entity,
// whether it is a single value or a table of elements (with fixed storage inside the
// entity, or with storage on the host's system heap), and points to the member editors
// (member_editors.h) that turn an element into text and back, compare it with a default,
// store and restore it in binary, construct, destroy and copy elements and grow or shrink
// the table. The rows of a class link to the rows of its base class, so walking from a
// class's first row visits the whole hierarchy, most derived class first.
//
// A class declares its table with two macros, one in the class body and one in its
// source file; each row reads like a line of the class's value table:
//
//   // button.h
//   class button_t : public entity_t {
//       ZX_EVALUES(button_t);
//       char caption[64];
//       int32_t style;
//       char items[8][32];
//       uint32_t item_count;
//       uint8_t changes;
//   };
//
//   // button.cpp
//   ZX_EVALUE_TABLE(button_t, entity_t,
//       ZX_EVALUE("caption", caption, me_string).defaults(""),
//       ZX_EVALUE("style", style, me_int).flag_bits(8),
//       ZX_EVALUE_ARRAY("items", items, item_count, me_string).changes(ZX_EV_AT(changes)));
//
// ZX_EVALUE describes a single value, ZX_EVALUE_ARRAY a table with fixed storage (the
// member is an array; its extent is the table's capacity), ZX_EVALUE_DYNAMIC a table whose
// member is a pointer to heap storage that grows in granules. The type code, the editors
// and the element size come from the family and the member (a member whose size does not
// fit the family does not compile); .type_code, .flag_bits, .defaults, .changes, .names and
// the .with_<callback> modifiers change a row. ZX_EV_AT(member) is a member's offset.
// ZX_EVALUES leaves the class body in public access; the rows may name private members.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace zelvo {

struct evalue_def_t;

// The member editor callbacks of a row (member_editors.h gives their behaviour). The
// object is the entity's address; index is the element (0 for a single value).
typedef unsigned (*me_get_fn)(const void* object, const evalue_def_t* row, unsigned index, char* buffer, unsigned size);
typedef bool (*me_set_fn)(void* object, const evalue_def_t* row, unsigned index, const char* text);
typedef void (*me_remove_fn)(void* object, const evalue_def_t* row, unsigned index, unsigned count);
typedef bool (*me_insert_fn)(void* object, const evalue_def_t* row, unsigned index, unsigned count);
typedef bool (*me_realloc_fn)(void* object, const evalue_def_t* row, unsigned capacity);
typedef bool (*me_diff_orig_fn)(const void* object, const evalue_def_t* row, unsigned index);
typedef void (*me_constr_fn)(void* object, const evalue_def_t* row, unsigned index, unsigned count);
typedef void (*me_destr_fn)(void* object, const evalue_def_t* row, unsigned index, unsigned count);
// The stream functions of the binary forms: they answer the number of bytes written or
// read.
typedef long (*me_write_fn)(void* stream, const void* data, unsigned size);
typedef long (*me_read_fn)(void* stream, void* data, unsigned size);
typedef void (*me_bstore_fn)(const void* object, const evalue_def_t* row, unsigned index, void* stream,
                             me_write_fn write);
typedef void (*me_brestore_fn)(void* object, const evalue_def_t* row, unsigned index, void* stream, me_read_fn read);
typedef void (*me_copy_fn)(void* object, const void* source, const evalue_def_t* row, unsigned index);

// The editors of one member type, with the type code its rows get by default and the
// size of its element (0: a character array of any size).
struct me_family_t {
    int type;
    unsigned element_size;
    bool fixed_storage;  // its elements may live in a fixed table (they are plain bytes)
    me_get_fn get;
    me_set_fn set;
    me_remove_fn remove;
    me_insert_fn insert;
    me_realloc_fn realloc;
    me_diff_orig_fn diff_orig;
    me_constr_fn constr;
    me_destr_fn destr;
    me_bstore_fn bstore;
    me_brestore_fn brestore;
    me_copy_fn copy;
};

// A name of an enumerated value, for editors; a table of them ends with a null name.
struct evalue_name_t {
    const char* name;
    int value;
};

// Row flags.
enum evalue_flag_t : uint32_t {
    EVALUE_DYNAMIC = 0x2,     // the member holds a pointer to heap storage of the elements
    EVALUE_HASH_VALID = 0x4,  // the name hash is computed
};

// Type codes of the shared library's families.
enum evalue_type_t : int {
    EVALUE_TYPE_NOT_COPIED = 0,  // the row is skipped by copy_from and by block cloning
    EVALUE_TYPE_BOOL = 2,
    EVALUE_TYPE_INT = 3,
    EVALUE_TYPE_UNSIGNED = 4,
    EVALUE_TYPE_S16 = 5,
    EVALUE_TYPE_U32 = 6,
    EVALUE_TYPE_REAL = 8,
    EVALUE_TYPE_STRING = 14,  // fixed or dynamic string
    EVALUE_TYPE_UI_RECT = 16,
};

// One row of a class's value table. Rows are static objects of their class; the name hash
// and flag 4 are written on first use, everything else is constant.
struct evalue_def_t {
    evalue_def_t* next;  // the following row; the base class's rows follow the class's own
    const char* name;
    uint32_t hash;              // v_strhash of the name once flag 4 is set
    const void* default_value;  // what diff_orig compares with and constr copies; null: none
    int type;                   // an evalue_type_t or a code of another module
    uint32_t flags;             // evalue_flag_t bits; other bits belong to the defining module
    uint32_t element_size;      // bytes
    int capacity;               // -1 single value; fixed table: largest count; dynamic: granule
    int member_offset;          // the value, or for a dynamic table the storage pointer
    int change_offset;          // a byte whose bits record changes; -1 none
    int count_offset;           // the 32-bit element count of a table; -1 for a single value
    uint32_t reserved;
    me_get_fn get;
    me_set_fn set;
    me_remove_fn remove;
    me_insert_fn insert;
    me_realloc_fn realloc;
    me_diff_orig_fn diff_orig;
    me_constr_fn constr;
    me_destr_fn destr;
    me_bstore_fn bstore;
    me_brestore_fn brestore;
    me_copy_fn copy;
    const evalue_name_t* value_names;  // names of enumerated values for editors; null none

    bool is_single() const { return capacity == -1; }
    bool is_dynamic() const { return (flags & EVALUE_DYNAMIC) != 0; }

    // A copy with one field changed; defined before the modifiers that use it, so that
    // every compiler can evaluate them while compiling.
    template <class T>
    constexpr evalue_def_t with_field(T evalue_def_t::*field, T value) const
    {
        evalue_def_t row = *this;
        row.*field = value;
        return row;
    }

    // Modifiers for declaring rows (see the top of this file).
    constexpr evalue_def_t type_code(int code) const { return with_field(&evalue_def_t::type, code); }
    constexpr evalue_def_t flag_bits(uint32_t bits) const { return with_field(&evalue_def_t::flags, flags | bits); }
    constexpr evalue_def_t defaults(const void* value) const { return with_field(&evalue_def_t::default_value, value); }
    constexpr evalue_def_t changes(size_t offset) const
    {
        return with_field(&evalue_def_t::change_offset, static_cast<int>(offset));
    }
    constexpr evalue_def_t names(const evalue_name_t* table) const
    {
        return with_field(&evalue_def_t::value_names, table);
    }
    constexpr evalue_def_t with_get(me_get_fn f) const { return with_field(&evalue_def_t::get, f); }
    constexpr evalue_def_t with_set(me_set_fn f) const { return with_field(&evalue_def_t::set, f); }
    constexpr evalue_def_t with_bstore(me_bstore_fn f) const { return with_field(&evalue_def_t::bstore, f); }
    constexpr evalue_def_t with_brestore(me_brestore_fn f) const { return with_field(&evalue_def_t::brestore, f); }
    constexpr evalue_def_t with_diff_orig(me_diff_orig_fn f) const { return with_field(&evalue_def_t::diff_orig, f); }
};

// An element count passed by value (the size form of set_value_size).
struct ev_tabsize_t {
    unsigned count;
};

// Computes the row's name hash and sets flag 4.
void evaluedef_update(evalue_def_t* row);

// The address of element index of the row's member in object.
inline char* evalue_element(void* object, const evalue_def_t* row, unsigned index)
{
    char* base = static_cast<char*>(object) + row->member_offset;
    if (row->is_dynamic()) base = *reinterpret_cast<char**>(base);
    return base + static_cast<size_t>(index) * row->element_size;
}
inline const char* evalue_element(const void* object, const evalue_def_t* row, unsigned index)
{
    return evalue_element(const_cast<void*>(object), row, index);
}

// The row's element count (1 for a single value).
inline unsigned evalue_count(const void* object, const evalue_def_t* row)
{
    if (row->count_offset < 0) return 1;
    return *reinterpret_cast<const uint32_t*>(static_cast<const char*>(object) + row->count_offset);
}
inline uint32_t* evalue_count_field(void* object, const evalue_def_t* row)
{
    return reinterpret_cast<uint32_t*>(static_cast<char*>(object) + row->count_offset);
}

// ORs bits into the row's change flags byte when it has one.
inline void evalue_mark(void* object, const evalue_def_t* row, uint8_t bits)
{
    if (row->change_offset >= 0) static_cast<uint8_t*>(object)[row->change_offset] |= bits;
}

namespace detail {

template <class MemberPtr>
struct ev_member_t;

template <class Class, class Member>
struct ev_member_t<Member Class::*> {
    typedef Member type;
};

// Reached only while compiling a row whose member does not fit its family: the
// constant evaluation then fails and names this function.
void ev_member_does_not_fit_the_family();
void ev_family_needs_dynamic_storage_for_tables();
void ev_granule_is_not_a_power_of_two();
void ev_row_needs_a_type_code();

template <class Element>
constexpr void ev_check_element(const me_family_t& family)
{
    if (family.element_size == 0) {
        if (!std::is_array_v<Element> || !std::is_same_v<std::remove_extent_t<Element>, char>)
            ev_member_does_not_fit_the_family();
    } else if (sizeof(Element) != family.element_size) {
        ev_member_does_not_fit_the_family();
    }
}

constexpr evalue_def_t ev_row(const char* name, const me_family_t& family, size_t offset, size_t element_size,
                              int capacity, uint32_t flags, int count_offset)
{
    // clang-format off
    return evalue_def_t{nullptr, name, 0, nullptr, family.type, flags, static_cast<uint32_t>(element_size),
                        capacity, static_cast<int>(offset), -1, count_offset, 0, family.get, family.set,
                        family.remove, family.insert, family.realloc, family.diff_orig, family.constr,
                        family.destr, family.bstore, family.brestore, family.copy, nullptr};
    // clang-format on
}

}  // namespace detail

// Checks a finished row while its table compiles: families whose type code the row gives
// must have had it given.
constexpr void entity_row_check(const evalue_def_t& row)
{
    if (row.type < 0) detail::ev_row_needs_a_type_code();
}

template <class MemberPtr>
constexpr evalue_def_t evalue_single(const char* name, size_t offset, const me_family_t& family)
{
    typedef typename detail::ev_member_t<MemberPtr>::type member_t;
    detail::ev_check_element<member_t>(family);
    return detail::ev_row(name, family, offset, sizeof(member_t), -1, 0, -1);
}

template <class MemberPtr, class CountPtr>
constexpr evalue_def_t evalue_array(const char* name, size_t offset, size_t count_offset, const me_family_t& family)
{
    typedef typename detail::ev_member_t<MemberPtr>::type member_t;
    static_assert(std::is_same_v<typename detail::ev_member_t<CountPtr>::type, uint32_t>, "a table counts in 32 bits");
    static_assert(std::is_array_v<member_t>, "a fixed table is an array member");
    typedef std::remove_extent_t<member_t> element_t;
    detail::ev_check_element<element_t>(family);
    if (!family.fixed_storage) detail::ev_family_needs_dynamic_storage_for_tables();
    return detail::ev_row(name, family, offset, sizeof(element_t), static_cast<int>(std::extent_v<member_t>), 0,
                          static_cast<int>(count_offset));
}

template <class MemberPtr, class CountPtr>
constexpr evalue_def_t evalue_dynamic(const char* name, size_t offset, size_t count_offset, unsigned granule,
                                      const me_family_t& family)
{
    typedef typename detail::ev_member_t<MemberPtr>::type member_t;
    static_assert(std::is_same_v<typename detail::ev_member_t<CountPtr>::type, uint32_t>, "a table counts in 32 bits");
    static_assert(std::is_pointer_v<member_t>, "a dynamic table is a pointer member");
    typedef std::remove_pointer_t<member_t> element_t;
    detail::ev_check_element<element_t>(family);
    if (granule == 0 || (granule & (granule - 1)) != 0) detail::ev_granule_is_not_a_power_of_two();
    return detail::ev_row(name, family, offset, sizeof(element_t), static_cast<int>(granule), EVALUE_DYNAMIC,
                          static_cast<int>(count_offset));
}

// The rows of one class's table, linked in order; the last row is linked to the base's
// first row when the table is first asked for.
template <class Row, size_t N>
struct entity_row_table_t {
    Row rows[N];

    constexpr entity_row_table_t(const Row (&given)[N]) : rows{}
    {
        for (size_t i = 0; i < N; ++i) {
            entity_row_check(given[i]);
            rows[i] = given[i];
            rows[i].next = i + 1 < N ? &rows[i + 1] : nullptr;
        }
    }
    Row* link(Row* base_root)
    {
        rows[N - 1].next = base_root;
        return rows;
    }
};

template <class Row, size_t N>
entity_row_table_t(const Row (&)[N]) -> entity_row_table_t<Row, N>;

}  // namespace zelvo

// In the class body: the class's value table and its get_evalue_root.
// clang-format off
#define ZX_EVALUES(X) \
public: \
    static ::zelvo::evalue_def_t* evalue_table(); \
    ::zelvo::evalue_def_t* get_evalue_root() override { return X::evalue_table(); } \
    static_assert(true, "")

// In the class's source file: the rows of the class's own values, followed by the base's.
#define ZX_EVALUE_TABLE(X, BASE, ...) \
    ::zelvo::evalue_def_t* X::evalue_table() \
    { \
        typedef X evalue_self_t; \
        _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Winvalid-offsetof\"") \
        static constinit ::zelvo::entity_row_table_t table{{__VA_ARGS__}}; \
        _Pragma("GCC diagnostic pop") \
        return table.link(BASE::evalue_table()); \
    } \
    static_assert(true, "")

#define ZX_EV_AT(member) offsetof(evalue_self_t, member)

#define ZX_EVALUE(name, member, family) \
    ::zelvo::evalue_single<decltype(&evalue_self_t::member)>(name, offsetof(evalue_self_t, member), family)

#define ZX_EVALUE_ARRAY(name, member, count_member, family) \
    ::zelvo::evalue_array<decltype(&evalue_self_t::member), decltype(&evalue_self_t::count_member)>( \
        name, offsetof(evalue_self_t, member), offsetof(evalue_self_t, count_member), family)

#define ZX_EVALUE_DYNAMIC(name, member, count_member, granule, family) \
    ::zelvo::evalue_dynamic<decltype(&evalue_self_t::member), decltype(&evalue_self_t::count_member)>( \
        name, offsetof(evalue_self_t, member), offsetof(evalue_self_t, count_member), granule, family)
// clang-format on
