// Web links from the menus: only plain web addresses reach the opener, and an opened link
// tells the game's window that the application lost the focus.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/ui/menus/ui_web_page.h"
#include "game/ui/testing/ui_harness.h"
#include "host/oswindow.h"
#include "platform/os/os_web_link.h"
#include "platform/os/os_window.h"
#include "platform/os/testing/os_window_fake.h"

namespace zelvo {
namespace {

// Swaps the game's link opener for a recorder, so that the cases can compare what open_web_page
// hands on with what it returns, logs and posts. The recorder appends to this list, which sits at
// namespace scope because the opener receives nothing but the url. SetUp empties the list and
// creates a window for each case, since the posted messages are checked against that window's
// native handle.
std::vector<std::string> launched;

// Answers true like a platform that opened the link, which is the condition for the focus
// messages.
bool record_launch(const char* url)
{
    launched.push_back(url);
    return true;
}

void record_message(void* context, const os_message_t& message)
{
    static_cast<std::vector<os_message_t>*>(context)->push_back(message);
}

class web_page : public ui_harness {
protected:
    void SetUp() override
    {
        ui_harness::SetUp();
        // A fatal failure in the base SetUp only leaves that function, so it has to be asked for
        // here.
        if (HasFatalFailure() || IsSkipped()) return;
        launched.clear();
        game_web_link_open = record_launch;
        ASSERT_TRUE(oswindow_init(string("Web test"), string::EMPTY, 0));
        game_window_ = oswindow_create(OSWINDOW_RENDER_ALT, string::EMPTY, 0, 64, 64, false);
        ASSERT_NE(game_window_, nullptr);
        // Drains what creating the window posted, so that a case counts only its own messages.
        posted();
    }
    void TearDown() override
    {
        game_web_link_open = os_web_link_open;
        oswindow_shutdown();
        ui_harness::TearDown();
    }
    // The messages posted since the last look.
    std::vector<os_message_t> posted()
    {
        std::vector<os_message_t> messages;
        os_events_pump(record_message, &messages);
        return messages;
    }

    // As a member it exists before SetUp and outlives TearDown, so it spans both oswindow_init and
    // oswindow_shutdown.
    os_window_fake_t fake_;
    oswindow_t* game_window_ = nullptr;
};

TEST_F(web_page, an_https_link_is_opened_and_the_game_window_loses_the_focus)
{
    EXPECT_TRUE(open_web_page("https://example.org/"));
    EXPECT_EQ(launched, (std::vector<std::string>{"https://example.org/"}));
    const std::vector<os_message_t> messages = posted();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].type, OS_MSG_ACTIVATE);
    EXPECT_EQ(messages[1].type, OS_MSG_ACTIVATE_APP);
    for (const os_message_t& message : messages) {
        EXPECT_EQ(message.window, game_window_->native);
        EXPECT_EQ(message.a, 0);
    }
}

TEST_F(web_page, other_texts_are_refused_logged_and_post_nothing)
{
    for (const char* url : {"file:/etc/passwd", "javascript:x", "http://a b", "", "ftp://example.org/", "http://"}) {
        SCOPED_TRACE(url);
        // Discards earlier lines, so that a match below belongs to this url.
        take_log();
        EXPECT_FALSE(open_web_page(url));
        bool is_logged = false;
        for (const std::string& line : take_log())
            if (line.find("[ui] The web page can not be opened") == 0) is_logged = true;
        EXPECT_TRUE(is_logged);
        EXPECT_TRUE(posted().empty());
    }
    // Null stands outside the loop: only the answer and the untouched opener are checked for it.
    EXPECT_FALSE(open_web_page(nullptr));
    EXPECT_TRUE(launched.empty()) << "the opener never saw them";
}

TEST_F(web_page, a_link_the_opener_cannot_open_is_logged_and_posts_nothing)
{
    game_web_link_open = os_web_link_open;  // headless: the platform refuses
    take_log();
    EXPECT_FALSE(open_web_page("http://example.org/"));
    bool is_logged = false;
    for (const std::string& line : take_log())
        if (line == "[ui] The web page 'http://example.org/' could not be opened.") is_logged = true;
    EXPECT_TRUE(is_logged);
    EXPECT_TRUE(posted().empty());
}

}  // namespace
}  // namespace zelvo
