/*
 * Adds textured drawing to the driver fixture: a second archive with two small programs, bitmaps
 * and texture objects built in memory, and helpers that draw with them. A test makes a map, wraps
 * it in a texture object with eight setting bytes, and passes that to draw_textured(), or passes a
 * cube to draw_cube_sample(). What the make_ methods create is kept in held_, so the raw pointers
 * they return are good until TearDown. SetUp opens a window of 320 by 240, and the tests' pixel
 * positions rely on that size.
 */
#include "gl_texture_support.h"

#include <cstring>

#include "host/gfx_bitmap.h"
#include "host/gfx_front.h"
#include "host/mm_api.h"
#include "rendbase/r_param.h"
#include "tools/qar/zip_writer.h"
#include "zxcore/files/ufs.h"
#include "zxshared/render/packet_format.h"
#include "zxshared/render/texobj.h"
#include "zxshared/render/viewport.h"
#include "zxshared/resource/c_item.h"
#include "zxshared/resource/c_item_lock.h"

// What the system's libraries keep under the X11 driver: the D-Bus connection SDL opens
// and what Mesa's GLX keeps (as in the driver's tests).
extern "C" const char* __lsan_default_suppressions()
{
    // LeakSanitizer calls this function by its fixed name and reads one pattern per line.
    return "leak:libdbus-1.so\nleak:libGLX_mesa.so\n";
}

namespace zelvo {

namespace {

constexpr unsigned REQUEST_ANONYMOUS = 0;

const char* const TEXTURE_VERTEX =
    "#version 120\n"
    "#var float4x4 mvp : $vin.mvp : c[0], 4 : -1 : 1\n"
    "#var float4 position : $vin.POSITION : POSITION : 0 : 1\n"
    "#var float2 uv : $vin.TEXCOORD0 : TEXCOORD0 : 1 : 1\n"
    "uniform mat4 mvp;\n"
    "varying vec2 v_uv;\n"
    "void main() { gl_Position = mvp * gl_Vertex; v_uv = gl_MultiTexCoord0.xy; }\n";

// The sampler is bound to unit 2, and the cube program's to unit 1, so a driver that always used
// unit 0 would not pass.
const char* const TEXTURE_FRAGMENT =
    "#version 120\n"
    "#var sampler2D tex : : texunit 2 : -1 : 1\n"
    "uniform sampler2D tex;\n"
    "varying vec2 v_uv;\n"
    "void main() { gl_FragColor = texture2D(tex, v_uv); }\n";

const char* const CUBE_VERTEX =
    "#version 120\n"
    "#var float4x4 mvp : $vin.mvp : c[0], 4 : -1 : 1\n"
    "#var float4 position : $vin.POSITION : POSITION : 0 : 1\n"
    "#var float3 direction : $vin.TEXCOORD0 : TEXCOORD0 : 1 : 1\n"
    "uniform mat4 mvp;\n"
    "varying vec3 v_direction;\n"
    "void main() { gl_Position = mvp * gl_Vertex; v_direction = gl_MultiTexCoord0.xyz; }\n";

const char* const CUBE_FRAGMENT =
    "#version 120\n"
    "#var samplerCUBE env : : texunit 1 : -1 : 1\n"
    "uniform samplerCube env;\n"
    "varying vec3 v_direction;\n"
    "void main() { gl_FragColor = textureCube(env, v_direction); }\n";

}  // namespace

// Alpha is left out, because a frame read back has none of its own.
bool same(rgba_t a, rgba_t b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

// The offsets are in pixels. The matrix scales x by 2 / width, so adding that scale times dx to
// the translation moves the picture by dx pixels; at a width of 320 one pixel is 0.00625.
mat4_t pixel_projection(float width, float height, float dx, float dy)
{
    mat4_t m;
    r_ortho_projection_matrix(&m, {0, width, height, 0}, -1, 1);
    m.m[3] += m.m[0] * dx;
    m.m[7] += m.m[5] * dy;
    return m;
}

void gl_texture_test::SetUp()
{
    gl_driver_test::SetUp();
    // A skip or a fatal failure only returns from the base method, so it has to be checked here
    // before the device is used.
    if (IsSkipped() || HasFatalFailure()) return;
    zip_writer_t zip;
    zip.add("texture/tex.vp", TEXTURE_VERTEX);
    zip.add("texture/tex.fp", TEXTURE_FRAGMENT);
    zip.add("texture/cube.vp", CUBE_VERTEX);
    zip.add("texture/cube.fp", CUBE_FRAGMENT);
    test::write_file(folder_.at("texture.qar"), zip.finish());
    programs_ = ufs_mount(FS_DEVICE_ZIP, folder_.at("texture.qar").c_str(), "", true, 50);
    ASSERT_NE(programs_, nullptr);
    open_window(320, 240);
    ortho_viewport();
    vertex_ = obtain("/texture/tex.vp");
    fragment_ = obtain("/texture/tex.fp");
    cube_vertex_ = obtain("/texture/cube.vp");
    cube_fragment_ = obtain("/texture/cube.fp");
    ASSERT_TRUE(vertex_ && fragment_ && cube_vertex_ && cube_fragment_);
}

void gl_texture_test::TearDown()
{
    // The context is null when the set-up was skipped or stopped early. Otherwise the programs are
    // unbound while the items still exist.
    if (context_) {
        gfx_vertex_stream(context_, nullptr);
        gfx_vertex_shader(context_, nullptr);
        gfx_fragment_shader(context_, nullptr);
    }
    // The references are given up while the memory manager still runs, since the base class ends
    // it next.
    held_.clear();
    gl_driver_test::TearDown();
    if (programs_) ufs_unmount(programs_);
    programs_ = nullptr;
}

c_item_t* gl_texture_test::make_map(hbmp_type_t type, unsigned width, unsigned height, unsigned levels,
                                    const std::vector<uint8_t>& bytes)
{
    c_item_t* item = _mm_obtain_resource(REQUEST_ANONYMOUS, "", &bitmap_u::unit_descriptor, C_ITEM_NO_LRU);
    EXPECT_NE(item, nullptr);
    if (!item) return nullptr;
    held_.emplace_back(item);  // an anonymous item comes without a reference
    // Header and pixels share one block, so a single lock and a single lifetime cover both.
    uint8_t* block = static_cast<uint8_t*>(c_item_obtain_locked(item, sizeof(hbmp_t) + bytes.size()));
    EXPECT_NE(block, nullptr);
    if (!block) return item;
    hbmp_t header;
    header.width = uint16_t(width);
    header.height = uint16_t(height);
    header.depth = 1;
    header.mip_count = uint16_t(levels);
    header.type = type;
    // The pointer refers to the block's own tail, so it holds only while the block stays where it
    // is.
    header.data = block + sizeof(hbmp_t);
    std::memcpy(block, &header, sizeof header);
    // Nothing compares the bytes with the size, format and levels given, so the caller must supply
    // data for all the levels.
    std::memcpy(block + sizeof(hbmp_t), bytes.data(), bytes.size());
    c_item_unlock(item);
    return item;
}

// Overwrites only the first four bytes of the pixels, in the order red, green, blue, alpha, so the
// map must be HBMP_RGBA for the texel to keep its meaning.
void gl_texture_test::set_map_texel(c_item_t* map, rgba_t texel)
{
    c_item_lock_t access(map);
    hbmp_t* header = static_cast<hbmp_t*>(access.get_data());
    ASSERT_NE(header, nullptr);
    const uint8_t bytes[4] = {texel.r, texel.g, texel.b, texel.a};
    std::memcpy(header->data, bytes, sizeof bytes);
}

c_item_t* gl_texture_test::make_texture(c_item_t* map, const uint8_t settings[8], uint8_t map_type)
{
    return make_texture({map}, settings, map_type);
}

c_item_t* gl_texture_test::make_texture(std::initializer_list<c_item_t*> maps, const uint8_t settings[8],
                                        uint8_t map_type)
{
    texobj_t description;
    description.version = TEXOBJ_VERSION;
    description.map_type = map_type;
    std::memcpy(description.settings, settings, sizeof description.settings);
    unsigned i = 0;
    for (c_item_t* map : maps) {
        if (map) map->add_ref();  // the texture object's reference
        // A null map still takes up its index and leaves that slot empty, so the position in the
        // list is the slot. The list must not be longer than the description's array.
        description.maps[i++] = map;
    }
    held_.push_back(r_texobj_create("", description));
    EXPECT_TRUE(held_.back());
    return held_.back().get();
}

// Clears the window to black first, so each call leaves a frame with this one rectangle in it.
void gl_texture_test::draw_textured(c_item_t* texture, float left, float bottom, float right, float top, float u_end)
{
    gfx_clear_color(context_, vec4_t(0, 0, 0, 1));
    gfx_clear(context_, true, true, true);
    gfx_vertex_shader(context_, vertex_);
    gfx_fragment_shader(context_, fragment_);
    int width = 0, height = 0;
    gfx_get_window_size(context_, &width, &height);
    const mat4_t mvp = pixel_projection(float(width), float(height), 0, 0);
    gfx_uniform(context_, vertex_, R_PARAM_FLOAT4X4, gfx_uniform_address(context_, vertex_, "mvp"), mvp.m);
    gfx_sampler_object(context_, texture, fragment_, gfx_uniform_address(context_, fragment_, "tex"));
    const float xyz[] = {left, bottom, 0, right, bottom, 0, right, top, 0, left, top, 0};
    // The bottom corners get v = 1 and the top ones v = 0, so the first row of the map appears at
    // the top. A u_end above 1 brings the wrap mode into view: 2 runs across the map twice.
    const float uv[] = {0, 1, u_end, 1, u_end, 0, 0, 0};
    r_vertex_stream_t streams;
    // With a program bound, the last member is the attribute's address, looked up by name, where
    // the fixed pipeline's streams give 0.
    streams.slots[0] = {reinterpret_cast<uintptr_t>(xyz), packet_float3, gfx_get_default_buffer(),
                        uint32_t(gfx_uniform_address(context_, vertex_, "position"))};
    streams.slots[1] = {reinterpret_cast<uintptr_t>(uv), packet_float2, gfx_get_default_buffer(),
                        uint32_t(gfx_uniform_address(context_, vertex_, "uv"))};
    streams.vertex_count = 4;
    streams.slot_count = 2;
    gfx_vertex_stream(context_, &streams);
    gfx_index_stream(context_, nullptr);
    gfx_draw(context_, 2);
    gfx_vertex_stream(context_, nullptr);
}

// Does not clear, so several samples can stand side by side in one frame, as the six faces of a
// cube do.
void gl_texture_test::draw_cube_sample(c_item_t* cube, float left, float bottom, float right, float top,
                                       const float direction[3])
{
    gfx_vertex_shader(context_, cube_vertex_);
    gfx_fragment_shader(context_, cube_fragment_);
    int width = 0, height = 0;
    gfx_get_window_size(context_, &width, &height);
    const mat4_t mvp = pixel_projection(float(width), float(height), 0, 0);
    gfx_uniform(context_, cube_vertex_, R_PARAM_FLOAT4X4, gfx_uniform_address(context_, cube_vertex_, "mvp"), mvp.m);
    gfx_sampler_object(context_, cube, cube_fragment_, gfx_uniform_address(context_, cube_fragment_, "env"));
    const float xyz[] = {left, bottom, 0, right, bottom, 0, right, top, 0, left, top, 0};
    r_vertex_stream_t streams;
    streams.slots[0] = {reinterpret_cast<uintptr_t>(xyz), packet_float3, gfx_get_default_buffer(),
                        uint32_t(gfx_uniform_address(context_, cube_vertex_, "position"))};
    // One direction serves all four corners, so the whole rectangle samples the same point of the
    // cube and can be checked at any inner pixel.
    streams.slots[1] = {reinterpret_cast<uintptr_t>(direction), packet_float3_const, gfx_get_default_buffer(),
                        uint32_t(gfx_uniform_address(context_, cube_vertex_, "direction"))};
    streams.vertex_count = 4;
    streams.slot_count = 2;
    gfx_vertex_stream(context_, &streams);
    gfx_index_stream(context_, nullptr);
    gfx_draw(context_, 2);
    // The positions are a local array and the direction belongs to the caller, so the stream is
    // detached before they can go.
    gfx_vertex_stream(context_, nullptr);
}

}  // namespace zelvo
