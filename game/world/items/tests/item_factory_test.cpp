// The item factory: the codes it refuses, a bound row, and the node factory.
#include "game/world/items/item_factory.h"
#include "game/world/testing/world_fixture.h"

namespace zelvo {
namespace {

class item_factory : public world_test {};

TEST_F(item_factory, codes_without_a_class_are_refused_and_reported)
{
    // 0 is the base's own code, 9 and 12 are gaps in the numbering, 14 is just past the last code
    // and 0xFFFFFFFF is the largest value.
    for (uint32_t code : {0u, 9u, 12u, 14u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(code);
        // Cleared on each pass, so that the single error counted below belongs to this code alone.
        log.clear();
        EXPECT_EQ(item_create(code), nullptr);
        ASSERT_EQ(log.count(message_t::TYPE_ERROR), 1u);
        // The line number that follows the file name is not matched, so moving code within the
        // factory does not break the test.
        EXPECT_NE(log.entries[0].text.find("item_factory.cpp:"), std::string::npos) << log.entries[0].text;
        EXPECT_NE(log.entries[0].text.find(": unknown fn: Unsupported item type !"), std::string::npos)
            << log.entries[0].text;
    }
}

TEST_F(item_factory, a_bound_code_makes_its_class_in_the_default_system)
{
    // Code 2 has a row without a class and code 3 has a class, so finding 3 also shows that the
    // search passes the first row.
    const item_type_row_t rows[] = {{2, nullptr}, {3, &test_item_u::unit_descriptor}};
    kdop_item_u* item = item_create_from(rows, 2, 3);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->get_descriptor(), &test_item_u::unit_descriptor);
    EXPECT_EQ(item->get_system(), system);
    EXPECT_TRUE(item->is_alive());
    EXPECT_EQ(item->get_ref_count(), 0u);
    // The new item has no references, so the test that made it has to discard it.
    unit_base_t::discard(item);
    EXPECT_EQ(item_create_from(rows, 2, 2), nullptr) << "a row without its class";
    EXPECT_TRUE(log.contains("Unsupported item type !"));

    node_item_u* node = node_create();
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->get_system(), system);
    EXPECT_EQ(node->position, vec3_t(0, 0, 0));
    unit_base_t::discard(node);
}

}  // namespace
}  // namespace zelvo
