/*
 * Fills a storage with the vehicle units found in a directory. The factory creates the storage and
 * has it list the directory, sort the unit files by name and load each one. A unit must pass a
 * general type check and then the caller's narrower one, and after prepare it must have models.
 * The storage owns the accepted units until destroy; rejected ones are released on the spot.
 */
#include "game/vehicle/vehicle_storage.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "game/vehicle/vehicle_data.h"
#include "zxcore/files/fs.h"
#include "zxcore/log/message.h"
#include "zxcore/units/unit_system.h"
#include "zxcore/units/unit_text_load.h"

namespace zelvo {

ZX_UNIT_DEFINE_OWN_DESTROY(vehicle_storage_u);

namespace {

constexpr char UNIT_EXTENSION[] = ".kvi";

// Compares the tail, case included: "truck.kvi" has 9 characters, so the comparison starts at
// offset 5. The length test keeps that offset from going below zero.
bool has_unit_extension(const char* name)
{
    const size_t length = std::strlen(name);
    const size_t extension = sizeof UNIT_EXTENSION - 1;
    return length >= extension && std::strcmp(name + length - extension, UNIT_EXTENSION) == 0;
}

bool is_directory(const string& path)
{
    fs_stat_t status;
    return fs_stat(path, &status, FS_TYPE_TREE) && status.kind == FS_KIND_DIRECTORY;
}

// The file's root vehicle unit, owned (owned flag and one reference), or null.
unit_base_t* load_vehicle(const string& path, unit_system_t& system)
{
    file_t* file = fs_open(path, FS_TYPE_TREE);
    if (!file) return nullptr;
    unit_base_t* unit = nullptr;
    {
        // The inner scope ends the loader before its file is deleted, since it was built on a
        // reference to that file.
        unit_load_t loader(*file, system);
        unit = loader.load_tree_generic().detach();
        if (unit) {
            unit->set_owned(true);
            unit->add_ref();
        }
        if (unit && !unit->is_alive()) {
            unit_base_t::release_owned(unit);
            unit = nullptr;
        }
        // Checked while the loader still exists, because it reports the wrong type.
        if (unit && !unit_system_t::inherits_from(unit->get_descriptor(), &base_vehicle_data_u::unit_descriptor)) {
            loader.report_bad_type(unit, &base_vehicle_data_u::unit_descriptor);
            unit_base_t::release_owned(unit);
            unit = nullptr;
        }
    }
    delete file;
    return unit;
}

}  // namespace

void vehicle_storage_u::destroy()
{
    // The array holds a reference to each vehicle, which has to be given back before the unit
    // itself is torn down.
    release_owned_units(&vehicles);
    _destroy_attributes(unit_descriptor);
    unit_parent_t::destroy();
}

void vehicle_storage_u::load_directory(const unit_descriptor_t& descriptor, const string& directory)
{
    list_t<fs_direntry_t>* listing = fs_read_dir(directory, true, FS_TYPE_TREE);
    // The tree lists a folder that no device has as empty.
    if (listing && listing->is_empty() && !is_directory(directory)) {
        // Turns an empty listing of a missing folder into the error case below; an existing empty
        // folder just adds no vehicles.
        delete listing;
        listing = nullptr;
    }
    unit_system_t* system = unit_system_t::get_default();
    if (!listing || !system) {
        delete listing;
        error("can't init vehicle storage (%s)", directory.c_str());
        return;
    }
    // Listings come in no particular order; the storage keeps name order.
    std::vector<const char*> files;
    // The collected pointers refer to names inside the listing, which must therefore live until
    // the loading loop is done.
    for (auto node = listing->begin(); node != listing->end(); ++node) {
        const fs_direntry_t& entry = *node;
        if (entry.kind == FS_KIND_DIRECTORY || !has_unit_extension(entry.name.c_str())) continue;
        files.push_back(entry.name.c_str());
    }
    std::sort(files.begin(), files.end(), [](const char* a, const char* b) { return std::strcmp(a, b) < 0; });
    for (const char* path : files) {
        unit_base_t* unit = load_vehicle(string(path), *system);
        // A null unit takes this path too, so a file that failed to load is reported and the loop
        // goes on.
        if (!unit || !unit_system_t::inherits_from(unit->get_descriptor(), &descriptor)) {
            error("Unable to add vehicle defined in %s", path);
            unit_base_t::release_owned(unit);
            continue;
        }
        base_vehicle_data_u* vehicle = static_cast<base_vehicle_data_u*>(unit);
        vehicle->prepare();
        // prepare has to run before this test. On success the reference from load_vehicle passes
        // to the array; a unit without models is dropped with no message.
        if (!vehicle->has_models() || !vehicles.append(unit)) unit_base_t::release_owned(unit);
    }
    delete listing;
}

// The caller receives one reference. A directory that cannot be read still yields a storage, an
// empty one; null means that there is no default unit system.
vehicle_storage_u* vehicle_storage_create(const unit_descriptor_t& descriptor, const string& directory)
{
    unit_system_t* system = unit_system_t::get_default();
    if (!system) {
        error("can't init vehicle storage (%s)", directory.c_str());
        return nullptr;
    }
    vehicle_storage_u* storage = static_cast<vehicle_storage_u*>(vehicle_storage_u::create_instance(system));
    storage->set_owned(true);
    storage->add_ref();
    storage->load_directory(descriptor, directory);
    return storage;
}

}  // namespace zelvo
