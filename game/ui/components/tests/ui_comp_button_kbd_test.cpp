// The key button keeps its focus when the pointer presses elsewhere; the blinking button it
// derives from does not.
#include <gtest/gtest.h>

#include "game/ui/components/tests/ui_window_fixture.h"
#include "game/ui/components/ui_comp_button_kbd.h"

namespace zelvo {
namespace {

class key_button : public ui_window_fixture {
protected:
    key_button() : ui_window_fixture("/ui/key_buttons.esc") {}
};

TEST_F(key_button, a_pointer_press_outside_leaves_a_key_button_focused_and_takes_a_blinking_buttons_focus)
{
    auto* key = as<ui_comp_button_kbd_t>(view(window_, 2));
    ASSERT_NE(key, nullptr);
    EXPECT_STREQ(key->get_class_name(), "ui.comp.button.kbd");
    const struct {
        int id;
        float x, y;  // inside the button
        bool stays;
    } cases[] = {{1, 200.0f, 120.0f, false}, {2, 500.0f, 120.0f, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        ui_view_t* button = as<ui_view_t>(view(window_, c.id));
        move_pointer(c.x, c.y);
        step();
        ASSERT_TRUE(button->focused) << "the pointer over it gives it the focus";
        move_pointer(800.0f, 600.0f);
        pointer_button(0, true);
        step();
        pointer_button(0, false);
        step();
        EXPECT_EQ(button->focused != 0, c.stays);
        button->focus(false);
        step();
    }
}

}  // namespace
}  // namespace zelvo
