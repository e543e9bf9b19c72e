// The truck dealer ("ui.handler.service.truck.dealer", "/ui/service/truck_dealer.esc").
//
// A service on the map: the showroom's carousel, room and vehicle view over the trucks of
// the current controller's truck storage, unlocked against the player's own points (0
// without a player's truck). Button 500, Enter and a click on the focused truck ask
// "@@ui_get_truck@@" (its "$truck$" the truck's translated name) with Yes and No, No
// focused; Yes exchanges the player's truck for that one through the service point and
// ends the service in the same frame, No returns to the carousel with the same focus.
// Button 510 (focused when the dealer opens) and Escape end the service without a change.
// No money is paid and no points change.
//
// While shown the menus' sound tag and the normal pointer are on and a second background
// window is shown; hiding gives back the driving game's tag, the player's reflection
// setting and the truck's head light in the global truck light packet (which the
// showroom's lamp overwrote), and hides the pointer. Without a service point leaving only
// hides the window and Yes exchanges nothing.
#pragma once

#include "game/ui/showroom/ui_handler_menu_showroom.h"
#include "game/world/points/service_window_link.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

class game_actor_u;

// The dealer's own views.
enum ui_truck_dealer_view_t : int {
    UI_DEALER_TAKE_BUTTON = 500,
    UI_DEALER_LEAVE_BUTTON = 510,
};
inline constexpr const char* UI_DEALER_QUESTION = "@@ui_get_truck@@";
inline constexpr const char* UI_DEALER_TRUCK_MARK = "$truck$";

// Created by the entity class registry when a service point inserts the window; attached
// to it and destroyed with it. The point hands itself over (not referenced: the point
// closes the window before it goes).
class ui_handler_service_truck_dealer_t : public ui_handler_menu_showroom_t, public service_window_link_t {
public:
    ui_handler_service_truck_dealer_t();
    ~ui_handler_service_truck_dealer_t() override;

    void set_service_point(services_item_u* point) override { service_point = point; }

    // The showroom's frame, then the answer of an open question.
    void handler() override;
    // The showroom's (its answer unused); 500 asks, 510 and Escape leave. Always false.
    bool handle(ui_view_t* source, ui_action_type type, ui_act_param_t* param) override;
    void on_wshow() override;
    void on_whide() override;
    // Asks for the focused truck; the id is not used.
    void item_activated(int id) override;
    // Enter asks for the focused truck: the dealer lists trucks only.
    void activate_focused() override;
    const char* get_class_name() const override { return "ui.handler.service.truck.dealer"; }
    // The points of the player's truck; 0 without one.
    float get_points() const override;

    // The question for the focused truck in the message box; nothing for an index past
    // the storage, and nothing is awaited when the box did not take it.
    void ask_take_truck();

    services_item_u* service_point = nullptr;
    c_item_ptr_t dealer_background;  // inserted on every show, removed on every hide
    bool awaiting_answer = false;    // the question is open in the message box

private:
    // Ends the service through the point; without one hides the window.
    void leave();
};

}  // namespace zelvo

#pragma GCC visibility pop
