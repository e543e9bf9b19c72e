// The editor controller's commands that leave or reload the map (with the save question),
// the bug-report walk, the go-to operations and the dialogs it opens.
#include <cstring>
#include <string>

#include "game/editor/dialogs/editor_prompts.h"
#include "game/editor/edit_bug_file.h"
#include "game/editor/edit_cameras.h"
#include "game/editor/edit_ctrl_unit.h"
#include "game/engine_api.h"
#include "game/game_commands.h"
#include "game/game_proc.h"
#include "game/management/resource_server_unit.h"
#include "game/world/items/kdop_item.h"
#include "game/world/network/node_item.h"
#include "game/world/points/city_item.h"
#include "zxcore/files/file.h"
#include "zxcore/files/fs.h"
#include "zxcore/log/message.h"

namespace zelvo {

namespace {

// The tree file at path as text, at most EDIT_BUG_FILE_MAX bytes; false when it cannot
// be read.
bool read_text_file(const char* path, std::string* out)
{
    file_t* file = fs_open(string(path), FS_TYPE_TREE);
    if (!file) return false;
    uint32_t size = file->size();
    if (size > EDIT_BUG_FILE_MAX) {
        warning("[editor] Only the first %u bytes of '%s' are read.", EDIT_BUG_FILE_MAX, path);
        size = EDIT_BUG_FILE_MAX;
    }
    out->assign(size, '\0');
    const bool is_read = size == 0 || file->read(out->data(), size);
    file->close();
    delete file;
    return is_read;
}

}  // namespace

// --- leaving the map ---------------------------------------------------------------------

bool edit_ctrl_u::ask_save_first()
{
    // True lets the caller go on: nothing was modified, the user declined to save (the changes are
    // then given up), or the save went through. False comes from a save that did not succeed and
    // stops the quit, open or test drive that asked.
    if (!map_modified || !ask_yes_no(EDIT_SAVE_QUESTION)) return true;
    return save_map_file(nullptr, false);
}

// A given path is used as it stands; a null path asks the user for a map. The save question comes
// before either, so a user who then cancels the file choice may already have saved the map.
bool edit_ctrl_u::ask_save_and_open(const char* path)
{
    if (!ask_save_first()) return false;
    std::string chosen;
    if (path) {
        if (std::strlen(path) > EDIT_PATH_MAX) {
            error("[editor] The map path '%.64s...' is longer than %u characters; no map is opened.", path,
                  EDIT_PATH_MAX);
            return false;
        }
        chosen = path;
    } else {
        char name[EDIT_PATH_MAX + 1];
        if (!choose_map_file(name, sizeof name, true)) return false;
        chosen = std::string(EDIT_MAP_FOLDER) + name;
        // The name fits its buffer by itself, but the folder put before it can push the path over
        // the limit, so the length is tested after joining.
        if (chosen.size() > EDIT_PATH_MAX) {
            error("[editor] The map path '%.64s...' is longer than %u characters; no map is opened.", chosen.c_str(),
                  EDIT_PATH_MAX);
            return false;
        }
    }
    return open_map(chosen.c_str());
}

void edit_ctrl_u::quit_editor()
{
    if (!ask_save_first()) return;
    engine_api_table._cmd_execute(string("quit"), GAME_QUEUE_ID);
}

void edit_ctrl_u::preview_map()
{
    if (map_path.is_empty()) return;
    if (!ask_save_first()) return;
    std::string name = map_path.c_str();
    const size_t slash = name.rfind('/');
    if (slash != std::string::npos) name.erase(0, slash + 1);
    // The folder is cut off before the dot is looked for, so a dot in a folder name does no harm:
    // "/map/a.b/town.x" gives "town", and "/map/town.old.x" gives "town.old".
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos) name.erase(dot);
    string_fixed_t<EDIT_LINE_MAX + 1> line;
    if (!line.printf("preview") || !game_append_argument(&line, name.c_str())) {
        error("[editor] The map name '%.64s' does not fit a console line of %u characters; no test drive.",
              name.c_str(), EDIT_LINE_MAX);
        return;
    }
    engine_api_table._cmd_execute(line, GAME_QUEUE_ID);
}

// --- services -----------------------------------------------------------------------------

void edit_ctrl_u::go_to_next_bug()
{
    // The file is read again at each call, so changes made to it meanwhile count at the next step.
    std::string text;
    if (!read_text_file(bug_file.c_str(), &text)) return;
    edit_bug_report_t report;
    const uint32_t count = edit_bug_file_find(text.data(), text.size(), bug_line, &report);
    if (count == 0) return;
    if (camera) camera->set_position(report.position);
    set_status_text(report.text);
    // Steps to the next report and wraps: with 3 reports, 0, 1 and 2 lead to 1, 2 and 0. The inner
    // modulo covers an index left over from a longer file: 7 with 3 reports becomes 1, then 2.
    bug_line = (bug_line % count + 1) % count;
}

void edit_ctrl_u::go_to_node(uint32_t index)
{
    if (!camera || index >= nodes.count) return;
    if (const auto* node = dynamic_cast<const node_item_u*>(nodes.data[index])) camera->set_position(node->position);
}

void edit_ctrl_u::go_to_item(uint32_t index)
{
    if (!camera || index >= items.count) return;
    const auto* item = dynamic_cast<const kdop_item_u*>(items.data[index]);
    // The item's node 0 stands for its place; an item without one leaves the camera where it is.
    if (const node_item_u* node = item ? item->get_node(0) : nullptr) camera->set_position(node->position);
}

void edit_ctrl_u::go_to_city(uint32_t index)
{
    const auto* server = dynamic_cast<const resource_server_u*>(resource_server);
    if (!camera || !server || index >= server->cities.count) return;
    const unit_base_t* city = server->cities.data[index];
    // City items are matched by the city unit they link to, not by index. The loop runs on after a
    // match, so among several items of one city the last one with a node 0 decides where the
    // camera ends.
    for (unsigned i = 0; i < items.count; ++i) {
        const auto* item = dynamic_cast<const city_item_u*>(items.data[i]);
        if (!item || item->city.get() != city) continue;
        if (const node_item_u* node = item->get_node(0)) camera->set_position(node->position);
    }
}

int32_t edit_ctrl_u::open_find_dialog()
{
    return run_editor_dialog(this, EDITOR_DIALOG_FIND, uintptr_t(this));
}

int32_t edit_ctrl_u::open_settings_dialog()
{
    return run_editor_dialog(this, EDITOR_DIALOG_SETTINGS, uintptr_t(this));
}

int32_t edit_ctrl_u::open_stamp_dialog()
{
    // The first argument here is the stamp choice, where the other two dialogs pass the
    // controller; the controller still goes along as the last argument.
    return run_editor_dialog(stamp_choice, EDITOR_DIALOG_SELECT_STAMP, uintptr_t(this));
}

}  // namespace zelvo
