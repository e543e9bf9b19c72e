// The offers' dialog and the secretary of the sample data as the "gl" driver draws them.
#include <gtest/gtest.h>

#include "game/lang_pack.h"
#include "game/ui/dialogs/tests/mission_dialog_fixture.h"
#include "zxcore/runtime/random.h"
#include "zxshared/localize/lcl.h"
#include "zxshared/ui/ui_api.h"

namespace zelvo {
namespace {

// Runs the mission select fixture on the screenshot harness with English texts. SetUp loads the
// pack before it installs the callback that reads it; TearDown clears the callback before it
// releases the pack, then tears the base down.
class mission_dialogs_screen : public mission_select_base<ui_screen_harness> {
protected:
    void SetUp() override
    {
        in_game = false;
        mission_select_base<ui_screen_harness>::SetUp();
        // A fatal failure or a skip in the base only returns from the base's SetUp, so it has to
        // be checked here.
        if (HasFatalFailure() || IsSkipped()) return;
        ASSERT_TRUE(lang_pack_load("en"));
        lcl_api_request();
        lcl_callback(lang_pack_translate);
    }
    void TearDown() override
    {
        lcl_callback(nullptr);
        lcl_api_release();
        lang_pack_release();
        mission_select_base<ui_screen_harness>::TearDown();
    }
};

TEST_F(mission_dialogs_screen, three_offers_under_a_typed_message)
{
    point->offers.emplace_back(cargo("Milk", 1000.0f, 0.0f), destination, 1234.9f, 10.0f);
    point->offers.emplace_back(cargo("Glass", 4100.0f, 0.5f), destination, 800.0f, 10.0f);
    point->offers.emplace_back(cargo("Steel", 7200.0f, 2.0f), destination, 99.99f, 10.0f);
    ASSERT_NE(open(point, branching(CHAT_MSELECT, "Which job will you take?")), nullptr);
    // The message has 24 characters; at one per 0.05 s frame it is complete after 1.2 s, well
    // before the picture.
    run(2.0, 0.05);
    expect_screenshot("mission_select");
}

TEST_F(mission_dialogs_screen, the_secretary_after_her_greeting)
{
    c_item_t* office = insert("/ui/mission/secretary.esc", "secretary", "menu");
    ASSERT_NE(office, nullptr);
    // A fixed seed before the window is shown makes random choices repeat, so the picture can be
    // compared.
    v_seed(3);
    show(office);
    run(4.0, 0.05);
    expect_screenshot("secretary");
    remove(office);
}

}  // namespace
}  // namespace zelvo
