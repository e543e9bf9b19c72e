/*
 * Keeps the list of scenes and forwards each step and draw to them in creation order. create_scene
 * gives a scene its link to the server, which the scene's destructor uses to unlink itself through
 * remove_scene. All servers share two file-level values: the current server, which the console
 * command prints, and the number of live ones, which decides when that command is registered and
 * unregistered.
 */
#include "game/physics/physics_server.h"

#include "game/engine_api.h"
#include "game/physics/physics_scene.h"
#include "zxcore/log/message.h"
#include "zxcore/timing/profiler.h"
#include "zxshared/console/cmd_record.h"
#include "zxshared/render/matrix_stack.h"

namespace zelvo {

namespace {

constexpr unsigned LIST_BLOCK_NODES = 1024;

physics_server_t* current_server = nullptr;
unsigned live_servers = 0;
cmd_record_t info_command = {"phys_info", physics_cmd_info};

}  // namespace

int physics_cmd_info(cmd_call_t*)
{
    if (current_server) current_server->print_info();
    return CMD_DONE;
}

physics_server_t::physics_server_t() : scenes_(LIST_BLOCK_NODES)
{
    current_server = this;
    // The increment stands left of the && so that the server is counted even when the engine
    // offers no register function; the destructor's decrement relies on that.
    if (live_servers++ == 0 && engine_api_table._cmd_register_command)
        engine_api_table._cmd_register_command(&info_command, CMD_NO_QUEUE);
}

physics_server_t::~physics_server_t()
{
    if (scenes_.get_count()) {
        error("[phys] Remove all scenes first");
        // Without this, a scene deleted later would call remove_scene on a destroyed server.
        for (physics_scene_t* scene : scenes_) scene->detach_from_server();
        scenes_.clear();
    }
    // A newer server may have taken over, and destroying an older one must leave it current.
    if (current_server == this) current_server = nullptr;
    if (--live_servers == 0 && engine_api_table.cmd_unregister_command)
        engine_api_table.cmd_unregister_command(&info_command);
}

physics_server_t* physics_server_t::get_current() { return current_server; }

void physics_server_t::step(float dt)
{
    profiler_sample_t sample("physics_server_t::step");
    for (physics_scene_t* scene : scenes_) scene->step(dt);
}

void physics_server_t::draw()
{
    profiler_sample_t sample("physics_server_t::draw");
    // Debug lines are transformed by the current world matrix, so the caller's matrix must not
    // apply to them; the pop brings it back.
    gfx_push_identity();
    for (physics_scene_t* scene : scenes_) scene->draw();
    gfx_pop();
}

void physics_server_t::draw_near(const vec3_t& point, float radius)
{
    profiler_sample_t sample("physics_server_t::draw");
    gfx_push_identity();
    for (physics_scene_t* scene : scenes_) scene->draw_near(point, radius);
    gfx_pop();
}

int physics_server_t::query() { return 0; }

physics_scene_t* physics_server_t::create_scene(float scale)
{
    physics_scene_t* scene = new_scene();
    if (!scene) return nullptr;
    // Initialising before listing ensures that a scene reached through the list has its server and
    // scale.
    scene->init(this, scale);
    scenes_.push_back(scene);
    return scene;
}

void physics_server_t::remove_scene(physics_scene_t* scene)
{
    for (auto it = scenes_.end(); it != scenes_.begin();) {
        if (*--it == scene) {
            scenes_.erase(it);
            return;
        }
    }
    error("[phys] Can't delete scene that is not in scene list!");
}

void physics_server_t::print_info()
{
    message("Physics server info :");
    message("Scenes count %zu", static_cast<size_t>(scenes_.get_count()));
    for (physics_scene_t* scene : scenes_) scene->print_info();
}

}  // namespace zelvo
