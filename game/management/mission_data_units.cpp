/*
 * Describes the four mission data classes to the unit system: each definition lists a class's
 * fields with the attribute kind they are handled as. The tables before them supply what some
 * kinds need in addition: the texts of the two enumerations and the class expected behind a link
 * or a resource. Through those links companies and quests lead to chats, chats to further chats,
 * and a quest to the next one.
 */
#include "game/management/mission_data_units.h"

namespace zelvo {

namespace {

// The entries follow the numeric values, 0 to 6 without a gap. A new kind has to be entered here,
// in the by-name table and in the count of the domain.
const unit_enum_entry_t message_types_by_value[] = {
    {CHAT_START, string("start")},       {CHAT_END, string("end")},     {CHAT_PLAIN, string("plain")},
    {CHAT_QUESTION, string("question")}, {CHAT_MSELECT, string("mselect")}, {CHAT_TIMED, string("timed")},
    {CHAT_OVERWEIGHT, string("overweight")},
};
// The same seven pairs sorted by text: CHAT_START, first by value, is sixth here because "start"
// sorts after "question". A new entry must keep the alphabetical order.
const unit_enum_entry_t message_types_by_name[] = {
    {CHAT_END, string("end")},         {CHAT_MSELECT, string("mselect")}, {CHAT_OVERWEIGHT, string("overweight")},
    {CHAT_PLAIN, string("plain")},     {CHAT_QUESTION, string("question")}, {CHAT_START, string("start")},
    {CHAT_TIMED, string("timed")},
};
const unit_attr_t<UNIT_ATTR_ENUM> message_type_domain = {0, 7, message_types_by_value, message_types_by_name};

const unit_enum_entry_t quest_types_by_value[] = {
    {QUEST_BUS, string("bus")},           {QUEST_BUS_MODEL, string("bus_model")},
    {QUEST_CARGO, string("cargo")},       {QUEST_DOUBLE, string("double")},
    {QUEST_CARGO_SP, string("cargo_sp")}, {QUEST_TUTORIAL, string("tutorial")},
    {QUEST_INFO_MESSAGE, string("info_message")},
};
// The two orders differ in places that are easy to miss: "cargo_sp" sorts before "double", while
// QUEST_DOUBLE (3) precedes QUEST_CARGO_SP (4) by value.
const unit_enum_entry_t quest_types_by_name[] = {
    {QUEST_BUS, string("bus")},           {QUEST_BUS_MODEL, string("bus_model")},
    {QUEST_CARGO, string("cargo")},       {QUEST_CARGO_SP, string("cargo_sp")},
    {QUEST_DOUBLE, string("double")},     {QUEST_INFO_MESSAGE, string("info_message")},
    {QUEST_TUTORIAL, string("tutorial")},
};
const unit_attr_t<UNIT_ATTR_ENUM> quest_type_domain = {0, 7, quest_types_by_value, quest_types_by_name};

// Only the address of a class descriptor is stored, so a class can be named here ahead of its
// definition below, and chats and quests can link to their own class.
const unit_attr_t<UNIT_ATTR_LINKED_UNIT> chat_link = {&chat_data_u::unit_descriptor, false};
const unit_attr_t<UNIT_ATTR_LINKED_UNIT> cargo_link = {&cargo_data_u::unit_descriptor, false};
const unit_attr_t<UNIT_ATTR_LINKED_UNIT> quest_link = {&quest_data_u::unit_descriptor, false};
const unit_attr_t<UNIT_ATTR_RESOURCE_TIE> model_tie = {&model_desc_u::unit_descriptor, false, nullptr};
const unit_attr_t<UNIT_ATTR_RESOURCE_TIE> anim_tie = {&model_anim_u::unit_descriptor, false, nullptr};

}  // namespace

ZX_UNIT_DEFINE(cargo_data_u,
    ZX_UNIT_ATTR(name, TEXT),
    ZX_UNIT_ATTR(trailer, LINKED_UNIT),
    ZX_UNIT_ATTR(look, TOKEN));

ZX_UNIT_DEFINE(chat_data_u,
    ZX_UNIT_ATTR(message, TEXT),
    ZX_UNIT_ATTR(positive_answer, TEXT),
    ZX_UNIT_ATTR(negative_answer, TEXT),
    ZX_UNIT_ATTR(message_type, ENUM, &message_type_domain),
    ZX_UNIT_ATTR(positive_nexts, LINKED_UNIT_ARRAY, &chat_link),
    ZX_UNIT_ATTR(negative_nexts, LINKED_UNIT_ARRAY, &chat_link),
    ZX_UNIT_ATTR(probability, REAL));

ZX_UNIT_DEFINE(company_data_u,
    ZX_UNIT_ATTR(name, TEXT),
    ZX_UNIT_ATTR(face, TEXT),
    ZX_UNIT_ATTR(initial_chat, LINKED_UNIT_ARRAY, &chat_link),
    ZX_UNIT_ATTR(out_cargos, LINKED_UNIT_ARRAY, &cargo_link),
    ZX_UNIT_ATTR(in_cargos, LINKED_UNIT_ARRAY, &cargo_link));

// The vehicle and the two trailers give no link descriptor, so nothing here names a class for
// them, unlike the chat links and next_quest.
ZX_UNIT_DEFINE(quest_data_u,
    ZX_UNIT_ATTR(name, TEXT),
    ZX_UNIT_ATTR(initial_chat, LINKED_UNIT_ARRAY, &chat_link),
    ZX_UNIT_ATTR(success_chat, LINKED_UNIT, &chat_link),
    ZX_UNIT_ATTR(fail_chat, LINKED_UNIT, &chat_link),
    ZX_UNIT_ATTR(quest_type, ENUM, &quest_type_domain),
    ZX_UNIT_ATTR(vehicle, LINKED_UNIT),
    ZX_UNIT_ATTR(trailer, LINKED_UNIT),
    ZX_UNIT_ATTR(trailer_double, LINKED_UNIT),
    ZX_UNIT_ATTR(time_limit, REAL),
    ZX_UNIT_ATTR(game_time, UINT32),
    ZX_UNIT_ATTR(must_stop, BOOL),
    ZX_UNIT_ATTR(truck_damage_limit, REAL),
    ZX_UNIT_ATTR(trailer_damage_limit, REAL),
    ZX_UNIT_ATTR(money_reward, REAL),
    ZX_UNIT_ATTR(points_reward, REAL),
    ZX_UNIT_ATTR(game_points, REAL),
    ZX_UNIT_ATTR(open, BOOL),
    ZX_UNIT_ATTR(next_quest, LINKED_UNIT, &quest_link),
    ZX_UNIT_ATTR(special_model, RESOURCE_TIE, &model_tie),
    ZX_UNIT_ATTR(special_model_anim, RESOURCE_TIE, &anim_tie),
    ZX_UNIT_ATTR(avatar, TEXT),
    ZX_UNIT_ATTR(quest_sound, TEXT));

quest_data_u::quest_data_u(unit_system_t* system) : unit_t(system)
{
    avatar = "quest";
}

}  // namespace zelvo
