// The editor's yes/no question, warning, map file chooser and dialog launcher over a
// recording dialog backend, with the cursor's show count kept by a fake window backend.
#include <gtest/gtest.h>

#include <string>

#include "game/editor/dialogs/editor_prompts.h"
#include "platform/dialog/dlg_template.h"
#include "platform/dialog/testing/dlg_recording_backend.h"
#include "platform/os/os_window.h"
#include "platform/os/testing/os_window_fake.h"
#include "zxcore/testing/capture_log.h"

namespace zelvo {
namespace {

using test::dlg_recording_backend_t;

// The cursor's show count, without changing it.
int cursor_count()
{
    // Asking for the count means changing it, so it is raised and lowered again: from -3 the first
    // call gives -2 and the second gives back -3.
    os_cursor_show(true);
    return os_cursor_show(false);
}

// Each call moves the count by one, so it is stepped to the target; only one of the two loops does
// any work.
void set_cursor_count(int count)
{
    int now = cursor_count();
    while (now < count) now = os_cursor_show(true);
    while (now > count) now = os_cursor_show(false);
}

// A recording backend that also notes the cursor's count whenever it shows something.
class cursor_recording_backend_t : public dlg_recording_backend_t {
public:
    int message_box(const char* text, const char* caption, dlg_box_style_t style) override
    {
        // The count is taken before passing on, while the prompt is up, because it is lowered
        // again by the time the caller returns.
        counts.push_back(cursor_count());
        return dlg_recording_backend_t::message_box(text, caption, style);
    }
    bool choose_file(const dlg_file_request_t& request, std::string* chosen) override
    {
        counts.push_back(cursor_count());
        return dlg_recording_backend_t::choose_file(request, chosen);
    }
    void run_dialog(dlg_window_t* window) override
    {
        counts.push_back(cursor_count());
        dlg_recording_backend_t::run_dialog(window);
    }
    // Shared by the three overrides, so its length also tells how often something was shown.
    std::vector<int> counts;
};

class editor_prompts_test : public testing::Test {
protected:
    // Starting at -3 means that a single raise would not make the cursor visible. TearDown brings
    // the count back to 0 for whatever runs next.
    void SetUp() override { set_cursor_count(-3); }
    void TearDown() override { set_cursor_count(0); }

    os_window_fake_t windows;
    cursor_recording_backend_t backend;
};

// The count is raised until it reaches 0 and lowered once afterwards. From -3 this gives 0 during
// the box and -1 after it, so the old count does not come back.
TEST_F(editor_prompts_test, boxes_ask_with_the_editor_caption_and_show_the_cursor_meanwhile)
{
    struct case_t {
        int answer;
        bool result;
    };
    const case_t cases[] = {{DLG_ANSWER_YES, true}, {DLG_ANSWER_NO, false}};
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.answer);
        backend.boxes.clear();
        backend.counts.clear();
        backend.box_answer = c.answer;
        EXPECT_EQ(ask_yes_no("Do you want to save current map ?"), c.result);
        ASSERT_EQ(backend.boxes.size(), 1u);
        EXPECT_EQ(backend.boxes[0].text, "Do you want to save current map ?");
        EXPECT_EQ(backend.boxes[0].caption, "Editor");
        EXPECT_EQ(backend.boxes[0].style, DLG_BOX_QUESTION);
        EXPECT_EQ(backend.counts, std::vector<int>{0});
        EXPECT_EQ(cursor_count(), -1);
        // The box left the count at -1; the next round, and the warning after the loop, need the
        // start value again.
        set_cursor_count(-3);
    }
    backend.boxes.clear();
    show_warning("Lane counts differ");
    ASSERT_EQ(backend.boxes.size(), 1u);
    EXPECT_EQ(backend.boxes[0].caption, "Editor");
    EXPECT_EQ(backend.boxes[0].style, DLG_BOX_WARNING);
    EXPECT_EQ(cursor_count(), -1);

    // A visible cursor is raised once and lowered once: the count comes back.
    set_cursor_count(0);
    backend.counts.clear();
    ask_yes_no("again");
    // Even a visible cursor is raised one step, from 0 to 1, which the single lowering then
    // undoes.
    EXPECT_EQ(backend.counts, std::vector<int>{1});
    EXPECT_EQ(cursor_count(), 0);
}

TEST_F(editor_prompts_test, the_map_file_chooser_asks_for_map_files_in_the_map_folder)
{
    char folder[1200];
    ASSERT_TRUE(editor_map_folder(folder, sizeof folder));
    // "/base/map" has 9 characters, so just the end of the path is compared; what comes before
    // depends on the machine.
    EXPECT_EQ(std::string(folder).substr(std::string(folder).size() - 9), "/base/map");

    backend.file_answer = true;
    backend.file_name = "town.mbd";
    char name[256];
    // The last argument chooses between opening, true, and saving, false. The name comes back
    // without a folder.
    EXPECT_TRUE(choose_map_file(name, sizeof name, true));
    EXPECT_STREQ(name, "town.mbd");
    EXPECT_TRUE(choose_map_file(name, sizeof name, false));
    ASSERT_EQ(backend.file_requests.size(), 2u);
    // References into the recorded list, valid only as long as no further request is added to it.
    const dlg_file_request_t& open = backend.file_requests[0];
    const dlg_file_request_t& save = backend.file_requests[1];
    EXPECT_TRUE(open.is_open);
    EXPECT_FALSE(save.is_open);
    ASSERT_EQ(open.filters.size(), 3u);
    EXPECT_EQ(open.filters[0].description, "Map Binary Data Files (*.mbd)");
    EXPECT_EQ(open.filters[0].pattern, "*.mbd");
    EXPECT_EQ(open.filters[1].description, "Map Bug Report Files (*.bug)");
    EXPECT_EQ(open.filters[1].pattern, "*.bug");
    EXPECT_EQ(open.filters[2].description, "All Files (*.*)");
    EXPECT_EQ(open.filters[2].pattern, "*.*");
    // Saving offers no bug report filter, so the second entry is already the one for all files.
    ASSERT_EQ(save.filters.size(), 2u);
    EXPECT_EQ(save.filters[0].pattern, "*.mbd");
    EXPECT_EQ(save.filters[1].pattern, "*.*");
    EXPECT_EQ(open.folder, folder);
    EXPECT_EQ(open.default_extension, "mbd");
    // The second chooser starts from the -1 that the first one left, and one raise brings it to 0
    // again.
    EXPECT_EQ(backend.counts, (std::vector<int>{0, 0}));
    EXPECT_EQ(cursor_count(), -1);
}

TEST_F(editor_prompts_test, the_chosen_name_is_cut_to_size_and_anything_but_a_plain_name_is_refused)
{
    char folder[1200];
    ASSERT_TRUE(editor_map_folder(folder, sizeof folder));
    struct case_t {
        std::string chosen;
        bool answer;  // what the user does: choose (true) or cancel
        size_t size;
        bool ok;
        std::string name;
    };
    const std::string long_name(300, 'a');
    // The name keeps at most size - 2 characters: 254 of 300 for a size of 256, and "nort" for a
    // size of 6. A size of 1 leaves no room and is refused. A missing extension is added. The map
    // folder in front is stripped, while another folder, a backslash or ".." is refused.
    const case_t cases[] = {
        {"north.mbd", true, 256, true, "north.mbd"},
        {"north", true, 256, true, "north.mbd"},
        {long_name, true, 256, true, std::string(254, 'a')},
        {"north.mbd", true, 6, true, "nort"},
        {"north.mbd", false, 256, false, ""},
        {std::string(folder) + "/north.mbd", true, 256, true, "north.mbd"},
        {"/elsewhere/north.mbd", true, 256, false, ""},
        {"sub\\north.mbd", true, 256, false, ""},
        {"..", true, 256, false, ""},
        {"north.mbd", true, 1, false, ""},
    };
    backend.file_answer = true;
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.chosen.substr(0, 40) + " in " + std::to_string(c.size));
        backend.file_answer = c.answer;
        backend.file_name = c.chosen;
        // Refusing or cancelling has to empty this text, not leave "old" behind.
        char name[256] = "old";
        EXPECT_EQ(choose_map_file(name, c.size, true), c.ok);
        // With a size of 1 only the refusal is checked, not what the buffer holds.
        if (c.size > 1) {
            EXPECT_EQ(std::string(name), c.name);
        }
    }
    EXPECT_EQ(cursor_count(), -1);  // shown up to 0 each time, lowered once after
}

// A dialog the launcher makes for which = 4 in these tests.
class settings_dialog_t : public editor_dialog_t {
public:
    // Counts living objects, so the test can tell that the launcher destroyed what the maker
    // created.
    explicit settings_dialog_t(void* argument) : argument(argument) { ++alive; }
    ~settings_dialog_t() override { --alive; }
    uint32_t get_template_id() override { return 111; }
    // The context is copied to a static because the dialog is gone before the test can look at it;
    // this also proves that it was set before the dialog opened.
    void on_init_dialog() override { seen_context = context; }

    void* argument;
    static inline int alive = 0;
    static inline uintptr_t seen_context = 0;
    static inline void* seen_argument = nullptr;
};

// Hands a new object to the launcher, which owns it from then on and destroys it after the run.
editor_dialog_t* make_settings(void* argument)
{
    settings_dialog_t::seen_argument = argument;
    return new settings_dialog_t(argument);
}

// Stands for a maker that fails.
editor_dialog_t* make_nothing(void*)
{
    return nullptr;
}

TEST_F(editor_prompts_test, the_launcher_runs_bound_dialogs_only)
{
    dlg_template_clear();
    ASSERT_TRUE(dlg_template_register({111, "Editor Settings", {{1, DLG_BUTTON, "OK", 0, false, false, 0, 0}}}));
    capture_log_t log;
    // None of these has a maker yet. Each must fail before the cursor is touched or a window is
    // opened.
    for (int which : {0, 5, 1}) {
        SCOPED_TRACE(which);
        EXPECT_EQ(run_editor_dialog(nullptr, which, 0), -1);
    }
    EXPECT_TRUE(backend.runs.empty());
    EXPECT_TRUE(backend.counts.empty());
    EXPECT_EQ(cursor_count(), -3);
    EXPECT_TRUE(log.contains("[edit] editor dialog 1 is not available", message_t::TYPE_ERROR));
    EXPECT_FALSE(editor_dialog_bind(0, make_settings));

    ASSERT_TRUE(editor_dialog_bind(EDITOR_DIALOG_SETTINGS, make_settings));
    // The backend ends the dialog with this result by itself, and the launcher passes it on.
    backend.end_result = 1;
    int argument = 0;
    // The first argument goes to the maker and the last one becomes the dialog's context.
    EXPECT_EQ(run_editor_dialog(&argument, EDITOR_DIALOG_SETTINGS, 0x1234), 1);
    EXPECT_EQ(backend.runs, std::vector<int>{111});
    EXPECT_EQ(settings_dialog_t::seen_context, 0x1234u);
    EXPECT_EQ(settings_dialog_t::seen_argument, &argument);
    EXPECT_EQ(settings_dialog_t::alive, 0);
    EXPECT_EQ(backend.counts, std::vector<int>{0});
    EXPECT_EQ(cursor_count(), -1);

    // Binding again replaces the earlier maker.
    ASSERT_TRUE(editor_dialog_bind(EDITOR_DIALOG_SETTINGS, make_nothing));
    EXPECT_EQ(run_editor_dialog(nullptr, EDITOR_DIALOG_SETTINGS, 0), -1);
    EXPECT_TRUE(log.contains("[edit] editor dialog 4 could not be made", message_t::TYPE_ERROR));
    // A null maker removes the binding, so that later tests do not find it.
    ASSERT_TRUE(editor_dialog_bind(EDITOR_DIALOG_SETTINGS, nullptr));
    dlg_template_clear();
}

}  // namespace
}  // namespace zelvo
