// Graphics devices.
//
// A graphics device (r_device_t, a hardware device of kind 1) is one display adapter as a
// driver offers it: its video modes, the render paths it can draw with, its frames and
// buffer swaps, and the objects it makes: rendering contexts on windows (fbuffer_create,
// r_context.h) and drawables on resource items (drawable_create, r_drawable.h). The
// host's graphics front end forwards its gfx_ calls one to one to these operations; the
// driver supplies the pure ones.
//
// A device starts shut down (state 2); its driver's init starts it. suspend takes the
// video mode down with the device; the front end's hw_revive sets the state back itself.
#pragma once

#include <cstdint>

#include "zxshared/hw/hw_device.h"
#include "zxshared/render/gfx_path.h"

namespace zelvo {

class c_item_t;
class r_buffer_t;
class r_context_t;
class r_drawable_t;
class r_driver_t;
struct hbmp_t;
struct oswindow_t;
struct rect_t;

// One video mode as a device lists it: five 32-bit words.
struct gfx_mode_info_t {
    uint32_t width = 0;           // pixels
    uint32_t height = 0;          // pixels
    uint32_t bits_per_pixel = 0;
    uint32_t refresh = 0;         // Hz; 0 for the display's default
    uint32_t spare = 0;           // unused, 0
};

// The bytes of the pixel-format request (pixelformat_choose).
constexpr unsigned GFX_PIXELFORMAT_REQUEST_SIZE = 100;

// Settings that belong to the driver: the base gives them their first values and never
// reads them; their meaning is the driver's.
struct r_device_driver_block_t {
    bool flag_a = false;
    uint32_t word_a = 0;
    bool flags_b[20] = {};
    bool flags_c[8] = {true, true, true, true, true, true, true, true};
    float floats_d[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    int32_t ints_e[2] = {1, 1};
    int32_t ints_f[4] = {};
    bool flags_g[2] = {};
    int32_t ints_h[2] = {32, 32};
    bool flags_i[10] = {};
    bool flags_j[4] = {true, true, true, true};
    float floats_k[2] = {1.0f, 1.0f};
    bool flags_l[2] = {true, true};
    int32_t ints_m[2] = {1, 1};
    bool flags_n[2] = {};
};

// The base of every graphics device. Created and owned by its driver's plug-in, which
// registers it with its driver and inserts it into the host's device table; the host only
// points at it.
class r_device_t : public hw_device_t {
public:
    static constexpr unsigned PATH_CAPACITY = GFX_PATH_COUNT;  // entries of the path list

    // Shut down, kind 1 (graphics), no name, no paths, no driver and no current context.
    r_device_t();
    ~r_device_t() override;

    // The base answers true; the driver's init decides.
    bool init() override;
    // Shuts the device down (state 2) unless it is shut down already.
    void shutdown() override;
    // Suspends the device (state 1), then shuts its video mode down.
    void suspend() override;
    // Does nothing: the front end's hw_revive sets the state after calling it.
    void revive() override;

    // Builds a surface from two bitmaps, for derived classes; the base does nothing.
    virtual void build_surface(void* target, hbmp_t* first, hbmp_t* second);
    // Freezes and thaws the video mode; the base does nothing.
    virtual void mode_suspend();
    virtual void mode_revive();
    // The name of the driver behind the device: "n/a" in the base.
    virtual const char* driver_name() const;

    // The number of video modes.
    virtual unsigned mode_count() = 0;
    // Fills mode with the mode at index; false (mode untouched) past the count.
    virtual bool mode_get(unsigned index, gfx_mode_info_t* mode) = 0;
    // Sets the video mode of index (-1 in a window) at refresh Hz (0 for the default);
    // false when it cannot be set.
    virtual bool mode_init(int index, unsigned refresh, bool full_screen) = 0;
    virtual void mode_shutdown() = 0;
    // Shows the frame drawn through context; the base does nothing.
    virtual void swap_buffers(r_context_t* context);
    // Reads the frame as 24-bit RGB into rgb, rows from the top: the area (left, right,
    // top, bottom in pixels), or the whole frame for null. false when it cannot.
    virtual bool get_image(uint8_t* rgb, const rect_t* area) = 0;
    // Gives a geometry buffer its device copy, and takes it away again.
    virtual void buffer_attach(r_buffer_t* buffer) = 0;
    virtual void buffer_detach(r_buffer_t* buffer) = 0;
    virtual void begin_frame() = 0;
    virtual void end_frame() = 0;
    virtual void set_gamma(float gamma) = 0;
    // Chooses a pixel format for request (GFX_PIXELFORMAT_REQUEST_SIZE bytes) into
    // *format; false when none fits.
    virtual bool pixelformat_choose(const uint8_t* request, uint32_t* format) = 0;
    // A new rendering context on window in the pixel format, or null. The device owns it
    // until fbuffer_destroy.
    virtual r_context_t* fbuffer_create(oswindow_t* window, uint32_t format) = 0;
    virtual void fbuffer_destroy(r_context_t* context) = 0;
    // A new drawable of kind on item, or null. The device owns it until drawable_destroy.
    virtual r_drawable_t* drawable_create(int kind, c_item_t* item) = 0;
    virtual void drawable_destroy(r_drawable_t* drawable) = 0;

    // Always true.
    bool validate_method(bool flag, const char* first, const char* second) const;

    unsigned path_count = 0;                // entries of paths the driver filled
    gfx_path_t paths[PATH_CAPACITY] = {};   // the render paths the device offers
    r_driver_t* driver = nullptr;           // set by r_driver_t::device_register
    r_context_t* current_context = nullptr;  // the context made current last
    bool driver_flag = false;               // the driver's
    float texel_offset = 0.0f;              // what the front end's gfx_texel_offset answers
    r_device_driver_block_t driver_block;
};

}  // namespace zelvo
