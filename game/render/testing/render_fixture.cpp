/*
 * Runs the engine's renderer in a test: a virtual X server, the engine's services, the gl library,
 * a window and a context, with the drawn frame read back for comparison. The server is shared by a
 * suite, while the rest is built by SetUp and taken down by TearDown for each test. A test obtains
 * materials, queues quads inside the function it passes to draw, and then looks at last_frame
 * through pixel or expect_golden. SetUp's order matters, since later steps use what earlier ones
 * made, and TearDown largely goes backwards through it.
 */
#include "game/render/testing/render_fixture.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>

#include "game/engine_api.h"
#include "game/render/effects/fx_values.h"
#include "game/render/effects/vek4_effects.h"
#include "game/render/packets/camera_feed.h"
#include "game/render/packets/global_packets.h"
#include "game/render/shaderlib/shaderlib.h"
#include "host/dll_registry.h"
#include "host/gfx_front.h"
#include "host/mm_api.h"
#include "host/mm_proc.h"
#include "host/oswindow.h"
#include "host/process_list.h"
#include "host/sys_clock.h"
#include "platform/os/os_library.h"
#include "platform/os/testing/xvfb_display.h"
#include "rendbase/rend_entry.h"
#include "zxcore/files/ufs.h"
#include "zxcore/units/unit_system.h"
#include "zxshared/common/common_usystem.h"
#include "zxshared/effect/effect_registry.h"
#include "zxshared/host_api/gfx_record.h"
#include "zxshared/render/material_unit.h"
#include "rendbase/r_device.h"
#include "zxshared/render/r_proto.h"
#include "zxshared/render/r_queue.h"
#include "zxshared/render/viewport.h"
#include "zxshared/resource/c_item.h"
#include "zxshared/zxshared_entry.h"

// What the system's libraries keep to the end of the program: the D-Bus connection SDL
// opens and what Mesa's GLX keeps.
extern "C" const char* __lsan_default_suppressions()
{
    // The leak checker finds this function by its C name and reads one pattern per line.
    return "leak:libdbus-1.so\nleak:libGLX_mesa.so\n";
}

namespace zelvo {

namespace {

constexpr size_t MIB = 1024 * 1024;
constexpr unsigned REQUEST_LOADED = 7;  // loaded now, with a reference for the caller
constexpr uintptr_t DRAW_FAN = 2;

// Reports the same 67108864 bytes for all four sizes, so that what the memory manager derives from
// them does not vary with the machine running the tests.
void machine_of_64_mib(size_t* total_physical, size_t* available_physical, size_t* total_virtual,
                       size_t* available_virtual)
{
    *total_physical = *available_physical = *total_virtual = *available_virtual = 64 * MIB;
}

// Empty when ZX_SOURCE_DIR is not set, so that no path relative to the root or the working folder
// is made up.
std::string source_path(const std::string& below)
{
    const char* source = std::getenv("ZX_SOURCE_DIR");
    return source ? std::string(source) + "/" + below : std::string();
}

}  // namespace

xvfb_display_t* render_fixture::display_ = nullptr;

::testing::AssertionResult render_near(render_rgb_t actual, render_rgb_t expected, int tolerance)
{
    // The tolerance holds for each channel by itself and includes its ends: with 100 expected and
    // a tolerance of 2, 98 to 102 pass.
    const bool near = std::abs(actual.r - expected.r) <= tolerance && std::abs(actual.g - expected.g) <= tolerance &&
                      std::abs(actual.b - expected.b) <= tolerance;
    if (near) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got (" << actual.r << ", " << actual.g << ", " << actual.b
                                         << "), expected (" << expected.r << ", " << expected.g << ", " << expected.b
                                         << ") within " << tolerance;
}

void render_fixture::SetUpTestSuite()
{
    // Mesa's GLX and its software driver keep blocks after the display closes. Kept loaded
    // to the end, what they keep stays reachable.
    dlopen("libGLX_mesa.so.0", RTLD_LAZY | RTLD_NODELETE);
    // The results of both loads are ignored: where a library is not found, the tests go on without
    // it.
    dlopen("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_LAZY | RTLD_NODELETE);
    display_ = new xvfb_display_t("1024x768x24");
}

void render_fixture::TearDownTestSuite()
{
    delete display_;
    display_ = nullptr;
}

void render_fixture::SetUp()
{
    // A skip leaves SetUp at once and the test body does not run, but TearDown still does;
    // is_started_ is then false and makes it return.
    if (!display_ || !display_->is_running())
        GTEST_SKIP() << "no X server: " << (display_ ? display_->failure() : std::string("not started"));
    // The environment has to be set before SDL and Mesa start, because they read it then. The
    // final 1 replaces a value the caller's shell may have set.
    setenv("DISPLAY", display_->display().c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    setenv("GALLIUM_DRIVER", "llvmpipe", 1);
    // Mesa's shader cache writes from a thread of its own, which can still run when the
    // leak check stops every thread at exit and makes it fail.
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
    console_test::SetUp();
    os_library* program = os_library_open_program();
    gfx_shared_init(program);
    engine_api_bind(program);
    ASSERT_TRUE(process_list_init());
    ASSERT_TRUE(sys_clocks_create());
    mm_set_mem_info_source(machine_of_64_mib);
    // From here on TearDown has work to do. An ASSERT below can end SetUp at any step, which is
    // why TearDown tests the archive, device, window and context pointers before releasing them.
    is_started_ = true;

    const char* bin = std::getenv("ZX_BIN_DIR");
    ASSERT_NE(bin, nullptr) << "ZX_BIN_DIR names the build's program folder";
    archive_ = ufs_mount(FS_DEVICE_ZIP, string((std::string(bin) + "/base.qar").c_str()), string::EMPTY, true, 10);
    ASSERT_NE(archive_, nullptr);
    // A fixture that gives no data folder works from the archive alone.
    if (!data_folder().empty()) {
        data_ = ufs_mount(FS_DEVICE_DIRECTORY, string(source_path(data_folder()).c_str()), string::EMPTY, true, 20);
        ASSERT_NE(data_, nullptr);
    }
    mm_proc_start();
    gfx_register();
    zxshared_startup();

    // A unit system that already exists is used and left alone; TearDown destroys just the one
    // created here.
    is_own_usystem_ = !unit_system_t::get_default();
    if (is_own_usystem_) {
        ASSERT_TRUE(common_create_usystem());
    }
    shaderlib_startup();
    ASSERT_TRUE(vek4_effects_register());
    ASSERT_TRUE(create_global_packets());
    ASSERT_TRUE(shaderlib_alloc_queues());

    ASSERT_TRUE(oswindow_init(string("render test"), string::EMPTY, 0));
    // From here each step needs the result of the one before: the driver found by name gives the
    // device, the device a pixel format, the format a window, and window and format together the
    // context.
    library_ = dll_register(string("gl"));
    ASSERT_NE(library_, nullptr) << "gl.so does not load";
    gfx_init_devices();
    r_driver_t* driver = gfx_driver_enum(string("gl"));
    ASSERT_NE(driver, nullptr);
    device_ = gfx_device_enum(driver, string("gl"));
    ASSERT_NE(device_, nullptr);
    ASSERT_TRUE(gfx_device_init(device_));
    ASSERT_TRUE(gfx_mode_init(device_, -1, 0, false));
    // The bytes not set here or below are zero.
    uint8_t request[GFX_PIXELFORMAT_REQUEST_SIZE] = {0x03, 0x0D, 0x40, 0x02};
    request[8] = 32;
    request[12] = 24;
    request[40] = 1;
    request[44] = 2;
    request[72] = request[75] = 1;
    uint32_t format = 0;
    ASSERT_TRUE(gfx_pixelformat_choose(device_, request, &format));
    // The window and the context are made with the same format, as they have to match.
    window_ = oswindow_create(OSWINDOW_RENDER, string::EMPTY, int(format), window_width(), window_height(), false);
    ASSERT_NE(window_, nullptr);
    context_ = gfx_fbuffer_create(device_, window_, format);
    ASSERT_NE(context_, nullptr);
    gfx_reset_state(context_);
    oswindow_show(window_);
    r_effect_init(context_, GFX_PATH_ARB2);
    // Gives every test a default view; a test that needs another calls place_camera again before
    // it draws.
    place_camera(placement_t());
}

void render_fixture::TearDown()
{
    if (!is_started_) return;
    r_effect_shutdown();
    // A test can end with geometry still queued, so the queues are emptied before they are freed.
    for (unsigned i = 0; i < shaderlib_queue_count(); ++i) {
        if (r_queue_t* queue = shaderlib_get_queue(i)) gfx_queue_flush(queue);
    }
    shaderlib_free_queues();
    // One release for each successful call of material: a path obtained twice stands here twice.
    for (c_item_t* item : materials_) item->release();
    materials_.clear();
    // The materials' data holds their effects.
    _mm_mem_free_all(-1, &material_u::unit_descriptor);
    // The context goes before the window it draws to, and both before the device's mode and the
    // devices are shut down.
    if (context_) gfx_fbuffer_destroy(context_);
    context_ = nullptr;
    if (window_) oswindow_destroy(window_);
    window_ = nullptr;
    if (device_) gfx_mode_shutdown(device_);
    gfx_shutdown_devices();
    oswindow_shutdown();
    destroy_global_packets();
    fx_flat_factor_unregister();
    gfx_unregister();
    process_terminate_all();
    // Lets the terminated processes run to their end, until process_frame gives 0. The limit of
    // 200 frames keeps one that does not end from hanging the test.
    for (int frame = 0; frame < 200 && process_frame() != 0; ++frame) {
    }
    zxshared_shutdown();
    if (data_) ufs_unmount(data_);
    if (archive_) ufs_unmount(archive_);
    data_ = archive_ = nullptr;
    mm_set_mem_info_source(nullptr);
    sys_clocks_destroy();
    unit_system_t::clean_garbage();
    if (is_own_usystem_) common_destroy_usystem();
    console_test::TearDown();
}

void render_fixture::place_camera(const placement_t& camera, float fov, float near_distance, float far_distance)
{
    viewport_t view;
    // The rectangle lists the two horizontal limits and then the two vertical ones, and covers the
    // whole window.
    view.rect = {0.0f, float(window_width()), 0.0f, float(window_height())};
    view.near_distance = near_distance;
    view.far_distance = far_distance;
    view.fov = fov;
    set_projection_packets(&view, context_);
    apply_camera(camera, context_, false, false, false);
}

// The fixture keeps the reference until TearDown, so the caller must not release the item. A
// failed load is reported without ending the test, and null is returned.
c_item_t* render_fixture::material(const char* path)
{
    c_item_t* item = _mm_obtain_resource(REQUEST_LOADED, string(path), &material_u::unit_descriptor, 0);
    EXPECT_NE(item, nullptr) << path;
    if (item) materials_.push_back(item);
    return item;
}

void render_fixture::quad(c_item_t* material_item, const render_vertex_t (&corners)[4], array_t<unit_base_t*>* packets)
{
    float positions[12], normals[12], texcoords[8];
    uint8_t colours[16];
    // Given counter-clockwise from the front, drawn clockwise: the engine's front faces.
    const unsigned order[4] = {0, 3, 2, 1};
    // Corner 0 stays first and the others are taken backwards: vertex 1 is corner 3, whose
    // position goes to elements 3 to 5. Corners A, B, C, D are thus stored as A, D, C, B.
    for (unsigned i = 0; i < 4; ++i) {
        const render_vertex_t& corner = corners[order[i]];
        for (unsigned c = 0; c < 3; ++c) {
            positions[3 * i + c] = corner.position[c];
            normals[3 * i + c] = corner.normal[c];
        }
        for (unsigned c = 0; c < 4; ++c) colours[4 * i + c] = corner.color[c];
        texcoords[2 * i] = corner.u;
        texcoords[2 * i + 1] = corner.v;
    }
    gfx_cache_desc_t desc;
    desc.flags = GFX_CACHE_POSITIONS | GFX_CACHE_NORMALS | GFX_CACHE_COLOURS | GFX_CACHE_TEXCOORDS;
    desc.material = material_item;
    desc.vertex_count = 4;
    desc.positions = positions;
    desc.normals = normals;
    desc.colours = colours;
    desc.texcoords = texcoords;
    // As a fan the four vertices make two triangles, 0-1-2 and 0-2-3, so no index data is needed.
    desc.draw_value = DRAW_FAN;
    r_proto_t* proto = gfx_cache_data(&desc);
    // Ends just this function when it fails; the calling test runs on with the failure recorded.
    ASSERT_NE(proto, nullptr);
    // Without packets of the caller's own the proto takes the default ones.
    proto->parameter_packets = packets ? packets : pp_array_default;
    gfx_queue_proto(proto);
    proto->release();
}

// Draws one frame and keeps it in last_frame. The scene function only has to queue its geometry:
// the queues are rendered after it returns, and without a function the frame holds the clear
// colour.
void render_fixture::draw(const vec4_t& clear_color, const std::function<void()>& scene)
{
    gfx_begin_frame(device_);
    gfx_begin_update(context_, GFX_PATH_ARB2);
    gfx_clear_color(context_, clear_color);
    gfx_clear(context_, true, true, true);
    if (scene) scene();
    shaderlib_queue_render_and_flush(context_);
    int width = 0, height = 0;
    gfx_get_window_size(context_, &width, &height);
    last_frame.width = uint32_t(width);
    last_frame.height = uint32_t(height);
    // Three bytes a pixel, so 640 by 480 takes 921600. Filling with zeros keeps the previous
    // frame's picture from passing as this one if the read fails.
    last_frame.rgb.assign(size_t(width) * height * 3, 0);
    // Read before the buffers are swapped, since OpenGL leaves the back buffer undefined after a
    // swap.
    EXPECT_TRUE(gfx_get_image(device_, last_frame.rgb.data(), nullptr));
    gfx_end_update(context_);
    gfx_end_frame(device_);
    gfx_swapbuffers(context_);
    gfx_cache_sweep();
}

render_rgb_t render_fixture::pixel(int x, int y) const
{
    // A place outside the frame, or any place before the first draw, gives a default colour
    // instead of reading past the data.
    if (x < 0 || y < 0 || uint32_t(x) >= last_frame.width || uint32_t(y) >= last_frame.height) return {};
    // The rows lie one after another without padding: in a frame 640 wide, pixel (2, 1) starts at
    // (640 + 2) * 3 = 1926.
    const size_t at = (size_t(y) * last_frame.width + x) * 3;
    return {last_frame.rgb[at], last_frame.rgb[at + 1], last_frame.rgb[at + 2]};
}

void render_fixture::expect_golden(const char* name)
{
    const char* update = std::getenv("ZX_UPDATE_REFERENCES");
    char working[4096] = {};
    // If the working folder cannot be read or its path does not fit, the output goes to a path
    // relative to it.
    const std::string output = std::string(getcwd(working, sizeof working) ? working : ".") + "/render_golden";
    // Only the exact value 1 asks for an update of the references; an unset variable or other text
    // leaves this a comparison.
    const screen_verdict_t verdict = screen_check(name, last_frame, source_path(reference_folder()), output,
                                                  update && std::string(update) == "1");
    EXPECT_TRUE(verdict.is_match) << name << ": " << verdict.reason;
}

}  // namespace zelvo
