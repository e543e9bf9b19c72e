// The vehicle storages: the usable vehicle units of one folder.
//
// A storage reads every ".kvi" file of a folder whose root unit is of the wanted vehicle
// class, prepares it (vehicle_data.h) and keeps it when its models and locators are
// complete. The world controller keeps three (base_ctrl_unit.h): the trucks of
// "/vehicle/truck", the trailers of "/vehicle/trailer" and the AI vehicles of
// "/vehicle/ai"; the player's truck, the truck dealer and the quests pick their vehicles
// from them.
#pragma once

#include "game/unit_directory.h"
#include "zxcore/units/unit_declare.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

// Unit "vehicle_storage", no attributes: made at run time in the default unit system and
// never saved. Owns its vehicle units; destroying it destroys them.
class vehicle_storage_u : public unit_t {
    ZX_UNIT(vehicle_storage_u, unit_t);

    // Appends the folder's usable vehicle units of the class (or a class derived from it),
    // taking the files in name order. Entries that are folders or whose names do not end
    // in ".kvi" (letter case included) are skipped; a file whose root is no vehicle unit is
    // reported by the unit reader, one whose root is not of the class gives "Unable to add
    // vehicle defined in %s"; a unit that prepare refuses is dropped (prepare said why). A
    // folder that cannot be listed gives "can't init vehicle storage (%s)".
    void load_directory(const unit_descriptor_t& descriptor, const string& directory);

    unsigned get_count() const { return vehicles.count; }
    unit_base_t* get_vehicle(unsigned i) const { return i < vehicles.count ? vehicles.data[i] : nullptr; }

    owned_units_t vehicles;  // each owned with one reference, in name order
};

// A new storage in the default unit system, owned by the caller (owned flag and one
// reference; unit_base_t::release_owned lets go of it), filled from the folder. Null when
// there is no default unit system.
vehicle_storage_u* vehicle_storage_create(const unit_descriptor_t& descriptor, const string& directory);

}  // namespace zelvo

#pragma GCC visibility pop
