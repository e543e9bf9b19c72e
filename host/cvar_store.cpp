/*
 * Saves the marked variables in one walk over the registry's list. process_store_cfg gives that
 * walk a file under a temporary name and swaps it in only after the writes succeeded.
 */
#include "host/cvar_store.h"

#include "host/cvar_registry.h"
#include "zxcore/files/fs.h"
#include "zxcore/files/fs_replace.h"
#include "zxcore/log/message.h"

namespace zelvo {

namespace {

const char HEADER[] = "# zelvox variable config data\r\n\r\n";

}  // namespace

bool cvar_write_stored(file_t& file)
{
    if (!file.write(HEADER, sizeof HEADER - 1)) return false;
    for (const cvar_t* v = cvar_get_list(); v; v = v->next) {
        if (!v->stored || v->dynamic) continue;
        if (!v->store(file)) return false;
    }
    return true;
}

void process_store_cfg(const string& path)
{
    string_dyn_t temporary_path;
    fs_replacement_path(path, &temporary_path);
    file_t* created = fs_create(temporary_path, FS_TYPE_TREE);
    if (!created) return;
    delete created;

    file_t* file = fs_append(temporary_path, FS_TYPE_TREE);
    if (!file) {
        error("unable to open cvar file for append");
        fs_remove(temporary_path, FS_TYPE_TREE);
        return;
    }
    verbose("storing cvars");
    if (cvar_write_stored(*file)) {
        // file goes to exactly one of the two calls and is not used here afterwards. A failed
        // replacement falls through to the same error as a failed write.
        if (fs_replace_file(file, path)) return;
    } else {
        fs_discard_replacement(file, path);
    }
    error("[cvar] writing the variable file '%s' failed", path.c_str());
}

}  // namespace zelvo
