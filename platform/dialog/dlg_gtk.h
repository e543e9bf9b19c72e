// The real dialog backend, over GTK 3 on the game window's X display.
//
// GTK starts at the first dialog, box or chooser this backend is asked for (never in
// headless or scripted runs), keeping the process's C locale and using X11 only; when it
// cannot start, that is logged once and every request gets the headless answers.
//
// A dialog is laid out from its template's grid (a group frames its members), one widget
// per control: label, framed group, entry (a read-only one not editable), drop-down of the
// entry texts, single-selection list, radio button of its radio group (a group with none
// checked shows none), check box and push button (id 1 the default). The control model is
// the truth: after every user action the procedure handled, and at every change code makes,
// the widgets are set from it with this backend's own handlers blocked, so code changes
// never come back as user actions. Enter, Escape and the close box are the layer's keys.
// Texts are converted between the engine's Latin-1 and GTK's UTF-8, characters beyond
// Latin-1 becoming '?'.
//
// Every window of this backend is modal, transient for the window that opened it (a
// dialog, or the chooser whose refusal it shows) or, for the first, for the game window
// that had the focus (by its X11 id), and raised. A nested dialog leaves the one under it
// insensitive until it ends. While any is open the program's own windows count as without
// the focus, which returns to the game window afterwards.
//
// Boxes are GTK's message dialogs with the caption as their title: a question with Yes
// (the default) and No, the close box and Escape answering No; a warning with OK. The file
// chooser opens or saves in the request's folder (created when missing) with its filters
// in order ("*.*" lists every file), asks no overwrite question and creates no folders; a
// file picked in another folder is refused with a warning and the chooser stays, back in
// its folder. File names are passed on as the file system's bytes. The colour chooser
// starts at the initial colour, without alpha, its editor shown; OK answers the colour
// rounded to the nearest byte per component.
//
// Capture: when ZELVOX_DIALOG_CAPTURE names a folder, each window, once drawn, is saved
// there as "<template>-<n>.png" ("question", "warning", "file" or "colour" for the
// others; n counts from 1 per name) and then plays the script that ZELVOX_DIALOG_SCRIPT
// names (dlg_script.h).
// Single-threaded: the program's one thread.
#pragma once

#include "platform/dialog/dlg_backend.h"

typedef struct _GtkWidget GtkWidget;

namespace zelvo {

// The backend; the layer registers it as its native one.
dlg_backend_t* dlg_backend_gtk();
// Whether GTK has been started.
bool dlg_gtk_is_started();

// For tests that play the user on the real widgets.
enum dlg_gtk_kind_t {
    DLG_GTK_DIALOG,
    DLG_GTK_QUESTION,
    DLG_GTK_WARNING,
    DLG_GTK_FILE,
    DLG_GTK_COLOUR,
};
struct dlg_gtk_shown_t {
    dlg_gtk_kind_t kind = DLG_GTK_DIALOG;
    GtkWidget* window = nullptr;     // the toplevel
    dlg_window_t* dialog = nullptr;  // the dialog's model; null for boxes and choosers
};
// Called once each window of the backend has been drawn (when no capture plays a script);
// the window stays open until the dialog ends or the box or chooser is answered.
typedef void (*dlg_gtk_user_fn)(void* context, const dlg_gtk_shown_t& shown);
void dlg_gtk_set_user(dlg_gtk_user_fn user, void* context);
// The widget of a control of an open dialog (the list box of a list), and the dialog's
// toplevel; null when not shown.
GtkWidget* dlg_gtk_widget(const dlg_window_t* dialog, int id);
GtkWidget* dlg_gtk_window(const dlg_window_t* dialog);

}  // namespace zelvo
