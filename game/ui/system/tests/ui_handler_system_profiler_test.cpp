// The profiler view over a known recorded tree (profiler_fixture.h): its three tables, the
// keys, the frame ring, the faults of empty and cut frames, and its life with the window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "profiler_fixture.h"
#include "zxshared/ui/ui_api.h"
#include "zxshared/ui/ui_window.h"

namespace zelvo {
namespace {

using strings = std::vector<std::string>;

// Key numbers of the view.
enum : uint16_t {
    // The digit keys choose a row of the table in view, 0 being the first.
    KEY_0 = 11,
    KEY_1 = 2,
    KEY_2 = 3,
    KEY_3 = 4,
    KEY_4 = 5,
    KEY_T = 20,
    KEY_L = 38,
    KEY_Z = 44,
    KEY_U = 22,
    KEY_LEFT = 203,
    KEY_RIGHT = 205,
    KEY_PAGE_UP = 201,
    KEY_PAGE_DOWN = 209,
};

// Fixture with the profiler window open over the recorded tree. Showing the window pauses the
// profiler at the live frame. press() then moves the view, which refills its tables, and the tests
// compare them as text, with the cells of a row joined by "|".
class profiler_view : public profiler_view_world {
protected:
    void SetUp() override
    {
        profiler_view_world::SetUp();
        open_window();
        ASSERT_NE(view_handler(), nullptr);
    }
};

TEST_F(profiler_view, keys_step_through_the_frame_ring_and_page_the_tables)
{
    ui_handler_system_profiler_t* h = view_handler();
    EXPECT_EQ(h->frame_position.position, PROFILER_LIVE_FRAME) << "the frame being recorded when it was shown";
    EXPECT_EQ(h->frame_position.shown, PROFILER_LIVE_FRAME);
    EXPECT_EQ(text(2), "\\gLIVE!");
    press(KEY_LEFT);
    EXPECT_EQ(text(2), "\\g-1") << "one frame back from live";

    struct case_t {
        unsigned shown;
        uint16_t key;
        unsigned shown_after;
    };
    // The ring has 64 frames, so a step right from 63 lands on 0 and a step left from 0 lands on
    // 63.
    for (const case_t& c : {case_t{63, KEY_RIGHT, 0}, case_t{0, KEY_LEFT, 63}, case_t{5, KEY_RIGHT, 6}}) {
        // Written directly, so each case starts from its own frame whatever the last key did.
        h->frame_position.shown = c.shown;
        press(c.key);
        EXPECT_EQ(h->frame_position.shown, c.shown_after) << c.shown << " key " << c.key;
    }
    // The distance is counted round the ring: 3 - 6 + 64 = 61.
    EXPECT_EQ(text(2), "\\g-61") << "frame 6 is 61 back from frame 3";

    struct page_case_t {
        unsigned offset;
        uint16_t key;
        unsigned offset_after;
    };
    // A page is 16 rows. Up stops at 0 when fewer than 16 rows lie above, as from 5. Down is not
    // limited here: 3 becomes 19 although the root has just three children.
    for (const page_case_t& c : {page_case_t{40, KEY_PAGE_UP, 24}, page_case_t{16, KEY_PAGE_UP, 0},
                                 page_case_t{5, KEY_PAGE_UP, 0}, page_case_t{3, KEY_PAGE_DOWN, 19}}) {
        h->row_offset[UI_PROFILER_TREE] = c.offset;
        press(c.key);
        EXPECT_EQ(h->row_offset[UI_PROFILER_TREE], c.offset_after) << c.offset << " key " << c.key;
    }
}

TEST_F(profiler_view, handled_keys_answer_false_and_only_the_window_s_own_keys_act)
{
    ui_handler_system_profiler_t* h = view_handler();
    // The same key is sent from the window and from a child, so the source makes the difference.
    ui_view_t* own = as<ui_view_t>(window_);
    ui_view_t* list = as<ui_view_t>(view(window_, 10));
    ASSERT_NE(list, nullptr);
    ui_act_param_t param = {};
    param.key.code = KEY_L;
    EXPECT_FALSE(h->handle(list, UI_ACTION_KEY_PRESSED, &param)) << "another view's key";
    EXPECT_EQ(h->current_table, UI_PROFILER_TREE) << "is not the view's";
    EXPECT_FALSE(h->handle(own, UI_ACTION_KEY_RELEASED, &param));
    EXPECT_EQ(h->current_table, UI_PROFILER_TREE) << "a release does nothing";
    EXPECT_FALSE(h->handle(own, UI_ACTION_KEY_PRESSED, &param));
    EXPECT_EQ(h->current_table, UI_PROFILER_TOTALS);
    // Runs through a table change, going up, choosing a row, a frame step and paging, and ends
    // with T so the table is known afterwards.
    for (uint16_t code : {KEY_Z, KEY_U, KEY_0, KEY_LEFT, KEY_PAGE_DOWN, KEY_T}) {
        param.key.code = code;
        EXPECT_FALSE(h->handle(own, UI_ACTION_KEY_PRESSED, &param)) << code;
    }
    EXPECT_EQ(h->current_table, UI_PROFILER_TREE);

    // U and the row keys act in tables T and Z only.
    const profiler_zone_t* zone = h->selected_zone;
    press(KEY_L);
    h->row_offset[UI_PROFILER_TOTALS] = 0;
    const strings totals = rows(110);
    press(KEY_0);
    // In table L this key must not leave the current node or drop the selected zone.
    press(KEY_U);
    EXPECT_EQ(rows(110), totals);
    EXPECT_EQ(h->current_node, root_);
    EXPECT_EQ(h->selected_zone, zone);
}

TEST_F(profiler_view, table_t_lists_the_children_of_the_current_node)
{
    press(KEY_LEFT);  // the known frame: X is the root's 900 µs, P 700, C 9
    // The cells of a row are its key, a plus if it can be opened, the name, the share of X, self
    // time in ms and its share of P, total time in ms and its share of P, calls and their share of
    // C. For A that is 600 / 900 = 66.7 %, then 600 - 300 - 200 = 100 µs of its own, shown as 0.1
    // and 14.3 %, and 600 / 700 = 85.7 %.
    EXPECT_EQ(rows(10), (strings{"0|+A|66.7|0.1|14.3|0.6|85.7|1|11.1", "1| B|11.1|0.1|14.3|0.1|14.3|1|11.1",
                                 "2| shaderlib_update|0.0|0.0|0.0|0.0|0.0|0|0.0"}));
    // The four numbers are the profiled 700 µs and the remaining 200 µs, each in ms and as a share
    // of the frame's 900 µs.
    EXPECT_EQ(value(30), "TOTAL|0.7|77.8|0.2|22.2");
    EXPECT_EQ(value(20), "LEVEL|0.7|77.8|0.2|22.2");
    EXPECT_EQ(text(40), "PROFILED_CODE/");
    EXPECT_TRUE(is_shown(5));
    EXPECT_FALSE(is_shown(100));
    EXPECT_FALSE(is_shown(200));

    press(KEY_1);
    EXPECT_EQ(text(40), "PROFILED_CODE/") << "the leaf B does not open";
    press(KEY_3);
    EXPECT_EQ(text(40), "PROFILED_CODE/") << "there is no fourth row";
    press(KEY_2);
    EXPECT_EQ(text(40), "PROFILED_CODE/") << "the leaf shaderlib_update does not open";
    press(KEY_0);
    EXPECT_EQ(text(40), "PROFILED_CODE/A/");
    // Opening a node starts its table at the first row, whatever the offset was before.
    EXPECT_EQ(view_handler()->row_offset[UI_PROFILER_TREE], 0u);
    // X is now A's 600 µs.
    EXPECT_EQ(rows(10), (strings{"0|+A1|50.0|0.2|28.6|0.3|42.9|2|22.2", "1|+A2|33.3|0.1|20.0|0.2|28.6|1|11.1"}));
    // LEVEL follows the open node: A1 and A2 cover 300 + 200 = 500 of A's 600 µs. TOTAL keeps
    // referring to the whole frame.
    EXPECT_EQ(value(20), "LEVEL|0.5|83.3|0.1|16.7");
    EXPECT_EQ(value(30), "TOTAL|0.7|77.8|0.2|22.2");
    press(KEY_0);
    EXPECT_EQ(text(40), "PROFILED_CODE/A/A1/");
    EXPECT_EQ(rows(10), (strings{"0| W|33.3|0.1|14.3|0.1|14.3|2|22.2"}));
    // Two steps up are needed, from A1 to A and from A to the root.
    press(KEY_U);
    press(KEY_U);
    EXPECT_EQ(text(40), "PROFILED_CODE/");
    press(KEY_U);
    EXPECT_EQ(text(40), "PROFILED_CODE/") << "the root has no parent";
}

TEST_F(profiler_view, table_t_pages_16_children_from_the_offset)
{
    // Twenty more children of the root, made in the live frame: they come first.
    static char names[20][4];
    for (int i = 0; i < 20; ++i) {
        // Three characters and the terminator fill the four bytes exactly.
        std::snprintf(names[i], sizeof names[i], "N%02d", i);
        // The sample ends with the loop body, so the twenty become siblings and not a chain.
        profiler_sample_t sample(names[i]);
    }
    // One frame back the new nodes have no times, so their rows are all zero while A keeps its
    // known values.
    press(KEY_LEFT);
    strings page = rows(10);
    ASSERT_EQ(page.size(), 16u);
    EXPECT_EQ(page.front(), "0| N19|0.0|0.0|0.0|0.0|0.0|0|0.0");
    // The row key is a hexadecimal digit, so the sixteenth row is "f".
    EXPECT_EQ(page.back(), "f| N04|0.0|0.0|0.0|0.0|0.0|0|0.0");
    press(KEY_PAGE_DOWN);
    page = rows(10);
    // 23 children less the first page of 16 leave N03 to N00 and the three old ones.
    ASSERT_EQ(page.size(), 7u);
    EXPECT_EQ(page[0], "0| N03|0.0|0.0|0.0|0.0|0.0|0|0.0");
    EXPECT_EQ(page[4], "4|+A|66.7|0.1|14.3|0.6|85.7|1|11.1") << "numbered on its page";
    // The digit counts from the page's offset, so 4 here opens child 20, which is A.
    press(KEY_4);
    EXPECT_EQ(text(40), "PROFILED_CODE/A/");
}

TEST_F(profiler_view, table_l_sums_every_name_leaves_first_then_by_total_time)
{
    press(KEY_LEFT);
    press(KEY_L);
    EXPECT_FALSE(is_shown(5));
    EXPECT_TRUE(is_shown(100));
    EXPECT_FALSE(is_shown(200));
    // Records of one name are added up: W took 100 µs under A1 and 60 µs under A2, so 160 / 700 =
    // 22.9 % in three calls. Rows without a plus come first, and within both groups the larger
    // total time leads.
    const strings expected = {
        "0| W|0.2|22.9|0.2|22.9|3|33.3",  // W under A1 and A2
        "1| B|0.1|14.3|0.1|14.3|1|11.1",  "2| shaderlib_update|0.0|0.0|0.0|0.0|0|0.0",
        "3|+A|0.1|14.3|0.6|85.7|1|11.1",  "4|+A1|0.2|28.6|0.3|42.9|2|22.2",
        "5|+A2|0.1|20.0|0.2|28.6|1|11.1",
    };
    EXPECT_EQ(rows(110), expected) << "the root is not counted";
    EXPECT_EQ(value(130), "TOTAL|0.7|77.8|0.2|22.2");
    EXPECT_EQ(view_handler()->sort_count(), 0u) << "the sort list is emptied after the fill";
    EXPECT_EQ(view_handler()->total_count(), 6u);

    // Choosing the table again refills it, so sums that were not reset would show up doubled.
    press(KEY_L);
    EXPECT_EQ(rows(110), expected) << "a second fill does not add to the first";
    press(KEY_PAGE_DOWN);
    // 0 + 16 lies beyond the six records, so the offset becomes 6 - 1 = 5. Table T does not limit
    // its offset in this way.
    EXPECT_EQ(view_handler()->row_offset[UI_PROFILER_TOTALS], 5u) << "pulled back to the last record";
    // The row is numbered by its place in the whole list, unlike in table T, where numbers start
    // again on each page.
    EXPECT_EQ(rows(110), (strings{"5|+A2|0.1|20.0|0.2|28.6|1|11.1"}));
}

TEST_F(profiler_view, table_z_browses_zones_chains_and_callers)
{
    press(KEY_LEFT);
    press(KEY_Z);
    EXPECT_TRUE(is_shown(5));
    EXPECT_FALSE(is_shown(100));
    EXPECT_EQ(text(250), "(ZONES)");
    EXPECT_EQ(text(240), "");
    // A zone sums the self times of its samples. For "?" that is 140 from A2, 100 from A, 100 from
    // B and 0 from shaderlib_update, so 340 / 700 = 48.6 %. The three zones together give the 700
    // µs of the total below.
    EXPECT_EQ(rows(210), (strings{"0|+?|-|0.3|48.6|-|-|3|33.3", "1|+physics|-|0.2|28.6|-|-|2|22.2",
                                  "2|+work|-|0.2|22.9|-|-|3|33.3"}));
    EXPECT_EQ(value(230), "TOTAL|0.7|77.8|0.2|22.2");

    press(KEY_0);
    EXPECT_EQ(text(250), "(CHAINS)");
    EXPECT_EQ(text(240), "?");
    // Sorted by self time before rounding: A2 with 140 µs leads A with 100 µs, though both print
    // as 0.1.
    EXPECT_EQ(rows(210), (strings{"0|+A2|-|0.1|20.0|0.2|28.6|1|11.1", "1|+A|-|0.1|14.3|0.6|85.7|1|11.1",
                                  "2|+B|-|0.1|14.3|0.1|14.3|1|11.1", "3|+shaderlib_update|-|0.0|0.0|0.0|0.0|0|0.0"}));
    press(KEY_U);
    EXPECT_EQ(text(250), "(ZONES)");
    press(KEY_3);
    EXPECT_EQ(text(250), "(ZONES)") << "there is no fourth zone";
    press(KEY_2);  // the zone "work"
    EXPECT_EQ(text(240), "work");
    EXPECT_EQ(rows(210), (strings{"0|+W|-|0.2|22.9|0.2|22.9|3|33.3"}));
    press(KEY_0);
    EXPECT_EQ(text(250), "(CALLERS)");
    EXPECT_EQ(text(240), "work/W");
    // The share is the part of W's own 160 µs spent under each caller: 60 / 160 = 37.5 % for A2
    // and 100 / 160 = 62.5 % for A1.
    EXPECT_EQ(rows(210), (strings{"0| A2|37.5|-|-|-|-|1|11.1", "1| A1|62.5|-|-|-|-|2|22.2"}));
    press(KEY_0);
    EXPECT_EQ(text(250), "(CALLERS)") << "a caller opens nothing";

    ui_handler_system_profiler_t* h = view_handler();
    // Going up undoes one choice at a time. The chain is dropped first while the zone stays, and
    // the next U drops the zone.
    press(KEY_U);
    EXPECT_EQ(h->selected_chain, nullptr);
    EXPECT_NE(h->selected_zone, nullptr);
    EXPECT_EQ(text(250), "(CHAINS)");
    press(KEY_U);
    EXPECT_EQ(h->selected_zone, nullptr);
    EXPECT_EQ(text(250), "(ZONES)");
}

TEST_F(profiler_view, table_z_lists_every_zone_beyond_a_page)
{
    static char zone_names[20][4];
    static const char name[] = "Q";
    for (int i = 0; i < 20; ++i) {
        std::snprintf(zone_names[i], sizeof zone_names[i], "z%02d", i);
        profiler_sample_t outer(zone_names[i], zone_names[i]);  // a sample named as its zone
        // The name is shared by all twenty zones, so each zone must be told apart by its own name.
        profiler_sample_t sample(name, zone_names[i]);
    }
    press(KEY_Z);
    const strings zones = rows(210);
    // Unlike table T, this list is not cut at 16 rows.
    ASSERT_EQ(zones.size(), 23u) << "the default zone, the twenty new ones, physics and work";
    // The default zone stays in front and the newest zone follows it. Searching backwards from
    // position 0 tests whether the row begins with this text.
    EXPECT_EQ(zones[1].rfind("1|+z19|", 0), 0u) << zones[1];
    // Row numbers are hexadecimal here as well: 14 is row 20.
    EXPECT_EQ(zones[20].rfind("14|+z00|", 0), 0u) << zones[20];
    EXPECT_EQ(zones.back().rfind("16|+work|", 0), 0u) << zones.back();
}

TEST_F(profiler_view, a_child_recorded_longer_than_its_parent_has_no_self_time)
{
    profiler_node_t* a = root_->first_child;
    ASSERT_STREQ(a->name, "A");
    profiler_node_t* a1 = a->first_child;
    // A plain subtraction would give 300 - 400 = -100 µs. The self time must read 0 instead, while
    // the total and the shares based on it stay as recorded.
    a1->child_time[PROFILER_KNOWN_FRAME] = 400;  // more than its 300 µs, as when a frame is cut at the pause
    press(KEY_LEFT);
    press(KEY_0);
    EXPECT_EQ(rows(10).at(0), "0|+A1|50.0|0.0|0.0|0.3|42.9|2|22.2");
}

TEST_F(profiler_view, an_empty_frame_shows_every_ratio_as_zero)
{
    ui_handler_system_profiler_t* h = view_handler();
    // The key below moves on to frame 12, which is empty too, and makes the view fill its tables
    // for it. Seen from frame 3 that is 3 - 12 + 64 = 55 frames back.
    h->frame_position.shown = 11;  // a frame the profiler never recorded into
    press(KEY_RIGHT);
    EXPECT_EQ(text(2), "\\g-55");
    // The frame time, the profiled time and the calls are all 0 here, so each share would be 0 / 0
    // unless the divisor is checked.
    EXPECT_EQ(rows(10), (strings{"0|+A|0.0|0.0|0.0|0.0|0.0|0|0.0", "1| B|0.0|0.0|0.0|0.0|0.0|0|0.0",
                                 "2| shaderlib_update|0.0|0.0|0.0|0.0|0.0|0|0.0"}));
    EXPECT_EQ(value(20), "LEVEL|0.0|0.0|0.0|0.0");
    EXPECT_EQ(value(30), "TOTAL|0.0|0.0|0.0|0.0");
    press(KEY_0);
    press(KEY_0);
    EXPECT_EQ(text(40), "PROFILED_CODE/A/A1/");
    EXPECT_EQ(value(20), "LEVEL|0.0|0.0|0.0|0.0");
    // Rows from the three tables are gathered in one list and searched together at the end.
    strings all = rows(10);
    press(KEY_L);
    for (const std::string& row : rows(110)) all.push_back(row);
    press(KEY_Z);
    // The rows are read before each key, so the passes cover the zones, the chains and the
    // callers. The last key opens nothing and leaves the callers in view.
    for (uint16_t code : {KEY_0, KEY_0, KEY_0}) {
        for (const std::string& row : rows(210)) all.push_back(row);
        press(code);
    }
    for (const std::string& row : rows(210)) all.push_back(row);
    for (int id : {130, 230}) all.push_back(value(id));
    for (const std::string& row : all) {
        // A float division by zero prints as "inf" or "nan", so either text would reveal an
        // unchecked divisor.
        EXPECT_EQ(row.find("inf"), std::string::npos) << row;
        EXPECT_EQ(row.find("nan"), std::string::npos) << row;
    }
    EXPECT_EQ(text(250), "(CALLERS)");
}

TEST_F(profiler_view, showing_pauses_the_profiler_and_hiding_lets_it_run)
{
    profiler_advance_frame();
    {
        // The sample covers just this block, so it is closed before the frame number is read.
        profiler_sample_t tick("tick");
    }
    EXPECT_EQ(root_->frame, PROFILER_LIVE_FRAME) << "paused: the same frame is recorded again";
    ui_whide(window_);
    step();
    profiler_advance_frame();
    {
        profiler_sample_t tick("tick");
    }
    // Kept as a value because the view is expected to take up this same frame when it is shown
    // again.
    const unsigned frame = root_->frame;
    EXPECT_NE(frame, PROFILER_LIVE_FRAME) << "running again";
    show(window_);
    // No frame has been stepped since show(), so showing the window is enough to take the
    // position.
    EXPECT_EQ(view_handler()->frame_position.position, frame) << "the position is taken again";
    EXPECT_EQ(view_handler()->frame_position.shown, frame);
}

TEST_F(profiler_view, the_live_frame_is_rebuilt_every_half_second_an_older_one_on_keys_only)
{
    // This text stays until the view is filled again, which makes a rebuild visible.
    set_member(view(window_, 2), "text", "stale");
    step(0.2);
    EXPECT_EQ(text(2), "stale");
    step(0.2);
    EXPECT_EQ(text(2), "stale");
    // The three steps add up to 0.6 s, past the half second; after two it was 0.4 s.
    step(0.2);
    EXPECT_EQ(text(2), "\\gLIVE!") << "rebuilt after half a second";

    press(KEY_LEFT);
    set_member(view(window_, 2), "text", "stale");
    // Three times the interval passes, so a rebuild by time would have replaced the text.
    run(1.5, 0.1);
    EXPECT_EQ(text(2), "stale") << "an older frame is not rebuilt by time";
    // Table T is already in view, but its key still causes a rebuild.
    press(KEY_T);
    EXPECT_EQ(text(2), "\\g-1");
}

using profiler_view_life = profiler_view_world;

TEST_F(profiler_view_life, creation_hides_the_window_and_destruction_frees_both_pools)
{
    open_window();
    ui_handler_system_profiler_t* h = view_handler();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->root, root_);
    EXPECT_EQ(h->current_node, root_);
    EXPECT_EQ(h->zones, profiler_zones());
    EXPECT_TRUE(h->has_pools());
    ui_whide(window_);
    step();

    // A handler without a window, so its destroy call can be made by hand and its state read
    // afterwards. The pools exist from construction on.
    ui_handler_system_profiler_t loose;
    EXPECT_TRUE(loose.has_pools());
    loose.on_wdestroy();
    EXPECT_FALSE(loose.has_pools());
    EXPECT_EQ(loose.sort_count(), 0u);
}

TEST_F(profiler_view_life, a_new_window_is_hidden_with_table_t_chosen)
{
    // Inserted without being shown, unlike in open_window(), so the state that creation leaves can
    // be seen.
    window_ = profiler_window_insert();
    ASSERT_NE(window_, nullptr);
    step();
    EXPECT_FALSE(as<ui_view_t>(window_)->shown);
    EXPECT_EQ(view_handler()->current_table, UI_PROFILER_TREE);
    EXPECT_TRUE(is_shown(5));
    EXPECT_FALSE(is_shown(100));
}

}  // namespace
}  // namespace zelvo
