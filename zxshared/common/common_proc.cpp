/*
 * Brings an application's video up and takes it down through the host's exported functions. Set-up
 * goes from driver and device over mode and pixel format to window and context, and each step
 * works from what the earlier ones left in the process. A step that fails undoes the ones before
 * it, so between calls a non-null device means that the video is up. Losing and regaining the
 * focus run the same take-down and set-up again, with the stored mode carrying the request across
 * the gap.
 */
#include "zxshared/common/common_proc.h"

#include <strings.h>

#include <cstring>

// The one place where the shared library reaches up into a driver base: the mode search
// reads the device's mode records (gfx_mode_info_t), declared with the device class.
// Only the declarations are used; nothing of the driver base is linked.
#include "rendbase/r_device.h"
#include "zxcore/files/fs.h"
#include "zxcore/log/message.h"
#include "zxcore/system/alloc.h"
#include "zxshared/host_api/host_api.h"
#include "zxshared/host_api/oswindow_record.h"

namespace zelvo {

namespace {

// Writes byte by byte, so the order does not depend on the machine and the target needs no
// alignment: 24 is stored as 18 00 00 00 in hex.
void put_word(uint8_t* at, uint32_t value)
{
    for (unsigned i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

// A null name matches nothing rather than reaching strcasecmp, which needs two strings; wanted
// must not be null.
bool same_name(const char* name, const char* wanted)
{
    return name && strcasecmp(name, wanted) == 0;
}

// The last index of the device's modes with the request's size and depth (the refresh
// rate is not compared), or -1.
int find_mode(r_device_t* device, const gfx_mode_t& request)
{
    int found = -1;
    const unsigned count = host_api::gfx_mode_count(device);
    // The loop runs to the end so that a later duplicate wins: with 640 x 480 x 16 at indices 1
    // and 2 the result is 2.
    for (unsigned i = 0; i < count; ++i) {
        gfx_mode_info_t info;
        // An index without a record is passed over, so info is compared only once it has been
        // filled.
        if (!host_api::gfx_mode_get(device, i, &info)) continue;
        if (info.width == request.width && info.height == request.height &&
            info.bits_per_pixel == request.bits_per_pixel)
            found = static_cast<int>(i);
    }
    return found;
}

}  // namespace

void common_pixelformat_request(uint8_t (&request)[100], uint32_t colour_bits, uint32_t depth_bits)
{
    // The signature spells the size as 100 while callers size their buffer by the constant; the
    // build stops if the two drift apart.
    static_assert(sizeof request == GFX_PIXELFORMAT_REQUEST_SIZE);
    // Callers may pass an uninitialised buffer, and the lines below write only some of its bytes.
    std::memset(request, 0, sizeof request);
    request[0] = 0x03;
    request[1] = 0x0D;
    request[2] = 0x40;
    request[3] = 0x02;
    put_word(request + 8, colour_bits);
    put_word(request + 12, depth_bits);
    request[40] = 1;
    put_word(request + 44, 2);
    put_word(request + 52, 0);
    request[72] = 1;
    request[75] = 1;
}

common_proc_t::common_proc_t(int priority) : vprocess_t(priority)
{
    set_name("[common_proc]");
}

common_proc_t::~common_proc_t() = default;

bool common_proc_t::init_gfx2(const gfx_mode_t& requested, bool is_window_flag)
{
    // Stored before anything is tried, because every later step reads the request from mode and
    // writes its fall-backs there.
    mode = requested;
    window_flag = is_window_flag;
    return set_video_up();
}

// Leaves window_flag as init_gfx2 stored it, so the rendering window comes back with the same
// kind.
bool common_proc_t::thaw_gfx2(const gfx_mode_t& requested)
{
    mode = requested;
    return set_video_up();
}

void common_proc_t::shutdown_gfx2()
{
    // The device stands for the whole set-up: failed set-ups and this method both clear it, so a
    // second call does nothing.
    if (!device) return;
    // Comes first, while the context, window and mode the hardware copies were made under still
    // exist.
    host_api::_mm_hw_free_all(-1, nullptr);
    if (context) host_api::gfx_fbuffer_destroy(context);
    context = nullptr;
    // Null stands for the rendering window here, so a placeholder opened before a freeze stays
    // open.
    host_api::oswindow_destroy(nullptr);
    host_api::gfx_mode_shutdown(device);
    host_api::gfx_device_shutdown(device);
    device = nullptr;
    driver = nullptr;
}

void common_proc_t::freeze_gfx2()
{
    // The qualified name bypasses virtual dispatch: a derived shutdown_gfx2 does not run on a
    // freeze.
    common_proc_t::shutdown_gfx2();
}

bool common_proc_t::change_application_active(bool is_active)
{
    if (is_active) {
        if (placeholder) {
            // Leaving here keeps the placeholder, so the next call with true tries the thaw again.
            if (!thaw_gfx2(mode)) return false;
            host_api::oswindow_destroy(placeholder);
            placeholder = nullptr;
        }
        host_api::inp_set_active(true);
    } else if (mode.full_screen && !placeholder) {
        // The hold spans the opening, hiding and destroying of windows below and is lifted whether
        // or not the placeholder opened.
        host_api::oswindow_hold_reactions(true);
        placeholder = host_api::oswindow_create(OSWINDOW_PLACEHOLDER, "", 0, 1, 1, false);
        // Without a placeholder nothing would thaw the video again: it stays as it is.
        if (placeholder) {
            host_api::oswindow_hide(nullptr);
            freeze_gfx2();
        }
        host_api::oswindow_hold_reactions(false);
    }
    active = is_active;
    // Still true for an inactive application in a window, or without a placeholder, since its
    // context was kept.
    host_api::gfx_set_active(placeholder == nullptr);
    host_api::sys_pause(!is_active);
    return true;
}

void common_proc_t::run_autoexec()
{
    static const char path[] = "/autoexec.cfg";
    file_t* file = fs_open(path, FS_TYPE_TREE);
    if (!file) {
        error("Failed to open %s", path);
        return;
    }
    const uint32_t size = file->size();
    // One byte more holds the terminator; with a 64-bit size_t, widening first keeps a size of
    // 0xFFFFFFFF from wrapping to 0.
    char* text = static_cast<char*>(zx_alloc_vector(size_t(size) + 1));
    if (text && file->read(text, size)) {
        text[size] = '\0';
        host_api::_cmd_execute_block(text, static_cast<int>(size));
    } else {
        error("Failed to read %s", path);
    }
    // Both outcomes meet here, so the text and the file are each released once.
    zx_free_vector(text);
    delete file;
}

bool common_proc_t::set_video_up()
{
    // Nothing has been initialised yet, so this failure needs no take-down.
    if (!find_driver_and_device()) return false;
    host_api::gfx_device_init(device);
    // A windowed mode keeps -1, which names no entry of the device's mode list.
    int index = -1;
    if (mode.full_screen && !choose_mode_index(&index)) {
        abandon_device(false);
        return false;
    }
    if (!set_mode(index)) {
        zelvo::error("[vid] Could not set requested video mode.");
        abandon_device(false);
        return false;
    }
    uint32_t format = 0;
    if (!choose_pixel_format(&format)) {
        zelvo::error("[vid] Unable to select pixelformat!");
        abandon_device(true);
        return false;
    }
    return open_window_and_context(format);
}

bool common_proc_t::find_driver_and_device()
{
    // Both loops stop at the first non-null pointer, so an old value would skip the search.
    driver = nullptr;
    device = nullptr;
    const unsigned driver_count = host_api::gfx_driver_count();
    for (unsigned i = 0; i < driver_count && !driver; ++i) {
        r_driver_t* candidate = host_api::gfx_driver_get(i);
        if (same_name(host_api::gfx_driver_name(candidate), mode.driver_name)) driver = candidate;
    }
    if (!driver) {
        zelvo::error("[vid] There is no rendering driver '%s'", mode.driver_name);
        return false;
    }
    const unsigned device_count = host_api::gfx_device_count(driver);
    for (unsigned i = 0; i < device_count && !device; ++i) {
        r_device_t* candidate = host_api::gfx_device_get(driver, i);
        if (candidate && same_name(candidate->name, mode.device_name)) device = candidate;
    }
    // An unknown device name is no error: the first device stands in silently, and mode keeps the
    // name that was asked for.
    if (!device && device_count > 0) device = host_api::gfx_device_get(driver, 0);
    if (!device) {
        zelvo::error("[vid] There is no rendering device '%s'", mode.device_name);
        driver = nullptr;
        return false;
    }
    return true;
}

bool common_proc_t::choose_mode_index(int* index)
{
    *index = find_mode(device, mode);
    if (*index >= 0) return true;
    zelvo::warning("[vid] Can not set the video mode to %dx%d %d bpp, trying to fall back to 640x480 16bpp",
                   static_cast<int>(mode.width), static_cast<int>(mode.height), static_cast<int>(mode.bits_per_pixel));
    mode.width = 640;
    mode.height = 480;
    mode.bits_per_pixel = 16;
    // The rate was asked for with another size, so the fall-back leaves it to the display.
    mode.refresh = 0;
    *index = find_mode(device, mode);
    if (*index >= 0) return true;
    // Checked before index 0 is taken, which exists only when the device lists a mode.
    if (host_api::gfx_mode_count(device) == 0) {
        zelvo::error("[vid] Can not set any video mode.");
        return false;
    }
    zelvo::warning("[vid] Can not find suitable video mode, falling back to default one");
    *index = 0;
    return true;
}

// Each retry changes mode itself, so later steps see what was really set. A window at 75 Hz is
// tried as (75, window), (0, window) and (0, full screen); a full-screen request stops after the
// second try.
bool common_proc_t::set_mode(int index)
{
    if (host_api::gfx_mode_init(device, index, mode.refresh, mode.full_screen)) return true;
    zelvo::error("[vid] Trying default refresh rate.");
    mode.refresh = 0;
    if (host_api::gfx_mode_init(device, index, mode.refresh, mode.full_screen)) return true;
    if (mode.full_screen) return false;
    zelvo::error("[vid] Trying fullscreen video mode.");
    mode.full_screen = true;
    return host_api::gfx_mode_init(device, index, mode.refresh, mode.full_screen);
}

bool common_proc_t::choose_pixel_format(uint32_t* format)
{
    uint8_t request[GFX_PIXELFORMAT_REQUEST_SIZE];
    uint32_t colour_bits = mode.bits_per_pixel >= 32 ? 32 : 16;
    uint32_t depth_bits = 24;
    // The changes add up: a 32-bit mode asks for 32/24, 16/24 and 16/16 colour and depth bits. A
    // 16-bit mode starts at 16/24, so its second request equals its first.
    for (unsigned attempt = 0; attempt < 3; ++attempt) {
        if (attempt == 1) colour_bits = 16;
        if (attempt == 2) depth_bits = 16;
        common_pixelformat_request(request, colour_bits, depth_bits);
        if (host_api::gfx_pixelformat_choose(device, request, format)) return true;
    }
    return false;
}

bool common_proc_t::open_window_and_context(uint32_t format)
{
    const int kind = window_flag ? OSWINDOW_RENDER : OSWINDOW_RENDER_ALT;
    oswindow_t* window =
        host_api::oswindow_create(kind, "", static_cast<int>(format), mode.width, mode.height, mode.full_screen);
    if (!window) {
        zelvo::error("[vid] Can not create the rendering window (%ux%u).", mode.width, mode.height);
        abandon_device(true);
        return false;
    }
    context = host_api::gfx_fbuffer_create(device, window, format);
    if (!context) {
        zelvo::error("[vid] Can not create the rendering context.");
        // The window goes before the mode and the device, the same order as in shutdown_gfx2.
        host_api::oswindow_destroy(window);
        abandon_device(true);
        return false;
    }
    host_api::gfx_reset_state(context);
    host_api::oswindow_show(window);
    return true;
}

// The window and context must already be gone, as neither is touched here. The mode is shut down
// before the device it was set on.
void common_proc_t::abandon_device(bool is_mode_set)
{
    if (is_mode_set) host_api::gfx_mode_shutdown(device);
    host_api::gfx_device_shutdown(device);
    device = nullptr;
    driver = nullptr;
}

}  // namespace zelvo
