// Holding the units a vehicle or trailer owns (its models, packets, shapes' units): taken
// over with one reference and the owned mark, and let go the same way.
#pragma once

#include "zxcore/units/unit_base.h"
#include "zxcore/collections/owner_ptr.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

// Takes over a unit handed back without a reference: owned, one reference; null stays null.
template <class T>
T* owned_adopt(typename owner_ptr_t<T>::ret_t&& made)
{
    T* unit = made.detach();
    if (unit) {
        unit->add_ref();
        unit->set_owned(true);
    }
    return unit;
}

// The same for a plain pointer.
template <class T>
T* owned_adopt_plain(T* unit)
{
    if (unit) {
        unit->add_ref();
        unit->set_owned(true);
    }
    return unit;
}

// Lets go of the unit held at *unit and clears the pointer first.
template <class T>
void owned_release(T** unit)
{
    T* held = *unit;
    *unit = nullptr;
    unit_base_t::release_owned(held);
}

}  // namespace zelvo

#pragma GCC visibility pop
