// The console window as the "gl" driver draws it: twelve recorded messages of the four
// log types, paged three messages back.
#include <gtest/gtest.h>

#include "console_fixture.h"
#include "game/game_vars.h"
#include "zxshared/ui/ui_api.h"

namespace zelvo {
namespace {

// Fixture for a screenshot of the console. It borrows the static message history of console_world
// without deriving from it, so it installs and clears that history itself.
class console_screen : public ui_screen_harness {
protected:
    void SetUp() override
    {
        ui_screen_harness::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        install_recorded_history();
        // Keeps the mini console hidden, so it does not appear in the picture.
        g_minicon.set("0");
    }
    void TearDown() override
    {
        // The history and g_minicon outlive the test, so both are put back for the tests that
        // follow.
        console_world::history.clear();
        g_minicon.set_default();
        ui_screen_harness::TearDown();
    }
};

TEST_F(console_screen, twelve_messages_paged_back_three_match_their_reference)
{
    console_world::history.clear();
    const char* const kinds[] = {"message", "warning", "verbose", "error"};
    // The newest message goes in first. Number 12 gets type 3, "error", and number 9 gets type 0,
    // "message".
    for (int i = 12; i >= 1; --i) {
        const int type = (i - 1) % 4;
        console_world::history.push_back({std::string(kinds[type]) + " " + std::to_string(i) + ": <b>as typed</b>", type});
    }
    c_item_t* window =
        ui_winsert(CONSOLE_WINDOW_CLASS, CONSOLE_WINDOW_NAME, CONSOLE_WINDOW_FLAGS, CONSOLE_WINDOW_SCRIPT, true);
    ASSERT_NE(window, nullptr);
    show(window);
    step();
    auto* log = dynamic_cast<ui_comp_logview_t*>(as<ui_view_t>(view(window, 2)));
    ASSERT_NE(log, nullptr);
    // Skips messages 12 to 10, so the page begins with the marker and message 9.
    log->message_offset = 3;
    // The view lays its page out every 0.05 s, so the new offset needs this time to reach the
    // screen.
    step(0.05);
    step(0.05);
    expect_screenshot("console");
    remove(window);
    // Creating the console also inserts the mini console, which would otherwise be left behind.
    remove(ui_wget(MINICON_WINDOW_CLASS, MINICON_WINDOW_NAME, false));
}

}  // namespace
}  // namespace zelvo
