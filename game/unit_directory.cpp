/*
 * Fills an owned array with the root units of a directory's unit files and empties such an array
 * again. The listing is filtered by kind and extension; each file left is loaded into the default
 * unit system and its roots are taken one at a time. A root gets its owned flag and reference as
 * soon as it leaves the loader, so from then on it either ends in the array or goes through
 * release_owned. A false result from one file ends the walk over the listing.
 */
#include "game/unit_directory.h"

#include <cstring>

#include "zxcore/files/fs.h"
#include "zxcore/log/message.h"
#include "zxcore/units/unit_base.h"
#include "zxcore/units/unit_system.h"
#include "zxcore/units/unit_text_load.h"

namespace zelvo {

namespace {

constexpr char UNIT_EXTENSION[] = ".kvi";

bool has_unit_extension(const string& name)
{
    const size_t length = name.length();
    // The array's size counts the closing zero, so 5 - 1 = 4 characters are compared.
    const size_t extension = sizeof UNIT_EXTENSION - 1;
    // The length is tested first, since the unsigned subtraction would wrap for a name shorter
    // than 4. For "a.kvi" the comparison starts at offset 1.
    return length >= extension && std::strcmp(name.c_str() + length - extension, UNIT_EXTENSION) == 0;
}

// The roots of one file into units; false when the array could not grow.
bool take_units(owned_units_t* units, const unit_descriptor_t& descriptor, const string& directory, const string& path,
                unit_system_t& system)
{
    file_t* file = fs_open(path, FS_TYPE_TREE);
    // A file that does not open is passed over and counts as success, so the remaining files are
    // still read.
    if (!file) return true;
    bool is_kept = true;
    {
        // The inner block ends the loader's life before the file it reads from is deleted.
        unit_load_t loader(*file, system);
        // A failed load is only logged; the roots the loader counts are still walked below.
        if (!loader.load()) error("Unable to load unit defined in %s", path.c_str());
        for (unsigned i = 0; i < loader.get_root_count(); ++i) {
            // Held as an element of an owned array from here: owned flag and one reference.
            unit_base_t* unit = loader.take_root(i).detach();
            if (unit) {
                unit->set_owned(true);
                unit->add_ref();
            }
            if (!unit || !unit->is_alive()) {
                error("Unable to load unit defined in %s", path.c_str());
                unit_base_t::release_owned(unit);
                continue;
            }
            // This comes after the null and alive tests because it reads the unit's descriptor.
            if (!unit_system_t::inherits_from(unit->get_descriptor(), &descriptor)) {
                unit_base_t::release_owned(unit);
                continue;
            }
            if (!units->append(unit)) {
                error("can't add more units to array! (directory : %s)", directory.c_str());
                unit_base_t::release_owned(unit);
                is_kept = false;
                break;
            }
        }
    }
    delete file;
    return is_kept;
}

// Whether the tree path names a directory.
bool is_directory(const string& path)
{
    fs_stat_t status;
    return fs_stat(path, &status, FS_TYPE_TREE) && status.kind == FS_KIND_DIRECTORY;
}

}  // namespace

bool load_unit_directory(owned_units_t* units, const unit_descriptor_t& descriptor, const string& directory)
{
    list_t<fs_direntry_t>* listing = fs_read_dir(directory, true, FS_TYPE_TREE);
    // The tree lists a directory that no device has as empty.
    if (listing && listing->is_empty() && !is_directory(directory)) {
        delete listing;
        listing = nullptr;
    }
    if (!listing) {
        error("can't init unit directory (%s)", directory.c_str());
        return false;
    }
    unit_system_t* system = unit_system_t::get_default();
    bool is_done = true;
    if (!system) {
        error("can't init unit directory (%s)", directory.c_str());
        is_done = false;
    }
    // is_done is tested before the body runs, so without a default system *system is never
    // dereferenced.
    for (auto node = listing->begin(); is_done && node != listing->end(); ++node) {
        const fs_direntry_t& entry = *node;
        if (entry.kind == FS_KIND_DIRECTORY || !has_unit_extension(entry.name)) continue;
        // The entry's name is opened as it stands, without the directory put in front.
        is_done = take_units(units, descriptor, directory, entry.name, *system);
    }
    delete listing;
    return is_done;
}

void release_owned_units(owned_units_t* units)
{
    // The array shrinks before the unit is released, so whatever runs during the destruction no
    // longer finds the pointer in it.
    while (units->count > 0) {
        unit_base_t* unit = units->data[units->count - 1];
        units->resize(units->count - 1);
        unit_base_t::release_owned(unit);
    }
}

}  // namespace zelvo
