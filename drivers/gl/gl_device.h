// The "gl" graphics driver and its one device.
//
// gl_driver_t is the driver the "gl" plug-in registers; gl_device_t, also named "gl", is
// the display as SDL2 and OpenGL (Mesa) give it: its video modes (gl_modes.h), the pixel
// format requested through SDL's GL attributes, one frame-buffer context on a rendering
// window (gl_context.h), buffer swaps, read-back of the frame and the window's gamma. The
// device offers render path 5 (GLSL programs with the legacy vertex arrays).
//
// A context locks the plug-in's guard process while it exists, so the library stays loaded
// until the application has destroyed it.
//
// Detecting the device starts SDL's video (counted: the plug-in stops it once when it
// goes); the pixel format must be chosen before the rendering window is made, because SDL
// applies its GL attributes when it creates a window. While its context exists the device
// is the host's rendering device.
#pragma once

#include <vector>

#include "platform/os/os_display.h"
#include "rendbase/r_device.h"
#include "rendbase/r_driver.h"

namespace zelvo {

class gl_context_t;
class vprocess_t;

// Owned by the plug-in, which registers it with the driver and the host's device table.
class gl_device_t : public r_device_t {
public:
    gl_device_t();
    // Destroys a context still open and stops the video this device started.
    ~gl_device_t() override;

    // Starts SDL's video; false (logged) when it cannot start.
    bool detect() override;
    // Active (state 0) with the path list {5}; true.
    bool init() override;
    // Shuts down; the context, when one is left, is destroyed first.
    void shutdown() override;
    const char* driver_name() const override { return "gl"; }

    // The modes of gl_modes.h, read when the device starts.
    unsigned mode_count() override;
    bool mode_get(unsigned index, gfx_mode_info_t* mode) override;
    // Remembers the mode: -1 (a window) or a valid index answers true, another index false
    // (logged). A full-screen mode is applied to the window once it exists.
    bool mode_init(int index, unsigned refresh, bool full_screen) override;
    // Forgets the mode; a window in full screen returns to the desktop's mode.
    void mode_shutdown() override;
    void swap_buffers(r_context_t* context) override;
    // The back buffer as 24-bit RGB, rows from the top. false without a context.
    bool get_image(uint8_t* rgb, const rect_t* area) override;
    // Buffers of kinds 4 and 8 get a device copy (gl_buffer.h) in the context; kind 0 is
    // drawn from its memory. Other kinds are logged. A buffer attached already is left.
    void buffer_attach(r_buffer_t* buffer) override;
    void buffer_detach(r_buffer_t* buffer) override;
    void begin_frame() override;
    void end_frame() override;
    // The window's brightness; a refusal is ignored.
    void set_gamma(float gamma) override;
    // Colour bits (32 or 16) at byte 8 of the request, depth bits (24 or 16) at byte 12,
    // little-endian: sets SDL's GL attributes (with 8 stencil bits and double buffering)
    // and answers colour << 8 | depth. Other values are refused with an error.
    bool pixelformat_choose(const uint8_t* request, uint32_t* format) override;
    // A GL context on the window's layer window, made current, and this device the
    // rendering device; null (logged) when the window has none or GL refuses. One context
    // at a time.
    r_context_t* fbuffer_create(oswindow_t* window, uint32_t format) override;
    // The device stops being the rendering device, then the context goes.
    void fbuffer_destroy(r_context_t* context) override;
    // Kind 1 on a cube texture object: a cube render target (gl_cube.h). Other kinds, or
    // a device without its context: null, logged.
    r_drawable_t* drawable_create(int kind, c_item_t* item) override;
    void drawable_destroy(r_drawable_t* drawable) override;

    gl_context_t* context() const { return context_; }
    // The guard process that each context locks; null for none.
    void set_guard(vprocess_t* guard) { guard_ = guard; }

private:
    void read_modes();
    void apply_full_screen();

    gl_context_t* context_ = nullptr;
    vprocess_t* guard_ = nullptr;
    bool is_video_started_ = false;
    std::vector<os_display_mode_t> modes_;
    int mode_index_ = -1;
    bool is_full_screen_ = false;
    bool is_mode_applied_ = false;  // the window took a full-screen mode
};

// The driver "gl". Owned by the plug-in.
class gl_driver_t : public r_driver_t {
public:
    gl_driver_t();
    // Nothing to prepare: the device starts when the application initialises it.
    void init() override;
    // Registers the device with this driver.
    bool add_device(gl_device_t* device) { return device_register(device); }
};

}  // namespace zelvo
