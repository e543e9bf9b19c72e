// The physics server: the owner of the game's physics scenes.
//
// Game code creates one server of a back end (ode_server.h), asks it for scenes with
// create_scene, steps it once a frame with the frame time and draws it after the render
// pass. The server forwards each to its scenes in creation order. While a server lives it
// is the module's current server, which the console command "phys_info" reports on.
//
// The creator deletes every scene before the server; scenes still listed then are reported
// and forget the server.
#pragma once

#include "game/physics/physics_types.h"
#include "zxcore/collections/list.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

class physics_scene_t;

class physics_server_t {
public:
    // Becomes the current server; the first live server registers "phys_info".
    physics_server_t();

    // --- virtual operations, in the layer's slot order ---

    // Stops being the current server; the last one unregisters "phys_info".
    virtual ~physics_server_t();
    // Steps every scene by dt seconds.
    virtual void step(float dt);
    // Debug drawing of every scene, from an identity world matrix.
    virtual void draw();
    virtual void draw_near(const vec3_t& point, float radius);
    // A query of the back end (the ODE back end answers 0).
    virtual int query();
    // The back end's scene, not yet initialised; null when none can be made.
    virtual physics_scene_t* new_scene() = 0;

    // A new scene of the scale, initialised and listed last; null (silently) when the back
    // end makes none.
    physics_scene_t* create_scene(float scale);
    // Unlinks; called by the scene's destructor. One that is not listed is reported.
    void remove_scene(physics_scene_t* scene);
    unsigned get_scene_count() const { return scenes_.get_count(); }
    list_t<physics_scene_t*>& get_scenes() { return scenes_; }
    // Writes the server's and its scenes' counts through the log's message.
    void print_info();

    // The current server, or null.
    static physics_server_t* get_current();

    physics_server_t(const physics_server_t&) = delete;
    physics_server_t& operator=(const physics_server_t&) = delete;

private:
    list_t<physics_scene_t*> scenes_;
};

// The handler of "phys_info": the current server's info when there is one; answers done.
struct cmd_call_t;
int physics_cmd_info(cmd_call_t* call);

}  // namespace zelvo

#pragma GCC visibility pop
