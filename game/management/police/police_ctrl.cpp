/*
 * Counts the player's offences and runs the conversations after a stop, with one police car at a
 * time. An update first settles a running conversation, then decays the counters, then updates the
 * car or tries to place one. The car acts back on the controller: it reads the counters, and on a
 * catch calls destroy_car and stop_player from inside its own update. Later updates move state
 * through both chats back to quiet.
 */
#include "game/management/police/police_ctrl.h"

#include "game/game_proc.h"
#include "game/management/current_controller.h"
#include "game/management/game_ctrl_unit.h"
#include "game/management/mission_data_units.h"
#include "game/management/missions/base_mission_ctrl.h"
#include "game/management/missions/mission_links.h"
#include "game/management/police/police_links.h"
#include "game/management/police/police_vehicle.h"
#include "game/world/items/item_factory.h"
#include "game/world/items/kdop_item.h"
#include "game/world/roads/road_item.h"
#include "game/management/world_def_records.h"
#include "zxcore/collections/arrays/arrays_base_impl.h"
#include "zxcore/runtime/random.h"
#include "zxcore/units/unit_system.h"

namespace zelvo {

namespace {

const unit_attr_t<UNIT_ATTR_LINKED_UNIT> vehicle_data_link = {nullptr, false};

float capped(float value, float cap)
{
    return value > cap ? cap : value;
}

float decayed(float value, float amount)
{
    value -= amount;
    return value > 0.0f ? value : 0.0f;
}

// Shows one of the quest's initial chats on the point with the police avatar; false when
// the quest is missing, dead or has no chat.
bool show_police_chat(kdop_item_u* item, const char* quest_name)
{
    quest_point_link_t* point = dynamic_cast<quest_point_link_t*>(item);
    quest_data_u* quest = mission_find_quest(quest_name);
    if (point) point->set_quest(quest);
    chat_data_u* chat = quest ? mission_random_chat(quest) : nullptr;
    if (!point || !chat) return false;
    point->set_chat(chat);
    point->set_avatar(string(POLICE_AVATAR));
    point->set_final(true);
    point->show_chat();
    return true;
}

}  // namespace

ZX_UNIT_DEFINE_OWN_DESTROY(police_ctrl_u, ZX_UNIT_ATTR(police_vehicle_data, LINKED_UNIT, &vehicle_data_link));

game_ctrl_u* police_world()
{
    return current_game();
}

police_ctrl_u::~police_ctrl_u()
{
    destroy_car();
    release_point();
}

// Pointers are cleared as they are released, so the destructor's calls find null afterwards. The
// vehicle data is only linked, hence release_link instead of release_owned.
void police_ctrl_u::destroy()
{
    reset_offences();
    destroy_car();
    unit_base_t* data = police_vehicle_data;
    police_vehicle_data = nullptr;
    unit_base_t::release_link(data);
    release_point();
    _destroy_attributes(unit_descriptor);
    unit_parent_t::destroy();
}

void police_ctrl_u::add_offence(int kind, float amount)
{
    if (kind < 0 || kind >= POLICE_OFFENCE_KINDS) {
        detail::array_report_index_overflow();
        return;
    }
    // The total is capped apart from the counters, so it need not be their sum: with a cap of 100,
    // crash 80 and speeding 60 give 100, not 140.
    total = capped(total + amount, offence_max);
    counters[kind] = capped(counters[kind] + amount, offence_max);
}

void police_ctrl_u::add_offence(int kind, uint32_t amount)
{
    // The cast selects the float overload; passing amount unchanged would call this function again
    // without end.
    add_offence(kind, float(amount));
}

void police_ctrl_u::reset_offences()
{
    total = 0.0f;
    for (float& counter : counters) counter = 0.0f;
}

int police_ctrl_u::worst_offence() const
{
    int worst = 0;
    float best = 0.0f;
    for (int kind = 0; kind < POLICE_OFFENCE_KINDS; ++kind) {
        if (counters[kind] > best) {
            best = counters[kind];
            worst = kind;
        }
    }
    return worst;
}

void police_ctrl_u::destroy_car()
{
    police_vehicle_u* former = car;
    car = nullptr;
    unit_base_t::release_owned(former);
}

void police_ctrl_u::place_models()
{
    if (car && car->is_alive()) car->place_model();
}

void police_ctrl_u::release_point()
{
    kdop_item_u* point = conversation_point;
    conversation_point = nullptr;
    unit_base_t::release_owned(point);
}

kdop_item_u* police_ctrl_u::make_point()
{
    // Released first, so a failed creation leaves conversation_point null and update takes the
    // conversation as over.
    release_point();
    base_ctrl_u* world = police_world();
    kdop_item_u* item = world ? world->create_item(ITEM_TYPE_QUEST_POINT) : item_create(ITEM_TYPE_QUEST_POINT);
    if (!item) return nullptr;
    item->add_ref();
    item->set_owned(true);
    conversation_point = item;
    return item;
}

bool police_ctrl_u::is_chat_open() const
{
    const quest_point_link_t* point = dynamic_cast<const quest_point_link_t*>(conversation_point);
    return point && conversation_point->is_alive() && point->is_chat_open();
}

void police_ctrl_u::stop_player()
{
    state = POLICE_STOP_CHAT;
    show_police_chat(make_point(), POLICE_STOP_QUEST);
}

void police_ctrl_u::start_offence_chat()
{
    kdop_item_u* point = make_point();
    // Without a chat to show, this returns before the truck pays. The kind is picked while the
    // counters still stand, as update clears them only after this conversation.
    if (!show_police_chat(point, POLICE_OFFENCE_QUESTS[worst_offence()])) return;
    game_ctrl_u* game = police_world();
    if (police_truck_t* truck = game ? game->get_truck_link() : nullptr) truck->pay_police_fine();
}

void police_ctrl_u::update()
{
    if (state != POLICE_QUIET) {
        if (conversation_point && is_chat_open()) return;
        release_point();
        if (state == POLICE_STOP_CHAT) {
            state = POLICE_OFFENCE_CHAT;
            start_offence_chat();
        } else {
            state = POLICE_QUIET;
            reset_offences();
        }
    }
    const float amount = game_frame_seconds() * decay_rate;
    // Total and counters each lose the full amount, so the total outlasts them: two counters at 50
    // with a total of 100 become 0, 0 and 50 after 90 seconds at the default rate.
    total = decayed(total, amount);
    for (float& counter : counters) counter = decayed(counter, amount);
    if (car) {
        // The car may be destroyed through destroy_car during this call, so nothing after it may
        // rely on car.
        car->update();
    } else {
        place_car();
    }
}

// Makes one attempt per call. An early return leaves car null, so a later update tries again with
// another random road.
void police_ctrl_u::place_car()
{
    game_ctrl_u* game = police_world();
    police_traffic_t* traffic = game ? game->traffic_link : nullptr;
    road_item_u* road = traffic ? as_road(traffic->pick_random_road_item()) : nullptr;
    if (!road || road->has_railing_18()) return;
    const road_look_t* look = road->get_look();
    if (!look || (look->flags & ROAD_LOOK_ONE_WAY)) return;
    const bool other_side = v_rand() > 0.5f;
    placement_t placement;
    road->get_side_placement(&placement, 0.5f, other_side);
    const police_truck_t* truck = game->get_truck_link();
    if (!truck || !truck->has_vehicle()) return;
    const vec3_t offset = placement.position - truck->get_vehicle_placement().position;
    if (dot(offset, offset) < POLICE_PLACE_DISTANCE_SQ) return;
    police_vehicle_u* made = static_cast<police_vehicle_u*>(
        unit_system_t::create_unit(unit_system_t::get_default(), police_vehicle_u::unit_descriptor));
    if (!made) return;
    made->add_ref();
    made->set_owned(true);
    // The car needs owner to read the offences and to catch the player. setup must precede
    // set_placement, which hands the placement to the vehicle that setup builds and does nothing
    // without one.
    made->owner = this;
    car = made;
    made->setup(police_vehicle_data);
    made->set_placement(placement);
    made->state = POLICE_CAR_WAITING;
}

}  // namespace zelvo
