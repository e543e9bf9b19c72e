// The template registry, the control model and the modal dispatcher: what each user
// action does to the model and which messages it sends, refusals, nesting and the end.
#include "platform/dialog/tests/dlg_test_support.h"
#include "platform/os/os_log.h"

namespace zelvo::dlg_test {
namespace {

using test::dlg_log_capture_t;
using test::dlg_recording_backend_t;

// Runs dialogs without a window system and checks the model, the messages and the log. A recorder
// serves as the dialog procedure and keeps each message it gets, while the recording backend's
// on_run stands in for the user: it acts on the window through the dlg_user_ functions and then
// has to call dlg_end. Most tests follow that path through dlg_run_modal and compare the recorded
// messages, the return value and the captured log. The last test instead works on a window it
// creates itself, outside a run.
class dlg_run_test : public dialog_test {};

TEST_F(dlg_run_test, registry_refuses_doubles_and_an_unknown_template_runs_as_minus_one)
{
    // Capture starts before the first refusal, because each refused registration or run is also
    // checked by its log line.
    dlg_log_capture_t log;
    EXPECT_FALSE(dlg_template_register(every_kind_template()));
    EXPECT_TRUE(log.contains("[dlg] dialog template 500 is already registered", OS_LOG_ERROR));
    dlg_template_t twice = every_kind_template(502);
    // The second copy of the front control repeats its id within one template, which is enough to
    // refuse the whole template: nothing is stored under 502.
    twice.controls.push_back(twice.controls.front());
    EXPECT_FALSE(dlg_template_register(twice));
    EXPECT_EQ(dlg_template_find(502), nullptr);
    for (int group_id : {900, 1000, 901}) {  // a label, an edit, and a group listed after its member
        dlg_template_t misplaced = every_kind_template(503);
        // controls[0] is the label 900, as the logged error shows. The three ids cover the ways a
        // group reference fails: a label or an edit is not a group at all, and 901 is a group but
        // comes later in the list than its member.
        misplaced.controls[0].group_id = group_id;
        EXPECT_FALSE(dlg_template_register(misplaced)) << group_id;
        EXPECT_EQ(dlg_template_find(503), nullptr);
    }
    EXPECT_TRUE(log.contains("[dlg] control 900 of dialog template 503 sits in 901, which is no group listed before it",
                             OS_LOG_ERROR));
    dlg_template_t grouped = every_kind_template(504);
    // The same group 901 is accepted for controls[2], since it now stands before its member. Only
    // the order in the list has changed, not the kind of reference.
    grouped.controls[2].group_id = 901;
    EXPECT_TRUE(dlg_template_register(grouped));

    dlg_recording_backend_t backend;
    recorder_t recorder;
    // A run that cannot start returns -1, for an unknown template and for a null procedure alike.
    // Both are refused before the init message and before the backend, so recorder and backend
    // stay empty.
    EXPECT_EQ(dlg_run_modal(777, recorder_t::proc, &recorder), -1);
    EXPECT_TRUE(log.contains("[dlg] dialog template 777 is not registered", OS_LOG_ERROR));
    EXPECT_EQ(dlg_run_modal(TEMPLATE_ID, nullptr, nullptr), -1);
    EXPECT_TRUE(recorder.messages.empty());
    EXPECT_TRUE(backend.runs.empty());
}

// Fills the entries and sets checks from code, as a dialog's init does.
void fill(dlg_window_t* w)
{
    // Entries carry a text and a data value. The user functions choose by data value, but
    // dlg_selection gives the index: in 1020 the value 7 belongs to "b", so choosing 7 gives
    // selection 1.
    dlg_entry_add(w, 1020, "a", 3);
    dlg_entry_add(w, 1020, "b", 7);
    // The read-only combo does hold an entry with value 1, so a refused choice there comes from
    // the read-only state and not from a missing entry.
    dlg_entry_add(w, 1021, "x", 1);
    dlg_entry_add(w, 1070, "n", 5);
    dlg_entry_add(w, 1070, "m", 0xFFFFFFFFu);
    dlg_set_check(w, 1090, true);
    dlg_set_check(w, 1091, true);  // code leaves the group alone: both stay checked
    dlg_set_check(w, 1092, true);
}

// Each row runs the template afresh, performs one action and compares its result, the messages
// sent after init and the state left in the model.
TEST_F(dlg_run_test, user_actions_change_the_model_and_send_their_notifications)
{
    // is_done is what the action should return, sent lists the messages after init, and check
    // looks at the model while the window is still open. A null check leaves the std::function
    // empty, so it is tested before the call.
    struct case_t {
        const char* name;
        std::function<bool(dlg_window_t*)> act;
        bool is_done;
        std::vector<message_t> sent;
        std::function<void(dlg_window_t*)> check;
    };
    // A combo choice sends two commands, 1 and then 9, while a list choice sends only 1. In the
    // scroll row the position 300 goes into the upper 16 bits and the code 5 into the lower ones,
    // giving 19660805, and 77 is passed on as the third field.
    const case_t cases[] = {
        {"type", [](dlg_window_t* w) { return dlg_user_type(w, 1000, "abc"); }, true, {command(768, 1000)},
         [](dlg_window_t* w) { EXPECT_STREQ(dlg_text(w, 1000), "abc"); }},
        {"type read-only", [](dlg_window_t* w) { return dlg_user_type(w, 1001, "x"); }, false, {},
         [](dlg_window_t* w) { EXPECT_STREQ(dlg_text(w, 1001), "fixed"); }},
        {"type disabled", [](dlg_window_t* w) { return dlg_user_type(w, 1002, "x"); }, false, {}, nullptr},
        {"type into a combo", [](dlg_window_t* w) { return dlg_user_type(w, 1020, "x"); }, false, {}, nullptr},
        {"type missing", [](dlg_window_t* w) { return dlg_user_type(w, 999, "x"); }, false, {}, nullptr},
        {"choose combo", [](dlg_window_t* w) { return dlg_user_choose(w, 1020, 7); }, true,
         {command(1, 1020), command(9, 1020)}, [](dlg_window_t* w) { EXPECT_EQ(dlg_selection(w, 1020), 1); }},
        {"choose no match", [](dlg_window_t* w) { return dlg_user_choose(w, 1020, 99); }, false, {},
         [](dlg_window_t* w) { EXPECT_EQ(dlg_selection(w, 1020), -1); }},
        {"choose read-only", [](dlg_window_t* w) { return dlg_user_choose(w, 1021, 1); }, false, {}, nullptr},
        {"choose list", [](dlg_window_t* w) { return dlg_user_choose(w, 1070, 0xFFFFFFFFu); }, true,
         {command(1, 1070)}, [](dlg_window_t* w) { EXPECT_EQ(dlg_selection(w, 1070), 1); }},
        {"click radio", [](dlg_window_t* w) { return dlg_user_click(w, 1091); }, true, {command(0, 1091)},
         [](dlg_window_t* w) {
             // fill left 1090 and 1091 both checked. The click clears the rest of the group and
             // still sends its command, although 1091 was checked already.
             EXPECT_FALSE(dlg_is_checked(w, 1090));
             EXPECT_TRUE(dlg_is_checked(w, 1091));
             EXPECT_TRUE(dlg_is_checked(w, 1092));  // another group
         }},
        {"click radio outside 1090-1109", [](dlg_window_t* w) { return dlg_user_click(w, 1110); }, true,
         {command(0, 1110)},
         [](dlg_window_t* w) {
             // 1110 shares a group with 1090 and 1091, so both are cleared: the group decides
             // this, not a range of ids.
             EXPECT_FALSE(dlg_is_checked(w, 1090));
             EXPECT_FALSE(dlg_is_checked(w, 1091));
             EXPECT_TRUE(dlg_is_checked(w, 1110));
         }},
        {"click check", [](dlg_window_t* w) { return dlg_user_click(w, 1130); }, true, {command(0, 1130)},
         [](dlg_window_t* w) { EXPECT_TRUE(dlg_is_checked(w, 1130)); }},
        {"click button", [](dlg_window_t* w) { return dlg_user_click(w, 1050); }, true, {command(0, 1050)}, nullptr},
        {"click disabled button", [](dlg_window_t* w) { return dlg_user_click(w, 1051); }, false, {}, nullptr},
        {"click label", [](dlg_window_t* w) { return dlg_user_click(w, 900); }, false, {}, nullptr},
        {"enter", [](dlg_window_t* w) { return dlg_user_key(w, DLG_KEY_ENTER); }, true, {command(0, 1)}, nullptr},
        {"escape", [](dlg_window_t* w) { return dlg_user_key(w, DLG_KEY_ESCAPE); }, true, {command(0, 2)}, nullptr},
        {"close box", [](dlg_window_t* w) { return dlg_user_key(w, DLG_KEY_CLOSE); }, true, {command(0, 2)}, nullptr},
        {"scroll", [](dlg_window_t* w) { return dlg_user_scroll(w, true, 5, 300, 77); }, true,
         {{DLG_MSG_VSCROLL, (300u << 16) | 5u, 77}}, nullptr},
        {"code sets controls",
         [](dlg_window_t* w) {
             // Setters called from code change the model but send no message, hence the empty list
             // in this row. The chain gives true only if all four succeed, and a failing one stops
             // those after it.
             return dlg_set_text(w, 1000, "code") && dlg_select(w, 1020, 0) && dlg_set_check(w, 1130, true) &&
                    dlg_enable(w, 1002, true);
         },
         true, {},
         [](dlg_window_t* w) {
             EXPECT_STREQ(dlg_text(w, 1000), "code");
             EXPECT_EQ(dlg_selection(w, 1020), 0);
             EXPECT_TRUE(dlg_is_enabled(w, 1002));
         }},
    };
    dlg_recording_backend_t backend;
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        dlg_log_capture_t log;
        recorder_t recorder;
        recorder.on_init = fill;
        bool is_done = false;
        // The lambda refers to locals of this pass, so it is assigned anew for each case and must
        // not be called after the pass ends.
        backend.on_run = [&](dlg_window_t* w) {
            is_done = c.act(w);
            if (c.check) c.check(w);
            // Without this end the run would be cancelled with an error in the log, and the error
            // count below would no longer measure the action alone.
            dlg_end(w, 0);
        };
        EXPECT_EQ(dlg_run_modal(TEMPLATE_ID, recorder_t::proc, &recorder), 0);
        EXPECT_EQ(is_done, c.is_done);
        // A refused action logs exactly one error and an accepted one logs none.
        EXPECT_EQ(log.errors(), c.is_done ? 0 : 1);
        // The check has to stop the test here, since reading element 0 and stepping past begin()
        // are both undefined on an empty vector.
        ASSERT_FALSE(recorder.messages.empty());
        EXPECT_EQ(recorder.messages[0].message, unsigned{DLG_MSG_INIT});
        const std::vector<message_t> sent(recorder.messages.begin() + 1, recorder.messages.end());
        EXPECT_EQ(sent, c.sent);
    }
}

TEST_F(dlg_run_test, enter_without_a_control_1_is_refused)
{
    // The only control is 1000. Enter works by sending the command of control 1, so here it has
    // nothing to press.
    dlg_template_t bare{503, "Bare", {{1000, DLG_EDIT, "", 0, false, false, 0, 0}}};
    ASSERT_TRUE(dlg_template_register(bare));
    dlg_recording_backend_t backend;
    dlg_log_capture_t log;
    recorder_t recorder;
    backend.on_run = [](dlg_window_t* w) {
        // The refusal leaves the dialog open and sends nothing, so the dlg_end that follows still
        // sets the result to 4 and the recorder holds init alone.
        EXPECT_FALSE(dlg_user_key(w, DLG_KEY_ENTER));
        dlg_end(w, 4);
    };
    EXPECT_EQ(dlg_run_modal(503, recorder_t::proc, &recorder), 4);
    EXPECT_EQ(recorder.messages.size(), 1u);
    EXPECT_TRUE(log.contains("dialog 503 has no control 1", OS_LOG_ERROR));
}

TEST_F(dlg_run_test, nothing_reaches_the_procedure_after_the_end)
{
    dlg_recording_backend_t backend;
    recorder_t recorder;
    recorder.on_init = fill;
    // Choosing in a combo sends the selection change first and a second command after it. Ending
    // on the first one shows that the second is dropped.
    recorder.on_command = [](dlg_window_t* w, unsigned notification, int) {
        if (notification == DLG_SEL_CHANGE) dlg_end(w, 5);
    };
    backend.on_run = [](dlg_window_t* w) {
        // The choice still counts as done, although the procedure ended the dialog in the middle
        // of it. After that both a click and another dlg_end are refused, so the result stays 5
        // and does not become 6.
        EXPECT_TRUE(dlg_user_choose(w, 1020, 3));
        EXPECT_FALSE(dlg_user_click(w, 1050));
        EXPECT_FALSE(dlg_end(w, 6));
    };
    EXPECT_EQ(dlg_run_modal(TEMPLATE_ID, recorder_t::proc, &recorder), 5);
    EXPECT_EQ(recorder.messages, (std::vector<message_t>{{DLG_MSG_INIT, 0, 0}, command(1, 1020)}));
}

TEST_F(dlg_run_test, an_ending_init_skips_the_backend_and_a_backend_leaving_it_open_cancels)
{
    dlg_recording_backend_t backend;
    recorder_t ends_at_init;
    // Ending during init is allowed: the run returns 3 at once and the backend is never asked to
    // show the dialog.
    ends_at_init.on_init = [](dlg_window_t* w) { dlg_end(w, 3); };
    EXPECT_EQ(dlg_run_modal(TEMPLATE_ID, recorder_t::proc, &ends_at_init), 3);
    EXPECT_TRUE(backend.runs.empty());

    dlg_log_capture_t log;
    recorder_t recorder;
    // A backend that returns without an end must not leave the dialog hanging: the run cancels it,
    // returns 0 and logs an error.
    backend.on_run = [](dlg_window_t*) {};
    EXPECT_EQ(dlg_run_modal(TEMPLATE_ID, recorder_t::proc, &recorder), 0);
    EXPECT_TRUE(log.contains("dialog 500 was left open by its backend; cancelled", OS_LOG_ERROR));
}

TEST_F(dlg_run_test, a_nested_run_holds_the_outer_dialog_and_raises_it_after)
{
    dlg_recording_backend_t backend;
    dlg_log_capture_t log;
    recorder_t outer;
    recorder_t inner;
    intptr_t inner_result = 0;
    // The inner run starts inside the outer dialog's command handler, so the whole inner dialog is
    // played before the outer dlg_user_click returns.
    outer.on_command = [&](dlg_window_t*, unsigned, int id) {
        if (id == 1050) inner_result = dlg_run_modal(NESTED_ID, recorder_t::proc, &inner);
    };
    dlg_window_t* outer_window = nullptr;
    // One on_run serves both dialogs and is entered a second time while the first call is still
    // active; the template id tells the two apart.
    backend.on_run = [&](dlg_window_t* w) {
        if (dlg_window_template_id(w) == TEMPLATE_ID) {
            outer_window = w;
            EXPECT_TRUE(dlg_user_click(w, 1050));
            // By the time the click returns the inner dialog has ended, and the outer one has been
            // raised once and is on top again.
            EXPECT_EQ(backend.raised, std::vector<int>{TEMPLATE_ID});
            EXPECT_EQ(dlg_run_top(), w);
            dlg_end(w, 1);
        } else {
            EXPECT_EQ(dlg_run_depth(), 2);
            // The outer window is still open but not active, so user actions on it are refused.
            // Its recorded messages therefore end with the one click on 1050 that opened the inner
            // dialog.
            EXPECT_FALSE(dlg_user_click(outer_window, 1050));
            EXPECT_FALSE(dlg_user_key(outer_window, DLG_KEY_ESCAPE));
            dlg_end(w, 7);
        }
    };
    EXPECT_EQ(dlg_run_modal(TEMPLATE_ID, recorder_t::proc, &outer), 1);
    EXPECT_EQ(inner_result, 7);
    EXPECT_EQ(backend.runs, (std::vector<int>{TEMPLATE_ID, NESTED_ID}));
    EXPECT_EQ(outer.messages, (std::vector<message_t>{{DLG_MSG_INIT, 0, 0}, command(0, 1050)}));
    EXPECT_EQ(dlg_run_depth(), 0);
    EXPECT_TRUE(log.contains("dialog 500 is not the active dialog", OS_LOG_ERROR));
}

TEST_F(dlg_run_test, the_log_shows_each_control_at_start_and_end)
{
    dlg_recording_backend_t backend;
    dlg_log_capture_t log;
    recorder_t recorder;
    recorder.on_init = fill;
    backend.on_run = [](dlg_window_t* w) {
        dlg_user_type(w, 1000, "typed");
        dlg_user_choose(w, 1020, 7);
        dlg_end(w, 1);
    };
    EXPECT_EQ(dlg_run_modal(TEMPLATE_ID, recorder_t::proc, &recorder), 1);
    const std::string text = log.joined();
    const size_t opened = text.find("[dlg] dialog 500 \"Every kind\" opened\n");
    const size_t ended = text.find("[dlg] dialog 500 \"Every kind\" ended with 1\n");
    // Both positions must be valid before the text is cut, because substr throws when it is given
    // npos as its start.
    ASSERT_NE(opened, std::string::npos);
    ASSERT_NE(ended, std::string::npos);
    // The same controls are listed at the start and at the end, so the log is split at the "ended"
    // line to tell which listing a match comes from.
    const std::string start = text.substr(opened, ended - opened);
    const std::string end = text.substr(ended);
    EXPECT_NE(start.find("[dlg]   1000 edit \"start\"\n"), std::string::npos);
    // fill adds entries without selecting one, so the combo starts with no selection. The user's
    // choice of value 7 then shows up in the end listing as selection 1 "b".
    EXPECT_NE(start.find("[dlg]   1020 combo \"\" selection none\n"), std::string::npos);
    EXPECT_NE(start.find("[dlg]   1091 radio \"B\" checked\n"), std::string::npos);
    EXPECT_NE(start.find("[dlg]   1002 edit \"off\" disabled\n"), std::string::npos);
    EXPECT_NE(end.find("[dlg]   1000 edit \"typed\"\n"), std::string::npos);
    EXPECT_NE(end.find("[dlg]   1020 combo \"\" selection 1 \"b\"\n"), std::string::npos);
}

TEST_F(dlg_run_test, the_model_answers_nothing_for_missing_controls_and_wrong_kinds)
{
    // The model functions work on a window that is not being run. No run owns this one, so the
    // test destroys it itself.
    dlg_window_t* w = dlg_window_create(every_kind_template());
    EXPECT_FALSE(dlg_set_text(w, 999, "x"));
    // A missing control gives a null text, which callers can tell from an empty one; likewise the
    // entry count is -1 and not 0.
    EXPECT_EQ(dlg_text(w, 999), nullptr);
    EXPECT_FALSE(dlg_set_check(w, 1000, true));
    EXPECT_EQ(dlg_entry_add(w, 1000, "x", 1), -1);
    EXPECT_EQ(dlg_entry_count(w, 999), -1);
    // The same call succeeds two lines below, once an entry exists: an index is checked against
    // the entries present at that moment.
    EXPECT_FALSE(dlg_select(w, 1020, 0));  // no entries yet
    EXPECT_EQ(dlg_entry_add(w, 1020, "a", 1), 0);
    EXPECT_TRUE(dlg_select(w, 1020, 0));
    // Clearing the entries also drops the selection, so no index is left pointing at an entry that
    // is gone.
    EXPECT_TRUE(dlg_entries_clear(w, 1020));
    EXPECT_EQ(dlg_selection(w, 1020), -1);
    EXPECT_FALSE(dlg_enable(nullptr, 1000, true));
    EXPECT_EQ(dlg_text(nullptr, 1000), nullptr);
    dlg_window_destroy(w);
}

}  // namespace
}  // namespace zelvo::dlg_test
