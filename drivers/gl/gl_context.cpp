// Carries the engine's render state into one SDL GL context. Most setters translate an engine
// value into its GL constant and pass it on at once, reporting an unknown value one time and
// leaving the state as it was. Lights, the material and texture generation are only stored here.
// The current view is kept because both the projection and the front face are derived from it, and
// the model-view matrix is kept beside it. Textures and programs live in tables whose GL objects
// need this context current, which sets the order of construction and teardown.
#define GL_GLEXT_PROTOTYPES 1
#include "drivers/gl/gl_context.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstring>

#include "drivers/gl/gl_convert.h"
#include "drivers/gl/gl_device.h"
#include "rendbase/r_driver_enums.h"
#include "zxcore/log/message.h"
#include "zxshared/render/r_light.h"
#include "zxshared/resource/c_item.h"

namespace zelvo {

namespace {

constexpr unsigned LIGHT_COUNT = 8;

const mat4_t& identity()
{
    static const mat4_t matrix = [] {
        mat4_t m;
        // Entries 0, 5, 10 and 15, the multiples of 5, form the diagonal of a 4x4 matrix.
        for (unsigned i = 0; i < 16; ++i) m.m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
        return m;
    }();
    return matrix;
}

float clamp_unit(float value) { return std::clamp(value, 0.0f, 1.0f); }

}  // namespace

gl_context_t::gl_context_t(gl_device_t* device, SDL_Window* window, SDL_GLContext gl)
    : r_context_t(device), window_(window), gl_(gl), textures_(this)
{
    model_view_ = identity();
    // Must come before the calls below: without a current context `glGetString` has no extension
    // list to give and the state calls of `reset_state` have nothing to act on.
    make_current();
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    textures_.set_s3tc(extensions && std::strstr(extensions, "GL_EXT_texture_compression_s3tc"));
    reset_state();
}

gl_context_t::~gl_context_t()
{
    // The tables delete GL objects, so the context is made current first and the tables are
    // emptied here, before the context is deleted. Left to the member destructors, that would
    // happen after the context is gone.
    SDL_GL_MakeCurrent(window_, gl_);
    programs_.clear();
    textures_.clear();
    SDL_GL_MakeCurrent(window_, nullptr);
    SDL_GL_DeleteContext(gl_);
}

void gl_context_t::report_once(const std::string& text)
{
    // `insert` reports true only for a text not yet in the set, so a bad value passed in every
    // frame is logged once. The value is part of the text, so another bad value gets its own
    // message.
    if (reported_.insert(text).second) error("%s", text.c_str());
}

bool gl_context_t::make_current()
{
    // The SDL switch is skipped when this context is already current, but the base class is told
    // either way. After a failed switch the base is not called and keeps its previous state.
    if (SDL_GL_GetCurrentContext() != gl_ && SDL_GL_MakeCurrent(window_, gl_) != 0) {
        error("[gl] the context can not be made current: %s", SDL_GetError());
        return false;
    }
    return r_context_t::make_current();
}

// Sets the GL state and the members that mirror it together. A state changed in only one of the
// two would make later calls work from a wrong picture.
void gl_context_t::reset_state()
{
    glDisable(GL_BLEND);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_FOG);
    glDisable(GL_LIGHTING);
    glBlendFunc(GL_ONE, GL_ZERO);
    glBlendColor(0, 0, 0, 0);
    glAlphaFunc(GL_ALWAYS, 0);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    glDepthRange(0, 1);
    glPolygonOffset(0, 0);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glCullFace(GL_BACK);
    // The engine's geometry faces the viewer with its triangles wound clockwise: the road,
    // terrain and building builders and the models as stored.
    is_front_clockwise_ = true;
    apply_front_face();
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glClearColor(0, 0, 0, 0);
    glClearDepth(1);
    glClearStencil(0);
    glUseProgram(0);
    // Counts down so that texture unit 0 is the active one when the loop ends.
    for (int unit = 7; unit >= 0; --unit) {
        glActiveTexture(GL_TEXTURE0 + unit);
        glBindTexture(GL_TEXTURE_2D, 0);
        glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glColor4f(1, 1, 1, 1);
    vertex_item_ = fragment_item_ = nullptr;
    streams_ = r_vertex_stream_t();
    stream_slot_count_ = 0;
    indices_ = r_index_stream_t();
    viewport_t full;
    int width = 0, height = 0;
    get_window_size(&width, &height);
    full.rect = {0.0f, static_cast<float>(width), static_cast<float>(height), 0.0f};
    // Replaces the view left from before, so the projection and the front face, which was set
    // above from the old view, are worked out again from the new one.
    viewport(&full);
    model_view_ = identity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void gl_context_t::blend_func(unsigned source, unsigned destination)
{
    const unsigned s = gl_blend_factor(source), d = gl_blend_factor(destination);
    // A result of 0 marks an unknown factor, but `GL_ZERO` is 0 as well. The engine value is
    // therefore compared with `R_BLEND_ZERO` to tell the two apart.
    if ((!s && source != R_BLEND_ZERO) || (!d && destination != R_BLEND_ZERO)) {
        report_once("[gl] blend_func: unknown factor " + std::to_string(!s ? source : destination));
        return;
    }
    // Choosing a function also switches blending on; `disable` turns it off again. The alpha,
    // depth, cull and depth offset setters work the same way.
    glEnable(GL_BLEND);
    glBlendFunc(s, d);
}

void gl_context_t::blend_color(const vec4_t& color) { glBlendColor(color.x, color.y, color.z, color.w); }

void gl_context_t::alpha_func(unsigned function, float reference)
{
    const unsigned f = gl_compare(function);
    // GL's compare constants start at 0x0200, so 0 is free to mean unknown.
    if (!f) {
        report_once("[gl] alpha_func: unknown compare function " + std::to_string(function));
        return;
    }
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(f, reference);
}

void gl_context_t::polygon_mode(unsigned mode)
{
    static const GLenum modes[] = {GL_FILL, GL_LINE, GL_POINT};
    if (mode >= 3) {
        report_once("[gl] polygon_mode: unknown mode " + std::to_string(mode));
        return;
    }
    glPolygonMode(GL_FRONT_AND_BACK, modes[mode]);
}

void gl_context_t::cull_mode(unsigned face)
{
    glEnable(GL_CULL_FACE);
    // Any value other than `R_FACE_FRONT` culls back faces.
    glCullFace(face == R_FACE_FRONT ? GL_FRONT : GL_BACK);
}

void gl_context_t::front_face(unsigned winding)
{
    // Only 1 means clockwise; any other value gives counter-clockwise.
    is_front_clockwise_ = winding == 1;
    apply_front_face();
}

// The comparison works as an exclusive or: clockwise in a plain view gives `GL_CW`, clockwise in a
// mirrored view gives `GL_CCW`, and counter-clockwise in a mirrored view gives `GL_CW`. It has to
// run again whenever the winding or the view changes.
void gl_context_t::apply_front_face()
{
    // A mirrored view reverses the winding of everything drawn in it.
    glFrontFace(is_front_clockwise_ != viewport_.driver_flag ? GL_CW : GL_CCW);
}

void gl_context_t::color_mask(bool red, bool green, bool blue, bool alpha) { glColorMask(red, green, blue, alpha); }

void gl_context_t::depth_func(unsigned function)
{
    const unsigned f = gl_compare(function);
    if (!f) {
        report_once("[gl] depth_func: unknown compare function " + std::to_string(function));
        return;
    }
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(f);
}

void gl_context_t::depth_mask(bool write) { glDepthMask(write ? GL_TRUE : GL_FALSE); }

void gl_context_t::depth_range(float near, float far)
{
    // Kept in the view as well, so that a viewport query returns the range in force. The next
    // `viewport` call replaces it.
    viewport_.depth_near = clamp_unit(near);
    viewport_.depth_far = clamp_unit(far);
    glDepthRange(viewport_.depth_near, viewport_.depth_far);
}

void gl_context_t::depth_offset(float factor, float units)
{
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(factor, units);
}

void gl_context_t::enable(unsigned capability)
{
    const unsigned cap = gl_capability(capability);
    if (cap)
        glEnable(cap);
    else
        report_once("[gl] enable: unknown capability " + std::to_string(capability));
}

void gl_context_t::disable(unsigned capability)
{
    const unsigned cap = gl_capability(capability);
    if (cap)
        glDisable(cap);
    else
        report_once("[gl] disable: unknown capability " + std::to_string(capability));
}

void gl_context_t::fog(const r_fog_t* fog)
{
    if (!fog) {
        glDisable(GL_FOG);
        return;
    }
    static const GLint modes[] = {GL_LINEAR, GL_EXP, GL_EXP2};
    // A mode of 3 or more falls back to `GL_EXP2`, which also keeps the table from being read past
    // its end.
    glFogi(GL_FOG_MODE, fog->mode < 3 ? modes[fog->mode] : GL_EXP2);
    glFogf(GL_FOG_DENSITY, fog->density);
    const float color[4] = {fog->color.x, fog->color.y, fog->color.z, fog->color.w};
    glFogfv(GL_FOG_COLOR, color);
    glEnable(GL_FOG);
}

// Keeps a copy and makes no GL call, so the caller's light need not outlive the call. An index of
// 8 or more and a null light are ignored.
void gl_context_t::light(unsigned index, const r_light_t* light)
{
    if (index >= LIGHT_COUNT || !light) return;
    lights_[index] = *light;
}

void gl_context_t::material(const r_fixed_material_t* material)
{
    if (material) material_ = *material;
}

void gl_context_t::color_material(bool) {}

void gl_context_t::light_model_color(bool) {}

void gl_context_t::light_model_local_viewer(bool) {}

// The code decides what `answer` must point to: a `bool`, a `viewport_t` or an `unsigned`. Nothing
// checks the type, and an unknown code leaves the target untouched.
void gl_context_t::query(int code, void* answer)
{
    if (!answer) return;
    switch (code) {
    case R_QUERY_CUBE_MAPS:
    case R_QUERY_CONST_BLEND:
        *static_cast<bool*>(answer) = true;
        break;
    case R_QUERY_VIEWPORT:
        *static_cast<viewport_t*>(answer) = viewport_;
        break;
    case R_QUERY_TRIANGLES:
        *static_cast<unsigned*>(answer) = stats[STAT_TRIANGLES];
        break;
    case R_QUERY_VERTICES:
        *static_cast<unsigned*>(answer) = stats[STAT_VERTICES];
        break;
    case R_QUERY_DRAWS:
        *static_cast<unsigned*>(answer) = stats[STAT_DRAWS];
        break;
    default:
        report_once("[gl] query: unknown code " + std::to_string(code));
        break;
    }
}

void gl_context_t::clear_color(const vec4_t& color) { glClearColor(color.x, color.y, color.z, color.w); }

void gl_context_t::clear_depth(float depth) { glClearDepth(clamp_unit(depth)); }

// `glClear` obeys the write masks, so after `depth_mask(false)` a depth clear would do nothing.
// The masks are saved, opened fully for the clear and put back. The scissor box is not lifted:
// with scissoring on, only its area is cleared.
void gl_context_t::clear(bool color, bool depth, bool stencil)
{
    GLboolean color_write[4];
    GLboolean depth_write = GL_TRUE;
    GLint stencil_write = ~0;
    glGetBooleanv(GL_COLOR_WRITEMASK, color_write);
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depth_write);
    glGetIntegerv(GL_STENCIL_WRITEMASK, &stencil_write);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glStencilMask(~0u);
    const GLbitfield mask =
        (color ? GL_COLOR_BUFFER_BIT : 0) | (depth ? GL_DEPTH_BUFFER_BIT : 0) | (stencil ? GL_STENCIL_BUFFER_BIT : 0);
    if (mask) glClear(mask);
    glColorMask(color_write[0], color_write[1], color_write[2], color_write[3]);
    glDepthMask(depth_write);
    glStencilMask(static_cast<GLuint>(stencil_write));
}

// Recorded only, with no GL call; a stage or coordinate outside the tables is ignored.
void gl_context_t::texgen(unsigned stage, unsigned coordinate, unsigned mode)
{
    if (stage < TEXGEN_STAGES && coordinate < TEXGEN_COORDINATES) texgen_modes_[stage][coordinate] = mode;
}

void gl_context_t::texgen_plane(unsigned stage, unsigned coordinate, unsigned, const vec4_t& plane)
{
    if (stage < TEXGEN_STAGES && coordinate < TEXGEN_COORDINATES) texgen_planes_[stage][coordinate] = plane;
}

void gl_context_t::begin_statechange() {}

void gl_context_t::end_statechange() {}

void gl_context_t::viewport(const viewport_t* view)
{
    if (!view) return;
    // Taken over before anything else, because `apply_projection` and `apply_front_face` at the
    // end read the stored view and not the argument.
    viewport_ = *view;
    viewport_.depth_near = clamp_unit(view->depth_near);
    viewport_.depth_far = clamp_unit(view->depth_far);
    const gl_box_t box = gl_box_of(view->rect);
    glViewport(box.x, box.y, box.width, box.height);
    glDepthRange(viewport_.depth_near, viewport_.depth_far);
    if (view->scissor) {
        const gl_box_t scissor = gl_box_of(view->scissor_rect);
        glScissor(scissor.x, scissor.y, scissor.width, scissor.height);
        glEnable(GL_SCISSOR_TEST);
    } else {
        glDisable(GL_SCISSOR_TEST);
    }
    apply_projection();
    apply_front_face();
}

// An orthographic view comes first, then a perspective one with a field of view above 0. With
// neither, the identity is loaded and vertices pass through unprojected.
void gl_context_t::apply_projection()
{
    mat4_t projection = identity();
    const viewport_t& v = viewport_;
    if (v.orthographic) {
        r_ortho_projection_matrix(&projection, v.ortho_rect, v.near_distance, v.far_distance);
    } else if (v.fov > 0.0f) {
        r_frustum_projection_matrix(&projection, v.rect, v.near_distance, v.far_distance, v.fov);
    }
    glMatrixMode(GL_PROJECTION);
    // The transposing load takes the matrix row by row, the way `mat4_t` stores it here.
    // Afterwards the mode returns to model-view, so that the projection is not left as the target
    // of later matrix calls.
    glLoadTransposeMatrixf(projection.m);
    glMatrixMode(GL_MODELVIEW);
}

void gl_context_t::matrix_load(unsigned kind, const mat4_t* matrix)
{
    if (kind != 0) {
        report_once("[gl] matrix_load: unknown matrix kind " + std::to_string(kind));
        return;
    }
    // The matrix is copied, and null stands for the identity, which is how `matrix_identity`
    // works.
    model_view_ = matrix ? *matrix : identity();
    glMatrixMode(GL_MODELVIEW);
    glLoadTransposeMatrixf(model_view_.m);
}

void gl_context_t::matrix_identity(unsigned kind) { matrix_load(kind, nullptr); }

bool gl_context_t::hw_load(c_item_t* item)
{
    // Only textures get a hardware copy here; any other item, null included, is logged and
    // refused.
    if (gl_texture_table_t::is_texture(item)) {
        make_current();
        return textures_.load(item);
    }
    error("[gl] hw_load: no hardware copy can be made of '%s'", item ? item->get_name() : "(null)");
    return false;
}

void gl_context_t::hw_free(c_item_t* item)
{
    if (gl_texture_table_t::is_texture(item)) {
        make_current();
        textures_.free(item);
        return;
    }
    // The selected programs are forgotten before the table frees them, so no later draw can reach
    // a freed item through these pointers.
    if (item == vertex_item_) vertex_item_ = nullptr;
    if (item == fragment_item_) fragment_item_ = nullptr;
    programs_.free(item);
}

// Goes to the texture table directly, without the item type check of `hw_free`.
void gl_context_t::drawable_hw_free(c_item_t* item)
{
    make_current();
    textures_.free(item);
}

void gl_context_t::get_window_size(int* width, int* height)
{
    int w = 0, h = 0;
    // Gives the size in pixels, which is what `glViewport` needs; on a high-DPI display it can be
    // larger than the window's size. Either pointer may be null.
    SDL_GL_GetDrawableSize(window_, &w, &h);
    if (width) *width = w;
    if (height) *height = h;
}

void gl_context_t::begin_update(gfx_path_t path)
{
    make_current();
    render_path = path;
}

void gl_context_t::end_update() {}

void gl_context_t::context_copy(r_context_t*, unsigned)
{
    report_once("[gl] context_copy: a device has one context; nothing is copied");
}

void* gl_context_t::get_surface_object() { return gl_; }

void gl_context_t::flush() { glFlush(); }

}  // namespace zelvo
