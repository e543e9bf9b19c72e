// The host's windows and its window-message pump.
//
// The host owns up to OSWINDOW_MAX native windows (zxshared/host_api/oswindow_record.h):
// the hidden main window that oswindow_init opens, the rendering windows the application
// creates for its video, and the placeholder of a full-screen application in the
// background. The latest rendering window created or attached is the current one, which
// a null window argument means; without one such calls do nothing and answer 0 or null.
//
// Once a frame the host pumps the window messages (platform/os/os_window.h) into its
// window procedure, which:
// - on the activation of a rendering window switches the input on and brings the window
//   to the front; on its deactivation switches the input off and clears the impulses;
// - on the application's activation (for a rendering or placeholder window) marks the
//   application active and brings the rendering window to the front; on its deactivation
//   (for a rendering window) marks it inactive; while reactions are held
//   (oswindow_hold_reactions) activation messages are ignored;
// - on closing a rendering window, and on the system's quit request, runs the console
//   command "quit" and raises the program's priority (the quit request closes the current
//   rendering window when there is one, else only runs "quit");
// - stores each new client size; a size with a zero side (a minimised window) is not
//   stored, so that the client size can always be divided by;
// - switches the input off while the user drags the window's frame;
// - while the input is active and no input device is chosen, turns key and mouse
//   messages into input events (inputbase/inp_event.h): keys with their
//   characters, mouse moves (movements while the mouse reports deltas, else positions),
//   buttons 0 left, 1 right, 2 middle, and the wheel, each with the modifier state of the
//   last key message.
//
// The cursor capture is counted per window: the first capture captures the mouse, keeps
// the pointer's screen position and hides the cursor; the last release restores all of
// it. While the input is active, the mouse reports deltas and the current rendering
// window holds the capture, the frame's pump re-centres the cursor once it strays more
// than a quarter of the client size from the middle.
//
// The input front end is reached through oswindow_input.h.
#pragma once

#include <cstdint>

#include "zxcore/strings/string.h"
#include "zxshared/host_api/oswindow_record.h"

namespace zelvo {

extern "C" {

// Starts the video (the window class "zelvox"; a failure logs "[sys] Window class
// registration failed.") and creates the main window: 1 x 1, framed, titled title or
// "Zelvox" when it is empty, hidden; then pumps the messages. False on failure. With an
// icon module, every window of the class shows the icon of that number: the ".tga" image
// "/system/icon/<module>_<number>.tga" of the mounted tree (the program has no icon
// resources); one that cannot be read is logged and the windows go without.
bool oswindow_init(const string& title, const string& icon_module, int icon_number);
// Detaches every attached window, destroys every other one and the main window, and
// stops the video.
void oswindow_shutdown();
// Creates a window of the kind (see oswindow_kind_t) with that client size, titled title
// or the main window's title when it is empty; a rendering kind becomes the current
// rendering window. Full screen: borderless and top-most at 0, 0, the cursor hidden;
// otherwise framed and centred. Rendering windows are hidden and drawable with OpenGL;
// the main window is hidden; the placeholder is shown minimised without the focus. Null on
// failure: "[sys] Can not create more windows - already 8 windows exist." when the table
// is full, "[sys] Window creation failed." when the system refuses. The pixel format is not
// used.
oswindow_t* oswindow_create(int kind, const string& title, int pixel_format, unsigned width, unsigned height,
                            bool full_screen);
// Releases every capture of the cursor that the window holds (restoring the cursor),
// shows the cursor again for a full-screen window, destroys the native window and frees
// the record. Destroying the current rendering window leaves none.
void oswindow_destroy(oswindow_t* window);
// Takes a record for a window that someone else made (an X11 window id): attached, titled
// "<attached_window>", with the size of its client area. Null when it cannot be wrapped
// (headless, a full table).
oswindow_t* oswindow_attach(int kind, uintptr_t native_window);
// Frees the record of an attached window without destroying the native window.
void oswindow_detach(oswindow_t* window);
// The first used record of the kind (2 and 3 each finding either), or null.
oswindow_t* oswindow_get_window(int kind);
void oswindow_show(oswindow_t* window);
void oswindow_hide(oswindow_t* window);
// Stores the client size and resizes the window: full screen at 0, 0, otherwise centred.
void oswindow_set_properties(oswindow_t* window, unsigned width, unsigned height);
// Writes the stored client size (0 without a window); either pointer may be null.
void oswindow_get_properties(oswindow_t* window, unsigned* width, unsigned* height);
// Moves the window's frame to that screen position without resizing it.
void oswindow_move_to(oswindow_t* window, int x, int y);
// Sets and stores the title.
void oswindow_set_title(oswindow_t* window, const string& title);
// Brings the current rendering window to the front, hides the main window and pumps the
// messages.
void oswindow_activate_main_window();
// Hands every waiting window message to the window procedure.
void oswindow_process_message_queue();
// Whether the application has the focus (false until it first gains it).
bool oswindow_is_application_active();
// While held, the window procedure ignores activation messages.
void oswindow_hold_reactions(bool is_held);

}  // extern "C"

// The internal operations of the input front end, on a window (null: the current
// rendering window).
// Captures the cursor (counted).
void oswindow_capture_cursor(oswindow_t* window);
// Releases one capture; the last one restores the cursor.
void oswindow_release_cursor(oswindow_t* window);
// Moves the cursor (and the tracked position) to the middle of the client area.
void oswindow_centre_cursor(oswindow_t* window);
// The frame's step: pumps the messages, then re-centres the captured cursor while the
// input is active and the mouse reports deltas.
void oswindow_frame_pump();

}  // namespace zelvo
