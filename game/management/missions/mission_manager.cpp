/*
 * Carries a quest from open to passed and switches cameras around the start of its mission. Quests
 * enter the unfinished list through open_quests or as the successor of a passed one, and each
 * change of that list ends in update_quest_points, which carries it over to the map's points. A
 * mission is put in the slot by set_current_mission, and enter_mission_camera and
 * leave_mission_camera then set its running flag. Cameras, points, quests and the mission are held
 * by counted references, so each slot or list entry filled here is paired with a release.
 */
#include "game/management/missions/mission_manager.h"

#include "game/management/base_ctrl_unit.h"
#include "game/management/current_controller.h"
#include "game/management/game_ctrl_unit.h"
#include "game/management/mission_data_units.h"
#include "game/management/missions/base_mission_ctrl.h"
#include "game/management/missions/mission_links.h"
#include "game/management/resource_server_unit.h"
#include "game/world/items/kdop_item.h"
#include "zxcore/log/message.h"

namespace zelvo {

namespace {

const unit_attr_t<UNIT_ATTR_LINKED_UNIT> quest_link = {&quest_data_u::unit_descriptor, false};

// The class of the intro camera, made by the cameras.
constexpr char MISSION_CAMERA_CLASS[] = "mission_camera";

// Puts camera (counted) into the controller's camera slot, dropping the one held before.
void set_active_camera(base_ctrl_u* world, unit_base_t* camera)
{
    // The new reference is taken before the old one is dropped, so putting in the camera that is
    // already there can't release its last reference in between.
    if (camera) camera->add_ref();
    unit_base_t* old = world->active_camera;
    world->active_camera = camera;
    unit_base_t::release_link(old);
}

}  // namespace

ZX_UNIT_DEFINE_OWN_DESTROY(mission_manager_u,
    ZX_UNIT_ATTR(unfinished_quests, LINKED_UNIT_ARRAY, &quest_link));

// The cast also gives null when the current controller is of another class, so callers have to
// test the result.
base_ctrl_u* mission_world()
{
    return dynamic_cast<base_ctrl_u*>(current_controller());
}

mission_manager_u* game_mission_manager()
{
    const game_ctrl_u* game = current_game();
    return game ? game->get_mission_manager() : nullptr;
}

mission_manager_u::mission_manager_u(unit_system_t* system) : unit_t(system)
{
    job_maker = &generic_jobs;
    // The class is looked up first, so without it the manager simply has no intro camera and
    // enter_mission_camera takes its path without an intro.
    if (system && system->find_unit_type(string(MISSION_CAMERA_CLASS))) {
        mission_camera = system->create_unit(string(MISSION_CAMERA_CLASS));
        if (mission_camera) {
            mission_camera->add_ref();
            mission_camera->set_owned(true);
        }
    }
    collect_mission_points();
}

mission_manager_u::~mission_manager_u()
{
    release_all();
}

// release_all drops the quest references and empties unfinished_quests first, so the attribute
// pass after it finds an empty list.
void mission_manager_u::destroy()
{
    release_all();
    _destroy_attributes(unit_descriptor);
    unit_parent_t::destroy();
}

// Runs from both destroy and the destructor. Slots are nulled and lists cleared as they are
// released, so a second run finds nothing left and no reference is dropped twice.
void mission_manager_u::release_all()
{
    unit_base_t* camera = mission_camera;
    mission_camera = nullptr;
    unit_base_t::release_owned(camera);
    unit_base_t* saved = saved_camera;
    saved_camera = nullptr;
    unit_base_t::release_link(saved);
    destroy_current_mission();
    for (unit_base_t* point : mission_points) unit_base_t::release_link(point);
    mission_points.clear();
    for (unit_base_t* quest : unfinished_quests) unit_base_t::release_link(quest);
    unfinished_quests.clear();
    truck = nullptr;
    job_maker = nullptr;
}

void mission_manager_u::collect_mission_points()
{
    base_ctrl_u* world = mission_world();
    if (!world) return;
    for (unit_base_t* unit : world->items) {
        kdop_item_u* item = static_cast<kdop_item_u*>(unit);
        if (!item || item->get_type() != ITEM_TYPE_MISSION_POINT) continue;
        if (mission_point_link_t* point = dynamic_cast<mission_point_link_t*>(item)) point->assign_nearest_city();
        // The reference is taken only when the append succeeds, which keeps one reference per list
        // entry, as release_all expects.
        if (mission_points.append(item)) item->add_ref();
    }
}

void mission_manager_u::open_quests()
{
    base_ctrl_u* world = mission_world();
    resource_server_u* server = world ? static_cast<resource_server_u*>(world->resource_server) : nullptr;
    if (server) {
        for (unit_base_t* unit : server->quests) {
            quest_data_u* quest = static_cast<quest_data_u*>(unit);
            if (!quest || !quest->open) continue;
            if (unfinished_quests.append(quest)) quest->add_ref();
        }
    }
    update_quest_points();
}

bool mission_manager_u::is_unfinished(const quest_data_u* quest) const
{
    for (const unit_base_t* listed : unfinished_quests)
        if (listed == quest) return true;
    return false;
}

void mission_manager_u::update_quest_points()
{
    base_ctrl_u* world = mission_world();
    if (!truck || !world) return;
    // Read once, so all points of this pass are judged by the same value. With 50 points, an
    // unfinished quest that needs 50 is offered and one that needs 51 is not.
    const float points = truck->get_points();
    // Walks by index because the error message below names the item by its place in the array.
    for (unsigned i = 0; i < world->items.count; ++i) {
        kdop_item_u* item = static_cast<kdop_item_u*>(world->items.data[i]);
        if (!item || item->get_type() != ITEM_TYPE_QUEST_POINT) continue;
        quest_point_link_t* point = dynamic_cast<quest_point_link_t*>(item);
        if (!point) continue;
        const quest_data_u* quest = point->get_quest();
        if (!quest || !quest->is_alive()) {
            point->set_active(false);
            error("No quest assigned in kdop-item %d", int(i));
            continue;
        }
        point->set_active(quest->game_points <= points && is_unfinished(quest));
    }
}

// The open flag is not looked at for the next quest, so a quest that open_quests skipped can still
// enter the list by following a passed one.
void mission_manager_u::on_quest_passed(quest_data_u* quest)
{
    for (unsigned i = 0; i < unfinished_quests.count; ++i) {
        if (unfinished_quests.data[i] != quest) continue;
        unfinished_quests.remove(i);
        unit_base_t::release_link(quest);
        // Removing an entry shifts the list under the index, so the loop ends at the first match.
        break;
    }
    quest_data_u* next = quest ? static_cast<quest_data_u*>(quest->next_quest) : nullptr;
    if (next && !is_unfinished(next) && unfinished_quests.append(next)) next->add_ref();
    update_quest_points();
}

void mission_manager_u::update_mission()
{
    if (current_mission) current_mission->update();
}

void mission_manager_u::render_mission()
{
    if (current_mission) current_mission->render();
}

void mission_manager_u::enter_mission_camera()
{
    base_ctrl_u* world = mission_world();
    if (!world) return;
    unit_base_t* current = world->active_camera;
    if (current && current->is_alive()) {
        // Counted before the earlier saved camera is released, since both may be the same unit.
        current->add_ref();
        unit_base_t::release_link(saved_camera);
        saved_camera = current;
    }
    mission_camera_link_t* intro = dynamic_cast<mission_camera_link_t*>(mission_camera);
    if (!intro) {
        // No intro to play: what its end does happens now, so that the clock runs.
        leave_mission_camera();
        // leave_mission_camera returns early when there is no live saved camera, so the flag is
        // set here as well.
        if (current_mission) current_mission->running = true;
        return;
    }
    intro->start_intro();
    set_active_camera(world, mission_camera);
}

void mission_manager_u::leave_mission_camera()
{
    if (!saved_camera || !saved_camera->is_alive()) return;
    // The controller's slot takes its own reference here, before the saved one is released below,
    // so the camera stays counted throughout the handover.
    if (base_ctrl_u* world = mission_world()) set_active_camera(world, saved_camera);
    unit_base_t* saved = saved_camera;
    saved_camera = nullptr;
    unit_base_t::release_link(saved);
    if (current_mission) current_mission->running = true;
}

void mission_manager_u::set_current_mission(base_mission_ctrl_u* mission)
{
    // Without this test, setting the same mission again would destroy it and then put the
    // destroyed unit back in the slot.
    if (mission == current_mission) return;
    destroy_current_mission();
    if (!mission) return;
    mission->add_ref();
    mission->set_owned(true);
    mission->manager = this;
    current_mission = mission;
}

// The slot is emptied before the release, so whatever the mission's destruction reaches already
// sees no current mission.
void mission_manager_u::destroy_current_mission()
{
    base_mission_ctrl_u* mission = current_mission;
    current_mission = nullptr;
    unit_base_t::release_owned(mission);
}

}  // namespace zelvo
