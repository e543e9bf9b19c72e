/*
 * Assembles a process's file tree by mounting devices and remembering them for removal. A mode
 * picks row numbers of a constant table, while home, temporary and module mounts build their row
 * at run time; both ways end in mount_row(), which mounts the device and records it in a slot.
 * Mounts may share a slot, so displaced devices go to a second list per slot, and unmount_slot()
 * empties both. The module count picks the next module's slot and priority.
 */
#include "zxcore/files/std_mounts.h"

#include <strings.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "platform/os/os_user_dirs.h"
#include "zxcore/files/fs.h"
#include "zxcore/files/ufs.h"
#include "zxcore/log/message.h"
#include "zxcore/runtime/command_line.h"
#include "zxcore/text/path.h"

namespace zelvo {

namespace {

// Rows are addressed by position, from rows_of() and NATIVE_BASE_ROW, so a row inserted in the
// middle shifts the numbers used there.
constexpr std_mount_row_t MOUNT_TABLE[] = {
    {3, true, FS_DEVICE_DIRECTORY, "rsrc", "", false, 150},
    {3, true, FS_DEVICE_DIRECTORY, "rsrc", "", true, 150},
    {4, false, FS_DEVICE_ZIP, "base.qar", "", true, 50},
    {4, false, FS_DEVICE_ZIP, "patch.qar", "", true, 60},
    {0, false, FS_DEVICE_DIRECTORY, "base", "", true, 450},
    {0, false, FS_DEVICE_LISTING, "base", "", true, 450},
    {8, false, FS_DEVICE_DIRECTORY, "base_test", "", true, 451},
    {8, false, FS_DEVICE_LISTING, "base_test", "", true, 451},
    {1, true, FS_DEVICE_DIRECTORY, "user", "", true, 350},
    {2, true, FS_DEVICE_DIRECTORY, ".dep", "", false, 0},
    {2, true, FS_DEVICE_DIRECTORY, ".dep", "", true, 0},
    {5, false, FS_DEVICE_CONVERTING, "", "", true, 200},
};

// The read-only directory row of the native "base" folder.
constexpr int NATIVE_BASE_ROW = 4;
constexpr int32_t HOME_PRIORITY = 650;
constexpr int32_t TEMP_PRIORITY = 1;

// Rows of each mode in mounting order, ended by -1.
const int* rows_of(std_mount_mode_t mode)
{
    static constexpr int BASE[] = {2, -1};
    static constexpr int PATCH[] = {3, -1};
    static constexpr int DEVELOPMENT[] = {5, 7, 8, 10, 1, 2, 11, -1};
    static constexpr int CONVERSION[] = {4, 6, 0, 9, -1};
    switch (mode) {
    case STD_MOUNT_BASE_ARCHIVE: return BASE;
    case STD_MOUNT_PATCH_ARCHIVE: return PATCH;
    case STD_MOUNT_DEVELOPMENT:
    case STD_MOUNT_DEVELOPMENT_2: return DEVELOPMENT;
    case STD_MOUNT_CONVERSION: return CONVERSION;
    }
    return nullptr;
}

// The title as one folder name: separators, control characters and ".." dropped, so that
// the home tree cannot lie outside the documents folder.
void clean_folder_name(string_dyn_t* out, const string& name)
{
    std::string text;
    for (const char* p = name.c_str(); *p; ++p) {
        // Unsigned, so that bytes from 0x80 up, as in UTF-8 names, do not compare as negative and
        // get dropped as control characters where char is signed.
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c == '/' || c == '\\' || c < 0x20 || c == 0x7F) continue;
        text.push_back(static_cast<char>(c));
    }
    // Runs after the separators are gone, since dropping one can join two dots: "./." becomes ".."
    // and then nothing.
    for (size_t at; (at = text.find("..")) != std::string::npos;) text.erase(at, 2);
    // A lone dot, which "..." leaves behind, would name the documents folder itself; the empty
    // result makes mount_home() give up.
    if (text == ".") text.clear();
    out->assign(text.c_str());
}

// The match is case-sensitive, so "a.QAR" is passed over; the length test keeps the pointer from
// starting before the text.
bool has_qar_extension(const string& name)
{
    const size_t length = name.length();
    return length >= 4 && std::strcmp(name.c_str() + length - 4, ".qar") == 0;
}

}  // namespace

bool std_mount_t::mount_row(const std_mount_row_t& row)
{
    if (row.slot >= STD_MOUNT_SLOTS) return false;
    if (row.create_first && !fs_mkdir(row.native_root, FS_TYPE_NATIVE)) return false;
    ufs_device_t* device = ufs_mount(row.type, row.native_root, row.mount_point, row.read_only, row.priority);
    // The device the slot held stays mounted: remember it so that it is unmounted too.
    if (ufs_device_t* previous = slots_[row.slot]) {
        if (!replaced_[row.slot].append(previous)) {
            // Cannot be remembered: taken out now rather than left mounted for ever.
            ufs_unmount(previous);
        }
    }
    // Stored even when null, so a failed mount leaves the slot empty. With "base.qar" and then
    // "patch.qar" mounted, slot 4 holds the patch and replaced_[4] the base archive.
    slots_[row.slot] = device;
    return device != nullptr;
}

// Clearing both records lets unmount_temp() come before unmount_directories() without a device
// being unmounted twice. The slot is not checked here: callers pass a constant or an index below
// STD_MOUNT_SLOTS.
void std_mount_t::unmount_slot(unsigned slot)
{
    if (slots_[slot]) ufs_unmount(slots_[slot]);
    slots_[slot] = nullptr;
    for (ufs_device_t* device : replaced_[slot]) ufs_unmount(device);
    replaced_[slot].clear();
}

void std_mount_t::mount_directories(std_mount_mode_t mode)
{
    const int* rows = rows_of(mode);
    if (!rows) return;
    // Results are ignored, so a row that fails does not keep the later ones from being mounted.
    for (; *rows >= 0; ++rows) mount_row(MOUNT_TABLE[*rows]);
}

void std_mount_t::mount_native_base()
{
    mount_row(MOUNT_TABLE[NATIVE_BASE_ROW]);
}

void std_mount_t::mount_home(const string& name)
{
    if (cdl_param("-homeless", 1) != CDL_NOT_FOUND) return;
    string_dyn_t root;
    if (!usr_get_homedir(&root)) return;
    string_dyn_t folder;
    clean_folder_name(&folder, name);
    if (folder.is_empty()) {
        error("Home directory mount failed!");
        return;
    }
    root.append("/");
    root.append(folder);
    message("Home directory: '%s'", root.c_str());
    const std_mount_row_t row = {STD_MOUNT_SLOT_HOME, true, FS_DEVICE_DIRECTORY, root.c_str(), "/home", false,
                                 HOME_PRIORITY};
    if (!mount_row(row)) error("Home directory mount failed!");
}

void std_mount_t::mount_temp()
{
    string_dyn_t root;
    if (!usr_get_tempdir(&root)) return;
    verbose("Temp directory: '%s'", root.c_str());
    const std_mount_row_t row = {STD_MOUNT_SLOT_TEMP, false, FS_DEVICE_DIRECTORY, root.c_str(), "/temp", false,
                                 TEMP_PRIORITY};
    if (!mount_row(row)) error("Temp directory mount failed!");
}

void std_mount_t::unmount_temp()
{
    unmount_slot(STD_MOUNT_SLOT_TEMP);
}

void std_mount_t::unmount_directories()
{
    for (unsigned slot = 0; slot < STD_MOUNT_SLOTS; ++slot) unmount_slot(slot);
    // The module slots are free again, so modules can be mounted anew.
    module_count_ = 0;
}

unsigned std_mount_t::mount_modules(const string& folder)
{
    list_t<fs_direntry_t>* listing = fs_read_dir(folder, true, FS_TYPE_NATIVE);
    if (!listing) return 0;
    // Pointers into the listing are sorted, not the entries themselves, so the listing has to
    // outlive the loop and is deleted last.
    std::vector<const fs_direntry_t*> entries;
    for (const fs_direntry_t& entry : *listing) entries.push_back(&entry);
    std::sort(entries.begin(), entries.end(), [](const fs_direntry_t* a, const fs_direntry_t* b) {
        return ::strcasecmp(a->name.c_str(), b->name.c_str()) < 0;
    });
    unsigned mounted = 0;
    for (const fs_direntry_t* entry : entries) {
        if (entry->kind == FS_KIND_DIRECTORY || !has_qar_extension(entry->name)) continue;
        // Slot and priority grow together: the first module gets slot 9 and priority 60, the
        // eleventh slot 19 and priority 70, and a twelfth would need slot 20, which ends the loop.
        // A later call goes on from the count reached.
        const unsigned slot = STD_MOUNT_SLOT_FIRST_MODULE + module_count_;
        if (slot >= STD_MOUNT_SLOTS) {
            error("Too many modules to mount!");
            break;
        }
        const std_mount_row_t row = {slot, false, FS_DEVICE_ZIP, entry->name.c_str(), "", true,
                                     STD_MOUNT_MODULE_PRIORITY + static_cast<int32_t>(module_count_)};
        if (mount_row(row)) {
            ++module_count_;
            ++mounted;
        } else {
            // The count is not raised, so the next archive tries the same slot and priority.
            error("Module (%s) mount failed!", entry->name.c_str());
        }
    }
    delete listing;
    return mounted;
}

bool usr_get_homedir(mstring_t* out)
{
    char buffer[PATH_MAX];
    if (!os_documents_dir(buffer, sizeof buffer)) return false;
    if (!out->assign(buffer)) return false;
    v_dos2unix_path(out);
    return true;
}

bool usr_get_tempdir(mstring_t* out)
{
    char buffer[PATH_MAX];
    // The caller's string is written only after the system has supplied a folder; without one it
    // keeps its text.
    if (!os_program_temp_dir(buffer, sizeof buffer, nullptr)) return false;
    if (!out->assign(buffer)) return false;
    v_dos2unix_path(out);
    return true;
}

}  // namespace zelvo
