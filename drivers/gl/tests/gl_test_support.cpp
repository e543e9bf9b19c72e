/*
 * Brings the whole host up around the "gl" driver for each test and takes it down again in roughly
 * the opposite order. One X display serves a whole suite, while the archive, processes, device and
 * window belong to a single test. SetUp stops once the device is found; a test that draws calls
 * open_window() next, which supplies the context that the viewport, drawing and reading helpers
 * need. Items from obtain() are collected and released by TearDown before the context goes.
 */
#include "gl_test_support.h"

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>

#include "host/cmd_registry.h"
#include "host/cvar_registry.h"
#include "host/dll_registry.h"
#include "host/gfx_front.h"
#include "host/mm_api.h"
#include "host/mm_proc.h"
#include "host/oswindow.h"
#include "host/process_list.h"
#include "host/sys_clock.h"
#include "platform/os/os_library.h"
#include "platform/os/testing/xvfb_display.h"
#include "rendbase/r_device.h"
#include "rendbase/rend_entry.h"
#include "tools/qar/zip_writer.h"
#include "zxcore/files/ufs.h"
#include "zxcore/units/unit_system.h"
#include "zxshared/render/packet_format.h"
#include "zxshared/render/viewport.h"
#include "zxshared/resource/c_item.h"
#include "zxshared/zxshared_entry.h"

namespace zelvo {

namespace {

constexpr size_t MIB = 1024 * 1024;

// A machine whose "mm" pool is small.
void small_machine(size_t* total_physical, size_t* available_physical, size_t* total_virtual,
                   size_t* available_virtual)
{
    *total_physical = 60 * MIB;
    *available_physical = 30 * MIB;
    *total_virtual = 100 * MIB;
    *available_virtual = 90 * MIB;
}

const char* const FLAT_VERTEX =
    "#version 120\n"
    "#var float4x4 mvp : $vin.mvp : c[0], 4 : -1 : 1\n"
    "#var float4 position : $vin.POSITION : POSITION : 0 : 1\n"
    "uniform mat4 mvp;\n"
    "void main() { gl_Position = mvp * gl_Vertex; }\n";

const char* const FLAT_FRAGMENT =
    "#version 120\n"
    "#var float4 colour : : c[0] : -1 : 1\n"
    "uniform vec4 colour;\n"
    "void main() { gl_FragColor = colour; }\n";

// A uniform reached as a member of a structure through its binding's element name.
const char* const SUN_FRAGMENT =
    "#version 120\n"
    "#var float4 ambient : : sun.ambient, 1 : -1 : 1\n"
    "struct light_t { vec4 ambient; vec4 diffuse; };\n"
    "uniform light_t sun;\n"
    "void main() { gl_FragColor = sun.ambient; }\n";

}  // namespace

// Shared by the tests of a suite and owned by the suite's set-up and tear-down.
xvfb_display_t* gl_driver_test::display_ = nullptr;

// Turns a y counted from the bottom into a stored row: with a height of 240, y = 0 is row 239 and
// y = 239 is row 0. Both coordinates must lie inside the frame. The frame stores no alpha, so 255
// is returned.
rgba_t frame_t::at(int x, int y) const
{
    const size_t offset = (static_cast<size_t>(height - 1 - y) * width + x) * 3;
    return {rgb[offset], rgb[offset + 1], rgb[offset + 2], 255};
}

size_t frame_t::count_other_than(rgba_t colour) const
{
    size_t count = 0;
    // The bound admits only whole pixels and lets an empty frame count as zero. Alpha takes no
    // part.
    for (size_t i = 0; i + 2 < rgb.size(); i += 3) {
        if (rgb[i] != colour.r || rgb[i + 1] != colour.g || rgb[i + 2] != colour.b) ++count;
    }
    return count;
}

// The result is ordered by row from the bottom and from left to right within a row.
std::vector<std::pair<int, int>> lit_pixels(const frame_t& frame)
{
    std::vector<std::pair<int, int>> lit;
    for (int y = 0; y < frame.height; ++y) {
        for (int x = 0; x < frame.width; ++x) {
            const rgba_t p = frame.at(x, y);
            if (p.r || p.g || p.b) lit.emplace_back(x, y);
        }
    }
    return lit;
}

void gl_driver_test::SetUpTestSuite()
{
    // Mesa's GLX and its software driver keep blocks after the display closes. Kept loaded
    // to the end, what they keep stays reachable, and the leak check at exit can name GLX.
    dlopen("libGLX_mesa.so.0", RTLD_LAZY | RTLD_NODELETE);
    dlopen("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_LAZY | RTLD_NODELETE);
    // Mesa's software rasteriser needs a true-colour screen; the mode list is tested
    // against this desktop.
    display_ = new xvfb_display_t("1280x1024x24");
}

void gl_driver_test::TearDownTestSuite()
{
    delete display_;
    display_ = nullptr;
}

void gl_driver_test::SetUp()
{
    // SDL reads the variables when its video starts, so they are set before oswindow_init().
    if (is_headless()) {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
    } else {
        // The skip comes before is_started_ is set, so TearDown has nothing to undo and returns at
        // once.
        if (!display_->is_running()) GTEST_SKIP() << "no X server: " << display_->failure();
        setenv("DISPLAY", display_->display().c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
    }
    cmd_registry().init();
    cvar_registry().init();
    os_library* module = os_library_open_program();
    zxshared_init(module);
    gfx_shared_init(module);
    ASSERT_TRUE(process_list_init());
    ASSERT_TRUE(sys_clocks_create());
    // Set before the memory manager is created below, so that it can size its pool from these
    // figures.
    mm_set_mem_info_source(small_machine);
    zip_writer_t zip;
    zip.add("state/blend.rs", "blend { src : src_alpha dst : one_minus_src_alpha }\n");
    zip.add("state/depth.rs", "depth { func : less write : true }\n");
    zip.add("state/cull.rs", "cull { face : back }\n");
    zip.add("program/flat.vp", FLAT_VERTEX);
    zip.add("program/flat.fp", FLAT_FRAGMENT);
    zip.add("program/sun.fp", SUN_FRAGMENT);
    zip.add("program/broken.vp", "#version 120\n#var float9 x : c[0] : -1 : 1\nvoid main() {}\n");
    test::write_file(folder_.at("gl.qar"), zip.finish());
    // Mounted at the root, so the names inside the archive serve as resource names directly.
    archive_ = ufs_mount(FS_DEVICE_ZIP, folder_.at("gl.qar").c_str(), "", true, 50);
    ASSERT_NE(archive_, nullptr);
    mm_ = new mm_proc_t();
    // The process list takes the manager over; TearDown ends it with the other processes and does
    // not delete it.
    process_add(mm_, nullptr);
    gfx_register();
    // From here on TearDown runs the full shutdown, testing the window, context and device for
    // null because a later check may fail before they exist.
    is_started_ = true;
    ASSERT_TRUE(oswindow_init("", "", 0));
    // The plug-in has to be registered before the devices are initialised, or the enumeration by
    // name would not find its driver.
    library_ = dll_register("gl");
    ASSERT_NE(library_, nullptr);
    gfx_init_devices();
    driver_ = gfx_driver_enum("gl");
    ASSERT_NE(driver_, nullptr);
    device_ = gfx_device_enum(driver_, "gl");
    ASSERT_NE(device_, nullptr);
}

void gl_driver_test::TearDown()
{
    if (!is_started_) return;
    for (c_item_t* item : items_) item->release();
    items_.clear();
    if (context_) gfx_fbuffer_destroy(context_);
    context_ = nullptr;
    if (window_) oswindow_destroy(window_);
    window_ = nullptr;
    if (device_) gfx_mode_shutdown(device_);
    gfx_shutdown_devices();
    oswindow_shutdown();
    process_terminate_all();
    // Terminated processes need frames to finish. The loop ends when none is left, and the limit
    // of 200 turns one that never ends into a failed check below, not a hang.
    for (int frame = 0; frame < 200 && process_frame() != 0; ++frame) {
    }
    EXPECT_EQ(process_count(), 0u);
    EXPECT_EQ(dll_count(), 0u);  // the guard died and the plug-in went
    gfx_unregister();
    ufs_unmount(archive_);
    // The replaced source is global, so it is put back for whatever runs next.
    mm_set_mem_info_source(nullptr);
    sys_clocks_destroy();
    unit_system_t::clean_garbage();
    cmd_registry().shutdown();
    cvar_registry().shutdown();
}

// Each step needs the result of the one before: the mode precedes the pixel format, the format is
// used for both the window and the context, and the state can be reset only once a context exists.
void gl_driver_test::open_window(unsigned width, unsigned height)
{
    gfx_device_init(device_);
    ASSERT_TRUE(gfx_mode_init(device_, -1, 0, false));
    uint8_t request[GFX_PIXELFORMAT_REQUEST_SIZE] = {0x03, 0x0D, 0x40, 0x02};
    request[8] = 32;
    request[12] = 24;
    request[40] = 1;
    request[44] = 2;
    request[72] = request[75] = 1;
    uint32_t format = 0;
    ASSERT_TRUE(gfx_pixelformat_choose(device_, request, &format));
    // The 32 and the 24 asked for in bytes 8 and 12 come back packed in the format: 32 * 256 + 24
    // = 8216.
    EXPECT_EQ(format, (32u << 8) | 24u);
    window_ = oswindow_create(OSWINDOW_RENDER, "", static_cast<int>(format), width, height, false);
    ASSERT_NE(window_, nullptr);
    context_ = gfx_fbuffer_create(device_, window_, format);
    ASSERT_NE(context_, nullptr);
    gfx_reset_state(context_);
    oswindow_show(window_);
}

void gl_driver_test::ortho_viewport()
{
    int width = 0, height = 0;
    gfx_get_window_size(context_, &width, &height);
    viewport_t view;
    // One unit is one pixel and y grows upwards: a window of 320 by 240 gives 320 as the right
    // edge and 240 as the top.
    view.rect = {0.0f, float(width), float(height), 0.0f};
    view.orthographic = true;
    view.ortho_rect = view.rect;
    view.near_distance = -1.0f;
    view.far_distance = 1.0f;
    gfx_viewport(context_, &view);
}

frame_t gl_driver_test::read_frame()
{
    frame_t frame;
    gfx_get_window_size(context_, &frame.width, &frame.height);
    // The buffer must have its full size before the driver writes into it, three bytes per pixel
    // with no padding between rows.
    frame.rgb.assign(static_cast<size_t>(frame.width) * frame.height * 3, 0);
    EXPECT_TRUE(gfx_get_image(device_, frame.rgb.data(), nullptr));
    return frame;
}

void gl_driver_test::draw_points(const std::vector<float>& xyz, rgba_t colour, uintptr_t code)
{
    r_vertex_stream_t streams;
    // With the default buffer the first member is a memory address, not an offset.
    streams.slots[0] = {reinterpret_cast<uintptr_t>(xyz.data()), packet_float3, gfx_get_default_buffer(), 0};
    // The constant packet type makes one colour serve all vertices, so no array of colours is
    // needed.
    streams.slots[1] = {reinterpret_cast<uintptr_t>(&colour), packet_ubyte4_const, gfx_get_default_buffer(), 0};
    // Three floats make a point: the 12 floats of a quad give 4 vertices.
    streams.vertex_count = static_cast<uint32_t>(xyz.size() / 3);
    streams.slot_count = ~0u;  // as the line drawing fills it
    gfx_vertex_stream(context_, &streams);
    gfx_index_stream(context_, nullptr);
    gfx_draw(context_, code);
    // The streams point at the caller's points and at a parameter of this method, so they must not
    // stay set after it.
    gfx_vertex_stream(context_, nullptr);
}

void gl_driver_test::draw_quad(float left, float bottom, float right, float top, float z, rgba_t colour,
                               bool reversed)
{
    // Left edge upwards first is clockwise with y up; the reversed list takes the bottom edge
    // first.
    std::vector<float> xyz = {left, bottom, z, left, top, z, right, top, z, right, bottom, z};
    if (reversed) xyz = {left, bottom, z, right, bottom, z, right, top, z, left, top, z};
    draw_points(xyz, colour, 2);
}

c_item_t* gl_driver_test::obtain(const char* name)
{
    c_item_t* item = _mm_obtain_resource(7, name, nullptr, 0);
    // A failed lookup is returned as null but not stored, so TearDown can release each entry
    // without a test.
    if (item) items_.push_back(item);
    return item;
}

}  // namespace zelvo
