// The common text, frame, slider, input line, list and dropdown: what each takes from its
// template and when.
#include <gtest/gtest.h>

#include <string>

#include "game/ui/components/tests/ui_window_fixture.h"
#include "game/ui/components/ui_comp_common_button.h"
#include "game/ui/components/ui_comp_common_dropdown.h"
#include "game/ui/components/ui_comp_common_frame.h"
#include "game/ui/components/ui_comp_common_inputline.h"
#include "game/ui/components/ui_comp_common_list.h"
#include "game/ui/components/ui_comp_common_slider.h"
#include "game/ui/components/ui_comp_common_text.h"
#include "game/ui/components/ui_template_set.h"
#include "zxcore/collections/vptrlist.h"

namespace zelvo {
namespace {

// The frame, slider and input line tests load this set themselves halfway through, so each sees
// its component first as the window made it and then with a look from the set.
const char* const TEST_TEMPLATES = "/ui/common_templates.def";

class common_components : public ui_window_fixture {
protected:
    common_components() : ui_window_fixture("/ui/common.esc") {}
    template <class T>
    T* get(int id)
    {
        // The result is null when the view has no component of type T, which is why the tests
        // assert it before the first use.
        return as<T>(view(window_, id));
    }
    static bool contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }
};

// The component starts with the bare value as its text. Giving it the look 99, for which there is
// no template, makes the next step build the text again: the default image as background, then the
// value centred behind the colour code \y.
TEST_F(common_components, a_text_without_its_template_shows_its_value_in_yellow_over_the_default)
{
    ui_comp_common_text_t* t = get<ui_comp_common_text_t>(2);
    ASSERT_NE(t, nullptr);
    EXPECT_STREQ(t->text.c_str(), "Hello");
    ASSERT_TRUE(set_member(view(window_, 2), "look", "99"));
    step();
    EXPECT_STREQ(t->text.c_str(),
                 "<img src=/system/ui/default/uidefault.mat xscale=repeat yscale=repeat color=30ffffff><ret>"
                 "<align hstyle=center vstyle=center>\\yHello</align>");
}

TEST_F(common_components, a_frame_takes_its_images_and_reads_its_colour_with_base_detection)
{
    ui_comp_common_frame_t* f = get<ui_comp_common_frame_t>(3);
    ASSERT_NE(f, nullptr);
    EXPECT_STREQ(f->corner, "/material/ui/frame_corner.mat");
    EXPECT_STREQ(f->inside, "/material/ui/frame_inside.mat");
    EXPECT_EQ(f->tile, 1);
    EXPECT_STREQ(f->text.c_str(), "Frame");

    // The set belongs to the class and not to this frame, so the component learns of the new
    // templates only when its look changes and a step runs.
    ui_comp_common_frame_t::templates().load(TEST_TEMPLATES);
    ASSERT_TRUE(set_member(view(window_, 3), "look", "7"));
    // Drops the layouts built so far, so that the search below can find the new colour only in
    // what this step lays out.
    take_layouts();
    step();
    // The decimal form of 0x80FF0000, the same value that the markup below writes as 80FF0000.
    EXPECT_EQ(f->color, 2164195328u);
    bool is_laid_out_again = false;
    for (const std::string& text : take_layouts()) is_laid_out_again |= contains(text, "VALUE=80FF0000");
    EXPECT_TRUE(is_laid_out_again);
    // The keys the template leaves out take their defaults.
    EXPECT_STREQ(f->corner, "/system/ui/default/uidefault.mat");
    EXPECT_STREQ(f->inside, "");
    EXPECT_EQ(f->tile, 0);
    // Unlike tile, which falls back to 0, the inset is on when the template does not name it.
    EXPECT_EQ(f->inside_inset, 1);
    EXPECT_STREQ(f->text.c_str(), "");

    // A second look change replaces the colour of look 7, so a value once taken does not stick.
    ASSERT_TRUE(set_member(view(window_, 3), "look", "8"));
    step();
    EXPECT_EQ(f->color, 255u);
}

TEST_F(common_components, a_slider_reads_the_keys_of_its_orientation)
{
    ui_comp_common_slider_t* s = get<ui_comp_common_slider_t>(4);
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s->n_pml.c_str(), "<img src=/material/ui/knob.mat width=24 height=24 color=ffd0d0d0>");
    EXPECT_EQ(s->margin, 2);

    ui_comp_common_slider_t::templates().load(TEST_TEMPLATES);
    // The orientation comes from the coordinates alone: 700 to 800 by 100 to 200 is 100 x 100 and
    // counts as horizontal, while 50 x 100 is vertical. The expected answers go H, V, H, so no
    // case can pass on what the case before it left behind.
    struct orientation_case_t {
        const char* coords;
        const char* n_pml;
    } cases[] = {
        {"700 100 800 200", "H"},  // square
        {"700 100 750 200", "V"},  // narrower than tall
        {"700 100 800 150", "H"},  // wider than tall
    };
    // The look is set once and only the coordinates change in the loop, so from the second case on
    // it is the new size that makes the slider choose its keys again.
    ASSERT_TRUE(set_member(view(window_, 4), "look", "9"));
    for (const orientation_case_t& c : cases) {
        SCOPED_TRACE(c.coords);
        ASSERT_TRUE(set_member(view(window_, 4), "coords", c.coords));
        step();
        EXPECT_STREQ(s->n_pml.c_str(), c.n_pml);
        // The keys the template leaves out take the default looks: a red track.
        EXPECT_STREQ(s->n_background.c_str(),
                     "<img src=/system/ui/default/uidefault.mat xscale=repeat yscale=repeat color=30ff0000>");
        // The margin was 2 under the first look; a key left out goes back to 0 instead of keeping
        // the old value.
        EXPECT_EQ(s->margin, 0);
    }
}

TEST_F(common_components, an_input_line_takes_its_limit_and_keep_input_at_initialisation_only)
{
    ui_comp_common_inputline_t* line = get<ui_comp_common_inputline_t>(5);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->limit, 32u);  // the window said 8; the template's value came after it
    EXPECT_STREQ(line->style.c_str(), "%s");
    EXPECT_STREQ(line->cursor.c_str(), "_");

    ui_comp_common_inputline_t::templates().load(TEST_TEMPLATES);
    ASSERT_TRUE(set_member(view(window_, 5), "look", "10"));
    step();
    EXPECT_STREQ(line->style.c_str(), "> %s");
    EXPECT_STREQ(line->cursor.c_str(), "|");
    // Style and cursor have changed with the look, but the limit is still the 32 taken at
    // initialisation. A template change at run time therefore alters how the line looks and not
    // how much it accepts.
    EXPECT_EQ(line->limit, 32u);
    EXPECT_EQ(line->keep_input, 1);
}

TEST_F(common_components, a_list_hands_its_look_to_its_buttons_and_takes_their_fixed_size)
{
    ui_comp_common_list_t* l = get<ui_comp_common_list_t>(6);
    ASSERT_NE(l, nullptr);
    for (int i = 0; i < 3; ++i) {
        ui_list_entry_t e;
        e.pml = ("Row " + std::to_string(i)).c_str();
        // The mask names the fields that are filled in; here only the markup is.
        e.mask = UI_LIST_PML;
        l->insert_item(e, static_cast<unsigned>(i));
    }
    step();
    step();
    // Without this check the loop over the buttons would pass on an empty list.
    ASSERT_GT(l->buttons.get_count(), 0u);
    auto button_at = [&](vptrlist_node_t* node) {
        return as<ui_comp_common_button_t>(static_cast<c_item_t*>(node->value));
    };
    for (vptrlist_node_t* node = l->buttons.get_head(); node; node = node->next) EXPECT_EQ(button_at(node)->look, 4);
    ui_comp_common_button_t* first = button_at(l->buttons.get_head());
    EXPECT_TRUE(contains(first->n_pml.c_str(), ">Row 0</align>"));
    EXPECT_STREQ(first->value2.c_str(), "Row 0");
    EXPECT_FLOAT_EQ(l->item_height, 28.0f);
    EXPECT_FLOAT_EQ(l->item_width, 32.0f);  // the template gives no width

    // Look 2 gives both sizes, so the width that had fallen back to 32 now becomes 200 as well.
    ASSERT_TRUE(set_member(view(window_, 6), "look", "2"));
    step();
    step();
    for (vptrlist_node_t* node = l->buttons.get_head(); node; node = node->next) EXPECT_EQ(button_at(node)->look, 2);
    EXPECT_FLOAT_EQ(l->item_width, 200.0f);
    EXPECT_FLOAT_EQ(l->item_height, 40.0f);
}

TEST_F(common_components, a_dropdown_gives_its_look_to_the_drop_button_and_takes_its_size)
{
    ui_comp_common_dropdown_t* d = get<ui_comp_common_dropdown_t>(7);
    ASSERT_NE(d, nullptr);
    ASSERT_NE(d->drop_button, nullptr);
    step();
    ui_comp_common_button_t* drop = as<ui_comp_common_button_t>(d->drop_button);
    EXPECT_EQ(drop->look, 2);
    EXPECT_EQ(drop->button_type, UI_BUTTON_CHECK);
    EXPECT_EQ(d->template_size_flags, 0);
    // The size is checked against the dropdown's own left and bottom edges, which hold their place
    // as the template's 200 x 40 is applied. Top is the larger y, hence bottom + 40.
    EXPECT_FLOAT_EQ(d->coords.right, d->coords.left + 200.0f);
    EXPECT_FLOAT_EQ(d->coords.top, d->coords.bottom + 40.0f);
}

}  // namespace
}  // namespace zelvo
