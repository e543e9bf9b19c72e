// The look template sets: the expansion of arguments, loading and sharing the sets, and
// the common button's apply step from its template.
#include <gtest/gtest.h>

#include <string>

#include "game/ui/components/tests/ui_window_fixture.h"
#include "game/ui/components/ui_comp_common_button.h"
#include "game/ui/components/ui_template_set.h"
#include "game/ui/testing/ui_harness.h"
#include "zxshared/resource/c_item.h"
#include "zxshared/ui/ui_state.h"

namespace zelvo {
namespace {

const char* const TEST_TEMPLATES = "/ui/common_templates.def";

// The text a button falls back to when its template gives none for a state. Callers vary the
// colour by state and pass the button's text; the rest must equal the component's own default to
// the character, since whole strings are compared.
std::string default_look(const char* colour, const char* text)
{
    return std::string("<img src=/system/ui/default/uidefault.mat xscale=repeat yscale=repeat color=") + colour +
           "><ret><align hstyle=center vstyle=center>" + text + "</align>";
}

using template_set = ui_harness;

TEST_F(template_set, expands_arguments_into_the_placeholders)
{
    ui_template_set_t set(TEST_TEMPLATES, nullptr);
    set.load(TEST_TEMPLATES);
    ASSERT_NE(set.pool(), nullptr);
    // Eleven templates make 0 to 10 the valid looks, which is why 11 and -1 are tried as bad ones
    // below.
    EXPECT_EQ(set.template_count(), 11u);
    std::string seventeen;
    // Builds "P0|P1|...|P16", seventeen arguments, one more than a single hex digit can number.
    for (int i = 0; i < 17; ++i) seventeen += (i ? "|P" : "P") + std::to_string(i);
    // An argument may itself hold a placeholder, which is expanded in turn: with "%1|B" the %0 of
    // "swap" becomes %1 and then B, giving xByBzB. An empty or absent argument leaves its
    // placeholder standing, so "A|" turns x%0y%1 into xAy%1, and a null argument list acts like an
    // empty one.
    struct expand_case_t {
        int look;
        const char* key;
        const char* arguments;
        const char* expected;  // null: no text
    } cases[] = {
        {7, "swap", "A|B", "xAyBzA"},
        {7, "swap", "%1|B", "xByBzB"},
        {7, "pair", "A|", "xAy%1"},
        {7, "pair", nullptr, "x%0y%1"},
        {7, "pair", "", "x%0y%1"},
        {7, "ten", seventeen.c_str(), "P10"},
        {7, "hex", "0|1|2|3|4|5|6|7|8|9|a|b|c|d|e|f", "abcdef"},
        {7, "missing", "A", nullptr},
        {11, "swap", "A", nullptr},
        {-1, "swap", "A", nullptr},
    };
    for (const expand_case_t& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " with " + (c.arguments ? c.arguments : "(none)"));
        const char* text = set.expand(c.look, c.key, c.arguments);
        // A missing key and a look outside the range both give null, which callers must tell apart
        // from an empty text.
        if (!c.expected) {
            EXPECT_EQ(text, nullptr);
        } else {
            ASSERT_NE(text, nullptr);
            EXPECT_STREQ(text, c.expected);
        }
    }
    set.release();
    // The same call succeeded above. After the release it gives null, so a released set can still
    // be asked.
    EXPECT_EQ(set.expand(7, "swap", "A|B"), nullptr);
}

TEST_F(template_set, cuts_long_texts_within_the_buffer)
{
    const std::string long_value(9000, 'v');
    // The result is cut at 8191 characters, which with the ending zero makes 8192 bytes.
    EXPECT_EQ(std::string(ui_template_substitute(long_value.c_str(), nullptr)).size(), 8191u);
    // Every copied piece costs one byte more than its length: many short replacements end
    // the text before the buffer is full.
    std::string many;
    // Each "ab" counts as three bytes by that rule, so 8192 bytes hold about 2730 of them, some
    // 5460 characters out of the full 6000. The bounds below are loose around that figure.
    for (int i = 0; i < 3000; ++i) many += "%0";
    const std::string result = ui_template_substitute(many.c_str(), "ab");
    EXPECT_LT(result.size(), 8191u);
    EXPECT_GT(result.size(), 4000u);
    // Nothing but replaced text may remain, so the cut must not leave a stray percent sign or
    // digit behind.
    EXPECT_EQ(result.find_first_not_of("ab"), std::string::npos);
}

TEST_F(template_set, names_its_templates_and_is_empty_without_its_file)
{
    ui_template_set_t set(TEST_TEMPLATES, nullptr);
    set.load(TEST_TEMPLATES);
    const evalue_name_t* names = set.name_table();
    ASSERT_NE(names, nullptr);
    EXPECT_STREQ(names[0].name, "check");
    // An entry's value equals its index, which is the number a look is set to. The entry after the
    // last template, index 11 here, has a null name and ends the table.
    EXPECT_EQ(names[4].value, 4);
    EXPECT_STREQ(names[9].name, "orientation");
    EXPECT_EQ(names[11].name, nullptr);

    // Loading a file that does not exist drops the templates loaded before. The name table is then
    // still a valid pointer, but its first entry is already the end, so code that walks it needs
    // no special case.
    set.load("/ui/no_such_templates.def");
    take_log();
    EXPECT_EQ(set.pool(), nullptr);
    ASSERT_NE(set.name_table(), nullptr);
    EXPECT_EQ(set.name_table()[0].name, nullptr);
    EXPECT_EQ(set.expand(0, "n_pml", "A"), nullptr);
}

TEST_F(template_set, is_shared_by_the_live_buttons_and_released_with_the_last)
{
    ui_template_set_t& set = ui_comp_common_button_t::templates();
    // The set belongs to the class and outlives a single test, so the counts below hold only if no
    // earlier button is still alive.
    ASSERT_EQ(set.instances(), 0);
    c_item_t* first = ui_spawn_ci("ui.comp.common.button");
    c_item_t* second = ui_spawn_ci("ui.comp.common.button");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(ui_init_ci(first));
    ASSERT_TRUE(ui_init_ci(second));
    EXPECT_EQ(set.instances(), 2);
    c_item_t* file = set.item();
    ASSERT_NE(file, nullptr);
    ASSERT_NE(set.pool(), nullptr);
    // Two buttons, one fix: the set fixes its file once and counts the buttons separately.
    EXPECT_EQ(file->fix_count, 1u);
    const unsigned held_references = file->ref_count;
    // The button's look names the templates for editors.
    EXPECT_EQ(ui_comp_common_button_t::evalue_table()->value_names, set.name_table());

    ui_kill_ci(first);
    // The counts are read after a frame has passed since the kill.
    step();
    EXPECT_EQ(set.instances(), 1);
    EXPECT_EQ(set.item(), file);

    ui_kill_ci(second);
    step();
    EXPECT_EQ(set.instances(), 0);
    EXPECT_EQ(set.item(), nullptr);
    EXPECT_EQ(file->fix_count, 0u);
    // The last button's end gives back one fix and one reference. The count is compared with the
    // earlier one and not with zero, so other holders of the file don't matter.
    EXPECT_EQ(file->ref_count, held_references - 1);
    ASSERT_NE(ui_comp_common_button_t::evalue_table()->value_names, nullptr);
    EXPECT_EQ(ui_comp_common_button_t::evalue_table()->value_names[0].name, nullptr);

    // A button created after the set was emptied must load the file again and fix it once.
    c_item_t* third = ui_spawn_ci("ui.comp.common.button");
    ASSERT_TRUE(ui_init_ci(third));
    EXPECT_NE(set.pool(), nullptr);
    EXPECT_EQ(set.item()->fix_count, 1u);
    ui_kill_ci(third);
    step();
}

// Opens a window with one common button as view 1. Both accessors look the view up anew on each
// call.
class common_button : public ui_window_fixture {
protected:
    common_button() : ui_window_fixture("/ui/common.esc") {}
    c_item_t* item() { return view(window_, 1); }
    ui_comp_common_button_t* get() { return as<ui_comp_common_button_t>(item()); }
};

TEST_F(common_button, takes_the_sample_look_and_without_its_file_the_default)
{
    ui_comp_common_button_t* b = get();
    ASSERT_NE(b, nullptr);
    const std::string sample(b->n_pml.c_str());
    EXPECT_NE(sample.find("/material/ui/button.mat"), std::string::npos);
    EXPECT_NE(sample.find(">Go</align>"), std::string::npos);

    // This changes the shared set, not the button's texts. The new value below makes the button
    // apply its look again, now without templates, so each state falls back to its default.
    ui_comp_common_button_t::templates().load("/def/ui/no_such_file.def");
    take_log();
    ASSERT_TRUE(set_member(item(), "value", "Go!"));
    step();
    EXPECT_EQ(std::string(b->n_pml.c_str()), default_look("30ffffff", "Go!"));
    EXPECT_EQ(std::string(b->d_pml.c_str()), default_look("30404040", "Go!"));
}

TEST_F(common_button, applies_each_template_key_to_its_members)
{
    // Replaces the templates the window was opened with. The shown button takes them up when its
    // look is set in the loop.
    ui_comp_common_button_t::templates().load(TEST_TEMPLATES);
    ui_comp_common_button_t* b = get();
    ASSERT_NE(b, nullptr);
    // A null n_pml stands for the default look. Look 1 shows that a radio button gets default
    // texts in its own colours for the states its template leaves out.
    struct type_case_t {
        const char* look;
        int button_type;
        const char* n_pml;
        std::string s2_pml;
        std::string p_pml;
    } cases[] = {
        {"0", UI_BUTTON_CHECK, "N:Go", "S2:Gone", "P:Gone"},
        {"1", UI_BUTTON_RADIO, "N:Go", default_look("3000ffff", "Gone"), default_look("3000ff00", "Gone")},
        {"5", UI_BUTTON_RADIO, nullptr, "S2:Go", "P:Go"},
        {"6", UI_BUTTON_NORMAL, "N:Go", "kept", "P:Go"},
    };
    for (const type_case_t& c : cases) {
        SCOPED_TRACE(std::string("look ") + c.look);
        // The marker is written before each look, so it shows whether applying the look touched
        // the member. The normal button of look 6 leaves it alone; the check and radio buttons
        // overwrite it.
        ASSERT_TRUE(set_member(item(), "s2_pml", "kept"));
        ASSERT_TRUE(set_member(item(), "look", c.look));
        step();
        EXPECT_EQ(b->button_type, c.button_type);
        if (c.n_pml)
            EXPECT_STREQ(b->n_pml.c_str(), c.n_pml);
        else
            EXPECT_EQ(std::string(b->n_pml.c_str()), default_look("30ffffff", "Go"));
        EXPECT_EQ(std::string(b->s2_pml.c_str()), c.s2_pml);
        EXPECT_EQ(std::string(b->p_pml.c_str()), c.p_pml);
    }
}

TEST_F(common_button, fixes_its_size_and_area_from_the_template)
{
    ui_comp_common_button_t::templates().load(TEST_TEMPLATES);
    ui_comp_common_button_t* b = get();
    ASSERT_NE(b, nullptr);
    // The sample look fixes neither direction, so both flags are set before the test templates are
    // applied. A set flag means that the template leaves that direction to the view.
    EXPECT_EQ(b->template_size_flags, UI_TEMPLATE_NO_WIDTH | UI_TEMPLATE_NO_HEIGHT);
    // The starting rectangle is 200 wide and 40 high. Look 2 makes it 100 wide and keeps the
    // height, look 3 makes it 50 high and keeps the width. Look 4 keeps both and sets an area
    // inside, drawn in by 1, 2, 3 and 4 units: left 100 becomes 101, right 300 becomes 298.
    struct size_case_t {
        const char* look;
        uint8_t size_flags;
        ui_rect_t coords;
        bool is_area_set;
        ui_rect_t area;
    } cases[] = {
        {"2", UI_TEMPLATE_NO_HEIGHT, {100, 200, 140, 100}, false, {}},
        {"3", UI_TEMPLATE_NO_WIDTH, {100, 300, 150, 100}, false, {}},
        {"4", UI_TEMPLATE_NO_WIDTH | UI_TEMPLATE_NO_HEIGHT, {100, 300, 140, 100}, true, {101, 298, 137, 104}},
    };
    for (const size_case_t& c : cases) {
        SCOPED_TRACE(std::string("look ") + c.look);
        // The previous look may have changed the rectangle, so it is reset first; otherwise the
        // 100 units of look 2 would carry over into look 3.
        ASSERT_TRUE(set_member(item(), "coords", "100 100 300 140"));
        ASSERT_TRUE(set_member(item(), "look", c.look));
        step();
        EXPECT_EQ(b->template_size_flags, c.size_flags);
        EXPECT_FLOAT_EQ(b->coords.left, c.coords.left);
        EXPECT_FLOAT_EQ(b->coords.right, c.coords.right);
        EXPECT_FLOAT_EQ(b->coords.top, c.coords.top);
        EXPECT_FLOAT_EQ(b->coords.bottom, c.coords.bottom);
        if (!c.is_area_set) continue;
        EXPECT_TRUE(b->has_area_set());
        EXPECT_FLOAT_EQ(b->area.left, c.area.left);
        EXPECT_FLOAT_EQ(b->area.right, c.area.right);
        EXPECT_FLOAT_EQ(b->area.top, c.area.top);
        EXPECT_FLOAT_EQ(b->area.bottom, c.area.bottom);
    }
}

TEST_F(common_button, applies_a_new_look_or_value_in_the_next_frame)
{
    ui_comp_common_button_t::templates().load(TEST_TEMPLATES);
    ui_comp_common_button_t* b = get();
    ASSERT_NE(b, nullptr);
    ASSERT_TRUE(set_member(item(), "look", "6"));
    // Setting a member does not apply it at once. Until the next frame the texts are still the old
    // ones, so code that reads them right after a change sees the former look.
    EXPECT_NE(std::string(b->n_pml.c_str()), "N:Go");
    step();
    EXPECT_STREQ(b->n_pml.c_str(), "N:Go");
    ASSERT_TRUE(set_member(item(), "value", "Later"));
    // The value follows the same rule as the look: "N:Go" stays until the step, then the template
    // is expanded again with the new text.
    EXPECT_STREQ(b->n_pml.c_str(), "N:Go");
    step();
    EXPECT_STREQ(b->n_pml.c_str(), "N:Later");
}

}  // namespace
}  // namespace zelvo
