// Inside the dialog layer only: the window record and the log lines every backend shares.
#pragma once

#include <string>
#include <vector>

#include "platform/dialog/dlg_run.h"
#include "platform/dialog/dlg_window.h"

namespace zelvo {

struct dlg_entry_t {
    std::string text;
    uint32_t data = 0;
};

struct dlg_control_t {
    int id = 0;
    dlg_control_kind_t kind = DLG_LABEL;
    int radio_group = 0;
    std::string text;
    bool is_enabled = true;
    bool is_read_only = false;
    bool is_checked = false;
    std::vector<dlg_entry_t> entries;
    int selection = -1;
    int row = 0;  // the place on the template's grid, inside the group of group_id
    int column = 0;
    int group_id = 0;
};

struct dlg_window {
    int template_id = 0;
    std::string title;
    std::vector<dlg_control_t> controls;
    bool is_running = false;
    bool is_ended = false;
    intptr_t result = 0;
    dlg_proc_fn proc = nullptr;
    void* user = nullptr;
};

dlg_control_t* dlg_find_control(dlg_window_t* window, int id);
const dlg_control_t* dlg_find_control(const dlg_window_t* window, int id);

// Logs each control's state, one "[dlg]   ..." line each.
void dlg_log_controls(const dlg_window_t* window);

class dlg_script_backend_t;
// The script that ZELVOX_DIALOG_SCRIPT names, read on first use (and again after
// dlg_backend_install(nullptr)); null when there is none or it cannot be used.
dlg_script_backend_t* dlg_environment_script();
// The folder that ZELVOX_DIALOG_CAPTURE names, or null: the real backend then saves the
// picture of each window it shows there and plays the environment's script.
const char* dlg_capture_folder();

}  // namespace zelvo
