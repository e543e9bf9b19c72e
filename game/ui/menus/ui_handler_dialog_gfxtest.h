// The graphics test dialog ("ui.handler.dialog.gfxtest", "/ui/options/gfxtest.esc"): the
// display options screen shows it, centred, right after switching to a new screen mode.
//
// While shown it counts 20 seconds down in view 10 ("@@ui_reverting_in@@ : %d
// @@ui_sec@@.", the seconds rounded to the nearest, ties to even) and then reverts to the
// previous mode. View 20 keeps the new mode, view 21 (focused when shown) reverts; Escape
// reverts, Enter keeps only when view 20 has the focus, and Left and Right move the focus
// to 20 and 21. The outcome goes to the handler of the owner window, the display screen
// (gfx_test_done). The countdown runs only while the dialog is shown, so a frame of a
// hidden dialog reverts nothing.
#pragma once

#include "zxshared/ui/ui_handler.h"

namespace zelvo {
class c_item_t;
}  // namespace zelvo

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

// The views of "/ui/options/gfxtest.esc".
enum ui_gfxtest_view_t : int32_t {
    UI_GFXTEST_COUNTDOWN = 10,
    UI_GFXTEST_KEEP = 20,
    UI_GFXTEST_REVERT = 21,
};

// Seconds a new mode is on trial.
inline constexpr float UI_GFXTEST_SECONDS = 20.0f;

class ui_handler_dialog_gfxtest_t : public ui_handler_t {
public:
    ui_handler_dialog_gfxtest_t();
    ~ui_handler_dialog_gfxtest_t() override;

    // While shown: the countdown, and the revert when it runs out.
    void handler() override;
    // The buttons and keys above; true for the keys that end the dialog.
    bool handle(ui_view_t* source, ui_action_type type, ui_act_param_t* param) override;
    // Empties the host's key-code queue, starts the countdown, focuses view 21.
    void on_wshow() override;
    // Stops the countdown, empties the key-code queue.
    void on_whide() override;

    virtual const char* get_class_name() const;

    // Hides the dialog and tells the owner's handler whether to keep the mode.
    void finish(bool keep);

    c_item_t* owner_window = nullptr;
    float remaining = 0.0f;

private:
    void focus_view(int id);

    bool is_counting_ = false;  // shown and not yet finished
};

// Sets the owner window of the dialog that window holds; nothing when it holds none.
void ui_gfxtest_set_owner(c_item_t* window, c_item_t* owner);

}  // namespace zelvo

#pragma GCC visibility pop
