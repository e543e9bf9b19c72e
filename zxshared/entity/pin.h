// Pins and wires.
//
// A pin is a typed value of an entity that other entities' pins can be wired to. A class
// lists its pins in a table of pin rows (pin_def_t), linked to its base class's rows like
// its value table (evalue.h). When an output pin's value changes, its changed mark is set;
// once a frame the entity process has the entity send every marked output pin along each
// of its wires (entity_t::pin_io): the wire's target pin gets the value through its
// handler, one of the generic setters below, which converts it to the target's type.
//
// Kinds of values as they travel along wires: 0 a byte (bool), 1 a 32-bit int, 2 a
// 32-bit float, 3 and above a zero-terminated text. Every offset of a row is a byte
// offset inside the entity; a negative offset means that the pin has no such field.
//
//   // lamp.h
//   class lamp_t : public entity_t {
//       ZX_PINS(lamp_t);
//       int32_t level;
//       uint8_t level_changed;
//       wire_t* level_wires;
//   };
//
//   // lamp.cpp (ZX_PINS leaves the class body in public access)
//   ZX_PIN_TABLE(lamp_t, entity_t,
//       ZX_PIN("level", level, PIN_KIND_INT, mp_gen_set_int)
//           .flag_bits(PIN_OUTPUT).changes(ZX_PIN_AT(level_changed)).wires(ZX_PIN_AT(level_wires)));
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "zxcore/system/alloc.h"
#include "zxshared/entity/evalue.h"

namespace zelvo {

class entity_base_t;
struct pin_def_t;

// Kinds of values passed to pin handlers.
enum pin_kind_t : int {
    PIN_KIND_BOOL = 0,    // one byte
    PIN_KIND_INT = 1,     // 32-bit signed
    PIN_KIND_REAL = 2,    // 32-bit float
    PIN_KIND_STRING = 3,  // a zero-terminated text (this kind and above)
};

// Pin flags.
enum pin_flag_t : uint32_t {
    PIN_OUTPUT = 0x2,        // sent along the wires by entity_t::pin_io
    PIN_KEEP_CHANGED = 0x4,  // the changed mark stays set after sending
    PIN_ONLY_CHANGES = 0x8,  // a setter refuses a value equal to the stored one
    PIN_ACCUMULATE = 0x10,   // a number given to the pin is added to its value
};

// The handler of a pin: stores value (of the given kind) into the target entity's pin;
// origin is where the value first came from, sender the entity that sent it. True when
// the value was stored.
typedef bool (*pin_handler_fn)(entity_base_t* target, pin_def_t* pin, entity_base_t* origin, entity_base_t* sender,
                               int kind, const void* value);

// One wire: a link from a pin to a target entity's pin. Made with pin_wire_alloc and kept
// in the wire list of the pin it leaves from, which owns it.
struct wire_t : zx_object_t {
    entity_base_t* target;
    pin_def_t* target_pin;
    wire_t* next;
};

// One row of a class's pin table; a static object of its class.
struct pin_def_t {
    pin_def_t* next;  // the following row; the base class's rows follow the class's own
    const char* name;
    const void* default_value;  // the bytes that initialise the value; null: zeros
    int kind;                   // a pin_kind_t: what the pin's value is and what it sends
    uint32_t flags;             // pin_flag_t bits
    uint32_t size;              // bytes of the value; a text's capacity with its terminator
    int value_offset;
    int changed_offset;  // a byte whose bit 0 marks a changed value; -1 none
    int origin_offset;   // an entity_base_t*: where the value first came from; -1 none
    int sender_offset;   // an entity_base_t*: the latest sender; -1 none
    int wires_offset;    // the wire_t* head of the pin's wire list; -1 none
    pin_handler_fn handler;

    // Modifiers for declaring rows (see the top of this file).
    constexpr pin_def_t flag_bits(uint32_t bits) const { return with_field(&pin_def_t::flags, flags | bits); }
    constexpr pin_def_t defaults(const void* value) const { return with_field(&pin_def_t::default_value, value); }
    constexpr pin_def_t changes(size_t offset) const { return with_offset(&pin_def_t::changed_offset, offset); }
    constexpr pin_def_t origin(size_t offset) const { return with_offset(&pin_def_t::origin_offset, offset); }
    constexpr pin_def_t sender(size_t offset) const { return with_offset(&pin_def_t::sender_offset, offset); }
    constexpr pin_def_t wires(size_t offset) const { return with_offset(&pin_def_t::wires_offset, offset); }

    template <class T>
    constexpr pin_def_t with_field(T pin_def_t::*field, T value) const
    {
        pin_def_t row = *this;
        row.*field = value;
        return row;
    }
    constexpr pin_def_t with_offset(int pin_def_t::*field, size_t offset) const
    {
        return with_field(field, static_cast<int>(offset));
    }
};

constexpr void entity_row_check(const pin_def_t&)
{}

namespace detail {

void pin_member_does_not_fit_its_kind();

template <class MemberPtr>
constexpr pin_def_t pin_row(const char* name, size_t offset, int kind, pin_handler_fn handler)
{
    typedef typename ev_member_t<MemberPtr>::type member_t;
    if (kind >= PIN_KIND_STRING) {
        if (!std::is_array_v<member_t> || !std::is_same_v<std::remove_extent_t<member_t>, char>)
            pin_member_does_not_fit_its_kind();
    } else if (sizeof(member_t) != (kind == PIN_KIND_BOOL ? 1u : 4u)) {
        pin_member_does_not_fit_its_kind();
    }
    return pin_def_t{
        nullptr, name, nullptr, kind, 0,      static_cast<uint32_t>(sizeof(member_t)), static_cast<int>(offset),
        -1,      -1,   -1,      -1,   handler};
}

}  // namespace detail

// Wires.
// A new wire, its fields not set; null when there is no memory.
wire_t* pin_wire_alloc();
// Deletes a wire (null is ignored).
void pin_wire_free(wire_t* wire);
// Fills the wire and puts it at the head of the pin's wire list, which then owns it.
// False, with the wire left to the caller, when the pin has no wire list.
bool pin_wire_add(entity_base_t* entity, pin_def_t* pin, entity_base_t* target, pin_def_t* target_pin, wire_t* wire);
// Unlinks the wire from the pin's list and deletes it; a wire not in the list is left alone.
void pin_wire_remove(entity_base_t* entity, pin_def_t* pin, wire_t* wire);
// The address of the head of the pin's wire list, or null when the pin has none.
wire_t** pin_get_wires(entity_base_t* entity, pin_def_t* pin);

// Values.
// The default into the value; origin, sender, the whole changed byte and the wire list
// head cleared (each where the pin has it).
void pin_gen_init(entity_base_t* entity, pin_def_t* pin);
// The default into the value; origin and sender cleared.
void pin_gen_reinit(entity_base_t* entity, pin_def_t* pin);
// The default into the value.
void mp_gen_reset(entity_base_t* entity, pin_def_t* pin);
// Origin and sender cleared.
void pin_gen_ent_unlock(entity_base_t* entity, pin_def_t* pin);
// Origin and sender cleared; every wire of the pin deleted.
void pin_gen_destroy(entity_base_t* entity, pin_def_t* pin);
// Sets bit 0 of the changed mark and stores origin and sender.
void pin_gen_changed(entity_base_t* entity, pin_def_t* pin, entity_base_t* origin, entity_base_t* sender);

// The generic setters: convert the value to the pin's type; with PIN_ONLY_CHANGES an
// equal value is refused (false, nothing changes); otherwise the value is stored, the pin
// marked changed by origin and sender, and the answer is true. Numbers read from a text
// that begins with a digit, or with a sign and a digit (base 0 for integers, clamped to
// 32 bits); any other text is 1 when it is "true" in any case, else 0.
//   bool: byte as it is, an int or float that is not 0 gives 1, a number text that is
//         not 0 gives 1.
//   int:  a float is truncated toward zero and saturates (NaN gives 0); with
//         PIN_ACCUMULATE the value is added to the stored one.
//   real: kept in double precision until stored as a float; PIN_ACCUMULATE as for int.
//   string: a byte or int as "%d", a float as "%g", a text as it is; at most size - 1
//         characters are kept.
bool mp_gen_set_bool(entity_base_t* entity, pin_def_t* pin, entity_base_t* origin, entity_base_t* sender, int kind,
                     const void* value);
bool mp_gen_set_int(entity_base_t* entity, pin_def_t* pin, entity_base_t* origin, entity_base_t* sender, int kind,
                    const void* value);
bool mp_gen_set_real(entity_base_t* entity, pin_def_t* pin, entity_base_t* origin, entity_base_t* sender, int kind,
                     const void* value);
bool mp_gen_set_string(entity_base_t* entity, pin_def_t* pin, entity_base_t* origin, entity_base_t* sender, int kind,
                       const void* value);
// Raw bytes: compares and copies size bytes (at most the pin's size) into the value.
bool mp_gen_set(entity_base_t* entity, pin_def_t* pin, entity_base_t* origin, entity_base_t* sender, const void* bytes,
                unsigned size);

}  // namespace zelvo

// In the class body: the class's pin table and its get_pin_root.
// clang-format off
#define ZX_PINS(X) \
public: \
    static ::zelvo::pin_def_t* pin_table(); \
    ::zelvo::pin_def_t* get_pin_root() override { return X::pin_table(); } \
    static_assert(true, "")

// In the class's source file: the rows of the class's own pins, followed by the base's.
#define ZX_PIN_TABLE(X, BASE, ...) \
    ::zelvo::pin_def_t* X::pin_table() \
    { \
        typedef X pin_self_t; \
        _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Winvalid-offsetof\"") \
        static constinit ::zelvo::entity_row_table_t table{{__VA_ARGS__}}; \
        _Pragma("GCC diagnostic pop") \
        return table.link(BASE::pin_table()); \
    } \
    static_assert(true, "")

#define ZX_PIN_AT(member) offsetof(pin_self_t, member)

#define ZX_PIN(name, member, kind, handler) \
    ::zelvo::detail::pin_row<decltype(&pin_self_t::member)>(name, offsetof(pin_self_t, member), kind, handler)
// clang-format on
