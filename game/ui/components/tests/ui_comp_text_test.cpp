// The text and the tooltip: one layout per change, moves without a new layout, the
// layer marked at each change of visibility, and the tooltip's shift into the screen.
#include <gtest/gtest.h>

#include <functional>

#include "game/ui/components/ui_comp_text.h"
#include "game/ui/components/ui_comp_tooltip.h"
#include "game/ui/testing/ui_harness.h"
#include "zxshared/pml/pml_item.h"
#include "zxshared/ui/ui_state.h"
#include "zxshared/ui/ui_window.h"

namespace zelvo {
namespace {

// Checks when a text is laid out and when its layer is marked for rebuilding, using the harness's
// record of layouts and the layer's is_stale flag. Frames run through step, while handler, offset
// and pml_precache are also called directly to look at a state before a frame can change it. The
// record is emptied by each take and the flag is cleared by hand, so both show only what came
// after. The tooltip tests add a shift to the laid-out rectangle and follow how it is applied,
// taken back or discarded.
class text : public ui_harness {
protected:
    // The window of texts.esc, shown, after one frame.
    c_item_t* open()
    {
        c_item_t* window = insert("/ui/texts.esc");
        if (!window) return nullptr;
        show(window);
        step();
        // Drops the layouts of the first frame, so a test starts with an empty record.
        take_layouts();
        return window;
    }
    static bool is_stale(ui_window_t* window, int layer)
    {
        // A layer without an entry reads as not stale, so a false result alone does not prove that
        // the layer exists.
        ui_layer_text_t* entry = window->layer_text(layer, false);
        return entry && entry->is_stale;
    }
    static void mark_fresh(ui_window_t* window, int layer)
    {
        // Cleared by hand so that a later true can only come from the call under test.
        if (ui_layer_text_t* entry = window->layer_text(layer, false)) entry->is_stale = 0;
    }
    static ui_rect_t bounds_of(ui_comp_text_t* view)
    {
        ui_rect_t r;
        view->layout.set_position(0);
        view->layout.get_bounds(&r);
        return r;
    }
};

TEST_F(text, is_laid_out_once_and_again_only_after_a_change)
{
    c_item_t* window = insert("/ui/texts.esc");
    ASSERT_NE(window, nullptr);
    ui_window_t* w = as<ui_window_t>(window);
    show(window);
    step();
    std::vector<std::string> laid_out = take_layouts();
    EXPECT_EQ(laid_out.size(), 3u);
    EXPECT_EQ(laid_out.at(0), "Caption");
    ui_comp_text_t* caption = as<ui_comp_text_t>(view(window, 1));
    EXPECT_EQ(member(view(window, 1), "tab"), "-1");
    EXPECT_EQ(caption->focus_mode, 0) << "a text takes no focus";
    EXPECT_TRUE(caption->user_type_bits & UI_TYPE_TEXT);
    step();
    EXPECT_EQ(take_layouts(), std::vector<std::string>{});

    {
        SCOPED_TRACE("hidden and shown again: the layer marked each time, nothing laid out");
        // handler is called directly instead of through a frame, so the flag can be read before
        // anything rebuilds the layer. A change of visibility marks it once; the second call, with
        // nothing changed, must leave it clear.
        mark_fresh(w, 1);
        caption->show(false);
        caption->handler();
        EXPECT_TRUE(is_stale(w, 1));
        EXPECT_FALSE(caption->shown_in_layer);
        mark_fresh(w, 1);
        caption->handler();
        EXPECT_FALSE(is_stale(w, 1)) << "once";
        caption->show(true);
        caption->handler();
        EXPECT_TRUE(is_stale(w, 1));
        EXPECT_TRUE(caption->shown_in_layer);
        step();
        EXPECT_EQ(take_layouts(), std::vector<std::string>{});
    }
    struct relayout_t {
        const char* name;
        std::function<void()> change;
        const char* laid_out;
    };
    // The order matters: the first entry changes the text to "Title", which the later ones expect.
    // Each change must cause exactly one layout, of this text alone, even the last one, where the
    // text is moved while its layout is already dropped.
    const relayout_t relayouts[] = {
        {"a text change", [&] { set_member(view(window, 1), "text", "Title"); }, "Title"},
        {"a coordinate change", [&] { set_member(view(window, 1), "coords", "100 100 320 150"); }, "Title"},
        {"the recache", [&] { caption->notify(UI_NOTIFY_RECACHE); }, "Title"},
        {"a move while not laid out", [&] {
             caption->notify(UI_NOTIFY_RECACHE);
             caption->offset(1.0f, 1.0f, 2);
         },
         "Title"},
    };
    for (const relayout_t& r : relayouts) {
        SCOPED_TRACE(r.name);
        r.change();
        step();
        EXPECT_EQ(take_layouts(), std::vector<std::string>{r.laid_out});
    }
    remove(window);
}

TEST_F(text, a_move_shifts_the_layout_without_laying_it_out)
{
    c_item_t* window = open();
    ASSERT_NE(window, nullptr);
    ui_window_t* w = as<ui_window_t>(window);
    ui_comp_text_t* caption = as<ui_comp_text_t>(view(window, 1));
    // Gives the text an area of its own, so that the mask of offset can be seen to move coords and
    // area separately.
    ASSERT_TRUE(set_member(view(window, 1), "area", "90 90 310 150"));
    step();
    take_layouts();
    ASSERT_TRUE(caption->has_area_set());
    const ui_rect_t before = bounds_of(caption);
    const ui_rect_t coords = caption->coords;
    const ui_rect_t area = caption->area;

    // With the flag cleared, the move itself has to mark the layer; otherwise the old position
    // would stay on screen.
    mark_fresh(w, 1);
    caption->offset(10.0f, 5.0f, 2);
    ui_rect_t after = bounds_of(caption);
    EXPECT_FLOAT_EQ(after.left, before.left + 10.0f);
    EXPECT_FLOAT_EQ(after.top, before.top + 5.0f);
    EXPECT_FLOAT_EQ(caption->coords.right, coords.right + 10.0f);
    EXPECT_FLOAT_EQ(caption->coords.bottom, coords.bottom + 5.0f);
    EXPECT_FLOAT_EQ(caption->area.left, area.left) << "mask 2 leaves the area";
    EXPECT_TRUE(is_stale(w, 1)) << "the layer is rebuilt from the moved layout";

    // Mask 3 moves both rectangles. The layout has now moved by 10 - 4 = 6 in all, while the area,
    // left alone by the first move, has moved by -4 only.
    caption->offset(-4.0f, 2.0f, 3);
    after = bounds_of(caption);
    EXPECT_FLOAT_EQ(after.left, before.left + 6.0f);
    EXPECT_FLOAT_EQ(caption->area.left, area.left - 4.0f) << "mask 1 moves the area too";
    EXPECT_FLOAT_EQ(caption->area.top, area.top + 2.0f);
    step();
    EXPECT_EQ(take_layouts(), std::vector<std::string>{});
    remove(window);
}

TEST_F(text, get_text_bounds_lays_the_text_out_first)
{
    // The window is neither shown nor stepped, so no frame has laid the text out before
    // get_text_bounds is called.
    c_item_t* window = insert("/ui/texts.esc");
    ASSERT_NE(window, nullptr);
    ui_comp_text_t* tip = as<ui_comp_text_t>(view(window, 2));
    // Non-zero values, so the check for 0 below proves that the rectangle is written even when
    // there is no context.
    ui_rect_t bounds = {1.0f, 2.0f, 3.0f, 4.0f};
    tip->get_text_bounds(nullptr, &bounds);
    EXPECT_EQ(take_layouts(), std::vector<std::string>{}) << "no context, no layout";
    EXPECT_FLOAT_EQ(bounds.right, 0.0f);

    tip->get_text_bounds(render_context(), &bounds);
    EXPECT_EQ(take_layouts().size(), 1u);
    EXPECT_FLOAT_EQ(bounds.left, -10.0f);
    EXPECT_FLOAT_EQ(bounds.right, 90.0f);
    EXPECT_FLOAT_EQ(bounds.top, 320.0f);
    EXPECT_FLOAT_EQ(bounds.bottom, 300.0f);
    tip->get_text_bounds(render_context(), &bounds);
    EXPECT_EQ(take_layouts(), std::vector<std::string>{}) << "laid out already";
    remove(window);
}

TEST_F(text, the_tooltip_shifts_its_layout_into_the_screen_by_whole_pixels)
{
    c_item_t* window = open();
    ASSERT_NE(window, nullptr);
    ui_comp_tooltip_t* tip = as<ui_comp_tooltip_t>(view(window, 2));
    struct case_t {
        const char* name;
        ui_rect_t laid_out;  // left, right, top, bottom
        int window_width;
        float shift_x, shift_y;
    };
    // The left rule wins: -10..1100 moves by 10 although its right edge is then further out.
    // Shifts are whole pixels of the real window: at 2048 wide a unit is two pixels, so 3.3 units
    // are 6.6 pixels, rounded to 7, or 3.5 units; at 1024 they round to 3, leaving the edge at
    // -0.3.
    const case_t cases[] = {
        {"inside", {100, 200, 320, 300}, 1024, 0, 0},
        {"the left edge at -10", {-10, 90, 320, 300}, 1024, 10, 0},
        {"out left and right: the left rule only", {-10, 1100, 320, 300}, 1024, 10, 0},
        {"out right", {1000, 1030, 320, 300}, 1024, -6, 0},
        {"the smaller y at -5", {100, 200, 15, -5}, 1024, 0, 5},
        {"the larger y at 770 of 768", {100, 200, 770, 750}, 1024, 0, -2},
        {"a window twice the reference width", {-3.3f, 96.7f, 320, 300}, 2048, 3.5f, 0},
        {"the same at the reference width", {-3.3f, 96.7f, 320, 300}, 1024, 3.0f, 0},
    };
    // pml_precache is called here outside a frame, so the context has to be set by hand and
    // cleared again after the loop.
    set_ui_context(render_context());
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        context()->window_width = c.window_width;
        tip->layout.reset();
        // A single item with a hand-written rectangle stands in for a real layout, so the edges
        // are exactly those of the case.
        pml_item_t* item = tip->layout.insert(nullptr);
        ASSERT_NE(item, nullptr);
        item->rect[0] = c.laid_out.left;
        item->rect[1] = c.laid_out.right;
        item->rect[2] = c.laid_out.top;
        item->rect[3] = c.laid_out.bottom;
        // Without this the shift of the previous case would be taken back from a layout it was
        // never applied to.
        tip->shift_x = 0.0f;
        tip->shift_y = 0.0f;
        tip->pml_precache();
        EXPECT_FLOAT_EQ(tip->shift_x, c.shift_x);
        EXPECT_FLOAT_EQ(tip->shift_y, c.shift_y);
        const ui_rect_t moved = bounds_of(tip);
        EXPECT_FLOAT_EQ(moved.left, c.laid_out.left + c.shift_x);
        EXPECT_FLOAT_EQ(moved.bottom, c.laid_out.bottom + c.shift_y);
    }
    set_ui_context(nullptr);
    // The cases change the width of the shared context, so it is put back to the reference width.
    context()->window_width = 1024;
    remove(window);
}

TEST_F(text, the_tooltip_takes_back_a_shift_it_no_longer_needs)
{
    c_item_t* window = insert("/ui/texts.esc");
    ASSERT_NE(window, nullptr);
    show(window);
    step();
    step();
    ui_comp_tooltip_t* tip = as<ui_comp_tooltip_t>(view(window, 2));
    EXPECT_FLOAT_EQ(tip->shift_x, 10.0f) << "laid out at -10";
    EXPECT_FLOAT_EQ(bounds_of(tip).left, 0.0f);
    {
        SCOPED_TRACE("moved in by 50: the old shift taken back");
        // The text, laid out at -10 and shifted to 0, moves to 50. It would fit there without the
        // shift, so the 10 is taken off again, which leaves 40.
        tip->offset(50.0f, 0.0f, 2);
        step();
        EXPECT_FLOAT_EQ(tip->shift_x, 0.0f);
        EXPECT_FLOAT_EQ(bounds_of(tip).left, 40.0f) << "where the move put the laid-out text";
    }
    {
        SCOPED_TRACE("laid out again after a shift: the fresh layout stays where it was laid out");
        ASSERT_TRUE(set_member(view(window, 2), "coords", "-10 300 200 320"));
        step();
        EXPECT_FLOAT_EQ(bounds_of(tip).left, 0.0f);
        // The tooltip still holds a shift of 10 from the previous layout. The new layout at 50
        // never received it, so subtracting it would wrongly give 40; the shift must be forgotten
        // instead.
        ASSERT_TRUE(set_member(view(window, 2), "coords", "50 300 260 320"));
        take_layouts();
        step();
        EXPECT_EQ(take_layouts().size(), 1u);
        EXPECT_FLOAT_EQ(tip->shift_x, 0.0f);
        EXPECT_FLOAT_EQ(bounds_of(tip).left, 50.0f);
    }
    remove(window);
}

}  // namespace
}  // namespace zelvo
