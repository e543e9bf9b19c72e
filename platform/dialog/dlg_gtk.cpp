/*
 * Shows the dialog layer's dialogs, boxes and choosers as GTK windows on X11. The dialog's model
 * stays the truth: build makes the widgets, GTK's signals become dlg_user_* calls, and sync then
 * copies the model back, with is_syncing keeping those writes from passing for user actions. Each
 * window goes through run_shown, which shows it, waits for its drawing, lets a script or a test's
 * user act and turns GTK's loop until an answer is there. Runs nest, so the open windows are kept
 * as stacks and begin_window and end_window must pair. If GTK cannot start, the headless backend
 * answers.
 */
#include "platform/dialog/dlg_gtk.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <limits.h>
#include <stdlib.h>

#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/dialog/dlg_detail.h"
#include "platform/dialog/dlg_run.h"
#include "platform/dialog/dlg_script.h"
#include "platform/os/os_latin1.h"
#include "platform/os/os_log.h"
#include "platform/os/os_window.h"
#include "platform/os/os_window_backend.h"
#include "platform/os/os_window_sdl.h"

namespace zelvo {
namespace {

// Five seconds in microseconds, the unit of g_get_monotonic_time. A window not drawn by then is
// still run, but without picture, script or test user.
constexpr gint64 DRAW_TIMEOUT_US = 5 * G_USEC_PER_SEC;
// The key under which build stores a control's id on its widget; id_of reads it back in the signal
// handlers.
const char* const ID_KEY = "zelvox-control-id";

// The model's texts are Latin-1 and GTK wants UTF-8, so titles, labels and entries are converted
// here on their way to a widget; typed text comes back through to_latin1.
std::string to_utf8(const std::string& text)
{
    return os_latin1_to_utf8(text.c_str());
}

std::string to_latin1(const char* text)
{
    return os_utf8_to_latin1(text, '?');
}

// One control's widget and what it shows of the entries.
struct shown_control_t {
    int id = 0;
    dlg_control_kind_t kind = DLG_LABEL;
    GtkWidget* widget = nullptr;
    // The texts last put into a combo or list, in UTF-8. sync refills the widget only when the
    // model's texts differ from these.
    std::vector<std::string> entries;
};

// An open dialog: the model's window beside the widgets made for it. build allocates it and
// destroy frees it. The signal handlers hold its address as their data, so it must live as long as
// its widgets.
struct shown_dialog_t {
    dlg_window_t* window = nullptr;
    GtkWidget* toplevel = nullptr;
    std::vector<shown_control_t> controls;
    std::map<int, GtkWidget*> hidden_radios;  // per radio group: active while none is checked
    bool is_syncing = false;                  // code is setting the widgets
};

// A widget without a stored id gives 0.
int id_of(gpointer widget)
{
    return GPOINTER_TO_INT(g_object_get_data(G_OBJECT(widget), ID_KEY));
}

GtkWidget* new_grid()
{
    GtkWidget* grid = gtk_grid_new();
    gtk_grid_set_row_spacing(GTK_GRID(grid), 6);
    gtk_grid_set_column_spacing(GTK_GRID(grid), 8);
    return grid;
}

// Returning FALSE lets the drawing signal go on to other handlers.
gboolean note_drawn(GtkWidget*, cairo_t*, gpointer drawn)
{
    *static_cast<bool*>(drawn) = true;
    return FALSE;
}

// Handles the events already waiting and returns without blocking for new ones.
void settle()
{
    while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
}

// Compares resolved paths, so links, ".." and trailing slashes make no difference:
// "/save/../save/" equals "/save". A folder that does not exist cannot be resolved and matches
// nothing, not even itself.
bool same_folder(const std::string& a, const std::string& b)
{
    char ra[PATH_MAX];
    char rb[PATH_MAX];
    if (!realpath(a.c_str(), ra) || !realpath(b.c_str(), rb)) return false;
    return strcmp(ra, rb) == 0;
}

// Its methods are entered again while an outer call still waits in run_shown, for example when a
// file outside the folder brings up a warning over the chooser. State of a single call therefore
// lives in that call's locals, and state of the open windows in the stacks at the end of the
// class.
class gtk_backend_t : public dlg_backend_t {
public:
    bool is_started() const { return state_ == STARTED; }
    void set_user(dlg_gtk_user_fn user, void* context)
    {
        user_ = user;
        user_context_ = context;
    }
    // Null for a dialog not built yet, already closed, or run by the headless backend; the callers
    // rely on that.
    shown_dialog_t* find(const dlg_window_t* window) const
    {
        for (shown_dialog_t* d : dialogs_) {
            if (d->window == window) return d;
        }
        return nullptr;
    }

    void run_dialog(dlg_window_t* window) override
    {
        if (!start()) {
            dlg_backend_headless()->run_dialog(window);
            return;
        }
        begin_window();
        shown_dialog_t* d = build(window);
        // Only the innermost dialog takes input. The outer one is not enabled again here but in
        // raise_dialog, after the nested run has ended.
        if (!dialogs_.empty()) gtk_widget_set_sensitive(dialogs_.back()->toplevel, FALSE);
        make_transient(d->toplevel);
        dialogs_.push_back(d);
        dlg_script_backend_t* script = dlg_environment_script();
        // The name is the template's id, so pictures of a dialog are called after it. The script
        // goes along as a callback, which run_shown uses only when a capture folder is set.
        run_shown(d->toplevel, DLG_GTK_DIALOG, std::to_string(dlg_window_template_id(window)), window,
                  [window] { return dlg_is_ended(window); },
                  script ? std::function<void()>([script, window] { script->run_dialog(window); })
                         : std::function<void()>());
        // Taken off the stack before it is destroyed, so that find cannot return a dialog whose
        // widgets are going away.
        dialogs_.pop_back();
        destroy(d);
        end_window();
    }

    void raise_dialog(dlg_window_t* window) override
    {
        shown_dialog_t* d = find(window);
        if (!d) return;
        gtk_widget_set_sensitive(d->toplevel, TRUE);
        // Brings the widgets in line with the model before the window comes to the front.
        sync_all(d);
        gtk_window_present(GTK_WINDOW(d->toplevel));
    }

    void control_changed(dlg_window_t* window, int id) override
    {
        shown_dialog_t* d = find(window);
        if (!d) return;  // not built yet: the build shows the model as it is then
        if (id == 0) {
            gtk_window_set_title(GTK_WINDOW(d->toplevel), to_utf8(window->title).c_str());
            return;
        }
        for (shown_control_t& c : d->controls) {
            if (c.id == id) sync(d, c);
        }
    }

    int message_box(const char* text, const char* caption, dlg_box_style_t style) override
    {
        if (!start()) return dlg_backend_headless()->message_box(text, caption, style);
        const bool is_question = style == DLG_BOX_QUESTION;
        begin_window();
        // The text is passed through "%s", so a percent sign in it is shown and not read as a
        // format. The buttons are added below, because their captions and answers depend on the
        // style.
        GtkWidget* box = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL,
                                                is_question ? GTK_MESSAGE_QUESTION : GTK_MESSAGE_WARNING,
                                                GTK_BUTTONS_NONE, "%s", to_utf8(text).c_str());
        gtk_window_set_title(GTK_WINDOW(box), to_utf8(caption).c_str());
        if (is_question) {
            gtk_dialog_add_button(GTK_DIALOG(box), "_Yes", DLG_ANSWER_YES);
            gtk_dialog_add_button(GTK_DIALOG(box), "_No", DLG_ANSWER_NO);
            gtk_dialog_set_default_response(GTK_DIALOG(box), DLG_ANSWER_YES);
        } else {
            gtk_dialog_add_button(GTK_DIALOG(box), "_OK", DLG_ANSWER_OK);
            gtk_dialog_set_default_response(GTK_DIALOG(box), DLG_ANSWER_OK);
        }
        int response = 0;
        bool is_answered = false;
        // Points at locals of this call. That holds because the box is destroyed before the method
        // returns.
        answer_t answer = {&response, &is_answered};
        g_signal_connect(box, "response", G_CALLBACK(note_response), &answer);
        // GtkDialog itself turns a close into a response; gtk_true then stops the default
        // handling, which would destroy the box while run_shown still uses it.
        g_signal_connect(box, "delete-event", G_CALLBACK(gtk_true), nullptr);
        make_transient(box);
        dlg_script_backend_t* script = dlg_environment_script();
        std::function<void()> play;
        // The scripted answer is sent as a response of the box, so it reaches note_response the
        // same way as a pressed button.
        if (script) play = [&] { gtk_dialog_response(GTK_DIALOG(box), script->message_box(text, caption, style)); };
        run_shown(box, is_question ? DLG_GTK_QUESTION : DLG_GTK_WARNING, is_question ? "question" : "warning",
                  nullptr, [&] { return is_answered; }, play);
        gtk_widget_destroy(box);
        end_window();
        // Anything but Yes counts as No, so closing the box or pressing Escape declines. A warning
        // has just one answer, however it is closed.
        if (is_question) return response == DLG_ANSWER_YES ? DLG_ANSWER_YES : DLG_ANSWER_NO;
        return DLG_ANSWER_OK;
    }

    bool choose_file(const dlg_file_request_t& request, std::string* chosen) override
    {
        if (!start()) return dlg_backend_headless()->choose_file(request, chosen);
        // The folder must exist before the chooser opens: the chooser starts in it, and
        // same_folder can only resolve paths that exist.
        if (g_mkdir_with_parents(request.folder.c_str(), 0755) != 0) {
            os_log(OS_LOG_ERROR, "[dlg] the folder \"%s\" cannot be made; the file chooser is cancelled",
                   request.folder.c_str());
            return false;
        }
        begin_window();
        // The buttons are given as pairs of caption and response, ended by the null.
        GtkWidget* dialog = gtk_file_chooser_dialog_new(
            request.is_open ? "Open" : "Save As", nullptr,
            request.is_open ? GTK_FILE_CHOOSER_ACTION_OPEN : GTK_FILE_CHOOSER_ACTION_SAVE, "_Cancel",
            GTK_RESPONSE_CANCEL, request.is_open ? "_Open" : "_Save", GTK_RESPONSE_ACCEPT, nullptr);
        GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
        gtk_file_chooser_set_local_only(chooser, TRUE);
        gtk_file_chooser_set_select_multiple(chooser, FALSE);
        gtk_file_chooser_set_do_overwrite_confirmation(chooser, FALSE);
        gtk_file_chooser_set_create_folders(chooser, FALSE);
        gtk_file_chooser_set_current_folder(chooser, request.folder.c_str());
        for (size_t i = 0; i < request.filters.size(); ++i) {
            GtkFileFilter* filter = gtk_file_filter_new();
            gtk_file_filter_set_name(filter, to_utf8(request.filters[i].description).c_str());
            const std::string& pattern = request.filters[i].pattern;
            // As a GTK pattern "*.*" would demand a dot and hide a file named "readme"; "*"
            // matches each name.
            gtk_file_filter_add_pattern(filter, pattern == "*.*" ? "*" : pattern.c_str());
            gtk_file_chooser_add_filter(chooser, filter);
            // Without this no filter would be chosen at first; the first one given is the one to
            // start with.
            if (i == 0) gtk_file_chooser_set_filter(chooser, filter);
        }
        gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
        file_state_t state;
        state.backend = this;
        state.request = &request;
        g_signal_connect(dialog, "response", G_CALLBACK(file_response), &state);
        g_signal_connect(dialog, "delete-event", G_CALLBACK(gtk_true), nullptr);
        make_transient(dialog);
        dlg_script_backend_t* script = dlg_environment_script();
        std::function<void()> play;
        if (script) {
            // The script's answer goes straight into the state and skips file_response with its
            // folder check. dlg_choose_file still applies the folder rule to the name returned.
            play = [&] {
                std::string name;
                state.is_chosen = script->choose_file(request, &name);
                state.chosen = name;
                state.is_done = true;
            };
        }
        run_shown(dialog, DLG_GTK_FILE, "file", nullptr, [&] { return state.is_done; }, play);
        gtk_widget_destroy(dialog);
        end_window();
        if (state.is_chosen) *chosen = state.chosen;
        return state.is_chosen;
    }

    bool choose_colour(uint32_t initial, uint32_t* chosen) override
    {
        if (!start()) return dlg_backend_headless()->choose_colour(initial, chosen);
        begin_window();
        GtkWidget* dialog = gtk_color_chooser_dialog_new("Colour", nullptr);
        gtk_color_chooser_set_use_alpha(GTK_COLOR_CHOOSER(dialog), FALSE);
        // Opens the editor for a free colour instead of the palette page.
        g_object_set(dialog, "show-editor", TRUE, nullptr);
        // Red sits in the lowest byte. For 0x0080FF red is 0xFF, or 1.0, green is 0x80, about
        // 0.502, and blue is 0.
        const GdkRGBA rgba = {(initial & 0xFF) / 255.0, ((initial >> 8) & 0xFF) / 255.0,
                              ((initial >> 16) & 0xFF) / 255.0, 1.0};
        gtk_color_chooser_set_rgba(GTK_COLOR_CHOOSER(dialog), &rgba);
        int response = 0;
        bool is_answered = false;
        answer_t answer = {&response, &is_answered};
        g_signal_connect(dialog, "response", G_CALLBACK(note_response), &answer);
        g_signal_connect(dialog, "delete-event", G_CALLBACK(gtk_true), nullptr);
        make_transient(dialog);
        dlg_script_backend_t* script = dlg_environment_script();
        std::function<void()> play;
        // A scripted colour is kept as the number it is and never set in the chooser, so
        // is_scripted must tell the end of the method which of the two values counts.
        uint32_t scripted = initial;
        bool is_scripted = false;
        if (script) {
            play = [&] {
                is_scripted = true;
                response = script->choose_colour(initial, &scripted) ? GTK_RESPONSE_OK : GTK_RESPONSE_CANCEL;
                is_answered = true;
            };
        }
        run_shown(dialog, DLG_GTK_COLOUR, "colour", nullptr, [&] { return is_answered; }, play);
        GdkRGBA picked = {};
        // Must be read before the dialog is destroyed in the next step.
        gtk_color_chooser_get_rgba(GTK_COLOR_CHOOSER(dialog), &picked);
        gtk_widget_destroy(dialog);
        end_window();
        if (response != GTK_RESPONSE_OK) return false;
        if (is_scripted) {
            *chosen = scripted;
        } else {
            *chosen = byte_of(picked.red) | byte_of(picked.green) << 8 | byte_of(picked.blue) << 16;
        }
        return true;
    }

private:
    // GTK is tried once: after FAILED each later call falls back to the headless answers without a
    // new attempt or log line.
    enum state_t { UNKNOWN, STARTED, FAILED };

    struct answer_t {
        int* response;
        bool* is_answered;
    };

    // What the chooser's call shares with file_response. is_done ends the loop, whereas is_chosen
    // tells an accepted name from a cancel.
    struct file_state_t {
        gtk_backend_t* backend = nullptr;
        const dlg_file_request_t* request = nullptr;
        bool is_done = false;
        bool is_chosen = false;
        std::string chosen;
    };

    // Rounds to the nearest step and clamps: 0.5 gives 127.5 and so 128, while a component above
    // 1.0 stays at 255 and cannot spill into the next colour's byte.
    static uint32_t byte_of(double component)
    {
        const long value = lround(component * 255.0);
        return static_cast<uint32_t>(value < 0 ? 0 : value > 255 ? 255 : value);
    }

    static void note_response(GtkDialog*, gint response, gpointer data)
    {
        answer_t* answer = static_cast<answer_t*>(data);
        *answer->response = response;
        *answer->is_answered = true;
    }

    // A name accepted inside the folder ends the chooser; one elsewhere is refused with a
    // warning, and the chooser goes back to its folder.
    static void file_response(GtkDialog* dialog, gint response, gpointer data)
    {
        file_state_t* state = static_cast<file_state_t*>(data);
        // The first answer stands; a later response must not replace it.
        if (state->is_done) return;
        // The Cancel button, Escape and closing the window all arrive here as some other response.
        if (response != GTK_RESPONSE_ACCEPT) {
            state->is_done = true;
            return;
        }
        GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
        gchar* path = gtk_file_chooser_get_filename(chooser);
        if (!path) return;  // nothing named yet: the chooser stays
        // Both parts, like the path, are new strings that belong to this handler and are freed at
        // its end; state->chosen holds a copy.
        gchar* folder = g_path_get_dirname(path);
        gchar* name = g_path_get_basename(path);
        const bool is_inside = same_folder(folder, state->request->folder);
        if (is_inside) {
            state->chosen = name;
            state->is_chosen = true;
            state->is_done = true;
        } else {
            os_log(OS_LOG_ERROR, "[dlg] file \"%s\" lies outside the folder \"%s\"; the chooser stays", path,
                   state->request->folder.c_str());
            const std::string text = "Choose a file in the folder \"" + state->request->folder + "\".";
            // This runs a whole nested box from within the chooser's handler. The chooser is the
            // last entry of toplevels_ then, so the warning is placed over it, and the chooser's
            // own loop goes on once the box is answered.
            state->backend->message_box(text.c_str(), state->request->is_open ? "Open" : "Save As",
                                        DLG_BOX_WARNING);
            gtk_file_chooser_unselect_all(chooser);
            gtk_file_chooser_set_current_folder(chooser, state->request->folder.c_str());
        }
        g_free(name);
        g_free(folder);
        g_free(path);
    }

    // Starts GTK at the first window and not at program start, so a run without dialogs never
    // touches the display. Each method that opens a window must call this before any other GTK
    // function.
    bool start()
    {
        if (state_ != UNKNOWN) return state_ == STARTED;
        gtk_disable_setlocale();  // number reading and printing everywhere rely on the C locale
        // Like the locale setting, this counts only when made before gtk_init_check. X11 is
        // required because make_transient ties the dialogs to the game's X11 window.
        gdk_set_allowed_backends("x11");
        if (!gtk_init_check(nullptr, nullptr)) {
            const char* display = getenv("DISPLAY");
            os_log(OS_LOG_ERROR, "[dlg] GTK cannot start on the display \"%s\"; dialogs get the headless answers",
                   display ? display : "");
            state_ = FAILED;
            return false;
        }
        state_ = STARTED;
        os_log(OS_LOG_MESSAGE, "[dlg] dialogs are shown with GTK %u.%u.%u", gtk_get_major_version(),
               gtk_get_minor_version(), gtk_get_micro_version());
        return true;
    }

    // The program's windows count as unfocused while any window of ours is open; the
    // first one opened finds the game window, the last one closed gives it the focus back.
    void begin_window()
    {
        // Counts nested windows. A dialog that opens a box takes the count from 0 to 1 to 2 and
        // back; only the step up from 0 and the step down to 0 do the work.
        if (open_windows_++ > 0) return;
        // Asked before any window of ours is shown, since that one takes the focus and the game's
        // window could no longer be found this way.
        game_ = os_window_focused();
        game_id_ = os_window_x11_id(game_);
        os_window_message_box_begin();
    }

    void end_window()
    {
        if (--open_windows_ > 0) return;
        os_window_message_box_end();
        // Null when none of the program's windows had the focus at the start; then nothing is
        // raised.
        if (game_) os_window_raise(game_);
        game_ = nullptr;
        game_id_ = 0;
    }

    // Places the window over the one it belongs to. It must be called before run_shown puts the
    // window on toplevels_, or the window would be made its own parent.
    void make_transient(GtkWidget* toplevel)
    {
        GtkWindow* window = GTK_WINDOW(toplevel);
        gtk_window_set_modal(window, TRUE);
        gtk_window_set_type_hint(window, GDK_WINDOW_TYPE_HINT_DIALOG);
        if (!toplevels_.empty()) {
            gtk_window_set_transient_for(window, GTK_WINDOW(toplevels_.back()));
            gtk_window_set_position(window, GTK_WIN_POS_CENTER_ON_PARENT);
            return;
        }
        gtk_window_set_position(window, GTK_WIN_POS_CENTER);
        // No id means no X11 window to attach to; the dialog is then just centred on the screen.
        if (game_id_ == 0) return;
        // Makes the window's GdkWindow without showing it yet. gtk_widget_get_window would give
        // null otherwise, and the tie to the game's window is in place before the window first
        // appears.
        gtk_widget_realize(toplevel);
        GdkDisplay* display = gtk_widget_get_display(toplevel);
        if (!GDK_IS_X11_DISPLAY(display)) return;
        GdkWindow* game = gdk_x11_window_foreign_new_for_display(display, static_cast<Window>(game_id_));
        if (!game) return;
        gdk_window_set_transient_for(gtk_widget_get_window(toplevel), game);
        // Gives up only our reference to GDK's wrapper; the game's window itself is not closed.
        g_object_unref(game);
    }

    // Shows the window, waits until it is drawn, lets the capture (with the script) or the
    // test's user act, and runs GTK's loop until is_done.
    void run_shown(GtkWidget* toplevel, dlg_gtk_kind_t kind, const std::string& name, dlg_window_t* dialog,
                   const std::function<bool()>& is_done, const std::function<void()>& play)
    {
        bool is_drawn = false;
        // Connected after the default handler, so the flag is set once the window has painted
        // itself.
        const gulong handler = g_signal_connect_after(toplevel, "draw", G_CALLBACK(note_drawn), &is_drawn);
        toplevels_.push_back(toplevel);
        gtk_widget_show_all(toplevel);
        gtk_window_present(GTK_WINDOW(toplevel));
        const gint64 deadline = g_get_monotonic_time() + DRAW_TIMEOUT_US;
        // Turns the loop by hand, in steps of two milliseconds, because a blocking one could not
        // watch the deadline. A window that is never drawn thus delays the run but does not hang
        // it here.
        while (!is_drawn && !is_done() && g_get_monotonic_time() < deadline) {
            settle();
            if (!is_drawn) g_usleep(2000);
        }
        g_signal_handler_disconnect(toplevel, handler);
        // A dialog that ended while it was still being shown gets neither a picture nor an actor.
        if (is_drawn && !is_done()) {
            settle();
            // Waits until the X server has carried out the drawing, so that the picture does not
            // catch a half-painted window.
            gdk_display_sync(gtk_widget_get_display(toplevel));
            const char* folder = dlg_capture_folder();
            if (folder) capture(toplevel, folder, name);
            // The script plays only along with captured pictures. In other runs the test's user,
            // if one is set, gets the window, and without one the loop below waits for real input.
            if (folder && play) {
                play();
            } else if (user_) {
                user_(user_context_, {kind, toplevel, dialog});
            }
        }
        while (!is_done()) gtk_main_iteration_do(TRUE);
        // Nested windows have removed themselves by now, so the last entry is this window.
        toplevels_.pop_back();
    }

    void capture(GtkWidget* toplevel, const char* folder, const std::string& name)
    {
        // Numbers the pictures per name over the whole run: the first file chooser gives
        // "file-1.png", the second "file-2.png".
        const std::string path = std::string(folder) + "/" + name + "-" + std::to_string(++captures_[name]) + ".png";
        g_mkdir_with_parents(folder, 0755);
        GdkWindow* window = gtk_widget_get_window(toplevel);
        const int width = gdk_window_get_width(window), height = gdk_window_get_height(window);
        GdkPixbuf* picture = gdk_pixbuf_get_from_window(window, 0, 0, width, height);
        GError* error = nullptr;
        // A null picture means the window could not be read; no GError exists then, hence the
        // fixed text below.
        if (picture && gdk_pixbuf_save(picture, path.c_str(), "png", &error, nullptr)) {
            // The window's size, so that a run's reader can tell the picture holds it whole.
            os_log(OS_LOG_MESSAGE, "[dlg] picture saved as %s (window %d x %d)", path.c_str(), width, height);
        } else {
            os_log(OS_LOG_ERROR, "[dlg] picture %s not saved: %s", path.c_str(),
                   error ? error->message : "the window cannot be read");
        }
        if (error) g_error_free(error);
        if (picture) g_object_unref(picture);
    }

    // --- dialogs ---

    shown_dialog_t* build(dlg_window_t* window)
    {
        // Belongs to run_dialog, which hands it to destroy when the run is over.
        shown_dialog_t* d = new shown_dialog_t;
        d->window = window;
        d->toplevel = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        GtkWindow* top = GTK_WINDOW(d->toplevel);
        gtk_window_set_title(top, to_utf8(window->title).c_str());
        gtk_window_set_resizable(top, FALSE);
        gtk_container_set_border_width(GTK_CONTAINER(d->toplevel), 10);
        std::map<int, GtkWidget*> grids;
        // The grids by group id, 0 being the window's own. A group adds its grid when the loop
        // reaches it, so it must come before its members in controls; a member met earlier lands
        // in the window's grid.
        grids[0] = new_grid();
        gtk_container_add(GTK_CONTAINER(d->toplevel), grids[0]);
        for (const dlg_control_t& control : window->controls) {
            auto parent = grids.find(control.group_id);
            GtkWidget* grid = parent == grids.end() ? grids[0] : parent->second;
            shown_control_t shown;
            shown.id = control.id;
            shown.kind = control.kind;
            // Set when the widget that goes into the grid is not the one that holds the value: a
            // list sits inside a scrolled window, but its signals and id belong to the list.
            GtkWidget* placed = nullptr;
            const std::string text = to_utf8(control.text);
            switch (control.kind) {
            case DLG_LABEL:
                shown.widget = gtk_label_new(text.c_str());
                gtk_label_set_xalign(GTK_LABEL(shown.widget), 0.0f);
                break;
            case DLG_GROUP: {
                shown.widget = gtk_frame_new(text.c_str());
                GtkWidget* inner = new_grid();
                gtk_container_set_border_width(GTK_CONTAINER(inner), 6);
                gtk_container_add(GTK_CONTAINER(shown.widget), inner);
                grids[control.id] = inner;
                break;
            }
            case DLG_EDIT:
                shown.widget = gtk_entry_new();
                g_signal_connect(shown.widget, "changed", G_CALLBACK(on_typed), d);
                break;
            case DLG_COMBO:
                shown.widget = gtk_combo_box_text_new();
                g_signal_connect(shown.widget, "changed", G_CALLBACK(on_combo), d);
                break;
            case DLG_LIST:
                shown.widget = gtk_list_box_new();
                gtk_list_box_set_selection_mode(GTK_LIST_BOX(shown.widget), GTK_SELECTION_SINGLE);
                g_signal_connect(shown.widget, "row-selected", G_CALLBACK(on_row), d);
                placed = gtk_scrolled_window_new(nullptr, nullptr);
                gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(placed), GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);
                gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(placed), GTK_SHADOW_IN);
                gtk_widget_set_size_request(placed, 140, 90);
                gtk_container_add(GTK_CONTAINER(placed), shown.widget);
                break;
            case DLG_RADIO: {
                GtkWidget*& hidden = d->hidden_radios[control.radio_group];
                // The hidden radio is never put into a container, so nobody else would take over
                // its floating reference. Sinking it here makes it ours until destroy releases it.
                if (!hidden) hidden = GTK_WIDGET(g_object_ref_sink(gtk_radio_button_new(nullptr)));
                shown.widget = gtk_radio_button_new_with_label_from_widget(GTK_RADIO_BUTTON(hidden), text.c_str());
                g_signal_connect(shown.widget, "toggled", G_CALLBACK(on_toggled), d);
                break;
            }
            case DLG_CHECK:
                shown.widget = gtk_check_button_new_with_label(text.c_str());
                g_signal_connect(shown.widget, "toggled", G_CALLBACK(on_toggled), d);
                break;
            case DLG_BUTTON:
                shown.widget = gtk_button_new_with_label(text.c_str());
                g_signal_connect(shown.widget, "clicked", G_CALLBACK(on_clicked), d);
                // Marks OK as the window's default button. The Enter key itself is caught earlier
                // by on_key and goes to the model.
                if (control.id == DLG_ID_OK) {
                    gtk_widget_set_can_default(shown.widget, TRUE);
                    gtk_window_set_default(top, shown.widget);
                }
                break;
            }
            // Must be stored before the user can act: without it each handler would report control
            // 0.
            g_object_set_data(G_OBJECT(shown.widget), ID_KEY, GINT_TO_POINTER(control.id));
            gtk_grid_attach(GTK_GRID(grid), placed ? placed : shown.widget, control.column, control.row, 1, 1);
            d->controls.push_back(shown);
        }
        // The handler on the window runs before GTK passes the key to the focused widget, so Enter
        // and Escape reach the model first.
        g_signal_connect(d->toplevel, "key-press-event", G_CALLBACK(on_key), d);
        g_signal_connect(d->toplevel, "delete-event", G_CALLBACK(on_close), d);
        // Fills in all values, selections and states in one go. The handlers are connected by now,
        // but is_syncing keeps them quiet.
        sync_all(d);
        return d;
    }

    void destroy(shown_dialog_t* d)
    {
        // Taking widgets apart can emit signals such as a lost selection. The flag makes the
        // handlers ignore them, and the record is deleted last because they still read it.
        d->is_syncing = true;
        gtk_widget_destroy(d->toplevel);
        for (auto& [group, hidden] : d->hidden_radios) {
            gtk_widget_destroy(hidden);
            g_object_unref(hidden);
        }
        delete d;
    }

    // Sets the widget from the model, with the handlers blocked.
    void sync(shown_dialog_t* d, shown_control_t& shown)
    {
        const dlg_control_t* c = dlg_find_control(d->window, shown.id);
        if (!c) return;
        // The old value is put back at the end instead of false, so that a sync within a larger
        // blocked step does not lift the block too early.
        const bool was_syncing = d->is_syncing;
        d->is_syncing = true;
        GtkWidget* w = shown.widget;
        const std::string text = to_utf8(c->text);
        // Disabling a frame would disable everything inside it. Only its caption is greyed, and
        // the controls of the group keep their own states.
        if (c->kind == DLG_GROUP) {
            GtkWidget* label = gtk_frame_get_label_widget(GTK_FRAME(w));
            if (label) gtk_widget_set_sensitive(label, c->is_enabled);
        } else {
            gtk_widget_set_sensitive(w, c->is_enabled);
        }
        switch (c->kind) {
        case DLG_LABEL:
            if (text != gtk_label_get_text(GTK_LABEL(w))) gtk_label_set_text(GTK_LABEL(w), text.c_str());
            break;
        case DLG_GROUP: {
            const char* shown_text = gtk_frame_get_label(GTK_FRAME(w));
            if (!shown_text || text != shown_text) gtk_frame_set_label(GTK_FRAME(w), text.c_str());
            break;
        }
        case DLG_EDIT:
            // Setting the text moves the cursor, so it is set only when it differs. While the user
            // types, the model usually holds the same text already and the cursor stays where it
            // is.
            if (text != gtk_entry_get_text(GTK_ENTRY(w))) gtk_entry_set_text(GTK_ENTRY(w), text.c_str());
            gtk_editable_set_editable(GTK_EDITABLE(w), !c->is_read_only);
            break;
        case DLG_COMBO: {
            std::vector<std::string> texts;
            for (const dlg_entry_t& e : c->entries) texts.push_back(to_utf8(e.text));
            if (texts != shown.entries) {
                gtk_combo_box_text_remove_all(GTK_COMBO_BOX_TEXT(w));
                for (const std::string& t : texts) gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(w), t.c_str());
                shown.entries = texts;
            }
            // Comes after the entries, because refilling them drops the active entry to -1. The
            // model uses -1 for no selection as well, so both compare directly.
            if (gtk_combo_box_get_active(GTK_COMBO_BOX(w)) != c->selection) {
                gtk_combo_box_set_active(GTK_COMBO_BOX(w), c->selection);
            }
            gtk_combo_box_set_button_sensitivity(GTK_COMBO_BOX(w),
                                                 c->is_read_only ? GTK_SENSITIVITY_OFF : GTK_SENSITIVITY_AUTO);
            break;
        }
        case DLG_LIST: {
            std::vector<std::string> texts;
            for (const dlg_entry_t& e : c->entries) texts.push_back(to_utf8(e.text));
            GtkListBox* list = GTK_LIST_BOX(w);
            if (texts != shown.entries) {
                // The returned list is a copy, so rows can be destroyed while walking it; the list
                // itself must be freed, the widgets in it not.
                GList* rows = gtk_container_get_children(GTK_CONTAINER(w));
                for (GList* r = rows; r; r = r->next) gtk_widget_destroy(GTK_WIDGET(r->data));
                g_list_free(rows);
                for (const std::string& t : texts) {
                    GtkWidget* label = gtk_label_new(t.c_str());
                    gtk_label_set_xalign(GTK_LABEL(label), 0.0f);
                    gtk_widget_show(label);
                    // Position -1 appends, which keeps rows and model entries at the same indices.
                    // The list box wraps each label in a row of its own.
                    gtk_list_box_insert(list, label, -1);
                }
                gtk_widget_show_all(w);
                shown.entries = texts;
            }
            GtkListBoxRow* selected = gtk_list_box_get_selected_row(list);
            const int index = selected ? gtk_list_box_row_get_index(selected) : -1;
            if (index != c->selection) {
                if (c->selection < 0) {
                    gtk_list_box_unselect_all(list);
                } else {
                    gtk_list_box_select_row(list, gtk_list_box_get_row_at_index(list, c->selection));
                }
            }
            break;
        }
        // A radio cannot be switched off alone, so the whole group is set together.
        case DLG_RADIO: sync_radio_group(d, c->radio_group); break;
        case DLG_CHECK:
            if (static_cast<bool>(gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(w))) != c->is_checked) {
                gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(w), c->is_checked);
            }
            break;
        case DLG_BUTTON:
            if (text != gtk_button_get_label(GTK_BUTTON(w))) gtk_button_set_label(GTK_BUTTON(w), text.c_str());
            break;
        }
        // The caption of these two is a label inside the button. The type check is also false for
        // a null child.
        if (c->kind == DLG_RADIO || c->kind == DLG_CHECK) {
            GtkWidget* label = gtk_bin_get_child(GTK_BIN(w));
            if (GTK_IS_LABEL(label) && text != gtk_label_get_text(GTK_LABEL(label))) {
                gtk_label_set_text(GTK_LABEL(label), text.c_str());
            }
        }
        d->is_syncing = was_syncing;
    }

    // GTK keeps one radio of a group active: the first one the model checks, or the
    // group's hidden one when it checks none.
    void sync_radio_group(shown_dialog_t* d, int group)
    {
        // Start with the hidden radio, the answer when the loop finds none checked. build made one
        // for each group that has a radio.
        GtkWidget* active = d->hidden_radios[group];
        for (const shown_control_t& s : d->controls) {
            const dlg_control_t* c = dlg_find_control(d->window, s.id);
            if (c && c->kind == DLG_RADIO && c->radio_group == group && c->is_checked) {
                active = s.widget;
                break;
            }
        }
        // Activating one radio makes GTK release the others of the group, so nothing ever has to
        // be set to FALSE.
        if (active && !gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(active))) {
            gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(active), TRUE);
        }
    }

    void sync_all(shown_dialog_t* d)
    {
        for (shown_control_t& c : d->controls) sync(d, c);
    }

    // After a user action: the model may have changed anywhere (a radio group, what the
    // procedure did), or the action was refused; the widgets show the model again.
    static void after_action(shown_dialog_t* d)
    {
        // An ended dialog is left as it is, since run_dialog is about to destroy its widgets.
        if (!dlg_is_ended(d->window)) the().sync_all(d);
    }

    // True when a signal comes from the user: not from sync or destroy setting widgets, and not
    // after the dialog has ended. Each handler must ask this before it reports an action.
    static bool is_user(const shown_dialog_t* d) { return !d->is_syncing && !dlg_is_ended(d->window); }

    // Hands over the whole text at each change, not just the character added. If the model holds
    // something else afterwards, after_action puts that back into the entry.
    static void on_typed(GtkEditable* entry, gpointer data)
    {
        shown_dialog_t* d = static_cast<shown_dialog_t*>(data);
        if (!is_user(d)) return;
        dlg_user_type(d->window, id_of(entry), to_latin1(gtk_entry_get_text(GTK_ENTRY(entry))).c_str());
        after_action(d);
    }

    // The model is told the entry's data value and not its index. With nothing selected, or no
    // data for the index, no action is sent, but after_action still restores the model's
    // selection.
    static void choose(shown_dialog_t* d, int id, int index)
    {
        uint32_t value = 0;
        if (index >= 0 && dlg_entry_data(d->window, id, index, &value)) dlg_user_choose(d->window, id, value);
        after_action(d);
    }

    static void on_combo(GtkComboBox* combo, gpointer data)
    {
        shown_dialog_t* d = static_cast<shown_dialog_t*>(data);
        if (!is_user(d)) return;
        choose(d, id_of(combo), gtk_combo_box_get_active(combo));
    }

    static void on_row(GtkListBox* list, GtkListBoxRow* row, gpointer data)
    {
        shown_dialog_t* d = static_cast<shown_dialog_t*>(data);
        if (!is_user(d)) return;
        choose(d, id_of(list), row ? gtk_list_box_row_get_index(row) : -1);
    }

    // Changing from one radio to another emits "toggled" on both. Only the one now active is
    // reported, so the model sees a single click; a check box is reported in both directions.
    static void on_toggled(GtkToggleButton* button, gpointer data)
    {
        shown_dialog_t* d = static_cast<shown_dialog_t*>(data);
        if (!is_user(d)) return;
        if (GTK_IS_RADIO_BUTTON(button) && !gtk_toggle_button_get_active(button)) return;  // the one left
        dlg_user_click(d->window, id_of(button));
        after_action(d);
    }

    static void on_clicked(GtkButton* button, gpointer data)
    {
        shown_dialog_t* d = static_cast<shown_dialog_t*>(data);
        if (!is_user(d)) return;
        dlg_user_click(d->window, id_of(button));
        after_action(d);
    }

    // Enter and Escape are swallowed even when no action is sent, so no widget treats them a
    // second time. Other keys go on to the focused widget.
    static gboolean on_key(GtkWidget*, GdkEventKey* event, gpointer data)
    {
        shown_dialog_t* d = static_cast<shown_dialog_t*>(data);
        const bool is_enter =
            event->keyval == GDK_KEY_Return || event->keyval == GDK_KEY_KP_Enter || event->keyval == GDK_KEY_ISO_Enter;
        if (!is_enter && event->keyval != GDK_KEY_Escape) return FALSE;
        if (is_user(d)) {
            dlg_user_key(d->window, is_enter ? DLG_KEY_ENTER : DLG_KEY_ESCAPE);
            after_action(d);
        }
        return TRUE;
    }

    // Closing is only a request to the model. If the dialog's procedure does not end the dialog,
    // the window stays open.
    static gboolean on_close(GtkWidget*, GdkEvent*, gpointer data)
    {
        shown_dialog_t* d = static_cast<shown_dialog_t*>(data);
        if (is_user(d)) {
            dlg_user_key(d->window, DLG_KEY_CLOSE);
            after_action(d);
        }
        return TRUE;  // the run destroys the window when the dialog ends
    }

public:
    // The single instance, made on first use. The static handlers reach it here, and making it
    // does not start GTK yet.
    static gtk_backend_t& the()
    {
        static gtk_backend_t backend;
        return backend;
    }

private:
    state_t state_ = UNKNOWN;
    std::vector<shown_dialog_t*> dialogs_;  // open dialogs, outermost first
    std::vector<GtkWidget*> toplevels_;     // every open window of ours, outermost first
    int open_windows_ = 0;
    // The program's window to give the focus back to, with its X11 id. Both are set only between
    // the first begin_window and the last end_window.
    os_window* game_ = nullptr;
    uintptr_t game_id_ = 0;
    std::map<std::string, int> captures_;
    dlg_gtk_user_fn user_ = nullptr;
    void* user_context_ = nullptr;
};

}  // namespace

// Getting the backend opens no display; it can be registered even where GTK will never start.
dlg_backend_t* dlg_backend_gtk()
{
    return &gtk_backend_t::the();
}

// False before the first window as well as after a failed start.
bool dlg_gtk_is_started()
{
    return gtk_backend_t::the().is_started();
}

void dlg_gtk_set_user(dlg_gtk_user_fn user, void* context)
{
    gtk_backend_t::the().set_user(user, context);
}

// Null when the dialog is not open or has no such control. For a list this is the list box and not
// the scrolled window around it. The widget is valid only until the dialog's run ends.
GtkWidget* dlg_gtk_widget(const dlg_window_t* dialog, int id)
{
    const shown_dialog_t* d = gtk_backend_t::the().find(dialog);
    if (!d) return nullptr;
    for (const shown_control_t& c : d->controls) {
        if (c.id == id) return c.widget;
    }
    return nullptr;
}

GtkWidget* dlg_gtk_window(const dlg_window_t* dialog)
{
    const shown_dialog_t* d = gtk_backend_t::the().find(dialog);
    return d ? d->toplevel : nullptr;
}

}  // namespace zelvo
