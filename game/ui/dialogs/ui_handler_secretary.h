// The secretary ("ui.handler.secretary", "/ui/mission/secretary.esc"): the player's office,
// opened from the pause menu of a game in progress.
//
// She greets with a typed text (view 200) drawn from three, and offers a list (210) on five
// pages: 0 the main menu (look 12: emergency call 400, statistics 410, hire 420, fire 430,
// hired drivers 440), 1 the emergency call's question with its price (yes 401, no 402),
// and in look 13 the drivers: 2 those to hire (not above the player's points and not
// hired), 3 the hired ones, 4 those to fire; a driver row's data is 1000 + its row. Enter
// completes the text being typed, then acts on the selected row, as does choosing a row;
// Up and Down press the arrow buttons (220, 230) for 0.1 s and then move the selection.
// Escape on page 0 goes back to the pause menu, on the others to the greeting. A yes to
// the call calls the truck's emergency service and resumes the game at once.
//
// Every text she says is translated; one that cannot be becomes empty. The truck is
// reached through secretary_truck_link.h; a driver row names its driver unit, which must
// be a driver_data_u.
#pragma once

#include "game/ui/dialogs/ui_mission_dialog.h"
#include "zxshared/resource/c_item_ptr.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

// The secretary's pages.
enum ui_secretary_page_t : int32_t {
    UI_SECRETARY_MENU = 0,
    UI_SECRETARY_CALL = 1,
    UI_SECRETARY_HIRE = 2,
    UI_SECRETARY_HIRED = 3,
    UI_SECRETARY_FIRE = 4,
};
// The rows' data values of the menu and the question; a driver row's is 1000 + its row.
enum ui_secretary_row_t : uint32_t {
    UI_SECRETARY_ROW_CALL = 400,
    UI_SECRETARY_ROW_YES = 401,
    UI_SECRETARY_ROW_NO = 402,
    UI_SECRETARY_ROW_STATISTICS = 410,
    UI_SECRETARY_ROW_HIRE = 420,
    UI_SECRETARY_ROW_FIRE = 430,
    UI_SECRETARY_ROW_DRIVERS = 440,
    UI_SECRETARY_ROW_DRIVER = 1000,
};
// The statistics window she opens.
inline constexpr const char* UI_STATISTICS_FILE = "/ui/game_statistics.esc";

class ui_handler_secretary_t : public ui_mission_dialog_t {
public:
    ui_handler_secretary_t();
    ~ui_handler_secretary_t() override;

    // The typewriter, then the arrows.
    void handler() override;
    // The keys and the list (see the top of the file); the base's handle is not used.
    bool handle(ui_view_t* source, ui_action_type type, ui_act_param_t* param) override;
    // The pointer, the base's show, the greeting.
    void on_wshow() override;
    void on_whide() override;
    // The statistics window removed, then the base's.
    void on_wdestroy() override;
    // Acts on the selected row; always false, so that the state stays at 2.
    bool show_answer() override;
    const char* get_class_name() const override { return "ui.handler.secretary"; }

    // A random greeting typed, page 0.
    void show_greeting();
    // The list of the page; the driver pages type their text.
    void fill_list();
    void open_statistics();
    // The window hidden, the game's sounds, the game's updates on, no pointer.
    void close_after_call();

    ui_dialog_arrows_t arrows;
    string_dyn_t secretary_text;
    int32_t page = UI_SECRETARY_MENU;
    c_item_ptr_t statistics_window;

private:
    // secretary_text = the translation of key, every "$driver$" or "$money$" replaced.
    void say(const char* key, const char* placeholder = nullptr, const char* with = nullptr);
    // Hires or fires the driver of a row (page 2 or 4).
    void act_on_driver(unsigned row, const char* unit_name);
};

}  // namespace zelvo

#pragma GCC visibility pop
