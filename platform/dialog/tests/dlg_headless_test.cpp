// The native backend on a video that shows nothing: GTK is never started, and the headless
// answers come with one line in the log.
#include <cstdlib>

#include "platform/dialog/dlg_backend.h"
#include "platform/dialog/dlg_gtk.h"
#include "platform/dialog/tests/dlg_test_support.h"
#include "platform/os/os_log.h"
#include "platform/os/os_window.h"

namespace zelvo::dlg_test {
namespace {

using test::dlg_log_capture_t;

class dlg_headless_test : public dialog_test {};

TEST_F(dlg_headless_test, the_dummy_driver_gets_the_headless_answers_without_starting_gtk)
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_TRUE(os_video_init("zelvox"));
    ASSERT_TRUE(os_video_is_headless());
    dlg_backend_install(nullptr);
    dlg_backend_set_native(dlg_backend_gtk());
    dlg_log_capture_t log;
    recorder_t recorder;
    EXPECT_EQ(dlg_run_modal(TEMPLATE_ID, recorder_t::proc, &recorder), 0);
    EXPECT_EQ(dlg_run_modal(NESTED_ID, recorder_t::proc, &recorder), 0);
    EXPECT_EQ(dlg_message_box("Save?", "Editor", DLG_BOX_QUESTION), DLG_ANSWER_YES);
    uint32_t colour = 7;
    EXPECT_FALSE(dlg_choose_colour(0x123456, &colour));
    int lines = 0;
    for (const dlg_log_capture_t::line_t& line : log.lines) {
        lines += line.text == "[dlg] no window system to show dialogs on; they get the headless answers" ? 1 : 0;
    }
    EXPECT_EQ(lines, 1);
    EXPECT_FALSE(dlg_gtk_is_started());
    os_video_shutdown();
}

}  // namespace
}  // namespace zelvo::dlg_test
