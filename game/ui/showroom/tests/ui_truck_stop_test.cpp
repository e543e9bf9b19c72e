// The truck stop over the sample window and the sample truck: the versions owned, locked,
// for sale and missing; buying with its question and the money it needs (the item asked
// about, and only while the money still exceeds its price); the accessories previewed on
// the copy and installed on the truck; the colour page with its list and the paint jobs
// taken back when the page or the shop is left; showing and hiding, and a shop without a
// player's truck or a service point.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/actors/game_actor.h"
#include "game/engine_api.h"
#include "game/game_proc.h"
#include "game/management/game_ctrl_unit.h"
#include "game/management/missions/mission_manager.h"
#include "game/model/model_desc.h"
#include "game/model/model_geom.h"
#include "game/model/model_object.h"
#include "game/ui/components/ui_comp_button.h"
#include "game/ui/components/ui_comp_list.h"
#include "game/ui/dialogs/ui_handler_msgbox.h"
#include "game/ui/showroom/tests/showroom_world.h"
#include "game/ui/showroom/ui_comp_vehicle.h"
#include "game/ui/showroom/ui_handler_service_truck_stop.h"
#include "game/ui/ui_msgbox_box.h"
#include "game/vehicle/vehicle.h"
#include "game/vehicle/vehicle_4wheel.h"
#include "game/vehicle/vehicle_data.h"
#include "game/world/network/node_item.h"
#include "game/world/points/services_item.h"
#include "game/world/testing/mission_doubles.h"
#include "zxcore/strings/mstring.h"
#include "zxcore/text/name_token.h"
#include "zxcore/units/unit_system.h"
#include "zxshared/ui/ui_api.h"
#include "zxshared/ui/ui_event.h"
#include "zxshared/ui/ui_hold.h"
#include "zxshared/ui/ui_state.h"
#include "zxshared/ui/ui_window.h"

namespace zelvo {
namespace {

// Filled by the hook that SetUp puts into the engine's function table. It sits at namespace scope
// because a lambda can become a plain function pointer only when it captures nothing.
std::vector<int> sound_tags;

// Tests that store the result in a truck data slot call add_ref on it first, because the slot's
// previous link is dropped with release_link.
unit_base_t* unit_named(const char* name)
{
    return unit_system_t::find_unit(string(name));
}

// A look is held as a name token, so it is turned back into text here and the tests can compare it
// with names such as "paint0".
std::string look_of(model_object_u* model)
{
    string_dyn_t name;
    token_to_string(&name, model->look);
    return name.c_str();
}

// Puts the truck stop window over a player with the sample truck, 100000 money and no points. The
// base fixture supplies the world and the controller; this one adds the actor, the missions, the
// service point and the message box, then keeps raw pointers to the window and its handler for the
// tests.
class truck_stop : public showroom_world {
protected:
    void SetUp() override
    {
        showroom_world::SetUp();
        // A fatal assertion in the base SetUp returns from that function alone, so without this
        // test the code below would go on with a half-built world.
        if (HasFatalFailure()) return;
        game = static_cast<game_ctrl_u*>(controller);
        unit_system_t* system = unit_system_t::get_default();
        actor = static_cast<game_actor_u*>(unit_system_t::create_unit(system, game_actor_u::unit_descriptor));
        ASSERT_NE(actor, nullptr);
        game->game_actor = actor;
        driveable_vehicle_data_u* t1 = game_actor_find_truck("vehicle.t1");
        ASSERT_NE(t1, nullptr);
        actor->create_truck(t1, placement_t());
        ASSERT_NE(actor->get_vehicle(), nullptr);
        ASSERT_NE(actor->get_truck_data(), nullptr);
        actor->money = 100000.0f;
        actor->points = 0.0f;
        // Row 3 of the palette is the truck's starting colour; the colour tests count their key
        // presses from that row.
        actor->truck_color = ui_stop_paint_colours[3];
        missions = static_cast<mission_manager_u*>(mission_manager_u::create_instance(system));
        game->mission_manager = missions;
        // The missions get the address of a fixture member, which is why TearDown clears this
        // pointer before the fixture goes away.
        missions->truck = &player;
        point = static_cast<services_item_u*>(services_item_u::create_instance(system));
        // The fixture's own reference, given back by release_link in TearDown, so the point
        // outlives the tests that take it away from the shop.
        point->add_ref();
        point->kind = SERVICE_TRUCK_STOP;

        sound_tags.clear();
        // The engine table is shared by the whole process, so the previous entry is kept and put
        // back in TearDown.
        saved_tag_ = engine_api_table.snd_set_current_tag;
        engine_api_table.snd_set_current_tag = [](int tag) { sound_tags.push_back(tag); };
        game_process_->insert_pointers();
        game_process_->insert_message_box_window();
        ASSERT_NE(game_process_->get_message_box_window(), nullptr);

        window = insert("/ui/service/truck_stop.esc", "stop", "menu");
        ASSERT_NE(window, nullptr);
        windows.push_back(window);
        // The hold covers just this block of statements; stop stays a raw pointer afterwards and
        // is usable as long as the window keeps its handler.
        ui_hold_t hold(as<ui_window_t>(window)->get_handler());
        stop = dynamic_cast<ui_handler_service_truck_stop_t*>(hold.entity());
        ASSERT_NE(stop, nullptr);
        stop->set_service_point(point);
    }
    void TearDown() override
    {
        // SetUp may have stopped early, so the process, the missions and the point are each tested
        // before use.
        if (game_process_) {
            game_process_->remove_message_box_window();
            ui_premove(0);
            ui_premove(1);
        }
        engine_api_table.snd_set_current_tag = saved_tag_;
        if (missions) missions->truck = nullptr;
        if (point) unit_base_t::release_link(point);
        showroom_world::TearDown();
    }

    // Showing is skipped when the window is already open, so a loop that wants freshly built goods
    // must hide it first. Draining the journal at the end leaves later takes with only what the
    // test itself caused.
    void open_shop()
    {
        if (!is_open()) show(window);
        step();
        step();
        run(0.3);
        journal.take();
    }
    // From the categories: page's category focused and opened, the goods built.
    void open_page(int32_t page)
    {
        // Item ids start at 2000 while pages start at 1. The brakes, page 4, are therefore
        // category 2000 + 4 - 1 = 2003, and the engine, page 1, is 2000.
        stop->select_item(2000 + page - 1, true);
        step();
        stop->item_activated(stop->focused_id);
        step();
        // The page change needs some time to finish, so 0.4 seconds of frames pass before the page
        // is checked.
        run(0.4);
        ASSERT_EQ(stop->shop_page, page);
    }
    // Press and release get a step of their own, so the window handles the two events one after
    // the other.
    void press(uint16_t code)
    {
        key(code, true);
        step();
        key(code, false);
        step();
    }
    void focus(int id)
    {
        stop->select_item(id, true);
        step();
    }
    // An entry is a positive price, 0 for something owned, or -1 for something that cannot be
    // bought, whether it is locked or has no unit.
    std::vector<int32_t> prices() const
    {
        std::vector<int32_t> out;
        for (unsigned i = 0; i < stop->item_prices.get_count(); ++i) out.push_back(stop->item_prices[i]);
        return out;
    }
    // The item's markup: an icon image, followed by an owned or lock mark where one applies.
    std::string item_look(unsigned i) const { return member(stop->shop_items[i].get(), "n_pml"); }
    bool is_box_open() const { return (game_process_->message_box_result() & UI_MSGBOX_OPEN) != 0; }
    std::string box_text() const
    {
        return member(view(game_process_->get_message_box_window(), UI_MSGBOX_TEXT_VIEW), "value");
    }
    // Yes is the box's first button and no its second. A box with a single button is therefore
    // closed with answer(true).
    void answer(bool yes)
    {
        c_item_t* button =
            view(game_process_->get_message_box_window(), yes ? UI_MSGBOX_FIRST_BUTTON : UI_MSGBOX_SECOND_BUTTON);
        ASSERT_NE(button, nullptr);
        as<ui_comp_button_t>(button)->click();
        step();
    }
    bool is_open() const { return as<ui_view_t>(window)->is_visible(); }
    model_object_u* own_model() const { return actor->get_vehicle()->get_model(); }
    // View 100 is the turntable, and the copy of the player's truck is its truck. Null when the
    // view, its vehicle component or the copy is absent.
    model_object_u* copy_model() const
    {
        c_item_t* item = view(window, 100);
        ui_comp_vehicle_t* v = item ? showroom_turntable_of(item->data) : nullptr;
        return v && v->truck ? v->truck->get_model() : nullptr;
    }
    // A part that the geometry does not have counts as not shown.
    static bool part_shown(model_object_u* model, const char* name)
    {
        const int part = model->get_geom()->find_part(string(name));
        return part >= 0 && model->is_part_visible(static_cast<uint32_t>(part));
    }
    ui_comp_list_t* colours() const { return as<ui_comp_list_t>(view(window, UI_STOP_COLOUR_LIST)); }
    bool colour_panel_shown() const { return as<ui_view_t>(view(window, UI_STOP_COLOUR_PANEL))->is_visible(); }

    c_item_t* window = nullptr;
    ui_handler_service_truck_stop_t* stop = nullptr;
    game_ctrl_u* game = nullptr;
    game_actor_u* actor = nullptr;
    mission_manager_u* missions = nullptr;
    // Declared before player, which is built with its address and destroyed before it.
    mission_journal_t journal;
    test_mission_truck_t player{&journal};
    services_item_u* point = nullptr;

private:
    void (*saved_tag_)(int) = nullptr;
};

// Each row links a unit into the truck's data and reopens the shop, so the goods are built from
// that state. With engine.e1 and no points the engine page gives 0, 4000 and -1: owned, for sale,
// locked. With engine.e2 the first version is owned as well, and 6000 points turn the locked -1
// into a price of 9000.
TEST_F(truck_stop, versions_are_owned_below_the_installed_one_locked_above_the_points_and_missing_without_a_unit)
{
    struct version_case_t {
        int32_t page;
        const char* installed;  // unit linked before the shop opens
        float points;
        std::vector<int32_t> prices;
        std::vector<const char*> ends;  // "owned", "locked" or "plain"
    };
    // A -1 beside "plain" is a version without a unit: it cannot be bought, yet it carries no lock
    // mark.
    const version_case_t cases[] = {
        {UI_STOP_ENGINE, "engine.e1", 0.0f, {0, 4000, -1}, {"owned", "plain", "locked"}},
        {UI_STOP_ENGINE, "engine.e2", 0.0f, {0, 0, -1}, {"owned", "owned", "locked"}},
        {UI_STOP_ENGINE, "engine.e2", 6000.0f, {0, 0, 9000}, {"owned", "owned", "plain"}},
        {UI_STOP_TRANSMISSION, "transmission.t1", 0.0f, {0, 3500, -1}, {"owned", "plain", "plain"}},
        {UI_STOP_TIRES, "wheel.w1", 0.0f, {0, 3000, -1}, {"owned", "plain", "plain"}},
        {UI_STOP_BRAKES, "brakes.b1", 0.0f, {0, 2500, -1}, {"owned", "plain", "plain"}},
    };
    const char* icons[] = {"", "engine", "trans", "tires", "brakes"};
    // Indexed by page like the icons; the first entry is a filler because the pages start at 1.
    unit_base_t** slots[] = {nullptr, &actor->get_truck_data()->engine_data,
                             &actor->get_truck_data()->transmission_data, &actor->get_truck_data()->wheel_data,
                             &actor->get_truck_data()->brakes_data};
    for (const version_case_t& c : cases) {
        SCOPED_TRACE(std::string(c.installed) + " at " + std::to_string(c.points) + " points");
        unit_base_t* unit = unit_named(c.installed);
        ASSERT_NE(unit, nullptr);
        // Taking the new reference before releasing the old one keeps the unit alive even when the
        // slot already holds that same unit.
        unit->add_ref();
        unit_base_t::release_link(*slots[c.page]);
        *slots[c.page] = unit;
        actor->points = c.points;
        open_shop();
        open_page(c.page);
        EXPECT_EQ(prices(), c.prices);
        for (unsigned i = 0; i < 3; ++i) {
            const std::string look = item_look(i);
            const std::string start = std::string("<img src=/material/ui/shop/") + icons[c.page] + ".mat";
            EXPECT_EQ(look.rfind(start, 0), 0u) << look;
            const std::string end = c.ends[i];
            if (end == "plain") {
                // An exact match, so a version that is for sale or missing is shown to have no
                // mark at all after its icon.
                EXPECT_EQ(look, start + ">");
            } else {
                const char* mark = end == "owned" ? "/material/ui/menu/owned.mat" : "/material/ui/menu/lock.mat";
                EXPECT_NE(look.find(mark), std::string::npos) << look;
            }
        }
        // No price buys what is locked or missing.
        actor->money = 1.0e9f;
        // The money is far above any price in the table, so a box that stays closed can only be
        // due to the -1. In the row with 6000 points the price is 9000, the box opens, and it is
        // answered with no.
        stop->item_activated(2002);
        EXPECT_EQ(is_box_open(), c.prices[2] > 0);
        if (is_box_open()) answer(false);
        step();
        press(UI_KEY_ESCAPE);
        EXPECT_EQ(stop->shop_page, UI_STOP_CATEGORIES);
        // Hidden so that the next row's open_shop really shows the window again with the newly
        // linked unit.
        ui_whide(window);
        step();
    }
}

// A version for sale shows its price with a dot between the thousands, 4000 as "$ 4.000". The
// locked one hides the price panel, and the owned one uses the panel to say that it is installed.
TEST_F(truck_stop, the_focused_version_shows_its_description_and_price)
{
    open_shop();
    open_page(UI_STOP_ENGINE);
    struct focus_case_t {
        int id;
        const char* description;
        const char* price;  // "" hides the panel
    } cases[] = {{2001, "@@ui_pro_ver@@", "$ 4.000"},
                 {2002, "@@ui_ultra_ver@@", ""},
                 {2000, "@@ui_advanced_ver@@", "@@ui_upgrade_installed@@"}};
    for (const focus_case_t& c : cases) {
        SCOPED_TRACE(c.id);
        focus(c.id);
        EXPECT_EQ(member(view(window, UI_STOP_DESCRIPTION), "value"), c.description);
        const bool shown = *c.price != 0;
        EXPECT_EQ(as<ui_view_t>(view(window, UI_STOP_PRICE_PANEL))->is_visible(), shown);
        if (shown) {
            EXPECT_EQ(member(view(window, UI_STOP_PRICE), "value"), c.price);
        }
    }
}

// Follows one purchase of the second engine version, priced at 4000, from the button through the
// box to the truck's data. The money is compared twice, when the question is asked and again when
// it is answered.
TEST_F(truck_stop, buying_a_version_asks_pays_installs_and_returns_to_the_category)
{
    struct buy_case_t {
        const char* name;
        float money;
        const char* question;  // the box's text
        int answer;            // 1 yes, 0 no, -1 closed
        bool focus_moves;      // the focus goes to item 2 while the box is open
        float spent;           // money spent elsewhere while the box is open
        bool installs;
    };
    // The money has to exceed the price: 4000 is refused and 4001 buys, leaving 1. In the last row
    // 5000 passes when the question is asked, but 1000 goes while the box is open, and the
    // remaining 4000 no longer exceeds the price.
    const buy_case_t cases[] = {
        {"money equal to the price", 4000, "@@ui_not_enough_money@@", -1, false, 0, false},
        {"yes", 4001, "@@ui_want_upgrade@@", 1, false, 0, true},
        {"no", 4001, "@@ui_want_upgrade@@", 0, false, 0, false},
        {"the focus moved", 5000, "@@ui_want_upgrade@@", 1, true, 0, true},
        {"money spent meanwhile", 5000, "@@ui_want_upgrade@@", 1, false, 1000, false},
    };
    for (const buy_case_t& c : cases) {
        SCOPED_TRACE(c.name);
        unit_base_t** slot = &actor->get_truck_data()->engine_data;
        unit_base_t* e1 = unit_named("engine.e1");
        // An earlier row may have installed engine.e2, so the slot is set back to engine.e1 before
        // the shop opens.
        e1->add_ref();
        unit_base_t::release_link(*slot);
        *slot = e1;
        actor->money = c.money;
        actor->points = 6000.0f;  // the ultra version is for sale too
        open_shop();
        open_page(UI_STOP_ENGINE);
        focus(2001);
        as<ui_comp_button_t>(view(window, UI_STOP_BUY_BUTTON))->click();
        step();
        ASSERT_TRUE(is_box_open());
        EXPECT_TRUE(stop->waiting_for_answer);
        EXPECT_EQ(box_text(), c.question);
        // The third version is for sale here, so an answer applied to the focused item instead of
        // the one asked about would show up in the checks below.
        if (c.focus_moves) focus(2002);
        actor->money -= c.spent;
        // Taken after the outside spending, so the checks below measure the purchase alone.
        const float before = actor->money;
        if (c.answer >= 0) {
            answer(c.answer == 1);
        } else {
            // The refusal is a notice without a choice; clicking its first button closes it.
            c_item_t* button = view(game_process_->get_message_box_window(), UI_MSGBOX_FIRST_BUTTON);
            ASSERT_NE(button, nullptr);
            as<ui_comp_button_t>(button)->click();
            step();
        }
        step();
        EXPECT_FALSE(stop->waiting_for_answer);
        if (c.installs) {
            EXPECT_EQ(actor->money, before - 4000.0f);
            EXPECT_EQ(actor->get_truck_data()->engine_data, unit_named("engine.e2")) << "the item asked about";
            // What is left after paying 4000: 5000 gives "$ 1.000" and 4001 gives "$ 1".
            EXPECT_EQ(member(view(window, UI_STOP_MONEY), "value"), std::string(c.focus_moves ? "$ 1.000" : "$ 1"));
            run(0.4);
            EXPECT_EQ(stop->shop_page, UI_STOP_CATEGORIES);
            EXPECT_EQ(stop->focused_id, 2000) << "the engine category";
        } else {
            EXPECT_EQ(actor->money, before);
            EXPECT_EQ(actor->get_truck_data()->engine_data, e1);
            EXPECT_EQ(stop->shop_page, UI_STOP_ENGINE);
        }
        ui_whide(window);
        step();
    }
}

// With another box already up, the shop's question is not accepted. If the shop waited all the
// same, closing that other box would be read as a yes and buy the engine.
TEST_F(truck_stop, a_question_the_box_does_not_take_is_not_waited_for)
{
    open_shop();
    open_page(UI_STOP_ENGINE);
    ASSERT_TRUE(game_process_->show_message_box(" ", "another", UI_MSGBOX_CLOSE, 0));
    stop->item_activated(2001);
    EXPECT_FALSE(stop->waiting_for_answer);
    answer(true);  // the other box's only button
    step();
    EXPECT_EQ(actor->get_truck_data()->engine_data, unit_named("engine.e1"));
    EXPECT_EQ(actor->money, 100000.0f);
}

// The brakes are used because their category is not the first one: landing on 2003 shows that the
// opened category is remembered, where 2000 could also come from a plain reset.
TEST_F(truck_stop, a_purchase_returns_to_the_category_that_was_opened)
{
    open_shop();
    open_page(UI_STOP_BRAKES);
    focus(2001);
    stop->item_activated(2001);
    step();
    answer(true);
    step();
    run(0.4);
    EXPECT_EQ(actor->get_truck_data()->brakes_data, unit_named("brakes.b2"));
    EXPECT_EQ(stop->shop_page, UI_STOP_CATEGORIES);
    EXPECT_EQ(stop->focused_id, 2003);
}

// Accessories are model parts that are switched visible. The preview touches only the turntable's
// copy, and a purchase shows the part on the player's own truck.
TEST_F(truck_stop, accessories_preview_on_the_copy_and_a_purchase_shows_them_on_the_truck)
{
    open_shop();
    EXPECT_EQ(stop->accessory_names, std::vector<std::string>{"spoiler"}) << "every part but \"truck\"";
    ASSERT_NE(copy_model(), nullptr);
    EXPECT_FALSE(part_shown(copy_model(), "spoiler"));
    open_page(UI_STOP_ACCESSORIES);
    EXPECT_EQ(prices(), std::vector<int32_t>{1200});
    EXPECT_EQ(stop->item_texts, std::vector<std::string>{"@@ui_acc_spoiler@@"});
    focus(2000);
    EXPECT_TRUE(part_shown(copy_model(), "spoiler")) << "the preview";
    EXPECT_FALSE(part_shown(own_model(), "spoiler")) << "the truck is untouched until bought";
    // Leaving the page takes the preview away.
    press(UI_KEY_ESCAPE);
    EXPECT_FALSE(part_shown(copy_model(), "spoiler"));

    // Lets the return to the categories finish before open_page focuses a category again.
    run(0.4);
    open_page(UI_STOP_ACCESSORIES);
    stop->item_activated(2000);
    step();
    answer(true);
    step();
    EXPECT_TRUE(part_shown(own_model(), "spoiler"));
    // One accessory at 1200 leaves 98800.
    EXPECT_EQ(actor->money, 100000.0f - 1200.0f);
    run(0.4);
    open_page(UI_STOP_ACCESSORIES);
    EXPECT_EQ(prices(), std::vector<int32_t>{0});
    EXPECT_NE(item_look(0).find("owned.mat"), std::string::npos);
    EXPECT_TRUE(part_shown(copy_model(), "spoiler")) << "owned accessories stay shown on the copy";
    // Focusing an owned accessory must not toggle it off as if it were a preview.
    focus(2000);
    EXPECT_TRUE(part_shown(copy_model(), "spoiler"));
}

// Item 2000 is the plain colour at 350, with the colour list beside it; item 2001 is a paint job
// at 1800. Moving through the list recolours the copy, and the truck's stored colour changes only
// with the purchase.
TEST_F(truck_stop, the_colour_page_lists_the_colours_previews_them_and_sells_the_plain_colour)
{
    open_shop();
    ui_comp_list_t* list = colours();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->entry_count(), UI_STOP_COLOUR_COUNT);
    for (unsigned i = 0; i < UI_STOP_COLOUR_COUNT; ++i) {
        ui_list_entry_t entry;
        entry.mask = UI_LIST_PML | UI_LIST_DATA;
        ASSERT_TRUE(list->get_item(i, &entry));
        char text[16];
        // A row's markup is its colour in hexadecimal without leading zeros, and its data is the
        // palette index.
        std::snprintf(text, sizeof text, "%x", ui_stop_paint_colours[i]);
        EXPECT_STREQ(entry.pml.c_str(), text);
        EXPECT_EQ(entry.data, i);
    }
    EXPECT_FALSE(colour_panel_shown());
    open_page(UI_STOP_COLOUR);
    EXPECT_EQ(prices(), (std::vector<int32_t>{350, 1800}));
    EXPECT_EQ(list->selected, 3) << "the truck's own colour";
    focus(2000);
    EXPECT_TRUE(colour_panel_shown());
    // From row 3, one press down gives 4 and two presses up give 2.
    press(UI_KEY_DOWN);
    EXPECT_EQ(list->selected, 4);
    press(UI_KEY_UP);
    press(UI_KEY_UP);
    EXPECT_EQ(list->selected, 2);
    ASSERT_NE(actor->get_vehicle()->paint, nullptr);
    ASSERT_NE(copy_model(), nullptr);
    c_item_t* turntable_item = view(window, 100);
    vehicle_u* copy = showroom_turntable_of(turntable_item->data)->truck.get();
    ASSERT_NE(copy->paint, nullptr);
    // The lowest byte of a palette entry is the red share, scaled from 0..255 to 0..1.
    EXPECT_NEAR(copy->paint->color.x, (ui_stop_paint_colours[2] & 0xFF) / 255.0f, 1e-6f) << "previewed on the copy";
    EXPECT_EQ(actor->truck_color, ui_stop_paint_colours[3]) << "the truck keeps its colour until it is bought";
    focus(2001);
    EXPECT_FALSE(colour_panel_shown());
    // Coming back to the plain colour drops the row chosen before, so the one press up that
    // follows starts at 3 and ends on row 2, the colour bought below.
    focus(2000);
    EXPECT_EQ(list->selected, 3) << "the plain colour starts at the truck's colour again";
    press(UI_KEY_UP);

    stop->item_activated(2000);
    step();
    answer(true);
    step();
    EXPECT_EQ(actor->money, 100000.0f - 350.0f);
    EXPECT_EQ(actor->truck_color, ui_stop_paint_colours[2]);
    EXPECT_EQ(look_of(own_model()), "default");
}

// Unlike accessories and plain colours, a paint job is previewed on the player's own truck, so
// each way out has to put the saved look back. After a purchase the saved look is the new one, and
// hiding then keeps it.
TEST_F(truck_stop, a_paint_job_preview_is_taken_back_unless_it_is_bought)
{
    struct leave_case_t {
        const char* how;
    } cases[] = {{"escape"}, {"button 510"}, {"another item"}};
    for (const leave_case_t& c : cases) {
        SCOPED_TRACE(c.how);
        open_shop();
        // Checked on each round: a preview left over from the round before would have been saved
        // here as the truck's own look.
        ASSERT_STREQ(stop->saved_paint.c_str(), "default");
        open_page(UI_STOP_COLOUR);
        focus(2001);
        EXPECT_EQ(look_of(own_model()), "paint0") << "previewed on the truck itself";
        const std::string how = c.how;
        if (how == "escape") {
            press(UI_KEY_ESCAPE);
            EXPECT_EQ(stop->shop_page, UI_STOP_CATEGORIES);
        } else if (how == "button 510") {
            as<ui_comp_button_t>(view(window, UI_STOP_LEAVE_BUTTON))->click();
            step();
        } else {
            focus(2000);  // the plain colour previews "default"
        }
        // (The point's window is not this one in the test: 510 gives the paint back as the
        // point hides the window.)
        if (how != "button 510") {
            EXPECT_EQ(look_of(own_model()), "default");
        }
        ui_whide(window);
        step();
        EXPECT_EQ(look_of(own_model()), "default");
    }
    open_shop();
    open_page(UI_STOP_COLOUR);
    focus(2001);
    stop->item_activated(2001);
    step();
    answer(true);
    step();
    EXPECT_EQ(look_of(own_model()), "paint0");
    // The purchase replaces the saved look; otherwise hiding the window below would take the
    // bought paint job off again.
    EXPECT_STREQ(stop->saved_paint.c_str(), "paint0");
    // The bonnet is a separate model in the cab, so it needs the look set on its own.
    model_object_u* hood = actor->cab_object(actor->hood_model);
    ASSERT_NE(hood, nullptr) << "the sample truck's cab has its bonnet";
    EXPECT_EQ(look_of(hood), "paint0") << "the bonnet wears the paint job too";
    ui_whide(window);
    step();
    EXPECT_EQ(look_of(own_model()), "paint0") << "bought";
}

// A selection of -1 means no row. Applying it leaves the colour alone, and even a question
// answered with yes takes no money.
TEST_F(truck_stop, without_a_chosen_colour_row_the_plain_colour_changes_nothing)
{
    open_shop();
    open_page(UI_STOP_COLOUR);
    focus(2000);
    colours()->select_item(-1, false);
    stop->apply_chosen_colour();
    EXPECT_EQ(actor->truck_color, ui_stop_paint_colours[3]);
    stop->item_activated(2000);
    step();
    answer(true);
    step();
    EXPECT_EQ(actor->money, 100000.0f) << "nothing paid for no colour";
    EXPECT_EQ(actor->truck_color, ui_stop_paint_colours[3]);
}

// Showing sets sound tag 20 and pointer index 0; hiding sets tag 10 and index -1, and drops the
// background window and the showroom texture.
TEST_F(truck_stop, showing_sets_the_menu_state_and_hiding_gives_it_back)
{
    // Chosen for its fraction: the display cuts it off and shows "$ 12.345", where rounding would
    // give 12.346.
    actor->money = 12345.6f;
    open_shop();
    EXPECT_EQ(sound_tags, std::vector<int>{20});
    EXPECT_EQ(ui_pindex(), 0);
    EXPECT_EQ(stop->shop_page, UI_STOP_CATEGORIES);
    EXPECT_EQ(member(view(window, UI_STOP_MONEY), "value"), "$ 12.345");
    EXPECT_EQ(member(view(window, UI_STOP_TITLE), "value"), "@@ui_truck_stop@@");
    EXPECT_FALSE(as<ui_view_t>(view(window, UI_STOP_PRICE_PANEL))->is_visible());
    // One category for each page from the engine to the colours, which is the sixth, at index 5.
    ASSERT_EQ(stop->shop_items.get_count(), 6u);
    EXPECT_EQ(item_look(5), "<img src=/material/ui/shop/color.mat>");
    ASSERT_NE(stop->background_window.get(), nullptr);
    EXPECT_TRUE(as<ui_view_t>(stop->background_window.get())->is_visible());
    EXPECT_NE(stop->showroom_texture.get(), nullptr);
    EXPECT_NE(copy_model(), nullptr) << "a copy of the player's truck";

    sound_tags.clear();
    ui_whide(window);
    step();
    EXPECT_EQ(sound_tags, std::vector<int>{10});
    EXPECT_EQ(ui_pindex(), -1);
    EXPECT_EQ(stop->showroom_texture.get(), nullptr);
    EXPECT_EQ(stop->background_window.get(), nullptr);
}

TEST_F(truck_stop, without_a_players_truck_nothing_is_listed_and_activations_do_nothing)
{
    // Dropped after SetUp and before showing, so the goods are built without an actor.
    game->game_actor.reset();
    open_shop();
    stop->item_activated(2005);
    step();
    EXPECT_EQ(stop->shop_page, UI_STOP_CATEGORIES);
    // Activation does not open a page in this state, so the pages are set and rebuilt directly to
    // check what they would list.
    stop->set_page(UI_STOP_COLOUR);
    stop->rebuild();
    EXPECT_EQ(stop->shop_items.get_count(), 0u);
    stop->set_page(UI_STOP_ENGINE);
    stop->rebuild();
    // Without a truck to compare with, the three versions stay listed but none can be bought.
    EXPECT_EQ(prices(), (std::vector<int32_t>{-1, -1, -1}));
    stop->item_activated(2001);
    EXPECT_FALSE(stop->waiting_for_answer);
}

// With a service point, leaving goes through the point, seen as "hud 1" in the journal, and the
// window itself stays until it is hidden. Without one, the shop hides its own window and the
// journal stays empty.
TEST_F(truck_stop, leaving_ends_the_service_and_without_a_point_only_hides)
{
    struct leave_case_t {
        bool has_point;
        bool by_button;
    } cases[] = {{true, true}, {true, false}, {false, true}, {false, false}};
    for (const leave_case_t& c : cases) {
        SCOPED_TRACE(std::string(c.has_point ? "point" : "no point") + (c.by_button ? ", 510" : ", escape"));
        stop->set_service_point(c.has_point ? point : nullptr);
        open_shop();
        if (c.by_button) {
            as<ui_comp_button_t>(view(window, UI_STOP_LEAVE_BUTTON))->click();
            step();
        } else {
            press(UI_KEY_ESCAPE);
        }
        // open_shop drained the journal, so these entries come from leaving alone.
        EXPECT_EQ(journal.take(), c.has_point ? std::vector<std::string>{"hud 1"} : std::vector<std::string>{});
        if (c.has_point) ui_whide(window);  // the point's window is not this one in the test
        step();
        EXPECT_FALSE(is_open());
    }
}

}  // namespace
}  // namespace zelvo
