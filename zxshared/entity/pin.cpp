/*
 * Moves values in and out of entities through the byte offsets in pin rows, and keeps each pin's
 * wires in a singly linked list. A typed setter converts the incoming value by its kind, may
 * refuse one equal to what is stored, writes it, and then pin_gen_changed leaves the mark and the
 * two entity pointers beside it. The rows are only read here; all state lives in the entity and
 * its wires. pin_gen_init has to run before the wire functions, because they follow the list head
 * that it sets to null.
 */
#include "zxshared/entity/pin.h"

#include <strings.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace zelvo {

namespace {

char* field(entity_base_t* entity, int offset)
{
    return reinterpret_cast<char*>(entity) + offset;
}

entity_base_t** pointer_field(entity_base_t* entity, int offset)
{
    return reinterpret_cast<entity_base_t**>(field(entity, offset));
}

void clear_origin_and_sender(entity_base_t* entity, const pin_def_t* pin)
{
    if (pin->origin_offset >= 0) *pointer_field(entity, pin->origin_offset) = nullptr;
    if (pin->sender_offset >= 0) *pointer_field(entity, pin->sender_offset) = nullptr;
}

void copy_default(entity_base_t* entity, const pin_def_t* pin)
{
    if (pin->value_offset < 0) return;
    // The whole size is copied, so default_value must point to at least that many readable bytes,
    // even for a short text in a larger array.
    if (pin->default_value)
        std::memcpy(field(entity, pin->value_offset), pin->default_value, pin->size);
    else
        std::memset(field(entity, pin->value_offset), 0, pin->size);
}

// A text that holds a number: a digit first, or a sign and then a digit.
bool is_number_text(const char* text)
{
    if (*text == '+' || *text == '-') ++text;
    return *text >= '0' && *text <= '9';
}

bool is_true_text(const char* text)
{
    return strcasecmp(text, "true") == 0;
}

int32_t clamp_to_int32(long value)
{
    // Matters where long has 64 bits: the text "3000000000" fits a long there and ends as
    // 2147483647 instead of wrapping to a negative number.
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(value);
}

// Truncation toward zero that saturates at the ends of the 32-bit range; NaN gives 0.
int32_t float_to_int32(float value)
{
    if (std::isnan(value)) return 0;
    // The limit is 2 to the 31st, which a float holds exactly, while INT32_MAX has no exact float.
    // Casting a float outside the int range is undefined, so both ends are caught first.
    if (value >= 2147483648.0f) return INT32_MAX;
    if (value <= -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(value);
}

const char* as_text(const void* value)
{
    return value ? static_cast<const char*>(value) : "";
}

template <class T>
T read_value(const void* value)
{
    T v;
    // Copying the bytes puts no alignment demand on value and avoids reading it through a pointer
    // of another type.
    std::memcpy(&v, value, sizeof v);
    return v;
}

int32_t incoming_int(int kind, const void* value)
{
    switch (kind) {
    case PIN_KIND_BOOL:
        return read_value<uint8_t>(value);
    case PIN_KIND_INT:
        return read_value<int32_t>(value);
    case PIN_KIND_REAL:
        return float_to_int32(read_value<float>(value));
    default: {
        const char* text = as_text(value);
        // Base 0 follows the prefix: "0x10" gives 16 and "010" gives 8. Reading stops at the first
        // character that does not fit, so "12abc" gives 12.
        if (is_number_text(text)) return clamp_to_int32(std::strtol(text, nullptr, 0));
        return is_true_text(text) ? 1 : 0;
    }
    }
}

double incoming_real(int kind, const void* value)
{
    switch (kind) {
    case PIN_KIND_BOOL:
        return read_value<uint8_t>(value);
    case PIN_KIND_INT:
        return read_value<int32_t>(value);
    case PIN_KIND_REAL:
        return read_value<float>(value);
    default: {
        const char* text = as_text(value);
        // Leading zeros do not mean octal here, so "010" gives 10, unlike in incoming_int. A text
        // such as ".5" has no leading digit, fails the test above and gives 0.
        if (is_number_text(text)) return std::strtod(text, nullptr);
        return is_true_text(text) ? 1.0 : 0.0;
    }
    }
}

uint8_t incoming_bool(int kind, const void* value)
{
    switch (kind) {
    case PIN_KIND_BOOL:
        return read_value<uint8_t>(value);
    case PIN_KIND_INT:
        return read_value<int32_t>(value) != 0;
    case PIN_KIND_REAL:
        return read_value<float>(value) != 0.0f;
    default:
        // Text takes the integer path, so "2" and "TRUE" both become 1, and "false" becomes 0.
        return incoming_int(kind, value) != 0;
    }
}

// Stores size bytes unless the pin only takes changes and they are equal; marks the pin.
bool store_value(entity_base_t* entity, pin_def_t* pin, entity_base_t* origin, entity_base_t* sender, const void* bytes,
                 size_t size)
{
    if (pin->value_offset < 0) return false;
    char* stored = field(entity, pin->value_offset);
    // The comparison is byte for byte on the converted value, so an accumulating int pin compares
    // its sum: adding 0 changes nothing and is refused.
    if ((pin->flags & PIN_ONLY_CHANGES) && std::memcmp(stored, bytes, size) == 0) return false;
    std::memcpy(stored, bytes, size);
    pin_gen_changed(entity, pin, origin, sender);
    return true;
}

}  // namespace

wire_t* pin_wire_alloc()
{
    return new wire_t;
}

void pin_wire_free(wire_t* wire)
{
    delete wire;
}

bool pin_wire_add(entity_base_t* entity, pin_def_t* pin, entity_base_t* target, pin_def_t* target_pin, wire_t* wire)
{
    wire_t** head = pin_get_wires(entity, pin);
    // Checked before any field is written, so on failure the wire is untouched and the caller
    // still has to free it.
    if (!head || !wire) return false;
    wire->target = target;
    wire->target_pin = target_pin;
    // The old link is overwritten, so the wire must not be in another list already. New wires go
    // first, which makes the list run from newest to oldest.
    wire->next = *head;
    *head = wire;
    return true;
}

void pin_wire_remove(entity_base_t* entity, pin_def_t* pin, wire_t* wire)
{
    // link is the address of the pointer that leads to the current wire, so removing the first
    // wire needs no special case.
    wire_t** link = pin_get_wires(entity, pin);
    if (!link || !wire) return;
    while (*link && *link != wire) link = &(*link)->next;
    // The end was reached without a match; freeing the wire here could break another list that
    // still holds it.
    if (!*link) return;
    *link = wire->next;
    pin_wire_free(wire);
}

wire_t** pin_get_wires(entity_base_t* entity, pin_def_t* pin)
{
    if (!entity || !pin || pin->wires_offset < 0) return nullptr;
    return reinterpret_cast<wire_t**>(field(entity, pin->wires_offset));
}

void pin_gen_init(entity_base_t* entity, pin_def_t* pin)
{
    copy_default(entity, pin);
    clear_origin_and_sender(entity, pin);
    if (pin->changed_offset >= 0) *field(entity, pin->changed_offset) = 0;
    // The head is overwritten without freeing anything, so this is for a pin that owns no wires
    // yet; later on, pin_gen_reinit restores the value and keeps the wires.
    if (wire_t** head = pin_get_wires(entity, pin)) *head = nullptr;
}

void pin_gen_reinit(entity_base_t* entity, pin_def_t* pin)
{
    copy_default(entity, pin);
    clear_origin_and_sender(entity, pin);
}

void mp_gen_reset(entity_base_t* entity, pin_def_t* pin)
{
    // Bypasses pin_gen_changed, so the reset itself does not mark the pin for sending.
    copy_default(entity, pin);
}

void pin_gen_ent_unlock(entity_base_t* entity, pin_def_t* pin)
{
    clear_origin_and_sender(entity, pin);
}

void pin_gen_destroy(entity_base_t* entity, pin_def_t* pin)
{
    clear_origin_and_sender(entity, pin);
    wire_t** head = pin_get_wires(entity, pin);
    if (!head) return;
    // The head moves on before each wire is freed, so the list stays valid throughout and ends as
    // null; a second call finds nothing to free.
    while (wire_t* wire = *head) {
        *head = wire->next;
        pin_wire_free(wire);
    }
}

void pin_gen_changed(entity_base_t* entity, pin_def_t* pin, entity_base_t* origin, entity_base_t* sender)
{
    // The other bits of the byte are kept.
    if (pin->changed_offset >= 0) *field(entity, pin->changed_offset) |= 1;
    if (pin->origin_offset >= 0) *pointer_field(entity, pin->origin_offset) = origin;
    if (pin->sender_offset >= 0) *pointer_field(entity, pin->sender_offset) = sender;
}

bool mp_gen_set_bool(entity_base_t* entity, pin_def_t* pin, entity_base_t* origin, entity_base_t* sender, int kind,
                     const void* value)
{
    if (!entity || !pin || !value) return false;
    const uint8_t converted = incoming_bool(kind, value);
    return store_value(entity, pin, origin, sender, &converted, sizeof converted);
}

bool mp_gen_set_int(entity_base_t* entity, pin_def_t* pin, entity_base_t* origin, entity_base_t* sender, int kind,
                    const void* value)
{
    // The offset is tested here as well as in store_value, because accumulating reads the stored
    // value first.
    if (!entity || !pin || !value || pin->value_offset < 0) return false;
    int32_t converted = incoming_int(kind, value);
    if (pin->flags & PIN_ACCUMULATE) {
        // Added as unsigned because signed overflow is undefined; 2147483647 plus 1 wraps to
        // -2147483648.
        const uint32_t sum = static_cast<uint32_t>(converted) +
                             static_cast<uint32_t>(read_value<int32_t>(field(entity, pin->value_offset)));
        converted = static_cast<int32_t>(sum);
    }
    return store_value(entity, pin, origin, sender, &converted, sizeof converted);
}

bool mp_gen_set_real(entity_base_t* entity, pin_def_t* pin, entity_base_t* origin, entity_base_t* sender, int kind,
                     const void* value)
{
    if (!entity || !pin || !value || pin->value_offset < 0) return false;
    double converted = incoming_real(kind, value);
    const float current = read_value<float>(field(entity, pin->value_offset));
    if (pin->flags & PIN_ACCUMULATE) converted += current;
    // A numeric comparison, unlike the byte one in store_value: -0.0 equals a stored 0.0 and is
    // refused, while NaN equals nothing and is stored each time.
    if ((pin->flags & PIN_ONLY_CHANGES) && converted == static_cast<double>(current)) return false;
    const float stored = static_cast<float>(converted);
    std::memcpy(field(entity, pin->value_offset), &stored, sizeof stored);
    pin_gen_changed(entity, pin, origin, sender);
    return true;
}

bool mp_gen_set_string(entity_base_t* entity, pin_def_t* pin, entity_base_t* origin, entity_base_t* sender, int kind,
                       const void* value)
{
    // A size of 0 would make size - 1 below wrap to a huge length.
    if (!entity || !pin || !value || pin->value_offset < 0 || pin->size == 0) return false;
    char number[32];
    const char* text = number;
    switch (kind) {
    case PIN_KIND_BOOL:
        std::snprintf(number, sizeof number, "%d", read_value<uint8_t>(value));
        break;
    case PIN_KIND_INT:
        std::snprintf(number, sizeof number, "%d", read_value<int32_t>(value));
        break;
    case PIN_KIND_REAL:
        std::snprintf(number, sizeof number, "%g", static_cast<double>(read_value<float>(value)));
        break;
    default:
        text = as_text(value);
        break;
    }
    char* stored = field(entity, pin->value_offset);
    // Leaves room for the terminator: with size 8, "abcdefghij" keeps 7 characters. The equality
    // test uses this shortened length, so sending the same long text again counts as equal.
    const size_t length = strnlen(text, pin->size - 1);
    const bool is_equal = strnlen(stored, pin->size) == length && std::memcmp(stored, text, length) == 0;
    if ((pin->flags & PIN_ONLY_CHANGES) && is_equal) return false;
    // memmove allows text to overlap the stored value, as when a pin is given its own text.
    std::memmove(stored, text, length);
    stored[length] = '\0';
    pin_gen_changed(entity, pin, origin, sender);
    return true;
}

bool mp_gen_set(entity_base_t* entity, pin_def_t* pin, entity_base_t* origin, entity_base_t* sender, const void* bytes,
                unsigned size)
{
    if (!entity || !pin || !bytes) return false;
    // A smaller size leaves the remaining bytes of the value as they were. PIN_ACCUMULATE has no
    // effect on this path.
    return store_value(entity, pin, origin, sender, bytes, size < pin->size ? size : pin->size);
}

}  // namespace zelvo
