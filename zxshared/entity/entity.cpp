/*
 * Supplies the neutral defaults of running entities and delivers changed output values to other
 * entities. Most virtual methods are empty hooks for derived classes; pin_io is the one with real
 * work, walking the pin table and each changed pin's wires. Value lookups start at the rid row and
 * continue into the base's name row. The logging methods all end in log_prefixed, which receives
 * the entity's name.
 */
#include "zxshared/entity/entity.h"

#include "zxcore/log/message.h"
#include "zxshared/entity/member_editors.h"
#include "zxshared/process/prefixed_log.h"

namespace zelvo {

namespace {

const int16_t no_rid = -1;

}  // namespace

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// Built at compile time, so the row is linked before any start-up code can look up a value. The
// next pointer joins it to the base's row; without it the name could not be found through this
// table.
constinit evalue_def_t entity_t::evd_rid = [] {
    evalue_def_t row =
        evalue_single<decltype(&entity_t::rid)>("rid", offsetof(entity_t, rid), me_s16).flag_bits(1).defaults(&no_rid);
    row.next = &entity_base_t::evd_name;
    return row;
}();
#pragma GCC diagnostic pop

// The null ends the chain. A derived list with 5 and 10 that chains here yields -10, 0, 5, 10, the
// shared 10 running once.
const level_list_t entity_t::init_list = {nullptr, 3, {-10, 0, 10}};
const level_list_t entity_t::destroy_list = {nullptr, 3, {-10, 0, 10}};

entity_t::entity_t() = default;

evalue_def_t* entity_t::evalue_table()
{
    return &evd_rid;
}

evalue_def_t* entity_t::get_evalue_root()
{
    return evalue_table();
}

void entity_t::handler()
{}

int entity_t::init(int)
{
    return 0;
}

int entity_t::destroy(int)
{
    return 0;
}

void entity_t::precache()
{}

void entity_t::pre_draw()
{}

void entity_t::draw()
{}

void entity_t::use(entity_t*)
{}

void entity_t::pin_io()
{
    char* self = reinterpret_cast<char*>(this);
    for (pin_def_t* pin = get_pin_root(); pin; pin = pin->next) {
        // A negative offset means the pin keeps no changed mark, so it is never sent from here.
        if (!(pin->flags & PIN_OUTPUT) || pin->changed_offset < 0) continue;
        uint8_t* changed = reinterpret_cast<uint8_t*>(self + pin->changed_offset);
        if (!(*changed & 1)) continue;
        entity_base_t* origin =
            pin->origin_offset >= 0 ? *reinterpret_cast<entity_base_t**>(self + pin->origin_offset) : this;
        wire_t** head = pin_get_wires(this, pin);
        for (wire_t* wire = head ? *head : nullptr; wire;) {
            // Read before the handler runs, so that the loop does not need this wire after the
            // call.
            wire_t* next = wire->next;
            pin_def_t* target_pin = wire->target_pin;
            // An incomplete wire is skipped, and the handler's answer is ignored: a refusal does
            // not stop the remaining wires.
            if (wire->target && target_pin && target_pin->handler)
                target_pin->handler(wire->target, target_pin, origin, this, pin->kind, self + pin->value_offset);
            wire = next;
        }
        // Only bit 0 is cleared, after the whole list is served: 0x83 becomes 0x82.
        if (!(pin->flags & PIN_KEEP_CHANGED)) *changed &= ~1u;
    }
}

void entity_t::net_send()
{}

void entity_t::net_receive(void*)
{}

void entity_t::store_state(file_t&)
{}

void entity_t::restore_state(file_t&)
{}

void entity_t::store_user_state(file_t&)
{}

void entity_t::restore_user_state(file_t&)
{}

void entity_t::mem_move(int)
{}

const level_list_t* entity_t::get_init_list()
{
    return &init_list;
}

const level_list_t* entity_t::get_destroy_list()
{
    return &destroy_list;
}

void entity_t::message(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    vmessage(format, args);
    va_end(args);
}

void entity_t::warning(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    vwarning(format, args);
    va_end(args);
}

void entity_t::error(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    verror(format, args);
    va_end(args);
}

void entity_t::verbose(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    vverbose(format, args);
    va_end(args);
}

void entity_t::vmessage(const char* format, va_list args)
{
    // The qualifier is needed because the member of the same name hides the free function.
    log_prefixed(&zelvo::message, name, format, args);
}
void entity_t::vwarning(const char* format, va_list args)
{
    log_prefixed(&zelvo::warning, name, format, args);
}
void entity_t::verror(const char* format, va_list args)
{
    log_prefixed(&zelvo::error, name, format, args);
}
void entity_t::vverbose(const char* format, va_list args)
{
    log_prefixed(&zelvo::verbose, name, format, args);
}

}  // namespace zelvo
