/*
 * Keeps one process-wide map from template numbers to private copies of dialog templates.
 * Registration checks the whole template before storing it, so a refused one leaves the map as it
 * was, and lookups hand out pointers into the map's copies.
 */
#include "platform/dialog/dlg_template.h"

#include <map>
#include <memory>
#include <set>

#include "platform/os/os_log.h"

namespace zelvo {
namespace {

// Templates by number; each kept on the heap so that found pointers survive later
// registrations.
std::map<int, std::unique_ptr<dlg_template_t>>& registry()
{
    // Built on first use, so a registration made during static initialisation in another source
    // file finds it ready.
    static std::map<int, std::unique_ptr<dlg_template_t>> templates;
    return templates;
}

}  // namespace

const char* dlg_control_kind_name(dlg_control_kind_t kind)
{
    switch (kind) {
    case DLG_LABEL: return "label";
    case DLG_GROUP: return "group";
    case DLG_EDIT: return "edit";
    case DLG_COMBO: return "combo";
    case DLG_LIST: return "list";
    case DLG_RADIO: return "radio";
    case DLG_CHECK: return "check";
    case DLG_BUTTON: return "button";
    }
    // Reached only by a value outside the enum.
    return "?";
}

bool dlg_template_register(const dlg_template_t& dialog)
{
    if (registry().count(dialog.id) != 0) {
        os_log(OS_LOG_ERROR, "[dlg] dialog template %d is already registered", dialog.id);
        return false;
    }
    std::set<int> ids;
    std::set<int> groups;
    for (const dlg_control_template_t& control : dialog.controls) {
        if (!ids.insert(control.id).second) {
            os_log(OS_LOG_ERROR, "[dlg] dialog template %d names control %d twice", dialog.id, control.id);
            return false;
        }
        // The control's own id joins groups only after this test, so a group cannot sit in itself
        // and nesting cannot form a loop. Group 7 inside group 9 is accepted only if 9 was listed
        // first.
        if (control.group_id != 0 && groups.count(control.group_id) == 0) {
            os_log(OS_LOG_ERROR,
                   "[dlg] control %d of dialog template %d sits in %d, which is no group listed before it",
                   control.id, dialog.id, control.group_id);
            return false;
        }
        if (control.kind == DLG_GROUP) groups.insert(control.id);
    }
    registry()[dialog.id] = std::make_unique<dlg_template_t>(dialog);
    return true;
}

const dlg_template_t* dlg_template_find(int id)
{
    auto it = registry().find(id);
    return it == registry().end() ? nullptr : it->second.get();
}

// Frees the stored copy, so pointers that dlg_template_find gave for this number must no longer be
// used.
bool dlg_template_unregister(int id)
{
    return registry().erase(id) != 0;
}

void dlg_template_clear()
{
    registry().clear();
}

}  // namespace zelvo
