#include "host/cmd_builtin.h"

#include "host/cmd_registry.h"
#include "host/cvar_registry.h"
#include "zxcore/files/fs.h"
#include "zxcore/log/message.h"
#include "zxcore/system/alloc.h"

namespace zelvo {

namespace {

// Reads the whole file; false when a read failed. The caller frees *text with
// zx_free_vector.
bool read_whole(file_t* file, char** text, uint32_t* size)
{
    *size = file->size();
    *text = static_cast<char*>(zx_alloc_vector(*size + 1u));
    if (!*text) return false;
    if (*size && !file->read(*text, *size)) return false;
    (*text)[*size] = '\0';
    return true;
}

int exec_handler(cmd_call_t* call)
{
    if (call->args.count < 2) {
        message("execute commands in files : exec filename1 [filename2 [filename3 ...]]");
        return CMD_DONE;
    }
    // The names are copied first: a file may change what the call's arguments point at.
    const unsigned count = call->args.count;
    for (unsigned i = 1; i < count; ++i) {
        const string_dyn_t name(call->args[i]);
        message("[cor] executing %s", name.c_str());
        file_t* file = fs_open(name, FS_TYPE_TREE);
        if (!file) {
            error("failed to open %s", name.c_str());
            return CMD_DONE;
        }
        char* text = nullptr;
        uint32_t size = 0;
        const bool is_read = read_whole(file, &text, &size);
        delete file;
        if (is_read)
            _cmd_execute_block(text, static_cast<int>(size));
        else
            error("failed to read %s", name.c_str());
        zx_free_vector(text);
    }
    return CMD_DONE;
}

int echo_handler(cmd_call_t* call)
{
    if (call->args.count > 1) message("%s", call->args[1].c_str());
    return CMD_DONE;
}

int set_handler(cmd_call_t*) { return CMD_DONE; }

int uset_handler(cmd_call_t* call)
{
    if (call->args.count != 3) {
        error("uset : wrong param count");
        return CMD_DONE;
    }
    // Looked up as it is stored, so that a long name finds the variable it created.
    const string_fixed_t<cvar_t::NAME_SIZE> name(call->args[1]);
    const char* value = call->args[2].c_str();
    if (cvar_t* v = cvar_get(name))
        v->set(value);
    else
        cvar_create_dynamic(name, value);
    return CMD_DONE;
}

cmd_record_t exec_record = {"exec", exec_handler};
cmd_record_t echo_record = {"echo", echo_handler};
cmd_record_t set_record = {"set", set_handler};
cmd_record_t uset_record = {"uset", uset_handler};

cmd_record_t* const builtin_records[] = {&exec_record, &echo_record, &set_record, &uset_record};

}  // namespace

void cmd_register_builtin()
{
    for (cmd_record_t* record : builtin_records) _cmd_register_command(record, CMD_NO_QUEUE);
}

}  // namespace zelvo
