/*
 * Runs the game's UI inside tests with a controlled clock, queued input and either a recording
 * video driver or a real one on a virtual X display. SetUp() builds this world in a fixed order
 * and TearDown() takes it down. Input calls only queue events; step() advances the clock, hands
 * them to the device, runs one process frame and draws. Actions, laid-out texts and log entries
 * gather meanwhile until a take method fetches them. The screen fixture adds captures of the drawn
 * frame and their comparison with reference images.
 */
#include "game/ui/testing/ui_harness.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "game/engine_api.h"
#include "game/game_classes.h"
#include "game/game_proc.h"
#include "game/game_vars.h"
#include "game/ui/components/ui_find_view.h"
#include "host/cmd_registry.h"
#include "host/dll_registry.h"
#include "host/gfx_front.h"
#include "host/hw_device_table.h"
#include "host/inp_frontend.h"
#include "host/mm_api.h"
#include "host/mm_manager.h"
#include "host/process_list.h"
#include "host/oswindow.h"
#include "host/sys_clock.h"
#include "platform/os/testing/xvfb_display.h"
#include "rendbase/rend_entry.h"
#include "inputbase/inp_shared.h"
#include "rendbase/testing/fake_context.h"
#include "zxcore/files/ufs.h"
#include "zxshared/entity/entity_reg.h"
#include "zxshared/host_api/host_api.h"
#include "zxshared/ui/ui_api.h"
#include "zxshared/ui/ui_group.h"
#include "zxshared/ui/ui_handler.h"
#include "zxshared/ui/ui_hold.h"
#include "zxshared/ui/ui_proc.h"
#include "zxshared/ui/ui_state.h"

namespace zelvo {

namespace {

// Only step() moves this clock and SetUp() sets it back to 0, so results do not depend on how fast
// the test runs.
double clock_seconds = 0.0;
double last_delta = 0.0;
// These lie outside the fixture because record_handler_t and pml_render() fill them without
// knowing it; SetUp() empties them for each test.
std::vector<recorded_action_t> actions;
std::vector<std::string> layouts;
bool is_recording_layouts = false;

double harness_time() { return clock_seconds; }
double harness_delta() { return last_delta; }

// The handler "test.handler.record".
class record_handler_t : public ui_handler_t {
public:
    bool handle(ui_view_t* source, ui_action_type type, ui_act_param_t* param) override
    {
        recorded_action_t action = {};
        action.source_id = source ? source->id : 0;
        action.type = type;
        // Copies the raw bytes, at most as many as words holds; the rest stays zero.
        // word_as_float() reads them back as numbers.
        if (param) std::memcpy(action.words, param, std::min(sizeof action.words, sizeof *param));
        actions.push_back(action);
        // A test chooses the handler's answer by putting action types into answers; any other type
        // is answered with false.
        return ui_harness::answers.count(type) != 0;
    }
};

const entity_reg_t record_handler_class = game_entity_reg_of<record_handler_t>("test.handler.record");

bool is_locked_below(const c_item_t* item, std::vector<std::string>* names)
{
    bool any = false;
    for (; item; item = item->next_sibling) {
        if (item->lock_count > 0) {
            names->push_back(item->get_name());
            any = true;
        }
        // The call stands before "|| any" on purpose: the other way round, a lock already found
        // would skip this subtree and leave its names out.
        any = is_locked_below(item->first_child, names) || any;
    }
    return any;
}

}  // namespace

std::set<int> ui_harness::answers;

float recorded_action_t::word_as_float(unsigned index) const
{
    float value = 0.0f;
    // Copying the bits reads the word as a float without breaking the aliasing rules: 0x3F800000
    // gives 1.0. An index above 3 gives 0.0.
    if (index < 4) std::memcpy(&value, &words[index], sizeof value);
    return value;
}

void ui_harness::SetUp()
{
    if (is_real_driver()) {
        xvfb_display_t* display = ui_screen_harness::display;
        // The skip returns before is_set_up_ is set, so TearDown() has nothing to undo.
        if (!display || !display->is_running())
            GTEST_SKIP() << "no X server: " << (display ? display->failure() : std::string("not started"));
        setenv("DISPLAY", display->display().c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
        setenv("GALLIUM_DRIVER", "llvmpipe", 1);
        setenv("ZELVOX_OS_FOCUS", "synthetic", 1);
    } else {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
    }
    game_proc_world::SetUp();
    is_set_up_ = true;
    // A failed ASSERT in the base's SetUp() returns only from that function, so the failure has to
    // be asked for here.
    if (HasFatalFailure()) return;
    ASSERT_TRUE(sys_clocks_create());
    inp_shared_init(os_library_open_program());
    gfx_shared_init(os_library_open_program());
    clock_seconds = 0.0;
    last_delta = 0.0;
    actions.clear();
    layouts.clear();
    answers.clear();
    // Both tables are redirected, so callers of either see the harness clock. The profiler view's
    // refresh timer, for one, takes its frame time from sys_get_lastdelta.
    engine_api_table.sys_get_time = harness_time;
    engine_api_table.sys_get_lastdelta = harness_delta;
    host_api::sys_get_time = harness_time;
    host_api::sys_get_lastdelta = harness_delta;

    // The sample archive, then the test's own folder above it.
    const char* bin = std::getenv("ZX_BIN_DIR");
    ASSERT_NE(bin, nullptr) << "ZX_BIN_DIR names the build's program folder";
    const std::string archive = std::string(bin) + "/base.qar";
    archive_ = ufs_mount(FS_DEVICE_ZIP, string(archive.c_str()), string::EMPTY, true, 10);
    folder_ = ufs_mount(FS_DEVICE_DIRECTORY, string(ui_harness_test_folder()), string::EMPTY, true, 20);
    ASSERT_NE(archive_, nullptr);
    ASSERT_NE(folder_, nullptr);

    // The game process without its start-up, its queue and its own home folder.
    game_process_ = new game_proc_t();
    // Lines sent to the game's queue collect in this process, where take_queue_lines() reads them.
    ASSERT_TRUE(engine_api_table.cmd_register_queue(game_process_, GAME_QUEUE_ID));
    game_process_->mounts.mount_home(string("Sample Hauler"));
    entity_register(&record_handler_class);

    // The input device the steps feed.
    input_device_.joysticks = {{"UI test pad", {"x", "y"}, 0}};
    hw_device_insert(&input_device_);
    _cmd_execute(string("i_device ui_harness"), CMD_NO_QUEUE);
    inp_init_devices();
    inp_init_input(nullptr);
    inp_set_active(true);
    // The pad is the first joystick, so that its buttons reach the UI.
    _cmd_execute(string("i_joystick1 0"), CMD_NO_QUEUE);

    gfx_register();
    if (is_real_driver()) {
        ASSERT_TRUE(set_real_video_up());
    } else {
        set_recording_video_up();
    }
    ui_init();
    ASSERT_NE(ui_proc(), nullptr);
    // Set last, so that texts laid out during start-up are not noted; the log is emptied for the
    // same reason.
    is_recording_layouts = true;
    log_.clear();
}

void ui_harness::set_recording_video_up()
{
    ASSERT_TRUE(fake_driver_.add_device(&fake_device_));
    ASSERT_EQ(gfx_driver_register(&fake_driver_), &fake_driver_);
    fake_context_ = new fake_context_t(&fake_device_);
    // move_pointer() counts on this size of 1024 x 768.
    fake_context_->window_width = 1024;
    fake_context_->window_height = 768;
    context_ = fake_context_;
}

// Reports failures with ADD_FAILURE and a result, because ASSERT macros need a function that
// returns void.
bool ui_harness::set_real_video_up()
{
    if (!oswindow_init(string("UI test"), string::EMPTY, 0)) {
        ADD_FAILURE() << "the host's windows do not start";
        return false;
    }
    gl_library_ = dll_register(string("gl"));
    if (!gl_library_) {
        ADD_FAILURE() << "gl.so does not load";
        return false;
    }
    gfx_init_devices();
    gfx_mode_t mode;
    mode.parse("gl", "gl", "512x384x32x0", false);
    // The game's own render path: without the start-up its variables are not registered,
    // and an empty "r_path" would choose a path the world's effects have no technique for.
    r_path.set(r_path.default_text);
    if (!game_process_->init_gfx2(mode, false) || !game_process_->context) {
        ADD_FAILURE() << "the 512 x 384 window on \"gl\" cannot be set up";
        return false;
    }
    context_ = game_process_->context;
    return true;
}

void ui_harness::shut_real_video_down()
{
    // After a failed set-up there may be no context, and then only the devices and windows are
    // shut down.
    if (game_process_ && game_process_->context) game_process_->shutdown_gfx2();
    gfx_shutdown_devices();
    oswindow_shutdown();
    context_ = nullptr;
}

void ui_harness::TearDown()
{
    if (!is_set_up_) return;
    is_recording_layouts = false;
    inp_shutdown_devices();
    // This only starts the end of the UI process; the frames below let it finish. The limit of 20
    // keeps a process that does not end from hanging the test.
    if (ui_proc()) ui_proc()->shutdown(false);
    for (int i = 0; i < 20 && ui_proc(); ++i) process_frame();
    hw_device_remove(&input_device_);
    if (is_real_driver()) shut_real_video_down();
    // Goes after the video, since shut_real_video_down() still needs the process and its context.
    delete game_process_;
    game_process_ = nullptr;
    run_to_the_end();
    if (!is_real_driver()) gfx_driver_unregister(&fake_driver_);
    gfx_unregister();
    game_proc_world::TearDown();
    ufs_unmount(folder_);
    ufs_unmount(archive_);
    folder_ = archive_ = nullptr;
    delete fake_context_;
    fake_context_ = nullptr;
    context_ = nullptr;
    sys_clocks_destroy();
}

c_item_t* ui_harness::insert(const char* script, const char* name, const char* wclass, unsigned flags)
{
    c_item_t* window = ui_winsert(wclass, name, flags, script, true);
    // A failed EXPECT does not stop the test, so the caller may get null; remove() accepts that.
    EXPECT_NE(window, nullptr) << script;
    return window;
}

void ui_harness::show(c_item_t* window, unsigned show_flags)
{
    ui_wshow(window, show_flags);
}

void ui_harness::remove(c_item_t* window)
{
    if (!window) return;
    ui_wremove(window);
    // The block is torn down in the UI process's next system step; the items go after.
    for (int i = 0; i < 3; ++i) step(0.0);
}

// Both copies of the frame time are set before the process frame, so all code in it sees the same
// dt. Drawing follows, so it shows the state after this step's input.
void ui_harness::step(double dt)
{
    clock_seconds += dt;
    last_delta = dt;
    game_process_->last_delta = dt;
    // One poll is added per step, even an empty one. All events queued since the last step arrive
    // together in it. The clear() puts the moved-from vector into a known state.
    input_device_.polls.push_back(std::move(pending_));
    pending_.clear();
    process_frame();
    if (is_real_driver()) {
        draw_real_frame();
        return;
    }
    engine_api_table.gfx_begin_update(context_, GFX_PATH_ARB2);
    ui_process(context_);
    engine_api_table.gfx_end_update(context_);
}

void ui_harness::draw_real_frame()
{
    engine_api_table.gfx_reset_stats(context_);
    engine_api_table.gfx_begin_frame(game_process_->device);
    engine_api_table.gfx_begin_update(context_, gfx_path_t(game_process_->render_path));
    engine_api_table.gfx_clear_color(context_, vec4_t(0.0f, 0.0f, 0.0f, 1.0f));
    engine_api_table.gfx_clear(context_, true, true, true);
    engine_api_table.gfx_cache_sweep();
    engine_api_table.gfx_cache_push();
    engine_api_table.gfx_matrix_identity(context_, 0);  // the model-view matrix
    ui_process(context_);
    engine_api_table.gfx_cache_pop();
    engine_api_table.gfx_end_update(context_);
    engine_api_table.gfx_end_frame(game_process_->device);
    // The capture stands before the swap, because the contents of the back buffer are undefined
    // after it.
    engine_api_table.gfx_try_capture(context_);
    engine_api_table.gfx_swapbuffers(context_);
}

// The half step absorbs rounding: ten additions of 0.1 from 0 end just below 1.0, and a plain
// comparison would run an eleventh step. dt must be above 0, or the end is not reached.
void ui_harness::run(double seconds, double dt)
{
    const double end = clock_seconds + seconds;
    while (clock_seconds + dt * 0.5 < end) step(dt);
}

double ui_harness::clock()
{
    return clock_seconds;
}

void ui_harness::key(uint16_t code, bool pressed, char character, uint8_t modifiers)
{
    pending_.push_back(inp_test_key(pressed, code, character, modifiers));
}

void ui_harness::move_pointer(float x, float y)
{
    // The last two arguments map the 1024 x 768 window to -1..1: (0, 0) gives (-1, -1) and (512,
    // 384) gives (0, 0).
    pending_.push_back(inp_test_cursor(static_cast<int>(x), static_cast<int>(y), x / 512.0f - 1.0f, y / 384.0f - 1.0f));
}

void ui_harness::pointer_button(int button, bool pressed)
{
    pending_.push_back(inp_test_button(pressed, button));
}

void ui_harness::wheel(bool up)
{
    pending_.push_back(inp_test_wheel(up));
}

void ui_harness::joystick_button(int button, bool pressed)
{
    pending_.push_back(inp_test_joy_button(pressed, 0, button));
}

void ui_harness::joystick_axis(int axis, float position)
{
    // Scales -1..1 to the device's whole numbers and cuts the fraction: 0.5 gives 32767.
    pending_.push_back(inp_test_joy_axis(0, axis, static_cast<int>(position * 65535.0f)));
}

c_item_t* ui_harness::view(c_item_t* root, int id)
{
    // The hold covers only the search; the returned pointer outlives it.
    ui_hold_t hold(root);
    return ui_find_view(hold.group(), id, false);
}

std::string ui_harness::member(c_item_t* item, const char* name)
{
    ui_hold_t hold(item);
    // An item without an entity gives the same empty text as an empty member, so a test cannot
    // tell them apart by this result.
    if (!hold.entity()) return "";
    char buffer[1024] = {};
    hold.entity()->get_value(name, 0, buffer, sizeof buffer);
    return buffer;
}

bool ui_harness::set_member(c_item_t* item, const char* name, const char* text)
{
    ui_hold_t hold(item);
    return hold.entity() && hold.entity()->set_value(name, text);
}

std::vector<recorded_action_t> ui_harness::take_actions()
{
    std::vector<recorded_action_t> taken;
    // The swap hands over the list and leaves an empty one, so the next call returns only later
    // actions.
    taken.swap(actions);
    return taken;
}

std::vector<std::string> ui_harness::take_log()
{
    std::vector<std::string> texts;
    // Entries stay in the log and log_read_ marks how far they were taken: with 5 entries and a
    // mark of 3, entries 3 and 4 are returned.
    for (size_t i = log_read_; i < log_.entries.size(); ++i) texts.push_back(log_.entries[i].text);
    log_read_ = log_.entries.size();
    return texts;
}

std::vector<std::string> ui_harness::take_queue_lines()
{
    std::vector<std::string> lines;
    while (!game_process_->is_empty()) {
        // The text is copied before pop() removes the line it belongs to.
        lines.push_back(game_process_->peek().c_str());
        game_process_->pop();
    }
    return lines;
}

std::vector<std::string> ui_harness::take_layouts()
{
    std::vector<std::string> taken;
    taken.swap(layouts);
    return taken;
}

std::vector<std::string> ui_harness::locked_items()
{
    std::vector<std::string> names;
    mm_manager_t* manager = mm_get_active();
    if (!manager) return names;
    for (unsigned i = 0; i < mm_manager_t::BUCKET_COUNT; ++i) {
        for (c_item_t* item = manager->get_bucket(i); item; item = item->bucket_next) {
            if (item->lock_count > 0) names.push_back(item->get_name());
            // The buckets list only the outer items, so their children are searched separately.
            is_locked_below(item->first_child, &names);
        }
    }
    return names;
}

bool ui_harness::mm_check()
{
    // An earlier check's verdict must not count, so the log starts empty. Entries not yet fetched
    // with take_log() are lost.
    log_.clear();
    log_read_ = 0;
    _cmd_execute(string("mm_check"), CMD_NO_QUEUE);
    return log_.contains("[mem] integrity check passed!") && !log_.contains("[mem] integrity check failed");
}

}  // namespace zelvo

// What the system's libraries keep under the X11 driver (platform/os/testing/
// lsan_system_libraries.supp): the D-Bus connection SDL opens and what Mesa's GLX keeps.
extern "C" const char* __lsan_default_suppressions()
{
    // One rule per line. LeakSanitizer finds this function by its plain name, hence the C linkage.
    return "leak:libdbus-1.so\nleak:libGLX_mesa.so\n";
}

namespace zelvo {

xvfb_display_t* ui_screen_harness::display = nullptr;
std::string ui_screen_harness::output_folder;

namespace {

// The callback has no parameter for a destination, so capture() leaves it here, and only for the
// length of the capture.
screen_image_t* capture_target = nullptr;

void on_capture(const hbmp_t* image)
{
    if (!capture_target || !image || !image->data) return;
    const unsigned size = hbmp_pixel_size(image->type);
    // Other pixel types leave the target untouched; its width stays 0 and capture() returns false.
    if (image->type != HBMP_RGB && image->type != HBMP_RGBA) return;
    capture_target->width = image->width;
    capture_target->height = image->height;
    capture_target->rgb.clear();
    // Takes three bytes of each pixel, which drops the alpha of RGBA, and reads the rows as packed
    // without padding.
    const uint8_t* pixels = static_cast<const uint8_t*>(image->data);
    for (size_t i = 0; i < size_t(image->width) * image->height; ++i)
        capture_target->rgb.insert(capture_target->rgb.end(), pixels + i * size, pixels + i * size + 3);
}

}  // namespace

void ui_screen_harness::SetUpTestSuite()
{
    // Mesa's GLX and its software driver keep blocks after the display closes. Kept loaded
    // to the end, what they keep stays reachable.
    dlopen("libGLX_mesa.so.0", RTLD_LAZY | RTLD_NODELETE);
    dlopen("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_LAZY | RTLD_NODELETE);
    display = new xvfb_display_t("1024x768x24");
    char working[4096] = {};
    output_folder = getcwd(working, sizeof working) ? working : ".";
}

void ui_screen_harness::TearDownTestSuite()
{
    delete display;
    display = nullptr;
}

bool ui_screen_harness::capture(screen_image_t* out)
{
    *out = screen_image_t();
    capture_target = out;
    // The request is made first and the next drawn frame answers it. Since step() is not used, the
    // clock stands still and queued input stays queued.
    const bool is_asked = gfx_screen_capture(on_capture);
    process_frame();
    draw_real_frame();
    capture_target = nullptr;
    return is_asked && out->width > 0;
}

void ui_screen_harness::expect_screenshot(const char* name)
{
    screen_image_t image;
    ASSERT_TRUE(capture(&image)) << "no capture of the frame";
    const char* source = std::getenv("ZX_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    const char* update = std::getenv("ZX_UPDATE_REFERENCES");
    const std::string output = output_folder + "/ui_screens";
    // Only the exact value 1 turns on the update flag; an unset variable or any other text leaves
    // it off.
    const screen_verdict_t verdict = screen_check(name, image, std::string(source) + "/game/ui/tests/reference",
                                                  output, update && std::string(update) == "1");
    EXPECT_TRUE(verdict.is_match) << name << ": " << verdict.reason;

}

// The test program's pml_render: the text is noted while a harness runs, then laid out by
// the shared library's function.
void pml_render(const char* text)
{
    typedef void (*render_fn)(const char*);
    // The program's own definition is found before the library's, so callers arrive here.
    // RTLD_NEXT looks past it by the mangled name, and the static keeps the result of that one
    // search. If nothing is found, the text is only noted.
    static render_fn library_render =
        reinterpret_cast<render_fn>(dlsym(RTLD_NEXT, "_ZN5zelvo10pml_renderEPKc"));
    if (is_recording_layouts) layouts.push_back(text ? text : "");
    if (library_render) library_render(text);
}

}  // namespace zelvo
