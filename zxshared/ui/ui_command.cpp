/*
 * Carries out one "ui" console line: ui_command splits the arguments at their first ':' into
 * action, flag letters, name and class, fills a ui_line_t with them, and its run method picks the
 * window functions to call. Requests that need no window name, the help and those starting with
 * '!', are answered before the name is asked for. Errors go to the log through the UI process and
 * do not change the return value. The record borrows text from ui_command's locals and from the
 * call, so it must not outlive that call.
 */
#include "zxshared/ui/ui_command.h"

#include <strings.h>

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string>

#include "zxshared/console/arg.h"
#include "zxshared/entity/entity_reg.h"
#include "zxshared/pml/pml_bin_buffer.h"
#include "zxshared/pml/pml_buffer.h"
#include "zxshared/ui/ui_api.h"
#include "zxshared/ui/ui_hold.h"
#include "zxshared/ui/ui_proc.h"
#include "zxshared/ui/ui_window.h"

namespace zelvo {

namespace {

const char* const HELP_LINES[] = {
    "ui command[[:flags] [name[:class] [\"parameters\"]]]",
    "command",
    "'s'(how)    - shows a window. Parameters [ui_script [left=0 bottom=0]] ",
    "'h'(ide)    - hides a window",
    "'t'(oggle)  - toggles window. For parameters see 's'",
    "'i'(nsert)  - inserts a window. For parameters see 's'",
    "'r'(emove)  - removes a window",
    "'c'(ommand) - commands ui component. Parameters [component_name parameters]",
    "flags",
    "'v'(iew)   - hides a pointer atop this window",
    "'l'(ock 0) - doesn't lock input when showing this window",
    "'m'(odular)- makes a window modular",
    "'f'(ocus 0)- doesn't grab focus when showing this window",
    "'e'(vfiltr)- create as eventfilter",
    "'t'(opmost)- create as topmost",
    "'b'(ottomm)- create as bottommost",
};

const char HANDLER_PREFIX[] = "ui.handler.";

// Gathers window flags and show flags in one word, since the same value later goes to both
// ui_winsert and ui_wshow. Letters are case-sensitive, repeats change nothing and unknown letters
// are skipped: "tc" gives UI_WINDOW_TOPMOST | UI_SHOW_CENTRED, "T" gives 0.
unsigned flags_of_letters(const char* letters)
{
    unsigned flags = 0;
    for (const char* c = letters; *c; ++c) {
        switch (*c) {
        case 'b':
            flags |= UI_WINDOW_BOTTOMMOST;
            break;
        case 'c':
            flags |= UI_SHOW_CENTRED;
            break;
        case 'e':
            flags |= UI_WINDOW_EVENT_FILTER;
            break;
        case 'f':
            flags |= UI_WINDOW_NO_FOCUS;
            break;
        case 'l':
            flags |= UI_WINDOW_NO_INPUT_LOCK;
            break;
        case 'm':
            flags |= UI_WINDOW_MODAL;
            break;
        case 't':
            flags |= UI_WINDOW_TOPMOST;
            break;
        case 'v':
            flags |= UI_WINDOW_HIDE_POINTER;
            break;
        default:
            break;
        }
    }
    return flags;
}

// A number in decimal notation ("12", "-2.5", "1e3"); 0 for anything else.
float decimal(const char* text)
{
    // std::from_chars accepts a leading '-' but no '+', so one plus sign is stepped over first.
    if (*text == '+') ++text;
    float value = 0.0f;
    const char* end = text + std::strlen(text);
    // The result does not depend on the locale. Reading stops at the first character that does not
    // fit, so "12px" gives 12; text without a leading number and values out of range give 0.
    const std::from_chars_result read = std::from_chars(text, end, value, std::chars_format::general);
    return read.ec == std::errc() ? value : 0.0f;
}

// Answers a pointer into the class name or to a literal, so the caller frees nothing. The 11
// characters of HANDLER_PREFIX are cut off whatever their case: "ui.handler.menu" is listed as
// "menu", and a name without the prefix is listed whole.
const char* handler_name(const ui_window_t* window)
{
    const c_item_t* handler = window->get_handler();
    if (!handler || !handler->entity_class || !handler->entity_class->name) return "[no handler]";
    const char* name = handler->entity_class->name;
    const size_t prefix = sizeof HANDLER_PREFIX - 1;
    return strncasecmp(name, HANDLER_PREFIX, prefix) == 0 ? name + prefix : name;
}

void list_window(ui_proc_t* process, c_item_t* item)
{
    ui_hold_t hold(item);
    ui_window_t* window = hold.window();
    if (!window) return;
    const uint32_t f = window->flags;
    // Topmost wins when both band flags are set, as there is one column for the two.
    const char* band = (f & UI_WINDOW_TOPMOST) ? "t" : (f & UI_WINDOW_BOTTOMMOST) ? "b" : ".";
    // The six flag columns are, in order, m, v, l, band, f and e, with a dot for an unset flag. A
    // topmost window that takes no focus therefore shows "...tf.".
    process->message(" %-16s%-15s  %-1c%-1c     %-1s%-1s%-1s%-1s%-1s%-1s  %s", window->get_name(), window->wclass,
                     window->is_active() ? 'A' : 'a', window->is_visible() ? 'V' : 'v',
                     (f & UI_WINDOW_MODAL) ? "m" : ".", (f & UI_WINDOW_HIDE_POINTER) ? "v" : ".",
                     (f & UI_WINDOW_NO_INPUT_LOCK) ? "l" : ".", band, (f & UI_WINDOW_NO_FOCUS) ? "f" : ".",
                     (f & UI_WINDOW_EVENT_FILTER) ? "e" : ".", handler_name(window));
}

// Any request other than "!ls" is dropped without a message. Self-managed windows appear in the
// count but not in the rows.
void list_request(ui_proc_t* process, const char* request)
{
    if (strcasecmp(request, "!ls") != 0) return;
    process->message("- name ---------- class -------- state - flags - handler name ");
    for (vptrlist_node_t* node = process->visible.get_head(); node; node = node->next)
        list_window(process, static_cast<c_item_t*>(node->value));
    for (vptrlist_node_t* node = process->hidden.get_head(); node; node = node->next)
        list_window(process, static_cast<c_item_t*>(node->value));
    process->message(" ");
    process->message("window list: %d visible %d hidden %d self managed",
                     static_cast<int>(process->visible.get_count()), static_cast<int>(process->hidden.get_count()),
                     static_cast<int>(process->self_managed.get_count()));
    process->message("pml buffers: %d bytes", static_cast<int>(pml_buffer_t::get_total_bytes()));
    process->message("bin buffers: %d bytes", static_cast<int>(pml_bin_buffer_t::get_total_bytes()));
}

// One "ui" line after its action and flags are read.
struct ui_line_t {
    ui_proc_t* process;
    const char* action;
    unsigned flags;
    std::string name;
    std::string wclass;      // "" when none
    const char* parameters;  // null when none

    // An empty class becomes null because ui_wget takes null as "any class", whereas "" would be
    // compared as a class name.
    const char* class_or_null() const { return wclass.empty() ? nullptr : wclass.c_str(); }

    // Shows (or, for a toggle, hides a visible) window; "s" or "t" in its error.
    void show(char letter, bool is_toggle) const
    {
        // The search covers hidden and visible windows, so a window that exists already is reused
        // and its script is not loaded again.
        c_item_t* window = ui_wget(class_or_null(), name.c_str(), false);
        if (window && is_toggle) {
            ui_hold_t hold(window);
            // A toggle ends here for a visible window; a hidden one falls through and is shown
            // like any other.
            if (ui_window_t* shown = hold.window(); shown && shown->is_visible()) {
                ui_whide(window);
                return;
            }
        }
        arg_t parts;
        if (parameters) parts.separate(parameters, ' ', -1, false, false);
        // A missing window can be created only when parameters were given, their first part being
        // the script. Without them the null window leads to the error below.
        if (!window && parameters)
            window = ui_winsert(class_or_null(), name.c_str(), flags, parts.argc > 0 ? parts.argv[0] : "", true);
        if (!window) {
            process->error("[ui] (%c) %s:%s could not be created/found", letter, name.c_str(), wclass.c_str());
            return;
        }
        // Both coordinates are needed, and the script must stand before them even if the window
        // exists: "menu.esc 100 50" has three parts and moves the corner to (100, 50), while
        // "menu.esc 100" moves nothing.
        if (parts.argc >= 3) {
            ui_hold_t hold(window);
            if (ui_window_t* moved = hold.window()) moved->move_to(decimal(parts.argv[1]), decimal(parts.argv[2]));
        }
        // ui_wshow looks only at the show flags in this word. Letters such as t or f therefore
        // take effect when the window is inserted above, not when an existing one is shown.
        ui_wshow(window, flags);
    }

    void run() const
    {
        const char* cls = class_or_null();
        const char* n = name.c_str();
        // The action has to be exactly one letter, in either case. Text that matches no branch,
        // such as "show", does nothing and logs nothing.
        if (strcasecmp(action, "i") == 0) {
            // Without a class, a window of this name in any class counts as existing and blocks
            // the insertion.
            if (ui_wget(cls, n, false))
                process->error("[ui] (i) %s:%s already exists", n, wclass.c_str());
            else
                ui_winsert(cls, n, flags, parameters, true);
        } else if (strcasecmp(action, "r") == 0) {
            if (c_item_t* window = ui_wget(cls, n, false))
                ui_wremove(window);
            else
                process->error("[ui] (r) %s:%s does not exist", n, wclass.c_str());
        } else if (strcasecmp(action, "s") == 0) {
            show('s', false);
        } else if (strcasecmp(action, "h") == 0) {
            // Only visible windows are searched, and an empty name becomes null to match any name.
            // "ui h :menu" thus hides the first visible window of class "menu".
            if (c_item_t* window = ui_wget(cls, n[0] ? n : nullptr, true))
                ui_whide(window);
            else
                process->error("[ui] (h) %s:%s was not found", n, wclass.c_str());
        } else if (strcasecmp(action, "t") == 0) {
            show('t', true);
        } else if (strcasecmp(action, "c") == 0) {
            // "ui c !ls" reaches the same listing as "ui !ls".
            if (n[0] == '!')
                list_request(process, n);
            else
                ui_wget(cls, n, false);
        }
    }
};

}  // namespace

int ui_command(cmd_fn_param_t* call)
{
    ui_proc_t* process = ui_proc();
    if (!process || !call) return CMD_DONE;
    const unsigned count = call->args.count;
    // The messages number the arguments from the action, so "arg 0" is args[1] and "arg 1" is
    // args[2].
    if (count < 2) {
        process->error("[ui] bad command arg 0");
        return CMD_DONE;
    }
    const char* first = call->args[1].c_str();
    if (std::strcmp(first, "?") == 0) {
        for (const char* line : HELP_LINES) process->message("%s", line);
        return CMD_DONE;
    }
    // A copy is cut at the colon, which leaves the caller's arguments as they were.
    std::string action = first;
    std::string letters;
    // "s:tf" becomes action "s" and letters "tf". The letters have to be copied out before the
    // resize drops them.
    if (const size_t colon = action.find(':'); colon != std::string::npos) {
        letters = action.substr(colon + 1);
        action.resize(colon);
    }
    if (action[0] == '!') {
        list_request(process, action.c_str());
        return CMD_DONE;
    }
    if (count < 3) {
        process->error("[ui] bad command arg 1");
        return CMD_DONE;
    }
    ui_line_t line = {process,
                      action.c_str(),
                      flags_of_letters(letters.c_str()),
                      call->args[2].c_str(),
                      "",
                      count > 3 ? call->args[3].c_str() : nullptr};
    // "main:menu" gives name "main" and class "menu". "main:" leaves the class empty, which then
    // matches any class.
    if (const size_t colon = line.name.find(':'); colon != std::string::npos) {
        line.wclass = line.name.substr(colon + 1);
        line.name.resize(colon);
    }
    line.run();
    return CMD_DONE;
}

}  // namespace zelvo
