// Drawing the sample scene: the sample truck, trailer and wheel models, a ground grid of the
// sample checker, the sky and the water with their sample materials through the game's
// shader library; the grid, sky and water are quads of the host's immediate cache.
//   - render_scene_gl: with the "gl" driver in a 640 x 480 window on a private X display,
//     CPU time per frame, Mesa's rasteriser asked to run on the calling thread (LP_NUM_THREADS
//     0) so that its work is counted;
//   - render_scene_ours: the same frame into a context whose operations do nothing: the cost
//     of our side alone, with the heap allocations a steady frame makes (the program's
//     operator new and the core's allocation hooks): "quad_allocations" while the ground,
//     sky and water quads are made in the host's immediate cache, "allocations" the rest;
//   - water_update: one update of the water's 64 x 64 normal map.
// Skipped, with the reason, when no X server can be started.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "game/engine_api.h"
#include "game/game_guard.h"
#include "game/model/model_classes.h"
#include "game/model/model_desc.h"
#include "game/model/model_object.h"
#include "game/render/effects/fx_values.h"
#include "game/render/effects/vek4_effects.h"
#include "game/render/packets/camera_feed.h"
#include "game/render/packets/global_packets.h"
#include "game/render/shaderlib/shaderlib.h"
#include "game/render/water/water_noise_texture.h"
#include "host/dll_registry.h"
#include "host/gfx_front.h"
#include "host/mm_api.h"
#include "host/mm_proc.h"
#include "host/oswindow.h"
#include "host/process_list.h"
#include "host/sys_clock.h"
#include "platform/os/os_library.h"
#include "platform/os/testing/xvfb_display.h"
#include "rendbase/r_context.h"
#include "rendbase/r_device.h"
#include "rendbase/rend_entry.h"
#include "zxcore/files/ufs.h"
#include "zxcore/system/alloc.h"
#include "zxcore/units/unit_system.h"
#include "zxshared/common/common_usystem.h"
#include "zxshared/effect/effect_registry.h"
#include "zxshared/host_api/gfx_record.h"
#include "zxshared/render/material_unit.h"
#include "zxshared/render/r_proto.h"
#include "zxshared/render/r_queue.h"
#include "zxshared/render/viewport.h"
#include "zxshared/zxshared_entry.h"

// Heap allocations of the program's operator new, counted while a steady frame of our side
// runs. Every plain and array form is replaced, so that each block goes back the way it came.
std::atomic<size_t> heap_allocations{0};

namespace {

void* counted_allocation(size_t size) noexcept
{
    ++heap_allocations;
    return std::malloc(size ? size : 1);
}

}  // namespace

// The replacements pair malloc with free, which the compiler cannot see through inlining.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(size_t size)
{
    if (void* block = counted_allocation(size)) return block;
    throw std::bad_alloc();
}

void* operator new[](size_t size)
{
    if (void* block = counted_allocation(size)) return block;
    throw std::bad_alloc();
}

void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    return counted_allocation(size);
}

void* operator new[](size_t size, const std::nothrow_t&) noexcept
{
    return counted_allocation(size);
}

void operator delete(void* block) noexcept
{
    std::free(block);
}

void operator delete[](void* block) noexcept
{
    std::free(block);
}

void operator delete(void* block, size_t) noexcept
{
    std::free(block);
}

void operator delete[](void* block, size_t) noexcept
{
    std::free(block);
}

void operator delete(void* block, const std::nothrow_t&) noexcept
{
    std::free(block);
}

void operator delete[](void* block, const std::nothrow_t&) noexcept
{
    std::free(block);
}

#pragma GCC diagnostic pop

namespace zelvo {
namespace {

// The core's allocation hooks, counted as well (the core's containers and objects use them).
zxcore_alloc_fn core_new = nullptr;
zxcore_alloc_fn core_new_vector = nullptr;

void* counted_core_new(size_t size)
{
    ++heap_allocations;
    return core_new(size);
}

void* counted_core_new_vector(size_t size)
{
    ++heap_allocations;
    return core_new_vector(size);
}

void count_core_allocations()
{
    if (core_new || !zxcore_system_new || !zxcore_system_new_vector) return;
    core_new = zxcore_system_new;
    core_new_vector = zxcore_system_new_vector;
    zxcore_system_new = counted_core_new;
    zxcore_system_new_vector = counted_core_new_vector;
}

constexpr unsigned WIDTH = 640;
constexpr unsigned HEIGHT = 480;
constexpr unsigned REQUEST_LOADED = 7;
constexpr uintptr_t DRAW_FAN = 2;
constexpr int GRID = 12;  // ground tiles a side

// A context whose every operation does nothing; programs are made and every name has an
// address, so the passes bind as they do on a real context.
class null_context_t : public r_context_t {
public:
    explicit null_context_t(r_device_t* device) : r_context_t(device) {}
    void reset_state() override {}
    void blend_func(unsigned, unsigned) override {}
    void blend_color(const vec4_t&) override {}
    void alpha_func(unsigned, float) override {}
    void polygon_mode(unsigned) override {}
    void cull_mode(unsigned) override {}
    void front_face(unsigned) override {}
    void color_mask(bool, bool, bool, bool) override {}
    void depth_func(unsigned) override {}
    void depth_mask(bool) override {}
    void depth_range(float, float) override {}
    void depth_offset(float, float) override {}
    void enable(unsigned) override {}
    void disable(unsigned) override {}
    void fog(const r_fog_t*) override {}
    void light(unsigned, const r_light_t*) override {}
    void material(const r_fixed_material_t*) override {}
    void color_material(bool) override {}
    void light_model_color(bool) override {}
    void light_model_local_viewer(bool) override {}
    void query(int, void*) override {}
    void clear_color(const vec4_t&) override {}
    void clear_depth(float) override {}
    void clear(bool, bool, bool) override {}
    void texgen(unsigned, unsigned, unsigned) override {}
    void texgen_plane(unsigned, unsigned, unsigned, const vec4_t&) override {}
    void begin_statechange() override {}
    void end_statechange() override {}
    void sampler_object(c_item_t*, c_item_t*, int) override {}
    void vertex_shader(c_item_t*) override {}
    void fragment_shader(c_item_t*) override {}
    bool program_create(c_item_t*, unsigned) override { return true; }
    void program_use(c_item_t*) override {}
    int uniform_address(c_item_t*, const char*) override { return 0; }
    void uniform(c_item_t*, unsigned, int, const float*) override {}
    void drawable_hw_free(c_item_t*) override {}
    void vertex_stream(const r_vertex_stream_t*) override {}
    void index_stream(const r_index_stream_t*) override {}
    void draw(uintptr_t) override {}
    void flush() override {}
    void viewport(const viewport_t*) override {}
    void matrix_load(unsigned, const mat4_t*) override {}
    void matrix_identity(unsigned) override {}
    bool hw_load(c_item_t*) override { return true; }
    void hw_free(c_item_t*) override {}
    void get_window_size(int* width, int* height) override
    {
        *width = int(WIDTH);
        *height = int(HEIGHT);
    }
    void begin_update(gfx_path_t) override {}
    void end_update() override {}
    void context_copy(r_context_t*, unsigned) override {}
    void* get_surface_object() override { return nullptr; }
};

void machine_of_96_mib(size_t* total_physical, size_t* available_physical, size_t* total_virtual,
                       size_t* available_virtual)
{
    *total_physical = *available_physical = *total_virtual = *available_virtual = 96 * 1024 * 1024;
}

// ZX_BIN_DIR, else the folder of this program, where the build puts the sample archive.
std::string program_folder()
{
    if (const char* bin = std::getenv("ZX_BIN_DIR")) return bin;
    char path[4096] = {};
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    std::string program(path, length > 0 ? size_t(length) : 0);
    const size_t slash = program.rfind('/');
    return slash == std::string::npos ? std::string(".") : program.substr(0, slash);
}

// The host, the game's renderer and the scene, made once for every benchmark.
class scene_t {
public:
    scene_t()
    {
        setenv("LP_NUM_THREADS", "0", 1);  // Mesa's rasteriser on the calling thread
        setenv("GALLIUM_DRIVER", "llvmpipe", 1);
        setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
        display_ = std::make_unique<xvfb_display_t>("1024x768x24");
        if (!display_->is_running()) {
            failure = "no X server: " + display_->failure();
            return;
        }
        setenv("DISPLAY", display_->display().c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
        if (!start()) {
            if (failure.empty()) failure = "the scene cannot be set up";
            return;
        }
        is_ready = true;
    }

    // Queues the scene and draws it into context.
    void frame(r_context_t* context, float time)
    {
        water_->update(time);
        for (model_object_u* object : objects_) object->queue_render();
        const size_t before_quads = heap_allocations.load();
        for (const quad_t& q : quads_) queue_quad(q);
        quad_allocations += heap_allocations.load() - before_quads;
        gfx_begin_frame(device_);
        gfx_begin_update(context, GFX_PATH_ARB2);
        gfx_clear_color(context, vec4_t(0.3f, 0.4f, 0.5f, 1.0f));
        gfx_clear(context, true, true, true);
        shaderlib_queue_render_and_flush(context);
        gfx_end_update(context);
        gfx_end_frame(device_);
        if (context == gl_context_) gfx_swapbuffers(context);
        gfx_cache_sweep();
    }

    void stop_display() { display_.reset(); }

    r_context_t* gl_context() const { return gl_context_; }
    r_context_t* own_context() const { return null_context_.get(); }
    water_noise_texture_t& water() { return *water_; }

    bool is_ready = false;
    std::string failure;
    size_t quad_allocations = 0;  // made while the quads are queued through the immediate cache

private:
    struct quad_t {
        c_item_t* material;
        float corners[4][3];
        float tiles;  // texture repeats across the quad
    };

    bool start()
    {
        os_library* program = os_library_open_program();
        zxshared_init(program);
        gfx_shared_init(program);
        engine_api_bind(program);
        if (!process_list_init() || !sys_clocks_create()) return false;
        mm_set_mem_info_source(machine_of_96_mib);
        const std::string archive = program_folder() + "/base.qar";
        if (!ufs_mount(FS_DEVICE_ZIP, string(archive.c_str()), string::EMPTY, true, 10)) {
            failure = "no sample archive at " + archive + " (ZX_BIN_DIR or the program\'s folder)";
            return false;
        }
        mm_proc_start();
        gfx_register();
        zxshared_startup();
        if (!unit_system_t::get_default() && !common_create_usystem()) return false;
        shaderlib_startup();
        if (!vek4_effects_register() || !models_register_classes() || !create_global_packets() ||
            !shaderlib_alloc_queues())
            return false;
        if (!oswindow_init(string("render bench"), string::EMPTY, 0) || !dll_register(string("gl"))) return false;
        gfx_init_devices();
        r_driver_t* driver = gfx_driver_enum(string("gl"));
        device_ = driver ? gfx_device_enum(driver, string("gl")) : nullptr;
        if (!device_ || !gfx_device_init(device_) || !gfx_mode_init(device_, -1, 0, false)) return false;
        uint8_t request[GFX_PIXELFORMAT_REQUEST_SIZE] = {0x03, 0x0D, 0x40, 0x02};
        request[8] = 32;
        request[12] = 24;
        request[40] = 1;
        request[44] = 2;
        request[72] = request[75] = 1;
        uint32_t format = 0;
        if (!gfx_pixelformat_choose(device_, request, &format)) return false;
        oswindow_t* window = oswindow_create(OSWINDOW_RENDER, string::EMPTY, int(format), WIDTH, HEIGHT, false);
        gl_context_ = window ? gfx_fbuffer_create(device_, window, format) : nullptr;
        if (!gl_context_) return false;
        gfx_reset_state(gl_context_);
        oswindow_show(window);
        null_context_ = std::make_unique<null_context_t>(device_);
        water_ = std::make_unique<water_noise_texture_t>(64, 64, string(WATER_NOISE_TEXTURE_NAME), 0);
        place_camera();
        count_core_allocations();
        return make_scene();
    }

    void place_camera()
    {
        viewport_t view;
        view.rect = {0.0f, float(WIDTH), 0.0f, float(HEIGHT)};
        view.near_distance = 0.5f;
        view.far_distance = 800.0f;
        view.fov = 60.0f;
        set_projection_packets(&view, gl_context_);
        placement_t camera;
        camera.position = vec3_t(6.0f, 4.0f, 14.0f);
        camera.rotation.set(vec3_t(0.0f, 1.0f, 0.0f), 20.0f);
        apply_camera(camera, gl_context_, false, false, false);
        pp_global_scene_light->set_direction(vec3_t(-0.3f, -0.8f, -0.5f));
        pp_global_fog->fog_data = vec4_t(0.6f, 0.7f, 0.8f, 0.004f);
    }

    c_item_t* material(const char* path)
    {
        c_item_t* item = _mm_obtain_resource(REQUEST_LOADED, string(path), &material_u::unit_descriptor, 0);
        if (item) materials_.push_back(item);
        return item;
    }

    bool add_object(const char* path, const vec3_t& at)
    {
        model_desc_u* desc = model_desc_obtain(string(path));
        model_object_u* object = desc ? desc->create_object(0, 0, nullptr, true) : nullptr;
        if (!object) {
            failure = std::string("the model ") + path + " cannot be made";
            return false;
        }
        create_model_packet_array(object);
        placement_t placement;
        placement.position = at;
        object->get_placement_node()->set_relative(placement);
        objects_.push_back(object);
        return true;
    }

    bool make_scene()
    {
        if (!add_object("/vehicle/truck/t1/t1.pmd", vec3_t(0.0f, 0.0f, 0.0f)) ||
            !add_object("/vehicle/trailer/waste/waste.pmd", vec3_t(0.0f, 0.0f, -9.0f)))
            return false;
        for (int i = 0; i < 4; ++i) {
            if (!add_object("/vehicle/wheel/w1/wheel.pmd", vec3_t(i % 2 ? 1.2f : -1.2f, 0.5f, i < 2 ? 1.5f : -1.5f)))
                return false;
        }
        // The sample checker: the immediate cache carries one texture coordinate set, and a
        // new proto of the three-textured sample ground would warn of the missing two in
        // every frame.
        c_item_t* ground = material("/material/sample/checker.mat");
        const float tile = 10.0f;
        for (int z = 0; z < GRID; ++z) {
            for (int x = 0; x < GRID; ++x) {
                const float x0 = (float(x) - GRID / 2) * tile, z0 = (float(z) - GRID / 2) * tile;
                quads_.push_back({ground, {{x0, 0, z0 + tile}, {x0 + tile, 0, z0 + tile}, {x0 + tile, 0, z0}, {x0, 0, z0}}, 1});
            }
        }
        const float far = 300.0f;
        quads_.push_back({material("/material/sky/sky.mat"),
                          {{-far, -20, -far}, {far, -20, -far}, {far, 200, -far}, {-far, 200, -far}}, 1});
        quads_.push_back({material("/material/water/water.mat"),
                          {{20, 0.1f, 20}, {60, 0.1f, 20}, {60, 0.1f, -20}, {20, 0.1f, -20}}, 4});
        for (const quad_t& q : quads_) {
            if (!q.material) {
                failure = "a sample material cannot be had";
                return false;
            }
        }
        return true;
    }

    void queue_quad(const quad_t& q)
    {
        float normals[12], texcoords[8];
        uint8_t colours[16];
        for (unsigned i = 0; i < 4; ++i) {
            normals[3 * i] = 0.0f;
            normals[3 * i + 1] = 1.0f;
            normals[3 * i + 2] = 0.0f;
            texcoords[2 * i] = i == 1 || i == 2 ? q.tiles : 0.0f;
            texcoords[2 * i + 1] = i >= 2 ? q.tiles : 0.0f;
            for (unsigned c = 0; c < 4; ++c) colours[4 * i + c] = 255;
        }
        gfx_cache_desc_t desc;
        desc.flags = GFX_CACHE_POSITIONS | GFX_CACHE_NORMALS | GFX_CACHE_COLOURS | GFX_CACHE_TEXCOORDS;
        desc.material = q.material;
        desc.vertex_count = 4;
        desc.positions = &q.corners[0][0];
        desc.normals = normals;
        desc.colours = colours;
        desc.texcoords = texcoords;
        desc.draw_value = DRAW_FAN;
        r_proto_t* proto = gfx_cache_data(&desc);
        if (!proto) return;
        proto->parameter_packets = pp_array_default;
        gfx_queue_proto(proto);
        proto->release();
    }

    std::unique_ptr<xvfb_display_t> display_;
    r_device_t* device_ = nullptr;
    r_context_t* gl_context_ = nullptr;
    std::unique_ptr<null_context_t> null_context_;
    std::unique_ptr<water_noise_texture_t> water_;
    std::vector<model_object_u*> objects_;
    std::vector<c_item_t*> materials_;
    std::vector<quad_t> quads_;
};

scene_t& scene()
{
    // Made once and kept to the end of the program, whose exit the driver outlives; only
    // the private X display is stopped at exit.
    static scene_t* made = new scene_t();
    static const struct display_stopper_t {
        ~display_stopper_t() { made->stop_display(); }
    } stopper;
    return *made;
}

void render_scene_gl(benchmark::State& state)
{
    scene_t& s = scene();
    if (!s.is_ready) {
        state.SkipWithError(s.failure.c_str());
        return;
    }
    r_effect_init(s.gl_context(), GFX_PATH_ARB2);
    float time = 0.0f;
    for (int warm = 0; warm < 3; ++warm) s.frame(s.gl_context(), time += 0.02f);
    for (auto _ : state) s.frame(s.gl_context(), time += 0.02f);
}

void render_scene_ours(benchmark::State& state)
{
    scene_t& s = scene();
    if (!s.is_ready) {
        state.SkipWithError(s.failure.c_str());
        return;
    }
    r_effect_init(s.own_context(), GFX_PATH_ARB2);
    float time = 0.0f;
    for (int warm = 0; warm < 3; ++warm) s.frame(s.own_context(), time += 0.02f);
    const size_t before = heap_allocations.load();
    s.quad_allocations = 0;
    for (auto _ : state) s.frame(s.own_context(), time += 0.02f);
    const size_t made = heap_allocations.load() - before;
    // The quads' protos of the immediate cache apart from the rest of the frame.
    state.counters["allocations"] =
        benchmark::Counter(double(made - s.quad_allocations), benchmark::Counter::kAvgIterations);
    state.counters["quad_allocations"] =
        benchmark::Counter(double(s.quad_allocations), benchmark::Counter::kAvgIterations);
}

void water_update(benchmark::State& state)
{
    scene_t& s = scene();
    if (!s.is_ready) {
        state.SkipWithError(s.failure.c_str());
        return;
    }
    float time = 0.0f;
    for (auto _ : state) s.water().update(time += 0.02f);
}

BENCHMARK(render_scene_gl)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(render_scene_ours)->Unit(benchmark::kMicrosecond);
BENCHMARK(water_update)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace zelvo
