// The game controller: a game in progress.
//
// "map" and "preview" make it current and start it. Its start sets the world up and loads
// the map named by the game process; each frame it advances the game and draws it; when
// the game is over it returns to the main menu through "exit". What a game holds besides
// the world (the truck, the traffic, the mission manager, the police, the cameras) joins
// it with the classes that make them; until then the fields below stand empty and the
// steps that use them are not taken.
#pragma once

#include "game/management/base_ctrl_unit.h"
#include "zxshared/resource/c_item_ptr.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

class environment_u;

inline constexpr uint32_t GAME_SEGMENT_POOL = 1022;
inline constexpr float GAME_QUERY_BUDGET_MS = 20.0f;
inline constexpr float GAME_LANE_WIDTH = 4.5f;
// Half extents of the box around the truck that every view volume holds before the first
// frame.
inline constexpr float GAME_START_VIEW_HALF_X = 10.0f;
inline constexpr float GAME_START_VIEW_HALF_Y = 30.0f;
inline constexpr float GAME_START_VIEW_HALF_Z = 10.0f;

// Unit class "game_ctrl" with an empty attribute table.
class game_ctrl_u : public base_ctrl_u {
    ZX_UNIT(game_ctrl_u, base_ctrl_u);

    // The world controller's constructor, then the segment pool reserved for
    // GAME_SEGMENT_POOL segments and the query budget of GAME_QUERY_BUDGET_MS.
    explicit game_ctrl_u(unit_system_t* system);
    ~game_ctrl_u() override;

    // The world set up (start, unit directories, the three vehicle storages, the resource
    // server), the mouse pointer hidden, the map of the game process read. A map that
    // does not exist or does not load logs its error and queues "exit", so that the player
    // is taken back to the menu (or the editor) rather than left without a game.
    void start() override;
    // The world controller's update; at game over "exit" is queued once; without a live
    // environment nothing else runs; then the physics step by the frame time.
    void update() override;
    // Nothing is drawn without a live environment.
    void render() override;

    // Every view volume of both sets becomes the hull of the box around p
    // (GAME_START_VIEW_HALF_*), the query time restarts and the marker walk runs once.
    void take_in_surroundings(const vec3_t& p);

    // Whether the map was read: false after a failed start.
    bool is_map_loaded() const { return is_map_loaded_; }
    // Whether "exit" was queued by this controller.
    bool is_exit_queued() const { return is_exit_queued_; }
    // The bug report window (game_ctrl_bugreport.cpp), held from the start of a loaded
    // map to destroy; null otherwise.
    c_item_t* get_bugreport_window() const { return bugreport_window_.get(); }

    float lane_width = GAME_LANE_WIDTH;  // metres, one lane
    environment_u* environment = nullptr;  // owned; the clock and weather of the game
    bool is_game_over = false;  // set when the player's money falls below 0

private:
    // Queues "exit" for the game's command queue, once.
    void queue_exit();
    // Inserts the bug report window hidden, holding a reference; removes it and drops the
    // reference.
    void insert_bugreport_window();
    void remove_bugreport_window();

    bool is_map_loaded_ = false;
    bool is_exit_queued_ = false;
    c_item_ptr_t bugreport_window_;
};

// A new game controller in system, or null.
controller_u* game_ctrl_make(unit_system_t* system);

}  // namespace zelvo

#pragma GCC visibility pop
