/*
 * Feeds the profiler a fixed set of samples under a hand-moved clock, then opens the profiler
 * window on the result. Time passes only through profiler_spend, so each node's figures follow
 * from the numbers passed in. SetUp swaps the clock, runs one frame and records the tree; the
 * remaining methods drive the window and read its views back.
 */
#include "profiler_fixture.h"

#include "game/ui/components/ui_comp_list.h"
#include "zxcore/system/dispatch.h"
#include "zxcore/timing/timer.h"
#include "zxshared/ui/ui_api.h"
#include "zxshared/ui/ui_window.h"

namespace zelvo {

namespace {

// One constant string per sample name: the profiler tells names apart by pointer.
const char name_a[] = "A";
const char name_a1[] = "A1";
const char name_a2[] = "A2";
const char name_b[] = "B";
// Sampled under both A1 and A2 with this one pointer, which is what puts the two nodes in one
// chain.
const char name_w[] = "W";
const char zone_physics[] = "physics";
const char zone_work[] = "work";

uint64_t clock_us = 0;
get_cpu_speed_fn saved_speed = nullptr;
uint64_t test_cycles()
{
    return clock_us;
}
unsigned one_mhz()
{
    return 1;
}

// Own times and W times are per call, and A1 runs twice: record_a(100, 50, 140, 60) gives A1 2 *
// (100 + 50) = 300, A2 140 + 60 = 200 and A, with its fixed 100, 600.
void record_a(uint64_t a1_own, uint64_t a1_w, uint64_t a2_own, uint64_t a2_w)
{
    profiler_sample_t a(name_a);
    {
        // A2 first, so that A's children list A1 before A2 and W's chain begins at A2's W.
        profiler_sample_t a2(name_a2);
        profiler_spend(a2_own);
        profiler_sample_t w(name_w, zone_work);
        profiler_spend(a2_w);
    }
    for (int i = 0; i < 2; ++i) {
        profiler_sample_t a1(name_a1, zone_physics);
        profiler_spend(a1_own);
        profiler_sample_t w(name_w, zone_work);
        profiler_spend(a1_w);
    }
    profiler_spend(100);
}

}  // namespace

void profiler_record_known_frames()
{
    // Frame 0 ends at once, whether or not the game's frame asked for it already.
    profiler_advance_frame();
    {
        profiler_sample_t b(name_b);
    }
    // Frame 1: B was made before A, so that the root's children read A, B.
    record_a(0, 0, 0, 0);
    profiler_advance_frame();
    {
        // This sample still counts towards the frame being ended. Likewise the last B below brings
        // frame 2 to 200 + 600 + 100 = 900.
        profiler_sample_t b(name_b);
    }
    // Frame 2.
    profiler_spend(200);
    record_a(100, 50, 140, 60);
    profiler_advance_frame();
    {
        profiler_sample_t b(name_b);
        profiler_spend(100);
    }
}

void profiler_spend(uint64_t us)
{
    clock_us += us;
}

// The old speed function is saved before it is replaced, and the new root is created only once the
// test clock is in place.
void profiler_test_begin()
{
    saved_speed = get_cpu_speed;
    get_cpu_speed = one_mhz;
    clock_us = 1000;
    tmr_set_cycle_source(test_cycles);
    profiler_root_destroy();
    profiler_root_create();
}

// Destroys the test's tree before the real counter returns and creates the next one after, so no
// tree mixes the two clocks.
void profiler_test_end()
{
    profiler_unpause();
    profiler_root_destroy();
    tmr_set_cycle_source(nullptr);
    get_cpu_speed = saved_speed;
    profiler_root_create();
}

c_item_t* profiler_window_insert()
{
    return ui_winsert("system_05", "profiler", UI_WINDOW_TOPMOST | UI_WINDOW_NO_INPUT_LOCK,
                      "/system/console/profiler.esc", true);
}

void profiler_view_world::SetUp()
{
    ui_harness::SetUp();
    profiler_test_begin();
    // Lets the game's own samples make their nodes ahead of the recorded ones, which fixes the
    // order of the root's children.
    step();
    profiler_record_known_frames();
    root_ = profiler_tree();
    ASSERT_NE(root_, nullptr);
}

void profiler_view_world::TearDown()
{
    remove(window_);
    window_ = nullptr;
    profiler_test_end();
    ui_harness::TearDown();
}

void profiler_view_world::open_window()
{
    window_ = profiler_window_insert();
    ASSERT_NE(window_, nullptr);
    show(window_);
    step();
}

ui_handler_system_profiler_t* profiler_view_world::view_handler() const
{
    ui_window_t* window = as<ui_window_t>(window_);
    return window ? as<ui_handler_system_profiler_t>(window->get_handler()) : nullptr;
}

void profiler_view_world::press(uint16_t code)
{
    key(code, true);
    step();
    key(code, false);
    step();
}

// Empty when the view is not a list. An entry that cannot be read is skipped, which shifts the
// later texts down.
std::vector<std::string> profiler_view_world::rows(int id) const
{
    std::vector<std::string> texts;
    auto* list = as<ui_comp_list_t>(view(window_, id));
    if (!list) return texts;
    for (unsigned i = 0; i < list->entry_count(); ++i) {
        ui_list_entry_t entry;
        entry.mask = UI_LIST_TEXT;
        if (list->get_item(i, &entry)) texts.push_back(entry.text.c_str());
    }
    return texts;
}

std::string profiler_view_world::text(int id) const
{
    return member(view(window_, id), "text");
}

std::string profiler_view_world::value(int id) const
{
    return member(view(window_, id), "value");
}

bool profiler_view_world::is_shown(int id) const
{
    ui_view_t* v = as<ui_view_t>(view(window_, id));
    return v && v->shown;
}

}  // namespace zelvo
