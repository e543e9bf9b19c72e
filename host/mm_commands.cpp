/*
 * Turns console input into calls on the active memory manager. The handlers that need the manager
 * look it up only when they run, after their arguments have been accepted, so help and usage texts
 * appear without one. Outcomes reach the user through the log, since bad usage and success both
 * return CMD_DONE. One static table ties names to handlers, and its entries' addresses serve both
 * registering and unregistering.
 */
#include "host/mm_commands.h"

#include <climits>
#include <cstdint>
#include <cstdlib>

#include "host/cmd_registry.h"
#include "host/mem_sys.h"
#include "host/mm_api.h"
#include "host/mm_dump.h"
#include "host/mm_manager.h"
#include "zxcore/log/message.h"

namespace zelvo {

namespace {

// Logs the error itself, so a caller only has to skip its work on null.
mm_manager_t* running_manager()
{
    mm_manager_t* manager = mm_get_active();
    if (!manager) error("[mem] The memory manager is not running.");
    return manager;
}

void dump_help()
{
    message("Flags:");
    message(" c - child item      m - memory-valid    h - HW valid");
    message(" d - imm-destroy     M - in memory-LRU   D - memory-LRU disal");
    message(" s - shared");
    message(" r - referenced      f - fixed           l - locked");
}

int dump_handler(cmd_call_t* call)
{
    int mode = MM_DUMP_ITEMS;
    bool with_children = false;
    // Argument 0 is the command's own name. A later mode letter replaces an earlier one: "bmc"
    // ends as the LRU dump with children, and "cc" leaves children off.
    for (unsigned i = 1; i < call->args.count; ++i) {
        for (const char* letter = call->args[i].c_str(); *letter; ++letter) {
            switch (*letter) {
            case 'b':
                mode = MM_DUMP_BLOCKS;
                break;
            case 'i':
                mode = MM_DUMP_ITEMS;
                break;
            case 'm':
                mode = MM_DUMP_LRU;
                break;
            case 'c':
                with_children = !with_children;
                break;
            case '?':
                dump_help();
                return CMD_DONE;
            default:
                message("Usage: mm_dump [?bim] (help, blocks, items, mlru) [c] (children)");
                return CMD_DONE;
            }
        }
    }
    if (mm_manager_t* manager = running_manager()) mm_dump(*manager, mode, with_children);
    return CMD_DONE;
}

// A whole decimal number that fits an int.
bool parse_hw_type(const char* text, int* out)
{
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    // Rejects text without digits, where strtol leaves end at text, and text with a tail such as
    // "3x"; out is then left unwritten.
    if (end == text || *end || value < INT_MIN || value > INT_MAX) return false;
    *out = int(value);
    return true;
}

int flush_handler(cmd_call_t* call)
{
    int hw_type = -1;
    const unsigned count = call->args.count;
    // The count includes the command's name, so 2 means one argument; testing it first keeps
    // args[1] from being read when absent.
    if (count > 2 || (count == 2 && !parse_hw_type(call->args[1].c_str(), &hw_type))) {
        message("usage: %s [hw-type]", call->args[0].c_str());
        return CMD_DONE;
    }
    if (mm_manager_t* manager = running_manager()) {
        manager->hw_free_all(hw_type, nullptr);
        manager->mem_free_all(hw_type, nullptr);
        manager->remove_unreferenced(hw_type, nullptr);
    }
    return CMD_DONE;
}

int check_handler(cmd_call_t*)
{
    // The result is dropped because check logs the outcome itself.
    if (mm_manager_t* manager = running_manager()) manager->get_heap().check();
    return CMD_DONE;
}

int defrag_handler(cmd_call_t*)
{
    if (mm_manager_t* manager = running_manager()) {
        // Unloading and removal come first so that the space they release is there for compaction
        // to join up.
        manager->mem_free_all(-1, nullptr);
        manager->remove_unreferenced(-1, nullptr);
        manager->compact(SIZE_MAX);
    }
    return CMD_DONE;
}

int sys_handler(cmd_call_t*)
{
    message("system memory usage : %zu bytes", mem_sys_usage());
    return CMD_DONE;
}

cmd_record_t records[] = {
    {"mm_dump", dump_handler},     {"mm_flush", flush_handler}, {"mm_check", check_handler},
    {"mm_defrag", defrag_handler}, {"mm_sys", sys_handler},
};

}  // namespace

void mm_commands_register()
{
    for (cmd_record_t& record : records) _cmd_register_command(&record, CMD_NO_QUEUE);
}

void mm_commands_unregister()
{
    for (cmd_record_t& record : records) cmd_unregister_command(&record);
}

}  // namespace zelvo
