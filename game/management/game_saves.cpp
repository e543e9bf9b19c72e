// The game controller's saved games, new games and police file.
#include "game/actors/game_actor.h"
#include "game/engine_api.h"
#include "game/game_proc.h"
#include "game/management/game_ctrl_unit.h"
#include "game/management/missions/mission_manager.h"
#include "game/management/typed_tree_load.h"
#include "game/world/environment/environment.h"
#include "zxcore/files/fs.h"
#include "zxcore/files/fs_replace.h"
#include "zxcore/log/message.h"
#include "zxcore/units/unit_system.h"
#include "zxcore/units/unit_text_load.h"
#include "zxcore/units/unit_text_save.h"

namespace zelvo {

namespace {

// The progress units' classes in the order of the saved game.
constexpr const char* PROGRESS_CLASSES[] = {GAME_ACTOR_CLASS, GAME_ENVIRONMENT_CLASS, GAME_MISSION_MANAGER_CLASS};
// Has to equal the length of PROGRESS_CLASSES. The index is shared with the slots of
// load_saved_game: 0 is the actor, 1 the environment and 2 the mission manager.
constexpr unsigned PROGRESS_COUNT = 3;

// Takes over the file: the caller's pointer is dead afterwards. It has to be non-null, which both
// callers check right after opening.
void close_file(file_t* file)
{
    file->close();
    delete file;
}

}  // namespace

// Writes to a replacement file that takes the place of path only once everything is written, so a
// failure at any step leaves the earlier save as it was.
bool game_ctrl_u::save_game(const string& path)
{
    file_t* file = fs_create_replacement(path);
    if (!file) {
        error("Wrong save name %s !", path.c_str());
        return false;
    }
    bool is_written;
    {
        // The block ends the writer, which refers to the file, before the file is handed over to
        // be discarded or to replace the old one.
        unit_save_t writer(*file, UNIT_TRAVERSE_OWNED_ANY);
        writer.add(game_actor.get());
        writer.add(environment);
        writer.add(mission_manager.get());
        is_written = writer.save(UNIT_PAYLOAD_TEXT);
        writer.reset();
    }
    // A failed write and a failed replacement both fall through to the one message below; only a
    // completed replacement returns true.
    if (!is_written) {
        fs_discard_replacement(file, path);
    } else if (fs_replace_file(file, path)) {
        return true;
    }
    error("The game could not be saved to %s; the save there before is kept.", path.c_str());
    return false;
}

// Works in two stages: the roots are first collected in local slots, and the controller's units
// are replaced only when no known class is missing. Every false return therefore leaves the
// current game untouched.
bool game_ctrl_u::load_saved_game()
{
    const game_proc_t* process = game_proc();
    unit_system_t* system = unit_system_t::get_default();
    if (!process || !system) return false;
    const string& path = process->get_map_argument();
    file_t* file = fs_open(path, FS_TYPE_TREE);
    if (!file) return false;

    const unit_descriptor_t* classes[PROGRESS_COUNT];
    // A class that the system does not know leaves null here. Its slot is then neither filled nor
    // demanded, so a program without that class can still load the save.
    for (unsigned k = 0; k < PROGRESS_COUNT; ++k) classes[k] = system->find_unit_type(string(PROGRESS_CLASSES[k]));
    // Declared outside the reader's block so that the units taken from it outlive the reader.
    owner_ptr_t<unit_base_t> taken[PROGRESS_COUNT];
    bool is_read;
    {
        unit_load_t reader(*file, *system);
        is_read = reader.load();
        for (unsigned i = 0; is_read && i < reader.get_root_count(); ++i) {
            owner_ptr_t<unit_base_t> root(reader.take_root(i));
            if (!root || !root->is_alive()) continue;
            for (unsigned k = 0; k < PROGRESS_COUNT; ++k) {
                // Units of derived classes count as well, and the break lets a root fill one slot
                // at most.
                if (classes[k] && unit_system_t::inherits_from(root->get_descriptor(), classes[k])) {
                    taken[k] = root;  // a later root of the class replaces an earlier one
                    break;
                }
            }
            // A root of any other class goes with its owner here.
        }
    }
    close_file(file);
    if (!is_read) {
        error("The saved game %s could not be read; a new game begins.", path.c_str());
        return false;
    }
    // A game that lacks one of its units cannot go on: refuse the whole save.
    for (unsigned k = 0; k < PROGRESS_COUNT; ++k) {
        if (classes[k] && !taken[k]) {
            error("The saved game %s holds no %s; a new game begins.", path.c_str(), PROGRESS_CLASSES[k]);
            return false;
        }
    }
    // The current missions must let go of the old actor before it is replaced below.
    unlink_truck();
    if (taken[0]) game_actor = taken[0];
    // The environment is handed on as a bare pointer through set_environment, whereas the other
    // two slots are assigned from owner to owner.
    if (taken[1]) set_environment(taken[1].release().detach());
    if (taken[2]) mission_manager = taken[2];
    if (game_actor_u* actor = get_game_actor()) actor->setup_vehicle();
    link_truck();
    // Comes after link_truck, so that the missions already point to the loaded truck when their
    // quest points are updated.
    if (mission_manager_u* missions = get_mission_manager()) missions->update_quest_points();
    return true;
}

// Order matters: the old missions drop the truck before it is replaced, the new actor is started
// before the new missions exist, and quests open only once the two are linked. Without a unit
// system the old units stay.
void game_ctrl_u::new_game()
{
    unit_system_t* system = unit_system_t::get_default();
    if (!system) return;
    unlink_truck();
    set_environment(system->create_unit(environment_u::unit_descriptor));
    const unit_descriptor_t* actor = system->find_unit_type(string(GAME_ACTOR_CLASS));
    // An unregistered class leaves the member null, and the tests of get_game_actor and
    // get_mission_manager then skip its steps.
    game_actor = actor ? system->create_unit(*actor) : nullptr;
    if (game_actor_u* truck = get_game_actor()) truck->start();
    const unit_descriptor_t* missions = system->find_unit_type(string(GAME_MISSION_MANAGER_CLASS));
    mission_manager = missions ? system->create_unit(*missions) : nullptr;
    link_truck();
    if (mission_manager_u* manager = get_mission_manager()) manager->open_quests();
}

game_actor_u* game_ctrl_u::get_game_actor()
{
    unit_base_t* unit = game_actor.get();
    return unit && unit->is_alive() ? dynamic_cast<game_actor_u*>(unit) : nullptr;
}

const game_actor_u* game_ctrl_u::get_game_actor() const
{
    return const_cast<game_ctrl_u*>(this)->get_game_actor();
}

// Has to be called again whenever the actor or the mission manager is replaced. Without a living
// actor it stores null, the same as unlink_truck.
void game_ctrl_u::link_truck()
{
    if (mission_manager_u* missions = get_mission_manager()) missions->truck = get_game_actor();
}

void game_ctrl_u::unlink_truck()
{
    if (mission_manager_u* missions = get_mission_manager()) missions->truck = nullptr;
}

vec3_t game_ctrl_u::get_observer_position() const
{
    const game_actor_u* actor = get_game_actor();
    return actor ? actor->get_vehicle_placement().position : vec3_t(0, 0, 0);
}

quat_t game_ctrl_u::get_observer_orientation() const
{
    const game_actor_u* actor = get_game_actor();
    return actor ? actor->get_vehicle_orientation() : quat_t::zero;
}

// The police file is optional: when it cannot be opened, police keeps what it held. The reader
// ends with its block, before the file it reads from is closed.
void game_ctrl_u::load_police()
{
    unit_system_t* system = unit_system_t::get_default();
    file_t* file = system ? fs_open(string(GAME_POLICE_FILE), FS_TYPE_TREE) : nullptr;
    if (!file) return;
    {
        unit_load_t reader(*file, *system);
        police = unit_load_typed_tree(reader, GAME_POLICE_CLASS);
    }
    close_file(file);
}

}  // namespace zelvo
