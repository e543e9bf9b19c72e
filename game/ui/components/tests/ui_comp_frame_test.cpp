// The frame: its generated markup and the laid-out parts for the sizes, insets, colours,
// missing images and pixel mode that decide them.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>

#include "game/game_classes.h"
#include "game/ui/components/tests/ui_window_fixture.h"
#include "game/ui/components/ui_comp_frame.h"
#include "zxshared/pml/pml_item.h"
#include "zxshared/ui/ui_window.h"

namespace zelvo {
namespace {

const entity_reg_t test_frame_class = game_entity_reg_of<ui_comp_frame_t>("test.comp.frame");

// left, right, top (the larger y), bottom of a laid-out part.
typedef std::array<float, 4> box_t;

class frame : public ui_window_fixture {
protected:
    frame() : ui_window_fixture("/ui/frames.esc") {}
    void register_classes() override { register_once(test_frame_class); }
    c_item_t* item() { return view(window_, 1); }
    ui_comp_frame_t* get() { return as<ui_comp_frame_t>(item()); }
    // The rectangles of the built layout's items, in order.
    std::vector<box_t> boxes()
    {
        // Reading moves the layout's position on until no item is left. It is therefore rewound
        // before the walk, to get every item, and after it, so that the next reader starts at the
        // front again.
        std::vector<box_t> out;
        pml_buffer_t& layout = get()->layout;
        layout.set_position(0);
        while (const pml_item_t* i = layout.get()) out.push_back({i->rect[0], i->rect[1], i->rect[2], i->rect[3]});
        layout.set_position(0);
        return out;
    }
};

// The 100 x 40 frame at (100, 100) with 8 x 8 cells.
const box_t CORNERS[4] = {{100, 108, 140, 132}, {100, 108, 108, 100}, {192, 200, 140, 132}, {192, 200, 108, 100}};
// The inside lies within the 8 unit border on each side: 100 - 16 = 84 wide and 40 - 16 = 24 high,
// the WIDTH and HEIGHT in the generated markup.
const box_t INSET_INSIDE = {108, 192, 132, 108};
// The horizontal edges fill the gap between the corners, from 108 to 192, along the top and the
// bottom.
const box_t TOP_AND_BOTTOM[2] = {{108, 192, 140, 132}, {108, 192, 108, 100}};
// The vertical edges fill the gap between the corners, from 132 down to 108.
const box_t LEFT_AND_RIGHT[2] = {{100, 108, 132, 108}, {192, 200, 132, 108}};

TEST_F(frame, builds_corners_edges_and_inside_from_generated_markup)
{
    ui_comp_frame_t* f = get();
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->user_type_bits & UI_TYPE_FRAME);
    EXPECT_TRUE(f->corner_cell.valid);
    EXPECT_EQ(f->corner_cell.width, 8);
    EXPECT_EQ(f->vline_cell.width, 8);
    EXPECT_EQ(f->hline_cell.height, 8);
    EXPECT_EQ(f->inside_cell.width, 4);
    // One layout for each kind of part: corners, inside, horizontal edges, vertical edges. The
    // shifts count from the top left corner, so the far corners stand at 100 - 8 = 92 to the right
    // and 40 - 8 = 32 down. The four corners share one image and differ in the halves that LEFT,
    // RIGHT, TOP and BOTTOM name.
    const std::vector<std::string> markup = {
        "<COLOR VALUE=FFFFFFFF><IMG SRC=/test/ui/frame/corner.mat LEFT=0.5 TOP=0.5 WIDTH=8 HEIGHT=8><RET>"
        "<OFFSET VSHIFT=32.0><IMG SRC=/test/ui/frame/corner.mat LEFT=0.5 BOTTOM=0.5 WIDTH=8 HEIGHT=8><RET>"
        "<OFFSET HSHIFT=92.0><IMG SRC=/test/ui/frame/corner.mat TOP=0.5 RIGHT=0.5 WIDTH=8 HEIGHT=8><RET>"
        "<OFFSET VSHIFT=32.0 HSHIFT=92.0><IMG SRC=/test/ui/frame/corner.mat RIGHT=0.5 BOTTOM=0.5 WIDTH=8 HEIGHT=8>",
        "<COLOR VALUE=FFFFFFFF><OFFSET HSHIFT=8 VSHIFT=8><IMG SRC=/test/ui/frame/inside.mat XSCALE=STRETCH "
        "YSCALE=STRETCH WIDTH=84.0 HEIGHT=24.0>",
        "<COLOR VALUE=FFFFFFFF><OFFSET HSHIFT=8.0><IMG SRC=/test/ui/frame/hline.mat XSCALE=REPEAT TOP=0.5 WIDTH=84.0 "
        "HEIGHT=8><RET><OFFSET HSHIFT=8.0 VSHIFT=32.0><IMG SRC=/test/ui/frame/hline.mat XSCALE=REPEAT BOTTOM=0.5 "
        "WIDTH=84.0 HEIGHT=8>",
        "<COLOR VALUE=FFFFFFFF><OFFSET VSHIFT=8.0><IMG SRC=/test/ui/frame/vline.mat YSCALE=REPEAT LEFT=0.5 WIDTH=8 "
        "HEIGHT=24.0><RET><OFFSET HSHIFT=92.0 VSHIFT=8.0><IMG SRC=/test/ui/frame/vline.mat YSCALE=REPEAT RIGHT=0.5 "
        "WIDTH=8 HEIGHT=24.0>",
    };
    EXPECT_EQ(take_layouts(), markup);
    // The order is that of the markup above: the left corners from top to bottom, then the right
    // ones, the inside, and the two pairs of edges.
    const std::vector<box_t> expected = {CORNERS[0],        CORNERS[1],        CORNERS[2],
                                         CORNERS[3],        INSET_INSIDE,      TOP_AND_BOTTOM[0],
                                         TOP_AND_BOTTOM[1], LEFT_AND_RIGHT[0], LEFT_AND_RIGHT[1]};
    EXPECT_EQ(boxes(), expected);
    // Nothing has changed since the first build, so another step must not generate any markup.
    step();
    EXPECT_EQ(take_layouts(), std::vector<std::string>{}) << "built once";
}

TEST_F(frame, its_members_decide_the_parts)
{
    struct case_t {
        const char* name;
        std::vector<std::pair<const char*, const char*>> members;
        std::vector<box_t> parts;
    };
    // At 16 wide the two corners use up the whole width, 16 - 2 * 8 = 0, and what would lie
    // between them is dropped while the vertical edges stay. Without corners each edge runs the
    // full length of its side. A missing vertical edge widens the inside to 100 to 200, but the
    // horizontal edges keep to 108 to 192, as the corners are still there.
    const case_t cases[] = {
        {"inset false: the inside covers the whole frame",
         {{"inside_inset", "false"}},
         {CORNERS[0], CORNERS[1], CORNERS[2], CORNERS[3], {100, 200, 140, 100}, TOP_AND_BOTTOM[0], TOP_AND_BOTTOM[1],
          LEFT_AND_RIGHT[0], LEFT_AND_RIGHT[1]}},
        {"16 wide: no horizontal edges and no inside",
         {{"coords", "100 100 116 140"}},
         {{100, 108, 140, 132}, {100, 108, 108, 100}, {108, 116, 140, 132}, {108, 116, 108, 100},
          {100, 108, 132, 108}, {108, 116, 132, 108}}},
        {"no corner: the edges placed as if the corners had size 0",
         {{"corner", ""}},
         {{100, 200, 140, 100}, {100, 200, 140, 132}, {100, 200, 108, 100}, {100, 108, 140, 100},
          {192, 200, 140, 100}}},
        {"a material that cannot be had is left out (and the inside inset by its size 0)",
         {{"vline", "/test/ui/frame/missing.mat"}},
         {CORNERS[0], CORNERS[1], CORNERS[2], CORNERS[3], {100, 200, 132, 108}, TOP_AND_BOTTOM[0], TOP_AND_BOTTOM[1]}},
        {"a text over the frame",
         {{"corner", ""}, {"inside", ""}, {"hline", ""}, {"vline", ""}, {"text", "<img src=/system/ui/default/uidefault.mat width=10 height=10>"}},
         {{100, 110, 140, 130}}},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        // The item is shared by all cases, so each starts from the full 100 x 40 frame with every
        // image and no text. Without this the narrow frame or an emptied image would carry over
        // into the next case.
        ASSERT_TRUE(set_member(item(), "coords", "100 100 200 140"));
        const std::pair<const char*, const char*> defaults[] = {
            {"inside_inset", "true"}, {"corner", "/test/ui/frame/corner.mat"}, {"vline", "/test/ui/frame/vline.mat"},
            {"hline", "/test/ui/frame/hline.mat"}, {"inside", "/test/ui/frame/inside.mat"}, {"text", ""}};
        for (const auto& [name, value] : defaults) ASSERT_TRUE(set_member(item(), name, value));
        // Applied after the defaults, so a case needs to name only what it changes.
        for (const auto& [name, value] : c.members) ASSERT_TRUE(set_member(item(), name, value));
        // Empties the log before each build, so the report from the case with the missing material
        // is gone by the time the last check looks for one.
        take_log();
        step();
        EXPECT_EQ(boxes(), c.parts);
        take_layouts();
    }
    bool is_reported = false;
    // The last case left vline empty, so naming the missing material is a real change and the
    // image is asked for anew. The log then has to give its path.
    ASSERT_TRUE(set_member(item(), "vline", "/test/ui/frame/missing.mat"));
    step();
    for (const std::string& line : take_log())
        is_reported = is_reported || line.find("frame image '/test/ui/frame/missing.mat' cannot be had") != std::string::npos;
    EXPECT_TRUE(is_reported);
}

TEST_F(frame, writes_its_colour_in_hexadecimal_and_reads_it_with_base_detection)
{
    ASSERT_TRUE(set_member(item(), "color", "255"));
    take_layouts();
    step();
    const std::vector<std::string> parts = take_layouts();
    ASSERT_EQ(parts.size(), 4u);
    // Searching backwards from position 0 can only match at the start, so this asks whether the
    // part begins with the colour. 255 is padded to eight digits, and all four layouts carry it.
    for (const std::string& part : parts) EXPECT_EQ(part.rfind("<COLOR VALUE=000000FF>", 0), 0u) << part;
    // The prefix makes the text hexadecimal, while the 255 above was read as decimal. Reading the
    // member back gives decimal in both cases.
    ASSERT_TRUE(set_member(item(), "color", "0x80FF0000"));
    EXPECT_EQ(get()->color, 0x80FF0000u);
    EXPECT_EQ(member(item(), "color"), "2164195328");
    step();
    EXPECT_EQ(take_layouts().at(0).rfind("<COLOR VALUE=80FF0000>", 0), 0u);
}

TEST_F(frame, p2p_pml_sizes_the_parts_in_pixels)
{
    // Twice 1024 x 768 in each direction, so the 100 x 40 frame covers 200 x 80 pixels.
    context()->window_width = 2048;
    context()->window_height = 1536;
    ASSERT_TRUE(set_member(item(), "p2p_pml", "true"));
    get()->notify(UI_NOTIFY_RECACHE);
    take_layouts();
    step();
    const std::vector<std::string> parts = take_layouts();
    ASSERT_EQ(parts.size(), 4u);
    // The cells stay 8 pixels while the frame doubles: the last corner stands at 80 - 8 = 72 and
    // 200 - 8 = 192, and the inside measures 200 - 16 = 184 by 80 - 16 = 64.
    EXPECT_NE(parts[0].find("<OFFSET VSHIFT=72.0 HSHIFT=192.0>"), std::string::npos) << "200 x 80 pixels";
    EXPECT_NE(parts[1].find("WIDTH=184.0 HEIGHT=64.0"), std::string::npos);
    // The window size belongs to the context and not to the frame, so it is put back by hand.
    context()->window_width = 1024;
    context()->window_height = 768;
}

}  // namespace
}  // namespace zelvo
