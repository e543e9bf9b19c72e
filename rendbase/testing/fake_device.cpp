/*
 * Stands in for graphics hardware by logging calls and giving scripted answers. Operations other
 * than driver_name append their record to calls before doing anything else, so refused attempts
 * show in the log too. Refusals are looked up by a running attempt number, which tests preset
 * through the public sets. Contexts and drawables go into owning lists when created and leave them
 * when destroyed; a drawable needs a current context, so one must be made current first.
 */
#include "rendbase/testing/fake_device.h"

#include <algorithm>
#include <cmath>

#include "rendbase/testing/fake_context.h"
#include "rendbase/testing/fake_drawable.h"
#include "zxcore/geometry/projection.h"

namespace zelvo {

// The sum wraps modulo 256 in the cast: x 1, y 2, channel 2 gives 3 + 58 + 202 = 263, stored as 7.
uint8_t fake_image_byte(unsigned x, unsigned y, unsigned channel)
{
    return uint8_t(x * 3 + y * 29 + channel * 101);
}

fake_device_t::fake_device_t(const char* name) { this->name = name; }

fake_device_t::~fake_device_t()
{
    // Drawables go first, so a context still listed outlives the drawables made on it.
    for (fake_drawable_t* drawable : drawables) delete drawable;
    for (fake_context_t* context : contexts) delete context;
}

bool fake_device_t::detect()
{
    calls.add("detect");
    return detect_answer;
}

bool fake_device_t::init()
{
    calls.add("init");
    if (!init_answer) return false;
    // The device is already active when the base's init runs, and the base's result is the answer.
    // A scripted refusal returns earlier and leaves the state alone.
    state = STATE_ACTIVE;
    return r_device_t::init();
}

void fake_device_t::shutdown()
{
    calls.add("shutdown");
    r_device_t::shutdown();
}

void fake_device_t::suspend()
{
    calls.add("suspend");
    r_device_t::suspend();
}

void fake_device_t::revive()
{
    calls.add("revive");
    r_device_t::revive();
}

void fake_device_t::handler() { calls.add("handler"); }

const char* fake_device_t::driver_name() const { return "fake"; }

unsigned fake_device_t::mode_count()
{
    calls.add("mode_count");
    return unsigned(modes.size());
}

bool fake_device_t::mode_get(unsigned index, gfx_mode_info_t* mode)
{
    calls.add("mode_get").values = {double(index)};
    // An index past the list leaves the caller's mode untouched, though the call is still
    // recorded.
    if (index >= modes.size()) return false;
    *mode = modes[index];
    return true;
}

bool fake_device_t::mode_init(int index, unsigned refresh, bool full_screen)
{
    calls.add("mode_init").values = {double(index), double(refresh), double(full_screen)};
    // The increment comes first, so attempts number from 1 and refused ones count too: with
    // refusals {1, 2} the third call succeeds.
    return mode_init_refusals.count(++mode_init_attempts) == 0;
}

void fake_device_t::mode_shutdown() { calls.add("mode_shutdown"); }

void fake_device_t::swap_buffers(r_context_t* context)
{
    calls.add("swap_buffers").objects = {context};
    ++swaps;
}

bool fake_device_t::get_image(uint8_t* rgb, const rect_t* area)
{
    fake_call_t& call = calls.add_record("get_image", area);
    unsigned left = 0, top = 0, width = image_width, height = image_height;
    if (area) {
        call.values = {area->left, area->right, area->top, area->bottom};
        // Edges may come in either order. Left 1, right 3, top 1, bottom 0 reads two pixels of row
        // 0, starting at x 1.
        left = unsigned(std::min(area->left, area->right));
        top = unsigned(std::min(area->top, area->bottom));
        width = unsigned(std::fabs(area->right - area->left));
        height = unsigned(std::fabs(area->bottom - area->top));
    }
    // Rows are packed without padding, so rgb must hold width * height * 3 bytes, 24 for the
    // default 4 by 2 frame.
    for (unsigned y = 0; y < height; ++y)
        for (unsigned x = 0; x < width; ++x)
            for (unsigned c = 0; c < 3; ++c) *rgb++ = fake_image_byte(left + x, top + y, c);
    return true;
}

void fake_device_t::buffer_attach(r_buffer_t* buffer)
{
    calls.add("buffer_attach").objects = {buffer};
    ++attaches;
    attached.push_back(buffer);
}

void fake_device_t::buffer_detach(r_buffer_t* buffer)
{
    calls.add("buffer_detach").objects = {buffer};
    ++detaches;
    // A buffer attached twice loses one entry per detach; an unknown one only raises the count.
    const auto found = std::find(attached.begin(), attached.end(), buffer);
    if (found != attached.end()) attached.erase(found);
}

void fake_device_t::begin_frame()
{
    calls.add("begin_frame");
    ++frames_begun;
}

void fake_device_t::end_frame()
{
    calls.add("end_frame");
    ++frames_ended;
}

void fake_device_t::set_gamma(float gamma) { calls.add("set_gamma").values = {gamma}; }

bool fake_device_t::pixelformat_choose(const uint8_t* request, uint32_t* format)
{
    fake_call_t& call = calls.add("pixelformat_choose");
    // A non-null request must supply the full GFX_PIXELFORMAT_REQUEST_SIZE bytes, as all are
    // copied.
    if (request) call.record.assign(request, request + GFX_PIXELFORMAT_REQUEST_SIZE);
    call.has_record = request != nullptr;
    if (pixelformat_refusals.count(++pixelformat_attempts) != 0) return false;
    if (format) *format = pixel_format;
    return true;
}

r_context_t* fake_device_t::fbuffer_create(oswindow_t* window, uint32_t format)
{
    fake_call_t& call = calls.add("fbuffer_create");
    call.objects = {window};
    call.values = {double(format)};
    if (fbuffer_refusals.count(++fbuffer_attempts) != 0) return nullptr;
    fake_context_t* context = new fake_context_t(this);
    if (context) contexts.push_back(context);
    return context;
}

void fake_device_t::fbuffer_destroy(r_context_t* context)
{
    calls.add("fbuffer_destroy").objects = {context};
    const auto found = std::find(contexts.begin(), contexts.end(), context);
    // A context this device did not make is recorded but never deleted here.
    if (found == contexts.end()) return;
    contexts.erase(found);
    // Cleared before the delete so the device keeps no pointer to a freed context.
    if (current_context == context) current_context = nullptr;
    delete context;
}

r_drawable_t* fake_device_t::drawable_create(int kind, c_item_t* item)
{
    fake_call_t& call = calls.add("drawable_create");
    call.values = {double(kind)};
    call.objects = {item};
    // The attempt is counted before the context check, so a call without a current context uses up
    // a number too.
    if (drawable_refusals.count(++drawable_attempts) != 0 || !current_context) return nullptr;
    fake_drawable_t* drawable = new fake_drawable_t(current_context, item);
    if (drawable) drawables.push_back(drawable);
    return drawable;
}

void fake_device_t::drawable_destroy(r_drawable_t* drawable)
{
    calls.add("drawable_destroy").objects = {drawable};
    const auto found = std::find(drawables.begin(), drawables.end(), drawable);
    if (found == drawables.end()) return;
    drawables.erase(found);
    delete drawable;
}

}  // namespace zelvo
