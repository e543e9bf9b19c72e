// The display options screen ("ui.handler.menu.options.display",
// "/ui/options/display_menu.esc"): the screen mode, the quality preset and three of its
// parts.
//
// A screen mode is the text "WxHxBxR" (width, height, colour depth in bits, refresh rate in
// Hz; a rate of 0 is the device's default), as "r_mode" holds it. The screen does not
// switch modes row by row: the resolution row (100: 110 down, 120 up) and the refresh rate
// row (200: 210 down, 220 up) step a pending mode through the modes of the current device
// ("r_driver" and "r_device") sorted by width, height, rate and depth; sizes below 480
// lines are never offered, the depth is kept, and a fixed rate limits the resolution step
// to sizes that have it. Enter on these two rows, or the mouse menu's "@@ui_apply@@", runs
// "g_mode <driver> <device> <mode> <full screen>" at once and opens the graphics test
// dialog (ui_handler_dialog_gfxtest.h), which reverts the mode unless the user keeps it;
// only a kept mode goes into "r_mode". "r_driver", "r_device" and "r_fullscreen" are read
// and never written here. A mode text with fewer than four fields reads the missing ones as
// 0, and a width or height of 0 is neither stepped nor applied.
//
// The quality row (300: 310 down, 320 up) steps "g_quality" from -1 (user-defined) up to
// 2 and applies the preset of low (0), medium (1) or high (2) to "g_view_dist",
// "g_reflection", "r_texture_detail" and "r_anisotropy_factor". The reflection row (410
// off, 420 on), the texture detail row (510 lower, 520 higher; 0 high to 2 low) and the
// anisotropy row (610 minus, 620 plus, slider 630 of 0..16 sixteenths) change one setting
// each and make the quality user-defined. In a game the reflections are applied to the
// running game at once. The hint line 50 says "@@ui_enter_to_apply@@" on the resolution
// row while the pending mode is not the one applied.
#pragma once

#include "game/ui/menus/ui_options_submenu.h"
#include "zxcore/strings/mstring.h"

namespace zelvo {
class r_device_t;
}  // namespace zelvo

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

class game_ctrl_u;

// Adapts the running game's HUD (the HUD of the player's truck, when it exists) to the
// aspect ratio of the screen mode just kept; tests put their own in its place.
extern void (*ui_options_adapt_hud_aspect)(game_ctrl_u* game);

// The rows and their views.
enum ui_display_view_t : int32_t {
    UI_DISPLAY_RESOLUTION = 100,
    UI_DISPLAY_RESOLUTION_DOWN = 110,
    UI_DISPLAY_RESOLUTION_UP = 120,
    UI_DISPLAY_RESOLUTION_VALUE = 130,
    UI_DISPLAY_REFRESH = 200,
    UI_DISPLAY_REFRESH_DOWN = 210,
    UI_DISPLAY_REFRESH_UP = 220,
    UI_DISPLAY_REFRESH_VALUE = 230,
    UI_DISPLAY_QUALITY_DOWN = 310,
    UI_DISPLAY_QUALITY_UP = 320,
    UI_DISPLAY_QUALITY_VALUE = 330,
    UI_DISPLAY_REFLECTION_OFF = 410,
    UI_DISPLAY_REFLECTION_ON = 420,
    UI_DISPLAY_REFLECTION_VALUE = 430,
    UI_DISPLAY_TEXTURE_LOWER = 510,
    UI_DISPLAY_TEXTURE_HIGHER = 520,
    UI_DISPLAY_TEXTURE_VALUE = 530,
    UI_DISPLAY_ANISOTROPY_MINUS = 610,
    UI_DISPLAY_ANISOTROPY_PLUS = 620,
    UI_DISPLAY_ANISOTROPY_SLIDER = 630,
};

// The graphics test dialog's window: group, name, window flags (modal, topmost), script.
inline constexpr const char* UI_GFXTEST_GROUP = "dialog";
inline constexpr const char* UI_GFXTEST_NAME = "gfx_test";
inline constexpr unsigned UI_GFXTEST_FLAGS = 9;
inline constexpr const char* UI_GFXTEST_SCRIPT = "/ui/options/gfxtest.esc";

class ui_handler_menu_options_display_t : public ui_options_submenu_t {
public:
    // Characters of a mode text, terminator included.
    static constexpr unsigned MODE_SIZE = 33;

    ui_handler_menu_options_display_t();
    ~ui_handler_menu_options_display_t() override;

    // The base's, then the rows' buttons and the slider (true for those), and Enter on the
    // resolution and refresh rate rows (apply, true).
    bool handle(ui_view_t* source, ui_action_type type, ui_act_param_t* param) override;
    // The base's, then the graphics test dialog made and told its owner.
    void on_wcreate() override;
    // The dialog removed, then the base's.
    void on_wdestroy() override;
    // "r_mode" read into both modes, every view refreshed, the label set, the base's.
    void on_wshow() override;
    void on_whide() override;
    // The pending mode applied.
    void activate_focused() override;
    // Press the current row's left / right button with the focus, then focus the row.
    void row_left(int row_id) override;
    void row_right(int row_id) override;

    virtual const char* get_class_name() const;

    // The device named by "r_driver" and "r_device", or null (the host logs why).
    static r_device_t* current_device();
    // Steps the pending mode's size (refresh false) or its rate (see above).
    void step_mode(bool up, bool refresh);
    // Not revert: the pending mode, when it differs from the applied one, switched to and
    // put on trial in the dialog. revert: the applied mode switched to again.
    void apply_mode(bool revert);
    // The dialog's outcome: kept, or reverted to the applied mode.
    void gfx_test_done(bool keep);
    void step_quality(bool up);
    void set_reflection(int value);
    void step_texture_detail(bool lower);
    // v sixteenths (at most 16) into "r_anisotropy_factor".
    void set_anisotropy(unsigned v);

    // The views, each from its setting.
    void refresh_mode_view(int id);
    void refresh_hint();
    void refresh_quality();
    void refresh_reflection();
    void refresh_texture_detail();
    void refresh_anisotropy();

    string_fixed_t<MODE_SIZE> applied_mode;
    string_fixed_t<MODE_SIZE> pending_mode;
    c_item_ptr_t gfxtest_window;

private:
    void set_user_quality();
    // Runs "g_mode" with the mode; false when the mode has no size or the line cannot be
    // made.
    bool run_mode_command(const char* mode);
};

}  // namespace zelvo

#pragma GCC visibility pop
