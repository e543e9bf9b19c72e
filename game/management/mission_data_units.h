// The mission data units: cargos, conversation steps, companies and quests.
//
// Reflected data only, written as unit files and loaded with the world definitions (the
// resource server's mission data directories, resource_server_unit.h); the mission
// manager, the mission controllers and the mission and quest points read them. Every
// class sets its defaults in its constructor, including the two enumerations, so that a
// unit file that leaves one out still gets a value that starts nothing.
#pragma once

#include <cstdint>

#include "game/model/model_anim.h"
#include "game/model/model_desc.h"
#include "zxcore/units/unit_declare.h"
#include "zxshared/resource/resource_tie.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

// Class "cargo_data": a cargo that companies ship.
class cargo_data_u : public unit_t {
    ZX_UNIT(cargo_data_u, unit_t);

    string_dyn_t name;               // a localisation key or text
    unit_base_t* trailer = nullptr;  // link: the trailer data that carries it
    uint64_t look = 0;               // token: look of the trailer model
};

// The kinds of conversation step (message_type).
enum chat_message_type_t : int32_t {
    CHAT_START = 0,
    CHAT_END = 1,
    CHAT_PLAIN = 2,  // the default
    CHAT_QUESTION = 3,
    CHAT_MSELECT = 4,
    CHAT_TIMED = 5,
    CHAT_OVERWEIGHT = 6,
};

// Class "chat_data": one step of a conversation at a mission or quest point.
class chat_data_u : public unit_t {
    ZX_UNIT(chat_data_u, unit_t);

    string_dyn_t message;
    string_dyn_t positive_answer;
    string_dyn_t negative_answer;
    int32_t message_type = CHAT_PLAIN;
    array_dyn_t<unit_base_t*> positive_nexts;  // links to chat_data; one is drawn
    array_dyn_t<unit_base_t*> negative_nexts;
    float probability = 1.0f;  // chance that the step is shown
};

// Class "company_data": a company that owns mission points.
class company_data_u : public unit_t {
    ZX_UNIT(company_data_u, unit_t);

    string_dyn_t name;
    string_dyn_t face;
    array_dyn_t<unit_base_t*> initial_chat;  // links to chat_data
    array_dyn_t<unit_base_t*> out_cargos;    // links to cargo_data
    array_dyn_t<unit_base_t*> in_cargos;     // links to cargo_data
};

// The missions a quest starts (quest_type).
enum quest_type_t : int32_t {
    QUEST_BUS = 0,
    QUEST_BUS_MODEL = 1,
    QUEST_CARGO = 2,
    QUEST_DOUBLE = 3,
    QUEST_CARGO_SP = 4,
    QUEST_TUTORIAL = 5,
    QUEST_INFO_MESSAGE = 6,  // the default: starts no mission
};

// game_time of a quest that leaves the clock as it is.
inline constexpr uint32_t QUEST_KEEP_CLOCK = 4294967295u;

// Class "quest_data": one quest.
class quest_data_u : public unit_t {
    ZX_UNIT(quest_data_u, unit_t);

    // The defaults; avatar "quest".
    explicit quest_data_u(unit_system_t* system);

    string_dyn_t name;
    array_dyn_t<unit_base_t*> initial_chat;  // links to chat_data
    unit_base_t* success_chat = nullptr;     // link to chat_data
    unit_base_t* fail_chat = nullptr;        // link to chat_data
    int32_t quest_type = QUEST_INFO_MESSAGE;
    unit_base_t* vehicle = nullptr;         // link: a truck lent for the mission, or null
    unit_base_t* trailer = nullptr;         // link: trailer data of the cargo
    unit_base_t* trailer_double = nullptr;  // link: the second trailer of a double
    float time_limit = 0.0f;                // seconds; above 0 the mission is timed
    uint32_t game_time = QUEST_KEEP_CLOCK;  // hour set at the start
    bool must_stop = false;                 // bus quests: stop below 3 km/h
    float truck_damage_limit = 2.0f;
    float trailer_damage_limit = 2.0f;
    float money_reward = 0.0f;
    float points_reward = 0.0f;
    float game_points = 0.0f;  // offered from this many points on
    bool open = true;          // open from the start of a new game
    unit_base_t* next_quest = nullptr;  // link to quest_data
    resource_tie_t<model_desc_u> special_model;
    resource_tie_t<model_anim_u> special_model_anim;
    string_dyn_t avatar;
    string_dyn_t quest_sound;
};

}  // namespace zelvo

#pragma GCC visibility pop
