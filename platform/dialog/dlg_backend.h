// The backend seam of the dialog layer, and how the layer chooses its backend.
//
// A backend shows what the layer asks for and reports the user's actions: it runs an open
// dialog until it ends (calling the dlg_user_* actions of dlg_run.h), answers message
// boxes and the file and colour choosers, raises a dialog again after a nested one ended,
// and hears of every change that code makes to a control (so that a real backend can
// refresh its widget; the model holds the truth).
//
// The layer uses, in this order: the backend installed through dlg_backend_install (tests
// and tools); else, when ZELVOX_DIALOG_CAPTURE names a folder and the video is not
// headless, the native backend, which then pictures what it shows and plays the script
// below (dlg_gtk.h); else, when the environment variable ZELVOX_DIALOG_SCRIPT names a script
// (dlg_script.h), a scripted backend reading that file (read once; a script that cannot be
// read or parsed is logged and the headless answers are used); else the native backend
// (GTK's, dlg_gtk.h, unless another was registered) when the video is not headless
// (platform/os/os_window.h); else the headless backend (logged once when a native one
// is registered): it logs every dialog and ends it with 0 right after its
// initialisation, logs every box and answers Yes to a question and OK to a warning, and
// cancels every chooser.
// Single-threaded.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/dialog/dlg_window.h"

namespace zelvo {

enum dlg_box_style_t {
    DLG_BOX_QUESTION,  // question icon, Yes and No
    DLG_BOX_WARNING,   // exclamation icon, OK
};

// The button that closed a box.
enum dlg_box_answer_t {
    DLG_ANSWER_OK = 1,
    DLG_ANSWER_YES = 6,
    DLG_ANSWER_NO = 7,
};

// One filter of a file chooser: the text shown and the pattern ("*.mbd").
struct dlg_file_filter_t {
    std::string description;
    std::string pattern;
};

// What a file chooser is asked for.
struct dlg_file_request_t {
    bool is_open = true;                     // open (true) or save (false)
    std::string folder;                      // the native folder it starts in and keeps to
    std::vector<dlg_file_filter_t> filters;  // in the order shown
    std::string default_extension;           // appended to a name without one ("mbd")
};

class dlg_backend_t {
public:
    virtual ~dlg_backend_t() = default;

    // Shows the initialised dialog and reports user actions until dlg_is_ended(window).
    virtual void run_dialog(dlg_window_t* window) = 0;
    // The nested run above the window ended: the window is the active one again.
    virtual void raise_dialog(dlg_window_t* window) = 0;
    // Code changed the control (or, for id 0, the window's title).
    virtual void control_changed(dlg_window_t* window, int id) = 0;
    // Answers the box with a dlg_box_answer_t.
    virtual int message_box(const char* text, const char* caption, dlg_box_style_t style) = 0;
    // True with the chosen file (a name, or a path inside the request's folder); false
    // when cancelled.
    virtual bool choose_file(const dlg_file_request_t& request, std::string* chosen) = 0;
    // True with the chosen colour (0x00BBGGRR); false when cancelled.
    virtual bool choose_colour(uint32_t initial, uint32_t* chosen) = 0;
};

// Installs the backend the layer uses from now on (not owned; it must outlive its use);
// null returns to the automatic choice above and forgets a script read from the
// environment. Answers the one installed before (null for none).
dlg_backend_t* dlg_backend_install(dlg_backend_t* backend);
// Registers the native backend (null: none); not owned. GTK's is registered from the start.
void dlg_backend_set_native(dlg_backend_t* backend);
// The backend in use, by the order above; never null.
dlg_backend_t* dlg_backend_current();
// The headless backend.
dlg_backend_t* dlg_backend_headless();

// The services the program calls. Each logs what it shows and what was answered.
// A box: the answer (dlg_box_answer_t).
int dlg_message_box(const char* text, const char* caption, dlg_box_style_t style);
// A file chooser: true with the chosen file's name (without folder, the default extension
// appended when it had none) in name, cut to size - 1 characters and terminated; false,
// with name empty, when cancelled or when the answer lies outside the request's folder
// (logged).
bool dlg_choose_file(const dlg_file_request_t& request, char* name, size_t size);
// A colour chooser: true with the chosen colour (0x00BBGGRR) in chosen; false, chosen
// unchanged, when cancelled.
bool dlg_choose_colour(uint32_t initial, uint32_t* chosen);

}  // namespace zelvo
