#include "game/management/missions/tests/mission_fixture.h"

#include <cstring>

#include "zxshared/host_api/host_api.h"
#include "zxshared/localize/lcl.h"

namespace zelvo {

ZX_UNIT_DEFINE(test_quest_point_u);
ZX_UNIT_DEFINE(test_mission_point_u);
ZX_UNIT_DEFINE(test_intro_camera_u);
ZX_UNIT_DEFINE(test_mission_u);

mission_records_t mission_records;

namespace {

// The world is given a pointer to these rows and no copy, so they must outlive it. The road row
// supplies an item that is neither kind of point.
const item_type_row_t mission_item_rows[] = {
    {ITEM_TYPE_QUEST_POINT, &test_quest_point_u::unit_descriptor},
    {ITEM_TYPE_MISSION_POINT, &test_mission_point_u::unit_descriptor},
    {ITEM_TYPE_ROAD, &test_item_u::unit_descriptor},
};

bool record_box(const string& caption, const string& text, int buttons, int default_button)
{
    mission_records.boxes.push_back(std::string(caption.c_str()) + "|" + text.c_str() + "|" + std::to_string(buttons) +
                                    "|" + std::to_string(default_button));
    return true;
}

uint32_t answer_box()
{
    return mission_records.box_result;
}

sound_u* record_oneshot(const string& name, unsigned flags, int tag)
{
    mission_records.sounds.push_back(std::string(name.c_str()) + " " + std::to_string(flags) + " " +
                                     std::to_string(tag));
    sound_u* sound = static_cast<sound_u*>(sound_u::create_instance(host_api::get_engine_usystem()));
    sound->state = 0;
    // A reference for mission_records.made, which keeps the sound readable after a mission lets go
    // of it; TearDown releases it.
    sound->add_ref();
    mission_records.made.push_back(sound);
    return sound;
}

// The reward keys as short words; every other key as its own name.
const char* translate(const char* key)
{
    static const char* const words[][2] = {
        {"ui_reward_truck", "Truck"}, {"ui_reward_acc", "Parts"},
        {"ui_reward_quest", "Quest"}, {"ui_reward_cargo", "Cargo"},
    };
    for (const auto& word : words)
        if (std::strcmp(key, word[0]) == 0) return word[1];
    // The caller's own pointer comes back, not a copy, so the result lives no longer than the key.
    return key;
}

}  // namespace

void mission_test::SetUp()
{
    world_test::SetUp();
    // The braced list is evaluated whole before the loop starts, so one failed registration
    // doesn't keep the other classes from being registered.
    for (bool registered : {test_quest_point_u::register_class(bank), test_mission_point_u::register_class(bank),
                            test_intro_camera_u::register_class(bank), test_mission_u::register_class(bank),
                            quest_data_u::register_class(bank), chat_data_u::register_class(bank),
                            mission_manager_u::register_class(bank)})
        ASSERT_TRUE(registered);
    world->item_types = mission_item_rows;
    world->item_type_count = sizeof mission_item_rows / sizeof mission_item_rows[0];
    mission_records = mission_records_t();
    saved_oneshot_ = engine_api_table._snd_create_oneshot;
    engine_api_table._snd_create_oneshot = record_oneshot;
    saved_show_ = mission_message_box_show;
    saved_result_ = mission_message_box_result;
    mission_message_box_show = record_box;
    mission_message_box_result = answer_box;
    process = std::make_unique<game_proc_t>();
    lcl_api_request();
    lcl_callback(translate);

    manager = static_cast<mission_manager_u*>(mission_manager_u::create_instance(system));
    manager->add_ref();
    manager->set_owned(true);
    manager->truck = &truck;
    camera = static_cast<test_intro_camera_u*>(test_intro_camera_u::create_instance(system));
    camera->add_ref();
    camera->set_owned(true);
    manager->mission_camera = camera;
    // Cleared last, so that the log checks see the test's own messages and none from the set-up.
    log.clear();
}

void mission_test::TearDown()
{
    // The manager goes first, and its mission with it, while the quests, chats and sounds they may
    // point to still exist. A test that released the manager itself leaves null here.
    unit_base_t::release_owned(manager);
    manager = nullptr;
    for (unit_base_t* unit : made_) unit_base_t::release_owned(unit);
    made_.clear();
    for (sound_u* sound : mission_records.made) unit_base_t::release_link(sound);
    mission_records = mission_records_t();
    lcl_callback(nullptr);
    lcl_api_release();
    process.reset();
    engine_api_table._snd_create_oneshot = saved_oneshot_;
    mission_message_box_show = saved_show_;
    mission_message_box_result = saved_result_;
    world_test::TearDown();
}

chat_data_u* mission_test::make_chat()
{
    chat_data_u* chat = static_cast<chat_data_u*>(chat_data_u::create_instance(system));
    chat->add_ref();
    chat->set_owned(true);
    made_.push_back(chat);
    return chat;
}

quest_data_u* mission_test::make_quest(const char* name, float game_points, bool open, unsigned chats)
{
    quest_data_u* quest = static_cast<quest_data_u*>(quest_data_u::create_instance(system));
    quest->add_ref();
    quest->set_owned(true);
    made_.push_back(quest);
    if (*name) {
        EXPECT_TRUE(quest->set_name(string(name)));
    }
    quest->game_points = game_points;
    quest->open = open;
    for (unsigned i = 0; i < chats; ++i) {
        chat_data_u* chat = make_chat();
        // A second reference, for the quest's list; the first one belongs to made_.
        chat->add_ref();
        quest->initial_chat.append(chat);
    }
    return quest;
}

test_quest_point_u* mission_test::add_quest_point(quest_data_u* quest)
{
    test_quest_point_u* point = static_cast<test_quest_point_u*>(test_quest_point_u::create_instance(system));
    point->quest = quest;
    // Taken before the append, so it equals the item's place in the array: 0 for the first item, 1
    // for the next.
    point->save_index = world->items.count;
    point->add_ref();
    point->set_owned(true);
    world->items.append(point);
    return point;
}

test_mission_point_u* mission_test::add_mission_point()
{
    test_mission_point_u* point = static_cast<test_mission_point_u*>(test_mission_point_u::create_instance(system));
    point->save_index = world->items.count;
    point->add_ref();
    point->set_owned(true);
    world->items.append(point);
    return point;
}

test_mission_u* mission_test::start_mission()
{
    test_mission_u* started = static_cast<test_mission_u*>(test_mission_u::create_instance(system));
    manager->set_current_mission(started);
    return started;
}

test_mission_u* mission_test::mission() const
{
    // The cast is unchecked and holds just for missions made by start_mission().
    return static_cast<test_mission_u*>(manager->current_mission);
}

test_quest_point_u* mission_test::final_point() const
{
    base_mission_ctrl_u* current = manager->current_mission;
    return current ? static_cast<test_quest_point_u*>(current->final_point) : nullptr;
}

void mission_test::frame(double seconds)
{
    // Set before the update, which reads it: frame(1.0) takes a running clock from 5 s to 4 s.
    process->last_delta = seconds;
    manager->update_mission();
}

}  // namespace zelvo
