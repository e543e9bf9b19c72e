/*
 * Fills the engine's two class registries from constant tables, so that unit classes and UI entity
 * classes can be found by the code that creates them. Unit classes travel as function pointers:
 * game_register_unit_classes walks two tables and calls each row's function with the bank of the
 * default unit system. UI classes travel as data: each has a constant record in the unnamed
 * namespace, a table row points at it, and game_register_entity_classes hands the records over one
 * by one. The two paths share no state in this code. Within the unit path the order is fixed:
 * create the unit system, fetch it, then register into its bank.
 */
#include "game/game_classes.h"

#include "game/actors/base_camera.h"
#include "game/editor/edit_cameras.h"
#include "game/editor/edit_ctrl_unit.h"
#include "game/actors/hud/game_hud.h"

#include "zxcore/log/message.h"
#include "zxcore/units/unit_bank.h"
#include "zxcore/units/unit_system.h"
#include "zxshared/common/common_usystem.h"
#include "game/management/game_ctrl_unit.h"
#include "game/management/menu_ctrl_unit.h"
#include "game/management/mission_data_units.h"
#include "game/management/missions/bus_mission_ctrl.h"
#include "game/management/missions/generic_mission_ctrl.h"
#include "game/management/missions/mission_manager.h"
#include "game/management/police/police_ctrl.h"
#include "game/management/police/police_vehicle.h"
#include "game/management/save_meta_data.h"
#include "game/management/world_data_units.h"
#include "game/ui/components/ui_comp_button.h"
#include "game/ui/components/ui_comp_button_blinking.h"
#include "game/ui/components/ui_comp_button_kbd.h"
#include "game/ui/components/ui_comp_common_button.h"
#include "game/ui/components/ui_comp_common_dropdown.h"
#include "game/ui/components/ui_comp_common_frame.h"
#include "game/ui/components/ui_comp_common_inputline.h"
#include "game/ui/components/ui_comp_common_list.h"
#include "game/ui/components/ui_comp_common_slider.h"
#include "game/ui/components/ui_comp_common_text.h"
#include "game/ui/components/ui_comp_gauge.h"
#include "game/ui/components/ui_comp_history.h"
#include "game/ui/components/ui_comp_text.h"
#include "game/ui/map/ui_comp_map.h"
#include "game/ui/map/ui_comp_map_overlay.h"
#include "game/ui/showroom/ui_comp_model.h"
#include "game/ui/showroom/ui_comp_vehicle.h"
#include "game/ui/showroom/ui_handler_menu_showroom.h"
#include "game/ui/showroom/ui_handler_service_truck_dealer.h"
#include "game/ui/showroom/ui_handler_service_truck_stop.h"
#include "game/ui/components/ui_comp_tooltip.h"
#include "game/render/flares/flares.h"
#include "game/render/particles/model_particle.h"
#include "game/render/projected/projected_texture.h"
#include "game/ui/system/ui_comp_logview.h"
#include "game/ui/dialogs/ui_handler_msgbox.h"
#include "game/ui/dialogs/ui_handler_secretary.h"
#include "game/ui/dialogs/ui_handler_statistics.h"
#include "game/ui/dialogs/ui_service_dialog.h"
#include "game/ui/dialogs/ui_mission_dialogs.h"
#include "game/editor/edit_hud_handler.h"
#include "game/ui/menus/ui_handler_menu_credits.h"
#include "game/ui/menus/ui_handler_menu_main.h"
#include "game/ui/menus/ui_handler_menu_mouse.h"
#include "game/ui/menus/ui_handler_menu_options.h"
#include "game/ui/menus/ui_handler_menu_loadgame.h"
#include "game/ui/menus/ui_handler_dialog_gfxtest.h"
#include "game/ui/menus/ui_handler_menu_options_audio.h"
#include "game/ui/menus/ui_handler_menu_options_controls_joy.h"
#include "game/ui/menus/ui_handler_menu_options_controls_kbd.h"
#include "game/ui/menus/ui_handler_menu_options_display.h"
#include "game/ui/menus/ui_handler_menu_options_gameplay.h"
#include "game/ui/menus/ui_handler_menu_pause.h"
#include "game/ui/menus/ui_handler_menu_savegame.h"
#include "game/ui/menus/ui_handler_menu_worldmap.h"
#include "game/ui/system/ui_handler_system_bugreport.h"
#include "game/ui/system/ui_handler_system_console.h"
#include "game/ui/system/ui_handler_system_profiler.h"
#include "game/world/environment/environment.h"
#include "game/world/environment/rain.h"
#include "game/world/environment/snow.h"
#include "game/world/buildings/buildings_item.h"
#include "game/world/points/city_item.h"
#include "game/world/models/model_item.h"
#include "game/world/prefabs/prefab_item.h"
#include "game/world/prefabs/tr_light_item.h"
#include "game/traffic/trailer_traffic.h"
#include "game/traffic/traffic_unit.h"
#include "game/world/prefabs/traffic_light_timer.h"
#include "game/world/points/cut_plane_item.h"
#include "game/world/points/mission_point_item.h"
#include "game/world/points/quest_point_item.h"
#include "game/world/points/services_item.h"
#include "game/world/points/mover_item.h"
#include "game/world/points/no_weather_item.h"
#include "game/world/segments/segment_cache.h"
#include "game/world/items/kdop_item.h"
#include "game/world/network/node_item.h"
#include "game/world/roads/road_item.h"
#include "game/world/roads/sign_item.h"
#include "game/world/roads/sign_overlay.h"
#include "game/world/roads/stamp_item.h"
#include "game/actors/game_actor.h"
#include "game/actors/game_actor_glass.h"
#include "game/vehicle/trailer.h"
#include "game/vehicle/trailer_actor.h"
#include "game/vehicle/trailer_double.h"
#include "game/vehicle/vehicle_4wheel.h"
#include "game/vehicle/vehicle_data.h"
#include "game/vehicle/vehicle_particle.h"
#include "game/vehicle/vehicle_parts.h"
#include "game/vehicle/vehicle_sound_data.h"
#include "game/vehicle/vehicle_storage.h"
#include "zxshared/ui/ui_group.h"
#include "zxshared/ui/ui_window.h"

namespace zelvo {

namespace {

// The records tie a UI class to the dotted name it is registered under. They have static storage,
// so the pointers given to entity_register stay valid for as long as the module is loaded, which a
// record local to a function would not allow. The unnamed namespace keeps them private to this
// code, so the table further down is the way they reach the registry: a record without a row there
// is never registered. The identifier is the dotted name with underscores for the dots and
// "_record" at the end, for example "ui.comp.map" and ui_comp_map_record.
const entity_reg_t ui_window_record = game_entity_reg_of<ui_window_t>("ui.window");
const entity_reg_t ui_comp_button_record = game_entity_reg_of<ui_comp_button_t>("ui.comp.button");
const entity_reg_t ui_comp_historyline_record = game_entity_reg_of<ui_comp_historyline_t>("ui.comp.historyline");
// This is the one record whose class does not follow its name: elsewhere "ui.comp.text" goes with
// ui_comp_text_t, but "ui.comp.group" goes with ui_group_t. A search for the class by the name's
// pattern finds nothing, and the registered string has to stay as it is for whatever asks for the
// entity by that name.
const entity_reg_t ui_comp_group_record = game_entity_reg_of<ui_group_t>("ui.comp.group");
const entity_reg_t ui_comp_text_record = game_entity_reg_of<ui_comp_text_t>("ui.comp.text");
const entity_reg_t ui_comp_tooltip_record = game_entity_reg_of<ui_comp_tooltip_t>("ui.comp.tooltip");
const entity_reg_t ui_comp_common_button_record = game_entity_reg_of<ui_comp_common_button_t>("ui.comp.common.button");
const entity_reg_t ui_comp_common_text_record = game_entity_reg_of<ui_comp_common_text_t>("ui.comp.common.text");
const entity_reg_t ui_comp_common_slider_record = game_entity_reg_of<ui_comp_common_slider_t>("ui.comp.common.slider");
const entity_reg_t ui_comp_common_frame_record = game_entity_reg_of<ui_comp_common_frame_t>("ui.comp.common.frame");
const entity_reg_t ui_comp_common_list_record = game_entity_reg_of<ui_comp_common_list_t>("ui.comp.common.list");
const entity_reg_t ui_comp_common_dropdown_record =
    game_entity_reg_of<ui_comp_common_dropdown_t>("ui.comp.common.dropdown");
const entity_reg_t ui_comp_common_inputline_record =
    game_entity_reg_of<ui_comp_common_inputline_t>("ui.comp.common.inputline");
const entity_reg_t ui_comp_button_blinking_record =
    game_entity_reg_of<ui_comp_button_blinking_t>("ui.comp.button.blinking");
const entity_reg_t ui_comp_button_kbd_record = game_entity_reg_of<ui_comp_button_kbd_t>("ui.comp.button.kbd");
const entity_reg_t ui_comp_gauge_record = game_entity_reg_of<ui_comp_gauge_t>("ui.comp.gauge");
const entity_reg_t ui_comp_logview_record = game_entity_reg_of<ui_comp_logview_t>("ui.comp.logview");
const entity_reg_t ui_handler_system_console_record =
    game_entity_reg_of<ui_handler_system_console_t>("ui.handler.system.console");
const entity_reg_t ui_handler_system_bugreport_record =
    game_entity_reg_of<ui_handler_system_bugreport_t>("ui.handler.system.bugreport");
const entity_reg_t ui_comp_map_record = game_entity_reg_of<ui_comp_map_t>("ui.comp.map");
const entity_reg_t ui_comp_vehicle_record = game_entity_reg_of<ui_comp_vehicle_t>("ui.comp.vehicle");
const entity_reg_t ui_comp_model_record = game_entity_reg_of<ui_comp_model_t>("ui.comp.model");
const entity_reg_t ui_handler_menu_showroom_record =
    game_entity_reg_of<ui_handler_menu_showroom_t>("ui.handler.menu.showroom");
const entity_reg_t ui_handler_service_truck_dealer_record =
    game_entity_reg_of<ui_handler_service_truck_dealer_t>("ui.handler.service.truck.dealer");
const entity_reg_t ui_handler_service_truck_stop_record =
    game_entity_reg_of<ui_handler_service_truck_stop_t>("ui.handler.service.truck.stop");
const entity_reg_t ui_comp_map_overlay_record = game_entity_reg_of<ui_comp_map_overlay_t>("ui.comp.map.overlay");
const entity_reg_t ui_handler_menu_worldmap_record =
    game_entity_reg_of<ui_handler_menu_worldmap_t>("ui.handler.menu.worldmap");
// The two editor entities are registered together with the game's own, with no build switch or
// run-time condition around them. The same holds for the edit_ctrl, top_camera and free_camera
// rows of the unit table, so a normal game start registers the editor's classes as well.
const entity_reg_t ui_handler_editor_hud_record =
    game_entity_reg_of<ui_handler_editor_hud_t>("ui.handler.editor.hud");
const entity_reg_t ui_handler_editor_help_record =
    game_entity_reg_of<ui_handler_editor_help_t>("ui.handler.editor.help");
const entity_reg_t ui_handler_menu_main_record = game_entity_reg_of<ui_handler_menu_main_t>("ui.handler.menu.main");
const entity_reg_t ui_handler_menu_mouse_record = game_entity_reg_of<ui_handler_menu_mouse_t>("ui.handler.menu.mouse");
const entity_reg_t ui_handler_menu_options_record =
    game_entity_reg_of<ui_handler_menu_options_t>("ui.handler.menu.options");
const entity_reg_t ui_handler_menu_loadgame_record =
    game_entity_reg_of<ui_handler_menu_loadgame_t>("ui.handler.menu.loadgame");
const entity_reg_t ui_handler_menu_savegame_record =
    game_entity_reg_of<ui_handler_menu_savegame_t>("ui.handler.menu.savegame");
const entity_reg_t ui_handler_menu_options_gameplay_record =
    game_entity_reg_of<ui_handler_menu_options_gameplay_t>("ui.handler.menu.options.gameplay");
const entity_reg_t ui_handler_menu_options_audio_record =
    game_entity_reg_of<ui_handler_menu_options_audio_t>("ui.handler.menu.options.audio");
const entity_reg_t ui_handler_menu_options_controls_kbd_record =
    game_entity_reg_of<ui_handler_menu_options_controls_kbd_t>("ui.handler.menu.options.controls.kbd");
const entity_reg_t ui_handler_menu_options_controls_joy_record =
    game_entity_reg_of<ui_handler_menu_options_controls_joy_t>("ui.handler.menu.options.controls.joy");
const entity_reg_t ui_handler_menu_options_display_record =
    game_entity_reg_of<ui_handler_menu_options_display_t>("ui.handler.menu.options.display");
const entity_reg_t ui_handler_dialog_gfxtest_record =
    game_entity_reg_of<ui_handler_dialog_gfxtest_t>("ui.handler.dialog.gfxtest");
const entity_reg_t ui_handler_menu_pause_record = game_entity_reg_of<ui_handler_menu_pause_t>("ui.handler.menu.pause");
const entity_reg_t ui_handler_menu_credits_record =
    game_entity_reg_of<ui_handler_menu_credits_t>("ui.handler.menu.credits");
const entity_reg_t ui_handler_msgbox_record = game_entity_reg_of<ui_handler_msgbox_t>("ui.handler.msgbox");
const entity_reg_t ui_handler_mission_plain_record =
    game_entity_reg_of<ui_handler_mission_plain_t>("ui.handler.mission.plain");
const entity_reg_t ui_handler_mission_question_record =
    game_entity_reg_of<ui_handler_mission_question_t>("ui.handler.mission.question");
const entity_reg_t ui_handler_mission_select_record =
    game_entity_reg_of<ui_handler_mission_select_t>("ui.handler.mission.select");
const entity_reg_t ui_handler_secretary_record = game_entity_reg_of<ui_handler_secretary_t>("ui.handler.secretary");
const entity_reg_t ui_handler_statistics_record =
    game_entity_reg_of<ui_handler_statistics_t>("ui.handler.statistics");
const entity_reg_t ui_handler_service_delay_record =
    game_entity_reg_of<ui_handler_service_delay_t>("ui.handler.service.delay");
// The order of the records does not decide the order of registration, since the loop follows the
// table. This record is defined last, yet its row is the third one and it is therefore registered
// third, after the console and the bug report.
const entity_reg_t ui_handler_system_profiler_record =
    game_entity_reg_of<ui_handler_system_profiler_t>("ui.handler.system.profiler");

}  // namespace

// The comment of a unit row names the parent chain its class declares.
const game_unit_row_t game_unit_rows[GAME_UNIT_ROW_COUNT] = {
    {"menu_ctrl", &menu_ctrl_u::register_class},  // base_ctrl_u, controller_u, unit_t
    {"game_ctrl", &game_ctrl_u::register_class},  // base_ctrl_u, controller_u, unit_t
    {"segment_cache", &segment_cache_u::register_class},  // unit_base_t
    {"buildings_item", &buildings_item_u::register_class},  // kdop_item_u, unit_base_t
    {"kdop_item", &kdop_item_u::register_class},  // unit_base_t
    {"model_item", &model_item_u::register_class},  // kdop_item_u
    {"mission_point_item", &mission_point_item_u::register_class},  // mission_item_u, kdop_item_u
    {"node_item", &node_item_u::register_class},  // unit_base_t
    {"prefab_item", &prefab_item_u::register_class},  // kdop_item_u
    {"road_item", &road_item_u::register_class},  // kdop_item_u
    {"edit_ctrl", &edit_ctrl_u::register_class},  // base_ctrl_u
    {"top_camera", &edit_cameras_register_top},  // edit_camera_u, base_camera_u, unit_t
    {"free_camera", &edit_cameras_register_free},  // edit_camera_u
    {"environment", &environment_u::register_class},  // unit_t
    {"rain", &rain_u::register_class},  // unit_t
    {"snow", &snow_u::register_class},  // unit_t
    {"game_actor", &game_actor_u::register_class},  // unit_t
    {"game_actor_glass", &game_actor_glass_u::register_class},  // unit_t
    {"vehicle_4wheel", &vehicle_4wheel_u::register_class},  // vehicle_u, unit_t
    {"vehicle_police", &vehicle_police_u::register_class},  // vehicle_4wheel_u
    {"trailer", &trailer_u::register_class},  // unit_t
    {"trailer_actor", &trailer_actor_u::register_class},  // trailer_u
    {"trailer_traffic", &trailer_traffic_u::register_class},  // trailer_u
    {"driveable_vehicle_data", &driveable_vehicle_data_u::register_class},  // base_vehicle_data_u, unit_t
    {"trailer_vehicle_data", &trailer_vehicle_data_u::register_class},  // base_vehicle_data_u
    {"chasis_data", &chasis_data_u::register_class},  // unit_t
    {"brakes_data", &brakes_data_u::register_class},  // unit_t
    {"engine_data", &engine_data_u::register_class},  // unit_t
    {"transmission_data", &transmission_data_u::register_class},  // unit_t
    {"wheel_data", &wheel_data_u::register_class},  // unit_t
    {"pacejka_data", &pacejka_data_u::register_class},  // unit_t
    {"sound_data", &sound_data_u::register_class},  // unit_t
    {"sound_engine_data", &sound_engine_data_u::register_class},  // sound_data_u
    {"sound_group_data", &sound_group_data_u::register_class},  // unit_t
    {"accessory_data", &accessory_data_u::register_class},  // unit_t
    {"vehicle_storage", &vehicle_storage_u::register_class},  // unit_t
    {"traffic", &traffic_u::register_class},  // unit_t
    {"traffic_model", &traffic_model_u::register_class},  // unit_t
    {"traffic_light_timer", &traffic_light_timer_u::register_class},  // unit_t
    {"sign_item", &sign_item_u::register_class},  // unit_base_t
    {"sign_overlay", &sign_overlay_u::register_class},  // model_hookup_u, unit_t
    {"tr_light_item", &tr_light_item_u::register_class},  // unit_base_t
    {"stamp_item", &stamp_item_u::register_class},  // unit_base_t
    {"flare_lamp", &flare_lamp_u::register_class},  // model_hookup_u
    {"flare_blink", &flare_blink_u::register_class},  // model_hookup_u
    {"flare_traffic", &flare_traffic_u::register_class},  // model_hookup_u
    {"flare_vehicle", &flare_vehicle_u::register_class},  // model_hookup_u
    {"vehicle_particle", &vehicle_particle_u::register_class},  // particle_set_u, model_hookup_u
    {"model_particle", &model_particle_u::register_class},  // particle_set_u
    {"projected_texture", &projected_texture_u::register_class},  // unit_base_t
    {"mission_manager", &mission_manager_u::register_class},  // unit_t
    {"generic_mission_ctrl", &generic_mission_ctrl_u::register_class},  // base_mission_ctrl_u, unit_t
    {"bus_mission_ctrl", &bus_missions_register_classes},  // base_mission_ctrl_u
    {"cargo_data", &cargo_data_u::register_class},  // unit_t
    {"company_data", &company_data_u::register_class},  // unit_t
    {"chat_data", &chat_data_u::register_class},  // unit_t
    {"quest_data", &quest_data_u::register_class},  // unit_t
    {"city_data", &city_data_u::register_class},  // unit_t
    {"road_data", &road_data_u::register_class},  // unit_t
    {"driver_data", &driver_data_u::register_class},  // unit_t
    {"save_meta_data", &save_meta_data_u::register_class},  // unit_base_t
    {"save_meta_data_table", &save_meta_data_table_u::register_class},  // unit_base_t
    {"police_ctrl", &police_ctrl_u::register_class},  // unit_t
    {"police_vehicle", &police_vehicle_u::register_class},  // unit_t
};

// These rows run after the whole of game_unit_rows. The parent class kdop_item_u, which every row
// here names in its comment, has its own row in that first table, so its register function has
// already been called when these start. Moving this table ahead of the other would lose that
// order. The array length comes from the constant: more rows than the constant allows do not
// compile, while fewer leave empty rows at the end, which the loop skips because their function
// pointer is null.
const game_unit_row_t game_item_unit_rows[GAME_ITEM_UNIT_ROW_COUNT] = {
    {"cut_plane_item", &cut_plane_item_u::register_class},    // kdop_item_u
    {"mover_item", &mover_item_u::register_class},            // kdop_item_u
    {"no_weather_item", &no_weather_item_u::register_class},  // kdop_item_u
    {"city_item", &city_item_u::register_class},              // kdop_item_u
    {"services_item", &services_item_u::register_class},      // kdop_item_u
    {"quest_point_item", &quest_point_item_u::register_class},  // mission_item_u, kdop_item_u
};

// A row repeats the name already held in its record, and the registering loop reads only the
// record pointer. Renaming an entity therefore means changing the string in the record; a change
// made only here leaves the registered name as it was, so keep both strings equal. A new UI class
// needs its header, a record, a row and a matching GAME_ENTITY_ROW_COUNT. The rows take only the
// records' addresses, so the table itself does not depend on the records being built first, but
// the records must be built before the loop runs. Call the registration after static
// initialisation, not from another static initialiser.
const game_entity_row_t game_entity_rows[GAME_ENTITY_ROW_COUNT] = {
    {"ui.handler.system.console", &ui_handler_system_console_record},
    {"ui.handler.system.bugreport", &ui_handler_system_bugreport_record},
    {"ui.handler.system.profiler", &ui_handler_system_profiler_record},
    {"ui.handler.menu.main", &ui_handler_menu_main_record},
    {"ui.handler.menu.mouse", &ui_handler_menu_mouse_record},
    {"ui.handler.menu.options", &ui_handler_menu_options_record},
    {"ui.handler.menu.loadgame", &ui_handler_menu_loadgame_record},
    {"ui.handler.menu.savegame", &ui_handler_menu_savegame_record},
    {"ui.handler.menu.showroom", &ui_handler_menu_showroom_record},
    {"ui.handler.menu.worldmap", &ui_handler_menu_worldmap_record},
    {"ui.handler.menu.pause", &ui_handler_menu_pause_record},
    {"ui.handler.menu.credits", &ui_handler_menu_credits_record},
    {"ui.handler.msgbox", &ui_handler_msgbox_record},
    {"ui.handler.menu.options.display", &ui_handler_menu_options_display_record},
    {"ui.handler.menu.options.gameplay", &ui_handler_menu_options_gameplay_record},
    {"ui.handler.menu.options.audio", &ui_handler_menu_options_audio_record},
    {"ui.handler.menu.options.controls.kbd", &ui_handler_menu_options_controls_kbd_record},
    {"ui.handler.menu.options.controls.joy", &ui_handler_menu_options_controls_joy_record},
    {"ui.handler.dialog.gfxtest", &ui_handler_dialog_gfxtest_record},
    {"ui.handler.mission.select", &ui_handler_mission_select_record},
    {"ui.handler.secretary", &ui_handler_secretary_record},
    {"ui.handler.statistics", &ui_handler_statistics_record},
    {"ui.handler.mission.plain", &ui_handler_mission_plain_record},
    {"ui.handler.mission.question", &ui_handler_mission_question_record},
    {"ui.handler.service.delay", &ui_handler_service_delay_record},
    {"ui.handler.service.truck.dealer", &ui_handler_service_truck_dealer_record},
    {"ui.handler.service.truck.stop", &ui_handler_service_truck_stop_record},
    {"ui.window", &ui_window_record},
    {"ui.comp.historyline", &ui_comp_historyline_record},
    {"ui.comp.logview", &ui_comp_logview_record},
    {"ui.comp.text", &ui_comp_text_record},
    {"ui.comp.button", &ui_comp_button_record},
    {"ui.comp.group", &ui_comp_group_record},
    {"ui.comp.common.button", &ui_comp_common_button_record},
    {"ui.comp.common.text", &ui_comp_common_text_record},
    {"ui.comp.common.slider", &ui_comp_common_slider_record},
    {"ui.comp.common.frame", &ui_comp_common_frame_record},
    {"ui.comp.common.list", &ui_comp_common_list_record},
    {"ui.comp.common.dropdown", &ui_comp_common_dropdown_record},
    {"ui.comp.common.inputline", &ui_comp_common_inputline_record},
    {"ui.comp.tooltip", &ui_comp_tooltip_record},
    {"ui.comp.button.kbd", &ui_comp_button_kbd_record},
    {"ui.comp.button.blinking", &ui_comp_button_blinking_record},
    {"ui.comp.map", &ui_comp_map_record},
    {"ui.comp.map.overlay", &ui_comp_map_overlay_record},
    {"ui.comp.vehicle", &ui_comp_vehicle_record},
    {"ui.comp.model", &ui_comp_model_record},
    {"ui.comp.gauge", &ui_comp_gauge_record},
    {"ui.handler.editor.hud", &ui_handler_editor_hud_record},
    {"ui.handler.editor.help", &ui_handler_editor_help_record},
};

// Calls the register function of each row in table order and returns how many of them reported
// success. The row's name is not read, so it has no influence on the name a class gets in the
// bank. The table order does not promise that a parent comes first: in game_unit_rows
// buildings_item stands before kdop_item, although its comment names kdop_item_u as a parent. The
// caller must pass at least count readable rows; with a count of 0 the rows are not touched and
// the result is 0.
unsigned game_register_unit_rows(unit_bank_t& bank, const game_unit_row_t* rows, unsigned count)
{
    unsigned registered = 0;
    for (unsigned i = 0; i < count; ++i) {
        // The null test has to come first, because && then skips the call for an empty row, and
        // calling a null function pointer is undefined. A row that returns false is left out of
        // the count but does not stop the loop. With three rows, of which one is empty, one
        // returns false and one returns true, the result is 1 and the two functions present have
        // both been called.
        if (rows[i].register_class && rows[i].register_class(bank)) ++registered;
    }
    // The number counts rows, not classes: one row is one function call and adds at most 1,
    // whatever that function registers. A result below count means that at least one row was empty
    // or reported failure, but not which one.
    return registered;
}

// Hands the record of each row to entity_register in table order and returns how many were handed
// over. Unlike the unit rows this needs no bank argument, so it can be called without a unit
// system at hand. As above, a count of 0 reads no row and gives 0.
unsigned game_register_entity_rows(const game_entity_row_t* rows, unsigned count)
{
    unsigned registered = 0;
    for (unsigned i = 0; i < count; ++i) {
        // Empty rows, such as those left at the end when the table is shorter than its declared
        // length, are passed over, so entity_register is never given a null pointer from here.
        if (!rows[i].record) continue;
        entity_register(rows[i].record);
        // The count goes up for each record passed on, without a result from entity_register being
        // looked at. It therefore tells how many rows were filled: 50 filled rows give 50, and one
        // empty row among them would give 49.
        ++registered;
    }
    return registered;
}

// Sets up the unit system and registers the game's unit classes with it. False means that there
// was no unit system to work with and that no class was registered by this call. True means that
// all the registration steps were run, not that each class was accepted, because the counts and
// results of the single steps are not examined.
bool game_register_unit_classes()
{
    // This has to come before get_default, which is expected to find the system made ready here. A
    // failure ends the call without a message from this function, in contrast to the missing
    // default system below, which is logged.
    if (!common_create_usystem()) return false;
    // The pointer is only borrowed for the length of this call: nothing here releases it or keeps
    // it. Each step below asks this same system for its bank, so the rows, the double trailer and
    // the cameras all go to one place.
    unit_system_t* units = unit_system_t::get_default();
    if (!units) {
        // Reached when the creation reported success but there is still no default system. Leaving
        // here keeps the calls below from using a null pointer, and both the bank and the HUD
        // pointer stay untouched.
        error("[game] There is no unit system to register the game's classes with.");
        return false;
    }
    // The returned count is dropped, so a row that fails leaves no trace here and the later steps
    // still run. To find a class that is missing from the bank, compare this result with
    // GAME_UNIT_ROW_COUNT while debugging.
    game_register_unit_rows(units->get_bank(), game_unit_rows, GAME_UNIT_ROW_COUNT);
    // The double trailer has no row of its own; it follows the rows, after its parent.
    trailer_double_actor_u::register_class(units->get_bank());
    // The item rows build on the first table, whose kdop_item row has been run by now, so this
    // call must stay below that one.
    game_register_unit_rows(units->get_bank(), game_item_unit_rows, GAME_ITEM_UNIT_ROW_COUNT);
    // The cameras name no row: they follow the rows under their own names.
    cameras_register_classes(units->get_bank());
    // Stores the address of game_hud_of in a pointer that lives outside this function, so code
    // that knows only the pointer can reach the HUD. It is set only on the successful path: after
    // a false return the pointer still has its earlier value.
    ui_options_game_hud = &game_hud_of;
    return true;
}

// Registers the UI entities from the table above. It neither checks for nor uses the unit system,
// so this code sets no order between it and game_register_unit_classes. It returns nothing.
void game_register_entity_classes()
{
    // The count is dropped here too, so an empty row would go unnoticed by the caller.
    game_register_entity_rows(game_entity_rows, GAME_ENTITY_ROW_COUNT);
}

}  // namespace zelvo
