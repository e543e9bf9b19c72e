// The GTK backend on a private X display, over a 320 x 240 game window with synthetic
// focus: dialogs built from their templates and driven through their widgets, the boxes,
// the file and colour choosers, the C locale kept, and the capture mode's pictures.
#include <gtest/gtest.h>
// Xlib's macros (None, Bool) must come after GoogleTest's names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <locale.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/dialog/dlg_backend.h"
#include "platform/dialog/dlg_gtk.h"
#include "platform/dialog/dlg_run.h"
#include "platform/dialog/dlg_template.h"
#include "platform/dialog/testing/dlg_recording_backend.h"
#include "platform/os/os_log.h"
#include "platform/os/os_window.h"
#include "platform/os/os_window_sdl.h"
#include "platform/os/testing/xvfb_display.h"
#include "zxcore/testing/temp_dir.h"

namespace zelvo {
namespace {

using test::dlg_log_capture_t;

// The capture test spells these numbers out in its script ("expect 600", "expect 601"), so a
// change here needs the same change there.
constexpr int MAIN_ID = 600;
constexpr int NESTED_ID = 601;

// The decimal-comma locale used for the locale check, when one is installed.
std::string comma_locale;

// One X display, the video and the game window for the whole program: GTK keeps its
// connection once made.
class x_session_t : public testing::Environment {
public:
    void SetUp() override
    {
        // newlocale is only a probe: it answers null for a locale that is not installed and leaves
        // the process's own locale alone. The first name found wins; with none, comma_locale stays
        // empty and LC_ALL is not touched, which the locale test checks for.
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "nl_NL.UTF-8"}) {
            locale_t l = newlocale(LC_ALL_MASK, name, nullptr);
            if (l) {
                freelocale(l);
                comma_locale = name;
                setenv("LC_ALL", name, 1);  // GTK must not take it for the process
                break;
            }
        }
        // Set before GTK starts, because it reads them then: no accessibility bus, settings kept
        // in memory and a fixed theme, so the desktop of whoever runs the tests does not change
        // the widgets.
        setenv("NO_AT_BRIDGE", "1", 1);
        setenv("GSETTINGS_BACKEND", "memory", 1);
        setenv("GTK_THEME", "Adwaita", 1);
        display = std::make_unique<xvfb_display_t>();
        // Each early return leaves game null, and the fixture then skips its tests instead of
        // failing them.
        if (!display->is_running()) return;
        // DISPLAY has to be set before the video starts, so that SDL and later GTK connect to the
        // same private server; a dialog can only be transient for a game window on its own
        // display.
        setenv("DISPLAY", display->display().c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
        setenv("ZELVOX_OS_FOCUS", "synthetic", 1);
        if (!os_video_init("zelvox")) return;
        game = os_window_create("Game", 320, 240, 0);
        os_window_show(game);
        os_window_raise(game);
    }
    void TearDown() override
    {
        // Only what SetUp got as far as making is undone. The display is not dropped here: it is a
        // static and lives until the program's end, after the window and the video are gone.
        if (game) {
            os_window_destroy(game);
            os_video_shutdown();
        }
    }

    static std::unique_ptr<xvfb_display_t> display;
    static os_window* game;
};

std::unique_ptr<xvfb_display_t> x_session_t::display;
os_window* x_session_t::game = nullptr;
// Registered during static initialisation, so the environment is known before the tests are run.
// GoogleTest takes ownership of the object and deletes it.
testing::Environment* const session = testing::AddGlobalTestEnvironment(new x_session_t);

// The user of the current test, called as each window has been drawn.
std::function<void(const dlg_gtk_shown_t&)> user;

// The backend takes a plain function, which cannot carry a lambda's captures, so this one forwards
// to whatever the current test has put in user. An empty user is skipped.
void call_user(void*, const dlg_gtk_shown_t& shown)
{
    if (user) user(shown);
}

// Handles what is pending and returns; FALSE keeps an iteration from blocking. Something that
// arrives later, such as a folder's listing, needs pump_until.
void pump()
{
    while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
}

// Runs GTK until the condition holds or five seconds have passed.
bool pump_until(const std::function<bool()>& condition)
{
    // The clock counts microseconds, so the limit is 5 * 1000000 after now. The condition is
    // tested before the clock, so one that already holds succeeds without handling any event. The
    // limit is looked at only between calls: a condition that itself takes long can overrun it.
    const gint64 deadline = g_get_monotonic_time() + 5 * G_USEC_PER_SEC;
    while (!condition()) {
        if (g_get_monotonic_time() > deadline) return false;
        pump();
        g_usleep(2000);
    }
    return true;
}

// Builds a key press and hands it straight to GTK, so it needs neither the X focus nor a window
// manager, and its handlers have run when this returns. The toplevel must be realized, since the
// event names its GDK window.
void send_key(GtkWidget* toplevel, guint keyval)
{
    GdkEvent* event = gdk_event_new(GDK_KEY_PRESS);
    // gdk_event_free drops a reference on the event's window, so the event must own one; without
    // it the toplevel's window would lose a reference it still needs.
    event->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(toplevel)));
    event->key.keyval = keyval;
    event->key.send_event = TRUE;
    event->key.time = GDK_CURRENT_TIME;
    // GTK matches key bindings by the hardware keycode as well as the key value, so the first key
    // that produces this value is looked up. If the keymap has none, the keycode stays 0.
    GdkKeymapKey* keys = nullptr;
    gint n = 0;
    if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(gdk_display_get_default()), keyval, &keys,
                                          &n) &&
        n > 0) {
        event->key.hardware_keycode = static_cast<guint16>(keys[0].keycode);
    }
    g_free(keys);
    // GTK 3 expects an input event to name its device, so the seat's keyboard is given as the
    // source.
    gdk_event_set_device(event, gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default())));
    gtk_main_do_event(event);
    gdk_event_free(event);
}

// The delete event is what a window manager's close button leads to; sending it directly works
// without a window manager. The event holds its own reference to the window, as in send_key.
void send_close(GtkWidget* toplevel)
{
    GdkEvent* event = gdk_event_new(GDK_DELETE);
    event->any.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(toplevel)));
    event->any.send_event = TRUE;
    gtk_main_do_event(event);
    gdk_event_free(event);
}

// The click makes the dialog emit the button's response. When there is no such button the
// assertion leaves only this helper: the test is marked as failed, but the caller goes on.
void click_response(GtkWidget* dialog, int response)
{
    GtkWidget* button = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), response);
    ASSERT_NE(button, nullptr) << response;
    gtk_button_clicked(GTK_BUTTON(button));
}

// The row and column of a control inside a group count from that group's own corner: 21 is at 0, 0
// of frame 20, while 10 is at 0, 0 of the window. The Weather frame holds two radio groups, 31
// with 32 and 33 with 34, so a test can tell the radio group from the frame. Controls 12 and 23
// are read-only, 13 and 42 disabled.
dlg_template_t main_template()
{
    dlg_template_t t;
    t.id = MAIN_ID;
    t.title = "Every kind";
    //   id  kind  text  radio group  disabled  read-only  row  column  group
    t.controls = {
        {10, DLG_LABEL, "Name:", 0, false, false, 0, 0, 0},
        {11, DLG_EDIT, "truck", 0, false, false, 0, 1, 0},
        {12, DLG_EDIT, "fixed", 0, false, true, 1, 1, 0},
        {13, DLG_EDIT, "off", 0, true, false, 2, 1, 0},
        {20, DLG_GROUP, "Cargo", 0, false, false, 3, 0, 0},
        {21, DLG_COMBO, "", 0, false, false, 0, 0, 20},
        {22, DLG_LIST, "", 0, false, false, 1, 0, 20},
        {23, DLG_COMBO, "", 0, false, true, 0, 1, 20},
        {30, DLG_GROUP, "Weather", 0, false, false, 3, 1, 0},
        {31, DLG_RADIO, "Day", 1, false, false, 0, 0, 30},
        {32, DLG_RADIO, "Night", 1, false, false, 1, 0, 30},
        {33, DLG_RADIO, "Rain", 2, false, false, 0, 1, 30},
        {34, DLG_RADIO, "Snow", 2, false, false, 1, 1, 30},
        {40, DLG_CHECK, "Loaded", 0, false, false, 4, 0, 0},
        {41, DLG_BUTTON, "Nested...", 0, false, false, 4, 1, 0},
        {42, DLG_BUTTON, "Off", 0, true, false, 5, 0, 0},
        {1, DLG_BUTTON, "OK", 0, false, false, 6, 0, 0},
        {2, DLG_BUTTON, "Cancel", 0, false, false, 6, 1, 0},
    };
    return t;
}

// Its ids 1, 2 and 10 also occur in the main template, so the procedure tells the two dialogs
// apart by template id, not by control id.
dlg_template_t nested_template()
{
    dlg_template_t t;
    t.id = NESTED_ID;
    t.title = "Inner";
    t.controls = {
        {10, DLG_LABEL, "Inside", 0, false, false, 0, 0, 0},
        {1, DLG_BUTTON, "OK", 0, false, false, 1, 0, 0},
        {2, DLG_BUTTON, "Cancel", 0, false, false, 1, 1, 0},
    };
    return t;
}

// Equality lets a test compare the whole recorded sequence at once, order and duplicates included.
struct message_t {
    unsigned notification;
    int id;
    bool operator==(const message_t& o) const { return notification == o.notification && id == o.id; }
};

// GoogleTest finds this by the argument's namespace and prints a failed comparison as pairs;
// without it the output would be raw bytes.
std::ostream& operator<<(std::ostream& out, const message_t& m)
{
    return out << "(" << m.notification << ", " << m.id << ")";
}

// The test dialogs' procedure: fills the controls at init, reacts to Rain and Nested, ends
// on 1 and 2, and records every command.
struct procedure_t {
    // Only the main dialog's commands are kept; a command of the nested dialog is acted on but not
    // recorded.
    std::vector<message_t> commands;
    std::function<void()> on_nested;

    // Static, so that it can be passed as a plain function pointer; the procedure_t comes back
    // through the user argument. The nested run gets the same function and the same object, so
    // this code is re-entered while a command of the main dialog is still being handled.
    static intptr_t proc(dlg_window_t* w, unsigned message, uintptr_t wparam, intptr_t, void* user)
    {
        procedure_t* p = static_cast<procedure_t*>(user);
        if (message == DLG_MSG_INIT && dlg_window_template_id(w) == MAIN_ID) {
            // Adding entries does not select one, so 21 and 22 open with no selection and only 23
            // is given one.
            dlg_entry_add(w, 21, "a", 3);
            dlg_entry_add(w, 21, "b", 7);
            dlg_entry_add(w, 22, "x", 5);
            dlg_entry_add(w, 22, "y", 9);
            dlg_entry_add(w, 23, "only", 1);
            dlg_select(w, 23, 0);
            dlg_set_check(w, 31, true);
            // Replaces the template's "truck" with Latin-1 text: the single byte E9 must show up
            // in the widget as the UTF-8 pair C3 A9.
            dlg_set_text(w, 11, "caf\xe9");
        }
        if (message != DLG_MSG_COMMAND) return 0;
        // The notification sits above the low 16 bits and the control id in them: a wparam of
        // 0x00020029 splits into notification 2 and id 41.
        const unsigned notification = static_cast<unsigned>(wparam >> 16);
        const int id = static_cast<int>(wparam & 0xFFFF);
        if (dlg_window_template_id(w) == MAIN_ID) p->commands.push_back({notification, id});
        // Changes made by code send no notification, so none of these calls may add a command to
        // the list. Combo 21 is cleared while an entry is selected, which must also reset the
        // selection.
        if (id == 33) {
            dlg_enable(w, 40, false);
            dlg_set_text(w, 10, "Changed:");
            dlg_entries_clear(w, 21);
            dlg_entry_add(w, 21, "c", 11);
            dlg_entry_add(w, 21, "d", 12);
            dlg_entry_add(w, 21, "e", 13);
            dlg_set_text(w, 11, "set by code");
        }
        // The inner run returns only when the nested dialog has ended, so the main dialog's click
        // stays in progress all that time.
        if (id == 41) {
            if (p->on_nested) p->on_nested();
            dlg_run_modal(NESTED_ID, proc, p);
        }
        // These two lines produce the results the tests expect, 1 for OK and 0 for Cancel, for
        // both dialogs.
        if (id == DLG_ID_OK) dlg_end(w, 1);
        if (id == DLG_ID_CANCEL) dlg_end(w, 0);
        return 0;
    }
};

class dlg_gtk_test : public testing::Test {
protected:
    void SetUp() override
    {
        // The skip leaves SetUp at once, so no backend is chosen and no template registered, and
        // the test body does not run.
        if (!x_session_t::game) GTEST_SKIP() << "no X display for the game window";
        // Null drops a backend installed earlier and restores the automatic choice, for which GTK
        // is then named as the native one.
        dlg_backend_install(nullptr);
        dlg_backend_set_native(dlg_backend_gtk());
        dlg_template_clear();
        ASSERT_TRUE(dlg_template_register(main_template()));
        ASSERT_TRUE(dlg_template_register(nested_template()));
        dlg_gtk_set_user(call_user, nullptr);
        user = nullptr;
    }
    void TearDown() override
    {
        // The lambda in user refers to locals of the test body that has just ended, so it must not
        // stay callable.
        user = nullptr;
        dlg_gtk_set_user(nullptr, nullptr);
        dlg_template_clear();
    }
};

// A null parent iterator counts the model's top-level rows, which are the combo's entries.
int combo_count(GtkWidget* combo)
{
    return gtk_tree_model_iter_n_children(gtk_combo_box_get_model(GTK_COMBO_BOX(combo)), nullptr);
}

// GTK returns a newly made list of borrowed children: the list is freed here, the rows are not.
int list_count(GtkWidget* list)
{
    GList* rows = gtk_container_get_children(GTK_CONTAINER(list));
    const int n = static_cast<int>(g_list_length(rows));
    g_list_free(rows);
    return n;
}

bool is_active(GtkWidget* toggle)
{
    return gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(toggle));
}

// The position counts characters, not bytes: "caf\xc3\xa9" is 5 bytes but ends at position 4. The
// -1 says that the text runs to its terminating null. The insertion raises the entry's change
// signal as typing would, without key events.
void type_at_end(GtkWidget* entry, const char* utf8)
{
    gint position = gtk_entry_get_text_length(GTK_ENTRY(entry));
    gtk_editable_insert_text(GTK_EDITABLE(entry), utf8, -1, &position);
}

// The callback plays the user from inside dlg_run_modal, so widgets and model are compared while
// the dialog is open. The recorded commands are checked once the run has returned.
TEST_F(dlg_gtk_test, a_dialog_shows_its_model_follows_code_at_once_and_turns_user_input_into_notifications)
{
    procedure_t p;
    bool is_shown = false;
    // A failed ASSERT inside this lambda leaves only the lambda. The flag is checked after the
    // run, so a callback that was never reached cannot pass unnoticed.
    user = [&](const dlg_gtk_shown_t& shown) {
        ASSERT_EQ(shown.kind, DLG_GTK_DIALOG);
        is_shown = true;
        dlg_window_t* w = shown.dialog;
        auto widget = [w](int id) { return dlg_gtk_widget(w, id); };
        // The widgets equal the model.
        EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(shown.window)), "Every kind");
        EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(widget(10))), "Name:");
        EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(widget(11))), "caf\xc3\xa9");
        EXPECT_FALSE(gtk_editable_get_editable(GTK_EDITABLE(widget(12))));
        EXPECT_TRUE(gtk_editable_get_editable(GTK_EDITABLE(widget(11))));
        EXPECT_FALSE(gtk_widget_is_sensitive(widget(13)));
        EXPECT_STREQ(gtk_frame_get_label(GTK_FRAME(widget(20))), "Cargo");
        // A template group becomes widget nesting: grouped controls lie inside their frame, while
        // 40, which has no group, lies outside.
        EXPECT_TRUE(gtk_widget_is_ancestor(widget(21), widget(20)));
        EXPECT_TRUE(gtk_widget_is_ancestor(widget(31), widget(30)));
        EXPECT_FALSE(gtk_widget_is_ancestor(widget(40), widget(20)));
        EXPECT_EQ(combo_count(widget(21)), 2);
        EXPECT_EQ(gtk_combo_box_get_active(GTK_COMBO_BOX(widget(21))), -1);
        EXPECT_EQ(gtk_combo_box_get_active(GTK_COMBO_BOX(widget(23))), 0);
        EXPECT_EQ(list_count(widget(22)), 2);
        EXPECT_EQ(gtk_list_box_get_selected_row(GTK_LIST_BOX(widget(22))), nullptr);
        EXPECT_TRUE(is_active(widget(31)));
        EXPECT_FALSE(is_active(widget(32)));
        EXPECT_FALSE(is_active(widget(33)));  // the second group has none checked
        EXPECT_FALSE(is_active(widget(34)));
        EXPECT_FALSE(is_active(widget(40)));
        EXPECT_FALSE(gtk_widget_is_sensitive(widget(42)));
        // Enter reaches OK because it is the default widget; the Return key sent at the end
        // depends on this.
        EXPECT_EQ(gtk_window_get_default_widget(GTK_WINDOW(shown.window)), widget(1));

        // The user at work.
        type_at_end(widget(11), "!");
        type_at_end(widget(11), "\xe2\x82\xac");  // beyond Latin-1
        // The euro sign has no Latin-1 byte, so the model stores "?" and the widget is rewritten
        // to match. That rewrite must not count as another edit: two insertions give two change
        // commands.
        EXPECT_STREQ(dlg_text(w, 11), "caf\xe9!?");
        EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(widget(11))), "caf\xc3\xa9!?");
        gtk_combo_box_set_active(GTK_COMBO_BOX(widget(21)), 1);
        EXPECT_EQ(dlg_selection(w, 21), 1);
        gtk_list_box_select_row(GTK_LIST_BOX(widget(22)),
                                gtk_list_box_get_row_at_index(GTK_LIST_BOX(widget(22)), 1));
        EXPECT_EQ(dlg_selection(w, 22), 1);
        // The combo is put back to entry 0 without a notification; 23 does not occur among the
        // expected commands.
        gtk_combo_box_set_active(GTK_COMBO_BOX(widget(23)), -1);  // read-only: the model keeps its entry
        EXPECT_EQ(gtk_combo_box_get_active(GTK_COMBO_BOX(widget(23))), 0);
        // Unlike dlg_set_check, a user's click on a radio also clears the others of its group in
        // the model. GTK toggles both 31 and 32, yet only 32 may send a command.
        gtk_button_clicked(GTK_BUTTON(widget(32)));
        EXPECT_TRUE(dlg_is_checked(w, 32));
        EXPECT_FALSE(dlg_is_checked(w, 31));
        gtk_button_clicked(GTK_BUTTON(widget(40)));
        EXPECT_TRUE(dlg_is_checked(w, 40));
        // gtk_button_clicked emits its signal even on an insensitive button, so GTK does not stop
        // this click; the backend has to, and 42 must be absent from the commands.
        gtk_button_clicked(GTK_BUTTON(widget(42)));  // disabled: refused
        // Rain: the procedure disables, relabels, refills and sets a text; shown at once.
        gtk_button_clicked(GTK_BUTTON(widget(33)));
        // There is no pump() between the click and these checks: what the procedure changes must
        // have reached the widgets by the time the click returns.
        EXPECT_FALSE(gtk_widget_is_sensitive(widget(40)));
        EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(widget(10))), "Changed:");
        EXPECT_EQ(combo_count(widget(21)), 3);
        // Entry 1 was selected before; clearing drops that selection and the refill does not bring
        // one back.
        EXPECT_EQ(gtk_combo_box_get_active(GTK_COMBO_BOX(widget(21))), -1);
        EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(widget(11))), "set by code");
        EXPECT_TRUE(is_active(widget(33)));
        EXPECT_TRUE(is_active(widget(32)));  // the other group is left alone
        pump();
        send_key(shown.window, GDK_KEY_Return);
    };
    EXPECT_EQ(dlg_run_modal(MAIN_ID, procedure_t::proc, &p), 1);
    EXPECT_TRUE(is_shown);
    // One user action can send more than one command: the combo sends a change and then an end of
    // selection, the list only a change. Nothing appears for 31, 23 and 42, nor for the changes
    // the procedure made on Rain.
    EXPECT_EQ(p.commands, (std::vector<message_t>{{DLG_EN_CHANGE, 11},
                                                  {DLG_EN_CHANGE, 11},
                                                  {DLG_SEL_CHANGE, 21},
                                                  {DLG_SEL_END, 21},
                                                  {DLG_SEL_CHANGE, 22},
                                                  {DLG_CLICKED, 32},
                                                  {DLG_CLICKED, 40},
                                                  {DLG_CLICKED, 33},
                                                  {DLG_CLICKED, DLG_ID_OK}}));
    EXPECT_TRUE(dlg_gtk_is_started());
}

TEST_F(dlg_gtk_test, enter_answers_1_and_escape_and_the_close_box_answer_0)
{
    struct case_t {
        const char* name;
        std::function<void(GtkWidget*)> act;
        intptr_t result;
        message_t command;
    };
    // Escape and the close box do not end the run by themselves: both arrive as a click on Cancel,
    // and the 0 comes from the procedure's answer to it.
    const case_t cases[] = {
        {"enter", [](GtkWidget* w) { send_key(w, GDK_KEY_Return); }, 1, {DLG_CLICKED, DLG_ID_OK}},
        {"escape", [](GtkWidget* w) { send_key(w, GDK_KEY_Escape); }, 0, {DLG_CLICKED, DLG_ID_CANCEL}},
        {"close box", [](GtkWidget* w) { send_close(w); }, 0, {DLG_CLICKED, DLG_ID_CANCEL}},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh recorder for each case, so the expected list is exactly one command.
        procedure_t p;
        user = [&](const dlg_gtk_shown_t& shown) { c.act(shown.window); };
        EXPECT_EQ(dlg_run_modal(MAIN_ID, procedure_t::proc, &p), c.result);
        EXPECT_EQ(p.commands, std::vector<message_t>{c.command});
    }
}

// The X11 window that a toplevel is transient for (0: none).
Window transient_for(GtkWidget* toplevel)
{
    // Asks the X server for the hint instead of asking GTK: the game window belongs to SDL and is
    // no GtkWindow, so GTK's own getter could not name it.
    GdkWindow* window = gtk_widget_get_window(toplevel);
    Window parent = 0;
    if (!XGetTransientForHint(GDK_WINDOW_XDISPLAY(window), GDK_WINDOW_XID(window), &parent)) return 0;
    return parent;
}

// The callback is re-entered here. Called for the first dialog, it clicks 41, the procedure starts
// the nested run, and that run calls it again for the inner window before the click has returned.
TEST_F(dlg_gtk_test, a_nested_dialog_is_transient_for_the_first_which_ignores_input_until_it_ends)
{
    procedure_t p;
    GtkWidget* outer = nullptr;
    dlg_window_t* first = nullptr;
    bool is_nested_shown = false;
    // Made before the run, since it collects only what is logged while it lives.
    dlg_log_capture_t log;
    user = [&](const dlg_gtk_shown_t& shown) {
        ASSERT_EQ(shown.kind, DLG_GTK_DIALOG);
        if (dlg_window_template_id(shown.dialog) == MAIN_ID) {
            outer = shown.window;
            first = shown.dialog;
            EXPECT_EQ(transient_for(outer), static_cast<Window>(os_window_x11_id(x_session_t::game)));
            EXPECT_FALSE(os_window_has_focus(x_session_t::game));
            // Returns only after the nested dialog has been shown and ended, so the lines below
            // see the first dialog taking input again.
            gtk_button_clicked(GTK_BUTTON(dlg_gtk_widget(shown.dialog, 41)));
            EXPECT_TRUE(is_nested_shown);
            EXPECT_TRUE(gtk_widget_is_sensitive(outer));
            send_key(outer, GDK_KEY_Escape);
            return;
        }
        is_nested_shown = true;
        EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(shown.window)), GTK_WINDOW(outer));
        EXPECT_TRUE(gtk_window_get_modal(GTK_WINDOW(shown.window)));
        EXPECT_FALSE(gtk_widget_is_sensitive(outer));
        GtkWidget* check = dlg_gtk_widget(first, 40);
        // The signal is emitted although the window is insensitive, and GTK flips the check by
        // itself. The backend must therefore set the widget back as well as keep the model
        // unchanged; both are checked below.
        gtk_button_clicked(GTK_BUTTON(check));  // the first dialog takes nothing
        send_key(outer, GDK_KEY_Return);
        EXPECT_FALSE(dlg_is_checked(first, 40));
        EXPECT_FALSE(is_active(check));
        send_key(shown.window, GDK_KEY_Escape);
    };
    EXPECT_EQ(dlg_run_modal(MAIN_ID, procedure_t::proc, &p), 0);
    EXPECT_TRUE(is_nested_shown);
    // The Cancel here is the first dialog's own. The nested one also ended by Cancel, but its
    // commands are not recorded, and the Return sent to the blocked window left no OK.
    EXPECT_EQ(p.commands, (std::vector<message_t>{{DLG_CLICKED, 41}, {DLG_CLICKED, DLG_ID_CANCEL}}));
    EXPECT_TRUE(log.contains("is not the active dialog"));
    // Pending events are handled first, so that the focus is read after the dialog's closing has
    // been worked through.
    pump();
    EXPECT_TRUE(os_window_has_focus(x_session_t::game));  // given back
}

TEST_F(dlg_gtk_test, boxes_answer_by_their_buttons_and_carry_the_caption)
{
    struct case_t {
        const char* name;
        dlg_box_style_t style;
        std::function<void(GtkWidget*)> act;
        int answer;
    };
    // A question left by Escape or by its close box counts as No, so dismissing it never reads as
    // consent. The warning has OK alone.
    const case_t cases[] = {
        {"yes", DLG_BOX_QUESTION, [](GtkWidget* w) { click_response(w, DLG_ANSWER_YES); }, DLG_ANSWER_YES},
        {"no", DLG_BOX_QUESTION, [](GtkWidget* w) { click_response(w, DLG_ANSWER_NO); }, DLG_ANSWER_NO},
        {"close box", DLG_BOX_QUESTION, [](GtkWidget* w) { send_close(w); }, DLG_ANSWER_NO},
        {"escape", DLG_BOX_QUESTION, [](GtkWidget* w) { send_key(w, GDK_KEY_Escape); }, DLG_ANSWER_NO},
        {"ok", DLG_BOX_WARNING, [](GtkWidget* w) { click_response(w, DLG_ANSWER_OK); }, DLG_ANSWER_OK},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        bool is_shown = false;
        user = [&](const dlg_gtk_shown_t& shown) {
            is_shown = true;
            EXPECT_EQ(shown.kind, c.style == DLG_BOX_QUESTION ? DLG_GTK_QUESTION : DLG_GTK_WARNING);
            EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(shown.window)), "Editor");
            EXPECT_EQ(transient_for(shown.window), static_cast<Window>(os_window_x11_id(x_session_t::game)));
            if (c.style == DLG_BOX_QUESTION) {
                // Null means that the box has no button for that answer, so a question offers no
                // OK. Yes holds the default, the button Enter would press.
                EXPECT_EQ(gtk_dialog_get_widget_for_response(GTK_DIALOG(shown.window), DLG_ANSWER_OK), nullptr);
                EXPECT_TRUE(gtk_widget_has_default(
                    gtk_dialog_get_widget_for_response(GTK_DIALOG(shown.window), DLG_ANSWER_YES)));
            }
            c.act(shown.window);
        };
        EXPECT_EQ(dlg_message_box("Save the map? (caf\xe9)", "Editor", c.style), c.answer);
        EXPECT_TRUE(is_shown);
    }
}

// Whether the chooser's current filter lets the file through.
bool filter_lists(GtkWidget* chooser, const std::string& folder, const char* name)
{
    // Puts the question to the filter itself instead of reading the chooser's list, which fills
    // only as GTK loads the folder. The contains flags must name the fields filled in, as a filter
    // looks only at those; path has to outlive the call because info merely points into it.
    GtkFileFilter* filter = gtk_file_chooser_get_filter(GTK_FILE_CHOOSER(chooser));
    const std::string path = folder + "/" + name;
    GtkFileFilterInfo info = {};
    info.contains = static_cast<GtkFileFilterFlags>(GTK_FILE_FILTER_FILENAME | GTK_FILE_FILTER_DISPLAY_NAME);
    info.filename = path.c_str();
    info.display_name = name;
    return gtk_file_filter_filter(filter, &info);
}

class dlg_gtk_file_test : public dlg_gtk_test {
protected:
    void SetUp() override
    {
        dlg_gtk_test::SetUp();
        // The skip in the base class returns only from the base SetUp, so it must be tested for
        // again before the files are made.
        if (IsSkipped()) return;
        for (const char* name : {"a.mbd", "b.bug", "c.txt", "sub/d.mbd"}) test::write_file(map_.at(name), "x");
        test::write_file(other_.at("x.mbd"), "x");
        request_.folder = map_.path();
        // The first filter is the one in force when the chooser opens, so of the files above only
        // those ending in .mbd pass at first.
        request_.filters = {{"Map Binary Data Files (*.mbd)", "*.mbd"},
                            {"Map Bug Report Files (*.bug)", "*.bug"},
                            {"All Files (*.*)", "*.*"}};
        request_.default_extension = "mbd";
    }

    // Selects the file and waits until the chooser has it.
    static bool select(GtkWidget* chooser, const std::string& path)
    {
        // The chooser takes a selection only once it has loaded the folder, so the name is polled.
        // Each poll returns a new string or null, and g_free accepts both.
        gtk_file_chooser_select_filename(GTK_FILE_CHOOSER(chooser), path.c_str());
        return pump_until([&] {
            gchar* chosen = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(chooser));
            const bool is_it = chosen && path == chosen;
            g_free(chosen);
            return is_it;
        });
    }

    // Clicks the accept button until the chooser answers: a typed name reaches the
    // chooser's check only after GTK's loop has run.
    static bool accept(GtkWidget* chooser)
    {
        bool is_answered = false;
        // The plus turns the lambda into a plain function pointer, which G_CALLBACK can cast; it
        // may therefore capture nothing and gets the flag through the data argument.
        auto note = +[](GtkDialog*, gint, gpointer answered) { *static_cast<bool*>(answered) = true; };
        const gulong handler = g_signal_connect(chooser, "response", G_CALLBACK(note), &is_answered);
        const bool is_done = pump_until([&] {
            // Each round clicks once and then gives GTK up to 10 * 5 ms to answer before clicking
            // again; pump_until ends the attempts after five seconds.
            click_response(chooser, GTK_RESPONSE_ACCEPT);
            for (int i = 0; i < 10 && !is_answered; ++i) {
                pump();
                g_usleep(5000);
            }
            return is_answered;
        });
        // The handler points at is_answered on this stack frame, so it must be gone before the
        // function returns.
        g_signal_handler_disconnect(chooser, handler);
        return is_done;
    }

    test::temp_dir_t map_{"map"};
    test::temp_dir_t other_{"other"};
    dlg_file_request_t request_;
};

TEST_F(dlg_gtk_file_test, open_lists_map_files_in_the_map_folder_and_answers_the_chosen_name)
{
    bool is_shown = false;
    user = [&](const dlg_gtk_shown_t& shown) {
        ASSERT_EQ(shown.kind, DLG_GTK_FILE);
        is_shown = true;
        GtkFileChooser* chooser = GTK_FILE_CHOOSER(shown.window);
        EXPECT_EQ(gtk_file_chooser_get_action(chooser), GTK_FILE_CHOOSER_ACTION_OPEN);
        gchar* folder = gtk_file_chooser_get_current_folder(chooser);
        EXPECT_STREQ(folder, map_.path().c_str());
        g_free(folder);
        // The list is the caller's to free, the filters in it stay the chooser's.
        GSList* filters = gtk_file_chooser_list_filters(chooser);
        std::vector<std::string> names;
        for (GSList* f = filters; f; f = f->next) names.push_back(gtk_file_filter_get_name(GTK_FILE_FILTER(f->data)));
        g_slist_free(filters);
        EXPECT_EQ(names, (std::vector<std::string>{"Map Binary Data Files (*.mbd)", "Map Bug Report Files (*.bug)",
                                                   "All Files (*.*)"}));
        std::vector<std::string> listed;
        // Under the first filter only a.mbd passes, although the folder holds all three files.
        for (const char* name : {"a.mbd", "b.bug", "c.txt"}) {
            if (filter_lists(shown.window, map_.path(), name)) listed.push_back(name);
        }
        EXPECT_EQ(listed, std::vector<std::string>{"a.mbd"});
        EXPECT_FALSE(gtk_file_chooser_get_create_folders(chooser));
        ASSERT_TRUE(select(shown.window, map_.at("a.mbd")));
        click_response(shown.window, GTK_RESPONSE_ACCEPT);
    };
    // The old content shows that the buffer is overwritten. The answer is the bare file name,
    // without the folder.
    char name[64] = "old";
    EXPECT_TRUE(dlg_choose_file(request_, name, sizeof name));
    EXPECT_TRUE(is_shown);
    EXPECT_STREQ(name, "a.mbd");
}

TEST_F(dlg_gtk_file_test, save_appends_the_extension_without_asking_and_a_missing_folder_is_made)
{
    request_.is_open = false;
    request_.filters.erase(request_.filters.begin() + 1);
    test::write_file(map_.at("new.mbd"), "there");  // no overwrite question
    // Neither "made" nor "map" below it exists yet, so two levels have to be created before the
    // chooser can open there.
    const std::string made = map_.at("made/map");
    request_.folder = made;
    user = [&](const dlg_gtk_shown_t& shown) {
        GtkFileChooser* chooser = GTK_FILE_CHOOSER(shown.window);
        EXPECT_EQ(gtk_file_chooser_get_action(chooser), GTK_FILE_CHOOSER_ACTION_SAVE);
        EXPECT_FALSE(gtk_file_chooser_get_do_overwrite_confirmation(chooser));
        EXPECT_FALSE(gtk_file_chooser_get_create_folders(chooser));
        // Typed without an extension: the answer "new.mbd" gets its ending from default_extension,
        // which is given without the dot.
        gtk_file_chooser_set_current_name(chooser, "new");
        EXPECT_TRUE(accept(shown.window));
    };
    char name[64] = "";
    EXPECT_TRUE(dlg_choose_file(request_, name, sizeof name));
    EXPECT_STREQ(name, "new.mbd");
    EXPECT_TRUE(g_file_test(made.c_str(), G_FILE_TEST_IS_DIR));
}

TEST_F(dlg_gtk_file_test, a_file_in_another_folder_is_refused_and_the_chooser_stays_until_cancelled)
{
    int warnings = 0;
    bool is_still_open = false;
    user = [&](const dlg_gtk_shown_t& shown) {
        // The warning box comes through this same callback while the chooser's click is still
        // being handled, so it is answered here and then control returns to the chooser.
        if (shown.kind == DLG_GTK_WARNING) {
            ++warnings;
            click_response(shown.window, DLG_ANSWER_OK);
            return;
        }
        ASSERT_EQ(shown.kind, DLG_GTK_FILE);
        ASSERT_TRUE(select(shown.window, other_.at("x.mbd")));
        click_response(shown.window, GTK_RESPONSE_ACCEPT);
        // The click does not return until the warning has been shown and answered, so the count
        // can be checked right away. The way back to the map folder is different: it needs GTK's
        // loop, hence the wait below.
        EXPECT_EQ(warnings, 1);
        is_still_open = gtk_widget_get_visible(shown.window);
        EXPECT_TRUE(pump_until([&] {  // back in the map folder
            gchar* folder = gtk_file_chooser_get_current_folder(GTK_FILE_CHOOSER(shown.window));
            const bool is_back = folder && map_.path() == folder;
            g_free(folder);
            return is_back;
        }));
        click_response(shown.window, GTK_RESPONSE_CANCEL);
    };
    dlg_log_capture_t log;
    char name[64] = "old";
    EXPECT_FALSE(dlg_choose_file(request_, name, sizeof name));
    // Cancelling empties the buffer; the old name does not survive.
    EXPECT_STREQ(name, "");
    EXPECT_TRUE(is_still_open);
    EXPECT_TRUE(log.contains("lies outside the folder", OS_LOG_ERROR));
    EXPECT_TRUE(log.contains("[dlg] file chooser cancelled"));
}

TEST_F(dlg_gtk_test, the_colour_chooser_starts_at_the_colour_and_answers_it_or_nothing)
{
    for (const bool is_ok : {true, false}) {
        SCOPED_TRACE(is_ok ? "ok" : "cancel");
        user = [&](const dlg_gtk_shown_t& shown) {
            ASSERT_EQ(shown.kind, DLG_GTK_COLOUR);
            GdkRGBA rgba = {};
            gtk_color_chooser_get_rgba(GTK_COLOR_CHOOSER(shown.window), &rgba);
            // The colour is laid out as 0x00BBGGRR: 0x00336699 has red 0x99 in its low byte, then
            // green 0x66 and blue 0x33. GTK holds fractions, so 0x99 is 153 / 255 = 0.6, and
            // rounding undoes the division.
            EXPECT_EQ(lround(rgba.red * 255), 0x99);
            EXPECT_EQ(lround(rgba.green * 255), 0x66);
            EXPECT_EQ(lround(rgba.blue * 255), 0x33);
            EXPECT_FALSE(gtk_color_chooser_get_use_alpha(GTK_COLOR_CHOOSER(shown.window)));
            // With this property set the chooser opens on its editor for a free colour instead of
            // the palette.
            gboolean is_editor = FALSE;
            g_object_get(shown.window, "show-editor", &is_editor, nullptr);
            EXPECT_TRUE(is_editor);
            click_response(shown.window, is_ok ? GTK_RESPONSE_OK : GTK_RESPONSE_CANCEL);
        };
        // A value unlike the initial colour, so the check after Cancel can tell an untouched
        // output from one filled with the initial colour.
        uint32_t chosen = 0xABCDEF;
        EXPECT_EQ(dlg_choose_colour(0x00336699, &chosen), is_ok);
        EXPECT_EQ(chosen, is_ok ? 0x00336699u : 0xABCDEFu);
    }
}

TEST_F(dlg_gtk_test, gtk_leaves_the_c_locale_to_the_process)
{
    // The box is there to get GTK started, so the test also holds when it is run alone.
    user = [](const dlg_gtk_shown_t& shown) { click_response(shown.window, DLG_ANSWER_OK); };
    dlg_message_box("Locale", "Editor", DLG_BOX_WARNING);
    ASSERT_TRUE(dlg_gtk_is_started());
    char text[32];
    // Under a decimal-comma locale this would print "1,50000", and strtod below would stop at the
    // dot and give 1.
    snprintf(text, sizeof text, "%#.5f", 1.5);
    EXPECT_STREQ(text, "1.50000");
    EXPECT_EQ(strtod("1.5", nullptr), 1.5);
    EXPECT_STREQ(setlocale(LC_NUMERIC, nullptr), "C");
    // Without such a locale LC_ALL was never set, so the checks above could not have caught GTK
    // taking it over; the skip says so.
    if (comma_locale.empty()) GTEST_SKIP() << "no locale with a decimal comma is installed";
    EXPECT_STREQ(getenv("LC_ALL"), comma_locale.c_str());
}

// The picture's size, and whether it holds more than one colour.
bool read_picture(const std::string& path, int* width, int* height, bool* is_varied)
{
    // An unreadable or missing file answers false and leaves the outputs as they were.
    GdkPixbuf* picture = gdk_pixbuf_new_from_file(path.c_str(), nullptr);
    if (!picture) return false;
    *width = gdk_pixbuf_get_width(picture);
    *height = gdk_pixbuf_get_height(picture);
    const int channels = gdk_pixbuf_get_n_channels(picture);
    const int stride = gdk_pixbuf_get_rowstride(picture);
    const guchar* pixels = gdk_pixbuf_get_pixels(picture);
    std::set<uint32_t> colours;
    // Two colours are enough, so the scan ends after the first row by which a second one has
    // turned up.
    for (int y = 0; y < *height && colours.size() < 2; ++y) {
        for (int x = 0; x < *width; ++x) {
            // Rows are stepped by the stride, which may include padding beyond width * channels.
            // Alpha is left out of the comparison: the bytes 10 20 30 in hex become 0x302010.
            const guchar* p = pixels + y * stride + x * channels;
            colours.insert(p[0] | p[1] << 8 | p[2] << 16);
        }
    }
    *is_varied = colours.size() > 1;
    g_object_unref(picture);
    return true;
}

TEST_F(dlg_gtk_test, capture_saves_each_window_drawn_and_plays_the_script)
{
    // The dialogs' sizes as the user sees them.
    std::map<int, std::pair<int, int>> sizes;
    procedure_t measured;
    // A plain run first, to learn both windows' sizes: the main dialog opens the nested one, and
    // each is then closed with Escape.
    user = [&](const dlg_gtk_shown_t& shown) {
        sizes[dlg_window_template_id(shown.dialog)] = {gtk_widget_get_allocated_width(shown.window),
                                                       gtk_widget_get_allocated_height(shown.window)};
        if (dlg_window_template_id(shown.dialog) == MAIN_ID) {
            gtk_button_clicked(GTK_BUTTON(dlg_gtk_widget(shown.dialog, 41)));
        }
        send_key(shown.window, GDK_KEY_Escape);
    };
    dlg_run_modal(MAIN_ID, procedure_t::proc, &measured);
    ASSERT_EQ(sizes.size(), 2u);
    user = [](const dlg_gtk_shown_t&) { ADD_FAILURE() << "the script plays, not the user"; };

    const char* bin = getenv("ZX_BIN_DIR");
    const std::string folder = std::string(bin ? bin : ".") + "/../test-artifacts/dialog-capture";
    // Pictures left by an earlier run are removed, as they could satisfy the checks below even if
    // nothing were saved now.
    test::temp_dir_remove(folder);
    test::temp_dir_t work("script");
    // One script serves both calls: the steps up to "press enter" play the two dialogs, and
    // "answer no" is left for the message box.
    test::write_file(work.at("play.txt"),
                     "expect 600\nclick 41\nexpect 601\npress escape\nclick 40\npress enter\nanswer no\n");
    setenv("ZELVOX_DIALOG_CAPTURE", folder.c_str(), 1);
    setenv("ZELVOX_DIALOG_SCRIPT", work.at("play.txt").c_str(), 1);
    // The backend is chosen afresh once the variables are set, and again after they are unset, so
    // that capturing stays within this test.
    dlg_backend_install(nullptr);
    procedure_t p;
    const intptr_t result = dlg_run_modal(MAIN_ID, procedure_t::proc, &p);
    const int answer = dlg_message_box("Captured?", "Editor", DLG_BOX_QUESTION);
    unsetenv("ZELVOX_DIALOG_CAPTURE");
    unsetenv("ZELVOX_DIALOG_SCRIPT");
    dlg_backend_install(nullptr);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(answer, DLG_ANSWER_NO);
    EXPECT_EQ(p.commands, (std::vector<message_t>{{DLG_CLICKED, 41}, {DLG_CLICKED, 40}, {DLG_CLICKED, DLG_ID_OK}}));
    // Pictures are named after the template and a count, such as 600-1.png. Their size must equal
    // the one measured in the plain run, so a cropped window fails, and more than one colour rules
    // out a blank picture.
    for (const auto& [id, size] : sizes) {
        SCOPED_TRACE(id);
        int width = 0;
        int height = 0;
        bool is_varied = false;
        ASSERT_TRUE(read_picture(folder + "/" + std::to_string(id) + "-1.png", &width, &height, &is_varied));
        EXPECT_EQ(width, size.first);
        EXPECT_EQ(height, size.second);
        EXPECT_TRUE(is_varied);
    }
    int width = 0;
    int height = 0;
    bool is_varied = false;
    ASSERT_TRUE(read_picture(folder + "/question-1.png", &width, &height, &is_varied));
    // The box was not measured beforehand, so only a rough lower bound is asked of its width.
    EXPECT_GT(width, 50);
    EXPECT_TRUE(is_varied);
}

}  // namespace
}  // namespace zelvo
