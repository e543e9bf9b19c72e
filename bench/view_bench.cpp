// Frustum culling: gfx_sphere_visible over 100,000 spheres seen by one camera, the planes
// computed once. Reported per sphere.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "zxshared/render/matrix_stack.h"
#include "zxshared/render/view_stack.h"

namespace {

using namespace zelvo;

constexpr size_t SPHERE_COUNT = 100000;

struct test_sphere_t {
    vec3_t centre;
    float radius;
};

// Spheres scattered around the camera, about a sixth of them in view.
std::vector<test_sphere_t> make_spheres()
{
    // The fixed seed gives the same spheres in every run, which keeps the timings and the visible
    // count comparable.
    std::mt19937 random(222);
    std::uniform_real_distribution<float> across(-400.0f, 400.0f);
    std::uniform_real_distribution<float> size(0.5f, 20.0f);
    std::vector<test_sphere_t> spheres(SPHERE_COUNT);
    // Heights are squeezed to a tenth, -40 to 40, so the spheres form a flat slab around the
    // camera.
    for (test_sphere_t& s : spheres) s = {vec3_t(across(random), across(random) * 0.1f, across(random)), size(random)};
    return spheres;
}

void set_up_view()
{
    // The function runs several times in one process, so the stacks are emptied first; otherwise
    // each run would add its view and camera moves to those of the last.
    gfx_clear_stack();
    gfx_camera_reset();
    gfx_view_reset();
    viewport_t view;
    view.rect = rect_t{0, 800, 600, 0};
    view.near_distance = 0.1f;
    view.far_distance = 500.0f;
    view.fov = 60.0f;
    gfx_view_push(&view);
    gfx_camera_rotate(vec3_t(-5.0f, 30.0f, 0.0f));
    gfx_camera_translate(vec3_t(-10.0f, -2.0f, 40.0f));
}

void sphere_visible(benchmark::State& state)
{
    const std::vector<test_sphere_t> spheres = make_spheres();
    set_up_view();
    size_t visible = 0;
    for (auto _ : state) {
        // Cleared for each pass, so the counter reports one pass and not the sum of them.
        visible = 0;
        for (const test_sphere_t& s : spheres) visible += gfx_sphere_visible(s.centre, s.radius);
        // Marks the count as used, which keeps the compiler from dropping the loop being timed.
        benchmark::DoNotOptimize(visible);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(spheres.size()));
    state.counters["visible"] = double(visible);
}

BENCHMARK(sphere_visible)->Unit(benchmark::kMicrosecond);

}  // namespace
