// The common application process against the host: its scheduler, memory manager,
// graphics front end, windows (over the window layer's fake backend) and consoles, which
// the library binds by name from this program as it binds the host's. The graphics driver
// is the driver base's recording fake, with devices whose mode lists and refusals each
// test chooses.
#include "zxshared/common/common_proc.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "host/cmd_builtin.h"
#include "host/cvar_registry.h"
#include "host/gfx_front.h"
#include "host/init_proc.h"
#include "host/inp_frontend.h"
#include "host/mm_api.h"
#include "host/mm_proc.h"
#include "host/oswindow.h"
#include "host/process_list.h"
#include "host/sys_clock.h"
#include "host/tests/console_test_util.h"
#include "platform/os/testing/os_window_fake.h"
#include "rendbase/testing/fake_context.h"
#include "rendbase/testing/fake_device.h"
#include "rendbase/testing/fake_driver.h"
#include "tools/qar/zip_writer.h"
#include "zxcore/files/ufs.h"
#include "zxcore/testing/capture_log.h"
#include "zxcore/units/unit_bank.h"
#include "zxcore/units/unit_system.h"
#include "zxshared/console/cvar.h"
#include "zxshared/host_api/host_api.h"
#include "zxshared/resource/resource_unit.h"

namespace zelvo {

// A resource that has a hardware copy; its release notes what still existed then.
class hw_copy_u : public resource_unit_u {
    ZX_UNIT(hw_copy_u, resource_unit_u);

public:
    // Static, because the memory manager makes the unit from its descriptor and a test has no
    // object to set them on. A null timeline records nothing and leaves world uncalled.
    static inline std::vector<std::string>* timeline = nullptr;
    static inline std::function<std::string()> world;

    void hw_unload() override
    {
        // Noted before the base class releases anything, so the entry shows the state in which the
        // release began.
        if (timeline) timeline->push_back("hw_unload " + world());
        resource_unit_u::hw_unload();
    }
};

ZX_UNIT_DEFINE(hw_copy_u);

namespace {

// A recording device whose take-down steps also go to a timeline with what still existed.
class timeline_device_t : public fake_device_t {
public:
    using fake_device_t::fake_device_t;

    void fbuffer_destroy(r_context_t* context) override
    {
        // The note comes before the base call in all three overrides, so the context being
        // destroyed is still counted.
        note("fbuffer_destroy");
        fake_device_t::fbuffer_destroy(context);
    }
    void mode_shutdown() override
    {
        note("mode_shutdown");
        fake_device_t::mode_shutdown();
    }
    void shutdown() override
    {
        note("shutdown");
        fake_device_t::shutdown();
    }

    // Null until a test sets it; until then the device keeps only the call list of its base class.
    std::vector<std::string>* timeline = nullptr;
    std::function<std::string()> world;

private:
    void note(const char* step)
    {
        if (timeline) timeline->push_back(std::string(step) + " " + world());
    }
};

// Fixed figures make the memory manager see the same machine wherever the tests run.
void machine_of_48_mib(size_t* total_physical, size_t* available_physical, size_t* total_virtual,
                       size_t* available_virtual)
{
    *total_physical = *available_physical = *total_virtual = *available_virtual = 48u * 1024u * 1024u;
}

// The rate defaults to 60, so a mode list names it only where two entries differ in nothing else.
gfx_mode_info_t info(uint32_t width, uint32_t height, uint32_t bits_per_pixel, uint32_t refresh = 60)
{
    gfx_mode_info_t mode;
    mode.width = width;
    mode.height = height;
    mode.bits_per_pixel = bits_per_pixel;
    mode.refresh = refresh;
    return mode;
}

// Goes through parse, so a text such as "1024x768" also brings in the defaults of 16 bits and 60
// Hz.
gfx_mode_t request(const char* driver, const char* device, const char* mode_text, bool full_screen)
{
    gfx_mode_t mode;
    mode.parse(driver, device, mode_text, full_screen);
    return mode;
}

uint32_t word_at(const std::vector<uint8_t>& bytes, unsigned offset)
{
    uint32_t value = 0;
    // Reverses put_word, lowest byte first: 18 00 00 00 in hex gives 24. A record that is too
    // short makes at() throw instead of being read past its end.
    for (unsigned i = 0; i < 4; ++i) value |= uint32_t(bytes.at(offset + i)) << (8 * i);
    return value;
}

// The calls a device received, without the mode list's reads; a pixel-format request
// shows as "pixelformat(colour bits, depth bits)".
std::vector<std::string> device_calls(const fake_device_t& device)
{
    std::vector<std::string> out;
    for (const fake_call_t& call : device.calls.calls) {
        // A search of the mode list makes one get for each entry, so these calls would change with
        // the list and hide the steps that matter.
        if (call.name == "mode_count" || call.name == "mode_get") continue;
        // The request is recorded as raw bytes; offsets 8 and 12 are where
        // common_pixelformat_request puts the colour and depth bits.
        if (call.name == "pixelformat_choose") {
            out.push_back("pixelformat(" + std::to_string(word_at(call.record, 8)) + ", " +
                          std::to_string(word_at(call.record, 12)) + ")");
            continue;
        }
        out.push_back(call.to_string());
    }
    return out;
}

// The "[vid]" lines of the log, each with "W " (warning) or "E " (error) in front.
std::vector<std::string> vid_lines(const capture_log_t& log)
{
    std::vector<std::string> out;
    for (const capture_log_t::entry_t& entry : log.entries) {
        if (entry.text.rfind("[vid]", 0) != 0) continue;
        // Any other message type shows as "M ", so a line logged with the wrong type fails the
        // comparison instead of vanishing.
        const char* type = entry.type == message_t::TYPE_WARNING ? "W "
                           : entry.type == message_t::TYPE_ERROR ? "E "
                                                                 : "M ";
        out.push_back(type + entry.text);
    }
    return out;
}

// The host's scheduler with the "init" process asleep (as sys_startup leaves it) and the
// "mm" process, the graphics front end with the test driver "TestGL" of the devices
// "first" and "second", the windows started over the fake backend, and a common process.
class common_proc_test : public console_test {
protected:
    // The order matters: the process list comes before the processes, the windows are opened
    // before the driver is registered, and the process under test is added last, when everything
    // it calls is there.
    void SetUp() override
    {
        setenv("SDL_VIDEODRIVER", "dummy", 1);  // the front end reads the desktop mode
        console_test::SetUp();
        ASSERT_TRUE(process_list_init());
        init_ = new init_proc_t();
        process_add(init_, nullptr);
        // Asleep is the running state of the host. A pause wakes this process, so the tests read
        // sleeping 0 as paused and 1 as running.
        process_sleep(init_);
        sys_set_pause_process(init_);
        // Put in place before the mm process starts, so that it does not begin with the real
        // machine's figures.
        mm_set_mem_info_source(machine_of_48_mib);
        mm_proc_start();
        ASSERT_TRUE(hw_copy_u::register_class(*get_engine_ubank()));
        gfx_register();
        ASSERT_TRUE(oswindow_init("Test", "", 0));
        // Drops the calls that opened the main window, so the tests see only those of the process.
        windows_.take_calls();
        for (fake_device_t* device : {static_cast<fake_device_t*>(&first_), &second_}) {
            // A full-screen 1024 x 768 x 32 request finds index 2 here and one for 800 x 600 x 32
            // finds index 1, so neither needs a fall-back.
            device->modes = {info(640, 480, 16), info(800, 600, 32), info(1024, 768, 32)};
            ASSERT_TRUE(driver_.add_device(device));
        }
        ASSERT_EQ(gfx_driver_register(&driver_), &driver_);
        // Handed to the scheduler on the next line, which deletes it once it has died; the fixture
        // keeps only a plain pointer.
        proc_ = new common_proc_t(-100);
        process_add(proc_, nullptr);
    }
    void TearDown() override
    {
        // A test's timeline is a local vector that is gone by now, and the take-down below may
        // still unload units.
        hw_copy_u::timeline = nullptr;
        // The process's destructor does not take video down, so it happens here, while the device
        // and the window layer still exist. It does nothing for a test that left no video.
        proc_->shutdown_gfx2();
        // shutdown_gfx2 leaves the placeholder open, so a test that ended in the background has it
        // closed here.
        if (proc_->placeholder) oswindow_destroy(proc_->placeholder);
        oswindow_shutdown();
        while (gfx_driver_count() > 0) gfx_driver_unregister(gfx_driver_get(0));
        gfx_unregister();
        process_terminate_all();
        // The run after the termination gives the scheduler its chance to delete the ended
        // processes.
        process_run();
        mm_set_mem_info_source(nullptr);
        unit_system_t::clean_garbage();
        console_test::TearDown();
    }

    // The host's records of the rendering and placeholder windows (null: none open).
    static oswindow_t* rendering_window() { return oswindow_get_window(OSWINDOW_RENDER); }
    static oswindow_t* placeholder_window() { return oswindow_get_window(OSWINDOW_PLACEHOLDER); }
    // The windows the fake backend holds, the main window included.
    size_t native_windows() const { return windows_.windows().size(); }
    // The cast holds because every device in these tests is a fake that makes fake contexts.
    fake_context_t* fake_context() const { return static_cast<fake_context_t*>(proc_->context); }
    // Sets a windowed 800 x 600 x 32 video up on "first".
    void set_window_video_up()
    {
        ASSERT_TRUE(proc_->init_gfx2(request("testgl", "first", "800x600x32x0", false), true));
        // The set-up's own calls are dropped, so a test that starts from here compares only what
        // its next step causes.
        first_.calls.clear();
        windows_.take_calls();
    }
    void set_full_screen_video_up()
    {
        // Asks for a size other than the 640 x 480 defaults, so a thaw that lost the mode would
        // show in the window's width.
        ASSERT_TRUE(proc_->init_gfx2(request("testgl", "first", "1024x768x32x60", true), true));
        first_.calls.clear();
        windows_.take_calls();
    }

    os_window_fake_t windows_;
    fake_driver_t driver_{"TestGL"};
    timeline_device_t first_{"first"};
    fake_device_t second_{"second"};
    // Both processes belong to the scheduler and must not be used after the run in TearDown.
    init_proc_t* init_ = nullptr;
    common_proc_t* proc_ = nullptr;
};

TEST_F(common_proc_test, starts_without_video_active_and_named)
{
    EXPECT_STREQ(proc_->get_name(), "[common_proc]");
    EXPECT_EQ(proc_->priority, -100);
    EXPECT_EQ(proc_->driver, nullptr);
    EXPECT_EQ(proc_->device, nullptr);
    EXPECT_EQ(proc_->context, nullptr);
    EXPECT_EQ(proc_->placeholder, nullptr);
    EXPECT_TRUE(proc_->active);
    EXPECT_TRUE(proc_->window_flag);
}

TEST_F(common_proc_test, the_pixelformat_request_is_zero_but_for_its_fields)
{
    uint8_t request[100];
    // Filled with a value other than 0, so a byte the function fails to clear shows up in the
    // comparison.
    std::memset(request, 0xEE, sizeof request);
    common_pixelformat_request(request, 32, 24);
    const std::vector<uint8_t> bytes(request, request + sizeof request);
    std::vector<uint8_t> expected(100, 0);
    expected[0] = 0x03;
    expected[1] = 0x0D;
    expected[2] = 0x40;
    expected[3] = 0x02;
    expected[8] = 32;
    expected[12] = 24;
    expected[40] = 1;
    expected[44] = 2;
    expected[72] = 1;
    expected[75] = 1;
    EXPECT_EQ(bytes, expected);
    // Four different bytes make the order visible: 04, the lowest, lands at byte 8 and 01, the
    // highest, at byte 11.
    common_pixelformat_request(request, 0x01020304, 16);
    EXPECT_EQ(request[8], 0x04);  // little-endian
    EXPECT_EQ(request[11], 0x01);
    EXPECT_EQ(request[12], 16);
}

// One set-up: what the driver offers and refuses, the request, and what follows.
struct setup_case_t {
    const char* what;
    gfx_mode_t mode;
    bool window_flag = true;
    std::vector<gfx_mode_info_t> modes = {info(640, 480, 16), info(800, 600, 32), info(1024, 768, 32)};
    // The refusal sets hold attempt numbers counted from 1: {1, 2} refuses the first two calls and
    // lets the third pass.
    std::set<unsigned> mode_refusals = {};
    std::set<unsigned> pixelformat_refusals = {};
    std::set<unsigned> fbuffer_refusals = {};
    bool refuses_windows = false;
    bool has_devices = true;
    bool result = true;
    std::vector<std::string> log = {};
    // Also null when the set-up fails before it has chosen a device, since then neither device may
    // see a call.
    const char* device = "first";  // the device that received the calls; null: none did
    std::vector<std::string> calls = {};
    // Compared only after a successful set-up, so cases that fail leave it empty.
    const char* final_mode = "";  // the process's mode after the set-up ("WxHxBxR" and " full")
    int window_kind = 0;          // of the rendering window after the set-up; 0: none
};

std::string describe(const gfx_mode_t& mode)
{
    // Four numbers of at most 10 digits, three separators and the terminator need 44 bytes, so the
    // text is never cut.
    char text[64];
    mode.format_mode(text, sizeof text);
    return std::string(text) + (mode.full_screen ? " full" : "");
}

TEST_F(common_proc_test, video_set_up_with_its_fall_backs_and_failures)
{
    // 640 x 480 x 16 stands at indices 1 and 2 and differs only in rate, which shows that the last
    // match is taken.
    const std::vector<gfx_mode_info_t> no_big_modes = {info(320, 200, 8), info(640, 480, 16), info(640, 480, 16, 85)};
    // Lacks both the size asked for and the fall-back size, which leaves only index 0.
    const std::vector<gfx_mode_info_t> odd_modes = {info(320, 200, 8), info(512, 384, 16)};
    const std::string unable = "E [vid] Unable to select pixelformat!";
    // Fields left out keep the defaults of setup_case_t. A first argument of -1 in mode_init marks
    // a window, which searches no mode list; a full-screen case shows the index it found.
    const setup_case_t cases[] = {
        {.what = "a window on the named device, names without regard to case",
         .mode = request("testgl", "FIRST", "800x600x32x75", false),
         .calls = {"init()", "mode_init(-1, 75, 0)", "pixelformat(32, 24)", "fbuffer_create(8216)"},
         .final_mode = "800x600x32x75",
         .window_kind = OSWINDOW_RENDER},
        {.what = "the second device by name; the window flag off makes a window of kind 3",
         .mode = request("TESTGL", "second", "1024x768", false),
         .window_flag = false,
         .device = "second",
         .calls = {"init()", "mode_init(-1, 60, 0)", "pixelformat(16, 24)", "fbuffer_create(8216)"},
         .final_mode = "1024x768x16x60",
         .window_kind = OSWINDOW_RENDER_ALT},
        {.what = "no such driver",
         .mode = request("nodriver", "first", "800x600x32x0", false),
         .result = false,
         .log = {"E [vid] There is no rendering driver 'nodriver'"},
         .device = nullptr},
        {.what = "an unknown device name takes the driver's first device without a message",
         .mode = request("testgl", "nodevice", "800x600x32x0", false),
         .calls = {"init()", "mode_init(-1, 0, 0)", "pixelformat(32, 24)", "fbuffer_create(8216)"},
         .final_mode = "800x600x32x0",
         .window_kind = OSWINDOW_RENDER},
        {.what = "a driver without devices",
         .mode = request("testgl", "first", "800x600x32x0", false),
         .has_devices = false,
         .result = false,
         .log = {"E [vid] There is no rendering device 'first'"},
         .device = nullptr},
        {.what = "full screen in a listed mode: its last index, whatever the refresh",
         .mode = request("testgl", "first", "640x480x16x70", true),
         .modes = no_big_modes,
         .calls = {"init()", "mode_init(2, 70, 1)", "pixelformat(16, 24)", "fbuffer_create(8216)"},
         .final_mode = "640x480x16x70 full",
         .window_kind = OSWINDOW_RENDER},
        {.what = "full screen 1280 x 1024 x 32 falls back to 640 x 480 x 16",
         .mode = request("testgl", "first", "1280x1024x32x60", true),
         .modes = no_big_modes,
         .log = {"W [vid] Can not set the video mode to 1280x1024 32 bpp, trying to fall back to 640x480 16bpp"},
         .calls = {"init()", "mode_init(2, 0, 1)", "pixelformat(16, 24)", "fbuffer_create(8216)"},
         .final_mode = "640x480x16x0 full",
         .window_kind = OSWINDOW_RENDER},
        {.what = "... and to index 0 when 640 x 480 x 16 is missing too",
         .mode = request("testgl", "first", "1280x1024x32x60", true),
         .modes = odd_modes,
         .log = {"W [vid] Can not set the video mode to 1280x1024 32 bpp, trying to fall back to 640x480 16bpp",
                 "W [vid] Can not find suitable video mode, falling back to default one"},
         .calls = {"init()", "mode_init(0, 0, 1)", "pixelformat(16, 24)", "fbuffer_create(8216)"},
         .final_mode = "640x480x16x0 full",
         .window_kind = OSWINDOW_RENDER},
        {.what = "no modes at all",
         .mode = request("testgl", "first", "1280x1024x32x60", true),
         .modes = {},
         .result = false,
         .log = {"W [vid] Can not set the video mode to 1280x1024 32 bpp, trying to fall back to 640x480 16bpp",
                 "E [vid] Can not set any video mode."},
         .calls = {"init()", "shutdown()"}},
        {.what = "a window mode that is refused is tried at refresh 0, then in full screen",
         .mode = request("testgl", "first", "800x600x32x75", false),
         .mode_refusals = {1, 2},
         .log = {"E [vid] Trying default refresh rate.", "E [vid] Trying fullscreen video mode."},
         .calls = {"init()", "mode_init(-1, 75, 0)", "mode_init(-1, 0, 0)", "mode_init(-1, 0, 1)",
                   "pixelformat(32, 24)", "fbuffer_create(8216)"},
         .final_mode = "800x600x32x0 full",
         .window_kind = OSWINDOW_RENDER},
        {.what = "a window mode that cannot be set at all",
         .mode = request("testgl", "first", "800x600x32x75", false),
         .mode_refusals = {1, 2, 3},
         .result = false,
         .log = {"E [vid] Trying default refresh rate.", "E [vid] Trying fullscreen video mode.",
                 "E [vid] Could not set requested video mode."},
         .calls = {"init()", "mode_init(-1, 75, 0)", "mode_init(-1, 0, 0)", "mode_init(-1, 0, 1)", "shutdown()"}},
        {.what = "a full-screen mode is not tried a third time",
         .mode = request("testgl", "first", "800x600x32x75", true),
         .mode_refusals = {1, 2},
         .result = false,
         .log = {"E [vid] Trying default refresh rate.", "E [vid] Could not set requested video mode."},
         .calls = {"init()", "mode_init(1, 75, 1)", "mode_init(1, 0, 1)", "shutdown()"}},
        {.what = "a refused pixel format is asked for with 16 colour bits",
         .mode = request("testgl", "first", "800x600x32x0", false),
         .pixelformat_refusals = {1},
         .calls = {"init()", "mode_init(-1, 0, 0)", "pixelformat(32, 24)", "pixelformat(16, 24)",
                   "fbuffer_create(8216)"},
         .final_mode = "800x600x32x0",
         .window_kind = OSWINDOW_RENDER},
        {.what = "... then with 16 depth bits",
         .mode = request("testgl", "first", "800x600x32x0", false),
         .pixelformat_refusals = {1, 2},
         .calls = {"init()", "mode_init(-1, 0, 0)", "pixelformat(32, 24)", "pixelformat(16, 24)", "pixelformat(16, 16)",
                   "fbuffer_create(8216)"},
         .final_mode = "800x600x32x0",
         .window_kind = OSWINDOW_RENDER},
        {.what = "no pixel format at all: the mode and the device are taken down",
         .mode = request("testgl", "first", "800x600x32x0", false),
         .pixelformat_refusals = {1, 2, 3},
         .result = false,
         .log = {unable},
         .calls = {"init()", "mode_init(-1, 0, 0)", "pixelformat(32, 24)", "pixelformat(16, 24)", "pixelformat(16, 16)",
                   "mode_shutdown()", "shutdown()"}},
        {.what = "a rendering window that cannot be opened fails the set-up",
         .mode = request("testgl", "first", "800x600x32x0", false),
         .refuses_windows = true,
         .result = false,
         .log = {"E [vid] Can not create the rendering window (800x600)."},
         .calls = {"init()", "mode_init(-1, 0, 0)", "pixelformat(32, 24)", "mode_shutdown()", "shutdown()"}},
        {.what = "a context that cannot be made fails the set-up and closes the window",
         .mode = request("testgl", "first", "800x600x32x0", false),
         .fbuffer_refusals = {1},
         .result = false,
         .log = {"E [vid] Can not create the rendering context."},
         .calls = {"init()", "mode_init(-1, 0, 0)", "pixelformat(32, 24)", "fbuffer_create(8216)", "mode_shutdown()",
                   "shutdown()"}},
    };
    for (const setup_case_t& c : cases) {
        SCOPED_TRACE(c.what);
        // Fresh devices for each case start their attempt counts again, so the refusal numbers
        // mean the same in every row. The fixture's own driver is unregistered below, leaving one
        // driver to find.
        timeline_device_t first("first");
        fake_device_t second("second");
        fake_driver_t driver("TestGL");
        // The cast gives both elements one type, without which the braced list could not be
        // deduced.
        for (fake_device_t* device : {static_cast<fake_device_t*>(&first), &second}) {
            device->modes = c.modes;
            device->mode_init_refusals = c.mode_refusals;
            device->pixelformat_refusals = c.pixelformat_refusals;
            device->fbuffer_refusals = c.fbuffer_refusals;
            // The devices are still configured when they are left out; the driver then reports
            // none, and the set-up fails without touching them.
            if (c.has_devices) driver.add_device(device);
        }
        while (gfx_driver_count() > 0) gfx_driver_unregister(gfx_driver_get(0));
        gfx_driver_register(&driver);
        windows_.refuses_windows = c.refuses_windows;

        // A new capture for each case keeps the messages of earlier rows out of the comparison.
        capture_log_t log;
        EXPECT_EQ(proc_->init_gfx2(c.mode, c.window_flag), c.result);
        EXPECT_EQ(vid_lines(log), c.log);
        // Nothing else is wrong, but for the window system's own refusal.
        EXPECT_EQ(log.count(message_t::TYPE_ERROR) + log.count(message_t::TYPE_WARNING),
                  c.log.size() + (c.refuses_windows ? 1 : 0));

        // Null stands for no device at all, and the loop below then expects both call lists to be
        // empty.
        fake_device_t* used =
            c.device ? (std::string(c.device) == "first" ? static_cast<fake_device_t*>(&first) : &second) : nullptr;
        for (fake_device_t* device : {static_cast<fake_device_t*>(&first), &second}) {
            if (device == used) {
                EXPECT_EQ(device_calls(*device), c.calls) << device->name;
            } else {
                // The device that was not chosen must not even be initialised.
                EXPECT_EQ(device_calls(*device), std::vector<std::string>()) << device->name;
            }
        }
        // Holds for failed set-ups too, as the flag is stored before the first step.
        EXPECT_EQ(proc_->window_flag, c.window_flag);
        if (c.result) {
            EXPECT_EQ(proc_->driver, &driver);
            EXPECT_EQ(proc_->device, used);
            ASSERT_NE(proc_->context, nullptr);
            EXPECT_EQ(proc_->context->device, used);
            EXPECT_EQ(describe(proc_->mode), c.final_mode);
            // The lookup by OSWINDOW_RENDER also finds a window of kind OSWINDOW_RENDER_ALT, so
            // the kind is compared on its own.
            oswindow_t* window = rendering_window();
            ASSERT_NE(window, nullptr);
            EXPECT_EQ(window->kind, c.window_kind);
            // The window follows the mode after its fall-backs: the 1280 x 1024 request opens a
            // window of 640 x 480.
            EXPECT_EQ(window->width, proc_->mode.width);
            EXPECT_EQ(window->height, proc_->mode.height);
            EXPECT_EQ(window->is_full_screen, proc_->mode.full_screen);
            // Ties the context to the window that is on show: the first object passed to
            // fbuffer_create is that very window.
            EXPECT_EQ(used->calls.last("fbuffer_create")->objects.at(0), window);
            // The exact list shows that the new context is reset once and receives nothing else
            // during the set-up.
            EXPECT_EQ(fake_context()->calls.strings(), std::vector<std::string>{"reset_state()"});
            EXPECT_TRUE(windows_.find(window->native)->is_shown);
            // Must happen inside the loop, because the devices of this case end with the
            // iteration.
            proc_->shutdown_gfx2();
        } else {
            EXPECT_EQ(proc_->driver, nullptr);
            EXPECT_EQ(proc_->device, nullptr);
            EXPECT_EQ(proc_->context, nullptr);
            EXPECT_EQ(rendering_window(), nullptr);
            if (used) {
                // A refused or never requested context must leave nothing behind on the device.
                EXPECT_TRUE(used->contexts.empty());
            }
        }
        EXPECT_EQ(native_windows(), 1u);  // the main window only
        // The driver is a local object, so the front end has to forget it before the iteration
        // ends.
        gfx_driver_unregister(&driver);
        windows_.refuses_windows = false;
    }
}

TEST_F(common_proc_test, a_failed_set_up_leaves_nothing_so_the_next_one_starts_afresh)
{
    // Three refusals use up all the attempts of choose_pixel_format, so the set-up fails after the
    // mode was set and both have to be undone.
    first_.pixelformat_refusals = {1, 2, 3};
    {
        // Captures the expected error, so it does not appear in the output of the test run.
        capture_log_t quiet;
        EXPECT_FALSE(proc_->init_gfx2(request("testgl", "first", "800x600x32x0", false), true));
    }
    // No shutdown_gfx2 comes in between: the failed call has to have cleared driver and device
    // itself. Asking for the other device shows that the search really ran again.
    EXPECT_TRUE(proc_->init_gfx2(request("testgl", "second", "1024x768x32x0", false), true));
    EXPECT_EQ(proc_->device, &second_);
    EXPECT_NE(proc_->context, nullptr);
}

TEST_F(common_proc_test, taking_the_video_down_frees_the_hardware_copies_then_context_window_mode_and_device)
{
    set_window_video_up();
    c_item_t* item = _mm_obtain_resource(5, string("/copy.bin"), &hw_copy_u::unit_descriptor, 0);
    ASSERT_NE(item, nullptr);
    // The flag is set by hand, since nothing in this test gives the item a real hardware copy; the
    // take-down has to clear it.
    item->flags |= C_ITEM_HW_VALID;
    std::vector<std::string> timeline;
    // The window count includes the main window, so it reads 2 while the video is up and 1 once
    // the rendering window is gone.
    auto world = [this] {
        return "(contexts " + std::to_string(first_.contexts.size()) + ", windows " + std::to_string(native_windows()) +
               ")";
    };
    hw_copy_u::timeline = &timeline;
    hw_copy_u::world = world;
    first_.timeline = &timeline;
    first_.world = world;

    proc_->shutdown_gfx2();
    // The destruction of the window makes no entry of its own. It shows in the count, which falls
    // from 2 to 1 between fbuffer_destroy and mode_shutdown.
    const std::vector<std::string> expected = {
        "hw_unload (contexts 1, windows 2)",
        "fbuffer_destroy (contexts 1, windows 2)",
        "mode_shutdown (contexts 0, windows 1)",
        "shutdown (contexts 0, windows 1)",
    };
    EXPECT_EQ(timeline, expected);
    EXPECT_FALSE(item->flags & C_ITEM_HW_VALID);
    EXPECT_EQ(proc_->driver, nullptr);
    EXPECT_EQ(proc_->device, nullptr);
    EXPECT_EQ(proc_->context, nullptr);
    EXPECT_EQ(rendering_window(), nullptr);

    timeline.clear();
    // With the device already null both calls return at once, so neither the memory manager nor
    // the device is reached.
    proc_->shutdown_gfx2();  // nothing is left to take down
    proc_->freeze_gfx2();
    EXPECT_TRUE(timeline.empty());
    // The timeline is local to this test, while first_ lives on into TearDown.
    first_.timeline = nullptr;
    // Gives back the reference that obtaining the item took.
    item->release();
}

TEST_F(common_proc_test, losing_the_focus_in_full_screen_freezes_the_video_behind_a_placeholder)
{
    set_full_screen_video_up();
    capture_log_t log;
    ASSERT_TRUE(proc_->change_application_active(false));
    EXPECT_FALSE(proc_->active);
    ASSERT_NE(proc_->placeholder, nullptr);
    EXPECT_EQ(placeholder_window(), proc_->placeholder);
    // A size of 1 x 1 in a window, not the size of the stored mode, which stays untouched for the
    // thaw.
    EXPECT_EQ(proc_->placeholder->width, 1u);
    EXPECT_EQ(proc_->placeholder->height, 1u);
    EXPECT_FALSE(proc_->placeholder->is_full_screen);
    EXPECT_EQ(proc_->device, nullptr);
    EXPECT_EQ(proc_->context, nullptr);
    EXPECT_EQ(rendering_window(), nullptr);
    // The device goes through the complete take-down, just as at the end of the program, and not
    // merely a pause.
    EXPECT_EQ(device_calls(first_), (std::vector<std::string>{"fbuffer_destroy()", "mode_shutdown()", "shutdown()"}));
    // The placeholder opens before the rendering window is hidden and then destroyed.
    std::vector<std::string> steps;
    for (const std::string& call : windows_.take_calls()) {
        // Only the first word of each call is kept, so the check rests on the order of the steps
        // and not on window numbers or sizes.
        if (call.rfind("create", 0) == 0 || call.rfind("hide", 0) == 0 || call.rfind("destroy", 0) == 0)
            steps.push_back(call.substr(0, call.find(' ')));
    }
    EXPECT_EQ(steps, (std::vector<std::string>{"create", "hide", "destroy"}));
    // The front end may not draw now, because the context it would draw with is gone.
    EXPECT_FALSE(gfx_is_active());
    EXPECT_EQ(init_->sleeping, 0);  // the host is paused
    EXPECT_EQ(log.count(message_t::TYPE_ERROR), 0u);

    // No mode is passed in: the thaw works from the one the process kept, which the size and
    // full-screen checks below confirm.
    ASSERT_TRUE(proc_->change_application_active(true));
    EXPECT_TRUE(proc_->active);
    EXPECT_EQ(proc_->placeholder, nullptr);
    EXPECT_EQ(placeholder_window(), nullptr);
    // The freeze had cleared this pointer, so the device was found again by name.
    EXPECT_EQ(proc_->device, &first_);
    ASSERT_NE(proc_->context, nullptr);
    oswindow_t* window = rendering_window();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->is_full_screen);
    EXPECT_EQ(window->width, 1024u);
    EXPECT_TRUE(gfx_is_active());
    EXPECT_TRUE(inp_is_active());
    EXPECT_EQ(init_->sleeping, 1);
    EXPECT_EQ(log.count(message_t::TYPE_ERROR), 0u);
}

TEST_F(common_proc_test, losing_the_focus_in_a_window_only_pauses_the_host)
{
    set_window_video_up();
    // The same pointer afterwards shows that the context was kept and not rebuilt.
    r_context_t* context = proc_->context;
    ASSERT_TRUE(proc_->change_application_active(false));
    EXPECT_FALSE(proc_->active);
    EXPECT_EQ(proc_->placeholder, nullptr);
    EXPECT_EQ(proc_->context, context);
    // An empty list, because the freeze branch is entered only in full screen.
    EXPECT_EQ(device_calls(first_), std::vector<std::string>());
    EXPECT_TRUE(gfx_is_active());   // drawing goes on
    EXPECT_EQ(init_->sleeping, 0);  // every frame sleeps in the init process

    // Without a placeholder there is nothing to thaw, so the return only switches the input on and
    // ends the pause.
    ASSERT_TRUE(proc_->change_application_active(true));
    EXPECT_TRUE(proc_->active);
    EXPECT_EQ(proc_->context, context);
    EXPECT_TRUE(gfx_is_active());
    EXPECT_EQ(init_->sleeping, 1);
}

TEST_F(common_proc_test, a_failed_thaw_answers_false_and_keeps_the_placeholder)
{
    set_full_screen_video_up();
    ASSERT_TRUE(proc_->change_application_active(false));
    oswindow_t* placeholder = proc_->placeholder;
    // The numbers continue from the attempts already made, so exactly the three tries of the
    // coming thaw are refused.
    first_.pixelformat_refusals = {first_.pixelformat_attempts + 1, first_.pixelformat_attempts + 2,
                                   first_.pixelformat_attempts + 3};
    {
        capture_log_t log;
        EXPECT_FALSE(proc_->change_application_active(true));
        EXPECT_TRUE(log.contains("[vid] Unable to select pixelformat!", message_t::TYPE_ERROR));
    }
    // The early return leaves the flag, the drawing state and the pause as the loss of focus had
    // set them.
    EXPECT_FALSE(proc_->active);
    EXPECT_EQ(proc_->placeholder, placeholder);
    EXPECT_EQ(placeholder_window(), placeholder);
    EXPECT_FALSE(gfx_is_active());
    EXPECT_EQ(init_->sleeping, 0);

    // With the refusals gone the same call succeeds, since the kept placeholder still marks the
    // video as frozen.
    first_.pixelformat_refusals.clear();
    EXPECT_TRUE(proc_->change_application_active(true));  // the next try thaws
    EXPECT_EQ(proc_->placeholder, nullptr);
    EXPECT_TRUE(gfx_is_active());
}

TEST_F(common_proc_test, without_a_placeholder_the_full_screen_video_stays)
{
    set_full_screen_video_up();
    r_context_t* context = proc_->context;
    // The rendering window is already open, so the refusal strikes only the placeholder.
    windows_.refuses_windows = true;
    {
        capture_log_t log;
        ASSERT_TRUE(proc_->change_application_active(false));
        EXPECT_TRUE(log.contains("[sys] Window creation failed.", message_t::TYPE_ERROR));
    }
    EXPECT_EQ(proc_->placeholder, nullptr);
    EXPECT_EQ(proc_->context, context);
    EXPECT_NE(rendering_window(), nullptr);
    // The context was never destroyed, so drawing stays allowed although the host is paused.
    EXPECT_TRUE(gfx_is_active());
    EXPECT_EQ(init_->sleeping, 0);
    windows_.refuses_windows = false;
    // With no placeholder the thaw is skipped, which is why the context is still the same one
    // afterwards.
    ASSERT_TRUE(proc_->change_application_active(true));
    EXPECT_EQ(proc_->context, context);
    EXPECT_EQ(init_->sleeping, 1);
}

// "/autoexec.cfg" read from a ZIP archive mounted at the tree's root.
class common_proc_autoexec : public common_proc_test {
protected:
    void SetUp() override
    {
        common_proc_test::SetUp();
        // The files in these tests use the "uset" command, which has to be registered before their
        // lines can run.
        cmd_register_builtin();
    }
    void TearDown() override
    {
        // Null in the test that mounts nothing. The archive is unmounted while its folder still
        // exists, as folder_ is destroyed only after TearDown.
        if (archive_) ufs_unmount(archive_);
        common_proc_test::TearDown();
    }
    void mount_archive(const std::string& autoexec)
    {
        zip_writer_t zip;
        zip.add("autoexec.cfg", autoexec);
        folder_.write("base.qar", zip.finish());
        archive_ = ufs_mount(FS_DEVICE_ZIP, (folder_.path() + "/base.qar").c_str(), "", true, 50);
        // Ends only this helper when the mount fails; the calling test goes on.
        ASSERT_NE(archive_, nullptr);
    }

    temp_folder_t folder_;
    ufs_device_t* archive_ = nullptr;
};

TEST_F(common_proc_autoexec, runs_the_lines_of_the_file)
{
    // Mixes both kinds of line end with a comment and a quoted value, so a stray carriage return
    // would show up as "42\r" in the first variable.
    mount_archive("uset autoexec_first 42\r\n# a comment\nuset autoexec_second \"two words\"\n");
    capture_log_t log;
    proc_->run_autoexec();
    EXPECT_EQ(log.count(message_t::TYPE_ERROR), 0u);
    cvar_t* first = cvar_get("autoexec_first");
    cvar_t* second = cvar_get("autoexec_second");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_STREQ(first->get_string(), "42");
    EXPECT_STREQ(second->get_string(), "two words");
}

TEST_F(common_proc_autoexec, an_empty_file_runs_nothing_and_says_nothing)
{
    // With size 0 the buffer holds just the terminator, and reading no bytes has to count as
    // success, or an error would be logged.
    mount_archive("");
    capture_log_t log;
    proc_->run_autoexec();
    EXPECT_EQ(log.count(message_t::TYPE_ERROR), 0u);
    EXPECT_EQ(log.count(message_t::TYPE_WARNING), 0u);
}

TEST_F(common_proc_autoexec, a_missing_file_logs_one_error_and_runs_nothing)
{
    // No archive is mounted here, so the open itself fails and no buffer is allocated.
    capture_log_t log;
    proc_->run_autoexec();
    ASSERT_EQ(log.count(message_t::TYPE_ERROR), 1u);
    // The doubled brackets come from the process's name, which contains brackets of its own and is
    // put in another pair by the error call.
    EXPECT_TRUE(log.contains("[[common_proc]] Failed to open /autoexec.cfg", message_t::TYPE_ERROR));
    EXPECT_EQ(log.count(), 1u);
}

TEST_F(common_proc_autoexec, a_file_that_cannot_be_read_logs_one_error_and_runs_nothing)
{
    // The archive loses the entry's bytes after it was mounted.
    mount_archive("uset autoexec_cut 1\n" + std::string(4000, '#') + "\n");
    // The file can still be opened because the archive was mounted while whole; only reading its
    // contents fails.
    std::filesystem::resize_file(folder_.path() + "/base.qar", 100);
    capture_log_t log;
    proc_->run_autoexec();
    EXPECT_TRUE(log.contains("[[common_proc]] Failed to read /autoexec.cfg", message_t::TYPE_ERROR));
    EXPECT_EQ(log.count(message_t::TYPE_ERROR), 1u);
    // The variable does not exist, so not even the part of the text that might have been read was
    // executed.
    EXPECT_EQ(cvar_get("autoexec_cut"), nullptr);
}

}  // namespace
}  // namespace zelvo
