// The editor's dialog base: its helpers over the control model, the shared procedure's
// routing, and the two levels of nested dialogs.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "game/editor/dialogs/editor_dialog.h"
#include "platform/dialog/dlg_run.h"
#include "platform/dialog/dlg_template.h"
#include "platform/dialog/testing/dlg_recording_backend.h"
#include "zxcore/testing/capture_log.h"

namespace zelvo {
namespace {

using test::dlg_recording_backend_t;

// No control of property_template carries this id, so a helper that is given it has nothing to act
// on and must answer false.
constexpr int MISSING = 999;

// One layout with a control for each kind of helper, reused under the ids 600 to 602, so that
// nested dialogs differ only in their template id and the tests can tell them apart by it.
dlg_template_t property_template(int id)
{
    dlg_template_t t;
    t.id = id;
    t.title = "Properties";
    // The radios 1090 and 1110 share the value 1, and a click on one unchecks the other in the
    // user action test below. Button 1 ends a dialog with a store, button 2 without one.
    t.controls = {
        {900, DLG_LABEL, "", 0, false, false, 0, 0},
        {1000, DLG_EDIT, "", 0, false, false, 1, 0},
        {1020, DLG_COMBO, "", 0, false, false, 2, 0},
        {1070, DLG_LIST, "", 0, false, false, 3, 0},
        {1090, DLG_RADIO, "A", 1, false, false, 4, 0},
        {1110, DLG_RADIO, "B", 1, false, false, 4, 1},
        {1130, DLG_CHECK, "Check", 0, false, false, 5, 0},
        {1050, DLG_BUTTON, "Push", 0, false, false, 6, 0},
        {1, DLG_BUTTON, "OK", 0, false, false, 7, 0},
        {2, DLG_BUTTON, "Cancel", 0, false, false, 7, 1},
    };
    return t;
}

// A dialog that writes down which operation ran.
class recording_dialog_t : public editor_dialog_t {
public:
    // The default 600 is one of the templates that SetUp registers; a dialog given another id
    // needs its own template or do_modal answers -1.
    explicit recording_dialog_t(uint32_t id = 600) : template_id(id) {}

    uint32_t get_template_id() override { return template_id; }
    void on_init_dialog() override
    {
        // The entry is written before the hook runs, so calls keeps the order of the operations
        // even when a hook starts another dialog.
        calls.push_back("init");
        if (on_init) on_init(*this);
    }
    void on_store() override
    {
        // A store counts as proper only while hwnd is set and is the dialog now running on top.
        // Otherwise a different text is written, and the comparison of calls with the expected
        // list fails.
        calls.push_back(hwnd && hwnd == dlg_run_top() ? "store" : "store without hwnd");
        if (on_store_do) on_store_do(*this);
    }
    void on_select_end(int id) override { calls.push_back("select_end " + std::to_string(id)); }
    void on_select_change(int id) override { calls.push_back("select_change " + std::to_string(id)); }
    void on_edit_change(int id) override { calls.push_back("edit_change " + std::to_string(id)); }
    void on_button_a(int id) override
    {
        calls.push_back("button_a " + std::to_string(id));
        if (on_a) on_a(*this);
    }
    void on_button_b(int id) override { calls.push_back("button_b " + std::to_string(id)); }
    void on_button_c(int id) override { calls.push_back("button_c " + std::to_string(id)); }
    void on_hscroll(unsigned code, unsigned pos, intptr_t bar) override
    {
        // The bar is written as a plain number, so a test can pass a made-up value such as 77 and
        // find it again in the text.
        calls.push_back("hscroll " + std::to_string(code) + " " + std::to_string(pos) + " " + std::to_string(bar));
    }
    void on_vscroll(unsigned code, unsigned pos, intptr_t bar) override
    {
        calls.push_back("vscroll " + std::to_string(code) + " " + std::to_string(pos) + " " + std::to_string(bar));
    }

    uint32_t template_id;
    // Operations in the order they ran, one text each; the tests compare the whole list, so an
    // unexpected extra call fails them too.
    std::vector<std::string> calls;
    // Optional hooks, tested before each use because calling an empty std::function throws. They
    // get the dialog itself, so a test can work on its fields from inside an operation.
    std::function<void(recording_dialog_t&)> on_init;
    std::function<void(recording_dialog_t&)> on_store_do;
    std::function<void(recording_dialog_t&)> on_a;
};

class editor_dialog_test : public testing::Test {
protected:
    // The template registry outlives a single test, so it is cleared before and after. The window
    // is made directly and handed to the dialog, which lets the helpers be tested without a modal
    // run.
    void SetUp() override
    {
        dlg_template_clear();
        for (int id : {600, 601, 602}) ASSERT_TRUE(dlg_template_register(property_template(id)));
        window = dlg_window_create(property_template(600));
        dialog.hwnd = window;
    }
    void TearDown() override
    {
        dlg_window_destroy(window);
        dlg_template_clear();
    }

    dlg_window_t* window = nullptr;
    recording_dialog_t dialog;
};

// Runs each helper twice, on a control of the right kind and on a missing id, and looks only at
// the answer. The values read are checked by the tests that follow.
TEST_F(editor_dialog_test, each_helper_acts_on_a_present_control_and_refuses_a_missing_one)
{
    struct case_t {
        const char* name;
        int id;
        std::function<bool(editor_dialog_t&, int)> op;
    };
    // Targets for the reading helpers, caught by reference in the table below; they must therefore
    // be declared before it and outlive the loop.
    int32_t i = 0;
    int16_t s = 0;
    uint32_t u = 0;
    float f = 0;
    uint8_t b = 0;
    uint16_t w = 0;
    // Each row names a control of the kind its helper works on: 1000 is the edit, 1020 the combo,
    // 1070 the list, 1130 the check box. The readers are paired with a setter, as an empty edit or
    // a box without a selection gives them nothing to read.
    const case_t cases[] = {
        {"enable_control", 1000, [](editor_dialog_t& d, int id) { return d.enable_control(id, false); }},
        {"set_control_text", 900, [](editor_dialog_t& d, int id) { return d.set_control_text(id, "t"); }},
        {"set_text", 1000, [](editor_dialog_t& d, int id) { return d.set_text(id, "7"); }},
        {"set_int", 1000, [](editor_dialog_t& d, int id) { return d.set_int(id, 7); }},
        {"get_int", 1000, [&](editor_dialog_t& d, int id) { return d.set_int(id, 7) & d.get_int(id, &i); }},
        {"get_int16", 1000, [&](editor_dialog_t& d, int id) { return d.set_int(id, 7) & d.get_int16(id, &s); }},
        {"get_uint", 1000, [&](editor_dialog_t& d, int id) { return d.set_int(id, 7) & d.get_uint(id, &u); }},
        {"set_float", 1000, [](editor_dialog_t& d, int id) { return d.set_float(id, 1); }},
        {"get_float", 1000, [&](editor_dialog_t& d, int id) { return d.set_float(id, 1) & d.get_float(id, &f); }},
        {"set_check", 1130, [](editor_dialog_t& d, int id) { return d.set_check(id, true); }},
        {"get_check", 1130, [](editor_dialog_t& d, int id) { return d.set_check(id, true) & d.get_check(id); }},
        {"combo_clear", 1020, [](editor_dialog_t& d, int id) { return d.combo_clear(id); }},
        {"combo_add", 1020, [](editor_dialog_t& d, int id) { return d.combo_add(id, "a", 1); }},
        {"combo_select_data", 1020,
         [](editor_dialog_t& d, int id) { return d.combo_add(id, "a", 1) & d.combo_select_data(id, 1); }},
        {"combo_get_data u8", 1020,
         [&](editor_dialog_t& d, int id) { return d.combo_add(id, "a", 1) & d.combo_select_data(id, 1) & d.combo_get_data(id, &b); }},
        {"combo_get_data u16", 1020,
         [&](editor_dialog_t& d, int id) { return d.combo_add(id, "a", 1) & d.combo_select_data(id, 1) & d.combo_get_data(id, &w); }},
        {"combo_get_data u32", 1020,
         [&](editor_dialog_t& d, int id) { return d.combo_add(id, "a", 1) & d.combo_select_data(id, 1) & d.combo_get_data(id, &u); }},
        {"list_clear", 1070, [](editor_dialog_t& d, int id) { return d.list_clear(id); }},
        {"list_add", 1070, [](editor_dialog_t& d, int id) { return d.list_add(id, "a", 1); }},
        {"list_select_data", 1070,
         [](editor_dialog_t& d, int id) { return d.list_add(id, "a", 1) & d.list_select_data(id, 1); }},
        {"list_get_data", 1070,
         [&](editor_dialog_t& d, int id) { return d.list_add(id, "a", 1) & d.list_select_data(id, 1) & d.list_get_data(id, &u); }},
        {"fill_distance_types", 1020, [](editor_dialog_t& d, int id) { return d.fill_distance_types(id); }},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(c.op(dialog, c.id));
        EXPECT_FALSE(c.op(dialog, MISSING));
    }
    // A dialog that has never been given a window must refuse as well, instead of reaching through
    // a null hwnd.
    editor_dialog_t no_window;
    EXPECT_FALSE(no_window.set_text(1000, "x"));
    EXPECT_FALSE(no_window.get_check(1130));
    // The control exists but is of another kind, which is refused just like a missing one.
    EXPECT_FALSE(dialog.combo_add(1070, "a list is no combo", 1));
}

// Feeds the same text to the three integer readers, since they differ only in the range they
// accept.
TEST_F(editor_dialog_test, whole_numbers_are_taken_only_when_complete_and_in_range)
{
    struct case_t {
        const char* text;
        bool int_ok;
        int32_t int_value;
        bool int16_ok;
        bool uint_ok;
        uint32_t uint_value;
    };
    // 40000 lies past 32767, so only the 16-bit reader refuses it. 2147483648 is one more than the
    // largest int32_t and is left to get_uint, while 4294967296 is 2 to the power 32 and fits
    // none. A negative number is refused by get_uint, not wrapped round. Blanks around a number
    // are allowed, trailing letters are not.
    const case_t cases[] = {
        {"42", true, 42, true, true, 42},
        {" -7 ", true, -7, true, false, 0},
        {"", false, 0, false, false, 0},
        {"4x", false, 0, false, false, 0},
        {"40000", true, 40000, false, true, 40000},
        {"2147483648", false, 0, false, true, 2147483648u},
        {"-1", true, -1, true, false, 0},
        {"4294967296", false, 0, false, false, 0},
        {"-", false, 0, false, false, 0},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.text);
        dialog.set_text(1000, c.text);
        // 11 appears in no row, so finding it afterwards proves that a refused read left the
        // caller's variable alone.
        int32_t i = 11;
        int16_t s = 11;
        uint32_t u = 11;
        EXPECT_EQ(dialog.get_int(1000, &i), c.int_ok);
        EXPECT_EQ(i, c.int_ok ? c.int_value : 11);
        EXPECT_EQ(dialog.get_int16(1000, &s), c.int16_ok);
        // The table has no separate 16-bit value: where int16_ok is set, int_value fits and the
        // cast changes nothing.
        EXPECT_EQ(s, c.int16_ok ? static_cast<int16_t>(c.int_value) : 11);
        EXPECT_EQ(dialog.get_uint(1000, &u), c.uint_ok);
        EXPECT_EQ(u, c.uint_ok ? c.uint_value : 11u);
    }
}

TEST_F(editor_dialog_test, floats_are_taken_only_when_complete_and_finite_and_shown_with_five_decimals)
{
    struct case_t {
        const char* text;
        bool ok;
        float value;
    };
    // The comma in "1,5" must spoil the whole text, not yield 1. The texts "nan" and "inf" are
    // refused although the C library would parse them, and 1e39 is refused because a float ends
    // near 3.4e38. The accepted values are exact in binary, so they can be compared for equality.
    const case_t cases[] = {
        {"1.5", true, 1.5f},       {" -0.25 ", true, -0.25f}, {"1e3", true, 1000.0f}, {"", false, 0},
        {"   ", false, 0},         {"1,5", false, 0},         {"abc", false, 0},      {"nan", false, 0},
        {"inf", false, 0},         {"1e39", false, 0},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.text);
        dialog.set_text(1000, c.text);
        // 99 marks an untouched target, as 11 does for the whole numbers.
        float f = 99;
        EXPECT_EQ(dialog.get_float(1000, &f), c.ok);
        EXPECT_EQ(f, c.ok ? c.value : 99);
    }
    // Only the first 127 characters are read: blanks behind them do not spoil the number.
    dialog.set_text(1000, ("2.5" + std::string(124, ' ') + "x").c_str());
    // "2.5" and 124 blanks make 127 characters, so the x is the 128th and is cut off. With one
    // blank fewer it would be read and the text refused.
    float f = 0;
    EXPECT_TRUE(dialog.get_float(1000, &f));
    EXPECT_EQ(f, 2.5f);

    dialog.set_float(1000, 1);
    EXPECT_STREQ(dlg_text(window, 1000), "1.00000");
    // The sixth decimal is rounded, not dropped: 0.123456 shows as 0.12346, not 0.12345.
    dialog.set_float(1000, 0.123456f);
    EXPECT_STREQ(dlg_text(window, 1000), "0.12346");
}

// Follows one combo box through its states: empty, filled without a selection, selected, cleared
// and refilled. The steps build on each other, so their order matters.
TEST_F(editor_dialog_test, entries_are_selected_and_read_by_their_data)
{
    uint32_t u = 5;
    EXPECT_FALSE(dialog.combo_select_data(1020, 1));  // empty box
    EXPECT_FALSE(dialog.combo_get_data(1020, &u));
    dialog.combo_add(1020, "one", 1);
    // The cast gives 0xFFFFFFFF. Such an entry must be found and read like the others and not be
    // taken for a failed lookup.
    dialog.combo_add(1020, "none", static_cast<uint32_t>(-1));
    dialog.combo_add(1020, "two", 2);
    // Adding entries selects none of them, so the read fails and u keeps its 5.
    EXPECT_FALSE(dialog.combo_get_data(1020, &u));  // nothing selected yet
    EXPECT_EQ(u, 5u);
    EXPECT_TRUE(dialog.combo_select_data(1020, 2));
    EXPECT_EQ(dlg_selection(window, 1020), 2);
    EXPECT_FALSE(dialog.combo_select_data(1020, 7));  // no match keeps the selection
    EXPECT_EQ(dlg_selection(window, 1020), 2);

    EXPECT_TRUE(dialog.combo_select_data(1020, 0xFFFFFFFFu));
    uint8_t b = 0;
    uint16_t w = 0;
    // The 8 and 16 bit reads of 0xFFFFFFFF succeed with 0xFF and 0xFFFF. This differs from
    // get_int16, which refuses a number that is too large.
    EXPECT_TRUE(dialog.combo_get_data(1020, &b));
    EXPECT_TRUE(dialog.combo_get_data(1020, &w));
    EXPECT_TRUE(dialog.combo_get_data(1020, &u));
    EXPECT_EQ(b, 0xFFu);
    EXPECT_EQ(w, 0xFFFFu);
    EXPECT_EQ(u, 0xFFFFFFFFu);

    dialog.list_add(1070, "a", 10);
    dialog.list_add(1070, "b", 20);
    EXPECT_TRUE(dialog.list_select_data(1070, 20));
    EXPECT_TRUE(dialog.list_get_data(1070, &u));
    EXPECT_EQ(u, 20u);
    EXPECT_TRUE(dialog.list_clear(1070));
    // Clearing removes the selection together with the entries, so the 20 read just before can no
    // longer be had.
    EXPECT_FALSE(dialog.list_get_data(1070, &u));

    EXPECT_TRUE(dialog.combo_clear(1020));
    EXPECT_TRUE(dialog.fill_distance_types(1020));
    const char* const names[] = {"Default", "Close", "Middle", "Far", "Farest"};
    ASSERT_EQ(dlg_entry_count(window, 1020), 5);
    // Position and data agree here, 0 for "Default" up to 4 for "Farest". The 99 in data shows
    // whether the read wrote anything.
    for (int k = 0; k < 5; ++k) {
        uint32_t data = 99;
        EXPECT_STREQ(dlg_entry_text(window, 1020, k), names[k]);
        EXPECT_TRUE(dlg_entry_data(window, 1020, k, &data));
        EXPECT_EQ(data, static_cast<uint32_t>(k));
    }
}

// Sends one raw message per row into the procedure and checks both the operation that ran and the
// result the dialog ended with.
TEST_F(editor_dialog_test, the_shared_procedure_routes_commands_and_scrolls)
{
    struct case_t {
        unsigned message;
        uintptr_t wparam;
        intptr_t lparam;
        std::vector<std::string> calls;
        int32_t result;  // 99: the dialog did not end
    };
    // Packs a command as the procedure expects it: the control id in the low 16 bits, the
    // notification above. So cmd(1000, 768) is 768 * 65536 + 1000.
    auto cmd = [](int id, unsigned notification) { return (static_cast<uintptr_t>(notification) << 16) | id; };
    // Buttons 1, 890 and 891 store and end with 1, 2 and 3; button 2 ends with 0 and stores
    // nothing. A list reacts to notification 1 but not to 0. The last row carries the same wparam
    // as the OK button under another message, so it must not end the dialog.
    const case_t cases[] = {
        {DLG_MSG_COMMAND, cmd(1, 0), 0, {"store"}, 1},
        {DLG_MSG_COMMAND, cmd(2, 0), 0, {}, 0},
        {DLG_MSG_COMMAND, cmd(890, 0), 0, {"store"}, 2},
        {DLG_MSG_COMMAND, cmd(891, 0), 0, {"store"}, 3},
        {DLG_MSG_COMMAND, cmd(1060, 0), 0, {"button_a 1060"}, 99},
        {DLG_MSG_COMMAND, cmd(1100, 0), 0, {"button_b 1100"}, 99},
        {DLG_MSG_COMMAND, cmd(1135, 0), 0, {"button_c 1135"}, 99},
        {DLG_MSG_COMMAND, cmd(1070, 1), 0, {"select_change 1070"}, 99},
        {DLG_MSG_COMMAND, cmd(1070, 0), 0, {}, 99},
        {DLG_MSG_COMMAND, cmd(1020, 9), 0, {"select_end 1020"}, 99},
        {DLG_MSG_COMMAND, cmd(1000, 768), 0, {"edit_change 1000"}, 99},
        {DLG_MSG_COMMAND, cmd(1110, 0), 0, {}, 99},
        {DLG_MSG_HSCROLL, (300u << 16) | 5u, 77, {"hscroll 5 300 77"}, 99},
        {DLG_MSG_VSCROLL, (65535u << 16) | 8u, 12, {"vscroll 8 65535 12"}, 99},
        {271, 0, 0, {}, 99},
        {278, cmd(1, 0), 0, {}, 99},
    };
    dlg_recording_backend_t backend;
    for (const case_t& c : cases) {
        SCOPED_TRACE(testing::Message() << c.message << " " << (c.wparam & 0xFFFF) << "/" << (c.wparam >> 16));
        recording_dialog_t d;
        // Takes the place of the modal loop: do_modal calls it with the open window and returns
        // once it is done.
        backend.on_run = [&](dlg_window_t* w) {
            // Drops the "init" that opening the dialog has already written, leaving only what the
            // message causes.
            d.calls.clear();
            d.hwnd = nullptr;  // the procedure sets it again before a store
            editor_dialog_procedure(w, c.message, c.wparam, c.lparam, 0);
            // Ends the run when the message did not, with a result that no row produces itself.
            // The test before it keeps a real result from being overwritten.
            if (!dlg_is_ended(w)) dlg_end(w, 99);
        };
        EXPECT_EQ(d.do_modal(), c.result);
        EXPECT_EQ(d.calls, c.calls);
        // do_modal has to drop the window pointer on return, as the window does not outlast the
        // run.
        EXPECT_EQ(d.hwnd, nullptr);
    }
}

TEST_F(editor_dialog_test, user_actions_reach_the_operations_and_code_set_fields_notify_nothing)
{
    dlg_recording_backend_t backend;
    recording_dialog_t d;
    // These three calls change fields from code. None of them may show up in calls, which is why
    // the list at the end goes straight from "init" to the user's typing.
    d.on_init = [](recording_dialog_t& self) {
        self.set_float(1000, 2.0f);
        self.set_check(1090, true);
        self.combo_add(1020, "a", 4);
    };
    d.on_store_do = [](recording_dialog_t& self) {
        // The store must see what the user typed, 3.25, and not the 2.0 set at the start.
        float f = 0;
        EXPECT_TRUE(self.get_float(1000, &f));
        EXPECT_EQ(f, 3.25f);
    };
    backend.on_run = [](dlg_window_t* w) {
        EXPECT_TRUE(dlg_user_click(w, 1110));  // a radio outside 1090-1109
        EXPECT_FALSE(dlg_is_checked(w, 1090));
        EXPECT_TRUE(dlg_user_type(w, 1000, "3.25"));
        // The 4 is the entry's data, not its position. One choice yields two operations,
        // select_change first and then select_end.
        EXPECT_TRUE(dlg_user_choose(w, 1020, 4));
        EXPECT_TRUE(dlg_user_key(w, DLG_KEY_ENTER));
    };
    EXPECT_EQ(d.do_modal(), 1);
    EXPECT_EQ(d.calls, (std::vector<std::string>{"init", "edit_change 1000", "select_change 1020",
                                                 "select_end 1020", "store"}));
}

// The second dialog runs inside a button click of the first and tries to open a third from its own
// button, so the three runs are nested on the call stack.
TEST_F(editor_dialog_test, levels_nest_once_and_a_third_run_is_refused)
{
    dlg_recording_backend_t backend;
    capture_log_t log;
    recording_dialog_t first(600), second(601), third(602);
    int32_t second_result = 0, third_result = 0;
    first.on_a = [&](recording_dialog_t&) { second_result = second.do_modal(); };
    second.on_a = [&](recording_dialog_t&) { third_result = third.do_modal(); };
    second.on_store_do = [](recording_dialog_t& self) { self.is_target_changed = true; };
    // Called once for each dialog that opens, so it branches on the template id. The call for 600
    // is still waiting in dlg_user_click while the one for 601 runs.
    backend.on_run = [&](dlg_window_t* w) {
        if (dlg_window_template_id(w) == 600) {
            EXPECT_EQ(first.level, 0u);
            dlg_user_click(w, 1050);
            // By the time the click returns, the nested dialog is gone: its parent has been
            // raised, level 0 still holds the first dialog and level 1 is free again.
            EXPECT_EQ(backend.raised, std::vector<int>{600});
            EXPECT_EQ(editor_dialog_active(0), &first);
            EXPECT_EQ(editor_dialog_active(1), nullptr);
            // The second dialog set its flag while storing, and the caller can still read that
            // after it has closed.
            EXPECT_TRUE(editor_dialog_last_changed_target());
            dlg_user_key(w, DLG_KEY_ESCAPE);
        } else {
            EXPECT_EQ(second.level, 1u);
            EXPECT_EQ(editor_dialog_active(1), &second);
            dlg_user_click(w, 1050);
            dlg_user_key(w, DLG_KEY_ENTER);
        }
    };
    EXPECT_EQ(first.do_modal(), 0);
    EXPECT_EQ(second_result, 1);
    // The refused dialog gives -1, which no button does, and its window never reaches the backend.
    EXPECT_EQ(third_result, -1);
    EXPECT_EQ(backend.runs, (std::vector<int>{600, 601}));
    EXPECT_TRUE(log.contains("[edit] dialog 602 cannot open: two dialogs are open already", message_t::TYPE_ERROR));
    // The flag belongs to the dialog that ended last. The first one was cancelled without a
    // change, so the second one's true is gone.
    EXPECT_FALSE(editor_dialog_last_changed_target());
    EXPECT_EQ(editor_dialog_active(0), nullptr);

    // One after the other, both take level 0.
    backend.on_run = [](dlg_window_t* w) { dlg_user_key(w, DLG_KEY_ENTER); };
    recording_dialog_t road(600), signs(601);
    EXPECT_EQ(road.do_modal(), 1);
    EXPECT_EQ(signs.do_modal(), 1);
    EXPECT_EQ(road.level, 0u);
    EXPECT_EQ(signs.level, 0u);

    // No template is registered under 777, so the run fails with the same -1 as a refused one.
    recording_dialog_t unknown(777);
    EXPECT_EQ(unknown.do_modal(), -1);
}

}  // namespace
}  // namespace zelvo
