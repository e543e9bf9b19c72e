// The recording fake of a graphics device.
//
// fake_device_t implements every operation of r_device_t by appending a call record
// (fake_call.h) and answering from its scripts: a mode list; mode_init, pixelformat_choose
// and fbuffer_create refused on chosen attempts (counted from 1 over the device's life);
// a pixel-format answer; a frame size for get_image, whose bytes follow
// fake_image_byte. It counts swaps, frames begun and ended, buffer attaches and detaches,
// and keeps the buffers attached now. fbuffer_create makes a fake_context_t, and
// drawable_create a fake_drawable_t on the current context (null without one), that the
// device owns until fbuffer_destroy or drawable_destroy (or its own destruction). init
// answers init_answer and, when true, makes the device active.
#pragma once

#include <set>
#include <vector>

#include "rendbase/r_device.h"
#include "rendbase/testing/fake_call.h"

namespace zelvo {

class fake_context_t;
class fake_drawable_t;

// The byte get_image writes for channel (0 red, 1 green, 2 blue) of the pixel at x, y
// (from the frame's top left).
uint8_t fake_image_byte(unsigned x, unsigned y, unsigned channel);

class fake_device_t : public r_device_t {
public:
    // A shut-down graphics device named name (the text must outlive the device).
    explicit fake_device_t(const char* name = "fake");
    // Deletes the drawables and contexts it made that were not destroyed.
    ~fake_device_t() override;

    bool detect() override;
    bool init() override;
    void shutdown() override;
    void suspend() override;
    void revive() override;
    void handler() override;
    const char* driver_name() const override;
    unsigned mode_count() override;
    bool mode_get(unsigned index, gfx_mode_info_t* mode) override;
    bool mode_init(int index, unsigned refresh, bool full_screen) override;
    void mode_shutdown() override;
    void swap_buffers(r_context_t* context) override;
    bool get_image(uint8_t* rgb, const rect_t* area) override;
    void buffer_attach(r_buffer_t* buffer) override;
    void buffer_detach(r_buffer_t* buffer) override;
    void begin_frame() override;
    void end_frame() override;
    void set_gamma(float gamma) override;
    bool pixelformat_choose(const uint8_t* request, uint32_t* format) override;
    r_context_t* fbuffer_create(oswindow_t* window, uint32_t format) override;
    void fbuffer_destroy(r_context_t* context) override;
    r_drawable_t* drawable_create(int kind, c_item_t* item) override;
    void drawable_destroy(r_drawable_t* drawable) override;

    // Scripts.
    bool detect_answer = true;
    bool init_answer = true;
    std::vector<gfx_mode_info_t> modes;
    std::set<unsigned> mode_init_refusals;    // attempts refused, from 1
    std::set<unsigned> pixelformat_refusals;  // attempts refused, from 1
    std::set<unsigned> fbuffer_refusals;      // attempts refused, from 1
    std::set<unsigned> drawable_refusals;     // attempts refused, from 1
    uint32_t pixel_format = 0x2018;           // what pixelformat_choose answers
    unsigned image_width = 4;                 // the frame get_image reads
    unsigned image_height = 2;

    // What happened.
    fake_call_log_t calls;
    unsigned mode_init_attempts = 0;
    unsigned pixelformat_attempts = 0;
    unsigned fbuffer_attempts = 0;
    unsigned drawable_attempts = 0;
    unsigned swaps = 0;
    unsigned frames_begun = 0;
    unsigned frames_ended = 0;
    unsigned attaches = 0;
    unsigned detaches = 0;
    std::vector<r_buffer_t*> attached;     // attached now, in attach order
    std::vector<fake_context_t*> contexts;  // made and not destroyed
    std::vector<fake_drawable_t*> drawables;  // made and not destroyed
};

}  // namespace zelvo
