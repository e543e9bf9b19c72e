// Runs the device's life: it starts the video, lists display modes, makes one GL context on an SDL
// window and serves swaps, read-back, buffers and cube drawables through it. The usual order is
// detect, init, pixelformat_choose before the window exists, mode_init, then fbuffer_create.
// context_ is the state the methods share: it is null outside fbuffer_create and fbuffer_destroy,
// and operations that need it test it first. A full-screen choice made before the context exists
// is kept and applied when fbuffer_create runs.
#define GL_GLEXT_PROTOTYPES 1
#include "drivers/gl/gl_device.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <SDL2/SDL.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "drivers/gl/gl_buffer.h"
#include "drivers/gl/gl_context.h"
#include "drivers/gl/gl_cube.h"
#include "drivers/gl/gl_convert.h"
#include "drivers/gl/gl_modes.h"
#include "rendbase/r_drawable.h"
#include "platform/os/os_window.h"
#include "platform/os/os_window_sdl.h"
#include "zxcore/log/message.h"
#include "zxshared/host_api/host_api.h"
#include "zxshared/host_api/oswindow_record.h"
#include "zxshared/process/vprocess.h"

namespace zelvo {

namespace {

// Frames wait for the display's refresh where the display allows it (a desktop), so the
// frame loop does not spin through every core; a display that refuses (Xvfb has no
// refresh) swaps at once. Logs which one the context got.
void choose_swap_interval()
{
    if (SDL_GL_SetSwapInterval(1) == 0) {
        message("[gl] swap interval 1: frames wait for the display's refresh");
        return;
    }
    // Copied at once, because the next SDL call may replace the error text.
    const std::string refusal = SDL_GetError();
    SDL_GL_SetSwapInterval(0);
    message("[gl] swap interval 0: the display does not wait for its refresh (%s)", refusal.c_str());
}

constexpr unsigned COLOUR_OFFSET = 8;  // bytes into the pixel-format request
constexpr unsigned DEPTH_OFFSET = 12;
constexpr unsigned MODE_CAPACITY = 256;  // display modes read
constexpr int BUFFER_KIND_VERTEX = 4;   // the front end's buffer kinds with a device copy
constexpr int BUFFER_KIND_INDEX16 = 8;
constexpr int DRAWABLE_KIND_CUBE = 1;

// Puts the word together byte by byte, lowest first, so neither the alignment of the request nor
// the host's byte order matters: 20 00 00 00 in hex reads as 32.
uint32_t read_word(const uint8_t* bytes)
{
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

// GL 3.0 has framebuffer objects; older contexts need one of the extensions.
void check_version()
{
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    message("[gl] OpenGL %s on %s", version ? version : "?", renderer ? renderer : "?");
    int major = 0;
    // atoi stops at the dot, so "4.6.0" gives 4. Without a version string major stays 0 and the
    // extensions decide.
    if (version) major = std::atoi(version);
    if (major >= 3) return;
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    const bool has_fbo = extensions && (std::strstr(extensions, "GL_ARB_framebuffer_object") ||
                                        std::strstr(extensions, "GL_EXT_framebuffer_object"));
    if (!has_fbo) error("[gl] the context has neither OpenGL 3.0 nor framebuffer objects");
}

}  // namespace

gl_device_t::gl_device_t() { name = "gl"; }

gl_device_t::~gl_device_t()
{
    // The context goes before the video, since deleting it still needs SDL's video. After a
    // shutdown context_ is already null and this step is skipped.
    if (context_) fbuffer_destroy(context_);
    if (is_video_started_) os_video_shutdown();
}

bool gl_device_t::detect()
{
    // A video that has started is not started again, so repeated calls are harmless; after a
    // failure the next call tries again.
    if (!is_video_started_) is_video_started_ = os_video_init("zelvox");
    if (!is_video_started_) error("[gl] the video does not start");
    return is_video_started_;
}

bool gl_device_t::init()
{
    if (!is_video_started_ && !detect()) return false;
    paths[0] = GFX_PATH_ARB2;
    path_count = 1;
    texel_offset = 0.0f;
    read_modes();
    state = STATE_ACTIVE;
    return true;
}

void gl_device_t::shutdown()
{
    // The context is released while the device is still up, before the base class shuts down.
    if (context_) fbuffer_destroy(context_);
    r_device_t::shutdown();
}

void gl_device_t::read_modes()
{
    std::vector<os_display_mode_t> display(MODE_CAPACITY);
    const unsigned count = os_display_modes(display.data(), MODE_CAPACITY);
    // The count is capped at the capacity, so the list never grows past the entries there was room
    // to fill.
    display.resize(count < MODE_CAPACITY ? count : MODE_CAPACITY);
    os_display_mode_t desktop;
    if (!os_display_desktop_mode(&desktop)) {
        // An empty list makes mode_count read the modes again at its next call.
        modes_.clear();
        return;
    }
    modes_ = gl_mode_list(display, desktop);
}

unsigned gl_device_t::mode_count()
{
    if (modes_.empty()) read_modes();
    return static_cast<unsigned>(modes_.size());
}

bool gl_device_t::mode_get(unsigned index, gfx_mode_info_t* mode)
{
    // mode_count also fills the list when it is empty, so this test has to come before modes_ is
    // indexed.
    if (!mode || index >= mode_count()) return false;
    mode->width = modes_[index].width;
    mode->height = modes_[index].height;
    mode->bits_per_pixel = modes_[index].bits_per_pixel;
    mode->refresh = modes_[index].refresh_hz;
    mode->spare = 0;
    return true;
}

bool gl_device_t::mode_init(int index, unsigned, bool full_screen)
{
    // -1 stands for no particular mode and is accepted. It also rules out full screen: index -1
    // with full_screen true leaves is_full_screen_ false.
    if (index != -1 && (index < 0 || static_cast<unsigned>(index) >= mode_count())) {
        error("[gl] mode_init: there is no mode %d", index);
        return false;
    }
    mode_index_ = index;
    is_full_screen_ = full_screen && index >= 0;
    if (context_) apply_full_screen();
    return true;
}

// Relies on mode_init: is_full_screen_ is set only together with an index that was checked against
// the list. Does nothing for a windowed mode or before a context exists.
void gl_device_t::apply_full_screen()
{
    if (!is_full_screen_ || !context_) return;
    const os_display_mode_t& mode = modes_[mode_index_];
    SDL_Window* sdl = context_->window();
    SDL_DisplayMode wanted = {};
    wanted.w = static_cast<int>(mode.width);
    wanted.h = static_cast<int>(mode.height);
    wanted.refresh_rate = static_cast<int>(mode.refresh_hz);
    SDL_DisplayMode closest = {};
    // The conditions run in order and stop at the first failure. The display mode must be set
    // before the window goes full screen, because SDL_WINDOW_FULLSCREEN switches the display to
    // the window's mode.
    if (!SDL_GetClosestDisplayMode(0, &wanted, &closest) || SDL_SetWindowDisplayMode(sdl, &closest) != 0 ||
        SDL_SetWindowFullscreen(sdl, SDL_WINDOW_FULLSCREEN) != 0) {
        error("[gl] the full-screen mode %ux%u can not be set: %s", mode.width, mode.height, SDL_GetError());
        return;
    }
    // Set only after the switch succeeded; it tells mode_shutdown and fbuffer_destroy that there
    // is something to undo.
    is_mode_applied_ = true;
}

void gl_device_t::mode_shutdown()
{
    if (is_mode_applied_ && context_) SDL_SetWindowFullscreen(context_->window(), 0);
    is_mode_applied_ = false;
    mode_index_ = -1;
    is_full_screen_ = false;
}

void gl_device_t::swap_buffers(r_context_t* context)
{
    gl_context_t* gl = static_cast<gl_context_t*>(context);
    // Swaps only for the device's own context; null or another context is ignored.
    if (gl && gl == context_) SDL_GL_SwapWindow(gl->window());
}

// Writes width * height * 3 bytes with the top row first, so rgb must have room for the area, or
// for the whole window when area is null.
bool gl_device_t::get_image(uint8_t* rgb, const rect_t* area)
{
    if (!context_ || !rgb) return false;
    context_->make_current();
    gl_box_t box;
    if (area) {
        box = gl_box_of(*area);
    } else {
        context_->get_window_size(&box.width, &box.height);
    }
    if (box.width <= 0 || box.height <= 0) return false;
    // The window's frame, also while a render target is bound.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    // Reads the frame that is drawn but not yet shown, so the call belongs before swap_buffers. It
    // applies to the framebuffer bound for reading, hence after the bind.
    glReadBuffer(GL_BACK);
    // GL's default alignment of 4 would pad the rows: a width of 5 needs 15 bytes but would take
    // 16, and the row arithmetic below would no longer fit.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(box.x, box.y, box.width, box.height, GL_RGB, GL_UNSIGNED_BYTE, rgb);
    // GL gives the bottom row first.
    const size_t row = static_cast<size_t>(box.width) * 3;
    std::vector<uint8_t> swap(row);
    // Exchanges rows from the outside in: with 5 rows, 0 and 4, then 1 and 3, while row 2 stays.
    for (int top = 0, bottom = box.height - 1; top < bottom; ++top, --bottom) {
        uint8_t* a = rgb + row * top;
        uint8_t* b = rgb + row * bottom;
        std::memcpy(swap.data(), a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, swap.data(), row);
    }
    const bool is_read = glGetError() == GL_NO_ERROR;
    GLint drawn = 0;
    // Binds the read side to whatever is bound for drawing, so that both sides agree again when a
    // render target is active.
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawn);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(drawn));
    return is_read;
}

void gl_device_t::buffer_attach(r_buffer_t* buffer)
{
    if (!buffer || buffer->driver) return;
    // A host function that is not set counts as kind 0, which returns without a message; a buffer
    // that already has a driver part is left alone above.
    const int kind = host_api::gfx_buffer_kind ? host_api::gfx_buffer_kind(buffer) : 0;
    if (kind == 0) return;
    if (kind != BUFFER_KIND_VERTEX && kind != BUFFER_KIND_INDEX16) {
        error("[gl] buffer_attach: buffers of kind %d have no device copy", kind);
        return;
    }
    const int size = host_api::gfx_buffer_size ? host_api::gfx_buffer_size(buffer) : 0;
    if (!context_ || size <= 0) {
        error("[gl] buffer_attach: a buffer of %d bytes can not be attached %s", size,
              context_ ? "" : "without a context");
        return;
    }
    // The new object is not stored here; buffer_detach gets it back from the buffer through
    // gl_buffer_t::of.
    new gl_buffer_t(buffer, context_, kind == BUFFER_KIND_VERTEX ? GL_ARRAY_BUFFER : GL_ELEMENT_ARRAY_BUFFER,
                    static_cast<size_t>(size));
}

void gl_device_t::buffer_detach(r_buffer_t* buffer) { delete gl_buffer_t::of(buffer); }

void gl_device_t::begin_frame() {}

void gl_device_t::end_frame() {}

void gl_device_t::set_gamma(float gamma)
{
    if (context_) SDL_SetWindowBrightness(context_->window(), gamma);
}

// Stores the request as SDL attributes, which act on windows and contexts made later, so it must
// run before the window is created. The answer packs both depths: 32 and 24 give 32 << 8 | 24 =
// 0x2018.
bool gl_device_t::pixelformat_choose(const uint8_t* request, uint32_t* format)
{
    if (!request || !format) return false;
    const uint32_t colour = read_word(request + COLOUR_OFFSET);
    const uint32_t depth = read_word(request + DEPTH_OFFSET);
    if ((colour != 32 && colour != 16) || (depth != 24 && depth != 16)) {
        error("[gl] no pixel format of %u colour and %u depth bits", colour, depth);
        return false;
    }
    // 16-bit colour is split 5-6-5, so green has its own size below.
    const int channel = colour == 32 ? 8 : 5;
    // The chain stops at the first refusal, so SDL_GetError names the attribute call that failed.
    const bool is_set = SDL_GL_SetAttribute(SDL_GL_RED_SIZE, channel) == 0 &&
                        SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, colour == 32 ? 8 : 6) == 0 &&
                        SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, channel) == 0 &&
                        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, static_cast<int>(depth)) == 0 &&
                        SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8) == 0 &&
                        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1) == 0;
    if (!is_set) {
        error("[gl] the pixel format can not be set: %s", SDL_GetError());
        return false;
    }
    *format = colour << 8 | depth;
    return true;
}

r_context_t* gl_device_t::fbuffer_create(oswindow_t* window, uint32_t)
{
    if (context_) {
        error("[gl] fbuffer_create: the device has a context already");
        return nullptr;
    }
    SDL_Window* sdl = window ? os_window_sdl_window(window->native) : nullptr;
    // SDL can make a GL context only on a window created with the OpenGL flag.
    if (!sdl || !(SDL_GetWindowFlags(sdl) & SDL_WINDOW_OPENGL)) {
        error("[gl] fbuffer_create: the window can not be drawn with OpenGL");
        return nullptr;
    }
    SDL_GLContext gl = SDL_GL_CreateContext(sdl);
    if (!gl) {
        error("[gl] fbuffer_create: no OpenGL context: %s", SDL_GetError());
        return nullptr;
    }
    if (SDL_GL_MakeCurrent(sdl, gl) != 0) {
        error("[gl] fbuffer_create: the context can not be made current: %s", SDL_GetError());
        SDL_GL_DeleteContext(gl);
        return nullptr;
    }
    // Both calls act on the current context, so they follow SDL_GL_MakeCurrent.
    check_version();
    choose_swap_interval();
    context_ = new gl_context_t(this, sdl, gl);
    if (!context_) {
        SDL_GL_DeleteContext(gl);
        return nullptr;
    }
    context_->make_current();
    // Held for as long as the context exists and released by fbuffer_destroy. The failure returns
    // above all come before it, so they have nothing to unlock.
    if (guard_) guard_->lock();
    // Needs context_ for its window, so it can not run earlier.
    apply_full_screen();
    host_api::gfx_set_rendering_device(this);
    return context_;
}

// Undoes fbuffer_create: the host forgets the device first, the window leaves full screen while
// the context can still name it, and the guard is released last. A null or foreign context changes
// nothing.
void gl_device_t::fbuffer_destroy(r_context_t* context)
{
    if (!context || context != context_) return;
    host_api::gfx_set_rendering_device(nullptr);
    if (is_mode_applied_) SDL_SetWindowFullscreen(context_->window(), 0);
    is_mode_applied_ = false;
    if (current_context == context_) current_context = nullptr;
    gl_context_t* doomed = context_;
    // Cleared before the deletion, so a call that reaches the device meanwhile finds no context
    // instead of a half-deleted one.
    context_ = nullptr;
    delete doomed;
    if (guard_) guard_->unlock();
}

r_drawable_t* gl_device_t::drawable_create(int kind, c_item_t* item)
{
    if (kind != DRAWABLE_KIND_CUBE) {
        error("[gl] drawable_create: no drawables of kind %d", kind);
        return nullptr;
    }
    if (!context_) {
        error("[gl] drawable_create: the device has no context");
        return nullptr;
    }
    return gl_cube_t::create(context_, item);
}

// A cube's destructor makes its context current, so drawables have to be destroyed before
// fbuffer_destroy.
void gl_device_t::drawable_destroy(r_drawable_t* drawable) { delete drawable; }

gl_driver_t::gl_driver_t() { name = "gl"; }

void gl_driver_t::init() {}

}  // namespace zelvo
