// The world and mission data units: their defaults, the city's shadow map item, the
// enumerations read by name, cloning, the drivers' deliveries and pack_rgb.
#include <gtest/gtest.h>

#include "game/management/mission_data_units.h"
#include "game/management/world_data_units.h"
#include "world_resources_world.h"
#include "zxshared/resource/c_item.h"

namespace zelvo {
namespace {

using world_data_units = world_resources_world;

// The test takes its own reference to the item so that the item outlives the city, and the count
// can still be read once the city is gone.
TEST_F(world_data_units, a_city_obtains_its_shadow_map_unloaded_and_releases_it)
{
    unit_base_t* plain = load_unit("KviNunit{\ncity_data : city.plain { city_name: \"Plainville\" }\n}\n");
    ASSERT_NE(plain, nullptr);
    city_data_u* plain_city = static_cast<city_data_u*>(plain);
    EXPECT_STREQ(plain_city->city_name.c_str(), "Plainville");
    // The attribute is left out here and defaults to true, so the second city sets it to false to
    // show that the text is really read.
    EXPECT_TRUE(plain_city->ui_map_up);
    EXPECT_EQ(plain_city->shadow_map_item, nullptr);

    unit_base_t* shaded =
        load_unit("KviNunit{\ncity_data : city.shaded { ui_map_up: false shadow_map: \"/map/shadow.tga\" }\n}\n");
    // The cast below is unchecked: it holds only because the text declares a city_data, and the
    // assertion stops the test before a failed load is dereferenced.
    ASSERT_NE(shaded, nullptr);
    city_data_u* city = static_cast<city_data_u*>(shaded);
    EXPECT_FALSE(city->ui_map_up);
    c_item_t* item = city->shadow_map_item;
    ASSERT_NE(item, nullptr);
    EXPECT_STREQ(item->get_name(), "/map/shadow.tga");
    EXPECT_EQ(item->data, nullptr) << "obtained without loading";
    item->add_ref();  // the test's own, to watch the count
    const unsigned held = item->ref_count;

    unit_base_t* copy = city->clone();
    ASSERT_NE(copy, nullptr);
    // Cloning copies the path string but not the item pointer. A clone that shared the pointer
    // without a reference of its own would upset the count checked at the end when it is
    // discarded.
    EXPECT_EQ(static_cast<city_data_u*>(copy)->shadow_map_item, nullptr) << "until the clone is loaded itself";
    EXPECT_STREQ(static_cast<city_data_u*>(copy)->shadow_map.c_str(), "/map/shadow.tga");
    unit_base_t::discard(copy);

    unit_base_t::release_owned(shaded);
    // The count is read only after the garbage pass, so a city whose destruction waits for that
    // pass has given up its reference too.
    unit_system_t::clean_garbage();
    EXPECT_EQ(item->ref_count, held - 1);
    // This comes after the last look at ref_count, because the item may be gone once the test
    // drops its own reference.
    item->release();
    unit_base_t::release_owned(plain);
}

TEST_F(world_data_units, quests_default_and_clone_every_attribute)
{
    unit_base_t* unit = load_unit("KviNunit{\nquest_data : quest.empty {}\n}\n");
    ASSERT_NE(unit, nullptr);
    const quest_data_u* quest = static_cast<const quest_data_u*>(unit);
    // The default is the largest unsigned 32-bit number. quest.full below gives 14 instead, so a
    // clone left at its defaults would be noticed, and open, avatar and the damage limits differ
    // from their defaults in the same way.
    EXPECT_EQ(quest->game_time, 4294967295u);
    EXPECT_TRUE(quest->open);
    EXPECT_EQ(quest->truck_damage_limit, 2.0f);
    EXPECT_EQ(quest->trailer_damage_limit, 2.0f);
    EXPECT_STREQ(quest->avatar.c_str(), "quest");
    EXPECT_EQ(quest->quest_type, QUEST_INFO_MESSAGE) << "left out: a quest that starts no mission";
    unit_base_t::release_owned(unit);

    // initial_chat is given its size first and then its elements by index, while the single links
    // name their unit directly. The linked chats and quest.next are declared in the same text,
    // ahead of the quest that names them.
    unit_base_t* full = load_unit(
        "KviNunit{\n"
        "chat_data : chat.a {}\nchat_data : chat.b {}\nquest_data : quest.next {}\n"
        "quest_data : quest.full { name: \"Full\" initial_chat: 2 initial_chat[0]: chat.a initial_chat[1]: chat.b\n"
        " success_chat: chat.a fail_chat: chat.b quest_type: cargo_sp vehicle: chat.a trailer: chat.b\n"
        " trailer_double: chat.a time_limit: 60 game_time: 14 must_stop: true truck_damage_limit: 0.5\n"
        " trailer_damage_limit: 0.25 money_reward: 1000 points_reward: 3 game_points: 7 open: false\n"
        " next_quest: quest.next\n"
        " avatar: \"boss\" quest_sound: \"/sound/bus.ogg\" }\n"
        "}\n");
    ASSERT_NE(full, nullptr);
    // The roots in file order: the fourth is the quest.
    unit_t* source = unit_system_t::find_unit(string("quest.full"));
    ASSERT_NE(source, nullptr);
    // find_unit does not answer a quest type, so the cast goes down in two steps and neither is
    // checked. The name quest.full is what ties the pointer to the right class.
    const quest_data_u* original = static_cast<const quest_data_u*>(static_cast<unit_base_t*>(source));
    unit_base_t* copy_unit = original->clone();
    ASSERT_NE(copy_unit, nullptr);
    const quest_data_u* copy = static_cast<const quest_data_u*>(copy_unit);
    EXPECT_STREQ(copy->name.c_str(), "Full");
    // The count is asserted before elements 0 and 1 are read, since a shorter array would be read
    // past its end.
    ASSERT_EQ(copy->initial_chat.count, 2u);
    // Pointers are compared, not contents: the clone must link to the same chats as the original,
    // not to copies of them.
    EXPECT_EQ(copy->initial_chat.data[0], original->initial_chat.data[0]);
    EXPECT_EQ(copy->initial_chat.data[1], original->initial_chat.data[1]);
    // Two null links would also compare equal, so the null check shows that the link was resolved
    // before the next line compares it. next_quest is checked the same way.
    EXPECT_NE(copy->success_chat, nullptr);
    EXPECT_EQ(copy->success_chat, original->success_chat);
    EXPECT_EQ(copy->fail_chat, original->fail_chat);
    EXPECT_EQ(copy->quest_type, QUEST_CARGO_SP);
    EXPECT_EQ(copy->vehicle, original->vehicle);
    EXPECT_EQ(copy->trailer, original->trailer);
    EXPECT_EQ(copy->trailer_double, original->trailer_double);
    // The numbers chosen for the float attributes, such as 60, 0.5 and 0.25, are exact in binary,
    // so plain equality works without a tolerance.
    EXPECT_EQ(copy->time_limit, 60.0f);
    EXPECT_EQ(copy->game_time, 14u);
    EXPECT_TRUE(copy->must_stop);
    EXPECT_EQ(copy->truck_damage_limit, 0.5f);
    EXPECT_EQ(copy->trailer_damage_limit, 0.25f);
    EXPECT_EQ(copy->money_reward, 1000.0f);
    EXPECT_EQ(copy->points_reward, 3.0f);
    EXPECT_EQ(copy->game_points, 7.0f);
    EXPECT_FALSE(copy->open);
    EXPECT_NE(copy->next_quest, nullptr);
    EXPECT_EQ(copy->next_quest, original->next_quest);
    EXPECT_EQ(copy->special_model.get(), original->special_model.get());
    EXPECT_EQ(copy->special_model_anim.get(), original->special_model_anim.get());
    EXPECT_STREQ(copy->avatar.c_str(), "boss");
    EXPECT_STREQ(copy->quest_sound.c_str(), "/sound/bus.ogg");
    // A clone is given up with discard, a loaded unit with release_owned. The clone goes first,
    // while the original and the units both link to are still held.
    unit_base_t::discard(copy_unit);
    unit_base_t::release_owned(full);
}

TEST_F(world_data_units, the_enumerations_read_their_symbols_by_name_and_default_to_starting_nothing)
{
    // The expected numbers are written out instead of taken from the enumerations, so moving a
    // symbol to another value fails here. Quest and chat types number separately: cargo_sp and
    // mselect are both 4. The rows without the attribute show the defaults, 6 for a quest and 2
    // for a chat.
    const struct {
        const char* text;
        const char* name;
        int32_t value;
        bool is_quest;
    } cases[] = {
        {"quest_data : q.sp { quest_type: cargo_sp }", "q.sp", 4, true},
        {"quest_data : q.double { quest_type: double }", "q.double", 3, true},
        {"quest_data : q.info { quest_type: info_message }", "q.info", 6, true},
        {"quest_data : q.none { }", "q.none", 6, true},
        {"chat_data : c.select { message_type: mselect }", "c.select", 4, false},
        {"chat_data : c.heavy { message_type: overweight }", "c.heavy", 6, false},
        {"chat_data : c.none { }", "c.none", 2, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        unit_base_t* unit = load_unit(std::string("KviNunit{\n") + c.text + "\n}\n");
        ASSERT_NE(unit, nullptr);
        // is_quest must match the class named in the text, because it alone decides which
        // unchecked cast is made.
        const int32_t value = c.is_quest ? static_cast<quest_data_u*>(unit)->quest_type
                                         : static_cast<chat_data_u*>(unit)->message_type;
        EXPECT_EQ(value, c.value);
        if (!c.is_quest) {
            EXPECT_EQ(static_cast<chat_data_u*>(unit)->probability, 1.0f);
        }
        unit_base_t::release_owned(unit);
    }
}

TEST_F(world_data_units, companies_and_cargos_link_their_units)
{
    // The [] form appends an element without a size given first, unlike the indexed form used for
    // quest.full, so one such line must give a count of 1.
    unit_base_t* unit = load_unit(
        "KviNunit{\ncargo_data : cargo.wood { name: \"Wood\" look: pine }\nchat_data : chat.hello {}\n"
        "company_data : company.saw { name: \"Saw\" face: \"/ui/face.mat\" initial_chat[]: chat.hello "
        "out_cargos[]: cargo.wood }\n}\n");
    ASSERT_NE(unit, nullptr);
    const company_data_u* company =
        static_cast<const company_data_u*>(static_cast<unit_base_t*>(unit_system_t::find_unit(string("company.saw"))));
    // A static_cast keeps a null pointer null, so a failed lookup is still caught here after both
    // casts.
    ASSERT_NE(company, nullptr);
    ASSERT_EQ(company->out_cargos.count, 1u);
    // Reading the name through the link shows that the element is the cargo declared above and not
    // merely some non-null pointer.
    EXPECT_STREQ(static_cast<const cargo_data_u*>(company->out_cargos.data[0])->name.c_str(), "Wood");
    // The look is held as a number made from the word pine; the test asks only that it is not
    // zero, the value of an empty one.
    EXPECT_NE(static_cast<const cargo_data_u*>(company->out_cargos.data[0])->look, 0u);
    EXPECT_EQ(company->initial_chat.count, 1u);
    EXPECT_EQ(company->in_cargos.count, 0u);
    unit_base_t::release_owned(unit);
}

TEST_F(world_data_units, drivers_draw_the_same_deliveries_from_their_own_generators)
{
    // A default-constructed generator must start in the same state as the one inside each driver,
    // or none of the comparisons with it below would hold.
    randomizer_t reference;
    // Each rand() moves the generator on, so the first draw is kept in a variable for the check of
    // the interval chosen at creation.
    const float first = reference.rand();
    driver_data_u* one = static_cast<driver_data_u*>(driver_data_u::create_instance(system));
    driver_data_u* two = static_cast<driver_data_u*>(driver_data_u::create_instance(system));
    EXPECT_FLOAT_EQ(one->delivery_interval, first * 2700.0f + 1200.0f);
    EXPECT_EQ(one->delivery_interval, two->delivery_interval);

    // One driver reaches its interval in two steps and the other in a single step. Equal results
    // show that the timer adds up the time it is given.
    one->update(one->delivery_interval - 1.0f);
    EXPECT_EQ(one->last_money, 0.0f) << "no delivery before the interval";
    one->update(1.0f);
    two->update(two->delivery_interval);
    EXPECT_EQ(one->delivery_timer, 0.0f);
    EXPECT_EQ(one->delivery_interval, two->delivery_interval);
    EXPECT_EQ(one->last_money, two->last_money);
    // The bounds follow from a draw of at least 0 and below 1: money is draw * 9000 + 800, from
    // 800 up to 9800, and the interval is draw * 2700 + 1200, from 1200 up to 3900.
    EXPECT_GE(one->last_money, 800.0f);
    EXPECT_LT(one->last_money, 9800.0f);
    EXPECT_GE(one->delivery_interval, 1200.0f);
    EXPECT_LT(one->delivery_interval, 3900.0f);
    EXPECT_EQ(one->last_damage, 0.0f) << "no truck took it";

    // The second and third draws of the sequence are the new interval and the money.
    EXPECT_FLOAT_EQ(one->delivery_interval, reference.rand() * 2700.0f + 1200.0f);
    // The order of these two checks matters, as each takes the next draw. The same draw of 0.5
    // would mean an interval of 2550 but a payment of 5300.
    EXPECT_FLOAT_EQ(one->last_money, reference.rand() * 9000.0f + 800.0f);
    unit_base_t::discard(one);
    unit_base_t::discard(two);
}

TEST(world_data_colours, pack_rgb_rounds_each_component_into_its_byte)
{
    // Red goes into the lowest byte, then green, then blue, and the top byte stays 0. Half of 255
    // is 127.5 and rounds up to 128, hence 80 in the green byte.
    EXPECT_EQ(pack_rgb(1.0f, 0.5f, 0.0f), 0x000080FFu);
    EXPECT_EQ(pack_rgb(0.0f, 0.0f, 1.0f), 0x00FF0000u);
    // 0.2, 0.4 and 0.6 of 255 are 51, 102 and 153, or 33, 66 and 99 in hexadecimal. Rounding keeps
    // a product that lands just below the whole number from losing one.
    EXPECT_EQ(pack_rgb(0.2f, 0.4f, 0.6f), 0x00996633u);
}

}  // namespace
}  // namespace zelvo
