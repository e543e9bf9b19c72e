// The UI test harness: the game's windows run headless, driven and observed by a test.
//
// A UI test derives its fixture from ui_harness and works in four steps:
//
//   1. Windows: insert(script) reads a window from a ".esc" file of the game's tree (the
//      built "base.qar" with the test's own folder mounted above it, so that a test's
//      scripts lie beside its sources) and attaches the entity after it as its handler;
//      show() shows it, remove() takes it away and runs frames until its entities are gone.
//   2. Input, queued for the next step: keys (set-1 codes, +128 for the extended keys, with
//      the character and the modifier byte), pointer moves and buttons at UI reference
//      coordinates (1024 x 768), the wheel and joystick buttons. They go through the
//      recording input device of inputbase/testing and the host's input front end, and the
//      UI routes them as it routes a player's.
//   3. Time: step(dt) runs one frame (the scheduler's processes, then the UI's frame on the
//      recording context) after advancing the harness clock by exactly dt seconds;
//      run(seconds, dt) steps until that much time has passed. sys_get_time and
//      sys_get_lastdelta of the game and of the shared library read the harness clock,
//      which also sets the game process's frame time.
//   4. Observing: views by id (view), members by name (member), the actions that reach the
//      recording handler "test.handler.record" (take_actions; it answers true for the
//      action types in answers), the log (take_log), the lines waiting in queue 1
//      (take_queue_lines), every markup text laid out (take_layouts), the recording
//      context's calls (context()) and the items still locked (locked_items).
//
// The world: the game module's code linked into the test program, bound to the host's code
// in the same program (game/tests/game_proc_world.h), an own home folder, the UI started,
// a game process that is made without its start-up (game_proc() answers it) with queue 1
// registered. The game's classes are registered; the start-up's own windows (console,
// pointers, message box) are not inserted. ui_harness draws into a recording context of
// 1024 x 768 (rendbase/testing/fake_context.h).
//
// ui_screen_harness draws for real instead: the "gl" driver on a private X display
// (24-bit; every test is skipped without one) with Mesa's llvmpipe and synthetic focus, the
// game's video set up in a 512 x 384 window, and expect_screenshot(name), which compares
// the next frame with its reference image (ui_screen_compare.h). The UI draws through the
// game's own UI effect ("unlit", game/render/effects/generic), which the game's module
// guard registers.
//
// The harness records layouts by standing in for pml_render in the test program: each text
// is noted, then laid out by the shared library's own function.
//
// Tests derive in an anonymous namespace (the fixture holds the module's hidden types):
//
//   namespace zelvo { namespace {
//   using my_window = ui_harness;
//   TEST_F(my_window, closes_on_escape) { ... }
//   } }
//
// and their programs are declared with zx_ui_test (game/ui/testing/CMakeLists.txt).
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "game/tests/game_proc_world.h"
#include "game/ui/testing/ui_screen_compare.h"
#include "inputbase/testing/inp_recording_device.h"
#include "rendbase/testing/fake_context.h"
#include "rendbase/testing/fake_device.h"
#include "rendbase/testing/fake_driver.h"
#include "zxcore/testing/capture_log.h"
#include "zxshared/resource/c_item.h"
#include "zxshared/ui/ui_event.h"
#include "zxshared/ui/ui_view.h"

// The fixture holds the module's hidden game process type.
#pragma GCC visibility push(hidden)

namespace zelvo {

// The source folder of the test program, mounted above the archive; defined for each UI
// test program by zx_ui_test (game/ui/testing/CMakeLists.txt).
const char* ui_harness_test_folder();

// One action as the recording handler saw it.
struct recorded_action_t {
    uint32_t source_id;  // the source view's id; 0 without a source
    int32_t type;        // the ui_action_type
    uint32_t words[4];   // the parameter block's first four 32-bit words; zero without one

    // A word read as a float (the mouse actions' x and y are words 2 and 3).
    float word_as_float(unsigned index) const;
};

class dl_lib_t;
class xvfb_display_t;

class ui_harness : public game_proc_world {
public:
    // The action types the recording handler answers true.
    static std::set<int> answers;

protected:
    void SetUp() override;
    void TearDown() override;

    // Windows. insert: ui_winsert of the script with that name and class, taking the
    // handler; null (and a test failure) when it cannot be had. remove: ui_wremove, then
    // frames until the window's entities are destroyed.
    c_item_t* insert(const char* script, const char* name = "test", const char* wclass = "", unsigned flags = 0);
    void show(c_item_t* window, unsigned show_flags = 0);
    void remove(c_item_t* window);

    // Time: one frame after dt seconds; frames of dt until seconds have passed.
    void step(double dt = 1.0 / 60.0);
    void run(double seconds, double dt = 1.0 / 60.0);
    // The harness clock's seconds since the test began.
    static double clock();

    // Input for the next step.
    void key(uint16_t code, bool pressed, char character = 0, uint8_t modifiers = 0);
    void move_pointer(float x, float y);
    // button 0 is the left one.
    void pointer_button(int button, bool pressed);
    void wheel(bool up);
    // Buttons of the device's one joystick, "UI test pad".
    void joystick_button(int button, bool pressed);
    // One of its axes moved to the position (-1 to 1).
    void joystick_axis(int axis, float position);

    // Observing.
    // The view of that id in the window (or group) item, any depth, public or not; null
    // when there is none.
    static c_item_t* view(c_item_t* root, int id);
    template <class T = ui_view_t>
    static T* as(c_item_t* item)
    {
        return item ? static_cast<T*>(static_cast<entity_base_t*>(item->data)) : nullptr;
    }
    // A member's text form ("" when the entity has no such member) / sets it through its
    // editor, as a script does.
    static std::string member(c_item_t* item, const char* name);
    static bool set_member(c_item_t* item, const char* name, const char* text);
    // What reached the recording handler since the last take.
    static std::vector<recorded_action_t> take_actions();
    // The messages logged since the last take.
    std::vector<std::string> take_log();
    // The lines waiting in queue 1, taken out of it.
    std::vector<std::string> take_queue_lines();
    // The markup texts laid out since the last take, in order.
    static std::vector<std::string> take_layouts();
    // The recording context the UI draws with (null with the real driver).
    fake_context_t* context() const { return is_real_driver() ? nullptr : fake_context_; }
    // The context the UI draws with.
    r_context_t* render_context() const { return context_; }
    // The names of the memory manager's items that are locked (children included).
    static std::vector<std::string> locked_items();
    // Runs "mm_check"; whether the memory manager reported its pools sound.
    bool mm_check();

    // Whether the world draws with the "gl" driver.
    virtual bool is_real_driver() const { return false; }
    // One frame drawn with the real driver, its image delivered to the capture callback.
    void draw_real_frame();

    inp_recording_device_t input_device_{"ui_harness"};
    capture_log_t log_;
    game_proc_t* game_process_ = nullptr;

private:
    void set_recording_video_up();
    bool set_real_video_up();
    void shut_real_video_down();

    bool is_set_up_ = false;
    std::vector<inp_event_t> pending_;
    fake_driver_t fake_driver_{"fake"};
    fake_device_t fake_device_{"dev"};
    fake_context_t* fake_context_ = nullptr;
    r_context_t* context_ = nullptr;
    dl_lib_t* gl_library_ = nullptr;
    ufs_device_t* archive_ = nullptr;
    ufs_device_t* folder_ = nullptr;
    size_t log_read_ = 0;
};

// The harness drawing with the "gl" driver (see the top of this file).
class ui_screen_harness : public ui_harness {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    bool is_real_driver() const override { return true; }

    // Draws a frame, captures it and compares it with "game/ui/tests/reference/<name>.png";
    // a mismatch fails the test and leaves the capture and its difference image in the
    // folder "ui_screens" of the working directory. ZX_UPDATE_REFERENCES=1 writes the
    // capture as the reference instead.
    void expect_screenshot(const char* name);
    // Draws a frame and captures it; false when no image came.
    bool capture(screen_image_t* out);

public:
    static xvfb_display_t* display;
    static std::string output_folder;  // the working directory the test program started in
};

}  // namespace zelvo

#pragma GCC visibility pop
