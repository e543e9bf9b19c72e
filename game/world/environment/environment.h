// The environment: the game clock, the daylight and the fog of the world.
//
// environment_u keeps the time of the game day and turns it into light: each light update
// interpolates the hour table (ambient, diffuse, specular, environment and sky colour of
// each hour 00 to 23) into the sun's light packet, turns the sun across the sky between the
// sunrise and the sunset hour, chooses the sky type (day by weather mode, the hour before
// and the hour of the sunset, dawn, night) and switches the street lamps at the lamp hours.
// The fog follows the sky type: while the sky cross-fades from the old type to the current
// one, the fog colour and density blend by the same factor (the alpha of the sky paint
// packet). The hourly colours, the sun and lamp hours, the tunnel light and the fog of each
// sky type are data, read from "/def/sun.def" and "/def/fog.def" (environment_files.cpp),
// which the map editor can write back.
//
// Each controller that shows a world owns one environment; exactly one is current at a
// time (current_environment): the newest made, until it is destroyed. The current one
// answers the console command "g_set_time" (an hour, as a C integer), which runs at once.
//
// Above the world it shows a sky box with the texture of each sky type, cross-faded over
// 25 s when the type changes, and the sun with its halo as flares; the weather changes at
// random every 120 to 480 s (never at night), and rain or snow rise and fall over 15 s
// (sky.cpp, weather.cpp; the rain and snow units are rain.h and snow.h).
//
// Unit class "environment": its eighteen attributes are what a saved game keeps of it
// (the clock, the sky types, the weather and its transitions); everything else is rebuilt
// by construction.
//
// One second of game time is one unit of game_day_time; a game day is 86400 of them.
#pragma once

#include <cstdint>

#include "game/render/packets/scene_light.h"
#include "game/render/packets/unit_ref.h"
#include "game/render/support/mt_random.h"
#include "game/world/points/no_weather_item.h"
#include "zxcore/collections/arrays/arrays_dyn.h"
#include "zxcore/collections/owner_ptr.h"
#include "zxcore/math/vec.h"
#include "zxcore/units/unit_declare.h"

namespace zelvo {
class c_item_t;
class r_context_t;
}  // namespace zelvo

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

class kdop_item_u;
class model_object_u;
class rain_u;
class snow_u;
class vek4pp_paint_u;

// The sky types: the index into the fog tables and the sky textures.
enum sky_type_t : uint32_t {
    CLEAN_WEATHER_SKY = 0,   // day, weather mode 0
    CLOUDY_WEATHER_SKY = 1,  // day, weather mode 1
    BAD_WEATHER_SKY = 2,     // day, weather mode 2
    SUNSET1_CLEAN_SKY = 3,   // the hour before the sunset hour, modes 0 and 1
    SUNSET2_CLEAN_SKY = 4,   // the sunset hour, modes 0 and 1
    SUNSET_BAD_SKY = 5,      // the sunset hour, mode 2
    DAWN_SKY = 6,            // the sunrise hour
    NIGHT_SKY = 7,           // before the sunrise hour and after the sunset hour
};
inline constexpr unsigned SKY_TYPE_COUNT = 8;
inline constexpr uint32_t SKY_TYPE_NONE = 0xFFFFFFFFu;  // before the first light update

// The weather modes (cloud_state).
enum weather_mode_t : uint32_t {
    WEATHER_CLEAR = 0,
    WEATHER_CLOUDY = 1,
    WEATHER_BAD = 2,  // rain or snow may fall
};

// The sky cross-fade and the rain and snow transitions, in seconds.
inline constexpr float SKY_CROSSFADE_SECONDS = 25.0f;
inline constexpr float PRECIPITATION_CHANGE_SECONDS = 15.0f;
// Below this intensity rain and snow count as stopped.
inline constexpr float PRECIPITATION_THRESHOLD = 0.01f;
// How far a streak or flake inside an area without weather lies below where it falls.
inline constexpr float PRECIPITATION_HIDE_DEPTH = 10000.0f;

// The road under the player's truck, for the choice between rain and snow.
enum snow_road_t : int {
    SNOW_ROAD_NONE = -1,  // no truck, or it stands on no road
    SNOW_ROAD_NO = 0,     // an ordinary road
    SNOW_ROAD_YES = 1,    // a road of the snow road materials
};

// The world item the player's truck stands on, or null: by default the ground item of the
// current game's truck. Tests give a source of their own (null: the default again).
typedef const kdop_item_u* (*player_ground_fn)();
void environment_set_player_ground(player_ground_fn source);

inline constexpr unsigned ENVIRONMENT_HOURS = 24;
inline constexpr float SECONDS_PER_DAY = 86400.0f;
// Colour components of the files and the editor's pickers are bytes; in memory 0 to 1.
inline constexpr float COLOUR_BYTE_SCALE = 0.003921569f;  // 1/255

// The colours of one hour, components 0 to 1.
struct hour_colours_t {
    vec3_t ambient{0, 0, 0};
    vec3_t diffuse{0, 0, 0};
    vec3_t specular{0, 0, 0};
    vec3_t environment{0, 0, 0};
    vec3_t sky{0, 0, 0};
};

// Created by its controller in the controller's unit system, owned by it and destroyed
// through the garbage list. It owns the sky paint packet; it writes the global sun light,
// tunnel light and fog packets (game/render/packets/global_packets.h) when they exist.
class environment_u : public unit_t {
    ZX_UNIT(environment_u, unit_t);

    // Becomes the current environment, makes and starts its rain and snow, builds the sky
    // box, reads the sun and fog files, runs the first light update, obtains the sun and
    // halo flares, reseeds the generator from the calendar time, registers "g_set_time" and
    // applies the fog.
    explicit environment_u(unit_system_t* system);
    // Stops being the current environment (destroy already does).
    ~environment_u() override;

    // After a saved game set the attributes: the base step (false when it fails, nothing
    // changed), then the clock brought within the day (a time that is no number is
    // midnight), the sky textures, the cross-fade factor 1 unless a cross-fade runs, the
    // saved intensities given to the rain and the snow, and the fog.
    bool _call_post_load() override;

    // --- clock -----------------------------------------------------------------------
    // The clock at hours o'clock (taken modulo 24), then the light update.
    void set_time_hours(uint32_t hours);
    // The clock moved on (or back) by minutes, within the day, then the light update.
    void add_minutes(float minutes);
    // The clock six hours on (modulo the day), then the light update.
    void skip_six_hours();
    // The minute of the game day, 0 to 1439.
    uint32_t get_day_minutes() const;

    // --- light -----------------------------------------------------------------------
    // The light update for the current time: the hour colours into the sun light packet
    // and the sky colour, the sun's direction, position and flare size, the sky type, the
    // current world's street lamps and the clock on its truck's HUD.
    void update_lights();
    // false: the specular colours of the sun and the tunnel light become (0, 0, 0, 0);
    // true: the hour colours go to the sun light packet again and the tunnel light's
    // ambient is copied to its specular. Around the reflection cube maps.
    void update_sun_light(bool on);
    // The colours of an hour for the editor's pickers, 0x00BBGGRR (red in the low byte),
    // each component x 255 rounded. An hour past 23 is reported as an index overflow and
    // gives 0; its setter changes nothing. The setters do not update the lights.
    uint32_t get_hour_ambient(unsigned hour) const;
    uint32_t get_hour_diffuse(unsigned hour) const;
    void set_hour_ambient(unsigned hour, uint32_t colour);
    void set_hour_diffuse(unsigned hour, uint32_t colour);

    // --- sky type and fog ------------------------------------------------------------
    // The sky type of hour (sunrise r, sunset s): night before r and after s, dawn at r,
    // the sunset types at s and s - 1, else by the weather mode. A type other than the
    // current one becomes current, the one before it old, and a cross-fade starts (factor
    // 0, timer 0, running) with the sky textures applied. Night falling on rain or snow
    // sets weather mode 1, which fades them out.
    void choose_sky_type(uint32_t hour);
    // The sky type shown at once, for the editor: the current one becomes old, the
    // textures follow, the factor is 1; no cross-fade starts and the fog stays.
    void set_sky_type(uint32_t type);
    // The sky box's first two materials take the textures of the old sky type (the current
    // one while there is none) in their first slot and of the current one in their second.
    void apply_sky_textures();
    // The current sky type (current_texture).
    uint32_t get_sky_type() const { return current_texture; }
    // The sky cross-fade factor, 0 (old sky) to 1 (current sky): the sky paint packet's
    // alpha; 1 without the packet.
    float get_crossfade() const;
    void set_crossfade(float factor);
    // The fog of the current cross-fade into the global fog packet and the current fog
    // density. A sky type outside the fog tables is reported as an index overflow and
    // nothing changes.
    void apply_fog();
    // Ends the cross-fade (factor 1, not running) and applies the fog: the current sky
    // shows at once.
    void reset_fog();
    // true applies the fog; false sets the fog packet's colour and density to 0.
    void set_fog_enabled(bool on);
    float get_fog_density() const { return fog_density; }
    // The fog of a sky type for the editor: colour 0x00BBGGRR (x 255 rounded) and density.
    // The setters apply the fog. A type outside the tables is reported as an index
    // overflow; the getters then give 0 and the setters change nothing.
    uint32_t get_fog_colour(uint32_t type) const;
    void set_fog_colour(uint32_t type, uint32_t colour);
    float get_fog_density_of(uint32_t type) const;
    void set_fog_density(uint32_t type, float density);

    // --- weather (weather.cpp) --------------------------------------------------------
    // Sets the weather mode; away from bad weather, rain and snow above the threshold
    // start fading out. Bad weather starts nothing by itself: rain or snow may begin at the
    // end of the next sky cross-fade.
    void set_weather_mode(uint32_t mode);
    // One random weather change: a draw below 0.5 worsens (bad weather stays), else it
    // improves (clear stays); on a rainless road the weather clears.
    void weather_step();
    // The per-frame step while a game runs: the sky cross-fade and the clock on the game
    // process's frame time, then the rain and snow transitions, the windscreen and the
    // weather timer on the host's frame time.
    void update();
    // Whether the road under the player's truck is a snow road (snow_road_t), and whether
    // it is a road on which no rain falls (a side of terrain 21 or 3).
    int get_snow_road_state() const;
    bool is_on_rainless_road() const;

    // --- drawing (sky.cpp) ------------------------------------------------------------
    // Queues the sky box, lit by the sky colour (white-hot during a lightning flash), and
    // draws the halo (not in a reflection view) and the sun through the world's flare
    // batch, each flushed with is_winding and rendered into context at once.
    void render_sun(r_context_t* context, bool is_winding, bool reflection);
    // The rain, then the snow, draw themselves.
    void render_precipitation(bool reflection);

    // --- areas without weather -------------------------------------------------------
    // An item whose segment was built (remove false) is held when none is, or when its node
    // is nearer to the current world's observer than the held one's; remove true drops
    // the held item when it is that one.
    void set_no_weather_item(no_weather_item_u* item, bool remove);
    // The held area without weather, or null.
    no_weather_item_u* get_no_weather_item() const { return no_weather_item.get(); }
    // Lets go of the held item (the world is being cleared).
    void drop_no_weather_item() { no_weather_item.reset(); }

    // --- the sun and fog files (environment_files.cpp) --------------------------------
    // Reads "/def/sun.def": the sun and lamp hours, the tunnel light (also into the global
    // tunnel light packet) and the hour table. Without the file or its object "sun_data"
    // every value stays. A sunrise or sunset outside 0 to 23, or a sunset less than two
    // hours after the sunrise, is refused with a warning and both hours stay. Does not
    // update the lights.
    void read_sun_file();
    // Reads "/def/fog.def" into the fog tables (eight sky types); without the file or its
    // object "fog_data" every type gets white fog of density 0.01.
    void read_fog_file();
    // Write the sun data and the fog tables to "/def/sun.def" and "/def/fog.def" in the
    // native folder base_folder, mounted writable at the tree's root for the write. The
    // new text replaces the old file only when all of it was written; otherwise the old
    // file stays and the error names the file. False on any failure; a folder that cannot
    // be mounted is reported and nothing is written.
    bool write_sun_file();
    bool write_fog_file();

    // The sun and fog file texts of the current values, as the writers write them.
    string_dyn_t sun_file_text() const;
    string_dyn_t fog_file_text() const;

    // --- attributes (saved with games) ------------------------------------------------
    float game_day_time = 28800.0f;           // seconds since midnight; 28800 is 08:00
    uint32_t old_texture = SKY_TYPE_NONE;     // the sky type shown before the current one
    uint32_t current_texture = SKY_TYPE_NONE; // the current sky type
    uint32_t cloud_state = WEATHER_CLOUDY;    // the weather mode
    float weather_change_timer = 0.0f;        // seconds since the last random weather step
    float weather_change_delay = 300.0f;      // seconds between random weather steps
    bool rain_change = false;                 // a rain transition runs
    float rain_change_timer = 0.0f;           // seconds into it (0 to 15)
    float rain_intensity = 0.0f;              // 0 to 1
    float rain_intensity_old = 0.0f;          // when the transition started
    float rain_intensity_delta = 0.0f;        // over the whole transition
    bool snow_change = false;
    float snow_change_timer = 0.0f;
    float snow_intensity = 0.0f;
    float snow_intensity_old = 0.0f;
    float snow_intensity_delta = 0.0f;
    bool skybox_transition_active = false;    // a sky cross-fade runs
    float skybox_transition_timer = 0.0f;     // seconds into it (0 to 25)

    // --- the rest, rebuilt by construction --------------------------------------------
    owner_ptr_t<rain_u> rain;
    owner_ptr_t<snow_u> snow;
    owner_ptr_t<model_object_u> sky_box;     // "/model/skybox/skybox.pmd"; null without the model
    c_item_t* sky_textures[SKY_TYPE_COUNT] = {};  // counted; in sky type order
    owner_ptr_t<pp_scene_light_u> sky_light;  // its own master: lights the sky box
    owner_ptr_t<model_object_u> sun_flare;   // "/model/flare/sun.pmd"
    owner_ptr_t<model_object_u> halo_flare;  // "/model/flare/halo.pmd"
    float glass_weather = 0.0f;  // the windscreen weather last computed: rain > 0, snow < 0
    unit_ref_t<no_weather_item_u> no_weather_item;  // the nearest that reported itself
    bool lightning = false;                 // set by the rain while a flash lasts
    uint8_t reflections_off = 0;            // 1 while "g_reflection" is 0 (set by the game controller)
    bool use_environment_colour = true;     // false: white goes to the sun's environment colour
    vec3_t sky_colour{0.9f, 0.9f, 0.9f};    // the hour's sky colour, lighting the sky box
    vek4pp_paint_u* sky_paint = nullptr;    // owned; its alpha is the cross-fade factor
    array_dyn_t<vec3_t> fog_colours;        // one per sky type, components 0 to 1
    array_dyn_t<float> fog_densities;       // one per sky type
    uint32_t sunset_hour = 20;
    uint32_t sunrise_hour = 4;
    uint32_t lamps_on_hour = 19;            // the first hour with the lamps on
    uint32_t lamps_off_hour = 6;            // the first hour with the lamps off
    vec3_t tunnel_light_colour{0.9f, 0.62f, 0.11f};
    mt_random_t random{4357};
    vec3_t sun_position{0, 0, 0};           // where the sun is drawn, relative to the camera
    float flare_size = 1.0f;
    uint32_t flare_colour = 0xFFFFFFFFu;    // 0xAABBGGRR
    hour_colours_t hours[ENVIRONMENT_HOURS];
    float fog_density = 0.0f;               // the current fog density
    string_dyn_t base_folder;               // native folder the writers mount: "base" beside the program

private:
    // The sky box, its packets and the eight sky textures; the sun and halo flares.
    void build_sky_box();
    void obtain_flares();
    void release_sky();
    // A transition of the rain or snow towards target from the unit's current intensity.
    void start_rain_change(float target);
    void start_snow_change(float target);
    // The sky cross-fade's step (weather.cpp).
    void update_crossfade(float dt);

    // "base" beside the program, the folder the writers mount.
    static void default_base_folder(string_dyn_t* out);
    // The hour interpolation for the current time into the sun light packet and the sky
    // colour.
    void interpolate_hours();
    // The sun's direction, position and flare size for the current time.
    void place_sun();
    // The current world's street lamps for hour.
    void switch_lamps(uint32_t hour);
};

// The current environment, or null.
environment_u* current_environment();

}  // namespace zelvo

#pragma GCC visibility pop
