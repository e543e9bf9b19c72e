/*
 * Runs a showroom window in which the player can trade the current truck for one from the
 * controller's truck storage. Showing and hiding wrap the inherited showroom with a sound tag, the
 * pointer and a second background. The take button, Enter and a click on a truck lead to one
 * question in the shared message box, and asking it only raises awaiting_answer. The per-frame
 * handler then polls the box and makes the exchange once it has closed with yes. Both the exchange
 * and the regular end of the service go through service_point, which is set from outside.
 */
#include "game/ui/showroom/ui_handler_service_truck_dealer.h"

#include "game/actors/game_actor.h"
#include "game/engine_api.h"
#include "game/game_proc.h"
#include "game/management/base_ctrl_unit.h"
#include "game/ui/components/ui_comp_button.h"
#include "game/ui/menus/ui_menu_game.h"
#include "game/ui/ui_msgbox_box.h"
#include "game/vehicle/vehicle_data.h"
#include "game/vehicle/vehicle_storage.h"
#include "game/world/items/current_world.h"
#include "game/world/points/services_item.h"
#include "zxcore/strings/mstring.h"
#include "zxshared/localize/lcl.h"
#include "zxshared/ui/ui_api.h"
#include "zxshared/ui/ui_state.h"
#include "zxshared/ui/ui_view.h"

namespace zelvo {

namespace {

game_actor_u* player_truck()
{
    base_ctrl_u* world = current_world();
    return world ? world->get_game_actor() : nullptr;
}

// The translation of text, or the empty text when there is none.
const char* translated(const char* text)
{
    const char* out = lcl_translate(text, nullptr, 0);
    return out ? out : "";
}

}  // namespace

ui_handler_service_truck_dealer_t::ui_handler_service_truck_dealer_t() = default;

ui_handler_service_truck_dealer_t::~ui_handler_service_truck_dealer_t()
{
    dealer_background.reset();
}

float ui_handler_service_truck_dealer_t::get_points() const
{
    const game_actor_u* truck = player_truck();
    return truck ? truck->get_points() : 0.0f;
}

void ui_handler_service_truck_dealer_t::on_wshow()
{
    engine_api_table.snd_set_current_tag(UI_SOUND_TAG_MENU);
    ui_pshow(UI_POINTER_NORMAL);
    dealer_background.set(ui_winsert(UI_SHOWROOM_BACKGROUND_CLASS, UI_SHOWROOM_BACKGROUND_NAME,
                                     UI_SHOWROOM_BACKGROUND_FLAGS, UI_SHOWROOM_BACKGROUND_FILE, true));
    if (dealer_background) ui_wshow(dealer_background.get(), 0);
    ui_handler_menu_showroom_t::on_wshow();
    // Comes after the showroom's on_wshow, so it replaces any focus set there.
    focus_view(UI_DEALER_LEAVE_BUTTON);
}

void ui_handler_service_truck_dealer_t::on_whide()
{
    engine_api_table.snd_set_current_tag(UI_SOUND_TAG_GAME);
    if (dealer_background) {
        ui_whide(dealer_background.get());
        ui_wremove(dealer_background.get());
    }
    ui_handler_menu_showroom_t::on_whide();
    apply_reflection_cvar();
    // Done after the showroom has hidden itself, so that the truck's own values are the last ones
    // written to the packet.
    if (game_actor_u* truck = player_truck()) truck->update_truck_light_packet();
    ui_pshow(UI_POINTER_NONE);
}

void ui_handler_service_truck_dealer_t::item_activated(int)
{
    ask_take_truck();
}

void ui_handler_service_truck_dealer_t::activate_focused()
{
    // Names the menu handler's version directly, so an override in the showroom class in between
    // is not run.
    ui_menu_handler_t::activate_focused();
}

void ui_handler_service_truck_dealer_t::ask_take_truck()
{
    base_ctrl_u* world = current_world();
    vehicle_storage_u* storage = world ? world->truck_storage : nullptr;
    // A null controller, a null storage, an index without a vehicle and an entry of another class
    // all end as null here, and then no question is asked.
    auto* vehicle = storage ? dynamic_cast<base_vehicle_data_u*>(storage->get_vehicle(selected_index())) : nullptr;
    if (!vehicle) return;
    string_dyn_t question;
    question = translated(UI_DEALER_QUESTION);
    string_dyn_t name;
    name = translated(vehicle->name.c_str());
    string_dyn_t text;
    // The mark is replaced after translation, so each language can place the name where it needs
    // it: "Take $truck$?" with the name "Alpha" gives "Take Alpha?" in text.
    question.replace(&text, string(UI_DEALER_TRUCK_MARK), name);
    game_proc_t* game = game_proc();
    // Only a question the box took is waited for: another box's answer is not ours.
    if (game && game->show_message_box(" ", text.c_str(), UI_MSGBOX_YES_NO, int(UI_MSGBOX_ANSWER_NO)))
        awaiting_answer = true;
}

void ui_handler_service_truck_dealer_t::leave()
{
    if (service_point)
        service_point->finish_service();
    else if (window_item())
        ui_whide(window_item());
}

void ui_handler_service_truck_dealer_t::handler()
{
    ui_handler_menu_showroom_t::handler();
    if (!awaiting_answer) return;
    const game_proc_t* game = game_proc();
    // Without a game process the result is 0, which reads as closed without a yes, so the wait
    // ends and nothing is exchanged.
    const uint32_t result = game ? game->message_box_result() : 0;
    if (result & UI_MSGBOX_OPEN) return;
    // Cleared before acting on the answer, so one answer is handled once even though the handler
    // runs every frame.
    awaiting_answer = false;
    if (!(result & UI_MSGBOX_ANSWER_YES)) return;
    // Without a point there is no service to apply the exchange to.
    if (!service_point) return;
    services_item_u::swap_player_truck(selected_index());
    service_point->finish_service();
}

bool ui_handler_service_truck_dealer_t::handle(ui_view_t* source, ui_action_type type, ui_act_param_t* param)
{
    ui_handler_menu_showroom_t::handle(source, type, param);
    if (type == UI_ACTION_ACTIVATED && source) {
        if (source->id == UI_DEALER_TAKE_BUTTON)
            ask_take_truck();
        else if (source->id == UI_DEALER_LEAVE_BUTTON)
            leave();
    } else if (type == UI_ACTION_KEY_PRESSED && param && param->key.code == UI_KEY_ESCAPE && source &&
               source->own_item == window_item()) {
        // From the window only: the focused view reports the same key, and the service ends once.
        leave();
    }
    return false;
}

}  // namespace zelvo
