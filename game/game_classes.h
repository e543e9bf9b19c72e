// The game module's class and entity registrations.
//
// The module declares its unit classes (reflected data, zxcore/units) and its UI entity
// classes (zxshared/entity) in two constant tables, in the order in which dl_register
// enters them into the shared registries. A row names its class and points to what
// registers it; the code that builds a class binds it to its row. Rows that are not bound
// yet are skipped, and the others keep their order.
//
// Entity classes of the module are made by the factories below: every entity of them
// holds one lock on the module's guard (game_guard.h) while it lives, so the module's
// services outlive every such entity.
#pragma once

#include <new>

#include "game/game_guard.h"
#include "zxshared/entity/entity_reg.h"

namespace zelvo {
class unit_bank_t;
}  // namespace zelvo

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

// One unit class: its name without "_u" and the routine that registers it with a bank
// (null until the class is built).
struct game_unit_row_t {
    const char* name;
    bool (*register_class)(unit_bank_t& bank);
};

// One entity class: its name and its record (null until the class is built).
struct game_entity_row_t {
    const char* name;
    const entity_reg_t* record;
};

inline constexpr unsigned GAME_UNIT_ROW_COUNT = 64;
inline constexpr unsigned GAME_ENTITY_ROW_COUNT = 50;

// The module's tables, in registration order.
extern const game_unit_row_t game_unit_rows[GAME_UNIT_ROW_COUNT];
// The world items that the map's type codes name beyond the class rows (cut planes, movers,
// areas without weather, cities, service and quest points), registered after the rows so
// that maps holding them load.
inline constexpr unsigned GAME_ITEM_UNIT_ROW_COUNT = 6;
extern const game_unit_row_t game_item_unit_rows[GAME_ITEM_UNIT_ROW_COUNT];
extern const game_entity_row_t game_entity_rows[GAME_ENTITY_ROW_COUNT];

// Registers the bound rows with the bank, in order; a class the bank refuses (reported by
// the bank) does not stop the rest. Returns the number of classes the bank took.
unsigned game_register_unit_rows(unit_bank_t& bank, const game_unit_row_t* rows, unsigned count);
// Registers the records of the bound rows with the entity class registry, in order.
// Returns the number registered.
unsigned game_register_entity_rows(const game_entity_row_t* rows, unsigned count);

// The module's registration steps of dl_register: the unit classes, after the shared
// library's unit system (common_create_usystem), into the bank of the default unit
// system; then the entity classes. False, with nothing registered, when there is no unit
// system.
bool game_register_unit_classes();
void game_register_entity_classes();

// The factory of a module entity class T: locks the guard, then constructs a T in the
// given memory, or in memory of its own when none is given. Null, with the lock given
// back, when the allocation fails.
template <class T>
entity_base_t* game_entity_create(void* memory)
{
    game_guard_lock();
    T* entity = memory ? ::new (memory) T() : new (std::nothrow) T();
    if (!entity) game_guard_unlock();
    return entity;
}

// The destroy function of a module entity class T: in place (place given) runs the
// destructor without freeing; otherwise runs it and frees the block through the module's
// operator delete. Then gives the lock of its factory back.
template <class T>
void game_entity_destroy(entity_base_t* entity, void* place)
{
    if (!entity) return;
    T* object = static_cast<T*>(entity);
    object->~T();
    // The block goes back through the operator that gave it, the module's own (a virtual
    // delete would free it with the operator of the library that defines T's destructor).
    if (!place) ::operator delete(static_cast<void*>(object));
    game_guard_unlock();
}

// The record of a module entity class T that exists on both sides.
template <class T>
constexpr entity_reg_t game_entity_reg_of(const char* name)
{
    return entity_reg_t{name,
                        0,
                        static_cast<uint32_t>(sizeof(T)),
                        &game_entity_create<T>,
                        &game_entity_destroy<T>,
                        static_cast<uint32_t>(sizeof(T)),
                        &game_entity_create<T>,
                        &game_entity_destroy<T>};
}

}  // namespace zelvo

#pragma GCC visibility pop
