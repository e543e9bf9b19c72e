// What the dialog layer's tests share: a template with a control of every kind and a
// procedure that records the messages it gets.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/dialog/dlg_run.h"
#include "platform/dialog/dlg_template.h"
#include "platform/dialog/testing/dlg_recording_backend.h"

namespace zelvo::dlg_test {

inline constexpr int TEMPLATE_ID = 500;
inline constexpr int NESTED_ID = 501;

// Builds the template anew on each call, so a test can change its copy before registering it.
// Calls differ only in the id, so control 1000 exists under both TEMPLATE_ID and NESTED_ID and
// must be looked up in the right window.
inline dlg_template_t every_kind_template(int id = TEMPLATE_ID)
{
    dlg_template_t t;
    t.id = id;
    t.title = "Every kind";
    // Radio buttons 1090, 1091 and 1110 have 1 in the fourth place, while 1092, listed between
    // them, has 2.
    t.controls = {
        {900, DLG_LABEL, "Label", 0, false, false, 0, 0},
        {901, DLG_GROUP, "Group", 0, false, false, 0, 1},
        {1000, DLG_EDIT, "start", 0, false, false, 1, 0},
        {1001, DLG_EDIT, "fixed", 0, false, true, 1, 1},
        {1002, DLG_EDIT, "off", 0, true, false, 1, 2},
        {1020, DLG_COMBO, "", 0, false, false, 2, 0},
        {1021, DLG_COMBO, "", 0, false, true, 2, 1},
        {1070, DLG_LIST, "", 0, false, false, 3, 0},
        {1090, DLG_RADIO, "A", 1, false, false, 4, 0},
        {1091, DLG_RADIO, "B", 1, false, false, 4, 1},
        {1092, DLG_RADIO, "C", 2, false, false, 4, 2},
        {1110, DLG_RADIO, "Outside", 1, false, false, 4, 3},
        {1130, DLG_CHECK, "Check", 0, false, false, 5, 0},
        {1050, DLG_BUTTON, "Push", 0, false, false, 6, 0},
        {1051, DLG_BUTTON, "Off", 0, true, false, 6, 1},
        {1, DLG_BUTTON, "OK", 0, false, false, 7, 0},
        {2, DLG_BUTTON, "Cancel", 0, false, false, 7, 1},
    };
    return t;
}

struct message_t {
    unsigned message;
    uintptr_t wparam;
    intptr_t lparam;
    bool operator==(const message_t& o) const
    {
        return message == o.message && wparam == o.wparam && lparam == o.lparam;
    }
};

// Packs what recorder_t::proc unpacks: the notification from bit 16 up, the id below. Notification
// 1 with id 1050 (0x41A) gives wparam 0x1041A. The id must lie in 0 to 65535, or it would spill
// into the notification.
inline message_t command(unsigned notification, int id)
{
    return {DLG_MSG_COMMAND, (static_cast<uintptr_t>(notification) << 16) | static_cast<uintptr_t>(id), 0};
}

// The procedure's state: the messages seen, what init does, and what a command does.
struct recorder_t {
    std::vector<message_t> messages;
    std::function<void(dlg_window_t*)> on_init;
    std::function<void(dlg_window_t*, unsigned notification, int id)> on_command;

    // The user pointer must be a live recorder_t. The message is stored before the callbacks run,
    // so messages that a callback causes are listed after the one that started it.
    static intptr_t proc(dlg_window_t* window, unsigned message, uintptr_t wparam, intptr_t lparam, void* user)
    {
        recorder_t* r = static_cast<recorder_t*>(user);
        r->messages.push_back({message, wparam, lparam});
        if (message == DLG_MSG_INIT && r->on_init) r->on_init(window);
        if (message == DLG_MSG_COMMAND && r->on_command) {
            r->on_command(window, static_cast<unsigned>(wparam >> 16), static_cast<int>(wparam & 0xFFFF));
        }
        return 0;
    }
};

// Registers the test templates for one test and withdraws them after.
class dialog_test : public testing::Test {
protected:
    // A failed ASSERT here makes gtest skip the test body but still run TearDown.
    void SetUp() override
    {
        dlg_template_clear();
        ASSERT_TRUE(dlg_template_register(every_kind_template()));
        ASSERT_TRUE(dlg_template_register(every_kind_template(NESTED_ID)));
    }
    void TearDown() override { dlg_template_clear(); }
};

}  // namespace zelvo::dlg_test
